/*
 * Works out in which minutes staff are busy and which booked appointments overlap those minutes.
 * Lines from the store or from a plan are joined with the lengths of their services and laid out
 * by ServiceTimeline; the resulting segments and windows give the line times, the staff touched by
 * a change and the conflicts. Timeline minutes count from the start of the appointment, but the
 * conflict search compares minutes since the epoch, so windows must be shifted before they are
 * compared. That search first narrows by whole appointments in SQL, then lays out each candidate
 * to see when the one staff member is really needed.
 */
#include "core/appointments/staff_occupancy.h"

#include "core/appointments/appointment_text.h"
#include "core/database/app_database.h"
#include "core/database/ops/extra_times.h"

#include <algorithm>
#include <set>

namespace glimmerpad::network {

using booking::LineTiming;
using booking::ServiceTimeline;
using booking::StaffWindow;
using booking::TimelineLine;
using nlohmann::ordered_json;

// Seconds are dropped, so instants within one minute compare as equal: 119,999 ms gives 1 and
// 120,000 ms gives 2.
std::int64_t minuteOf(const db::DateTime& at) {
    return at.msSinceEpoch() / 60000;
}

// Adds elapsed time to the instant and keeps its seconds. A clock change in local time does not
// alter the length.
db::DateTime plusMinutes(const db::DateTime& at, std::int64_t minutes) {
    return db::DateTime::fromMsSinceEpoch(at.msSinceEpoch() + minutes * 60000);
}

// The alias is pasted into the SQL text, so it must come from code and never from input, and it
// must differ from the inner alias rg. A line whose guest has no row at all counts as live; only a
// row with removed_at set hides it.
std::string StaffOccupancy::bookedLineIsLiveSql(const std::string& alias) {
    return "NOT EXISTS (SELECT 1 FROM appointment_guests rg WHERE rg.appointment_id = " + alias +
           ".appointment_id AND rg.guest_index = " + alias + ".guest_index AND rg.removed_at IS NOT NULL)";
}

std::string liveAppointmentLinesSql() {
    return StaffOccupancy::bookedLineIsLiveSql();
}

std::vector<StaffOccupancy::StoredLine> StaffOccupancy::liveLinesOf(std::int64_t appointmentId) {
    std::vector<StoredLine> out;
    // The columns are read by position below, so the select list and the indexes must change
    // together. No order is requested, so callers must rely on the sort order carried in each line
    // and not on the row order.
    for (const auto& row : db_.select("SELECT id, service_id, staff_id, sort_order, start_offset_min, "
                                      "duration_override_min, guest_index FROM appointment_services WHERE "
                                      "appointment_id = ? AND " +
                                          bookedLineIsLiveSql(),
                                      {appointmentId})) {
        StoredLine line;
        line.id = apptInt(row[0]);
        line.serviceId = apptInt(row[1]);
        line.staffId = apptInt(row[2]);
        line.sortOrder = apptInt(row[3]);
        // Null stays distinct from 0 here: an offset of 0 is a set start time, while null means
        // the line has none.
        line.startOffsetMin = apptOptionalInt(row[4]);
        line.durationOverrideMin = apptOptionalInt(row[5]);
        line.guestIndex = apptInt(row[6]);
        out.push_back(line);
    }
    return out;
}

std::map<std::int64_t, StaffOccupancy::ServiceMinutes>
StaffOccupancy::serviceMinutesOf(const std::vector<std::int64_t>& serviceIds) {
    std::map<std::int64_t, ServiceMinutes> out;
    // Repeated ids collapse, so 7, 3, 7 binds only 3 and 7. A service without a row gets no map
    // entry, and timelineLine supplies the fallback.
    const std::set<std::int64_t> distinct(serviceIds.begin(), serviceIds.end());
    if (distinct.empty())
        return out;
    const std::vector<std::int64_t> ids(distinct.begin(), distinct.end());
    for (const auto& row : db_.select("SELECT id, estimated_minutes, duration_minutes, extra_times_json FROM services "
                                      "WHERE id IN " +
                                          apptPlaceholders(ids.size()),
                                      apptBinds(ids))) {
        ServiceMinutes minutes;
        // The arguments are in the reverse of the select order: duration_minutes goes first, then
        // estimated_minutes.
        minutes.baseMin = db::resolveBaseDur(apptInt(row[2]), apptInt(row[1]));
        minutes.extraTimesJson = apptOptionalText(row[3]);
        out[apptInt(row[0])] = std::move(minutes);
    }
    return out;
}

TimelineLine StaffOccupancy::timelineLine(std::int64_t lineId, std::int64_t serviceId, std::int64_t staffId,
                                          std::int64_t sortOrder, std::int64_t guestIndex,
                                          std::optional<std::int64_t> startOffsetMin,
                                          std::optional<std::int64_t> durationOverrideMin,
                                          const std::map<std::int64_t, ServiceMinutes>& services) {
    TimelineLine line;
    line.lineId = lineId;
    line.serviceId = serviceId;
    line.staffId = staffId;
    line.sortOrder = sortOrder;
    line.guestIndex = guestIndex;
    line.startOffsetMin = startOffsetMin;
    const auto service = services.find(serviceId);
    // A missing service is blocked for 45 minutes without extra time; an override replaces only the
    // base, the service's extra time still applies.
    std::int64_t base = service == services.end() ? 45 : service->second.baseMin;
    if (durationOverrideMin)
        base = *durationOverrideMin;
    const db::ApptBlock block =
        db::computeApptBlock(base, service == services.end() ? std::nullopt : service->second.extraTimesJson);
    // Both lengths travel with the line, because strict or not is chosen only later, when windows
    // are asked for.
    line.totalMin = block.totalBlockMin();
    line.strictMin = block.strictBlockMin();
    return line;
}

// Staff overrides and timings are keyed by line id, and a line without a staff override keeps its
// stored staff. Service lengths are fetched once for all lines, not per line.
std::vector<TimelineLine>
StaffOccupancy::storedTimelineLines(std::int64_t appointmentId, const std::map<std::int64_t, std::int64_t>& staffOverrides,
                                    const std::map<std::int64_t, LineTiming>* timingByLine, bool ignoreStoredTiming) {
    const auto rows = liveLinesOf(appointmentId);
    std::vector<std::int64_t> serviceIds;
    for (const auto& row : rows)
        serviceIds.push_back(row.serviceId);
    const auto services = serviceMinutesOf(serviceIds);
    std::vector<TimelineLine> out;
    for (const auto& row : rows) {
        const auto staff = staffOverrides.find(row.id);
        std::optional<std::int64_t> offset, length;
        // Ignoring stored timing wins over the map as well, leaving each line untimed. Otherwise a
        // given map replaces the stored timing completely: a line stored with offset 30 but absent
        // from the map gets no offset.
        if (!ignoreStoredTiming) {
            if (!timingByLine) {
                offset = row.startOffsetMin;
                length = row.durationOverrideMin;
            } else if (const auto timing = timingByLine->find(row.id); timing != timingByLine->end()) {
                offset = timing->second.startOffsetMin;
                length = timing->second.durationOverrideMin;
            }
        }
        out.push_back(timelineLine(row.id, row.serviceId, staff == staffOverrides.end() ? row.staffId : staff->second,
                                   row.sortOrder, row.guestIndex, offset, length, services));
    }
    return out;
}

ServiceTimeline StaffOccupancy::timelineForNew(const std::vector<PlannedLine>& lines,
                                               std::optional<std::int64_t> committedMinutes,
                                               const std::vector<LineTiming>* timing) {
    std::vector<std::int64_t> serviceIds;
    for (const auto& line : lines)
        serviceIds.push_back(line.serviceId);
    const auto services = serviceMinutesOf(serviceIds);
    std::vector<TimelineLine> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::optional<std::int64_t> offset, length;
        // A timing list shorter than the lines is accepted: with three lines and two timings, the
        // third line is laid out untimed.
        if (timing && i < timing->size()) {
            offset = (*timing)[i].startOffsetMin;
            length = (*timing)[i].durationOverrideMin;
        }
        out.push_back(timelineLine(static_cast<std::int64_t>(i), lines[i].serviceId, lines[i].staffId,
                                   lines[i].sortOrder, lines[i].guestIndex, offset, length, services));
    }
    return ServiceTimeline::computeCommitted(out, committedMinutes);
}

