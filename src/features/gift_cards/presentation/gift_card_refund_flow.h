#pragma once

// The refund of a gift card's purchase, crash-safe: the card reversal hold of the purchase ticket
// is taken under a fresh key before the terminal moves money, a pending record is written as soon
// as the terminal approved, and the refund is booked on the primary under that same key (both the
// idempotency key and the hold key). A failed booking keeps the record; the next press offers to
// book it without the terminal, or, when that can no longer succeed, to discard it. A terminal
// refund is never sent twice.
//
// The run holds what it needs by value: a booking after a terminal refund goes on after the screen
// closed.

#include "core/models/checkout_models.h"
#include "core/utils/money.h"
#include "core/utils/timer.h"
#include "features/gift_cards/data/gift_card_admin_queries.h"
#include "features/gift_cards/data/gift_card_admin_repository.h"
#include "features/card_transactions/presentation/card_refund_run.h"
#include "features/gift_cards/data/gift_card_refund_records.h"
#include "features/terminal/presentation/card_reversal_driver.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::obs {
struct ObsEventDraft;
}

namespace glimmerpad::gift_cards {

using GiftCardRecordChoice = card_transactions::CardRefundRecordChoice;

// The purchase ticket's card sale as the card journal answers it.
struct GiftCardSaleInfo {
    std::optional<std::string> merchantOrderNo;
    Money amount;
};

// How a payout offered by the primary ended.
struct GiftCardPayoutOutcome {
    bool booked = false;
    bool leftPending = false;
    QString method;    // "cash", "credit_card" or "custom:<name>"
    Money total;
};

struct GiftCardRefundPorts {
    std::shared_ptr<GiftCardAdminRepository> repository;
    std::shared_ptr<PendingCardRefundStore> records;
    // The detail screen is still shown.
    std::function<bool()> mounted;
    // The signed-in role holds manageGiftCards.
    std::function<bool()> canManage;
    // The privilege dialog for manageGiftCards: the approving member's action token (its grant
    // ended, so it travels with the booking only), or none when refused.
    std::function<QCoro::Task<std::optional<std::string>>()> elevate;
    std::function<QDateTime()> clock;
    std::function<std::optional<std::int64_t>()> staffId;
    std::function<bool()> terminalConfigured;
    // The ticket's card sale; none when it has none. Fails when the journal cannot tell.
    std::function<QCoro::Task<std::optional<GiftCardSaleInfo>>(std::int64_t ticketId)> saleForTicket;
    // The terminal step under the hold: the approved result, a notice, and whether to go on.
    std::function<QCoro::Task<terminal::CardReversalDrive>(Money amount, QString holdKey, std::int64_t ticketId)> cardReversal;
    // The payout choice and its payout, booked by the payout driver. `before` runs before each
    // payout (false stops it). None when cancelled.
    std::function<QCoro::Task<std::optional<GiftCardPayoutOutcome>>(std::int64_t giftCardId, std::int64_t ticketId,
                                                                   models::RefundPayoutPreview preview,
                                                                   std::function<QCoro::Task<bool>()> before)>
        payout;
    std::function<QCoro::Task<>(std::int64_t ticketId)> finishPayout;
    // Puts the run's elevated token back in the session's holder, from which the payout driver
    // takes it for its booking.
    std::function<void(const std::string& token)> holdToken;
    // Gives the purchase ticket's card reversal hold back.
    std::function<QCoro::Task<>(QString holdKey, std::int64_t ticketId)> releaseHold;
    // The words of a "card_reversal_in_progress" refusal, naming the device; none without a readable hold.
    std::function<std::optional<QString>(const std::exception_ptr&)> holdText;
    // Dialogs.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel, QString icon)> confirm;
    std::function<QCoro::Task<GiftCardRecordChoice>(QString message, bool discardAllowed, std::optional<QString> recordLabel)>
        recordChoice;
    std::function<QCoro::Task<bool>(QString message, bool discardAllowed)> commitFailed;
    std::function<void(QString)> toastSuccess;
    std::function<void(QString)> toastError;
    std::function<void(QString)> toastWarning;
    std::function<void(obs::ObsEventDraft)> report;
    std::function<void(nlohmann::ordered_json data, QString sentence)> userAction;
    // After a booking: the booked hook, then the gift card, reporting, tickets and sessions reads again.
    std::function<void()> afterBooked;
    // The card's ledger as the screen loaded it; none while not loaded.
    std::function<std::optional<GiftCardLedger>()> ledger;
    std::vector<std::chrono::milliseconds> retryDelays{std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)};
    utils::TimerFactory timers;
    std::function<std::string()> newKey;
    // Limits of the record writes and of the card sale check.
    std::chrono::milliseconds recordLimit{3000};
};

// "Refund purchase" for the card: the record found on this device first, else a new refund.
QCoro::Task<> runGiftCardRefund(std::shared_ptr<const GiftCardRefundPorts> ports, GiftCardAdminDto card);

// The words of a refused refund request (only a 409's code is read).
QString giftCardRefundErrorText(const GiftCardRefundPorts& ports, const std::exception_ptr& failure);

// The record's message of the choice offered on a later press, and whether discarding is offered.
struct GiftCardRecordPrompt {
    QString message;
    bool discardAllowed = false;
};
GiftCardRecordPrompt giftCardRecordPrompt(const PendingCardRefund& record, const QDateTime& now);

// The booking-failed message after the terminal refunded.
QString giftCardCommitFailedText(const QString& reference, bool hasRecord, const std::optional<std::string>& refusal);

} // namespace glimmerpad::gift_cards
