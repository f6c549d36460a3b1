// The appointment book on a busy store: 20,000 appointments over 250 days (80 a day, one or two lines
// each, some parties and room holds), twelve staff. Hydrating a day range of 500 appointments into
// their JSON, and booking one through the whole pipeline with its staff and room checks (most tries
// land on a busy technician and are refused 409; both run every check). Reports the 99th percentile
// of the timed bookings as "p99_ms", and of the written and the refused ones apart.

#include "support/pipeline_driver.h"
#include "core/appointments/appointment_read_model.h"
#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad;

namespace {

// Fills a database file with a book drawn from a fixed random seed, and measures it from two
// sides, each with a store of its own. One benchmark selects a run of appointment rows once and
// times turning them into JSON. The other sends booking requests through the server's pipeline and
// sorts the times by whether the answer was 201 or 409. Bookings that succeed stay in the store,
// so the book grows fuller as the rounds go on.
const int kApptBenchDays = glimmerpad::bench::sized(250, 4);
const int kApptBenchPerDay = glimmerpad::bench::sized(80, 10);
const int kApptBenchToday = glimmerpad::bench::sized(200, 2); // days before it are history, the rest still to come

// Holds the row ids that the random draws pick from. services and minutes run in parallel:
// minutes[i] belongs to services[i].
struct ApptBenchCatalog {
    std::vector<std::int64_t> staff, services, customers, rooms;
    std::vector<std::int64_t> minutes; // per service
    QDate firstDay;
};

std::int64_t apptBenchLastId(db::AppDatabase& store) {
    // SQLite keeps this value per connection and replaces it at the next insert into a rowid
    // table, so it must be read directly after the insert whose id is wanted.
    return std::get<std::int64_t>(*store.selectValue("SELECT last_insert_rowid()"));
}

ApptBenchCatalog apptBenchStore(db::AppDatabase& store) {
    ApptBenchCatalog c;
    // The fixed seed gives the same picks in every run; only the dates move, because the first day
    // is counted back from today.
    std::mt19937 random(34);
    c.firstDay = QDate::currentDate().addDays(-kApptBenchToday);
    // One transaction for the whole book means one commit instead of one for each of the many
    // thousand inserts.
    store.transaction([&] {
        store.execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
        const std::int64_t category = apptBenchLastId(store);
        for (int i = 0; i < 12; ++i) {
            store.execute("INSERT INTO staff (name, pin, display_order) VALUES (?, ?, ?)",
                          {"Staff " + std::to_string(i), "pin-" + std::to_string(i), std::int64_t{i}});
            c.staff.push_back(apptBenchLastId(store));
        }
        for (int i = 0; i < 20; ++i) {
            // The lengths cycle through 30, 45, 60, 75 and 90 minutes.
            const std::int64_t minutes = 30 + 15 * (i % 5);
            store.execute("INSERT INTO services (name, price, category_id, estimated_minutes, duration_minutes, "
                          "extra_times_json) VALUES (?, 50, ?, ?, ?, ?)",
                          {"Service " + std::to_string(i), category, minutes, minutes,
                           i % 4 == 0 ? db::SqlValue(std::string(R"([{"kind":"processing","durationMinutes":15}])"))
                                      : db::SqlValue(nullptr)});
            c.services.push_back(apptBenchLastId(store));
            // Every fourth service also has 15 minutes of processing, which its entry here
            // includes: service 4 has 90 + 15 = 105. The appointment ends below are worked out
            // from this full length.
            c.minutes.push_back(minutes + (i % 4 == 0 ? 15 : 0));
        }
        for (int i = 0; i < 500; ++i) {
            store.execute("INSERT INTO customers (name) VALUES (?)", {"Customer " + std::to_string(i)});
            c.customers.push_back(apptBenchLastId(store));
        }
        for (int i = 0; i < 3; ++i) {
            store.execute("INSERT INTO resources (name, type, capacity, created_at) VALUES (?, 'room', 1, 0)",
                          {"Room " + std::to_string(i)});
            c.rooms.push_back(apptBenchLastId(store));
        }
        for (int day = 0; day < kApptBenchDays; ++day) {
            // Day 0 is the oldest. At full size days 0 to 199 are completed, and day 200, which is
            // today, is the first scheduled one.
            const std::string status = day < kApptBenchToday ? "completed" : "scheduled";
            for (int n = 0; n < kApptBenchPerDay; ++n) {
                // Starts fall on a quarter hour from 08:00 to 18:45.
                const QDateTime start(c.firstDay.addDays(day), QTime(8 + static_cast<int>(random() % 11), 15 * static_cast<int>(random() % 4)),
                                      Qt::LocalTime);
                const int lines = 1 + static_cast<int>(random() % 2);
                const bool party = random() % 10 == 0;
                std::vector<std::size_t> picked;
                std::int64_t minutes = 0;
                for (int l = 0; l < lines; ++l) {
                    picked.push_back(random() % c.services.size());
                    // A party's lines run side by side, so the longest sets the length; for one
                    // customer they follow each other and add up. Lines of 45 and 105 minutes make
                    // 105 for a party and 150 otherwise.
                    minutes = party ? std::max(minutes, c.minutes[picked.back()]) : minutes + c.minutes[picked.back()];
                }
                const auto customer = c.customers[random() % c.customers.size()];
                store.execute("INSERT INTO appointments (customer_id, scheduled_at, end_at, status, device_id) VALUES (?, ?, ?, ?, "
                              "'primary')",
                              {customer, start.toSecsSinceEpoch(), start.toSecsSinceEpoch() + minutes * 60, status});
                const std::int64_t id = apptBenchLastId(store);
                for (int l = 0; l < lines; ++l)
                    store.execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order, "
                                  "guest_index) VALUES (?, ?, ?, ?, ?)",
                                  {id, c.services[picked[static_cast<std::size_t>(l)]], c.staff[random() % c.staff.size()],
                                   std::int64_t{l}, std::int64_t{party ? l : 0}});
                if (party)
                    store.execute("INSERT INTO appointment_guests (appointment_id, guest_index, customer_id) VALUES (?, 1, ?)",
                                  {id, c.customers[random() % c.customers.size()]});
                // About one appointment in five holds a room for its whole span. The rows are
                // written directly, with no check for overlaps.
                if (random() % 5 == 0)
                    store.execute("INSERT INTO appointment_resources (appointment_id, resource_id, start_at, end_at) "
                                  "VALUES (?, ?, ?, ?)",
                                  {id, c.rooms[random() % c.rooms.size()], start.toSecsSinceEpoch(),
                                   start.toSecsSinceEpoch() + minutes * 60});
            }
        }
    });
    return c;
}

} // namespace

