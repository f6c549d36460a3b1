#include "features/card_transactions/presentation/card_reversal_hold_dialogs.h"

#include "shared/boot/shell_dialogs.h"

#include <QUrl>
#include <QVariantMap>

namespace glimmerpad {

namespace {

// The host is read before the dialog opens; the opener itself may be gone by the time it answers.
QCoro::Task<bool> confirmClearHoldOn(boot::ShellDialogs& dialogs, QString holdMessage, QString saleReference) {
    QVariantMap properties = {{QStringLiteral("holdMessage"), holdMessage},
                              {QStringLiteral("saleReference"), saleReference}};
    const QVariant answer = co_await dialogs.showAt(
        QUrl(QStringLiteral("qrc:/Glimmerpad/features/card_transactions/presentation/ClearHoldDialog.qml")),
        properties);
    co_return answer.isValid() && answer.toBool();
}

} // namespace

QCoro::Task<bool> CardReversalHoldDialogs::confirmClearHold(QString holdMessage, QString saleReference) const {
    return confirmClearHoldOn(dialogs_, std::move(holdMessage), std::move(saleReference));
}

} // namespace glimmerpad
