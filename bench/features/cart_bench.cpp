// The cart against the primary's pipeline in process: one re-pricing round trip (p99 in "p99_ms"),
// the requests a burst of ten edits costs ("requests"), and moving a 40-line panel to a changed cart.

#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "features/cart/data/api_cart_quote_source.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "support/pipeline_driver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace {

// A primary with 40 services and its pipeline, and a cart priced through it.
struct CartBenchStore {
    // Members are destroyed in reverse order, so the directory declared first outlives the
    // database whose file lies in it, and the host and cart that use the database go before both.
    QTemporaryDir dir;
    db::AppDatabase database{{dir.filePath("glimmerpad.db"), false}};
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<network::ApiServerHost> host;
    std::shared_ptr<network::InProcessTransport> transport;
    std::unique_ptr<CartNotifier> cart;
    std::vector<CartService> services;

    // Seeds the database before the host is built over it, then wires the path a quote takes:
    // cart, quote source, client, in-process transport, pipeline.
    CartBenchStore() {
        database.connection();
        database.execute("UPDATE store_settings SET service_tax_rate = 0.05, product_tax_rate = 0.08");
        database.execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
        for (int i = 0; i < 40; ++i) {
            // The same service is described twice and both must agree: the row holds the price as
            // 30.0 + i and the cart's copy holds it in cents, so i = 5 gives 35.0 and 3500. The
            // cart's id is i + 1, which relies on the rows of a fresh table being numbered from 1.
            database.execute("INSERT INTO services (name, price, category_id) VALUES (?, ?, 1)",
                             {std::string("Service ") + std::to_string(i), 30.0 + i});
            services.push_back({i + 1, QString("Service %1").arg(i), Money::fromCents((30 + i) * 100), "fixed", 1});
        }
        network::ApiServerOptions options;
        options.dataDirectory = dir.path();
        options.obsLogger = obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
        host = std::make_unique<network::ApiServerHost>(database, options);
        auto pipeline = network::buildPipeline(host->server().deps());
        transport = std::make_shared<network::InProcessTransport>(pipeline, "sha256:bench");
        network::Headers headers;
        // The token is minted by the very host whose pipeline answers, and every request of this
        // client carries it.
        headers.set("Authorization", "Bearer " + host->lanAuth().mintSession("bench-device").token);
        auto client = std::make_shared<network::ApiClient>(transport, headers);
        cart = std::make_unique<CartNotifier>(CartNotifier::Ports{
            std::make_shared<ApiCartQuoteSource>(client), {}, {}, [] { return network::newIdempotencyKey(); }});
    }
    // Runs the event loop on this thread until the cart has no work left. There is no time limit,
    // so a cart that stays busy would hang the benchmark.
    void settle() {
        while (cart->busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
};

void BM_CartQuoteRoundTrip(benchmark::State& state) {
    CartBenchStore s;
    for (int i = 0; i < 5; ++i)
        s.cart->addService(s.services[static_cast<std::size_t>(i)]);
    // The five adds are priced before the loop, so no timed pass waits for them.
    s.settle();
    std::vector<double> millis;
    std::int64_t cents = 1000;
    for (auto _ : state) {
        const std::int64_t id = s.cart->state()->items[0].id;
        const auto start = std::chrono::steady_clock::now();
        // Each pass sets a price not used before (1001 cents, then 1002 and so on), so every edit
        // is a real change that needs a new quote.
        s.cart->overrideItemPrice({id}, Money::fromCents(++cents));
        s.settle();
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // A cart can also settle without a quote, for instance after failed requests, and the times
    // would then mean nothing.
    if (!s.cart->state()->quote) {
        state.SkipWithError("the cart was not priced");
        return;
    }
    bench::reportTail(state, millis, 99);
}

void BM_CartBurstOfTenEdits(benchmark::State& state) {
    CartBenchStore s;
    // A request takes a millisecond on the way, as on the store's network: the edits land while
    // the first quote is in flight. (In process without it, each quote is answered before the next
    // edit and nothing is left to fold.)
    s.transport->sendDuration = [](const network::ApiRequest&) { return std::chrono::milliseconds(1); };
    int requests = 0;
    for (auto _ : state) {
        s.cart->clear();
        // Read after the clear, so calls already made by then are not charged to the burst.
        const int before = s.transport->calls();
        for (int i = 0; i < 10; ++i)
            s.cart->addService(s.services[static_cast<std::size_t>(i)]);
        // The count is complete only once the cart is idle; read earlier, it would miss quotes
        // still to be sent.
        s.settle();
        // Overwritten on each pass, so the counter reports the last burst and not a sum or a mean.
        requests = s.transport->calls() - before;
    }
    state.counters["requests"] = requests;
}

void BM_CartPanelRowsAfterOneChangeOf40Lines(benchmark::State& state) {
    std::vector<CartItem> items;
    for (int i = 0; i < 40; ++i) {
        CartItem line;
        line.id = i;
        line.service = CartService{i + 1, QString("Service %1").arg(i), Money::fromCents(3000 + i), "fixed", 1};
        items.push_back(line);
    }
    const auto a = groupCartItems(items);
    items[20].customPrice = Money::fromCents(999);
    const auto b = groupCartItems(items);
    CartRowsModel rows;
    rows.update(a, {});
    bool flip = false;
    for (auto _ : state) {
        // The model starts with a and flip starts false, so the first pass moves to b, the next
        // back to a, and no pass gets the rows it already holds.
        rows.update(flip ? a : b, {});
        flip = !flip;
        benchmark::DoNotOptimize(rows.rowCount());
    }
}

} // namespace

BENCHMARK(BM_CartQuoteRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartBurstOfTenEdits)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(20));
BENCHMARK(BM_CartPanelRowsAfterOneChangeOf40Lines)->Unit(benchmark::kMicrosecond);
