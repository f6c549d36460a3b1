// The exchange dialog's preview round trip as the device makes it: the ticket client's request through
// the API client and the whole primary pipeline in process, and the answer decoded, on a store of
// 10,000 completed tickets. The ticket sold 5 product lines; each iteration asks for another mix of
// returned units and added products, as staff editing the dialog would. Reports the 50th and 99th
// percentiles over 1,000 previews as "p50_ms" and "p99_ms" (goal: p99 under 50 ms; the dialog also
// waits 400 ms between edits before it asks).

#include "support/pipeline_driver.h"
#include "support/business_day.h"
#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "features/ticket/data/ticket_repository.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad::network;

namespace {

// Seeds a store file in one transaction, builds the server's pipeline over it, and times exchange
// previews that a repository sends through an in-process client. The ticket being exchanged is
// written last, after the smaller ones that give the store its size. An answer arrives as a
// coroutine task, which is driven to its end on the calling thread by pumping Qt events. Durations
// go to a vector for the percentiles, and a count of complete answers decides whether figures are
// reported.
const int kExchangeBenchStoreTickets = glimmerpad::bench::sized(10000, 20);
const int kExchangeBenchRuns = static_cast<int>(glimmerpad::bench::runs(1000));
constexpr int kExchangeBenchLines = 5;

// Returns the new ticket's id; 5 lines give a total of 50, and the single payment is for the same
// amount.
std::int64_t exchangeBenchTicket(glimmerpad::db::AppDatabase& db, int lines, std::int64_t session) {
    const double total = 10.0 * lines;
    db.execute("INSERT INTO tickets (status, created_at, subtotal, products_subtotal, total, session_id) "
               "VALUES ('completed', 0, 0, ?, ?, ?)",
               {total, total, session});
    // Read before the next insert, because last_insert_rowid() then moves on to the product line.
    const auto id = std::get<std::int64_t>(*db.selectValue("SELECT last_insert_rowid()"));
    // Quantity 2 leaves room for the one or two units per line that the previews return.
    for (int i = 0; i < lines; ++i)
        db.execute("INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity) "
                   "VALUES (?, 1, 'Gel', 10, 2)",
                   {id});
    db.execute("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'credit_card', ?, 0)", {id, total});
    return id;
}

// Lets plain code wait for a task: the inner coroutine stores either the result or the exception,
// and the loop ends on whichever appears. Both locals are written by reference, so this function
// must not return before one is set.
template <class T> T waitForTask(QCoro::Task<T> task) {
    std::optional<T> out;
    std::exception_ptr failure;
    // Task and references are parameters, not captures, so they live in the coroutine frame and
    // not in the lambda object.
    auto run = [](QCoro::Task<T> t, std::optional<T>& o, std::exception_ptr& f) -> QCoro::Task<> {
        try {
            o = co_await std::move(t);
        } catch (...) {
            f = std::current_exception();
        }
    };
    auto waiting = run(std::move(task), out, failure);
    // processEvents returns when nothing is pending, so this spins without sleeping and adds no
    // wake-up delay to the timed call.
    while (!out && !failure)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*out);
}

void BM_ExchangePreviewRoundTripOn10000Tickets(benchmark::State& state) {

    QTemporaryDir dir;
    glimmerpad::db::AppDatabase database({dir.filePath("glimmerpad.db"), false});
    database.connection();
    std::int64_t target = 0;
    std::vector<std::int64_t> products;
    database.transaction([&] {
        database.execute("INSERT INTO categories (name, type) VALUES ('Retail', 'product')");
        for (const char* name : {"Gel", "Mask", "Serum", "Oil", "Balm"})
            database.execute("INSERT INTO products (name, price, category_id, stock, track_inventory) VALUES (?, 10, 1, 50, 1)",
                             {std::string(name)});
        for (const auto& row : database.select("SELECT id FROM products ORDER BY id"))
            products.push_back(std::get<std::int64_t>(row.front()));
        const std::int64_t session = glimmerpad::bench::openTodaysSession(database);
        for (int i = 0; i < kExchangeBenchStoreTickets - 1; ++i)
            exchangeBenchTicket(database, 2, session);
        target = exchangeBenchTicket(database, kExchangeBenchLines, session);
    });
    std::vector<std::int64_t> lines;
    for (const auto& row : database.select("SELECT id FROM ticket_products WHERE ticket_id = ? ORDER BY id", {target}))
        lines.push_back(std::get<std::int64_t>(row.front()));

    glimmerpad::device::InMemoryDevicePreferences prefs;
    ApiServerOptions options;
    options.dataDirectory = dir.path();
    options.obsLogger = glimmerpad::obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
    ApiServerHost host(database, options);
    auto deps = host.server().deps();
    std::shared_ptr<const Pipeline> pipeline = buildPipeline(deps);
    Headers headers;
    headers.set("Content-Type", "application/json");
    headers.set("Authorization", "Bearer " + host.lanAuth().mintSession("bench-device").token);
    headers.set("X-Action-Token",
                deps.actionTokens->mint({glimmerpad::Permission::exchangeOrder}, true, 1, std::chrono::hours(12)).token);
    auto client = std::make_shared<ApiClient>(std::make_shared<InProcessTransport>(pipeline, "bench"), headers);
    glimmerpad::ticket::TicketRepository repo(client);

    std::vector<double> millis;
    int complete = 0;
    int step = 0;
    for (auto _ : state) {
        // Another mix per edit: one to all lines returned, one or two units each, another product added.
        glimmerpad::ticket::ExchangePreviewRequest request;
        request.ticketId = target;
        // Cycles from 1 to 5 lines: step 3 returns four lines, with 2, 1, 2 and 1 units.
        const int returned = 1 + step % kExchangeBenchLines;
        for (int i = 0; i < returned; ++i)
            request.returns.push_back({lines[static_cast<std::size_t>(i)], 1 + (step + i) % 2});
        // Indexes 1 to 4 leave out the first product, Gel, which the ticket sold; step 5 adds 3
        // units of products[2], Serum.
        const std::int64_t added = products[static_cast<std::size_t>(1 + step % 4)];
        request.adds.push_back({added, QStringLiteral("Item"), glimmerpad::Money::fromCents(1000), 1 + step % 3});
        // With the method set on odd steps, the mixes repeat after 60 steps, the least common
        // multiple of 5, 4, 3 and 2.
        if (step % 2 == 1)
            request.netCollectMethod = QStringLiteral("cash");
        ++step;
        // The request is built before the clock starts, so the time covers the repository call,
        // the pipeline and the wait for the answer.
        const auto start = std::chrono::steady_clock::now();
        const auto preview = waitForTask(repo.previewExchangeAmount(std::move(request)));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        complete += preview.billSpaceAmount.has_value() && preview.adds.has_value();
    }
    // Returning here leaves out the counters, so times from incomplete answers are not reported as
    // a result.
    if (complete != static_cast<int>(state.iterations())) {
        state.SkipWithError("a preview came back without its figures");
        return;
    }
    state.counters["p50_ms"] = glimmerpad::bench::percentileMillis(millis, 50);
    glimmerpad::bench::reportTail(state, millis, 99);
}

} // namespace

BENCHMARK(BM_ExchangePreviewRoundTripOn10000Tickets)->Unit(benchmark::kMillisecond)->Iterations(kExchangeBenchRuns);
