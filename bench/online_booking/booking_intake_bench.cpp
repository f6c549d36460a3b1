// A page of 100 online bookings that book themselves, applied to a store of 20,000 appointments and
// 8 stylists, beside its floor: the same rows (appointment, line, bell) written one transaction per
// booking over prepared statements. The intents are built in memory: no cloud time is counted.

#include "core/database/app_database.h"
#include "core/online_booking/booking_intent_applier.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include "support/smoke.h"

#include <nlohmann/json.hpp>

using namespace glimmerpad;

namespace {

const int kAppointments = bench::sized(20'000, 200);
const int kIntents = bench::sized(100, 5);
constexpr int kStaff = 8;

// The seeded store both benchmarks run on, with helpers to build a page of intents, count what was
// booked and remove it again. `dir` must stay declared before `database`: the path comes from it,
// and the reverse order of destruction closes the database before the directory is deleted.
struct IntakeStore {
    QTemporaryDir dir;
    db::AppDatabase database{{dir.filePath("glimmerpad.db"), false}};
    std::int64_t service = 0;
    std::int64_t customer = 0;
    std::vector<std::int64_t> staff;
    // Tomorrow at midnight, local: the bookings go on days of their own from there.
    QDateTime base = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));

    IntakeStore() {
        database.transaction([&] {
            database.execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
            database.execute("INSERT INTO services (name, price, duration_minutes, category_id, is_active) VALUES "
                             "('Cut', 40, 30, 1, 1)");
            // The ids of the service, the customer and the staff are assumed, not read back, which
            // holds because each is inserted in order into a new database.
            service = 1;
            // The name and phone are the ones `page` sends as the consumer, so keep the two in
            // step.
            database.execute("INSERT INTO customers (name, phone) VALUES ('Ada Lane', '5550109999')");
            customer = 1;
            for (int s = 0; s < kStaff; ++s) {
                database.execute("INSERT INTO staff (name, pin, display_order) VALUES (?, ?, ?)",
                                 {"Stylist " + std::to_string(s), "p" + std::to_string(s), std::int64_t(s)});
                const std::int64_t id = s + 1;
                staff.push_back(id);
                // Every stylist works from minute 480 to 1200, 08:00 to 20:00, on all seven
                // weekdays, so a 10:00 booking falls within working hours whatever the date.
                for (int day = 1; day <= 7; ++day)
                    database.execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, "
                                     "created_at) VALUES (?, ?, 480, 1200, 0)",
                                     {id, std::int64_t(day)});
            }
            // A year of the book behind and ahead of today, 8 a day per stylist at most.
            const QDateTime from = base.addDays(-365);
            // Places 55 appointments a day, eight to an hour from 09:00, with the last seven at
            // 15:00. Appointment 63 is on day 1 at 10:00 with the stylist at index 7. With 20,000
            // appointments the last day is 363, counted from 365 days before `base`, well short of
            // the days `startOf` hands out.
            for (int i = 0; i < kAppointments; ++i) {
                const QDateTime at = from.addDays(i / 55).addSecs(3600 * (9 + (i % 55) / kStaff));
                database.execute("INSERT INTO appointments (customer_id, scheduled_at, status, end_at, device_id) VALUES "
                                 "(?, ?, 'scheduled', ?, 'primary')",
                                 {customer, at.toSecsSinceEpoch(), at.addSecs(1800).toSecsSinceEpoch()});
                // Uses `i + 1` as the appointment's id, so nothing may be inserted into that table
                // before this loop.
                database.execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order) "
                                 "VALUES (?, ?, ?, 0)",
                                 {std::int64_t(i + 1), service, staff[static_cast<std::size_t>(i % kStaff)]});
            }
        });
    }
    // Booking i: on its own day, from the day after the book ends, at 10:00, anyone free.
    QDateTime startOf(int i) const { return base.addDays(400 + i).addSecs(10 * 3600); }
    // Converts to UTC before adding the "Z": 10:00 in a zone two hours ahead becomes 08:00:00Z.
    // Adding the letter to the local time would move the booking.
    static std::string utc(const QDateTime& at) {
        return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + "Z";
    }
    // Builds the "created" intents of one round. The slots and `seq` are the same in every round;
    // only the booking id changes, such as "bench-2-0" for the first booking of round 2. Its
    // "bench-" prefix is what `booked` and `removeBooked` search for.
    std::vector<online_booking::BookingOutboxItem> page(int round) const {
        std::vector<online_booking::BookingOutboxItem> items;
        for (int i = 0; i < kIntents; ++i) {
            online_booking::BookingOutboxItem item;
            item.seq = i + 1;
            item.intent = "created";
            item.bookingId = "bench-" + std::to_string(round) + "-" + std::to_string(i);
            item.payload = {{"requestedStart", utc(startOf(i))},
                            {"requestedEnd", utc(startOf(i).addSecs(1800))},
                            {"services", nlohmann::ordered_json::array({{{"serviceId", service}, {"staffId", 0}}})},
                            {"consumer", {{"name", "Ada Lane"}, {"phone", "5550109999"}, {"phoneVerified", true}}},
                            {"deposit", {{"amountCents", 2000}, {"totalCents", 4000}, {"status", "held"}}}};
            items.push_back(std::move(item));
        }
        return items;
    }
    // Puts the store back to its seeded state, so the next round finds the same slots free. Seeded
    // appointments have no cloud booking id and stay. The notifications are cleared entirely, not
    // just those of the benchmark.
    void removeBooked() {
        database.transaction([&] {
            // The lines go first, because they are found through the appointments deleted next.
            database.execute("DELETE FROM appointment_services WHERE appointment_id IN (SELECT id FROM appointments WHERE "
                             "cloud_booking_id LIKE 'bench-%')");
            database.execute("DELETE FROM appointments WHERE cloud_booking_id LIKE 'bench-%'");
            database.execute("DELETE FROM app_notifications");
        });
    }
    std::int64_t booked() {
        const auto v = database.selectValue("SELECT COUNT(*) FROM appointments WHERE cloud_booking_id LIKE 'bench-%'");
        return v ? std::get<std::int64_t>(*v) : 0;
    }
};

