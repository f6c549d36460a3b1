/*
 * Turns the text structs of the card actions into property maps and shows them in two QML dialogs
 * through ShellDialogs::showAt. A caller fills a TransactionConfirm, or starts from
 * terminalRetryTexts and adds the detail lines and message, then awaits the matching show
 * function. Both treat a valid, true answer as the go-ahead and everything else as a dismissal.
 */
#include "features/card_transactions/presentation/card_action_dialogs.h"

#include "shared/boot/shell_dialogs.h"
#include "shared/l10n/app_localizations.h"

#include <QUrl>
#include <QVariantMap>

namespace glimmerpad {

namespace {

// The keys are plain strings that the compiler cannot check against the dialog, so a field added
// to the struct reaches it only once it is listed here too.
QVariantMap confirmProperties(const TransactionConfirm& c) {
    return {{QStringLiteral("title"), c.title},           {QStringLiteral("subtitle"), c.subtitle},
            {QStringLiteral("amountLine"), c.amountLine}, {QStringLiteral("detailLine"), c.detailLine},
            {QStringLiteral("note"), c.note},             {QStringLiteral("confirmLabel"), c.confirmLabel},
            {QStringLiteral("destructive"), c.destructive}};
}

QVariantMap retryProperties(const TerminalRetry& r) {
    return {{QStringLiteral("title"), r.title},
            {QStringLiteral("subtitle"), r.subtitle},
            {QStringLiteral("retryLabel"), r.retryLabel},
            {QStringLiteral("details"), r.details},
            {QStringLiteral("message"), r.message}};
}

QVariantMap line(const QString& text, bool strong) {
    return {{QStringLiteral("text"), text}, {QStringLiteral("strong"), strong}};
}

} // namespace

QCoro::Task<bool> showTransactionConfirmDialog(boot::ShellDialogs& dialogs, TransactionConfirm confirm) {
    const QVariantMap properties = confirmProperties(confirm);
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/shared/ui/TransactionConfirmDialog.qml"));
    const QVariant answer = co_await dialogs.showAt(url, properties);
    // An invalid QVariant means no answer came back and counts as a refusal, so the money action
    // needs an explicit yes.
    co_return answer.isValid() && answer.toBool();
}

// The subtitles tell staff that nothing changed, so these texts fit a failure known to have had no
// effect, not one whose outcome is unknown. The switch has no default: a new use without a case
// would yield empty texts.
TerminalRetry terminalRetryTexts(TerminalRetryUse use) {
    TerminalRetry t;
    switch (use) {
    case TerminalRetryUse::tipAdjust:
        t.title = tr3("Tip couldn't be adjusted", "小費調整失敗", "小费调整失败");
        t.subtitle = tr3("Tip amount unchanged", "小費金額未變更", "小费金额未变更");
        t.retryLabel = tr3("Retry Tip Adjustment", "重試調整小費", "重试调整小费");
        break;
    case TerminalRetryUse::batchClose:
        t.title = tr3("Batch couldn't be settled", "批次結算失敗", "批次结算失败");
        t.subtitle = tr3("No transactions were sent", "沒有交易被送出", "没有交易被送出");
        t.retryLabel = tr3("Retry Settlement", "重試結算", "重试结算");
        break;
    case TerminalRetryUse::voidSale:
        t.title = tr3("Transaction couldn't be voided", "交易取消失敗", "交易取消失败");
        t.subtitle = tr3("Status remains Unsettled", "狀態仍為未結算", "状态仍为未结算");
        t.retryLabel = tr3("Retry Void", "重試取消", "重试取消");
        break;
    case TerminalRetryUse::refund:
        t.title = tr3("Refund couldn't be completed", "退款未完成", "退款未完成");
        t.subtitle = tr3("No refund transaction was created", "沒有建立退款交易", "没有建立退款交易");
        t.retryLabel = tr3("Retry Refund", "重試退款", "重试退款");
        break;
    }
    return t;
}

// For "Visa 1234", 57 and "$12.50" the English lines are "Visa 1234 · #57", plain, and
// "Transaction total $12.50", strong. The test is for presence, so order number 0 would still be
// shown as "#0".
QVariantList terminalRetryDetailLines(const QString& cardLabel, std::optional<std::int64_t> orderNumber,
                                      const QString& amountText) {
    QString first = cardLabel;
    if (orderNumber)
        first += QStringLiteral(" · #") + QString::number(*orderNumber);
    const QString total = tr3("Transaction total ", "交易金額 ", "交易金额 ") + amountText;
    return {line(first, false), line(total, true)};
}

// `retry` is taken by value because it is used after the await, when a caller that did not wait
// may have returned; whatever it captures must stay valid until the dialog closes. An empty
// function is skipped, and an exception from it ends up in the returned task.
QCoro::Task<> showTerminalRetryDialog(boot::ShellDialogs& dialogs, TerminalRetry texts, std::function<void()> retry) {
    const QVariantMap properties = retryProperties(texts);
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/card_transactions/presentation/TerminalRetryDialog.qml"));
    const QVariant answer = co_await dialogs.showAt(url, properties);
    // The dialog has closed by now: the retry starts on a screen without it.
    if (answer.isValid() && answer.toBool() && retry)
        retry();
}

} // namespace glimmerpad
