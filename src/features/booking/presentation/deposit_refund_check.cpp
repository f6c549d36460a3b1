/*
 * Settles a deposit refund left open and turns the result, or the service's refusal, into a
 * message in three languages. checkDepositRefund() first secures the right to refund, then awaits
 * one of two resolve calls, chosen by whether a ticket id is given, refreshes the deposit views
 * and shows a toast. A deposit refund failure is reported as an event, then either treated as
 * "nothing pending" or worded by billDepositErrorText(). Everything outside goes through the ports
 * struct, whose two resolve calls withOnlineDeposits() binds to a repository.
 */
#include "features/booking/presentation/deposit_refund_check.h"

#include "features/booking/presentation/deposit_refund.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/deposit_status_texts.h"
#include "shared/ui/app_toast.h"

#include <cmath>

namespace glimmerpad {

using card_transactions::DepositBillRefundError;
using card_transactions::DepositBillRefundException;

namespace {

// Takes ready strings for messages assembled from pieces, such as a status label or a number. The
// order is English, Traditional Chinese, Simplified Chinese.
QString depositCheckT(const QString& en, const QString& hant, const QString& hans) {
    return tr3(en, hant, hans);
}

// Plain literals match this overload exactly. They are decoded as UTF-8 because the Chinese texts
// contain non-ASCII characters.
QString depositCheckT(const char* en, const char* hant, const char* hans) {
    return depositCheckT(QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans));
}

QString depositCheckNothingRefunded() {
    return depositCheckT("Nothing was refunded. You can try again.", "沒有退還任何款項，可以再試一次。",
                         "没有退还任何款项，可以再试一次。");
}

// Builds the event for a failed check. The error kind goes into both message and context, so the
// cause stays readable without unpacking the stored exception.
obs::ObsEventDraft depositCheckFailedEvent(const DepositBillRefundException& failure, const QString& bookingId,
                                           std::optional<std::int64_t> proofTicketId) {
    const char* kind = card_transactions::depositBillRefundErrorName(failure.kind);
    obs::ObsEventDraft event;
    event.type = "error";
    event.severity = obs::ObsSeverity::warning;
    event.message = std::string("online deposit check failed: ") + kind;
    event.context = {
        {"reason", "online_deposit_check_failed"}, {"error", kind}, {"bookingId", bookingId.toStdString()}};
    // The key is left out for a check by booking, so its presence tells which of the two paths
    // failed.
    if (proofTicketId)
        event.context["proofTicketId"] = *proofTicketId;
    // Stores a copy of the exception, which therefore outlives the failure object passed in.
    event.error = std::make_exception_ptr(failure);
    return event;
}

} // namespace

