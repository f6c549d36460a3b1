/*
 * Collects the facts for choosing staff for service lines, and starts such lines. loadContext()
 * joins the active, service-giving staff with who is on duty, who is busy, their categories and
 * their work in the session. applyAutoStartService() walks the lines in order, asks
 * staffBusyElsewhere() about each staff member once, and hands the lines of free members to
 * startServiceLine(). That call stores the in_service status which later busy checks read, so the
 * order of the lines matters.
 */
#include "core/staff/staff_auto_assignment.h"

#include "core/booking/staff_clock.h"
#include "core/booking/staff_duty.h"
#include "core/booking/time_off_effects.h"
#include "core/database/app_database.h"
#include "core/database/ops/extra_times.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"

#include <map>
#include <set>
#include <string>

namespace glimmerpad::staff {

namespace {

std::optional<std::int64_t> integerOf(const db::SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*d);
    return std::nullopt;
}

// Accepts both number kinds, as a sum can be either; null and text count as 0.
double realOf(const db::SqlValue& v) {
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*i);
    return 0.0;
}

std::optional<std::string> textOf(const db::SqlValue& v) {
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return std::nullopt;
}

db::DateTime dbTime(const QDateTime& t) { return db::DateTime::fromMsSinceEpoch(t.toMSecsSinceEpoch()); }

// The end of a line's hands-on part: its extra time starts after the service's own minutes, and only
// processing time leaves the staff member free. None without a start, a service or extra time.
std::optional<QDateTime> strictEndOf(const std::optional<std::int64_t>& startedAtSeconds,
                                     const std::optional<std::int64_t>& estimatedMinutes,
                                     const std::optional<std::string>& extraTimesJson) {
    if (!startedAtSeconds || !estimatedMinutes)
        return std::nullopt;
    std::vector<db::ExtraTimeSegment> segments;
    try {
        segments = db::decodeExtraTimes(extraTimesJson);
    } catch (const std::invalid_argument&) {
        return std::nullopt;   // segments nobody can read: keep the staff member busy
    }
    // Without extra time there is no processing gap to use, so no end is given and the caller
    // keeps the staff member busy for as long as the line runs.
    if (segments.empty())
        return std::nullopt;
    // Extra time other than processing is added wherever it stands in the list. A 30-minute
    // service with 10 minutes of processing and 5 of another kind gives 35, so a start at 14:00
    // ends the hands-on part at 14:35.
    std::int64_t minutes = *estimatedMinutes;
    for (const auto& s : segments)
        if (s.kind != db::ExtraTimeKind::processing)
            minutes += s.durationMinutes;
    return QDateTime::fromSecsSinceEpoch(*startedAtSeconds, Qt::LocalTime).addSecs(minutes * 60);
}

} // namespace

// One shared instance that lives until the program ends, so the returned reference stays valid.
const StaffAssignContext& StaffAssignContext::empty() {
    static const StaffAssignContext none;
    return none;
}