ServiceTimeline StaffOccupancy::timelineOfStored(std::int64_t appointmentId, std::optional<db::DateTime> storedEnd,
                                                 std::optional<std::int64_t> overrideMinutes,
                                                 const db::DateTime& storedStart) {
    const auto lines = storedTimelineLines(appointmentId, {}, nullptr, false);
    std::optional<std::int64_t> storedMinutes;
    // Each end is cut to its minute before subtracting, so 10:00:40 to 11:00:10 counts as 60
    // minutes. Without a stored end, no committed length is passed on.
    if (storedEnd)
        storedMinutes = minuteOf(*storedEnd) - minuteOf(storedStart);
    return ServiceTimeline::computeCommitted(lines, storedMinutes, overrideMinutes);
}

ServiceTimeline StaffOccupancy::timelineOf(std::int64_t appointmentId,
                                           const std::map<std::int64_t, std::int64_t>& staffOverrides,
                                           const std::map<std::int64_t, LineTiming>* timingByLine,
                                           bool ignoreStoredTiming, std::optional<std::int64_t> overrideMinutes) {
    return ServiceTimeline::compute(storedTimelineLines(appointmentId, staffOverrides, timingByLine, ignoreStoredTiming),
                                    overrideMinutes);
}

StaffOccupancy::Reshape StaffOccupancy::reassignTimelines(std::int64_t appointmentId,
                                                          std::optional<db::DateTime> storedEnd,
                                                          std::optional<std::int64_t> overrideMinutes,
                                                          const db::DateTime& storedStart,
                                                          const std::map<std::int64_t, std::int64_t>& staffOverrides) {
    // The two sets of lines differ only in staff, so a difference between the resulting timelines
    // comes from the reassignment and the length chosen for it below.
    const auto stored = storedTimelineLines(appointmentId, {}, nullptr, false);
    const auto overridden = storedTimelineLines(appointmentId, staffOverrides, nullptr, false);
    std::optional<std::int64_t> storedMinutes;
    if (storedEnd)
        storedMinutes = minuteOf(*storedEnd) - minuteOf(storedStart);
    Reshape out;
    out.current = ServiceTimeline::computeCommitted(stored, storedMinutes, overrideMinutes);
    // The natural length comes from the lines with their stored staff and without a stored end or
    // override, which makes it the yardstick for whether the current length was changed.
    const std::int64_t natural = ServiceTimeline::compute(stored).totalMin;
    if (out.current.isExplicit) {
        out.reshaped = ServiceTimeline::computeCommitted(overridden, storedMinutes);
    } else if (out.current.isParty()) {
        out.reshaped = out.current.totalMin < natural
                           ? ServiceTimeline::computeCommitted(overridden, out.current.totalMin)
                           : ServiceTimeline::compute(overridden);
    } else {
        // A sequential appointment keeps a committed length that differs from its natural one.
        std::optional<std::int64_t> length = overrideMinutes;
        // An override of at least 1 is used as it is. Without one, a current length of 75 against
        // a natural 60 passes 75 on, and equal lengths pass nothing.
        if (!(overrideMinutes && *overrideMinutes >= 1) && out.current.totalMin != natural)
            length = out.current.totalMin;
        out.reshaped = ServiceTimeline::compute(overridden, length);
    }
    return out;
}

