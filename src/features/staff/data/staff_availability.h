#pragma once

#include "core/booking/staff_duty.h"
#include "features/staff/data/staff_dto.h"
#include "features/staff/data/staff_schedule_records.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::models {
struct TicketServiceDto;
struct TicketWithDetails;
}

namespace glimmerpad::staff {

enum class AvailabilityState { available, busy, off, onLeave };

// The schedule records as the one availability rule (core/booking/staff_duty.h) reads them.
std::vector<booking::ShiftWindow> shiftWindowsOf(const std::vector<WeeklyShift>& shifts);
std::vector<utils::TimeOffWindow> timeOffWindowsOf(const std::vector<TimeOff>& timeOffs);

// The rows that apply on the local date of `at`, in their order: that date's dated rows when it has
// any (whatever weekday they carry), else the weekly rows of its weekday.
std::vector<WeeklyShift> shiftsForDate(const QDateTime& at, const std::vector<WeeklyShift>& shifts);
// "yyyy-MM-dd" with the year padded to four digits: what a dated row's effective date holds.
QString dateKey(QDate date);

// The one availability rule at `at`: blocking time off gives onLeave; time off of effect "available"
// gives available; a shift covering `at` gives busy or available; else off.
AvailabilityState resolveAvailability(bool busy, const QDateTime& at, const std::vector<WeeklyShift>& shifts,
                                      const std::vector<TimeOff>& timeOffs);
bool hasShiftOnDay(const QDateTime& at, const std::vector<WeeklyShift>& shifts);
// True when `at` lies in a processing segment of the line's extra time: its staff member is free then.
bool isStaffInProcessingWindow(const models::TicketServiceDto& line, const QDateTime& at);

// Busy at `at`: only for a moment less than 5 whole minutes from now, and then when a ticket in
// service has a line in service with this staff member on it that is not in a processing segment.
bool isStaffBusyAt(std::int64_t staffId, const QDateTime& at, const QDateTime& now,
                   const std::vector<models::TicketWithDetails>& activeTickets);

// Who works and who is on time off at one moment (the tip split's view of the staff).
struct StaffWorkingSets {
    std::set<std::int64_t> onTimeOff;
    std::set<std::int64_t> working;
};
// By the one availability rule: on leave at the moment in `onTimeOff`, on shift then (or clocked in)
// in `working`, the rest in neither.
StaffWorkingSets staffShiftStateAt(const QDateTime& moment, const std::vector<StaffScheduleBundle>& bundles,
                                   const std::set<std::int64_t>& clockedIn = {});

// Who is on duty at one moment.
struct OnDutyStaffIds {
    std::set<std::int64_t> inShiftNow;
    std::set<std::int64_t> onLeaveNow;
    std::set<std::int64_t> scheduledToday;
};
// By the one availability rule: on leave at `at` in `onLeaveNow` alone; otherwise on shift then in
// `inShiftNow`, and working that day in `scheduledToday`. `clockedIn`: the staff clocked in at `at`.
OnDutyStaffIds onDutyStaffIdsAt(const QDateTime& at, const std::vector<StaffScheduleBundle>& bundles,
                                const std::set<std::int64_t>& clockedIn = {});

// "now" without an instant, else the instant as local ISO text.
QString staffPickerSourceKey(const std::optional<QDateTime>& at);

enum class StaffPickerBasis { day, window };
// Declared in the order unavailable staff are listed.
enum class StaffPickerReason { offShift, notSetUp, onLeave, busy };

struct StaffPickerEntry {
    StaffDto staff;
    std::optional<StaffPickerReason> reason; // none: available
    bool isCurrent = false;
    std::optional<QString> busyLabel;
    // In the basis's shift set (scheduled today for `day`, on shift now for `window`): what the
    // "Off shift" mark of a picker without a category reads.
    bool inShiftSet = false;
};

struct StaffPickerList {
    std::optional<StaffPickerEntry> current;
    std::vector<StaffPickerEntry> available;
    std::vector<StaffPickerEntry> unavailable;
    bool hasCategory = false;
    bool noActiveStaffForCategory = false;

    std::optional<StaffPickerEntry> entryFor(std::int64_t staffId) const;
};

bool isServiceProvider(const StaffDto& staff);
bool canTakeCategory(const StaffDto& staff, std::int64_t categoryId);
bool categoryHasNoActiveStaff(const std::vector<StaffDto>& staff, std::int64_t categoryId);
std::vector<StaffDto> filterForDashboard(const std::set<std::int64_t>& ids,
                                         const std::function<bool(const StaffDto&)>& test,
                                         const std::vector<StaffDto>& staff);

StaffPickerList buildStaffPickerList(const std::vector<StaffDto>& active, const std::vector<StaffDto>& all,
                                     StaffPickerBasis basis, std::optional<std::int64_t> categoryId,
                                     const OnDutyStaffIds& onDuty, const std::map<std::int64_t, QString>& busyBy = {},
                                     std::optional<std::int64_t> currentStaffId = std::nullopt,
                                     const std::set<std::int64_t>& excludeIds = {});

} // namespace glimmerpad::staff
