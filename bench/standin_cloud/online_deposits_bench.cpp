// The online deposit list of a store with 100 online bookings, each with its appointment, customer,
// service line and guest, a third of them credited at checkout.
// - Enriching 100 deposits beside its floor: the same statements, with their values, run alone.
// - GET /api/online-deposits of 100 deposits over the in-process stand-in cloud, beside its floor: the
//   stand-in's list call over loopback plus that enrichment.
// Reported: the statements per enrichment and the ratio of each case to its floor.

#include "support/await_task.h"
#include "support/smoke.h"

#include "core/database/app_database.h"
#include "core/deposits/deposit_enricher.h"
#include "core/deposits/online_deposits_handler.h"
#include "core/network/http/http_types.h"
#include "core/network/http/router.h"
#include "core/network/server/action_tokens.h"
#include "core/online_booking/booking_deposits_client.h"
#include "core/utils/json_sink.h"
#include "standin_cloud/deposits/deposits_module.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/standin_server.h"
#include "standin_cloud/standin_modules.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimeZone>

#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>

namespace {

using namespace glimmerpad;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The statements a store runs while it lives, each with its values written in.
class ExpandedTrace {
public:
    // SQLite keeps one trace callback per connection, so this takes the place of one already set
    // on the handle. The callback is given this object's address, so the object must stay where it
    // is while it is registered.
    explicit ExpandedTrace(db::AppDatabase& db) : handle_(db.connection().database().getHandle()) {
        sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &ExpandedTrace::record, this);
    }
    // A zero mask with a null callback turns the tracing off. Without it, the next statement on
    // the connection would be recorded into a destroyed object.
    ~ExpandedTrace() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
    // Holds the statements in the order they start; one that runs twice is listed twice, so a
    // replay repeats it too.
    std::vector<std::string> statements;

private:
    // SQLite calls this as a statement starts, with the context pointer given at registration and
    // the prepared statement. The text is expanded here because the bound values are in place at
    // that moment. sqlite3_expanded_sql returns null when it runs out of memory or the text
    // exceeds the length limit, and such a statement is left out. The text belongs to the caller,
    // hence sqlite3_free once it is copied.
    static int record(unsigned, void* self, void* stmt, void*) {
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        if (sql) {
            static_cast<ExpandedTrace*>(self)->statements.emplace_back(sql);
            sqlite3_free(sql);
        }
        return 0;
    }
    sqlite3* handle_;
};

// Builds the deposit whose bookingId equals the cloud_booking_id that DepositStore gives
// appointment i; that shared "bk-" text ties the two lists together.
online_booking::OnlineDeposit depositOf(int i) {
    online_booking::OnlineDeposit d;
    d.id = "dep-" + std::to_string(i);
    d.kind = "booking_deposit";
    d.bookingId = "bk-" + std::to_string(i);
    // Follows the store's own cycle of three: 0, 3, 6 are captured, and those are the bookings
    // DepositStore gives an online_deposit payment; 1, 4, 7 are retained and 2, 5, 8
    // refund_failed.
    d.status = i % 3 == 0 ? "captured" : i % 3 == 1 ? "retained" : "refund_failed";
    d.amountCents = 2500;
    d.remainingCents = 2500;
    d.capturedAmountCents = 2500;
    d.refundableCents = 2500;
    d.currency = "USD";
    // The times are one second apart, so no two deposits share one: deposit 5 is created 5,000 ms
    // after deposit 0.
    d.createdAt = QDateTime::fromMSecsSinceEpoch(1741766400000 + i * 1000LL, QTimeZone::utc());
    d.updatedAt = d.createdAt;
    return d;
}

