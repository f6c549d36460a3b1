#pragma once

// Money going back to a card under the primary's card reversal hold: the hold is taken before the
// terminal moves money, given back only when nothing happened on the terminal, and otherwise settled
// by the caller's record on the primary under the same key.

#include "core/models/card_reversal_hold_dto.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/terminal/presentation/terminal_operations.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace glimmerpad::terminal {

// Another device holds the ticket's reversal; the hold was not granted for another reason.
using card_transactions::CardReversalHoldUnavailable;
using card_transactions::CardReversalInProgress;

struct HoldRequest {
    QString key;
    std::int64_t ticketId = 0;
    QString purpose;
    Money amount;
    std::optional<std::string> origMerchantOrderNo;
    std::optional<std::int64_t> voucherId;
};

// The primary's hold routes, as the card journal's client offers them.
class CardReversalHolds {
public:
    virtual ~CardReversalHolds() = default;
    // Throws CardReversalInProgress or CardReversalHoldUnavailable when not granted.
    virtual QCoro::Task<> acquire(HoldRequest request) = 0;
    virtual QCoro::Task<> release(QString key, std::int64_t ticketId) = 0;
};

struct HeldOperation {
    QString holdKey;
    std::optional<QString> refusal;
    std::optional<PaymentResult> result;
    std::int64_t ticketId = 0;
};

// The ticket's card sale as the card journal answers it.
struct CardSaleRef {
    std::string merchantOrderNo;
    std::optional<std::string> transNo;
    std::optional<std::string> terminalIp;
    bool settled = false;   // its batch is settled: it can only be refunded
};

enum class CardReversalNotice { none, noTerminalOrSale, aborted };

// What the caller of driveCardReversal sends with its void or refund, and whether it goes on.
struct CardReversalDrive {
    std::optional<nlohmann::ordered_json> cardReversal;   // after an approved terminal step only
    std::optional<QString> holdKey;                        // once the hold was asked for
    // With keepMarkerOnApproval, the order number of the approved reversal whose marker the caller
    // clears (clearKeptMarker) once its record is saved or its booking confirmed.
    std::optional<std::string> keptMarker;
    CardReversalNotice notice = CardReversalNotice::none;
    bool proceed = false;
};

class CardReversalDriver {
public:
    CardReversalDriver(std::shared_ptr<TerminalOperations> operations, std::shared_ptr<CardReversalHolds> holds,
                       std::function<std::optional<QString>(const QString& deviceId)> deviceName = {},
                       std::shared_ptr<obs::ObsLogger> logger = nullptr)
        : operations_(std::move(operations)), holds_(std::move(holds)), deviceName_(std::move(deviceName)),
          logger_(std::move(logger)) {}

    QCoro::Task<HeldOperation> runHeldTerminalReversal(std::shared_ptr<TerminalDialogHost> host, Money amount,
                                                       QString holdKey, std::string origMerchantOrderNo,
                                                       std::optional<std::string> saleTerminalIp,
                                                       std::optional<std::string> origTransNo, QString purpose,
                                                       std::int64_t ticketId, ReversalType type,
                                                       bool skipResultDwell = false,
                                                       std::optional<std::int64_t> voucherId = std::nullopt,
                                                       bool keepMarkerOnApproval = false);
    // The card step of a void or refund a screen is about to record. `errorToast` shows a failure
    // while the screen is there.
    QCoro::Task<CardReversalDrive> driveCardReversal(std::shared_ptr<TerminalDialogHost> host,
                                                     std::function<void(const QString&)> errorToast, Money amount,
                                                     QString holdKey, QString purpose, std::int64_t ticketId,
                                                     ReversalType type, std::optional<CardSaleRef> sale = std::nullopt,
                                                     std::optional<std::int64_t> voucherId = std::nullopt,
                                                     bool keepMarkerOnApproval = false);
    // Clears the marker an approved reversal kept (CardReversalDrive::keptMarker), when it is still
    // the device's marker.
    void clearKeptMarker(const std::string& merchantOrderNo);
    // Where driveCardReversal finds the ticket's card sale (none: it has none), whether this device
    // has a terminal, and the configured transport's name for the card reversal map.
    void setSaleLookup(std::function<QCoro::Task<std::optional<CardSaleRef>>(std::int64_t ticketId)> lookup) {
        saleLookup_ = std::move(lookup);
    }
    void setTerminalConfigured(std::function<bool()> configured) { terminalConfigured_ = std::move(configured); }
    void setTransportName(std::function<std::string()> name) { transportName_ = std::move(name); }

    QCoro::Task<HeldOperation> runHeldTerminalUnreferencedRefund(std::shared_ptr<TerminalDialogHost> host, Money amount,
                                                                 QString holdKey,
                                                                 TerminalUnreferencedRefundFlow::OnApproved onApproved,
                                                                 std::int64_t ticketId);

private:
    QCoro::Task<std::optional<QString>> takeHold(HoldRequest request);
    QCoro::Task<> release(QString key, std::int64_t ticketId, QString purpose);
    void reportHold(const std::string& reason, std::int64_t ticketId, const QString& purpose, std::exception_ptr error);

    std::shared_ptr<TerminalOperations> operations_;
    std::shared_ptr<CardReversalHolds> holds_;
    std::function<std::optional<QString>(const QString&)> deviceName_;
    std::shared_ptr<obs::ObsLogger> logger_;
    std::function<QCoro::Task<std::optional<CardSaleRef>>(std::int64_t)> saleLookup_;
    std::function<bool()> terminalConfigured_;
    std::function<std::string()> transportName_;
};

// The text shown when the hold was refused with a 409 whose code explains why; none for others.
std::optional<QString> holdRefusalText(const std::string& errorCode, const std::string& cause);

} // namespace glimmerpad::terminal
