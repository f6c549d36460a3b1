// The booking request inbox on the primary. The pending list over 200 pending and 500 closed requests,
// beside its floor: the same rows read in one statement and written as the same JSON. An accept on a
// book of 20,000 appointments, beside the same appointment written through the appointment book's own
// merchant booking. Both through the route handler on this thread: no transport time is counted.

#include "core/appointments/appointment_merchant_operations.h"
#include "core/booking/booking_items.h"
#include "core/database/app_database.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/route_deps.h"
#include "core/online_booking/booking_requests_handler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "support/smoke.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

using namespace glimmerpad;

namespace {

// Seeds a temporary database with one service, one customer, eight stylists and a book of chosen
// size, then times the booking request routes against direct work on the same data. InboxStore
// owns the database, the action token and the router; request() plants a row in booking_requests
// and send() drives a route to its answer. The list pair only reads inside its loops, while the
// accept pair moves on a day per iteration, because a slot once booked is no longer free.
const int kPending = bench::sized(200, 4);
const int kClosed = bench::sized(500, 4);
const int kBookAppointments = bench::sized(20'000, 200);
constexpr int kInboxStaff = 8;

// Member order matters: the database path comes from dir, and the router is mounted on pointers to
// database and tokens. Destruction runs in reverse, so the router goes first and the directory is
// removed only after the database has closed.
struct InboxStore {
    QTemporaryDir dir;
    db::AppDatabase database{{dir.filePath("glimmerpad.db"), false}};
    network::ActionTokenService tokens;
    std::string token;
    network::Router router;
    std::vector<std::int64_t> staff;
    QDateTime base = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
    int made = 0;

    explicit InboxStore(int appointments) {
        token = tokens.mint({network::Permission::manageBookingRequests}, true, 1, std::chrono::hours(12)).token;
        // One transaction spares a commit per row. The statements write ids as literals or as a
        // loop index plus one, so they count on a fresh database that numbers its rows from 1.
        database.transaction([&] {
            database.execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
            database.execute("INSERT INTO services (name, price, duration_minutes, category_id, is_active) VALUES "
                             "('Cut', 40, 30, 1, 1)");
            database.execute("INSERT INTO customers (name, phone) VALUES ('Ada Lane', '5550109999')");
            for (int s = 0; s < kInboxStaff; ++s) {
                database.execute("INSERT INTO staff (name, pin, display_order) VALUES (?, ?, ?)",
                                 {"Stylist " + std::to_string(s), "p" + std::to_string(s), std::int64_t(s)});
                staff.push_back(s + 1);
                // Minutes 480 to 1200 are 08:00 to 20:00 on seven weekdays, so the 10:00 requests
                // fall inside working hours whatever weekday they land on.
                for (int day = 1; day <= 7; ++day)
                    database.execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, "
                                     "created_at) VALUES (?, ?, 480, 1200, 0)",
                                     {std::int64_t(s + 1), std::int64_t(day)});
            }
            const QDateTime from = base.addDays(-365);
            for (int i = 0; i < appointments; ++i) {
                // 55 appointments a day, eight to an hour from 09:00. Appointment 54 is on day 0
                // at 9 + 54 / 8 = 15:00, and 55 opens day 1 at 09:00. Eight consecutive values of
                // i give eight different stylists, so nobody is booked twice in one hour. With
                // 20,000 the last day is 19,999 / 55 = 363, two days before base.
                const QDateTime at = from.addDays(i / 55).addSecs(3600 * (9 + (i % 55) / kInboxStaff));
                database.execute("INSERT INTO appointments (customer_id, scheduled_at, status, end_at, device_id) VALUES "
                                 "(1, ?, 'scheduled', ?, 'primary')",
                                 {at.toSecsSinceEpoch(), at.addSecs(1800).toSecsSinceEpoch()});
                database.execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order) "
                                 "VALUES (?, 1, ?, 0)",
                                 {std::int64_t(i + 1), staff[static_cast<std::size_t>(i % kInboxStaff)]});
            }
        });
        network::RouteDeps deps;
        deps.database = &database;
        deps.actionTokens = &tokens;
        deps.deviceId = "primary";
        router.mount<online_booking::BookingRequestsHandler>(deps);
    }
    // A request on a day of its own beyond the book, at 10:00 with stylist `staffIndex`.
    std::int64_t request(const std::string& status, int day, int staffIndex) {
        // The seeded book ends before base, so day 400 and later is empty until a benchmark fills
        // it. Day 3 with staffIndex 3 gives 10:00 to 10:30, 403 days after base, with staff id 4.
        const QDateTime start = base.addDays(400 + day).addSecs(10 * 3600);
        booking::BookingServiceItem line;
        line.serviceId = 1;
        line.staffId = staff[static_cast<std::size_t>(staffIndex % kInboxStaff)];
        database.execute("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, services_json, "
                         "customer_name, customer_phone, status, created_at) VALUES (?, ?, ?, ?, 'Ada Lane', "
                         "'5550109999', ?, ?)",
                         {"bench-" + std::to_string(++made), start.toSecsSinceEpoch(), start.addSecs(1800).toSecsSinceEpoch(),
                          booking::encodeBookingServices({line}), status, QDateTime::currentSecsSinceEpoch()});
        // This must directly follow the insert on the same connection, since another insert in
        // between would change the id returned.
        return std::get<std::int64_t>(*database.selectValue("SELECT last_insert_rowid()"));
    }
    network::HttpResponse send(const std::string& method, const std::string& path, const std::string& body = {}) {
        network::HttpRequest q;
        q.method = method;
        q.path = path;
        q.body = body;
        q.headers.set("X-Action-Token", token);
        std::optional<network::HttpResponse> answer;
        // The lambda captures nothing and takes references instead, so the coroutine depends on no
        // closure. The references stay valid because send() does not return until the answer is
        // filled.
        auto run = [](network::Router& r, network::HttpRequest& request,
                      std::optional<network::HttpResponse>& out) -> QCoro::Task<> { out = co_await r.handle(request); };
        auto task = run(router, q, answer);
        // A handler that finishes without suspending has already filled the answer, and the loop
        // is skipped. Otherwise the coroutine needs this thread's event loop to resume, so events
        // are pumped here rather than blocking.
        while (!answer)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return std::move(*answer);
    }
};

