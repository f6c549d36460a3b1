/*
 * Finds staff for booking lines by testing candidates against the database, line by line.
 * bookingLineWindows lays the lines out in time first, and resolveBookingLinesStaff then takes
 * those windows as a parallel vector, so both need the same lines in the same order. For each line
 * the walk asks resolveBookingStaff, which filters by activity, category, shifts, leave and
 * conflicts and ranks the rest by the day's load; resolveBookingStaffFallback steps in when that
 * finds nobody and the caller allows it. Nothing is cached between calls: the one thing carried
 * along a walk is the list of lines already assigned, which makes their staff busy for other
 * guests.
 */
#include "core/online_booking/booking_staff_resolver.h"

#include "core/appointments/appointment_text.h"
#include "core/booking/booking_staff_rules.h"
#include "core/booking/explicit_timing.h"
#include "core/booking/time_off_effects.h"
#include "core/database/app_database.h"

#include <algorithm>
#include <map>

namespace glimmerpad::online_booking {

namespace {

using network::LineWindow;
using network::PlannedLine;

// Every unassigned line gets a placeholder staff id of its own, so two of them never count as one
// person.
std::vector<PlannedLine> plannedLines(const std::vector<BookingServiceItem>& lines) {
    // Staff ids 7, none, none become 7, -2, -3: the placeholder is the negated one-based position,
    // so it can match neither a real positive id nor another placeholder.
    std::vector<PlannedLine> out;
    out.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        out.push_back({lines[i].guestIndex, lines[i].serviceId, lines[i].sortOrder,
                       lines[i].staffId > 0 ? lines[i].staffId : -static_cast<std::int64_t>(i + 1)});
    return out;
}

// Integer division drops a started minute, so 45 minutes and 50 seconds count as 45.
std::int64_t committedMinutes(const db::DateTime& start, const db::DateTime& end) {
    return (end.msSinceEpoch() - start.msSinceEpoch()) / 60000;
}

// NULL and any non-text value give none, which leaves the default to the caller.
std::optional<std::string> textOf(const db::SqlValue& value) {
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    return std::nullopt;
}

// Shift rows hold a weekday and minutes rather than instants, so the window and the leave are
// turned into local time before isStaffWorkingWindow compares them.
bool isWorkingWindow(db::AppDatabase& db, const db::DateTime& start, const db::DateTime& end, std::int64_t staffId) {
    std::vector<booking::ShiftWindow> shifts;
    for (const auto& row : db.select("SELECT weekday, start_minute, end_minute, effective_date FROM staff_schedules "
                                     "WHERE staff_id = ?",
                                     {staffId}))
        shifts.push_back({static_cast<int>(network::apptInt(row[0])), network::apptInt(row[1]),
                          network::apptInt(row[2]), textOf(row[3])});
    // Reads all of the staff member's leave, past and future; the query does not narrow it to the
    // window.
    const auto leave = db.select("SELECT start_at, end_at, type FROM staff_time_off WHERE staff_id = ?", {staffId});
    std::vector<std::string> names;
    for (const auto& row : leave)
        names.push_back(textOf(row[2]).value_or(""));
    // The types are fetched once for all the names, so the loop below needs no query of its own
    // for each leave row.
    const auto types = booking::timeOffTypesByName(db, names);
    std::vector<utils::TimeOffWindow> timeOff;
    for (const auto& row : leave)
        timeOff.push_back({db::DateTime::fromSecsSinceEpoch(network::apptInt(row[0])).toLocalTime(),
                           db::DateTime::fromSecsSinceEpoch(network::apptInt(row[1])).toLocalTime(),
                           QString::fromStdString(booking::timeOffEffectOf(types, textOf(row[2]).value_or("")))});
    return booking::isStaffWorkingWindow(start.toLocalTime(), end.toLocalTime(), shifts, timeOff);
}

// The staff row is tested first, then shifts and leave, then conflicts, and the first failure ends
// the work. An unknown id has no row and is refused. Category is not tested here, so callers pair
// this with mayServe.
bool isEligible(db::AppDatabase& db, const db::DateTime& start, const db::DateTime& end, std::int64_t staffId,
                std::optional<std::int64_t> excludeAppointmentId) {
    const auto row = db.select("SELECT is_active, provides_services FROM staff WHERE id = ?", {staffId});
    if (row.empty() || network::apptInt(row[0][0]) == 0 || network::apptInt(row[0][1]) == 0)
        return false;
    if (!isWorkingWindow(db, start, end, staffId))
        return false;
    return !hasStaffConflict(db, start, end, staffId, excludeAppointmentId);
}

// The staff member's live appointments on the start's local day (the one being moved counts too).
std::int64_t appointmentsOnDay(db::AppDatabase& db, const db::DateTime& start, std::int64_t staffId) {
    // Both bounds come from startOfDay instead of adding 24 hours, so a local day of 23 or 25
    // hours at a clock change is counted whole. The range is half open: a visit starting at the
    // next midnight belongs to the next day.
    const QDate day = start.toLocalTime().date();
    const QDateTime dayStart = day.startOfDay();
    const QDateTime dayEnd = day.addDays(1).startOfDay();
    // The join gives one row per line, so without DISTINCT a visit with three lines for this
    // person would count as three.
    const auto count = db.selectValue(
        // The day's appointments first (by their start), then their lines: a stylist's lines span the whole book.
        "SELECT COUNT(DISTINCT a.id) AS c FROM appointments a CROSS JOIN appointment_services aps ON aps.appointment_id = a.id "
        "WHERE aps.staff_id = ? AND a.status IN ('scheduled', 'checked_in') AND a.scheduled_at >= ? AND "
        "a.scheduled_at < ?",
        {staffId, dayStart.toSecsSinceEpoch(), dayEnd.toSecsSinceEpoch()});
    return count ? network::apptInt(*count) : 0;
}

// Staff id to the categories they may serve; no entry (or an empty set) serves every category.
std::map<std::int64_t, std::set<std::int64_t>> categoriesByStaff(db::AppDatabase& db) {
    std::map<std::int64_t, std::set<std::int64_t>> out;
    for (const auto& row : db.select("SELECT staff_id, category_id FROM staff_service_categories"))
        out[network::apptInt(row[0])].insert(network::apptInt(row[1]));
    return out;
}

// Refuses only when both sides are known: a person limited to categories 2 and 3 is refused
// category 5, but passes for a service without a category.
bool mayServe(const std::map<std::int64_t, std::set<std::int64_t>>& categories, std::int64_t staffId,
              std::optional<std::int64_t> category) {
    const auto it = categories.find(staffId);
    if (it == categories.end() || it->second.empty() || !category)
        return true;
    return it->second.count(*category) > 0;
}

// An empty result has two meanings, and `found` tells them apart: false for a service that does
// not exist, true for one that has no category.
std::optional<std::int64_t> categoryOf(db::AppDatabase& db, std::int64_t serviceId, bool& found) {
    const auto rows = db.select("SELECT category_id FROM services WHERE id = ?", {serviceId});
    found = !rows.empty();
    if (!found || std::holds_alternative<std::nullptr_t>(rows[0][0]))
        return std::nullopt;
    return network::apptInt(rows[0][0]);
}

// The id order decides the fallback, which takes the first match; resolveBookingStaff sorts its
// candidates again.
std::vector<std::int64_t> serviceProvidingStaff(db::AppDatabase& db) {
    std::vector<std::int64_t> out;
    for (const auto& row : db.select("SELECT id FROM staff WHERE is_active = 1 AND provides_services = 1 ORDER BY id"))
        out.push_back(network::apptInt(row[0]));
    return out;
}

} // namespace

std::vector<LineWindow> bookingLineWindows(db::AppDatabase& db, const db::DateTime& start, const db::DateTime& end,
                                           const std::vector<BookingServiceItem>& lines) {
    network::StaffOccupancy occupancy(db);
    const auto timeline = occupancy.timelineForNew(plannedLines(lines), committedMinutes(start, end));
    const auto placed = network::StaffOccupancy::lineWindows(start, timeline);
    std::vector<LineWindow> out;
    out.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The placement is keyed by the line's position in the input. A line missing from it keeps
        // the whole booking as its window.
        const auto it = placed.find(static_cast<std::int64_t>(i));
        LineWindow window{start, end};
        if (it != placed.end()) {
            window.start = it->second.start;
            // Caps the end only: in a booking from 10:00 to 11:00, a line placed from 10:30 to
            // 11:15 gets 10:30 to 11:00.
            if (!(end < it->second.end))
                window.end = it->second.end;
        }
        out.push_back(window);
    }
    return out;
}

