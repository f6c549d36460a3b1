/*
 * Opens the staff picker's QML dialog through the shell's dialog host and turns its untyped answer
 * into a nested optional, where the outer level says whether a choice was made and the inner one
 * holds the staff id.
 */
#include "features/staff/presentation/staff_picker_dialogs.h"

#include "features/staff/presentation/staff_picker.h"
#include "shared/boot/shell_dialogs.h"

#include <QUrl>
#include <QVariantMap>

namespace glimmerpad {

namespace {

// The host is read before the dialog opens; the opener itself may be gone by the time it answers.
QCoro::Task<std::optional<std::optional<std::int64_t>>> showStaffPickerOn(boot::ShellDialogs& dialogs,
                                                                          StaffPickerViewModel* vm) {
    QVariantMap properties = {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
    const QVariant answer = co_await dialogs.showAt(
        QUrl(QStringLiteral("qrc:/Glimmerpad/features/staff/presentation/StaffPickerDialog.qml")), properties);
    // An empty map counts as cancelled too, so the any-staff tile has to answer with at least one
    // key.
    if (!answer.isValid() || answer.toMap().isEmpty())
        co_return std::nullopt;
    const QVariant id = answer.toMap().value(QStringLiteral("staffId"));
    if (id.isNull() || !id.isValid())
        co_return std::optional<std::int64_t>();
    co_return std::optional<std::int64_t>(id.toLongLong());
}

} // namespace

QCoro::Task<std::optional<std::optional<std::int64_t>>>
StaffPickerDialogs::showStaffPicker(StaffPickerViewModel* vm) const {
    // This method isn't a coroutine itself: the helper receives the host's reference and keeps no
    // pointer to this object while it waits.
    return showStaffPickerOn(dialogs_, vm);
}

} // namespace glimmerpad
