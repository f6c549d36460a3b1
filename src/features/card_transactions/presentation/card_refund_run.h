#pragma once

// The money-back run that a package, a gift certificate and a gift card share when their card part
// goes back through this device's terminal: money returned on the card is never lost from the books
// and never returned twice. The card step runs under the primary's card reversal hold, the device
// writes a pending record the moment the terminal approved (the card step's own marker stands for
// the approval until then), and the booking goes out under the hold's key, tried again while the
// primary cannot answer. A booking that fails keeps the record: the next press books it without the
// terminal, or, once it can no longer succeed, offers to discard it.
//
// Each product brings its own steps as ports: its previews and questions, its card step, its
// booking, what it says and what it reports. The run keeps the elevation it asked for and asks again
// for one older than three minutes before money moves.

#include "core/observability/obs_event.h"
#include "core/utils/money.h"
#include "core/utils/timer.h"
#include "features/card_transactions/data/card_reversal_commit.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/card_transactions/presentation/card_refund_texts.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::card_transactions {

enum class CardRefundRecordChoice { record, discard, cancel };

struct CardRefundElevation {
    bool granted = false;
    std::optional<std::string> token;
};

// What the card step answers: the reversal to book (after an approval only), the order number of the
// approval whose marker stays until a record stands for it, and whether to go on.
struct CardRefundDrive {
    std::optional<nlohmann::ordered_json> cardReversal;
    std::optional<std::string> keptMarker;
    bool noTerminalOrSale = false; // the step found no terminal or no sale to reverse
    bool proceed = false;
};

// What the run reports, each under the product's own reason.
enum class CardRefundEvent {
    cardSale,        // the sale ticket's card sale could not be looked up
    terminal,        // the card step failed
    recordSave,      // the pending record could not be written
    recordClear,     // ... removed once booked
    recordDiscard,   // ... removed when staff discarded it
    holdRelease,     // the sale ticket's hold was not given back after a discard
    recordDiscarded, // staff discarded a record (no failure)
    commitAfterCard, // the booking failed after the terminal returned money
};

struct CardRefundReportFacts {
    QString reference;       // the card reversal's merchant order number, "" without
    bool unreadable = false; // the discarded record did not read
};

// What the run says, in the product's words.
struct CardRefundTexts {
    std::function<QString()> failed;         // a step that failed: the discard of a record
    std::function<QString()> terminalFailed; // the card step failed
    std::function<QString()> saleLookupFailed;
    std::function<QString(Money card)> byHand;
    std::function<QString()> byHandTitle = cardRefundByHandTitle;
    std::function<QString()> byHandLabel = cardRefundByHandLabel;
    std::function<QString()> recordLabel = cardRefundRecordLabel;
    std::function<QString()> discardLabel = cardRefundDiscardLabel;
    std::function<QString()> discardWarning;
    std::function<QString()> discarded;
    std::function<QString()> unreadable;
    QString discardIcon = QStringLiteral("trash");
    std::function<CardRefundPrompt(const PendingCardRefund& record, const QDateTime& now)> recordPrompt;
    // After the terminal returned money and the booking failed: the record's message.
    std::function<QString(const QString& reference, bool hasRecord, const std::optional<std::string>& refusal,
                          const std::exception_ptr& failure)>
        commitFailed;
};

struct CardRefundPorts {
    std::shared_ptr<PendingCardRefundStore> records;
    CardRefundKind kind = CardRefundKind::package;
    std::int64_t id = 0; // the package, voucher or gift card
    // Refuses a stored record of another subject (a gift card's code).
    PendingCardRefundStore::Check belongs;
    // Whether the screen that started the run is still shown.
    std::function<bool()> mounted;
    // Whether the signed-in staff may, and the privilege dialog otherwise.
    std::function<bool()> permitted;
    std::function<QCoro::Task<CardRefundElevation>()> elevate;
    std::function<QDateTime()> clock;
    // A danger confirmation: true for the confirm button.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel, QString icon)> confirm;
    // The record dialog: Cancel, Discard (when offered), the record label (when given).
    std::function<QCoro::Task<CardRefundRecordChoice>(QString text, bool canDiscard, std::optional<QString> recordLabel)>
        askRecord;
    // The message after a booking that failed once the card was refunded: true for "Discard this record".
    std::function<QCoro::Task<bool>(QString text, bool canDiscard)> commitFailed;
    std::function<void(QString)> toastError;
    std::function<void(QString)> toastWarning;
    std::function<QCoro::Task<>(QString holdKey, std::int64_t ticketId)> releaseHold;
    // The sale ticket whose hold a discarded record gives back; the record's own when empty.
    std::function<std::optional<std::int64_t>(const PendingCardRefund& record)> holdTicket;
    // Clears the reversal marker the card step kept, once a record or the booking stands for it.
    std::function<void(const std::string& merchantOrderNo)> clearKeptMarker;
    std::function<void(CardRefundEvent event, std::exception_ptr failure, obs::ObsSeverity severity,
                       const CardRefundReportFacts& facts)>
        report;
    // The breadcrumb of a discarded record.
    std::function<void(const CardRefundReportFacts& facts)> discardedStep;
    // The refusal a failed booking keeps on its record; a 409's code when empty.
    std::function<std::optional<std::string>(const std::exception_ptr& failure)> refusalOf;
    // After a refused booking (the reply of a refusal names no change).
    std::function<void()> refused;
    std::vector<std::chrono::milliseconds> retryDelays = cardReversalCommitRetryDelays();
    utils::TimerFactory timers;
    CardRefundTexts texts;
};