bool hasStaffConflict(db::AppDatabase& db, const db::DateTime& start, const db::DateTime& end, std::int64_t staffId,
                      std::optional<std::int64_t> excludeAppointmentId) {
    network::StaffOccupancy occupancy(db);
    const auto conflicts = occupancy.conflictsForWindows(
        false, staffId, {booking::StaffWindow{network::minuteOf(start), network::minuteOf(end)}}, excludeAppointmentId);
    return !conflicts.empty();
}

bool bookingPartyStaffOverlap(db::AppDatabase& db, const db::DateTime& start, const db::DateTime& end,
                              const std::vector<BookingServiceItem>& lines) {
    // With fewer than two distinct guests the answer is false before a timeline is built.
    std::set<std::int64_t> guests;
    for (const auto& line : lines)
        guests.insert(line.guestIndex);
    if (guests.size() < 2)
        return false;
    network::StaffOccupancy occupancy(db);
    const auto timeline = occupancy.timelineForNew(plannedLines(lines), committedMinutes(start, end));
    return timeline.needsStaffOverlapCheck() && booking::checkExplicitTimeline(timeline).has_value();
}

std::optional<std::int64_t> resolveBookingStaff(db::AppDatabase& db, const db::DateTime& start, const db::DateTime& end,
                                                std::int64_t requestedStaffId, std::int64_t serviceId,
                                                const std::set<std::int64_t>& busyStaffIds,
                                                std::optional<std::int64_t> excludeAppointmentId) {
    bool found = false;
    const auto category = categoryOf(db, serviceId, found);
    if (!found)
        return std::nullopt;
    const auto categories = categoriesByStaff(db);
    // A requested person who passes wins at once, even over a less busy colleague. An id of zero
    // or below counts as no request. The in-memory tests stand before isEligible, which queries
    // the database.
    if (requestedStaffId > 0 && !busyStaffIds.count(requestedStaffId) && mayServe(categories, requestedStaffId, category) &&
        isEligible(db, start, end, requestedStaffId, excludeAppointmentId))
        return requestedStaffId;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranked; // (count, id)
    for (const std::int64_t id : serviceProvidingStaff(db)) {
        if (busyStaffIds.count(id) || !mayServe(categories, id, category) ||
            !isEligible(db, start, end, id, excludeAppointmentId))
            continue;
        ranked.emplace_back(appointmentsOnDay(db, start, id), id);
    }
    if (ranked.empty())
        return std::nullopt;
    // Pairs compare by count, then by id: (2, 9), (1, 12) and (1, 5) sort with 5 in front.
    std::sort(ranked.begin(), ranked.end());
    return ranked.front().second;
}

