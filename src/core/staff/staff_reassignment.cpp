/*
 * Hands a leaving staff member's future appointment lines to colleagues, and finds the
 * appointments that a time window would collide with. For each line, resolveStaff starts from the
 * active service providers, drops those who lack the category, are not working (workingOverSpan)
 * or are already booked (busyOverSpan), and takes the least loaded of the rest. Lines go one at a
 * time and the checks query the database afresh, so a move already made counts for the lines after
 * it. Lines without a taker come back as JSON with names added. The overlap queries share
 * liveLineCondition, which leaves out lines of removed guests.
 */
#include "core/staff/staff_reassignment.h"

#include "core/booking/time_off_effects.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/staff/staff_records.h"

#include <map>
#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// A real number is cut toward zero (12.9 gives 12). Null and text give no value, so callers choose
// their own fallback or skip the row.
std::optional<std::int64_t> integerOf(const db::SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*d);
    return std::nullopt;
}

// Anything but text, null included, reads as empty; workingOverSpan relies on this to treat a null
// effective_date like an empty one.
std::string textOf(const db::SqlValue& v) {
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

QDateTime localFromSeconds(std::int64_t seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime); }

std::string isoDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// Who works the whole span [start, end) of one local day: shifts of that date (which replace the
// weekly pattern of the day), else the weekly ones; a running "available" time off counts as
// working time, any other time off overlapping the span takes the person out.
std::set<std::int64_t> workingOverSpan(db::AppDatabase& db, const QDateTime& start, const QDateTime& end) {
    std::set<std::int64_t> working;
    // An end at exactly 00:00 of the next day still belongs to the start day, so 22:00 to 00:00
    // passes and 22:00 to 00:30 does not.
    if (end.date() != start.date() && !(end.time() == QTime(0, 0) && end.date() == start.date().addDays(1)))
        return working;   // spans midnight: no single shift covers it
    const std::int64_t fromMinute = start.time().hour() * 60 + start.time().minute();
    // Midnight at the end must count as 1440, not 0, or a late span would end before it begins:
    // 22:00 to 00:00 becomes minutes 1320 to 1440.
    const std::int64_t toMinute = end.date() != start.date() ? 1440 : end.time().hour() * 60 + end.time().minute();
    const std::string date = isoDate(start.date());

    std::map<std::int64_t, bool> dated;   // staff id -> a dated shift covers the span
    std::map<std::int64_t, bool> weekly;
    // Qt numbers weekdays from 1 for Monday to 7 for Sunday, so the weekday column has to use the
    // same numbering.
    for (const auto& row : db.select("SELECT staff_id, start_minute, end_minute, effective_date FROM staff_schedules "
                                     "WHERE effective_date = ? OR (weekday = ? AND (effective_date IS NULL OR effective_date = ''))",
                                     {date, std::int64_t{start.date().dayOfWeek()}})) {
        const auto staff = integerOf(row[0]);
        if (!staff)
            continue;
        // One shift has to contain the whole span. Shifts of 540 to 720 and 720 to 900 do not add
        // up: a span of 690 to 750 is covered by neither.
        const bool covers = integerOf(row[1]).value_or(0) <= fromMinute && integerOf(row[2]).value_or(0) >= toMinute;
        auto& bucket = textOf(row[3]).empty() ? weekly : dated;
        // The entry is created even when the shift does not cover the span, and a later row cannot
        // turn a true back to false. The false entries matter, because their mere presence in
        // `dated` switches off the weekly pattern.
        bucket[*staff] = bucket[*staff] || covers;
    }
    // Tests for a dated entry, not for its value: someone with a weekly shift of 540 to 1080 and a
    // dated one of 540 to 720 is not working at 800 that day.
    for (const auto& [staff, covers] : weekly)
        if (!dated.count(staff) && covers)
            working.insert(staff);
    for (const auto& [staff, covers] : dated)
        if (covers)
            working.insert(staff);

    // Strict comparisons on both sides, so time off that ends exactly when the span starts, or
    // starts when it ends, is not read.
    const auto offRows = db.select("SELECT staff_id, start_at, end_at, type FROM staff_time_off WHERE start_at < ? AND end_at > ?",
                                   {std::int64_t{end.toSecsSinceEpoch()}, std::int64_t{start.toSecsSinceEpoch()}});
    std::vector<std::string> names;
    for (const auto& row : offRows)
        names.push_back(textOf(row[3]));
    const auto types = booking::timeOffTypesByName(db, names);
    std::set<std::int64_t> blocked;
    for (const auto& row : offRows) {
        const auto staff = integerOf(row[0]);
        if (!staff)
            continue;
        // Available time has to contain the whole span to add the person. If it only overlaps, it
        // changes nothing: it neither adds them nor takes them out.
        if (booking::timeOffEffectOf(types, textOf(row[3])) == booking::kTimeOffAvailable) {
            if (integerOf(row[1]).value_or(0) <= start.toSecsSinceEpoch() && integerOf(row[2]).value_or(0) >= end.toSecsSinceEpoch())
                working.insert(*staff);
        } else {
            blocked.insert(*staff);
        }
    }
    // Removal comes last, so time off that blocks wins over both shifts and available time,
    // whatever order the rows came in.
    for (std::int64_t staff : blocked)
        working.erase(staff);
    return working;
}