struct CardRefundRun {
    CardRefundPorts ports;
    std::optional<std::string> token; // the run's own elevation, kept out of the shared holder
    std::optional<QDateTime> elevatedAt;

    bool mounted() const { return !ports.mounted || ports.mounted(); }
    QDateTime now() const { return ports.clock ? ports.clock() : QDateTime::currentDateTime(); }
};
using CardRefundRunPtr = std::shared_ptr<CardRefundRun>;

CardRefundRunPtr makeCardRefundRun(CardRefundPorts ports);

// The ports a product's own port struct names as the run does: the records, the screen, the
// elevation, the clock, the dialogs and toasts, the hold, the retries.
template <class ProductPorts>
CardRefundPorts cardRefundPortsFrom(const ProductPorts& p, CardRefundKind kind, std::int64_t id) {
    CardRefundPorts c;
    c.kind = kind;
    c.id = id;
    c.records = p.records;
    c.mounted = p.mounted;
    c.elevate = p.elevate;
    c.clock = p.clock;
    c.confirm = p.confirm;
    c.askRecord = p.askRecord;
    c.toastError = p.toastError;
    c.toastWarning = p.toastWarning;
    c.releaseHold = p.releaseHold;
    c.clearKeptMarker = p.clearKeptMarker;
    c.retryDelays = p.retryDelays;
    c.timers = p.timers;
    return c;
}

// The run's reports, told to the product's `report` while its own run lasts.
template <class ProductRun>
void reportCardRefundTo(CardRefundPorts& c, const std::shared_ptr<ProductRun>& run,
                        void (*report)(const ProductRun&, CardRefundEvent, const std::exception_ptr&, obs::ObsSeverity,
                                       const CardRefundReportFacts&)) {
    const std::weak_ptr<ProductRun> weak = run;
    c.report = [weak, report](CardRefundEvent event, std::exception_ptr failure, obs::ObsSeverity severity,
                              const CardRefundReportFacts& facts) {
        if (const std::shared_ptr<ProductRun> r = weak.lock())
            report(*r, event, failure, severity, facts);
    };
}


// Asks for the privilege and keeps the token: true when granted and the screen is still shown.
QCoro::Task<bool> elevateCardRefund(CardRefundRunPtr run);
// The signed-in staff may, or the privilege dialog granted it; and the screen is still shown.
QCoro::Task<bool> permitCardRefund(CardRefundRunPtr run);
// An elevation older than three minutes is asked again; true while the screen is still shown.
QCoro::Task<bool> freshCardRefund(CardRefundRunPtr run);

// One booking of the refund under its key.
struct CardRefundBooking {
    std::string key;
    // The terminal returned money (now, or in the run that stored `record`): a failure keeps the
    // record and says the money went back.
    bool cardReversed = false;
    QString reference;
    std::optional<PendingCardRefund> record;
    std::optional<std::string> keptMarker; // the card step's marker, while no record stands for it
    // One attempt with the run's token: the amount the primary booked, when it names one. A 409
    // "operation_already_applied" counts as booked.
    std::function<QCoro::Task<std::optional<Money>>(std::optional<std::string> token)> send;
    // After the booking (and the record's clearing).
    std::function<void(std::optional<Money> refunded)> booked;
    // A booking that failed with no card money at stake.
    std::function<QCoro::Task<>(std::exception_ptr failure)> failed;
};

// Books, with the retries; clears the record and the kept marker once booked.
QCoro::Task<> bookCardRefund(CardRefundRunPtr run, CardRefundBooking booking);

