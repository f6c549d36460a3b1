/*
 * Shows the redeem dialog and the certificate sale dialog, each through a coroutine that ends when
 * the host's showAt does. The coroutine owns the view-model and QML gets a raw pointer to it in
 * the property map, so the frame has to live as long as the dialog.
 */
#include "features/vouchers/presentation/voucher_redeem_dialog.h"

#include "shared/boot/shell_dialogs.h"

#include <QUrl>
#include <QVariantMap>

namespace glimmerpad::vouchers {

namespace {

QVariantMap redeemDialogProperties(VoucherRedeemDialogViewModel* vm) {
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    return properties;
}

QUrl redeemDialogUrl() {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/vouchers/presentation/VoucherRedeemDialog.qml"));
}

} // namespace

QCoro::Task<bool> showVoucherRedeemDialog(boot::ShellDialogs* dialogs, VoucherRedeemPorts ports,
                                          std::optional<std::string> actionToken, QString serviceName,
                                          std::int64_t ticketId, std::int64_t lineId) {
    // Without a host nothing is shown, and the caller gets the same false as for a cancel.
    if (!dialogs)
        co_return false;
    // The dialog goes when its view-model does: the model lives until the answer is in.
    std::unique_ptr<VoucherRedeemDialogViewModel> vm = std::make_unique<VoucherRedeemDialogViewModel>(
        std::move(ports), ticketId, lineId, std::move(serviceName), std::move(actionToken));
    const QVariantMap properties = redeemDialogProperties(vm.get());
    const QUrl url = redeemDialogUrl();
    const QVariant answer = co_await dialogs->showAt(url, properties);
    // An invalid answer counts as false, as does a valid one that converts to false.
    co_return answer.isValid() && answer.toBool();
}

} // namespace glimmerpad::vouchers

namespace glimmerpad::vouchers {

namespace {
QVariantMap addDialogProperties(AddCertificateDialogViewModel* vm) {
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    return properties;
}
} // namespace

QCoro::Task<> showAddCertificateDialog(boot::ShellDialogs* dialogs, AddCertificateDialogViewModel::Deps deps) {
    if (!dialogs)
        co_return;
    // Held in a local until showAt completes; a temporary would leave QML with a dangling pointer.
    std::unique_ptr<AddCertificateDialogViewModel> vm = std::make_unique<AddCertificateDialogViewModel>(std::move(deps));
    const QVariantMap properties = addDialogProperties(vm.get());
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/vouchers/presentation/AddCertificateDialog.qml"));
    // The answer is dropped: the caller learns only that the dialog is done.
    co_await dialogs->showAt(url, properties);
}

} // namespace glimmerpad::vouchers