// Staff are collected from both timelines, so someone who loses their last line is compared as
// well as someone who gains a first one. If a line moves from staff 4 to staff 9, both are
// candidates. The linear search keeps the order of first appearance, which a sorted set would
// lose.
std::vector<std::int64_t> StaffOccupancy::staffWithChangedWindows(const ServiceTimeline& before,
                                                                  const ServiceTimeline& after, bool strict) {
    std::vector<std::int64_t> staff;
    const auto note = [&](const ServiceTimeline& t) {
        for (const auto& s : t.segments)
            if (std::find(staff.begin(), staff.end(), s.line.staffId) == staff.end())
                staff.push_back(s.line.staffId);
    };
    note(before);
    note(after);
    std::vector<std::int64_t> out;
    // Windows are compared, not lines, so staff whose busy minutes stay the same are left out even
    // if they now do other lines.
    for (const std::int64_t id : staff)
        if (!StaffWindow::sameWindows(before.windowsFor(id, strict), after.windowsFor(id, strict)))
            out.push_back(id);
    return out;
}

// Turns offsets into instants, keyed by line id: with a start at 10:00, a segment from 30 to 75
// becomes 10:30 to 11:15. For planned lines the key is the position in the plan.
std::map<std::int64_t, LineWindow> StaffOccupancy::lineWindows(const db::DateTime& start,
                                                               const ServiceTimeline& timeline) {
    std::map<std::int64_t, LineWindow> out;
    for (const auto& s : timeline.segments)
        out[s.line.lineId] = {plusMinutes(start, s.startMin), plusMinutes(start, s.endMin)};
    return out;
}