QSet<std::int64_t> StaffAssignRepository::onDutyNow(const QDateTime& at) {
    const QDateTime now = at.toLocalTime();
    std::map<std::int64_t, std::vector<booking::ShiftWindow>> shifts;
    // Rows for all weekdays and effective dates are loaded; which of them applies now is left to
    // staffDutyAt(). A row without a staff id is skipped, as it belongs to nobody.
    for (const auto& row : db_.select("SELECT staff_id, weekday, start_minute, end_minute, effective_date "
                                      "FROM staff_schedules ORDER BY id")) {
        const auto id = integerOf(row[0]);
        if (!id)
            continue;
        booking::ShiftWindow shift;
        shift.weekday = static_cast<int>(integerOf(row[1]).value_or(0));
        shift.startMinute = integerOf(row[2]).value_or(0);
        shift.endMinute = integerOf(row[3]).value_or(0);
        shift.effectiveDate = textOf(row[4]);
        shifts[*id].push_back(std::move(shift));
    }

    // Only the time off running now can change who is on duty now.
    const std::int64_t seconds = dbTime(now).storedSeconds();
    // The start is included and the end is not: time off that ends at 15:00 no longer counts at
    // 15:00.
    const auto offRows = db_.select("SELECT staff_id, start_at, end_at, type FROM staff_time_off "
                                    "WHERE start_at <= ? AND end_at > ? ORDER BY id",
                                    {seconds, seconds});
    std::vector<std::string> names;
    for (const auto& row : offRows)
        names.push_back(textOf(row[3]).value_or(std::string()));
    // The types are looked up once for all the names, not once per row.
    const auto types = booking::timeOffTypesByName(db_, names);
    std::map<std::int64_t, std::vector<utils::TimeOffWindow>> timeOff;
    for (const auto& row : offRows) {
        const auto id = integerOf(row[0]);
        if (!id)
            continue;
        utils::TimeOffWindow window;
        window.startAt = QDateTime::fromSecsSinceEpoch(integerOf(row[1]).value_or(0));
        window.endAt = QDateTime::fromSecsSinceEpoch(integerOf(row[2]).value_or(0));
        window.effect = QString::fromStdString(booking::timeOffEffectOf(types, textOf(row[3]).value_or(std::string())));
        timeOff[*id].push_back(std::move(window));
    }
    const std::set<std::int64_t> clockedIn = booking::staffClockedInAt(db_, now);

    // Someone clocked in without a schedule must be judged too, so the ids come from all three
    // sources. A staff member found in none of them is left out of the result.
    std::set<std::int64_t> staffIds(clockedIn);
    for (const auto& [id, rows] : shifts)
        staffIds.insert(id);
    for (const auto& [id, windows] : timeOff)
        staffIds.insert(id);
    // Named empty lists let the conditional expressions below yield a reference, so no member's
    // list is copied.
    static const std::vector<booking::ShiftWindow> noShifts;
    static const std::vector<utils::TimeOffWindow> noTimeOff;
    QSet<std::int64_t> onDuty;
    for (const std::int64_t id : staffIds) {
        const auto ownShifts = shifts.find(id);
        const auto ownTimeOff = timeOff.find(id);
        if (booking::staffDutyAt(now, ownShifts == shifts.end() ? noShifts : ownShifts->second,
                                 ownTimeOff == timeOff.end() ? noTimeOff : ownTimeOff->second,
                                 clockedIn.count(id) > 0) == booking::StaffDuty::onShift)
            onDuty.insert(id);
    }
    return onDuty;
}

// A pending line makes its staff member busy as well, unlike in staffBusyElsewhere(), which looks
// only at lines in service. The ticket must still be waiting or in service, so a line left pending
// on a finished ticket does not count.
QSet<std::int64_t> StaffAssignRepository::busyNow() {
    QSet<std::int64_t> busy;
    for (const auto& row : db_.select("SELECT DISTINCT sa.staff_id FROM staff_assignments sa "
                                      "JOIN ticket_services ts ON ts.id = sa.ticket_service_id "
                                      "JOIN tickets t ON t.id = ts.ticket_id "
                                      "WHERE ts.status IN ('pending', 'in_service') AND t.status IN ('waiting', 'in_service')"))
        if (auto id = integerOf(row[0]))
            busy.insert(*id);
    return busy;
}