// The device's side of the benchmark: an in-memory database of bookings and the action tokens a
// request needs. gatewayDeps hands out plain pointers to both, so a store must outlive the gateway
// or handler made from it.
struct DepositStore {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    network::ActionTokenService tokens;
    // Minted from the member above, so tokens has to stay declared before token. 43200 seconds is
    // 12 hours, far longer than a run.
    std::string token = tokens.mint({network::Permission::accessCCtransaction, network::Permission::refundOrder}, true, 1,
                                    std::chrono::seconds(43200))
                            .token;
    explicit DepositStore(int bookings) {
        // One transaction around all the inserts spares a commit for each of several hundred
        // statements.
        db->transaction([&] {
            db->execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
            db->execute("INSERT INTO services (name, price, duration_minutes, category_id) VALUES ('Cut', 40, 30, 1)");
            db->execute("INSERT INTO staff (name, pin, display_order) VALUES ('Anna', 'p1', 1)");
            for (int i = 0; i < bookings; ++i) {
                db->execute("INSERT INTO customers (name, phone) VALUES (?, '5550100')", {"Guest " + std::to_string(i)});
                // The id is worked out, not read back: booking 0 has customer 1, booking 99
                // customer 100. This holds only while the table starts empty and each turn adds
                // exactly one customer. The appointment id below rests on the same rule.
                const std::int64_t customer = i + 1;
                // Appointments start an hour apart and last 1,800 seconds, the 30 minutes of the
                // service above. These times are in seconds, while depositOf counts from the same
                // instant in milliseconds.
                db->execute("INSERT INTO appointments (customer_id, scheduled_at, end_at, status, cloud_booking_id, "
                            "deposit_amount_cents, deposit_status) VALUES (?, ?, ?, 'completed', ?, 2500, 'captured')",
                            {customer, std::int64_t(1741766400 + i * 3600), std::int64_t(1741768200 + i * 3600),
                             "bk-" + std::to_string(i)});
                const std::int64_t appointment = i + 1;
                db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order) VALUES "
                            "(?, 1, 1, 0)",
                            {appointment});
                db->execute("INSERT INTO appointment_guests (appointment_id, guest_index, customer_id) VALUES (?, 1, ?)",
                            {appointment, customer});
                // With 100 bookings this picks 0, 3, ... 99, which is 34 of them.
                if (i % 3 == 0) {
                    db->execute("INSERT INTO tickets (appointment_id, status, created_at) VALUES (?, 'completed', 0)",
                                {appointment});
                    // last_insert_rowid() is the ticket inserted just above, so no other insert
                    // may come between the two. The amount 25 stands beside the appointment's 2500
                    // cents.
                    db->execute("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (last_insert_rowid(), "
                                "'online_deposit', 25, 0)");
                }
            }
        });
    }
};

// The token parameter is the device's token for the cloud, not the store's action token, which
// travels in a request header. The three settings capture copies of their strings, so the caller's
// may go; the database and the token service are only pointed to.
deposits::OnlineDepositsGatewayDeps gatewayDeps(DepositStore& s, std::shared_ptr<online_booking::BookingDepositsClient> client,
                                                std::string endpoint, std::string storeId, std::string token) {
    deposits::OnlineDepositsGatewayDeps deps;
    deps.database = s.db.get();
    deps.client = std::move(client);
    deps.tokens = &s.tokens;
    deps.deviceId = "bench-primary";
    deps.endpoint = [endpoint] { return std::optional<std::string>(endpoint); };
    deps.storeId = [storeId] { return std::optional<std::string>(storeId); };
    deps.deviceToken = [token] { return std::optional<std::string>(token); };
    return deps;
}

