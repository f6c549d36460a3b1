/*
 * Fills the demonstration store's calendar around the current time and then books resources for
 * the new appointments. Seeding first settles bookings whose day has passed, notes which days
 * already hold appointments, and lets one writer fill the empty ones: past days with finished
 * states, today with a fixed spread, the next seven days with scheduled bookings. The ids it
 * returns are what the resource step takes, so that step comes second. Both draw from a DemoRandom
 * passed in by reference, so the order of the draws shapes the data.
 */
#include "core/database/demo/demo_random.h"
#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/tables/appointment_resources_table.h"
#include "core/database/tables/appointment_services_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/service_resources_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/ops/row_operations.h"
#include "core/models/store_holiday.h"
#include "core/models/extra_times.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <map>

namespace glimmerpad::db {

using namespace demo;

namespace {

using DemoStatusChooser = std::function<std::string()>;

// Writes appointments with their service lines and gathers the new ids. It owns its customers,
// services and staff, while the database and the random source are references that must outlive
// it. The three lists must not be empty, since inserting picks from them; the seeder checks this
// before building a writer.
class DemoAppointmentWriter {
public:
    DemoAppointmentWriter(AppDatabase& db, DemoRandom& random, std::vector<Customer> customers,
                          std::vector<Service> services, std::vector<StaffData> staff)
        : db_(db), random_(random), customers_(std::move(customers)), services_(std::move(services)),
          staff_(std::move(staff)) {}

    // An appointment at `start`; with `endBy`, one that would end later begins early enough to end then.
    void insert(QDateTime start, const std::string& status, std::optional<QDateTime> endBy = std::nullopt) {
        const Customer& customer = random_.pick(customers_);
        auto chosen = random_.shuffled(services_);
        // One or two services, and never more than the store has: min keeps resize from growing
        // the list.
        chosen.resize(std::min<std::size_t>(chosen.size(), static_cast<std::size_t>(random_.uniform(1, 2))));
        std::int64_t minutes = 0;
        for (const auto& service : chosen)
            minutes += models::computeApptBlock(service.durationMinutes, service.extraTimesJson).totalBlockMin();
        // With an endBy of 15:30 and 90 minutes of services, a 15:00 start moves back to 14:00.
        if (endBy && start.addSecs(60 * minutes) > *endBy)
            start = endBy->addSecs(-60 * minutes);

        auto row = AppointmentsCompanion::insert(customer.id, stored(start), status);
        row.endAt = stored(start.addSecs(60 * minutes));
        const std::int64_t id = db_.appointments().insert(row);
        ids_.push_back(id);
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            auto line = AppointmentServicesCompanion::insert(id, chosen[i].id, random_.pick(workingOn(start.date())).id);
            line.sortOrder = static_cast<std::int64_t>(i);
            db_.appointmentServices().insert(line);
        }
    }

    // One or two appointments on the hour between 09:00 and 17:00; none on a day the store's
    // holidays close, and within the hours of a holiday that opens the day for hours of its own.
    void fillDay(QDate day, const DemoStatusChooser& status) {
        int firstHour = 9;
        int lastHour = 17;
        std::optional<QDateTime> endBy;
        if (const std::optional<models::StoreHoliday> holiday = holidayOn(day)) {
            if (holiday->closed)
                return;
            // Holiday hours are minutes since midnight, and starts fall on whole hours. Opening at
            // 9:30 is 570, which rounds up to 10; closing at 15:30 is 930, which gives 14 as the
            // last start and leaves at least an hour before closing.
            firstHour = (holiday->open + 59) / 60;
            lastHour = holiday->close / 60 - 1;
            // Opening hours too short for such a start leave the day empty, and uniform never gets
            // a reversed range.
            if (lastHour < firstHour)
                return;
            endBy = wallClock(day, holiday->close / 60, holiday->close % 60);
        }
        const int count = random_.uniform(1, 2);
        for (int i = 0; i < count; ++i) {
            const QDateTime start = wallClock(day, random_.uniform(firstHour, lastHour), 0);
            insert(start, status(), endBy);
        }
    }

