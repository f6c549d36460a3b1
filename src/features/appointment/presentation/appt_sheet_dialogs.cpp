/*
 * Opens the sheet's dialogs and turns their untyped answers into typed results. Each coroutine
 * fills a property map, waits for showAt and converts what comes back; without a KitDialogs it
 * returns the same value as a dismissed dialog. The resource editor and the service edit also
 * create a view-model, which has to live until the answer has been read from it.
 */
#include "features/appointment/presentation/appt_sheet_dialogs.h"

#include "features/appointment/presentation/appt_resource_picker_view_model.h"
#include "features/appointment/presentation/appt_save_frame.h"
#include "core/utils/detach.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace glimmerpad::appointment {

namespace {
QUrl sheetUrl(const char* file) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/") + QString::fromLatin1(file));
}
} // namespace

QCoro::Task<std::optional<ApptConflictChoice>> showApptConflictDialog(KitDialogs* dialogs, ApptConflictRequest request) {
    if (!dialogs)
        co_return std::nullopt;
    const QVariantMap properties = conflictDialogProperties(request);
    const QVariant answer = co_await dialogs->showAt(sheetUrl("ApptConflictDialog.qml"), properties);
    // The request stays in this frame during the wait, so the answer is matched against the same
    // request that filled the dialog.
    co_return conflictChoiceOf(answer, request);
}

QCoro::Task<std::optional<std::vector<std::int64_t>>> showApptResourceEditor(KitDialogs* dialogs,
                                                                             std::vector<resources::ResourceDto> resources,
                                                                             std::vector<std::int64_t> selected) {
    if (!dialogs)
        co_return std::nullopt;
    // Created without a parent, so this function must release it; the guarded pointer turns null
    // if something else deletes it while the dialog is open.
    QPointer<ApptResourcePickerViewModel> vm = new ApptResourcePickerViewModel(std::move(resources), std::move(selected));
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.data()));
    const QVariant answer = co_await dialogs->showAt(sheetUrl("ApptResourceEditorDialog.qml"), properties);
    std::optional<std::vector<std::int64_t>> chosen;
    // Confirming with nothing selected gives an empty list, which is different from none after a
    // cancel.
    if (vm && answer.isValid() && answer.toBool())
        chosen = vm->selection();
    // Deletion waits for the event loop, since QML may still be using the object at this point.
    if (vm)
        vm->deleteLater();
    co_return chosen;
}

QCoro::Task<std::optional<ApptServiceEditResult>> showApptServiceEdit(KitDialogs* dialogs,
                                                                      std::shared_ptr<ApptServiceEditSetup> setup) {
    if (!dialogs || !setup)
        co_return std::nullopt;
    // The view-model takes the setup by value and so works on its own copy.
    QPointer<ApptServiceEditViewModel> vm = new ApptServiceEditViewModel(*setup);
    // Detached so that the dialog opens without waiting for the staff and category reads.
    utils::detach(vm->loadPickerData(), {});
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.data()));
    const QVariant answer = co_await dialogs->showAt(sheetUrl("ApptServiceEditDialog.qml"), properties);
    std::optional<ApptServiceEditResult> result;
    // Read before the release below, because the result is built from the edit as it stood when
    // the dialog closed.
    if (vm)
        result = vm->resultOf(answer);
    if (vm)
        vm->deleteLater();
    co_return result;
}

QCoro::Task<bool> showApptReopenConfirm(KitDialogs* dialogs, ReopenPreview preview, bool isGroup) {
    if (!dialogs)
        co_return false;
    QVariantMap properties;
    properties.insert(QStringLiteral("keepsTicket"), preview.ticketId.has_value());
    properties.insert(QStringLiteral("isGroup"), isGroup);
    const QVariant answer = co_await dialogs->showAt(sheetUrl("ApptReopenConfirmDialog.qml"), properties);
    co_return answer.isValid() && answer.toBool();
}

} // namespace glimmerpad::appointment