void BM_BookingRequestList(benchmark::State& state) {
    InboxStore store(0);
    for (int i = 0; i < kPending; ++i)
        store.request("pending", i, i);
    // Odd i are accepted and even i rejected, 250 of each out of 500, on the days after the last
    // pending one. They are rows the list has to leave out.
    for (int i = 0; i < kClosed; ++i)
        store.request(i % 2 ? "accepted" : "rejected", kPending + i, i);
    for (auto _ : state) {
        const network::HttpResponse r = store.send("GET", "/api/booking-requests");
        // The size check catches both a lost pending request and a closed one that slipped in.
        if (r.status != 200 || nlohmann::json::parse(r.body).size() != static_cast<std::size_t>(kPending))
            state.SkipWithError("the list is not the pending requests");
        benchmark::DoNotOptimize(r.body.data());
    }
}

// The floor: the pending rows in one statement with their names, written as the same members.
void BM_BookingRequestListFloor(benchmark::State& state) {
    // Same rows as the route's benchmark, so the two differ only in how the list is produced.
    InboxStore store(0);
    for (int i = 0; i < kPending; ++i)
        store.request("pending", i, i);
    for (int i = 0; i < kClosed; ++i)
        store.request(i % 2 ? "accepted" : "rejected", kPending + i, i);
    for (auto _ : state) {
        // Names are read once per pass and looked up by id, which avoids a staff query per request
        // line. One service name is enough because request() writes service 1 throughout.
        std::map<std::int64_t, std::string> names;
        for (const auto& row : store.database.select("SELECT id, name FROM staff"))
            names[std::get<std::int64_t>(row[0])] = std::get<std::string>(row[1]);
        const std::string service = std::get<std::string>(*store.database.selectValue("SELECT name FROM services WHERE id = 1"));
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto& row : store.database.bookingRequests().select(db::Where("status = 'pending'"),
                                                                      "ORDER BY requested_start ASC, id ASC")) {
            nlohmann::ordered_json services = nlohmann::ordered_json::array();
            for (const auto& line : booking::decodeBookingServices(row.servicesJson))
                services.push_back({{"serviceId", line.serviceId}, {"staffId", line.staffId}, {"sortOrder", line.sortOrder},
                                    {"guestIndex", line.guestIndex}, {"serviceName", service},
                                    {"staffName", names[line.staffId]}});
            // ordered_json keeps insertion order, so the order of these assignments is the order
            // in the output. Members that are the same for all seeded requests are written as
            // constants: party size 1, no guests, false flags and nulls.
            nlohmann::ordered_json j;
            j["id"] = row.id;
            j["cloudBookingId"] = row.cloudBookingId;
            j["requestedStart"] = row.requestedStart.storedSeconds();
            j["requestedEnd"] = row.requestedEnd.storedSeconds();
            j["timezone"] = row.timezone;
            j["services"] = services;
            j["partySize"] = 1;
            j["guests"] = nlohmann::ordered_json::array();
            // Dereferenced without a check, which holds because request() fills in the name and
            // phone of the rows it inserts.
            j["customerName"] = *row.customerName;
            j["customerPhone"] = *row.customerPhone;
            j["customerEmail"] = nullptr;
            j["status"] = row.status;
            j["hasConflict"] = row.hasConflict;
            for (const char* flag : {"isReschedule", "partyEdited", "staffChanges", "storeChoicesKept", "legacyReschedule",
                                     "autoDeclined"})
                j[flag] = false;
            for (const char* none : {"appointmentId", "originalStart", "originalEnd", "depositAmountCents",
                                     "depositTotalCents", "depositStatus"})
                j[none] = nullptr;
            out.push_back(std::move(j));
        }
        const std::string body = out.dump();
        benchmark::DoNotOptimize(body.data());
    }
}