QString billDepositErrorText(const DepositBillRefundException& failure, const DeviceNameLookup& deviceName) {
    const QString status = failure.depositStatus.value_or(QString());
    // A missing status and an empty one both show as a dash, so the sentences that quote the
    // status never end in an empty gap.
    const QString statusLabel = status.isEmpty() ? QStringLiteral("—") : DepositStatusTexts::labelOf(status);
    // Each kind either returns its own text or breaks out to the general refusal at the end. There
    // is no default branch, which lets compilers that check enum switches point out a newly added
    // kind.
    switch (failure.kind) {
    case DepositBillRefundError::offline:
        return depositCheckT("Couldn't reach the online service to check. Try again in a moment.",
                             "無法連上線上服務確認，請稍後再試。", "无法连上线上服务确认，请稍后再试。");
    case DepositBillRefundError::noAccess:
        return depositCheckT("You don't have permission to refund deposits.", "你沒有退還定金的權限。",
                             "你没有退还定金的权限。");
    case DepositBillRefundError::oldPrimary:
        return depositCheckT("Update the main device to refund a bill paid partly with an online deposit.",
                             "請先更新主機，才能退還部分以線上定金支付的帳單。",
                             "请先更新主机，才能退还部分以线上定金支付的账单。");
    case DepositBillRefundError::notOnboarded:
        return depositCheckT("This store isn't connected to online booking yet.", "這家店尚未連接線上預約。",
                             "这家店尚未连接线上预约。");
    case DepositBillRefundError::inProgress:
        return depositCheckT("A deposit refund for this bill is already running. Wait a moment, then try again.",
                             "這張帳單的定金退款正在進行中，請稍候再試。",
                             "这张账单的定金退款正在进行中，请稍候再试。");
    // Both kinds mean there is nothing left to settle. checkDepositRefund() handles them before
    // asking for this text, so the wording here serves other callers.
    case DepositBillRefundError::intentNotFound:
    case DepositBillRefundError::proofNotFound:
        return depositCheckT("Nothing is pending.", "沒有待處理的退款。", "没有待处理的退款。");
    case DepositBillRefundError::proofUnresolved:
        return depositCheckT(
            QStringLiteral("The online service can't confirm whether the deposit part was refunded (the deposit "
                           "shows: ") +
                statusLabel + QStringLiteral("). Check Online Transactions or contact support before trying again."),
            QStringLiteral("線上服務無法確認定金部分是否已退還（定金狀態：") + statusLabel +
                QStringLiteral("）。再試之前，請先查看「線上交易」或聯絡客服。"),
            QStringLiteral("线上服务无法确认定金部分是否已退还（定金状态：") + statusLabel +
                QStringLiteral("）。再试之前，请先查看「线上交易」或联系客服。"));
    case DepositBillRefundError::proofTooRecent: {
        const int seconds = failure.retryAfterSeconds.value_or(60);
        // Rounds up to whole minutes, never below 1, so nobody is told to come back too early: 90
        // seconds gives 1.5 and shows 2, 0 seconds shows 1, and a missing delay counts as 60
        // seconds and shows 1. Dividing by 60.0 keeps the fraction that ceil needs.
        const QString minutes = QString::number(std::max(1, static_cast<int>(std::ceil(seconds / 60.0))));
        return depositCheckT(
            QStringLiteral("The deposit refund started moments ago and may still go through. Try again in ") + minutes +
                QStringLiteral(" min."),
            QStringLiteral("定金退款剛開始，可能仍會完成。請在 ") + minutes + QStringLiteral(" 分鐘後再試。"),
            QStringLiteral("定金退款刚开始，可能仍会完成。请在 ") + minutes + QStringLiteral(" 分钟后再试。"));
    }
    case DepositBillRefundError::cardReversalInProgress:
        // With details of the hold the shared card reversal message is used, which takes the
        // device name lookup; without them only the general sentence is possible.
        if (failure.hold)
            return cardReversalHoldMessage(*failure.hold, deviceName, false);
        return depositCheckT("A card refund for this sale is in progress and not recorded yet. Nothing was refunded "
                             "now.",
                             "這筆交易有一筆刷卡退款正在進行、還沒記帳。這次沒有退款。",
                             "这笔交易有一笔刷卡退款正在进行、还没记账。这次没有退款。");
    case DepositBillRefundError::wrongState:
        return depositCheckT(QStringLiteral("The deposit can't be refunded now (the deposit shows: ") + statusLabel +
                                 QStringLiteral(")."),
                             QStringLiteral("目前無法退還定金（定金狀態：") + statusLabel + QStringLiteral("）。"),
                             QStringLiteral("目前无法退还定金（定金状态：") + statusLabel + QStringLiteral("）。"));
    case DepositBillRefundError::depositNotFound:
        return depositCheckT("The online service has no deposit for this booking.", "線上服務沒有這筆預約的定金。",
                             "线上服务没有这笔预约的定金。");
    case DepositBillRefundError::notCorrupt:
        return depositCheckT("This refund record can be read, so it is not discarded. Use Check deposit refund instead.",
                             "這筆退款紀錄可以讀取，所以不會刪除。請改用「查看定金退款」。",
                             "这笔退款记录可以读取，所以不会删除。请改用「查看定金退款」。");
    // These kinds have no wording of their own here and share the general refusal below.
    case DepositBillRefundError::reversalPending:
    case DepositBillRefundError::refundUnavailable:
    case DepositBillRefundError::shareUnavailable:
    case DepositBillRefundError::partialSliceUnsupported:
    case DepositBillRefundError::amountMismatch:
    case DepositBillRefundError::reversalRequired:
    case DepositBillRefundError::refundInProgress:
    case DepositBillRefundError::refundResultUnknown:
    case DepositBillRefundError::resultUnknown:
    case DepositBillRefundError::refused:
        break;
    }
    return depositCheckT("The online service refused this. Contact support if it keeps happening.",
                         "線上服務拒絕了這個操作。如果持續發生，請聯絡客服。",
                         "线上服务拒绝了这个操作。如果持续发生，请联系客服。");
}