// 500 appointments of a run of days, read with their lines, guests and resources into their JSON.
static void BM_HydrateAppointments(benchmark::State& state) {
    // Declared before the store, so the directory is removed only after the store has been
    // destroyed.
    QTemporaryDir dir;
    db::AppDatabase store({dir.filePath(QStringLiteral("glimmerpad.db")), false});
    store.connection();
    apptBenchStore(store);
    // The rows are selected once, outside the timing. At 80 a day, skipping 8,000 starts the run
    // 100 days into the book, and 500 rows cover a little over six days.
    const auto rows = store.appointments().selectAll("ORDER BY scheduled_at LIMIT " + std::to_string(state.range(0)) +
                                                     " OFFSET " + std::to_string(glimmerpad::bench::sized(8000, 10)));
    const network::AppointmentServices services;
    for (auto _ : state) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        // The hydrating of all rows and the writing of each into JSON are timed as one.
        for (const auto& h : network::hydrateAppointments(store, rows, services))
            out.push_back(network::appointmentToJson(h));
        benchmark::DoNotOptimize(out);
    }
    state.counters["appointments"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_HydrateAppointments)->Arg(glimmerpad::bench::sized(500, 10))->Unit(benchmark::kMillisecond);

// POST /api/appointments of one or two lines at a random time still to come.
static void BM_CreateAppointmentOnABusyBook(benchmark::State& state) {
    QTemporaryDir dir;
    db::AppDatabase store({dir.filePath(QStringLiteral("glimmerpad.db")), false});
    store.connection();
    const ApptBenchCatalog c = apptBenchStore(store);
    // Every fifth service is tied to a room, so that booking it involves the rooms too: at 20
    // services and 3 rooms, services 0, 5, 10 and 15 get rooms 0, 1, 2 and 0.
    for (std::size_t i = 0; i < c.services.size(); i += 5)
        store.execute("INSERT INTO service_resources (service_id, resource_id) VALUES (?, ?)",
                      {c.services[i], c.rooms[(i / 5) % c.rooms.size()]});

    device::InMemoryDevicePreferences prefs;
    network::ApiServerOptions options;
    options.dataDirectory = dir.path();
    options.obsLogger = obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
    network::ApiServerHost host(store, options);
    auto pipeline = network::buildPipeline(host.server().deps());
    const std::string lan = host.lanAuth().mintSession("bench-device").token;

    std::mt19937 random(7);
    // The times are kept one by one, since percentiles cannot be had from a sum.
    std::vector<double> millis, bookedMillis, refusedMillis;
    std::int64_t booked = 0, refused = 0;
    std::string failure;
    for (auto _ : state) {
        state.PauseTiming();
        // The day is drawn from today and the 49 after it, which at full size are just the days
        // the book holds as scheduled. Starts lie between 09:00 and 17:55 in steps of five
        // minutes, so many fall between the quarter hours of the book.
        const QDateTime start(c.firstDay.addDays(kApptBenchToday + static_cast<int>(random() % 50)),
                              QTime(9 + static_cast<int>(random() % 9), 5 * static_cast<int>(random() % 12)), Qt::LocalTime);
        nlohmann::json lines = nlohmann::json::array();
        for (int l = 0, n = 1 + static_cast<int>(random() % 2); l < n; ++l)
            lines.push_back({{"serviceId", c.services[random() % c.services.size()]}, {"staffId", c.staff[random() % c.staff.size()]}});
        network::HttpRequest request;
        request.method = "POST";
        request.path = "/api/appointments";
        request.headers.set("Authorization", "Bearer " + lan);
        request.body = nlohmann::json{{"customerId", c.customers[random() % c.customers.size()]},
                                      {"scheduledAt", start.toString(Qt::ISODate).toStdString()},
                                      {"services", lines}}
                           .dump();
        state.ResumeTiming();
        // This clock starts after ResumeTiming and stops right after the answer, so neither
        // building the request nor sorting the result enters the percentiles.
        const auto begin = std::chrono::steady_clock::now();
        const network::HttpResponse answer = glimmerpad::bench::handleThroughPipeline(*pipeline, request);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        millis.push_back(took);
        if (answer.status == 201) {
            ++booked;
            bookedMillis.push_back(took);
        } else if (answer.status == 409) {
            ++refused;
            refusedMillis.push_back(took);
        }
        else if (failure.empty())
            failure = std::to_string(answer.status) + " " + answer.body.substr(0, 200);
    }
    if (!failure.empty()) {
        failure = "a booking was answered neither 201 nor 409: " + failure;
        state.SkipWithError(failure.c_str());
        return;
    }
    glimmerpad::bench::reportTail(state, millis, 99);
    state.counters["p50_ms"] = glimmerpad::bench::percentileMillis(millis, 50);
    // A booking commits its rows (the file's journal is synced to disk); a refusal writes nothing, so
    // the two show the checks apart from the disk.
    if (!bookedMillis.empty())
        glimmerpad::bench::reportTail(state, bookedMillis, 99, "booked_");
    if (!refusedMillis.empty())
        glimmerpad::bench::reportTail(state, refusedMillis, 99, "refused_");
    state.counters["booked"] = static_cast<double>(booked);
    state.counters["refused"] = static_cast<double>(refused);
}
// The fixed number of rounds also fixes how many bookings are tried, and so how full the book can
// get.
BENCHMARK(BM_CreateAppointmentOnABusyBook)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(500));
