/*
 * Decides whether the store's own rules allow an appointment's new start, lines or staff, and
 * answers with the first refusal found. The central step compares the old and new timelines line
 * by line, so that rules are applied to what moved or changed and not to lines left alone. A
 * customer's move passes the same checks and then stricter ones on who provides the service and
 * who is working. Schedules, time off and service rules are read afresh for each call, and
 * instants are turned into local time because the rules are kept as weekdays and minutes of the
 * day.
 */
#include "core/online_booking/merchant_request_checks.h"

#include "core/booking/booking_staff_rules.h"
#include "core/booking/service_availability.h"
#include "core/booking/staff_clock.h"
#include "core/booking/staff_duty.h"
#include "core/booking/store_hours.h"
#include "core/booking/time_off_effects.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/time_off_types_table.h"
#include "core/utils/leave_overlap.h"

#include <algorithm>
#include <map>
#include <vector>

namespace glimmerpad::online_booking {

namespace {

struct CheckBundle {
    std::vector<booking::ShiftWindow> shifts;
    std::vector<utils::TimeOffWindow> timeOff;
};

// Three ids give "(?, ?, ?)". Zero would give "()", so the callers return early on an empty set.
std::string checkPlaceholders(std::size_t n) {
    std::string out = "(";
    for (std::size_t i = 0; i < n; ++i)
        out += i ? ", ?" : "?";
    return out + ")";
}

// One bind for each placeholder; both must be built from the same set.
std::vector<db::SqlValue> checkBinds(const std::set<std::int64_t>& ids) {
    return {ids.begin(), ids.end()};
}

// Null or a value of another type reads as 0, which canProvide then takes as "no" for its flags.
std::int64_t checkInt(const db::SqlValue& v) {
    return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : 0;
}

// Each staff member's weekly shifts and time off, the effect of each time off read from its type.
std::map<std::int64_t, CheckBundle> checkSchedules(db::AppDatabase& db, const std::set<std::int64_t>& staffIds) {
    std::map<std::int64_t, CheckBundle> out;
    if (staffIds.empty())
        return out;
    // Gives each requested id a bundle even when it has no rows, which is what lets the callers
    // use at() without it throwing.
    for (const std::int64_t id : staffIds)
        out[id];
    const std::string in = checkPlaceholders(staffIds.size());
    for (const auto& row : db.select("SELECT staff_id, weekday, start_minute, end_minute, effective_date FROM staff_schedules "
                                     "WHERE staff_id IN " + in + " ORDER BY id",
                                     checkBinds(staffIds))) {
        booking::ShiftWindow shift;
        shift.weekday = static_cast<int>(checkInt(row[1]));
        shift.startMinute = checkInt(row[2]);
        shift.endMinute = checkInt(row[3]);
        // A null date leaves effectiveDate as the window was created.
        if (const auto* date = std::get_if<std::string>(&row[4]))
            shift.effectiveDate = *date;
        out[checkInt(row[0])].shifts.push_back(std::move(shift));
    }
    const auto timeOff = db.select("SELECT staff_id, start_at, end_at, type FROM staff_time_off WHERE staff_id IN " + in +
                                       " ORDER BY id",
                                   checkBinds(staffIds));
    // Type names are gathered first so that their effects are looked up in one call, not once per
    // row.
    std::vector<std::string> names;
    for (const auto& row : timeOff)
        if (const auto* type = std::get_if<std::string>(&row[3]))
            names.push_back(*type);
    const auto types = booking::timeOffTypesByName(db, names);
    for (const auto& row : timeOff) {
        const auto* type = std::get_if<std::string>(&row[3]);
        utils::TimeOffWindow window;
        window.startAt = QDateTime::fromSecsSinceEpoch(checkInt(row[1]));
        window.endAt = QDateTime::fromSecsSinceEpoch(checkInt(row[2]));
        window.effect = QString::fromStdString(booking::timeOffEffectOf(types, type ? *type : std::string()));
        out[checkInt(row[0])].timeOff.push_back(std::move(window));
    }
    return out;
}

// A service without rows has no entry in the result; verify hands on an empty list for it.
std::map<std::int64_t, std::vector<booking::ServiceAvailabilityRow>> checkServiceRules(db::AppDatabase& db,
                                                                                  const std::set<std::int64_t>& serviceIds) {
    std::map<std::int64_t, std::vector<booking::ServiceAvailabilityRow>> out;
    if (serviceIds.empty())
        return out;
    for (const auto& row : db.select("SELECT service_id, weekday, start_minute, end_minute FROM service_availability "
                                     "WHERE service_id IN " + checkPlaceholders(serviceIds.size()) + " ORDER BY id",
                                     checkBinds(serviceIds))) {
        booking::ServiceAvailabilityRow rule;
        rule.weekday = static_cast<int>(checkInt(row[1]));
        rule.startMinute = static_cast<int>(checkInt(row[2]));
        rule.endMinute = static_cast<int>(checkInt(row[3]));
        out[checkInt(row[0])].push_back(rule);
    }
    return out;
}

// 14:30 becomes 14 * 60 + 30 = 870; seconds are dropped.
int checkMinuteOfDay(const QDateTime& at) { return at.time().hour() * 60 + at.time().minute(); }

// Adds elapsed time, so across a daylight saving change the wall clock reading differs from plain
// addition.
QDateTime checkPlus(const QDateTime& start, std::int64_t minutes) { return start.addSecs(minutes * 60); }

// Where a line stood before the change, as instants rather than offsets, so it can be compared
// even when the appointment's own start has moved.
struct CheckOldLine {
    QDateTime start;
    QDateTime end;
    std::int64_t staffId = 0;
};

} // namespace

QDateTime MerchantRequestChecks::now() const {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch()).count());
}

