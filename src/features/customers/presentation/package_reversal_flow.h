#pragma once

// Refunding or voiding one customer package, or booking one whose card money already went back.
// Money returned on the card terminal is never lost from the books and never returned twice: the
// terminal step runs under the primary's card reversal hold, the device writes a pending record the
// moment the terminal approved (the card step's own marker stands for the approval until then), and
// every booking of one reversal goes out under one key. The next press of Refund, Void or Record
// refund on a package with a pending record books that record without the terminal.

#include "core/models/card_reversal_hold_dto.h"
#include "core/models/checkout_models.h"
#include "core/models/ticket_queries.h"
#include "core/utils/money.h"
#include "core/utils/timer.h"
#include "features/card_transactions/data/card_reversal_commit.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/card_transactions/presentation/card_refund_run.h"
#include "features/card_transactions/presentation/card_reversal_hold.h"
#include "features/customers/presentation/package_refund_dialog_view_model.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::obs {
struct ObsEventDraft;
}

namespace glimmerpad::customers {

// The sale ticket's card sale as the card journal answers it.
using PackageCardSale = card_transactions::CardRefundSale;
// What the card step answers, as the card refund run reads it.
using PackageCardDrive = card_transactions::CardRefundDrive;
using PackageRecordChoice = card_transactions::CardRefundRecordChoice;
using PackageElevation = card_transactions::CardRefundElevation;

// The payout choice of a package whose sale the primary pays out itself (a deposit-paid ticket).
struct PackagePayoutRequest {
    QString kind;   // "refund" or "void"
    std::int64_t ticketId = 0;
    std::int64_t packageId = 0;
    models::RefundPayoutPreview preview;
    bool cardAllowed = true;
    std::optional<std::int64_t> staffId;
    // The payout block asked again under the payout's own key.
    std::function<QCoro::Task<std::optional<models::RefundPayoutPreview>>(std::string key)> fetchPreview;
    std::function<models::Json(const models::Json& payout)> buildBody;
    std::function<void(std::exception_ptr)> onError;
    // Runs just before the payout books: false stops it.
    std::function<QCoro::Task<bool>()> beforeBooking;
    // The flow's own elevated token once beforeBooking passed, for the payout's booking; none when
    // the signed-in staff may.
    std::function<std::optional<std::string>()> elevatedToken;
};

struct PackagePayoutOutcome {
    bool booked = false;
    bool leftPending = false;
    QString method;   // "credit_card", "cash" or "custom:" and a tender's name
};

struct PackageReversalPorts {
    std::shared_ptr<CustomerPackageSource> source;
    std::shared_ptr<card_transactions::PendingCardRefundStore> records;
    // Whether this device has a card terminal.
    std::function<bool()> hasTerminal;
    // The sale ticket's card sale; none when it has none. Fails when the journal cannot tell.
    std::function<QCoro::Task<std::optional<PackageCardSale>>(std::int64_t ticketId)> saleForTicket;
    // The card step under the hold of `holdKey` ("refund" or "void"), its reversal marker kept on
    // approval; it shows its own messages.
    std::function<QCoro::Task<PackageCardDrive>(Money amount, QString holdKey, QString kind, std::int64_t ticketId,
                                                std::optional<PackageCardSale> sale)>
        driveCard;
    std::function<void(const std::string& merchantOrderNo)> clearKeptMarker;
    // One line per custom tender total that staff hand back themselves.
    std::function<QStringList(const std::vector<models::CustomTotal>& totals)> giveBackLines;
    std::function<QCoro::Task<>(QString holdKey, std::int64_t ticketId)> releaseHold;
    // The primary's hold of a 409 "card_reversal_in_progress" reply, worded with the device's name.
    std::function<std::optional<QString>(const std::exception_ptr& failure)> holdMessage;
    // Whether the signed-in staff holds adjustPackage, and the privilege dialog otherwise.
    std::function<bool()> canAdjust;
    std::function<QCoro::Task<PackageElevation>()> elevate;
    std::function<std::optional<std::int64_t>()> staffId;
    // The refund dialog over its opening price: the choice, none when cancelled.
    std::function<QCoro::Task<std::optional<PackageRefundChoice>>(PackageRefundPreviewDto opening,
                                                                  PackageRefundDialogViewModel::Preview preview)>
        refundDialog;
    // The void question: the trimmed reason (maybe empty), none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(std::optional<Money> giveBack, QStringList lines)> voidDialog;
    // The progress circle while a preview loads: it shows until the returned function is called.
    std::function<std::function<void()>()> showLoading;
    // A danger confirmation: true for the confirm button.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel, QString icon)> confirm;
    // The message after a booking that failed once the card was refunded: true for "Discard this record".
    std::function<QCoro::Task<bool>(QString text, bool canDiscard)> commitFailed;
    // The record dialog: Cancel, Discard (when offered), the record label (when given).
    std::function<QCoro::Task<PackageRecordChoice>(QString text, bool canDiscard, std::optional<QString> recordLabel)>
        askRecord;
    std::function<QCoro::Task<std::optional<PackagePayoutOutcome>>(PackagePayoutRequest request)> payout;
    std::function<void(QString)> toastSuccess;
    std::function<void(QString)> toastError;
    std::function<void(QString)> toastWarning;
    // A money request that got no usable answer, for the shared notice (operation name given).
    std::function<void(std::exception_ptr failure, std::string operation)> moneyFailure;
    // Whether the bar that started the flow is still shown.
    std::function<bool()> mounted;
    // The packages, reports, tickets and sessions read again.
    std::function<void()> invalidate;
    std::function<void(nlohmann::ordered_json data, std::string sentence)> userAction;
    std::function<void(obs::ObsEventDraft)> report;
    card_transactions::CardReversalClock clock = card_transactions::systemCardReversalClock();
    std::vector<std::chrono::milliseconds> retryDelays = card_transactions::cardReversalCommitRetryDelays();
    utils::TimerFactory timers;
    std::function<QString()> newKey;
};

// What stands between a sold package and a card refund of its sale ticket: the primary's hold and
// this device's pending records.
struct PackageTicketBlock {
    CardReversalBlockState state;
    std::optional<models::CardReversalHoldDto> hold;
};

// The card terminal's side of a package's money back, as the terminal feature publishes it.
struct PackageCardTerminalPort {
    std::function<bool()> hasTerminal;
    std::function<QCoro::Task<PackageCardDrive>(Money amount, QString holdKey, QString kind, std::int64_t ticketId,
                                                std::optional<PackageCardSale> sale,
                                                std::function<void(const QString&)> errorToast)>
        driveCard;
    std::function<void(const std::string& merchantOrderNo)> clearKeptMarker;
    std::function<QStringList(const std::vector<models::CustomTotal>& totals)> giveBackLines;
    std::function<QCoro::Task<std::optional<PackagePayoutOutcome>>(PackagePayoutRequest request)> payout;
    // Finishes or clears the refund payout left pending for the sale ticket.
    std::function<QCoro::Task<>(std::int64_t ticketId)> finishPayout;
};

struct PackageReversalTarget {
    CustomerPackageDto package;
    std::int64_t customerId = 0;
    QString customerName;
};

// One press of Refund ("refund"), Void ("void") or Record refund (empty) on the package. Shows its
// own dialogs and messages; completes when the flow ended.
QCoro::Task<> runPackageReversal(PackageReversalPorts ports, PackageReversalTarget target, QString kind);

// What staff read when the primary refused because another card refund of the sale is in
// progress (a 409 "card_reversal_in_progress" with its hold): who started it, where and when; none
// for any other failure.
std::optional<QString> packageHoldRefusal(const std::exception_ptr& failure,
                                          const std::function<std::optional<QString>(const QString& deviceId)>& deviceName);

// The reversal's card sentence and texts shared with the bar.
QString packageReversalDollars(Money amount);
QString packageHolder(const QString& name, std::int64_t id);

} // namespace glimmerpad::customers
