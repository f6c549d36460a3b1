// The catalogue's administration against the primary's pipeline in process: a service save of its
// four writes through the service form's save flow (the row, its hours, its resources and its
// add-ons), and a keystroke in the search of a category of 300 services (the filter and the rows
// the screen binds to). Counters: "p99_ms", and "writes" per save (should be 4).

#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/models/permission.h"
#include "core/network/client/api_client.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/data/catalogue_repositories.h"
#include "features/settings/presentation/category_items_view_model.h"
#include "features/settings/presentation/service_form_view_model.h"
#include "support/pipeline_driver.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace glimmerpad;

namespace {

struct MenuWritesTransport : network::HttpTransport {
    std::shared_ptr<network::InProcessTransport> inner;
    int writes = 0;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& r) override {
        if (r.method != "GET")
            ++writes;
        co_return co_await inner->send(r);
    }
};

template <class T>
T awaitBench(QCoro::Task<T> task) {
    std::optional<T> out;
    auto wrapped = [](QCoro::Task<T> t, std::optional<T>* o) -> QCoro::Task<> { *o = co_await std::move(t); }(std::move(task), &out);
    while (!out)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return *out;
}

void awaitBenchVoid(QCoro::Task<> task) {
    bool done = false;
    auto wrapped = [](QCoro::Task<> t, bool* d) -> QCoro::Task<> {
        co_await std::move(t);
        *d = true;
    }(std::move(task), &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct MenuBenchStore {
    QTemporaryDir dir;
    db::AppDatabase database{{dir.filePath("glimmerpad.db"), false}};
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<network::ApiServerHost> host;
    std::shared_ptr<MenuWritesTransport> transport = std::make_shared<MenuWritesTransport>();
    std::shared_ptr<network::ApiClient> client;
    std::int64_t categoryId = 0;
    std::vector<std::int64_t> serviceIds;

    explicit MenuBenchStore(int services) {
        database.connection();
        network::ApiServerOptions options;
        options.dataDirectory = dir.path();
        options.obsLogger = obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
        host = std::make_unique<network::ApiServerHost>(database, options);
        transport->inner = std::make_shared<network::InProcessTransport>(network::buildPipeline(host->server().deps()),
                                                                          "sha256:bench");
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + host->lanAuth().mintSession("bench-device").token);
        headers.set("X-Action-Token",
                    host->actionTokens().mint({Permission::accessSettings}, true, 1, std::chrono::hours(12)).token);
        client = std::make_shared<network::ApiClient>(transport, headers);
        const auto source = [c = client] { return c; };
        categoryId = awaitBench(settings::CategoryRepository(source).create(QStringLiteral("Nail"), settings::CategoryType::service));
        for (int i = 0; i < services; ++i) {
            settings::ServiceCreate in;
            in.name = QStringLiteral("Service %1").arg(i);
            in.price = Money::fromCents(1000 + i * 25);
            in.categoryId = categoryId;
            serviceIds.push_back(awaitBench(settings::ServiceRepository(source).create(std::move(in))).id);
        }
    }
};

void BM_ServiceSaveFourWrites(benchmark::State& state) {
    MenuBenchStore s(2);
    ScreenServices services;
    services.client = [c = s.client] { return c; };
    auto flow = std::make_shared<settings::ServiceSaveFlow>(services, nullptr, s.serviceIds[0]);
    settings::ServiceFormValues values;
    values.name = QStringLiteral("Gel Manicure");
    values.price = Money::fromCents(4000);
    values.categoryId = s.categoryId;
    values.availabilityRows = {{2, 540, 1080}, {3, 540, 1080}, {4, 540, 1080}};
    values.addOnServiceIds = std::vector<std::int64_t>{s.serviceIds[1]};
    values.addOnAutoPrompt = false;
    std::vector<double> millis;
    int rounds = 0;
    const int before = s.transport->writes;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        awaitBenchVoid(settings::ServiceSaveFlow::run(flow, values));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ++rounds;
    }
    const double writes = rounds ? double(s.transport->writes - before) / rounds : 0;
    if (rounds && writes != 4) {
        state.SkipWithError("a save did not make its four writes");
        return;
    }
    bench::reportTail(state, millis, 99);
    state.counters["writes"] = writes;
}

void BM_CategoryItemsKeystroke(benchmark::State& state) {
    MenuBenchStore s(static_cast<int>(state.range(0)));
    data::DomainBus bus;
    settings::CatalogueQueries queries({[c = s.client] { return c; }, &bus, {}});
    settings::CategoryItemsViewModel::Deps deps;
    deps.services.client = [c = s.client] { return c; };
    deps.queries = &queries;
    deps.categoryId = s.categoryId;
    settings::CategoryItemsViewModel vm(std::move(deps));
    while (vm.listState() != QStringLiteral("rows"))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const QStringList typed = {QStringLiteral("s"), QStringLiteral("se"), QStringLiteral("ser"), QStringLiteral("service 1"),
                               QStringLiteral("service 12"), QString()};
    std::vector<double> millis;
    int i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        vm.setQuery(typed[i++ % typed.size()]);
        benchmark::DoNotOptimize(vm.rows().size());
        benchmark::DoNotOptimize(vm.listState());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    bench::reportTail(state, millis, 99);
}

BENCHMARK(BM_ServiceSaveFourWrites)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(50));
BENCHMARK(BM_CategoryItemsKeystroke)->Arg(glimmerpad::bench::sized(300, 5))->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(60));

} // namespace
