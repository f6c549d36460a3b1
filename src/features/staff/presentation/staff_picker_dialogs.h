#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>

namespace glimmerpad::boot {
class ShellDialogs;
}

namespace glimmerpad {

class StaffPickerViewModel;

// Opens the staff picker on the dialog host.
class StaffPickerDialogs {
public:
    explicit StaffPickerDialogs(boot::ShellDialogs& dialogs) : dialogs_(dialogs) {}

    // The staff picker over a prepared view-model: none when cancelled or dismissed; otherwise the
    // pick, whose staff id is none for the any-staff tile.
    QCoro::Task<std::optional<std::optional<std::int64_t>>> showStaffPicker(StaffPickerViewModel* vm) const;

private:
    boot::ShellDialogs& dialogs_;
};

} // namespace glimmerpad
