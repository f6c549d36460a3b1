// The customer routes of a large store through the whole pipeline as the program builds it: the
// directory the customers screen loads at once (every customer with its membership figures, next
// appointment and alert count) and the search the desk's pickers run on every keystroke.

#include "support/pipeline_driver.h"
#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad;
using namespace glimmerpad::network;

namespace {

// Times two read-only customer routes against one seeded store. The store is written to a
// temporary file, a host and its pipeline are built over it, and a LAN token is minted for the
// requests. Both benchmarks reach that server through one shared accessor, so the costly seeding
// happens once, on first use and before the timed loop. The phones drawn while seeding are kept,
// because the search benchmark cuts its queries from them.
const int kCustomers = bench::sized(20'000, 60);
const int kAlertNotes = bench::sized(5'000, 15);
const int kPlainNotes = bench::sized(10'000, 30);
const int kUpcomingAppointments = bench::sized(2'000, 6);

// The code below indexes these arrays with the literals 20 and 18. Removing a name without
// lowering its literal would read past the end, and an added name stays unused until the literal
// is raised.
const char* const kFirstNames[] = {"Ann", "Bea", "Cleo", "Dana", "Eve", "Fay", "Gia", "Hana", "Iris", "Jade",
                                   "Kim", "Lena", "Mia", "Nora", "Olga", "Pia", "Quinn", "Rosa", "Sara", "Tess"};
const char* const kLastNames[] = {"Lee", "Chen", "Wong", "Park", "Smith", "Garcia", "Nguyen", "Kim", "Brown",
                                  "Lopez", "Tran", "Hall", "Young", "King", "Wright", "Scott", "Green", "Baker"};

// A store file with the customers, their notes, tiers and the coming weeks' appointments.
struct CustomerBenchStore {
    // Must stay ahead of the database: members are destroyed in reverse order, so the file is
    // closed before its directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<db::AppDatabase> database;
    std::vector<std::string> phones;

    CustomerBenchStore() {
        database = std::make_unique<db::AppDatabase>(db::AppDatabase::Options{dir.filePath("glimmerpad.db"), false});
        database->connection();
        // The fixed seed repeats the same draws on every run, while the timestamps still move with
        // the current time.
        std::mt19937 random(42);
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        database->transaction([&] {
            database->execute("INSERT INTO membership_tiers (name, min_spend, discount_rate) VALUES ('Silver', 200, "
                              "0.05), ('Gold', 500, 0.1), ('VIP', 2000, 0.15)");
            database->execute("INSERT INTO staff (name, pin) VALUES ('Mia', 'bench-pin')");
            database->execute("INSERT INTO services (name, price, category_id) VALUES ('Cut', 40, 1)");
            for (int i = 0; i < kCustomers; ++i) {
                // The random part lies between 1,000,000 and 9,999,999, so a phone always has ten
                // digits. The search queries rely on that when they split it 3-3-4.
                const std::string phone = "555" + std::to_string(1'000'000 + static_cast<int>(random() % 9'000'000));
                phones.push_back(phone);
                // The trailing index keeps names distinct, since 20 × 18 name pairs are far fewer
                // than the customers at full size. It also gives the numeric searches something to
                // match.
                const std::string name = std::string(kFirstNames[random() % 20]) + " " + kLastNames[random() % 18] +
                                         " " + std::to_string(i);
                // Spend falls between 0 and 2,999.99, so customers land on both sides of each tier
                // threshold (200, 500 and 2,000). Every seventh one, starting with the first, also
                // carries the vip tag.
                database->execute("INSERT INTO customers (name, phone, email, tags, created_at, updated_at, "
                                  "total_spend, visit_count, points_balance, store_credit, last_visit_at) VALUES "
                                  "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                  {name, phone, "c" + std::to_string(i) + "@mail.example",
                                   std::string(i % 7 == 0 ? R"(["vip","regular"])" : R"(["regular"])"),
                                   now - 86400 * static_cast<std::int64_t>(random() % 900), now - (i % 5000),
                                   static_cast<double>(random() % 300'000) / 100.0,
                                   static_cast<std::int64_t>(random() % 60), static_cast<std::int64_t>(random() % 3000),
                                   static_cast<double>(random() % 5000) / 100.0, now - 86400 * (i % 200)});
            }
            const char* const alertTypes[] = {"allergy", "blacklist", "general", "preference"};
            // The first kAlertNotes notes are the alerts, a quarter of them of each type. Allergy
            // and blacklist stay unpinned, whereas general and preference are pinned, and only
            // that pin sets them apart from the plain notes that follow.
            for (int i = 0; i < kAlertNotes + kPlainNotes; ++i) {
                const bool alert = i < kAlertNotes;
                const std::string type = alert ? alertTypes[i % 4] : (i % 2 ? "general" : "preference");
                database->execute("INSERT INTO customer_notes (customer_id, content, note_type, is_pinned, "
                                  "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
                                  {static_cast<std::int64_t>(1 + random() % kCustomers),
                                   "Note " + std::to_string(i) + " about the customer's visit", type,
                                   std::int64_t{alert && i % 4 >= 2 ? 1 : 0}, now - i, now - i});
            }
            // Appointments start 1 to 500 hours from now, so none is already past when seeded.
            // Every tenth is cancelled.
            for (int i = 0; i < kUpcomingAppointments; ++i) {
                database->execute("INSERT INTO appointments (customer_id, scheduled_at, status) VALUES (?, ?, ?)",
                                  {static_cast<std::int64_t>(1 + random() % kCustomers),
                                   now + 3600 * static_cast<std::int64_t>(1 + random() % 500),
                                   std::string(i % 10 ? "scheduled" : "cancelled")});
                // last_insert_rowid() here means the appointment just written, so no other insert
                // may come between. Indexes divisible by 10 give a cancelled appointment that also
                // has a guest.
                if (i % 5 == 0)
                    database->execute("INSERT INTO appointment_guests (appointment_id, guest_index, customer_id) "
                                      "VALUES (last_insert_rowid(), 1, ?)",
                                      {static_cast<std::int64_t>(1 + random() % kCustomers)});
            }
        });
    }
};

// The store's server as the program builds it, with a device's LAN session.
struct CustomerBenchServer {
    // The member order matters: the host works on this store's database and the pipeline on the
    // host's dependencies, so destruction in reverse order takes down the users first.
    CustomerBenchStore store;
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<ApiServerHost> host;
    std::shared_ptr<Pipeline> pipeline;
    std::string lan;

    CustomerBenchServer() {
        ApiServerOptions options;
        options.dataDirectory = store.dir.path();
        options.obsLogger = obs::ObsLogger::open(store.dir.path(), prefs, "dev-bench");
        host = std::make_unique<ApiServerHost>(*store.database, options);
        pipeline = buildPipeline(host->server().deps());
        lan = host->lanAuth().mintSession("bench-device").token;
    }

    // The query is passed on as given, so callers must percent-encode it themselves.
    HttpResponse get(const std::string& path, const std::string& query = {}) {
        HttpRequest request;
        request.method = "GET";
        request.path = path;
        request.query = query;
        request.headers.set("Authorization", "Bearer " + lan);
        request.remoteAddress = "192.168.1.20";
        return bench::handleThroughPipeline(*pipeline, request);
    }
};

CustomerBenchServer& customerBenchServer() {
    // A function-local static is built on the first call, so whichever benchmark runs first pays
    // for the seeding, outside its measured loop.
    static CustomerBenchServer server;
    return server;
}

// The whole directory: 20,000 customers, 5,000 alert notes among 15,000 notes.
void BM_CustomerDirectory(benchmark::State& state) {
    CustomerBenchServer& server = customerBenchServer();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const HttpResponse reply = server.get("/api/customers/membership");
        if (reply.status != 200) {
            state.SkipWithError("the directory was not answered");
            return;
        }
        bytes = reply.body.size();
    }
    state.counters["customers"] = kCustomers;
    state.counters["alertNotes"] = kAlertNotes;
    state.counters["replyKB"] = static_cast<double>(bytes) / 1024.0;
}

// What staff type into a picker: a first name, a surname, a whole name, a phone's first digits, the
// last four and a whole number as written, in turn.
void BM_CustomerSearch(benchmark::State& state) {
    CustomerBenchServer& server = customerBenchServer();
    std::vector<std::string> queries;
    for (int i = 0; i < 50; ++i) {
        // The step of 397 spreads the picks over the table: i = 49 takes phone 19,453 of 20,000.
        // The modulo matters for smaller stores, where the product runs past the end.
        const std::string& phone = server.store.phones[static_cast<std::size_t>(i * 397 % kCustomers)];
        switch (i % 6) {
        case 0: queries.push_back(std::string("q=") + kFirstNames[i % 20] + "%20" + kLastNames[i % 18]); break;
        // Names end in their index, so a number such as 311 (i = 1) can match a name.
        case 1: queries.push_back("q=" + std::to_string(i * 311 % kCustomers)); break;
        case 2: queries.push_back("q=" + phone.substr(0, 6)); break;
        case 3: queries.push_back("q=" + phone.substr(6)); break;
        // For the phone 5551234567 this sends 1 (555) 123-4567, with the spaces encoded as %20.
        case 4: queries.push_back("q=1%20(" + phone.substr(0, 3) + ")%20" + phone.substr(3, 3) + "-" + phone.substr(6)); break;
        default: queries.push_back(std::string("q=") + kLastNames[i % 18] + "%20" + std::to_string(i)); break;
        }
    }
    std::vector<double> millis;
    std::size_t next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The 50 queries are reused in order, so 600 iterations go round them twelve times.
        // Building the request counts towards the time as well.
        const HttpResponse reply = server.get("/api/customers", queries[next++ % queries.size()]);
        millis.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (reply.status != 200) {
            state.SkipWithError("a search was not answered");
            return;
        }
    }
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    bench::reportTail(state, millis, 99);
    state.counters["customers"] = kCustomers;
}

} // namespace

BENCHMARK(BM_CustomerDirectory)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(10));
BENCHMARK(BM_CustomerSearch)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(600));