// Times the applier alone: building the page, checking the result and cleaning up happen with the
// timer paused.
void BM_OnlineBookingPage(benchmark::State& state) {
    IntakeStore store;
    const online_booking::BookingIntentApplier applier("primary");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto items = store.page(++round);
        state.ResumeTiming();
        for (const auto& item : items)
            applier.apply(store.database, item);
        state.PauseTiming();
        // The result of `apply` is not looked at, so this count is what shows that the bookings
        // were made. Without it, a page of refused bookings would count as a fast one.
        if (store.booked() != kIntents)
            state.SkipWithError("not every booking was confirmed");
        store.removeBooked();
        state.ResumeTiming();
    }
}

// The floor: the rows a confirmation writes, one transaction per booking, the slot already known.
void BM_OnlineBookingRowsFloor(benchmark::State& state) {
    IntakeStore store;
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kIntents; ++i) {
            const std::string booking = "bench-" + std::to_string(round) + "-" + std::to_string(i);
            const QDateTime start = store.startOf(i);
            // One transaction per booking, not per page, because the cost of each commit is part
            // of the floor.
            store.database.transaction([&] {
                store.database.execute(
                    "INSERT INTO appointments (customer_id, scheduled_at, status, device_id, end_at, cloud_booking_id, "
                    "deposit_amount_cents, deposit_total_cents, deposit_status) VALUES (?, ?, 'scheduled', 'primary', ?, "
                    "?, 2000, 4000, 'held')",
                    {store.customer, start.toSecsSinceEpoch(), start.addSecs(1800).toSecsSinceEpoch(), booking});
                // Read before the next insert changes it; both the line and the notification refer
                // to this appointment.
                const auto id = store.database.selectValue("SELECT last_insert_rowid()");
                // The stylist is dealt out in turn, with no search for a free one. Each booking
                // has a day of its own, so no two share a slot.
                store.database.execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order, "
                                       "guest_index) VALUES (?, ?, ?, 0, 0)",
                                       {*id, store.service, store.staff[static_cast<std::size_t>(i % kStaff)]});
                store.database.execute(
                    "INSERT OR IGNORE INTO app_notifications (type, title, body, related_id, dedup_key, is_read, "
                    "created_at) VALUES ('booking_confirmed', 'Online booking confirmed', 'Ada Lane', ?, ?, 0, ?)",
                    {*id, booking, QDateTime::currentSecsSinceEpoch()});
            });
        }
        // Cleaning up stays out of the time, as in `BM_OnlineBookingPage`, and frees the slots for
        // the next round.
        state.PauseTiming();
        store.removeBooked();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_OnlineBookingPage)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(10));
// Keep the unit and the number of runs equal to the line above, so the two results can be read
// side by side.
BENCHMARK(BM_OnlineBookingRowsFloor)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(10));
