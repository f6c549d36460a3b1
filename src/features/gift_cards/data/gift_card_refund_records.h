#pragma once

// What is a gift card's own in the device's card refund records (card_transactions'
// PendingCardRefundStore, kind giftCard): a record of a purchase refund whose card part the terminal
// approved and the primary has not booked yet, one per gift card, so that a crash, a restart or a
// refused booking never loses that money went back, and nobody refunds it twice. A record names its
// card by the code's hash.

#include "core/models/ticket_with_details.h"
#include "core/utils/money.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/gift_cards/data/gift_card_admin_repository.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::gift_cards {

using card_transactions::PendingCardRefund;
using card_transactions::PendingCardRefundStore;

// Lowercase hex SHA-256 of the code's UTF-8 bytes.
std::string giftCardCodeHash(const QString& code);

// The codes of the ticket's gift card sale lines in line order, joined by line feeds; none without one.
std::optional<QString> giftCardCodesKey(const models::TicketWithDetails& ticket);

// True without a stored hash, for the code whose hash is stored, or for an older record's plain code.
bool isGiftCardRefundFor(const PendingCardRefund& record, const QString& code);
// Refuses a record of another card code: a read through it finds such a record unreadable.
PendingCardRefundStore::Check giftCardRefundOf(const QString& code);

// The terminal's "amount" when it is a number, else the purchase.
Money giftCardRefundCardAmount(const PendingCardRefund& record);
// The cash leg, else what the card did not cover; never below 0.
Money giftCardRefundCashBack(const PendingCardRefund& record);

// Whether a stored record belongs to one of the codes (the key's lines). Records matched here
// answer at once; the others (unreadable, or without a hash) are looked up on the primary one by
// one, each within `limit`: a card the primary does not know (404) is a dead record, reported and
// skipped; any other failure answers true. Every doubt keeps the sale blocked.
QCoro::Task<bool> giftCardRefundPendingForCodes(std::shared_ptr<PendingCardRefundStore> store,
                                                std::shared_ptr<GiftCardAdminRepository> repository, QString codesKey,
                                                std::chrono::milliseconds limit = std::chrono::seconds(5));

// Whether a stored record belongs to one of the ticket's gift cards: false at once when no record is
// stored or the ticket sold no gift card.
QCoro::Task<bool> giftCardRefundPendingForTicket(std::shared_ptr<PendingCardRefundStore> store,
                                                 std::shared_ptr<GiftCardAdminRepository> repository,
                                                 models::TicketWithDetails ticket);

} // namespace glimmerpad::gift_cards