// Staff must exist, be active and provide services. After that the categories only narrow the
// choice: a member with no category rows may provide any service, and an unknown service is not
// refused here.
bool MerchantRequestChecks::canProvide(std::int64_t staffId, std::int64_t serviceId) {
    const auto staff = db_.select("SELECT is_active, provides_services FROM staff WHERE id = ?", {staffId});
    if (staff.empty() || !checkInt(staff[0][0]) || !checkInt(staff[0][1]))
        return false;
    const auto service = db_.select("SELECT category_id FROM services WHERE id = ?", {serviceId});
    const auto categories = db_.select("SELECT category_id FROM staff_service_categories WHERE staff_id = ?", {staffId});
    if (service.empty() || categories.empty())
        return true;
    // Null when the service has no category; it then matches none of the member's categories and
    // the answer is no.
    const auto wanted = std::get_if<std::int64_t>(&service[0][0]);
    return std::any_of(categories.begin(), categories.end(), [&](const auto& row) {
        return wanted && std::holds_alternative<std::int64_t>(row[0]) && std::get<std::int64_t>(row[0]) == *wanted;
    });
}

namespace {

bool extraTimeCovers(const CheckBundle& bundle, const QDateTime& at) {
    // The end is exclusive: extra time from 9:00 to 12:00 covers 11:59 but not 12:00.
    for (const auto& window : bundle.timeOff)
        if (window.effect == QStringLiteral("available") && window.startAt <= at && at < window.endAt)
            return true;
    return false;
}

} // namespace

// Staff without weekly shifts are never reported as off shift, since there is no schedule to be
// outside of. hasScheduleAt tells that case apart.
bool MerchantRequestChecks::offShiftAt(std::int64_t staffId, const QDateTime& at) {
    const CheckBundle bundle = checkSchedules(db_, {staffId}).at(staffId);
    if (bundle.shifts.empty())
        return false;
    const QDateTime local = at.toLocalTime();
    // The clock-in records are read only when a clock-in counts for that time, as the left side is
    // tested first.
    const bool clockedIn = booking::clockCountsAt(local, now()) && booking::staffClockedInAt(db_, local).count(staffId) > 0;
    if (booking::staffDutyAt(local, bundle.shifts, bundle.timeOff, clockedIn) == booking::StaffDuty::onShift)
        return false;
    // Extra hours explain the absence even over leave.
    return !extraTimeCovers(bundle, local);
}