StaffAssignContext StaffAssignRepository::loadContext(const QDateTime& now, std::optional<std::int64_t> sessionId) {
    const auto staffRows = db_.select("SELECT id, provides_services FROM staff WHERE is_active = 1 AND provides_services = 1 "
                                      "ORDER BY id");
    // With no one to choose from, the duty and busy queries are not run.
    if (staffRows.empty())
        return StaffAssignContext::empty();

    StaffAssignContext context;
    // Neither set is narrowed to the candidates here, so an id in them need not belong to an
    // active member who provides services.
    context.onDutyIds = onDutyNow(now);
    context.busyIds = busyNow();

    std::map<std::int64_t, QSet<std::int64_t>> categories;
    for (const auto& row : db_.select("SELECT staff_id, category_id FROM staff_service_categories"))
        if (auto staff = integerOf(row[0]); staff && integerOf(row[1]))
            categories[*staff].insert(*integerOf(row[1]));

    struct Weight {
        double revenue = 0;
        std::int64_t count = 0;
    };
    std::map<std::int64_t, Weight> weights;
    // Without a session the weights stay 0 for everyone. A main line of 40 and its add-on of 10,
    // both by one member at ratio 1.0, give that member revenue 50 and 1 line. If another member
    // serves the add-on, that one gets 10 and 1 line. At ratio 0.5 a member gets half the price
    // but still a whole line. A price from before redemption, where there is one, goes before the
    // line's price.
    if (sessionId) {
        // An add-on served by the staff member of its main line adds revenue but no line.
        for (const auto& row : db_.select(
                 "SELECT sa.staff_id, SUM(COALESCE(ts.pre_redeem_price, ts.price) * sa.ratio), "
                 "SUM(CASE WHEN ts.add_on_of_line_id IS NOT NULL AND EXISTS ("
                 "  SELECT 1 FROM ticket_services m JOIN staff_assignments ma ON ma.ticket_service_id = m.id"
                 "  WHERE m.id = ts.add_on_of_line_id AND m.ticket_id = ts.ticket_id AND m.add_on_of_line_id IS NULL"
                 "  AND m.status IN ('pending', 'in_service', 'completed') AND ma.staff_id = sa.staff_id)"
                 " THEN 0 ELSE 1 END) "
                 "FROM staff_assignments sa JOIN ticket_services ts ON ts.id = sa.ticket_service_id "
                 "JOIN tickets t ON t.id = ts.ticket_id "
                 "WHERE t.session_id = ? AND t.status IN ('waiting', 'in_service', 'ready', 'completed') "
                 "AND ts.status IN ('pending', 'in_service', 'completed') GROUP BY sa.staff_id",
                 {*sessionId}))
            if (auto staff = integerOf(row[0]))
                weights[*staff] = Weight{realOf(row[1]), integerOf(row[2]).value_or(0)};
    }

    // The candidates keep the id order of the query. One without category rows has an empty set,
    // and one without lines in the session keeps the default weights of the candidate type.
    for (const auto& row : staffRows) {
        utils::StaffCandidate c;
        c.staffId = integerOf(row[0]).value_or(0);
        c.providesServices = integerOf(row[1]).value_or(1) != 0;
        if (auto it = categories.find(c.staffId); it != categories.end())
            c.serviceCategoryIds = it->second;
        if (auto it = weights.find(c.staffId); it != weights.end()) {
            c.sessionRevenue = it->second.revenue;
            c.lineCount = it->second.count;
        }
        context.candidates.push_back(std::move(c));
    }
    return context;
}

