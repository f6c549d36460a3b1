/*
 * Opens the terminal's dialogs and toasts and turns what the cashier pressed into typed answers.
 * The dialog and toast objects are asked for at each call, and when there is none the call shows
 * nothing and finishes at once, so a question then yields its harmless answer: cancel, or no.
 * Dialogs made only of text and buttons all pass through one helper, while the others receive a
 * view-model by raw pointer. Except for the operation dialog, each is awaited, which keeps a
 * view-model living in the waiting coroutine alive until its dialog has closed.
 */
#include "features/terminal/presentation/terminal_screen_host.h"

#include "features/terminal/presentation/pending_sale_recovery_view_model.h"
#include "features/terminal/presentation/refund_payout_gate.h"
#include "features/terminal/presentation/refund_payout_step.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <QUrl>

namespace glimmerpad::terminal {

namespace {

QUrl dialogUrl(const char* file) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/terminal/presentation/") + QString::fromLatin1(file));
}

// The value is what the dialog hands back when this button is pressed, so it must match what the
// asking method compares against; filled marks the emphasised choice.
QVariantMap button(const char* key, const QString& label, const QVariant& value, bool filled = false) {
    return {{QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("filled"), filled}};
}

// Coroutines build their property maps here: GCC cannot place an initializer list in a frame.
QVariantMap withVm(QObject* vm) {
    QVariantMap m;
    m.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    return m;
}

QVariantMap messageProperties(const QString& title, const QString& text, const QVariantList& buttons, bool dismissible) {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("message"), text},
            {QStringLiteral("buttons"), buttons},
            {QStringLiteral("dismissible"), dismissible}};
}

QVariantList buttons2(QVariantMap a, QVariantMap b) { return {a, b}; }

// Fire and forget: the notice may have closed before the ticket's number arrives.
QCoro::Task<> fillOrderNumber(QPointer<PendingSaleRecoveryViewModel> vm,
                              std::function<QCoro::Task<std::optional<std::int64_t>>(std::int64_t)> lookup,
                              std::int64_t ticketId) {
    // Declared outside the try block so that a failed lookup can end the coroutine quietly,
    // leaving the notice with the ticket's id.
    std::optional<std::int64_t> number;
    try {
        number = co_await lookup(ticketId);
    } catch (...) {
        co_return;
    }
    // The QPointer turns null when the view-model is destroyed, so a number arriving after the
    // notice has closed is dropped.
    if (vm && number)
        vm->setOrderNumber(number);
}

QString closeLabel() { return tr3(QStringLiteral("Close"), QStringLiteral("關閉"), QStringLiteral("关闭")); }

} // namespace

// The dialog holds only a pointer to the view-model, so the caller must keep it alive until the
// dialog is gone. Dropping the returned task does not cancel it, because a QCoro task runs on
// without its handle.
void TerminalScreenHost::open(TerminalOperationViewModel& vm) {
    KitDialogs* dialogs = p_.dialogs ? p_.dialogs() : nullptr;
    if (!dialogs)
        return;
    // The dialog closes itself when the view-model finishes; nobody needs to await it here.
    auto shown = dialogs->showAt(dialogUrl("TerminalOperationDialog.qml"), withVm(&vm));
}

QCoro::Task<void> TerminalScreenHost::show(RecoveryMode mode, PendingSale sale) {
    KitDialogs* dialogs = p_.dialogs ? p_.dialogs() : nullptr;
    if (!dialogs)
        co_return;
    // Taken before the first await: the shared pointer keeps this host alive while the notice is
    // open, and is handed on to the settling step.
    const auto self = shared_from_this();
    // Lives in this coroutine's frame, so it outlasts the dialog awaited below.
    PendingSaleRecoveryViewModel vm(sale, mode, p_.markers);
    if (sale.kind == kPendingKindRefundPayout && p_.records)
        vm.setPayoutRecordPending(p_.records->exists(sale.ticketId));
    // Not awaited, so a slow lookup cannot delay the notice.
    if (p_.orderNumberOf)
        auto filling = fillOrderNumber(QPointer<PendingSaleRecoveryViewModel>(&vm), p_.orderNumberOf, sale.ticketId);
    bool settle = false;
    // The button only sets a flag; settling starts after the notice has closed, so its own dialogs
    // do not open on top of it.
    vm.setFinishPendingRefund([&settle] { settle = true; });
    co_await dialogs->showAt(dialogUrl("PendingSaleRecoveryDialog.qml"), withVm(&vm));
    // Checked again because the screen may have gone while the notice was open.
    if (settle && mounted() && p_.staff)
        co_await settleOrphanPayoutMarker(self, p_.staff, p_.markers, sale);
}

