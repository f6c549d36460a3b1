#pragma once

// Automatic staff assignment and service auto-start on the primary. Everything here runs inside the
// caller's database transaction (ticket creation, start of service, appointment check-in) on the
// store thread, so the context read, the assignments written and the lines started form one change.
//
// How the ticket engine uses it when it creates a ticket, all inside its creation transaction:
//   1. autoAssignStaff on and a service line without staff: load the context once
//      (StaffAssignRepository::loadContext with the request's time and the open session's id);
//   2. each line without staff: utils::pickStaffForService over the context's candidates, excluding
//      the context's busy ids and the staff already on this ticket (an add-on first tries its main
//      line's staff member alone);
//   3. one staff_assignments row (ratio 1.0) per line that has staff;
//   4. autoStartService on: applyAutoStartService; its count is the reply's autoStartSkipped.

#include "core/utils/staff_auto_assign.h"

#include <QDateTime>
#include <QSet>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::staff {

// What one pick needs, read once per ticket.
struct StaffAssignContext {
    std::vector<utils::StaffCandidate> candidates;   // active staff who provide services, in id order
    QSet<std::int64_t> onDutyIds;                    // on shift now by the duty rule (booking/staff_duty.h)
    QSet<std::int64_t> busyIds;                      // holding a pending or in-service line of an open ticket

    // No candidates, nobody on duty or busy.
    static const StaffAssignContext& empty();
};

// Reads the context of a pick from the store: at most eight reads, whatever the number of lines.
class StaffAssignRepository {
public:
    explicit StaffAssignRepository(db::AppDatabase& db) : db_(db) {}

    // The candidates with their revenue and line count in the business session (none: no session
    // is open, every weight is 0), who is on duty at `now` (local time: on shift by the schedule,
    // on extra hours or clocked in, and not on leave), and who is busy.
    StaffAssignContext loadContext(const QDateTime& now, std::optional<std::int64_t> sessionId);

private:
    QSet<std::int64_t> onDutyNow(const QDateTime& now);
    QSet<std::int64_t> busyNow();

    db::AppDatabase& db_;
};

// Thrown before any write when a line to start has no staff and none was given.
class NoStaffAssignedException : public std::runtime_error {
public:
    NoStaffAssignedException() : std::runtime_error("no_staff_assigned") {}
};

// One new service line: its staff member (none: nobody was given or picked) and its line id.
using AutoStartLine = std::pair<std::optional<std::int64_t>, std::int64_t>;

// Starts, in line order, the first line of each staff member who is not busy elsewhere; answers how
// many lines were left unstarted for want of staff or because their staff member is busy (a staff
// member's later lines wait without being counted).
int applyAutoStartService(db::AppDatabase& db, bool allowBookingDuringProcessing, std::optional<std::int64_t> sessionId,
                          const std::vector<AutoStartLine>& lines, const QDateTime& now);

// Whether the staff member serves an in-service line of this session (lines left over from another
// session do not count); with allowBookingDuringProcessing, a line whose hands-on part has ended
// (only processing time left) frees its staff member.
bool staffBusyElsewhere(db::AppDatabase& db, bool allowBookingDuringProcessing, std::optional<std::int64_t> sessionId,
                        const QDateTime& now, std::int64_t staffId);

// Puts one line in service now, assigning the given staff member when the line has nobody yet (an
// existing assignment is kept), and moves a waiting ticket to in service. A line without staff and
// without a staff id: NoStaffAssignedException, nothing written. An unknown line id fails.
void startServiceLine(db::AppDatabase& db, std::optional<std::int64_t> staffId, std::int64_t lineId,
                      const QDateTime& now = QDateTime::currentDateTime());

} // namespace glimmerpad::staff
