#pragma once

// The staff picker of a cart row: the day's staff in the shared picker dialog, the current
// member first, those on leave, busy, not set up for the service's category or off shift told
// apart, and "Any" for no particular member.

#include "features/staff/data/staff_dto.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace glimmerpad {
class KitDialogs;
}
namespace glimmerpad::staff {
class StaffScheduleCache;
}

namespace glimmerpad::checkin {

struct CartStaffPickRequest {
    // Worded again when the language changes while the picker is open.
    std::function<QString()> title;
    std::optional<std::int64_t> categoryId;
    std::optional<std::int64_t> currentStaffId;
    bool showBusy = true;
    bool tagOffShift = false;
    // The choice of no member; "Any" when not given.
    std::function<QString()> anyLabel;
};

// None when the dialog was closed without a pick, or the picked member is in neither staff list;
// otherwise the pick, whose member is none for "Any".
QCoro::Task<std::optional<std::optional<staff::StaffDto>>>
pickCartRowStaff(KitDialogs* dialogs, staff::StaffScheduleCache* schedule, CartStaffPickRequest request);

} // namespace glimmerpad::checkin
