#pragma once

// The void and the refund of one card sale from the card transactions screen: the primary's
// previews before the confirmation and again right before the terminal, the terminal step under the
// ticket's card reversal hold, and the record on the primary under the hold's key.
//
// What keeps an approved reversal from being lost: the hold key is also the record's idempotency
// key, the record is retried under that key, the terminal marker of an approved reversal stays
// until the record is booked or kept as a refused card write, and the device remembers the key of
// an attempt whose terminal step started, so that the next attempt on the same sale takes the same
// hold and books the approval the marker stands for instead of moving money again.

#include "core/device/device_preferences.h"
#include "core/models/permission.h"
#include "core/observability/obs_event.h"
#include "core/sync/sync_buffer_service.h"
#include "core/terminal/payment_terminal.h"
#include "core/utils/money.h"
#include "core/utils/timer.h"
#include "features/card_transactions/data/card_transaction_dto.h"
#include "features/card_transactions/presentation/card_action_dialogs.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/card_transactions/presentation/card_reversal_refusals.h"
#include "features/card_transactions/presentation/card_reversal_terminal.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::card_transactions {
class CardTransactionRepository;
}
namespace glimmerpad::network {
struct MoneyFailure;
}

namespace glimmerpad {

using card_transactions::CardTransactionDto;
using card_transactions::CardTransactionRepository;
using terminal::ReversalType;

// What the primary's preview says a reversal does: what it books as refunded, and what of it goes
// back to this card on the terminal.
struct CardReversalOutcome {
    Money booked;
    Money card;
};

// The hold keys of this device's card reversal attempts whose terminal step started and whose
// record is not booked yet, one per sale (its merchant order number), under
// "card_tx_reversal_attempt_" and the sale's order number.
class CardReversalAttemptKeys {
public:
    explicit CardReversalAttemptKeys(device::DevicePreferences& prefs) : prefs_(prefs) {}
    // The kept key of the sale's attempt of this type, if any.
    std::optional<std::string> keyFor(const std::string& origMerchantOrderNo, ReversalType type) const;
    void keep(const std::string& origMerchantOrderNo, ReversalType type, const std::string& key,
              std::int64_t ticketId);
    void forget(const std::string& origMerchantOrderNo);

private:
    device::DevicePreferences& prefs_;
};

inline constexpr const char* kCardReversalAttemptPrefix = "card_tx_reversal_attempt_";

struct CardReversalDeps {
    std::function<std::shared_ptr<CardTransactionRepository>()> repository;
    std::function<std::optional<std::int64_t>()> signedInStaff;
    // Runs the action under the permission, asking for a manager's PIN when needed; false when refused.
    std::function<QCoro::Task<bool>(Permission permission, std::function<QCoro::Task<>()> action)> withPrivilege;
    // The screen is still shown.
    std::function<bool()> mounted;
    CardReversalTerminal terminal;
    // The text of the first record this device keeps of an unrecorded card refund for something
    // sold on the ticket (gift card, package, certificate); none when there is none.
    std::function<QCoro::Task<std::optional<QString>>(std::int64_t ticketId)> localPending;
    std::shared_ptr<CardReversalAttemptKeys> attempts;
    // Keeps a card write the primary refused, without waiting.
    std::function<void(sync::RefusedCardWriteRecord)> recordRefusedCardWrite;
    std::function<void(const network::MoneyFailure&)> moneyFailure;
    std::function<void(obs::ObsEventDraft)> report;
    // After a booked reversal; the primary's reply names the data domains it changed, which the
    // client tells the bus, so the journal and the ticket's data read again by themselves.
    std::function<void()> afterReversal;
    std::function<void(QString message)> errorToast;
    std::function<void(QString message, int durationMs)> successToast;
    std::function<QCoro::Task<bool>(TransactionConfirm confirm)> confirm;
    // The question after the record got no answer: true to send it again under its key.
    std::function<QCoro::Task<bool>(QString message)> askRetryRecording;
    std::function<void(TerminalRetry texts, std::function<void()> retry)> openRetryDialog;
    // A new hold key; the hold repository's generator when empty.
    std::function<std::string()> makeHoldKey;
    DeviceNameLookup deviceName;
    CardReversalRefusalTexts refusals;
    // The waits between the record's tries after the primary answered 5xx or not at all.
    std::vector<std::chrono::milliseconds> commitDelays{std::chrono::seconds(1), std::chrono::seconds(2)};
    utils::TimerFactory timers;
};

// The hold key of a new attempt on the sale: the kept key of an earlier attempt of this type whose
// record is not booked yet, else a new one.
std::string cardReversalAttemptKey(const CardReversalDeps& deps, const CardTransactionDto& sale, ReversalType type);

// What staff read for a refused preview; none when the failure is no known refusal.
std::optional<QString> cardPreviewRefusalText(const std::exception_ptr& error, bool isVoid,
                                              const CardReversalRefusalTexts& refusals = {},
                                              const DeviceNameLookup& deviceName = {});

// The most that may go back to this card, in dollars as the primary gave it; none after it showed why not.
QCoro::Task<std::optional<Money>> fetchCardRefundCap(CardReversalDeps deps, std::string holdKey,
                                                      CardTransactionDto sale);
// The previewed outcome, or none after it showed why not. A void ignores `requested`.
QCoro::Task<std::optional<CardReversalOutcome>> previewCardReversal(CardReversalDeps deps, std::string holdKey,
                                                                    CardTransactionDto sale, ReversalType type,
                                                                    std::optional<Money> requested);
// From the first preview to the end; true when the void was recorded. `movedOn` tells that the
// screen left the sale; `fetching` is told when the preview starts and ends.
QCoro::Task<bool> confirmAndVoid(CardReversalDeps deps, std::function<bool()> movedOn,
                                 std::function<void(bool)> fetching, CardTransactionDto sale);
// The checks, the privilege, the second preview, the terminal step and the record; true when recorded.
QCoro::Task<bool> runCardReversal(CardReversalDeps deps, std::string holdKey, CardTransactionDto sale,
                                  ReversalType type, Money requested, Money expectedCard);

// The refund dialog texts of a previewed refund.
TransactionConfirm cardRefundConfirm(const CardTransactionDto& sale, const CardReversalOutcome& outcome);

} // namespace glimmerpad
