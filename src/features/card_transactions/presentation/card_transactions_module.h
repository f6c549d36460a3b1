#pragma once

#include "features/card_transactions/data/card_reversal_commit.h"
#include "features/card_transactions/presentation/online_deposit_dialogs.h"
#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::card_transactions {

class CardTransactionRepository;
struct CardJournal;
struct PendingCardReversalStores;

// A check of one ticket against this device's records: true while one stands.
using CardSaleRecordCheck = std::function<QCoro::Task<bool>(std::int64_t ticketId)>;

// The card journal of the primary and its four reads, for the card screens, the batch close and the
// cash session's close-out; and this device's pending card refund records with their change counter.
class CardTransactionsModule final : public boot::FeatureModule {
public:
    explicit CardTransactionsModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;

private:
    boot::RootObjects& objects_;
    std::shared_ptr<CardTransactionRepository> repository_;
    std::shared_ptr<const CardJournal> journal_;
    std::shared_ptr<const PendingCardReversalStores> pending_;
};

} // namespace glimmerpad::card_transactions

// What the card transactions feature publishes.
namespace glimmerpad::boot::providers {
// The one client of the card journal routes, over the current primary.
inline constexpr Provider<std::shared_ptr<card_transactions::CardTransactionRepository>> cardTransactionRepository{
    "cardTransactionRepositoryProvider"};
// The four journal reads: the open batch, a date range, every open row, this device's open batch.
inline constexpr Provider<std::shared_ptr<const card_transactions::CardJournal>> cardJournal{"cardJournalProvider"};
// The refund payout and package reversal records of this device, and the counter every save and
// clear of them raises.
inline constexpr Provider<std::shared_ptr<const card_transactions::PendingCardReversalStores>> pendingCardReversalStores{
    "pendingCardReversalStoresProvider"};
// The clock the card refund flows stamp their pending records with: the local time now.
inline constexpr Provider<card_transactions::CardReversalClock> cardReversalClock{"cardReversalClockProvider"};
// Whether this device keeps a gift card refund record, paid on the terminal and not booked, for a
// card the ticket sold (the ticket feature fills it; a void or refund of the ticket's card sale waits
// while it answers true).
inline constexpr Provider<card_transactions::CardSaleRecordCheck> cardSaleGiftCardRefundPending{
    "cardSaleGiftCardRefundPendingProvider"};
// Whether this device keeps an unbooked certificate refund record of the ticket's sale (the
// certificates feature fills it).
inline constexpr Provider<std::function<bool(std::int64_t ticketId)>> certificateRefundPendingForTicket{
    "certificateRefundPendingForTicketProvider"};
// The online deposit refund dialog, the deposit refund check and the bill deposit texts of the
// Online Transactions view (the booking feature fills it).
inline constexpr Provider<card_transactions::OnlineDepositDialogs> onlineDepositDialogs{"onlineDepositDialogsProvider"};
// Whether the store takes or holds online deposits, read fresh from its booking deposit settings
// (the settings feature fills it); the Online Transactions view is offered while it says so.
inline constexpr Provider<std::function<QCoro::Task<card_transactions::OnlineDepositsUse>()>> onlineTransactionsSettings{
    "onlineTransactionsSettingsProvider"};
} // namespace glimmerpad::boot::providers
