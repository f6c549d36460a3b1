// The quote of a 30-line cart (20 new services, 10 new products) through the whole pipeline as the
// program builds it: request observation, LAN session, router, catalogue checks, pricing. Reports the
// 99th percentile of the iterations as "p99_ms".

#include "support/pipeline_driver.h"
#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

using namespace glimmerpad::network;

namespace {

// Seeds a temporary store, freezes one JSON cart built from the same loop counters, then posts
// that cart once per iteration with a LAN token minted by the host under test. The catalogue rows
// come first because the cart refers to them by row id. Seeding, host start-up and serialising
// stay outside the loop, and only the pipeline call falls between the two clock readings that feed
// the tail.
void BM_CheckoutQuoteOf30LineCart(benchmark::State& state) {

    // Declared first so that it is destroyed last, after the host and the database that use its
    // files.
    QTemporaryDir dir;
    glimmerpad::db::AppDatabase database({dir.filePath("glimmerpad.db"), false});
    database.connection();
    database.execute("UPDATE store_settings SET service_tax_rate = 0.05, product_tax_rate = 0.08");
    // The inserts below name these rows as categories 1 and 2, so they must get those ids, in this
    // order.
    database.execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service'), ('Retail', 'product')");
    nlohmann::json services = nlohmann::json::array();
    nlohmann::json products = nlohmann::json::array();
    for (int i = 0; i < 20; ++i) {
        database.execute("INSERT INTO services (name, price, category_id) VALUES (?, ?, 1)",
                         {std::string("Service ") + std::to_string(i), 30.0 + i});
        // Ids are taken to run from 1 in insertion order, and the price repeats the row's: i = 3
        // gives service 4 at 33.
        services.push_back({{"serviceId", i + 1}, {"price", 30 + i}, {"unwritten", true}, {"staffId", 1}});
    }
    for (int i = 0; i < 10; ++i) {
        database.execute("INSERT INTO products (name, price, category_id) VALUES (?, ?, 2)",
                         {std::string("Product ") + std::to_string(i), 12.5 + i});
        // Quantities cycle through 1, 2 and 3, which makes 19 units over the ten lines.
        products.push_back({{"productId", i + 1}, {"price", 12.5 + i}, {"quantity", 1 + i % 3}, {"unwritten", true}});
    }
    const std::string body = nlohmann::json{
        {"lines", {{"services", services}, {"products", products}}},
        {"discount", {{"type", "percent"}, {"value", 0.1}}},
        {"tip",
         {{"rate", 0.15}}}}.dump();

    glimmerpad::device::InMemoryDevicePreferences prefs;
    ApiServerOptions options;
    options.dataDirectory = dir.path();
    options.obsLogger = glimmerpad::obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
    ApiServerHost host(database, options);
    auto pipeline = buildPipeline(host.server().deps());
    const std::string lan = host.lanAuth().mintSession("bench-device").token;

    std::vector<double> millis;
    int answered = 0;
    for (auto _ : state) {
        HttpRequest quote;
        quote.method = "POST";
        quote.path = "/api/checkout/quote";
        quote.headers.set("Authorization", "Bearer " + lan);
        quote.body = body;
        const auto start = std::chrono::steady_clock::now();
        answered += glimmerpad::bench::handleThroughPipeline(*pipeline, quote).status == 200;
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // A failed quote does not stop the loop; the count exposes it here, and no tail is reported.
    if (answered != static_cast<int>(state.iterations())) {
        state.SkipWithError("a quote was not answered 200");
        return;
    }
    glimmerpad::bench::reportTail(state, millis, 99);
}

} // namespace

BENCHMARK(BM_CheckoutQuoteOf30LineCart)->Unit(benchmark::kMillisecond);
