/*
 * Runs one redemption attempt at a time for a dialog: it normalises the typed serial, sends it
 * through a port, and either finishes with true or shows why it failed. busy_ is the gate between
 * the actions, blocking a second attempt and a cancel while a write is under way. After a failure
 * the typed serial stays, so the user can correct it and try again.
 */
#include "features/vouchers/presentation/voucher_redeem_dialog_view_model.h"

#include "core/network/http/api_error.h"
#include "core/utils/detach.h"
#include "core/utils/voucher_serial.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/vouchers/presentation/voucher_certificate_port.h"

namespace glimmerpad::vouchers {

namespace {

// No reply, or a reply of 500 and above: worth an event. The failure's type and text for it.
bool redeemFailureWorthReport(const std::exception_ptr& failure, std::string& kind, QString& text) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        // kind and text are filled for this type even when the result is false, so callers should
        // go by the result.
        kind = "ApiError";
        text = QString::fromStdString(e.what());
        // A missing reply is tested first, so status is read only when there is one. A 503 gives
        // true, a 409 gives false.
        return !e.reply || e.reply->status >= 500;
    } catch (const std::exception& e) {
        kind = "exception";
        text = QString::fromStdString(e.what());
    } catch (...) {
        kind = "unknown";
    }
    return false;
}

bool hasNoReply(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        return !e.reply;
    } catch (...) {
    }
    return false;
}

} // namespace

VoucherRedeemDialogViewModel::VoucherRedeemDialogViewModel(VoucherRedeemPorts ports, std::int64_t ticketId,
                                                           std::int64_t lineId, QString serviceName,
                                                           std::optional<std::string> actionToken, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), ticketId_(ticketId), lineId_(lineId),
      serviceName_(std::move(serviceName)), actionToken_(std::move(actionToken)) {}

// Tells a runRedeem still waiting that the object is gone; the coroutine holds its own share of
// the flag.
VoucherRedeemDialogViewModel::~VoucherRedeemDialogViewModel() { *alive_ = false; }

bool VoucherRedeemDialogViewModel::canRedeem() const {
    return !busy_ && !utils::canonicalVoucherSerial(serial_).isEmpty();
}

void VoucherRedeemDialogViewModel::setSerial(const QString& text) {
    // Unchanged text is ignored only while no error shows. With one showing, setting the same
    // serial again still clears it.
    if (text == serial_ && errorText_.isEmpty())
        return;
    serial_ = text;
    errorText_.clear();
    emit changed();
}

void VoucherRedeemDialogViewModel::redeem() { utils::detach(runRedeem(), {}); }

void VoucherRedeemDialogViewModel::cancel() {
    if (busy_)
        return;
    emit finished(false);
}

QCoro::Task<> VoucherRedeemDialogViewModel::runRedeem() {
    const QString serial = utils::canonicalVoucherSerial(serial_);
    // canRedeem tests the first two conditions for the screen, but redeem() can be called
    // regardless, so they are tested again before anything is sent.
    if (serial.isEmpty() || busy_ || !ports_.setLineRedemption)
        co_return;
    busy_ = true;
    errorText_.clear();
    emit changed();
    // Copied into the frame before the wait: afterwards the object may be deleted, and its alive_
    // member could no longer be read.
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        auto writing = ports_.setLineRedemption(ticketId_, lineId_, serial, actionToken_);
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // busy_ stays true after a success, so neither redeem() nor cancel() acts while the dialog
        // closes.
        if (*alive)
            emit finished(true);
        co_return;
    }
    std::string kind;
    QString text;
    if (redeemFailureWorthReport(failure, kind, text) && ports_.reportFailure)
        ports_.reportFailure(QStringLiteral("VoucherRedeemDialog redeem failed: ") + text, kind, ticketId_, lineId_);
    if (!*alive)
        co_return;
    busy_ = false;
    // No reply gives the words about reconnecting; a reply gives the words for its refusal.
    errorText_ = hasNoReply(failure) ? redeemNeedsPrimaryText() : ticket::ticketEditErrorMessage(failure);
    emit changed();
}

} // namespace glimmerpad::vouchers
