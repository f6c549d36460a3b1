// The staff reports of ReportHandler: earnings, one staff member's earnings ticket by ticket,
// attendance and labour cost.

#include "core/database/app_database.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/time_clocks_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/request_values.h"
#include "core/reports/report_handler.h"
#include "core/models/report_json.h"
#include "core/reports/staff_lines.h"
#include "core/reports/summary_calcs.h"
#include "core/sales/ticket_hydration.h"

namespace glimmerpad::network {

using nlohmann::ordered_json;
using namespace glimmerpad::reports;

namespace {

// Staff who hold only the own-reports permission see their own figures alone.
struct StaffReportCaller {
    std::int64_t staffId = 0;
    bool ownOnly = false;
};
// Either permission admits the caller, but ownOnly is set only when accessReports is missing.
// Someone holding both permissions therefore gets the figures of the whole staff.
StaffReportCaller staffReportCaller(const HttpRequest& q, ActionTokenService& tokens) {
    const ActorPermissions actor =
        requireAnyPermission(q, {Permission::accessReports, Permission::viewOwnReports}, tokens);
    return {actor.staffId, !actor.permissions.contains(Permission::accessReports) &&
                               actor.permissions.contains(Permission::viewOwnReports)};
}

// The clock entries overlapping the window (of one staff member when given), oldest first.
std::vector<db::TimeClock> clocksOverlapping(db::AppDatabase& db, const ReportWindow& window,
                                             std::optional<std::int64_t> staffId = std::nullopt) {
    // Both bounds are strict, so a shift that ended exactly when the window starts, or began
    // exactly when it ends, is left out. An entry without a clock-out counts as still running and
    // matches if it began before the window's end.
    db::Where where("clocked_in_at < ? AND (clocked_out_at IS NULL OR clocked_out_at > ?)",
                    {window.toSeconds(), window.fromSeconds()});
    if (staffId)
        where = where && db::Where("staff_id = ?", {*staffId});
    // The id settles equal clock-in times, so repeated requests list the entries in the same
    // order.
    return db.timeClocks().select(where, "ORDER BY clocked_in_at, id");
}

// Collects the ids first so the names come from one lookup for the whole list rather than one per
// clock entry. An id may repeat in staffIds, once for each shift.
std::vector<AttendanceCalcEntry> attendanceEntries(db::AppDatabase& db, const std::vector<db::TimeClock>& clocks) {
    std::vector<std::int64_t> staffIds;
    for (const auto& c : clocks)
        staffIds.push_back(c.staffId);
    const auto names = staffNamesOf(db, staffIds);
    std::vector<AttendanceCalcEntry> out;
    for (const auto& c : clocks) {
        const auto name = names.find(c.staffId);
        // A missing clock-out is passed on as nullopt, not as zero, because clippedMinutes then
        // measures the shift up to now.
        out.push_back({c.staffId, name == names.end() ? missingName(c.staffId) : name->second,
                       c.clockedInAt.msSinceEpoch(),
                       c.clockedOutAt ? std::optional<InstantMs>(c.clockedOutAt->msSinceEpoch()) : std::nullopt});
    }
    return out;
}

// Shared by the attendance and labour cost reports, so both count worked minutes by the same
// rules.
std::vector<AttendanceRow> attendanceOf(db::AppDatabase& db, const ReportWindow& window, InstantMs now) {
    return aggregateAttendance(attendanceEntries(db, clocksOverlapping(db, window)), window.from.msSinceEpoch(),
                               window.toExclusive.msSinceEpoch(), now);
}

} // namespace

HttpResponse ReportHandler::staffEarnings(HttpRequest& q) {
    const StaffReportCaller caller = staffReportCaller(q, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        auto rows = computeStaffEarnings(rangeStaffInputs(db_, window, outside_).inputs);
        // The figures are computed for the whole staff and cut down afterwards, so a restricted
        // caller gets the same row that a caller with full access sees for that person.
        if (caller.ownOnly)
            std::erase_if(rows, [&](const StaffEarningsRow& r) { return r.staffId != caller.staffId; });
        return toJsonArray(rows);
    });
}

// Beside each ticket, its session's place on the business date where that date had more than one.
void ReportHandler::markSessionNumbers(StaffEarningsDetail& detail) {
    // Works in two steps, ticket to session and then session to number. A ticket without a
    // session, or one whose session has no entry in the numbers, keeps its sessionNumber as it
    // was.
    std::vector<std::int64_t> ticketIds;
    for (const auto& g : detail.groups)
        ticketIds.push_back(g.ticketId);
    // Nothing to mark, so neither of the two lookups is made.
    if (ticketIds.empty())
        return;
    std::map<std::int64_t, std::int64_t> sessionOf;
    std::vector<std::int64_t> sessionIds;
    for (const auto& t : db_.tickets().select(inIds("id", ticketIds)))
        if (t.sessionId) {
            sessionOf[t.id] = *t.sessionId;
            sessionIds.push_back(*t.sessionId);
        }
    const auto numbers = sessionNumbersOnTheirDate(db_, sessionIds);
    for (auto& g : detail.groups)
        if (const auto s = sessionOf.find(g.ticketId); s != sessionOf.end())
            if (const auto n = numbers.find(s->second); n != numbers.end())
                g.sessionNumber = n->second;
}