bool MerchantRequestChecks::hasScheduleAt(std::int64_t staffId, const QDateTime& at) {
    const CheckBundle bundle = checkSchedules(db_, {staffId}).at(staffId);
    // Extra time covering the moment counts as a schedule even for staff with no weekly shifts.
    return !bundle.shifts.empty() || extraTimeCovers(bundle, at.toLocalTime());
}

std::optional<std::string> MerchantRequestChecks::verify(const network::MerchantCheckArgs& args,
                                                         const std::set<network::MerchantAck>& acknowledged) {
    // Stands in for a timeline the caller did not give. With no current timeline, each line of the
    // next one counts as moved.
    static const booking::ServiceTimeline none;
    const booking::ServiceTimeline& current = args.current ? *args.current : none;
    const booking::ServiceTimeline& next = args.next ? *args.next : none;
    const QDateTime oldStart = args.oldStart.toLocalTime();
    const QDateTime newStart = args.newStart.toLocalTime();

    std::map<std::int64_t, CheckOldLine> old;
    for (const auto& s : current.segments)
        old[s.line.lineId] = {checkPlus(oldStart, s.startMin), checkPlus(oldStart, s.endMin), s.line.staffId};
    std::vector<const booking::LineSegment*> moved, changed;
    for (const auto& s : next.segments) {
        // Lines outside the caller's selection are left out of both lists, so the checks built on
        // those lists pass over them.
        if (args.onlyLineIds && !args.onlyLineIds->count(s.line.lineId))
            continue;
        const QDateTime start = checkPlus(newStart, s.startMin);
        const auto it = old.find(s.line.lineId);
        // Instants are compared, not offsets. If the appointment goes from 10:00 to 10:15 while a
        // line's offset drops from 30 to 15, the line still starts at 10:30 and has not moved.
        const bool isMoved = it == old.end() || it->second.start != start;
        // A line that keeps its start but gets longer or changes staff is changed without being
        // moved: it skips the service time check but not the leave check.
        const bool unchanged = !isMoved && it->second.end == checkPlus(newStart, s.endMin) &&
                               it->second.staffId == s.line.staffId && !args.staffChangedLineIds.count(s.line.lineId);
        if (isMoved)
            moved.push_back(&s);
        if (!unchanged)
            changed.push_back(&s);
    }
    // Returning here lets an edit that alters nothing succeed even if the appointment is already
    // past or outside opening hours.
    if (changed.empty())
        return std::nullopt;

    std::vector<QDateTime> times;
    // When the appointment keeps its start, only the lines moved within it are tested against the
    // clock and opening hours, so changing staff alone on a past appointment is not refused as
    // past. Otherwise, as for a new appointment, its start alone is tested.
    if (oldStart == newStart && !current.segments.empty())
        for (const auto* s : moved)
            times.push_back(checkPlus(newStart, s->startMin));
    else
        times.push_back(newStart);

    const QDateTime present = now();
    for (const auto& t : times)
        if (booking::isAppointmentTimeInPast(t.date(), present, t.time()))
            return std::string("past_start");
    // The only acknowledgement this method consults; the other checks cannot be overridden through
    // it.
    if (!acknowledged.count(network::MerchantAck::outsideStoreHours)) {
        const db::StoreSetting settings = db::readStoreSettings(db_);
        const booking::StoreHours hours = booking::StoreHours::parseStored(settings.storeHoursJson, settings.holidaysJson);
        for (const auto& t : times)
            if (!hours.isOpenAt(t.date(), checkMinuteOfDay(t)))
                return std::string("outside_store_hours");
    }
    std::set<std::int64_t> movedServices;
    for (const auto* s : moved)
        movedServices.insert(s->line.serviceId);
    const auto rules = checkServiceRules(db_, movedServices);
    for (const auto* s : moved) {
        const auto it = rules.find(s->line.serviceId);
        const QDateTime start = checkPlus(newStart, s->startMin);
        if (!booking::isSlotAllowedForService(it == rules.end() ? std::vector<booking::ServiceAvailabilityRow>{} : it->second,
                                              checkMinuteOfDay(start), start.date().dayOfWeek()))
            return std::string("service_time_unavailable");
    }
    // The named lines are checked even if they did not move. The lookup may find no segment, when
    // the line is not part of the next timeline.
    for (const std::int64_t lineId : args.staffChangedLineIds) {
        const booking::LineSegment* s = next.segmentOf(lineId);
        if (s && !canProvide(s->line.staffId, s->line.serviceId))
            return std::string("service_not_provided");
    }
    std::set<std::int64_t> staffIds;
    for (const auto* s : changed)
        if (s->line.staffId > 0)
            staffIds.insert(s->line.staffId);
    const auto bundles = checkSchedules(db_, staffIds);
    // Leave is checked for changed lines, not just moved ones, because a longer line or a new
    // staff member can run into leave at an unchanged start.
    for (const auto* s : changed) {
        // Lines without a positive staff id have no bundle to read, and lines of no length occupy
        // no time. The first test must match the one that filled staffIds, or at() below would
        // throw.
        if (s->line.staffId <= 0 || s->startMin >= s->endMin)
            continue;
        const auto& timeOff = bundles.at(s->line.staffId).timeOff;
        if (utils::blockingLeaveOverlap(checkPlus(newStart, s->startMin), checkPlus(newStart, s->endMin), timeOff))
            return std::string("staff_on_leave");
    }
    return std::nullopt;
}