std::vector<EffectiveLine> StaffOccupancy::effectiveLinesOf(std::int64_t appointmentId,
                                                            std::optional<db::DateTime> storedEnd,
                                                            std::optional<std::int64_t> overrideMinutes,
                                                            const db::DateTime& storedStart) {
    std::vector<EffectiveLine> out;
    // The duration is the length of the placed segment, so it can differ from the stored override
    // or the service's own minutes. The values fill EffectiveLine by position and share one
    // integer type, so a swapped pair would still compile.
    for (const auto& s : timelineOfStored(appointmentId, storedEnd, overrideMinutes, storedStart).segments)
        out.push_back({s.endMin - s.startMin, s.line.lineId, s.line.staffId, s.startMin});
    return out;
}

// Counts distinct guest indexes, so two lines of the same guest are no party, and a booking of two
// stops being one when either guest is removed.
bool StaffOccupancy::isParty(std::int64_t appointmentId) {
    std::set<std::int64_t> guests;
    for (const auto& line : liveLinesOf(appointmentId))
        guests.insert(line.guestIndex);
    return guests.size() > 1;
}

bool StaffOccupancy::hasExplicitTiming(std::int64_t appointmentId) {
    const auto lines = liveLinesOf(appointmentId);
    // The check for no lines is needed because all_of is true for an empty range. A single line
    // without an offset makes the answer false.
    return !lines.empty() &&
           std::all_of(lines.begin(), lines.end(), [](const StoredLine& l) { return l.startOffsetMin.has_value(); });
}

