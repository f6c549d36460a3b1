/*
 * Each function here makes a view model for one dialog, shows its QML through the kit's dialogs
 * and turns what the dialog decided into an optional result. The line and guest dialogs share one
 * coroutine that starts the loading, waits for the dialog and cancels a view model still open
 * afterwards; their answer is then read from the view model. The timing dialog's answer instead
 * comes back in the value of showAt. Without a KitDialogs all three give none.
 */
#include "features/appointment/presentation/appt_line_dialogs.h"

#include "core/utils/detach.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace glimmerpad::appointment {

namespace {

QUrl lineDialogUrl() { return QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptLineDialog.qml")); }

QCoro::Task<> showLineDialogVm(KitDialogs* dialogs, QPointer<ApptLineDialogViewModel> vm) {
    // Detached, so the dialog is on screen while the services are still being read; the view model
    // starts with `loading` true.
    utils::detach(vm->load(), {});
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.data()));
    co_await dialogs->showAt(lineDialogUrl(), properties);
    if (vm && vm->isOpen())
        vm->cancel(); // dismissed from outside
}

} // namespace

QCoro::Task<std::optional<ApptLineChoice>> showApptLineDialog(KitDialogs* dialogs, ApptLineDialogPorts ports, QString title,
                                                              QDateTime at, std::optional<std::int64_t> currentService,
                                                              std::optional<std::int64_t> initialStaff) {
    if (!dialogs)
        co_return std::nullopt;
    // No parent is passed, so the deleteLater after the wait is what frees the view model.
    QPointer<ApptLineDialogViewModel> vm =
        ApptLineDialogViewModel::forLine(std::move(ports), std::move(title), std::move(at), currentService, initialStaff);
    co_await showLineDialogVm(dialogs, vm);
    if (!vm)
        co_return std::nullopt;
    // Copied before deleteLater, because lineResult returns a reference into the view model.
    const std::optional<ApptLineChoice> result = vm->lineResult();
    vm->deleteLater();
    co_return result;
}

QCoro::Task<std::optional<ApptNewGuest>> showApptAddGuestDialog(KitDialogs* dialogs, ApptLineDialogPorts ports,
                                                                   std::int64_t guestNumber, QDateTime at) {
    if (!dialogs)
        co_return std::nullopt;
    QPointer<ApptLineDialogViewModel> vm = ApptLineDialogViewModel::forGuest(std::move(ports), guestNumber, std::move(at));
    co_await showLineDialogVm(dialogs, vm);
    if (!vm)
        co_return std::nullopt;
    const std::optional<ApptNewGuest> result = vm->guestResult();
    vm->deleteLater();
    co_return result;
}

QCoro::Task<std::optional<booking::LineTiming>> showApptLineTimingDialog(KitDialogs* dialogs,
                                                                         LineTimingDialogSetup setup) {
    if (!dialogs)
        co_return std::nullopt;
    QPointer<ApptLineTimingViewModel> vm = new ApptLineTimingViewModel(std::move(setup));
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.data()));
    const QVariant answer = co_await dialogs->showAt(
        QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/ApptLineTimingDialog.qml")), properties);
    if (vm)
        vm->deleteLater();
    // Decoded from the answer alone, so the view model need not have survived the wait. An answer
    // without a startOffsetMin gives none.
    co_return ApptLineTimingViewModel::timingOfAnswer(answer);
}

} // namespace glimmerpad::appointment
