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
    if (vm->isOpen())
        co_await qCoro(vm, &CheckoutDialogViewModel::closedChanged);
    if (current_ == vm) {
        current_ = nullptr;
        emit currentChanged();
    }
    if (guard)
        guard->deleteLater();
}

} // namespace glimmerpad::checkout