QCoro::Task<bool> checkDepositRefund(DepositRefundCheckPorts ports, QString bookingId,
                                     std::optional<std::int64_t> proofTicketId) {
    // An unset port counts as mounted. The reference stays valid across every co_await because
    // ports is a by-value parameter and lives in the coroutine frame.
    const auto mounted = [&ports] { return !ports.mounted || ports.mounted(); };
    // Without a permission port the right counts as missing, so the caller must pass elevation. If
    // elevate is unset too, granted stays false and the check ends before any resolve call.
    if (!ports.canRefundOrder || !ports.canRefundOrder()) {
        bool granted = false;
        if (ports.elevate)
            granted = co_await ports.elevate();
        // The screen may have gone while the privilege dialog was open; then nothing is sent, even
        // if the right was granted.
        if (!granted || !mounted())
            co_return false;
    }
    // Runs whether or not the screen is still mounted, since other views may show the deposit too.
    const auto refresh = [&ports] {
        if (ports.refreshDepositViews)
            ports.refreshDepositViews();
    };
    std::optional<DepositBillRefundException> failure;
    QString message;
    try {
        if (!proofTicketId) {
            // Unlike the optional ports, the resolve calls are used without testing that they are
            // set. An empty std::function throws std::bad_function_call, which the catch below
            // does not take, so fill them first, for instance with withOnlineDeposits().
            const auto resolution = co_await ports.resolveByBooking(bookingId);
            refresh();
            if (resolution.done) {
                message = depositCheckT("The deposit refund went through.", "定金退款已完成。", "定金退款已完成。");
            } else {
                // An unfinished refund is still a completed check: the message goes out as a
                // success toast and the function returns true. The extra sentence warns against
                // refunding twice while the online service may still carry out the first one.
                message = depositCheckNothingRefunded();
                if (resolution.cloudMayStillRefund)
                    message += QLatin1Char(' ') +
                               depositCheckT("Check the deposit status again in a few minutes before refunding again.",
                                             "再次退款前，請過幾分鐘後再查看一次定金狀態。",
                                             "再次退款前，请过几分钟后再查看一次定金状态。");
            }
        } else {
            const auto proof = co_await ports.resolveTicketRefund(*proofTicketId);
            refresh();
            const QString id = QString::number(*proofTicketId);
            // No proof means the deposit part was not refunded. With a proof the money has moved
            // but the ticket does not show it yet, so the text sends staff back to that ticket.
            message = !proof ? depositCheckNothingRefunded()
                             : depositCheckT(QStringLiteral("The deposit part was refunded. Finish the refund or void "
                                                            "on ticket #") +
                                                 id + QStringLiteral(" to record it."),
                                             QStringLiteral("定金部分已退還。請在帳單 #") + id +
                                                 QStringLiteral(" 上完成退款或作廢以記錄。"),
                                             QStringLiteral("定金部分已退还。请在账单 #") + id +
                                                 QStringLiteral(" 上完成退款或作废以记录。"));
        }
    } catch (const DepositBillRefundException& e) {
        // Copied out so that reporting and messages run after the handler has ended. Other
        // exception types pass through to the caller.
        failure = e;
    }
    if (!failure) {
        // Both tests come after the await on purpose: the screen may have closed, and the QPointer
        // turns null if the toast object was destroyed meanwhile.
        if (mounted() && ports.toast)
            ports.toast->success(message);
        co_return true;
    }
    // Comes before the branch below, so a check that finds nothing pending is reported as well,
    // although staff see it as a success.
    if (ports.report)
        ports.report(depositCheckFailedEvent(*failure, bookingId, proofTicketId));
    if (failure->kind == DepositBillRefundError::intentNotFound ||
        failure->kind == DepositBillRefundError::proofNotFound) {
        // The resolve call threw before its own refresh, so the views are refreshed here; they may
        // still show the refund as open. Other failures leave them as they are.
        refresh();
        if (mounted() && ports.toast)
            ports.toast->success(depositCheckT("Nothing is pending.", "沒有待處理的退款。", "没有待处理的退款。"));
        co_return true;
    }
    if (mounted() && ports.toast)
        ports.toast->error(billDepositErrorText(*failure, ports.deviceName));
    co_return false;
}

DepositRefundCheckPorts withOnlineDeposits(DepositRefundCheckPorts ports,
                                           std::shared_ptr<card_transactions::OnlineDepositsRepository> repository) {
    // Captures the shared pointer by value, so the repository lives at least as long as the port.
    ports.resolveByBooking = [repository](QString bookingId) {
        // The coroutine is a separate lambda without captures that takes the repository as a
        // parameter. Parameters are copied into the coroutine frame, whereas captures stay in the
        // lambda object and would dangle if the port were destroyed while the call is suspended.
        return [](std::decay_t<decltype(repository)> repository,
                  QString bookingId) -> QCoro::Task<card_transactions::BookingDepositResolution> {
            co_return co_await repository->resolveByBooking(std::move(bookingId));
        }(repository, std::move(bookingId));
    };
    // Passes the repository as a parameter for the same lifetime reason as above.
    ports.resolveTicketRefund = [repository](std::int64_t ticketId) {
        return [](std::decay_t<decltype(repository)> repository,
                  std::int64_t ticketId) -> QCoro::Task<std::optional<card_transactions::DepositRefundProof>> {
            co_return co_await repository->resolveTicketRefund(ticketId);
        }(repository, std::move(ticketId));
    };
    return ports;
}

} // namespace glimmerpad