std::optional<std::string> MerchantRequestChecks::verifyCustomerMove(const network::MerchantCheckArgs& args) {
    // The shared checks come first, so their codes win over the two added below.
    if (auto code = verify(args))
        return code;
    const QDateTime oldStart = args.oldStart.toLocalTime();
    const QDateTime newStart = args.newStart.toLocalTime();
    std::map<std::int64_t, QDateTime> oldStarts;
    if (args.current)
        for (const auto& s : args.current->segments)
            oldStarts[s.line.lineId] = checkPlus(oldStart, s.startMin);
    // Without a next timeline there are no lines left to test.
    if (!args.next)
        return std::nullopt;
    for (const auto& s : args.next->segments) {
        if (s.line.staffId < 1 || (args.onlyLineIds && !args.onlyLineIds->count(s.line.lineId)))
            continue;
        const QDateTime start = checkPlus(newStart, s.startMin);
        const auto it = oldStarts.find(s.line.lineId);
        // A line that keeps its instant is not tested again, so the customer is not refused over
        // staff arrangements the move does not touch. A line with no old start is tested.
        if (it != oldStarts.end() && it->second == start)
            continue;
        if (!canProvide(s.line.staffId, s.line.serviceId))
            return std::string("service_not_provided");
        const CheckBundle bundle = checkSchedules(db_, {s.line.staffId}).at(s.line.staffId);
        // The line's whole span is tested, not just its start: with the appointment at 10:00, a
        // line from 30 to 75 minutes is checked from 10:30 to 11:15. Staff without weekly shifts
        // pass, as in offShiftAt.
        if (!bundle.shifts.empty() &&
            !booking::isStaffWorkingWindow(start, checkPlus(newStart, s.endMin), bundle.shifts, bundle.timeOff))
            return std::string("staff_off_shift");
    }
    return std::nullopt;
}

} // namespace glimmerpad::online_booking
