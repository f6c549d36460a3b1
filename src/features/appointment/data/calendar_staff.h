#pragma once

// The staff questions around the appointment book: who is on shift on a day, which staff columns the
// calendar shows, and whether an order puts someone on a line while they are on leave, with a text
// of that leave. A time off whose effect is "available" never makes anyone unavailable. Who works at
// one moment is staff::staffShiftStateAt.

#include "core/booking/service_timeline.h"
#include "core/utils/leave_overlap.h"
#include "core/utils/timer.h"
#include "features/appointment/data/appt_item.h"
#include "features/staff/data/staff_schedule_records.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::appointment {

// One staff column of the day view.
struct StaffColumn {
    std::int64_t id = 0;
    QString name;
    QString initials;
    bool operator==(const StaffColumn&) const = default;
};

// A line of an order that meets its staff member's leave.
struct LeaveConflict {
    booking::LineSegment segment;
    QDateTime from; // the appointment's start plus the segment's start
    QDateTime to;   // plus its end
    utils::TimeOffWindow window;
};

// Every staff member's time offs, "available" ones included, in the order served.
struct StaffLeaveInputs {
    std::map<std::int64_t, std::vector<utils::TimeOffWindow>> timeOffsByStaff;
};

// How long the leave read may take before the caller goes on without it.
inline constexpr std::chrono::milliseconds kLeaveReadLimit{3000};

// The staff with a shift on the day that some minute of leaves free of blocking leave, in bundle
// order. Leave over a whole shift keeps someone off; leave over part of it does not.
std::vector<std::int64_t> staffOnShiftFor(const std::vector<staff::StaffScheduleBundle>& bundles, const QDate& day);

// The roster, then one column per staff id the items' lines name that the roster lacks (0 included),
// in order of first appearance with the name of the first line seen; the roster itself when none.
std::vector<StaffColumn> calendarStaffColumns(const std::vector<StaffColumn>& roster, const std::vector<ApptItemPtr>& items);
// The ids of the columns that are not on the roster, in column order.
std::vector<std::int64_t> orphanedStaffIds(const std::vector<StaffColumn>& roster, const std::vector<StaffColumn>& columns);
// The staff of every line of the items on the day, whatever their status; each id once, in order.
std::vector<std::int64_t> staffWithAppointmentsOn(const std::vector<ApptItemPtr>& items, const QDate& day);

// The time offs of the distinct staff ids above 0, read in one request; none without such an id (no
// request then), and none when the read fails or takes longer than kLeaveReadLimit. Never throws.
QCoro::Task<std::optional<StaffLeaveInputs>> readStaffLeaveInputs(std::function<std::shared_ptr<network::ApiClient>()> client,
                                                                  std::vector<std::int64_t> staffIds,
                                                                  utils::TimerFactory timers = {});

// The first segment, in timeline order, whose staff member has blocking leave over the segment's
// whole span (processing tail included), counted from `start`.
std::optional<LeaveConflict> firstLeaveConflict(const QDateTime& start,
                                                const std::map<std::int64_t, std::vector<utils::TimeOffWindow>>& timeOffsByStaff,
                                                const booking::ServiceTimeline& timeline);

// "<start time> – <end time>" when the leave starts and ends on the day, else each with its date.
QString leaveSpanLabel(const utils::TimeOffWindow& window, const QDate& day,
                       const std::function<QString(const QDateTime&)>& formatDate,
                       const std::function<QString(const QDateTime&)>& formatTime);

} // namespace glimmerpad::appointment