bool staffBusyElsewhere(db::AppDatabase& db, bool allowBookingDuringProcessing, std::optional<std::int64_t> sessionId,
                        const QDateTime& now, std::int64_t staffId) {
    struct Line {
        std::int64_t serviceId;
        std::optional<std::int64_t> startedAt;
    };
    std::vector<Line> lines;
    for (const auto& row : db.select("SELECT ts.service_id, ts.started_at, t.session_id FROM staff_assignments sa "
                                     "JOIN ticket_services ts ON ts.id = sa.ticket_service_id "
                                     "JOIN tickets t ON t.id = ts.ticket_id "
                                     "WHERE sa.staff_id = ? AND ts.status = 'in_service'",
                                     {staffId})) {
        // A line is left out only when both sessions are known and differ. With session 12
        // running, a line of session 11 is ignored, but one whose ticket has no session still
        // counts.
        const auto ticketSession = integerOf(row[2]);
        if (ticketSession && sessionId && *ticketSession != *sessionId)
            continue;   // left over from another business day
        lines.push_back({integerOf(row[0]).value_or(0), integerOf(row[1])});
    }
    if (lines.empty())
        return false;
    // When booking during processing is not allowed, one running line is enough, whatever its
    // service's times are.
    if (!allowBookingDuringProcessing)
        return true;

    // The set gives each service one placeholder even when several lines share it. It cannot be
    // empty here, so the IN list has at least one entry: two ids give "id IN (?, ?", and the query
    // adds the closing bracket.
    std::set<std::int64_t> serviceIds;
    for (const auto& l : lines)
        serviceIds.insert(l.serviceId);
    std::string condition = "id IN (";
    std::vector<db::SqlValue> binds;
    for (std::int64_t id : serviceIds) {
        condition += binds.empty() ? "?" : ", ?";
        binds.emplace_back(id);
    }
    std::map<std::int64_t, std::pair<std::int64_t, std::optional<std::string>>> services;
    for (const auto& row : db.select("SELECT id, estimated_minutes, extra_times_json FROM services WHERE " + condition + ")", binds))
        services[integerOf(row[0]).value_or(0)] = {integerOf(row[1]).value_or(0), textOf(row[2])};

    // The member is free only when the hands-on part of every running line is over. A line with no
    // known end, or whose service is not found, means busy. With an end of 14:35 the member is
    // busy at 14:34 and free at 14:35.
    for (const auto& l : lines) {
        const auto service = services.find(l.serviceId);
        const auto end = service == services.end()
                             ? std::nullopt
                             : strictEndOf(l.startedAt, service->second.first, service->second.second);
        if (!end || now < *end)
            return true;
    }
    return false;
}

int applyAutoStartService(db::AppDatabase& db, bool allowBookingDuringProcessing, std::optional<std::int64_t> sessionId,
                          const std::vector<AutoStartLine>& lines, const QDateTime& now) {
    std::set<std::int64_t> handled;
    int skipped = 0;
    for (const auto& [staffId, lineId] : lines) {
        if (!staffId) {
            ++skipped;
            continue;
        }
        // The member is noted before the busy check, so a busy member with three lines adds 1 to
        // the count, not 3. It also keeps a line started a moment ago from turning the member's
        // next line into a skipped one.
        if (!handled.insert(*staffId).second)
            continue;   // the staff member's first line starts; the others wait
        if (staffBusyElsewhere(db, allowBookingDuringProcessing, sessionId, now, *staffId))
            ++skipped;
        else
            startServiceLine(db, staffId, lineId, now);
    }
    return skipped;
}

// Makes up to three writes and opens no transaction of its own; a caller that needs all or none of
// them has to bring one.
void startServiceLine(db::AppDatabase& db, std::optional<std::int64_t> staffId, std::int64_t lineId, const QDateTime& now) {
    const bool assigned = db.staffAssignments().countWhere(db::Where("ticket_service_id = ?", {lineId})) > 0;
    // Both this refusal and the one for an unknown line come before the first write, so neither
    // leaves a half-started line.
    if (!assigned && !staffId)
        throw NoStaffAssignedException();
    const auto line = db.ticketServices().selectOne(db::Where("id = ?", {lineId}));
    if (!line)
        throw std::runtime_error("service line " + std::to_string(lineId) + " does not exist");

    db::TicketServicesCompanion start;
    start.status = std::string("in_service");
    start.startedAt = dbTime(now);
    db.ticketServices().update(start, db::Where("id = ?", {lineId}));
    // Existing assignments win: the given staff member is then not added, and a split between
    // several members stays as it was. A new assignment gets the ratio 1.0, which credits the
    // whole price in loadContext().
    if (staffId && !assigned)
        db.staffAssignments().insert(db::StaffAssignmentsCompanion::insert(lineId, *staffId, 1.0));

    db::TicketsCompanion ticket;
    ticket.status = std::string("in_service");
    ticket.updatedAt = dbTime(now);
    // Only a waiting ticket moves on. One already in service keeps its update time, and one in a
    // later state is not pulled back.
    db.tickets().update(ticket, db::Where("id = ? AND status = 'waiting'", {line->ticketId}));
}

} // namespace glimmerpad::staff