void BM_EnrichHundredDepositsBesideItsStatements(benchmark::State& state) {
    const int count = bench::sized(100, 10);
    DepositStore s(count);
    std::vector<online_booking::OnlineDeposit> list;
    for (int i = 0; i < count; ++i)
        list.push_back(depositOf(i));
    // The gateway gets a null client because this case calls nothing but the enricher, over a list
    // already in memory.
    deposits::OnlineDepositsGateway gateway(gatewayDeps(s, nullptr, "", "", ""));
    deposits::DepositEnricher enricher(gateway);
    std::vector<std::string> statements;
    {
        // The block ends the trace before the timed loop, so recording adds nothing to either
        // time; the statements are copied out first, as the trace's own list goes with it. They
        // come from enrich() while the loop times enrichInto(), so the floor fits only as long as
        // both run the same statements.
        ExpandedTrace trace(*s.db);
        benchmark::DoNotOptimize(enricher.enrich(list));
        statements = trace.statements;
    }
    double enrichSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        utils::JsonTextSink w;
        enricher.enrichInto(w, list);
        benchmark::DoNotOptimize(w.take());
        const auto middle = Clock::now();
        // The floor replays the recorded texts, values included, and fetches their rows. Adding up
        // the row counts gives the results a use, so the work can't be dropped.
        std::size_t rows = 0;
        for (const auto& sql : statements)
            rows += s.db->select(sql).size();
        benchmark::DoNotOptimize(rows);
        const auto end = Clock::now();
        enrichSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["statements"] = static_cast<double>(statements.size());
    // kAvgIterations divides the total by the iteration count. The ratio below needs no such
    // division, as both its totals cover the same iterations.
    state.counters["enrich_ms"] = benchmark::Counter(enrichSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["floor_ms"] = benchmark::Counter(floorSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = floorSeconds > 0 ? enrichSeconds / floorSeconds : 0;
}
BENCHMARK(BM_EnrichHundredDepositsBesideItsStatements)->Iterations(bench::runs(200))->Unit(benchmark::kMillisecond);

void BM_ListHundredDepositsOverTheStandinBesideItsFloor(benchmark::State& state) {
    const int count = bench::sized(100, 10);
    QTemporaryDir dir;
    standin::StandinOptions options;
    options.dataDirectory = dir.path().toStdString();
    options.port = 0;
    options.console = [](const std::string&) {};
    standin::StandinServer cloud(options, standin::standinModules());
    cloud.start();
    std::string storeId, token;
    // Fills storeId and token by reference, and the lines below read them at once, so the lambda
    // must have finished when the call returns.
    cloud.onStateThread([&](standin::StandinContext& c) {
        storeId = c.createStore("Bench Salon", std::nullopt, false).id;
        token = c.addDevice(storeId, std::nullopt).deviceToken;
        for (int i = 0; i < count; ++i)
            standin::DepositsModule::upsert(c, storeId, "dep-" + std::to_string(i),
                                            {{"bookingId", "bk-" + std::to_string(i)},
                                             {"amountCents", 2500},
                                             {"status", i % 2 ? "retained" : "refund_failed"}});
    });
    DepositStore s(count);
    auto client = std::make_shared<online_booking::BookingDepositsClient>(std::make_shared<network::CloudHttpClient>());
    // The route and the floor share this client, so neither has a connection setup of its own kind
    // to pay for.
    deposits::OnlineDepositsHandler handler(gatewayDeps(s, client, cloud.baseUrl(), storeId, token));
    network::Router router;
    handler.mount(router);
    // Built on the handler's own gateway, so the floor enriches from the same database and
    // settings as the route.
    deposits::DepositEnricher enricher(handler.gateway());
    double routeSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        network::HttpRequest request;
        request.method = "GET";
        request.path = "/api/online-deposits";
        // The limit lies above the 100 deposits kept, and the floor asks with the same one, so
        // both fetch the same list.
        request.query = "limit=200";
        request.headers.set("X-Action-Token", s.token);
        const auto start = Clock::now();
        const network::HttpResponse reply = bench::await(router.handle(request));
        const auto middle = Clock::now();
        // The floor does the route's two main steps by hand: the cloud's list call, then the
        // enrichment of what came back. What the route takes beyond this is routing, the token
        // check and its reply.
        online_booking::DepositListQuery query;
        query.limit = 200;
        const online_booking::DepositListResult listed = bench::await(client->list(cloud.baseUrl(), storeId, token, query));
        utils::JsonTextSink w;
        enricher.enrichInto(w, listed.items);
        benchmark::DoNotOptimize(w.take());
        const auto end = Clock::now();
        if (reply.status != 200 || listed.failure)
            state.SkipWithError("the list failed");
        routeSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["route_ms"] = benchmark::Counter(routeSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["floor_ms"] = benchmark::Counter(floorSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = floorSeconds > 0 ? routeSeconds / floorSeconds : 0;
}
BENCHMARK(BM_ListHundredDepositsOverTheStandinBesideItsFloor)->Iterations(bench::runs(50))->Unit(benchmark::kMillisecond);

} // namespace