    // Six appointments across the day in every typical state: finished ones always in the past and
    // booked ones in the future, whatever the time of day. The completed one also ended by then.
    // Times moved for the hour fall on whole minutes, as staff book them.
    void todayBlock(const QDateTime& now, const QDateTime& today) {
        const std::pair<double, const char*> block[] = {{0.1, "completed"}, {0.25, "no_show"},   {0.4, "checked_in"},
                                                        {0.6, "cancelled"}, {0.75, "scheduled"}, {0.9, "scheduled"}};
        const QDateTime minute = wallClock(now.date(), now.time().hour(), now.time().minute());
        for (const auto& [fraction, status] : block) {
            // The fractions cover ten hours from 9:00, counted in minutes: 0.1 gives 600, or
            // 10:00, and 0.9 gives 1080, or 18:00.
            const int minutes = static_cast<int>(std::lround(fraction * 10 * 60 + 540));
            QDateTime start = wallClock(today.date(), minutes / 60, minutes % 60);
            const std::string state(status);
            if (state == "scheduled") {
                // At 17:00 the 16:30 booking moves to 17:30, while the 18:00 one stays.
                if (start <= now)
                    start = minute.addSecs(30 * 60);
            } else if (start >= now) {
                start = minute.addSecs(-30 * 60);
            }
            // At 10:20 the completed one arrives with its 10:00 start, but its limit is 9:50, so
            // an hour of services begins at 8:50.
            insert(start, state, state == "completed" ? std::optional<QDateTime>(minute.addSecs(-30 * 60)) : std::nullopt);
        }
    }

    std::vector<std::int64_t> ids() const { return ids_; }

private:
    // The staff who work on the date's weekday, read once per weekday; everyone on a day fewer than
    // two work, so that such a day's bookings still spread over the book.
    const std::vector<StaffData>& workingOn(const QDate& day) {
        // The first date asked for stands for later dates on the same weekday. References handed
        // out stay valid as other weekdays are added, since std::map doesn't move its elements.
        auto found = working_.find(day.dayOfWeek());
        if (found == working_.end()) {
            std::vector<StaffData> working = staffWorkingOn(db_, staff_, day);
            found = working_.emplace(day.dayOfWeek(), working.size() < 2 ? staff_ : std::move(working)).first;
        }
        return found->second;
    }

    // The store's holiday of the date, read from its settings row once.
    std::optional<models::StoreHoliday> holidayOn(QDate day) {
        // An unset optional means not read yet, so a store with no holidays also reads its
        // settings only once.
        if (!holidays_)
            holidays_ = models::StoreHoliday::parseList(readStoreSettings(db_).holidaysJson);
        const std::string key = models::StoreHoliday::dateKeyOf(day);
        for (const auto& h : *holidays_)
            if (h.date == key)
                return h;
        return std::nullopt;
    }

    AppDatabase& db_;
    std::optional<std::vector<models::StoreHoliday>> holidays_;
    DemoRandom& random_;
    std::vector<Customer> customers_;
    std::vector<Service> services_;
    std::vector<StaffData> staff_;
    std::map<int, std::vector<StaffData>> working_;
    std::vector<std::int64_t> ids_;
};

// The time one resource is booked, as disjoint intervals keyed by start (overlapping bookings merge).
class DemoResourceBookings {
public:
    // Intervals are half-open: after a booking from 10:00 to 11:00, 11:00 is free and 10:30 isn't.
    // As the stored ones are disjoint, checking the neighbour on each side is enough.
    bool isFree(DateTime start, DateTime end) const {
        const auto next = byStart_.lower_bound(start);
        if (next != byStart_.end() && next->first < end)
            return false;
        return next == byStart_.begin() || !(std::prev(next)->second > start);
    }
    // Merging covers intervals that merely touch: 10:00 to 11:00 plus 11:00 to 12:00 becomes 10:00
    // to 12:00. isFree relies on the stored intervals staying disjoint.
    void add(DateTime start, DateTime end) {
        auto at = byStart_.lower_bound(start);
        // Only the nearest earlier interval can reach start, because those before it end before it
        // begins.
        if (at != byStart_.begin() && std::prev(at)->second >= start)
            at = std::prev(at);
        while (at != byStart_.end() && at->first <= end) {
            start = std::min(start, at->first);
            end = std::max(end, at->second);
            at = byStart_.erase(at);
        }
        byStart_.emplace(start, end);
    }

private:
    std::map<DateTime, DateTime> byStart_;
};

} // namespace

