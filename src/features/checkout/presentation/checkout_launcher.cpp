#include "features/checkout/presentation/checkout_launcher.h"

#include <QCoro/QCoroSignal>

namespace glimmerpad::checkout {

QCoro::Task<> CheckoutLauncher::show(CheckoutDialogInputs inputs) {
    if (current_)
        co_return;
    if (rates_)
        rates_(inputs);
    auto* vm = new CheckoutDialogViewModel(std::move(inputs), services_(), this);
    QPointer<CheckoutDialogViewModel> guard(vm);
    current_ = vm;
    emit currentChanged();
    vm->start();
    // The dialog answers once its sale has closed; a sale still open after it (no window to show
    // it on) is waited for all the same.
    if (dialogs_ && vm->isOpen()) {
        QVariantMap properties;
        properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
        const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/checkout/presentation/CheckoutCover.qml"));
        co_await dialogs_->showAt(url, std::move(properties), boot::DialogLayer::cover);
    }
    if (guard && guard->isOpen())
        co_await qCoro(vm, &CheckoutDialogViewModel::closedChanged);
    if (current_ == vm) {
        current_ = nullptr;
        emit currentChanged();
    }
    if (guard)
        guard->deleteLater();
}

} // namespace glimmerpad::checkout