// Gives way step by step: the requested person if active and free, then a free provider allowed
// the category, the requested person though busy, an allowed provider though busy, the provider
// with the lowest id, and at last the requested id unchanged, even if it names nobody active.
std::int64_t resolveBookingStaffFallback(db::AppDatabase& db, const std::set<std::int64_t>& busyStaffIds,
                                         std::int64_t requestedStaffId, std::int64_t serviceId) {
    const auto isActive = [&db](std::int64_t id) {
        if (id < 1)
            return false;
        const auto rows = db.select("SELECT is_active FROM staff WHERE id = ?", {id});
        return !rows.empty() && network::apptInt(rows[0][0]) != 0;
    };
    bool found = false;
    // An unknown service does not stop the search here; its category stays empty, and mayServe
    // then accepts everyone.
    const auto category = categoryOf(db, serviceId, found);
    const auto categories = categoriesByStaff(db);
    const bool requestedActive = isActive(requestedStaffId);
    if (!busyStaffIds.count(requestedStaffId) && requestedActive)
        return requestedStaffId;
    const auto staff = serviceProvidingStaff(db);
    for (const std::int64_t id : staff)
        if (mayServe(categories, id, category) && !busyStaffIds.count(id))
            return id;
    // An active requested person gets this far only by being in the busy set.
    if (requestedActive)
        return requestedStaffId;
    if (!staff.empty()) {
        for (const std::int64_t id : staff)
            if (mayServe(categories, id, category))
                return id;
        return staff.front();
    }
    return requestedStaffId;
}

ResolvedLines resolveBookingLinesStaff(db::AppDatabase& db, const std::vector<BookingServiceItem>& lines,
                                       const std::vector<LineWindow>& windows,
                                       std::optional<std::int64_t> excludeAppointmentId, bool fallback) {
    ResolvedLines out;
    // Earlier assignments are not revisited, so one line's choice can narrow the next. The loop
    // ends with the shorter vector; lines without a window are left out.
    for (std::size_t i = 0; i < lines.size() && i < windows.size(); ++i) {
        const BookingServiceItem& line = lines[i];
        const LineWindow& window = windows[i];
        std::set<std::int64_t> busy;
        // One line is pushed per completed step, so out.lines[j] and windows[j] describe the same
        // line. The comparisons are strict: 10:00 to 10:30 and 10:30 to 11:00 do not overlap.
        for (std::size_t j = 0; j < out.lines.size(); ++j)
            if (out.lines[j].guestIndex != line.guestIndex && windows[j].start < window.end &&
                window.start < windows[j].end)
                busy.insert(out.lines[j].staffId);
        std::optional<std::int64_t> staff =
            resolveBookingStaff(db, window.start, window.end, line.staffId, line.serviceId, busy, excludeAppointmentId);
        // Without the fallback the result is cut short, so callers have to look at `unresolved`
        // before using the lines. With it the flag is still set, though every line visited gets a
        // staff id.
        if (!staff) {
            out.unresolved = true;
            if (!fallback)
                return out;
            staff = resolveBookingStaffFallback(db, busy, line.staffId, line.serviceId);
        }
        out.lines.push_back(line.copyWith(std::nullopt, *staff));
    }
    return out;
}

} // namespace glimmerpad::online_booking