void TerminalScreenHost::errorToast(const QString& text) {
    if (AppToast* toast = p_.toast ? p_.toast() : nullptr)
        toast->error(text);
}

void TerminalScreenHost::successToast(const QString& text) {
    if (AppToast* toast = p_.toast ? p_.toast() : nullptr)
        toast->success(text);
}

// Returns the value of the pressed button, or an invalid QVariant when there are no dialogs;
// callers must read that as no choice.
QCoro::Task<QVariant> TerminalScreenHost::message(QString title, QString text, QVariantList buttons, bool dismissible) {
    KitDialogs* dialogs = p_.dialogs ? p_.dialogs() : nullptr;
    if (!dialogs)
        co_return QVariant();
    co_return co_await dialogs->showAt(dialogUrl("PayoutMessageDialog.qml"),
                                       messageProperties(title, text, buttons, dismissible));
}

QCoro::Task<> TerminalScreenHost::alert(QString text) {
    QVariantList buttons;
    buttons << button("refundPayoutAlertClose", closeLabel(), true, true);
    co_await message(QString(), text, buttons, false);
}

// With offerRetry there are three buttons and "Try again" is the filled one; without it there are
// two and "Switch to cash" is filled.
QCoro::Task<DeclinedChoice> TerminalScreenHost::askDeclined(QString text, bool offerRetry) {
    QVariantList buttons = buttons2(
        button("refundPayoutCancel", tr3(QStringLiteral("Cancel"), QStringLiteral("取消"), QStringLiteral("取消")),
               QStringLiteral("cancel")),
        button("refundPayoutSwitchToCash",
               tr3(QStringLiteral("Switch to cash"), QStringLiteral("改用現金"), QStringLiteral("改用现金")),
               QStringLiteral("switchToCash"), !offerRetry));
    if (offerRetry)
        buttons << button("refundPayoutTryAgain",
                          tr3(QStringLiteral("Try again"), QStringLiteral("再試一次"), QStringLiteral("再试一次")),
                          QStringLiteral("tryAgain"), true);
    const QVariant answer =
        co_await message(tr3(QStringLiteral("Card refund did not go through"), QStringLiteral("刷卡退款未成功"),
                             QStringLiteral("刷卡退款未成功")),
                         text, buttons, false);
    // An invalid answer becomes an empty string, matches neither value and ends as cancel, so cash
    // or a retry needs an explicit press.
    const QString value = answer.toString();
    if (value == QStringLiteral("tryAgain"))
        co_return DeclinedChoice::tryAgain;
    if (value == QStringLiteral("switchToCash"))
        co_return DeclinedChoice::switchToCash;
    co_return DeclinedChoice::cancel;
}

QCoro::Task<bool> TerminalScreenHost::askRecordNow(QString text) {
    const QVariant answer = co_await message(
        tr3(QStringLiteral("Finish pending refund"), QStringLiteral("完成待處理退款"), QStringLiteral("完成待处理退款")), text,
        buttons2(button("refundPayoutRecordClose", closeLabel(), false),
                 button("refundPayoutRecordNow",
                        tr3(QStringLiteral("Record it"), QStringLiteral("立即記錄"), QStringLiteral("立即记录")), true, true)),
        true);
    // An invalid answer converts to false, so nothing is recorded unless "Record it" was pressed.
    co_return answer.toBool();
}

// Completes without touching the gate when there are no dialogs, so the caller must read the
// outcome from the gate's own state. The gate must outlive the await.
QCoro::Task<> TerminalScreenHost::showGate(PayoutGateViewModel& gate) {
    KitDialogs* dialogs = p_.dialogs ? p_.dialogs() : nullptr;
    if (!dialogs)
        co_return;
    co_await dialogs->showAt(dialogUrl("PayoutGateDialog.qml"), withVm(&gate));
}

QCoro::Task<> TerminalScreenHost::showPayoutDialog(RefundPayoutDialogViewModel& dialog) {
    KitDialogs* dialogs = p_.dialogs ? p_.dialogs() : nullptr;
    if (!dialogs)
        co_return;
    co_await dialogs->showAt(dialogUrl("RefundPayoutDialog.qml"), withVm(&dialog));
}

} // namespace glimmerpad::terminal