// The stored record of the run's subject first: offered to book (through `bookingOf`) or discard; an
// unreadable one offered for discard. True when none stands, so that a new refund may start.
QCoro::Task<bool> settleStoredCardRefund(CardRefundRunPtr run,
                                         std::function<CardRefundBooking(const PendingCardRefund& record)> bookingOf);

// After a warning and the privilege, the record goes, the sale ticket's hold is given back.
QCoro::Task<> discardCardRefund(CardRefundRunPtr run, std::optional<PendingCardRefund> record);

// The card part through the terminal.
struct CardRefundMove {
    Money amount;
    // The card step under the hold, with the product's own arguments.
    std::function<QCoro::Task<CardRefundDrive>()> drive;
    // The record that stands for an approval, stamped by the run.
    std::function<PendingCardRefund(const nlohmann::ordered_json& cardReversal)> record;
};

struct CardRefundMoved {
    bool proceed = false;
    bool byHand = false; // the step found no terminal or sale, and staff refunded the card by hand
    std::optional<nlohmann::ordered_json> cardReversal;
    std::optional<PendingCardRefund> record;
    std::optional<std::string> keptMarker;
};

// The card step under a fresh elevation; after an approval the record is saved at once.
QCoro::Task<CardRefundMoved> moveCardRefund(CardRefundRunPtr run, CardRefundMove move);

// The sale ticket's card sale as the card journal answers it.
struct CardRefundSale {
    std::string merchantOrderNo;
    std::optional<std::string> transNo;
    std::optional<std::string> terminalIp;
    bool settled = false; // its batch is settled: it can only be refunded
    Money amount;
};

// What the product's own questions settled before any money moves.
struct CardRefundPlan {
    Money card;                           // the card part
    std::optional<std::int64_t> ticketId; // the sale ticket
    std::optional<bool> reversible;       // the primary's word on whether the terminal can reverse the sale
};

// The plan of a preview that names the card part, the sale ticket and whether the terminal can
// reverse the sale.
template <class Preview>
CardRefundPlan cardRefundPlanOf(const Preview& preview) {
    CardRefundPlan plan;
    plan.card = preview.creditCardAmount;
    plan.ticketId = preview.ticketId;
    plan.reversible = preview.terminalReversible;
    return plan;
}

// A new refund, in the product's steps.
struct CardRefundSteps {
    std::function<QString()> newKey;
    // The previews and questions under the hold key: none ends the run.
    std::function<QCoro::Task<std::optional<CardRefundPlan>>(QString holdKey)> prepare;
    std::function<bool()> hasTerminal;
    // The sale ticket's card sale; none when it has none. Fails when the journal cannot tell.
    std::function<QCoro::Task<std::optional<CardRefundSale>>(std::int64_t ticketId)> saleForTicket;
    // The card sale is looked up even where the primary said whether the terminal can reverse it.
    bool saleAlways = false;
    // The elevation is asked again before the payout and the last question, whatever the card path.
    bool freshFirst = false;
    // The primary's payout where it offers one in place of the terminal: true when it took the run.
    std::function<QCoro::Task<bool>(QString holdKey, bool byHand)> payout;
    // The last question before money moves; false ends the run.
    std::function<QCoro::Task<bool>(bool byHand)> confirm;
    // The card step under the hold, with the card sale when it was looked up.
    std::function<QCoro::Task<CardRefundDrive>(QString holdKey, std::optional<CardRefundSale> sale)> drive;
    std::function<PendingCardRefund(QString holdKey, const nlohmann::ordered_json& cardReversal)> record;
    std::function<CardRefundBooking(QString holdKey, std::optional<nlohmann::ordered_json> cardReversal, bool byHand)>
        booking;
    // A refund staff made by hand is booked once the screen is gone too (money that went through the
    // terminal always is).
    bool bookByHandWhenGone = true;
};

// One press: the stored record first (settleStoredCardRefund, booked through `stored`); where none
// stands, a new refund in `steps`, when given.
QCoro::Task<> runCardRefund(CardRefundRunPtr run, std::function<CardRefundBooking(const PendingCardRefund& record)> stored,
                            std::optional<CardRefundSteps> steps);

// Permitted, the product's questions, the card path (by hand where there is no terminal or no card
// sale that covers the card part), the elevation kept fresh, the payout or the last question, the
// card step and the booking.
QCoro::Task<> startCardRefund(CardRefundRunPtr run, CardRefundSteps steps);

} // namespace glimmerpad::card_transactions