// gapStart is the first past day to fill. The result holds the ids of the appointments this call
// wrote, not those it updated, and is empty when customers, services or service staff are lacking.
std::vector<std::int64_t> seedDemoAppointmentsIfEmpty(AppDatabase& db, const QDateTime& nowIn, DemoRandom& random,
                                                      const QDateTime& gapStartIn) {
    const QDateTime now = localTime(nowIn);
    const QDateTime gapStart = localTime(gapStartIn);
    const QDateTime today = midnightOf(now);
    auto customers = db.customers().selectAll("ORDER BY id");
    auto services = db.services().selectAll("ORDER BY id");
    auto staff = serviceStaff(db);
    if (customers.empty() || services.empty() || staff.empty())
        return {};

    // Bookings an earlier run made for days that have passed since have finished, one way or another.
    if (!(gapStart > today)) {
        static const std::vector<std::string> kOutcomes{"completed", "completed", "completed", "no_show"};
        // Today's midnight is the upper bound, so a booking earlier today keeps its status even
        // once its hour has passed.
        const auto stale = db.appointments().select(
            Where("status = ? AND scheduled_at >= ? AND scheduled_at < ?",
                  {std::string("scheduled"), sqlTime(utils::addCalendarDays(gapStart, -8)), sqlTime(today)}),
            "ORDER BY id");
        for (const auto& appointment : stale) {
            AppointmentsCompanion change;
            change.status = random.pick(kOutcomes);
            db.appointments().update(change, Where("id = ?", {appointment.id}));
        }
    }

    // An appointment of any status marks its day as taken. The set is read before the writer adds
    // anything, so reruns leave filled days as they are.
    std::set<QDate> occupied;
    const QDateTime from = gapStart < today ? gapStart : today;
    for (const auto& appointment : db.appointments().select(Where("scheduled_at >= ?", {sqlTime(from)}), "ORDER BY id"))
        occupied.insert(localTime(appointment.scheduledAt).date());

    DemoAppointmentWriter writer(db, random, std::move(customers), std::move(services), std::move(staff));
    static const std::vector<std::string> kPastStatuses{"completed", "completed", "completed", "cancelled", "no_show"};
    const DemoStatusChooser past = [&] { return random.pick(kPastStatuses); };
    const DemoStatusChooser booked = [] { return std::string("scheduled"); };

    for (QDateTime day = midnightOf(gapStart); day < today; day = utils::addCalendarDays(day, 1))
        if (!occupied.count(day.date()))
            writer.fillDay(day.date(), past);
    if (!occupied.count(today.date()))
        writer.todayBlock(now, today);
    for (int ahead = 1; ahead <= 7; ++ahead) {
        const QDate day = utils::addCalendarDays(today, ahead).date();
        if (!occupied.count(day))
            writer.fillDay(day, booked);
    }
    return writer.ids();
}

void seedDemoAppointmentResourcesIfEmpty(AppDatabase& db, const std::vector<std::int64_t>& appointmentIds,
                                         DemoRandom& random) {
    std::vector<Appointment> appointments;
    std::map<std::int64_t, std::vector<AppointmentService>> linesOf;
    forEachChunk(appointmentIds, [&](const std::vector<std::int64_t>& ids) {
        for (auto& appointment : db.appointments().select(whereIn("id", ids), "ORDER BY id"))
            appointments.push_back(std::move(appointment));
        for (auto& line : db.appointmentServices().select(whereIn("appointment_id", ids), "ORDER BY id"))
            linesOf[line.appointmentId].push_back(std::move(line));
    });
    const auto links = db.serviceResources().selectAll("ORDER BY id");
    if (appointments.empty() || links.empty())
        return;
    // Each query sorts only within its chunk. This gives one order by id overall, so the random
    // picks don't depend on the order of the ids passed in.
    std::sort(appointments.begin(), appointments.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    std::map<std::int64_t, std::vector<std::int64_t>> resourcesOf;
    for (const auto& link : links)
        resourcesOf[link.serviceId].push_back(link.resourceId);

    // A resource serves one appointment at a time: what is already booked stays booked.
    std::map<std::int64_t, DemoResourceBookings> bookings;
    // Without the rows already stored, a resource could be given out twice for the same hours.
    for (const auto& held : db.appointmentResources().selectAll("ORDER BY id"))
        bookings[held.resourceId].add(held.startAt, held.endAt);

    db.transaction([&] {
        for (const auto& appointment : appointments) {
            for (const auto& line : linesOf[appointment.id]) {
                const auto linked = resourcesOf.find(line.serviceId);
                if (linked == resourcesOf.end())
                    continue;
                const DateTime start = appointment.scheduledAt;
                // An appointment without an end holds its resource for 30 minutes: 14:00 to 14:30.
                const DateTime end = appointment.endAt
                                         ? *appointment.endAt
                                         : DateTime::fromMsSinceEpoch(start.msSinceEpoch() + 30 * 60 * 1000);
                std::vector<std::int64_t> free;
                // bookings[resource] makes an empty entry for a resource never booked, and isFree
                // is true for that.
                for (const std::int64_t resource : linked->second)
                    if (bookings[resource].isFree(start, end))
                        free.push_back(resource);
                // With every linked resource taken, the appointment goes without one.
                if (!free.empty()) {
                    const std::int64_t resource = random.pick(free);
                    bookings[resource].add(start, end);
                    db.appointmentResources().insert(
                        AppointmentResourcesCompanion::insert(appointment.id, resource, start, end));
                }
                break; // only the first line with linked resources books one
            }
        }
    });
}

} // namespace glimmerpad::db