void BM_BookingRequestAccept(benchmark::State& state) {
    InboxStore store(kBookAppointments);
    int day = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++day;
        // Inserted with the clock stopped, so only the accept is timed. The new day gives each
        // request a slot that no earlier iteration has taken.
        const std::int64_t id = store.request("pending", day, day);
        state.ResumeTiming();
        const network::HttpResponse r =
            store.send("POST", "/api/booking-requests/" + std::to_string(id) + "/accept", R"({"force":false})");
        if (r.status != 200)
            state.SkipWithError(("the accept answered " + r.body).c_str());
    }
}

// The floor: the same appointment (one line, its stylist free, the customer known) booked through the
// appointment book's merchant booking, which checks and writes it in one transaction.
void BM_BookingRequestAcceptFloor(benchmark::State& state) {
    InboxStore store(kBookAppointments);
    network::RouteDeps deps;
    deps.database = &store.database;
    deps.deviceId = "primary";
    network::AppointmentMerchantOperations book(deps);
    int day = 0;
    for (auto _ : state) {
        ++day;
        network::MerchantCreateRequest request;
        // This callback and the two schedule ones below answer with constants, so the floor spends
        // no queries on them; the seeded stylists do work at 10:00. The customer is the seeded row
        // with id 1.
        request.canProvide = [](std::int64_t, std::int64_t) { return true; };
        request.resolveCustomer = [] { return std::optional<std::int64_t>(1); };
        request.deviceId = "primary";
        request.hasScheduleAt = [](std::int64_t, const QDateTime&) { return true; };
        request.offShiftAt = [](std::int64_t, const QDateTime&) { return false; };
        request.lines = {network::MerchantLine{1, store.staff[static_cast<std::size_t>(day % kInboxStaff)]}};
        // Same slot formula as request(), with day again starting at 1, so iteration n books the
        // same time and stylist as iteration n of the accept benchmark, in a store of its own.
        request.start = store.base.addDays(400 + day).addSecs(10 * 3600);
        const auto made = book.createForMerchant(request);
        if (!made.appointmentId)
            state.SkipWithError(("the booking was refused: " + made.refusal.value_or("")).c_str());
    }
}

} // namespace

BENCHMARK(BM_BookingRequestList)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));
BENCHMARK(BM_BookingRequestListFloor)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));
// Accepts add to the book as they run, so a fixed iteration count, equal for both benchmarks,
// keeps the two books growing alike.
BENCHMARK(BM_BookingRequestAccept)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(50));
BENCHMARK(BM_BookingRequestAcceptFloor)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(50));