// Staff with a live appointment overlapping [start, end).
std::set<std::int64_t> busyOverSpan(db::AppDatabase& db, const QDateTime& start, const QDateTime& end) {
    std::set<std::int64_t> busy;
    const std::int64_t from = start.toSecsSinceEpoch();
    const std::int64_t to = std::max<std::int64_t>(end.toSecsSinceEpoch(), from);
    // A span of no length would miss an appointment starting at that same second, so its upper
    // bound moves up by one: with both ends at 1000, the test becomes scheduled_at < 1001 and
    // end_at > 1000, which finds one running from 1000 to 1600.
    for (const auto& row : db.select("SELECT DISTINCT aps.staff_id FROM appointments a "
                                     "JOIN appointment_services aps ON aps.appointment_id = a.id "
                                     "WHERE a.status IN ('scheduled', 'checked_in') AND a.end_at IS NOT NULL "
                                     "AND a.scheduled_at < ? AND a.end_at > ? AND " + liveLineCondition("aps"),
                                     {to == from ? to + 1 : to, from}))
        if (auto id = integerOf(row[0]))
            busy.insert(*id);
    return busy;
}

// Picks the colleague for one line, or nothing when no one fits. It only reads; the caller writes
// the change.
std::optional<std::int64_t> resolveStaff(db::AppDatabase& db, const QDateTime& start, const QDateTime& end,
                                         std::int64_t serviceId) {
    const auto category = db.selectValue("SELECT category_id FROM services WHERE id = ?", {serviceId});
    // Without a service row or a category there is nothing to match staff against, so the line
    // stays unresolved.
    if (!category || !integerOf(*category))
        return std::nullopt;
    const std::int64_t categoryId = *integerOf(*category);

    std::vector<std::int64_t> candidates;
    for (const auto& row : db.select("SELECT id FROM staff WHERE is_active = 1 AND provides_services = 1 ORDER BY id"))
        if (auto id = integerOf(row[0]))
            candidates.push_back(*id);
    if (candidates.empty())
        return std::nullopt;
    const auto categories = categoriesByStaff(db, candidates);
    const auto working = workingOverSpan(db, start, end);
    const auto busy = busyOverSpan(db, start, end);

    // Both bounds are built as local midnights instead of adding 86400 seconds, which keeps the
    // day right when a clock change makes it 23 or 25 hours long.
    const QDateTime dayStart(start.date(), QTime(0, 0), Qt::LocalTime);
    const QDateTime dayEnd(start.date().addDays(1), QTime(0, 0), Qt::LocalTime);
    std::map<std::int64_t, std::int64_t> dayCounts;
    // Counts distinct appointments, so one with three lines for the same person adds 1 to their
    // load, not 3. Staff without a row here count as 0.
    for (const auto& row : db.select("SELECT aps.staff_id, COUNT(DISTINCT a.id) FROM appointments a "
                                     "JOIN appointment_services aps ON aps.appointment_id = a.id "
                                     "WHERE a.status IN ('scheduled', 'checked_in') AND a.scheduled_at >= ? AND a.scheduled_at < ? "
                                     "GROUP BY aps.staff_id",
                                     {std::int64_t{dayStart.toSecsSinceEpoch()}, std::int64_t{dayEnd.toSecsSinceEpoch()}}))
        if (auto id = integerOf(row[0]))
            dayCounts[*id] = integerOf(row[1]).value_or(0);

    std::optional<std::int64_t> best;
    std::int64_t bestCount = 0;
    for (std::int64_t id : candidates) {   // ascending ids: the first of equal counts wins
        const auto cats = categories.find(id);
        // Staff without category rows have no entry in the map and pass for any category; only
        // those with a list are held to it.
        if (cats != categories.end() && std::find(cats->second.begin(), cats->second.end(), categoryId) == cats->second.end())
            continue;
        if (!working.count(id) || busy.count(id))
            continue;
        const std::int64_t count = dayCounts.count(id) ? dayCounts.at(id) : 0;
        // The strict comparison keeps the earlier id on a tie. With counts of 2 for id 3, 1 for id
        // 5 and 1 for id 8, the choice goes from 3 to 5 and stays there.
        if (!best || count < bestCount) {
            best = id;
            bestCount = count;
        }
    }
    return best;
}

} // namespace

