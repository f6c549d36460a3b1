#pragma once

// Opens the checkout dialog of one sale at a time above every screen, and answers when it closes.

#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "shared/boot/shell_dialogs.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::checkout {

class CheckoutLauncher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composition root with the checkout's services")
    Q_PROPERTY(glimmerpad::checkout::CheckoutDialogViewModel* current READ current NOTIFY currentChanged)

public:
    explicit CheckoutLauncher(std::function<CheckoutDialogServices()> services, QObject* parent = nullptr)
        : QObject(parent), services_(std::move(services)) {}

    // Fills the store's rates (taxes and suggested tips) into each sale shown; none: the sale's own.
    using RatesFill = std::function<void(CheckoutDialogInputs&)>;
    void setRates(RatesFill fill) { rates_ = std::move(fill); }
    // Where the dialog shows: the shell's dialogs, where it covers every screen and the dialogs
    // open when it came. None: the sale runs unseen (a test drives its view-model).
    void setDialogs(boot::ShellDialogs* dialogs) { dialogs_ = dialogs; }

    CheckoutDialogViewModel* current() const { return current_.data(); }
    // Shows the dialog; completes when it has closed. A sale completed in it is reported through
    // the inputs' onCompleted, never through this.
    QCoro::Task<> show(CheckoutDialogInputs inputs);

signals:
    void currentChanged();

private:
    std::function<CheckoutDialogServices()> services_;
    RatesFill rates_;
    boot::ShellDialogs* dialogs_ = nullptr;
    QPointer<CheckoutDialogViewModel> current_;
};

} // namespace glimmerpad::checkout