// An own-reports caller asking for another id is refused before any figures are read. The name is
// taken from the first source that has one: the service lines, the reversals, the staff table,
// then the missingName fallback, so a person without a staff row still gets a heading.
HttpResponse ReportHandler::staffEarningsDetail(HttpRequest& q) {
    const StaffReportCaller caller = staffReportCaller(q, tokens_);
    const std::int64_t staffId = pathId(q);
    if (caller.ownOnly && staffId != caller.staffId)
        throw PermissionDeniedException(403, "permission_denied", std::nullopt);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        // Kept whole, unlike in staffEarnings, because the detail also needs the split dates and
        // order numbers for tickets known only from stored splits.
        const RangeStaffInputs range = rangeStaffInputs(db_, window, outside_);
        std::string name;
        for (const auto& l : range.inputs.lines)
            if (l.staffId == staffId && !l.staffName.empty()) {
                name = l.staffName;
                break;
            }
        if (name.empty())
            for (const auto& r : range.inputs.reversals)
                if (r.staffId == staffId && !r.staffName.empty()) {
                    name = r.staffName;
                    break;
                }
        if (name.empty())
            if (const auto row = db_.staff().selectOne(db::Where("id = ?", {staffId})); row && !row->name.empty())
                name = row->name;
        if (name.empty())
            name = missingName(staffId);
        StaffEarningsDetail detail = computeStaffEarningsDetail(staffId, name, range.inputs, range.allocationDates,
                                                                range.orderNumbers, now().msSinceEpoch());
        // Has to follow the computation, since it looks up the tickets of the finished groups.
        markSessionNumbers(detail);
        return toJson(detail);
    });
}

HttpResponse ReportHandler::attendance(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] { return toJsonArray(attendanceOf(db_, window, now().msSinceEpoch())); });
}

HttpResponse ReportHandler::attendanceOfStaff(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const std::int64_t staffId = pathId(q);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        // Read once, so that open entries in the list are all measured against the same instant.
        const InstantMs at = now().msSinceEpoch();
        ordered_json out = ordered_json::array();
        for (const auto& c : clocksOverlapping(db_, window, staffId)) {
            const std::optional<InstantMs> clockedOut =
                c.clockedOutAt ? std::optional<InstantMs>(c.clockedOutAt->msSinceEpoch()) : std::nullopt;
            const std::int64_t minutes = clippedMinutes(c.clockedInAt.msSinceEpoch(), clockedOut, window.from.msSinceEpoch(),
                                                        window.toExclusive.msSinceEpoch(), at);
            // aggregateAttendance drops entries under one minute as well, so the minutes listed
            // here add up to that person's total for the same window and instant.
            if (minutes == 0)
                continue;
            // The times are the full clock times while the minutes are clipped to the window. A
            // shift from 22:00 to 02:00 in a window starting at midnight shows both times but 120
            // minutes.
            out.push_back(ordered_json{{"clockedInAt", isoLocalText(c.clockedInAt.msSinceEpoch())},
                                       {"clockedOutAt", clockedOut ? ordered_json(isoLocalText(*clockedOut)) : nullptr},
                                       {"minutes", minutes},
                                       {"open", !clockedOut.has_value()},
                                       {"adjusted", c.manual || c.editedAt.has_value()}});
        }
        return out;
    });
}

// Gathers worked minutes and earnings separately and leaves joining them by staff id to
// computeLaborCost, so someone with only one of the two still gets a row.
HttpResponse ReportHandler::laborCost(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        std::vector<std::pair<std::int64_t, LaborAttendance>> attendance;
        // Filled from both sources, because a person who earned without clocking in needs a rate
        // lookup too. Ids found in both appear twice.
        std::vector<std::int64_t> staffIds;
        for (const auto& a : attendanceOf(db_, window, now().msSinceEpoch())) {
            attendance.push_back({a.staffId, {a.totalMinutes, a.staffName}});
            staffIds.push_back(a.staffId);
        }
        std::vector<std::pair<std::int64_t, LaborEarnings>> earnings;
        for (const auto& r : computeStaffEarnings(rangeStaffInputs(db_, window, outside_).inputs)) {
            // Tips are the customers' money, not a labour cost.
            earnings.push_back({r.staffId,
                                {r.commission + r.productCommission + r.packageCommission, r.staffName,
                                 r.revenue + r.productRevenue + r.packageRevenue}});
            staffIds.push_back(r.staffId);
        }
        // Staff without a row here are absent from the map, and computeLaborCost then takes their
        // hourly rate as zero.
        std::map<std::int64_t, FineMoney> rates;
        for (const auto& s : selectByIds(db_.staff(), "id", staffIds))
            rates[s.id] = fine(s.hourlyRate);
        return toJsonArray(computeLaborCost(attendance, earnings, rates));
    });
}

} // namespace glimmerpad::network