// The windows are in minutes since the epoch and are taken by value, because they are sorted here.
// The strict flag shapes only the busy time of the stored appointments; the caller must already
// have applied it to the windows passed in.
ordered_json StaffOccupancy::conflictsForWindows(bool strict, std::int64_t staffId, std::vector<StaffWindow> windows,
                                                 std::optional<std::int64_t> excludeApptId) {
    ordered_json out = ordered_json::array();
    if (windows.empty())
        return out;
    std::stable_sort(windows.begin(), windows.end(),
                     [](const StaffWindow& a, const StaffWindow& b) { return a.start < b.start; });
    const std::int64_t spanStart = windows.front().start;
    std::int64_t spanEnd = windows.front().end;
    // Sorting by start does not put the latest end last: for 600 to 700 and 610 to 640, the span
    // must end at 700.
    for (const auto& w : windows)
        spanEnd = std::max(spanEnd, w.end);

    // Driven by the bookings still running at the window's start (the end index), not by every line the
    // technician ever had: the "+" keeps the planner off the staff and start indexes, which reach the
    // whole history.
    std::string sql = "SELECT DISTINCT a.id, a.customer_id, a.scheduled_at, a.end_at, a.override_minutes FROM "
                      "appointments a JOIN appointment_services aps ON aps.appointment_id = a.id WHERE +aps.staff_id = ? "
                      "AND " +
                      bookedLineIsLiveSql("aps") +
                      "   AND a.status IN ('scheduled', 'checked_in')   AND a.end_at IS NOT NULL   AND +a.scheduled_at < ?"
                      "   AND a.end_at > ?";
    // The values follow the order of the placeholders, and minutes become seconds because the
    // columns hold epoch seconds. The comparisons are strict, so a booking that ends exactly when
    // the span starts is not fetched.
    std::vector<db::SqlValue> binds{staffId, spanEnd * 60, spanStart * 60};
    // Lets an appointment that is being changed avoid clashing with its own stored row. The
    // condition is appended last, so its value must be added last too.
    if (excludeApptId) {
        sql += " AND a.id != ?";
        binds.emplace_back(*excludeApptId);
    }
    struct Candidate {
        std::int64_t id;
        std::int64_t customerId;
        db::DateTime start, end;
    };
    std::vector<Candidate> conflicting;
    // The query's DISTINCT gives an appointment with several lines of this staff member a single
    // row, and so at most one conflict entry.
    for (const auto& row : db_.select(sql, binds)) {
        const Candidate c{apptInt(row[0]), apptInt(row[1]), db::DateTime::fromSecsSinceEpoch(apptInt(row[2])),
                          db::DateTime::fromSecsSinceEpoch(apptInt(row[3]))};
        // Overlap with the whole appointment is not enough. In a booking from 10:00 to 12:00 where
        // this person works only from 11:00, a request for 10:00 to 10:30 must not conflict.
        const ServiceTimeline timeline = timelineOfStored(c.id, c.end, apptOptionalInt(row[4]), c.start);
        const std::int64_t s = minuteOf(c.start);
        const std::int64_t e = minuteOf(c.end);
        std::vector<StaffWindow> busy;
        // With no segments to narrow it down, the whole stored span counts as busy.
        if (timeline.segments.empty()) {
            busy.push_back({s, e});
        } else {
            for (const auto& w : timeline.windowsFor(staffId, strict)) {
                // Windows are moved to absolute minutes and cut at the stored end. For an
                // appointment from 600 to 660, a window of 45 to 75 becomes 645 to 660, and one of
                // 60 to 75 shrinks to nothing and is dropped.
                const StaffWindow shifted{w.start + s, std::min(w.end + s, e)};
                if (shifted.start < shifted.end)
                    busy.push_back(shifted);
            }
        }
        if (StaffWindow::anyOverlap(windows, busy))
            conflicting.push_back(c);
    }
    // Returning here also keeps the name lookup below from running with an empty id list.
    if (conflicting.empty())
        return out;

    std::vector<std::int64_t> customerIds;
    // Each customer is asked for once, even when several conflicts belong to the same one.
    for (const auto& c : conflicting)
        if (std::find(customerIds.begin(), customerIds.end(), c.customerId) == customerIds.end())
            customerIds.push_back(c.customerId);
    std::map<std::int64_t, std::string> names;
    for (const auto& row :
         db_.select("SELECT id, name FROM customers WHERE id IN " + apptPlaceholders(customerIds.size()), apptBinds(customerIds)))
        names[apptInt(row[0])] = apptOptionalText(row[1]).value_or(std::string());
    const auto staffName = db_.selectValue("SELECT name FROM staff WHERE id = ?", {staffId});
    for (const auto& c : conflicting) {
        ordered_json entry = ordered_json::object();
        entry["id"] = c.id;
        const auto name = names.find(c.customerId);
        // A customer without a row is reported as "unknown", while a row with a null name gives an
        // empty string.
        entry["customerName"] = name == names.end() ? std::string("unknown") : name->second;
        entry["staffId"] = staffId;
        // The staff name is JSON null when there is no such row or the stored value is not text.
        entry["staffName"] = staffName && std::holds_alternative<std::string>(*staffName)
                                 ? ordered_json(std::get<std::string>(*staffName))
                                 : ordered_json(nullptr);
        entry["scheduledAt"] = apptLocalIso(c.start);
        entry["endAt"] = apptLocalIso(c.end);
        out.push_back(std::move(entry));
    }
    return out;
}

// Shifts the staff member's windows by the start minute, so 15 to 45 with a start at minute 600
// becomes 615 to 645. The same strict flag is used for the new windows and the stored ones, so
// both sides are measured alike. Staff without a window in the timeline give an empty result.
ordered_json StaffOccupancy::conflictsFor(bool strict, std::int64_t staffId, const db::DateTime& start,
                                          const ServiceTimeline& timeline, std::optional<std::int64_t> excludeApptId) {
    const std::int64_t s = minuteOf(start);
    std::vector<StaffWindow> windows;
    for (const auto& w : timeline.windowsFor(staffId, strict))
        windows.push_back({w.start + s, w.end + s});
    return conflictsForWindows(strict, staffId, std::move(windows), excludeApptId);
}

} // namespace glimmerpad::network