// NOT EXISTS makes a line without a matching guest row count as live. The alias becomes part of
// the SQL text and cannot be bound, so pass a fixed alias from the calling query, and not "rg",
// which the subquery uses itself.
std::string liveLineCondition(const std::string& alias) {
    return "NOT EXISTS (SELECT 1 FROM appointment_guests rg WHERE rg.appointment_id = " + alias +
           ".appointment_id AND rg.guest_index = " + alias + ".guest_index AND rg.removed_at IS NOT NULL)";
}

ordered_json reassignFutureAppointments(db::AppDatabase& db, std::int64_t staffId, const QDateTime& now) {
    struct Entry {
        std::int64_t appointmentId, lineId, serviceId, customerId, scheduledAt;
    };
    std::vector<Entry> unresolved;
    // All lines are read before the first update, since the updates change the staff_id this query
    // filters on. Checked-in appointments are not selected and keep their staff.
    const auto lines = db.select("SELECT aps.id, aps.appointment_id, aps.service_id, a.customer_id, a.scheduled_at, a.end_at "
                                 "FROM appointment_services aps JOIN appointments a ON a.id = aps.appointment_id "
                                 "WHERE aps.staff_id = ? AND a.status = 'scheduled' AND a.scheduled_at > ? "
                                 "ORDER BY a.scheduled_at, aps.id",
                                 {staffId, std::int64_t{now.toSecsSinceEpoch()}});
    for (const auto& row : lines) {
        // Entry begins with the appointment id while the query begins with the line id, hence
        // row[1] before row[0]. Keep the two orders in step when adding a field.
        const Entry e{integerOf(row[1]).value_or(0), integerOf(row[0]).value_or(0), integerOf(row[2]).value_or(0),
                      integerOf(row[3]).value_or(0), integerOf(row[4]).value_or(0)};
        const QDateTime start = localFromSeconds(e.scheduledAt);
        // Without a stored end the span shrinks to the start moment, which workingOverSpan and
        // busyOverSpan can both handle.
        const QDateTime end = localFromSeconds(integerOf(row[5]).value_or(e.scheduledAt));
        const auto taker = resolveStaff(db, start, end, e.serviceId);
        if (!taker) {
            unresolved.push_back(e);
            continue;
        }
        db.execute("UPDATE appointment_services SET staff_id = ? WHERE id = ?", {*taker, e.lineId});
        // Runs once per moved line, so an appointment with two moved lines is bumped twice.
        db::bumpAppointmentVersion(db, {e.appointmentId});
    }

    ordered_json out = ordered_json::array();
    // Besides saving the name queries, this keeps idIn from getting an empty list below.
    if (unresolved.empty())
        return out;
    std::set<std::int64_t> serviceIds, customerIds;
    for (const auto& e : unresolved) {
        serviceIds.insert(e.serviceId);
        customerIds.insert(e.customerId);
    }
    std::map<std::int64_t, std::string> serviceNames, customerNames;
    const db::Where services = idIn("id", {serviceIds.begin(), serviceIds.end()});
    for (const auto& row : db.select("SELECT id, name FROM services WHERE " + services.condition(), services.binds()))
        serviceNames[integerOf(row[0]).value_or(0)] = textOf(row[1]);
    const db::Where customers = idIn("id", {customerIds.begin(), customerIds.end()});
    for (const auto& row : db.select("SELECT id, name FROM customers WHERE " + customers.condition(), customers.binds()))
        customerNames[integerOf(row[0]).value_or(0)] = textOf(row[1]);
    for (const auto& e : unresolved) {
        ordered_json entry = ordered_json::object();
        entry["appointmentId"] = e.appointmentId;
        entry["appointmentServiceId"] = e.lineId;
        entry["serviceId"] = e.serviceId;
        entry["customerId"] = e.customerId;
        entry["scheduledAt"] = isoLocalText(localFromSeconds(e.scheduledAt));
        entry["serviceName"] = serviceNames.count(e.serviceId) ? serviceNames[e.serviceId] : std::string();
        entry["customerName"] = customerNames.count(e.customerId) ? customerNames[e.customerId] : std::string();
        out.push_back(std::move(entry));
    }
    return out;
}

// The window is in minutes since the epoch, not minutes of the day as in workingOverSpan. The
// result has no fixed order, as the query sets none.
std::vector<StaffConflict> staffConflictsInWindow(db::AppDatabase& db, std::int64_t staffId, std::int64_t startMinute,
                                                  std::int64_t endMinute) {
    std::vector<StaffConflict> out;
    // DISTINCT gives one row for an appointment in which the person has several lines. Seconds are
    // cut to whole minutes before comparing: for a window starting at minute 1000, an end at
    // second 60030 is minute 1000 and does not collide. The end bound is bound before the start
    // bound.
    const auto rows = db.select("SELECT DISTINCT a.id, a.customer_id, a.scheduled_at, a.end_at FROM appointments a "
                                "JOIN appointment_services aps ON aps.appointment_id = a.id "
                                "WHERE aps.staff_id = ? AND " + liveLineCondition("aps") +
                                    " AND a.status IN ('scheduled', 'checked_in') AND a.end_at IS NOT NULL"
                                    " AND a.scheduled_at / 60 < ? AND a.end_at / 60 > ?",
                                {staffId, endMinute, startMinute});
    if (rows.empty())
        return out;
    std::set<std::int64_t> customerIds;
    for (const auto& row : rows)
        customerIds.insert(integerOf(row[1]).value_or(0));
    std::map<std::int64_t, std::string> names;
    const db::Where customers = idIn("id", {customerIds.begin(), customerIds.end()});
    for (const auto& row : db.select("SELECT id, name FROM customers WHERE " + customers.condition(), customers.binds()))
        names[integerOf(row[0]).value_or(0)] = textOf(row[1]);
    for (const auto& row : rows) {
        StaffConflict c;
        c.appointmentId = integerOf(row[0]).value_or(0);
        // A null customer id becomes 0, as it did when the ids were collected, and a name not
        // found falls back to "unknown".
        const std::int64_t customer = integerOf(row[1]).value_or(0);
        c.customerName = names.count(customer) ? names[customer] : std::string("unknown");
        c.scheduledAt = localFromSeconds(integerOf(row[2]).value_or(0));
        c.endAt = localFromSeconds(integerOf(row[3]).value_or(0));
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace glimmerpad::network
