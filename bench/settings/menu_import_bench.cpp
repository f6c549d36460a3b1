// Menu import from photos: merging 20 recognised pages of 50 items each ("merge_us", under 1 ms),
// and importing 100 chosen items in 5 categories through the catalogue routes of the primary's
// pipeline in process ("import_ms", under 2 s), counting the requests on the transport
// ("requests": one category list, then per category one creation and one service list, and one
// create per item: 111 at most).

#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/models/permission.h"
#include "core/network/client/api_client.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "features/settings/data/menu_import_runner.h"
#include "features/settings/data/menu_scan.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace glimmerpad;

namespace {

settings::MenuScanResult menuPage(int page, int categories, int itemsPerCategory, const QString& prefix) {
    settings::MenuScanResult r;
    for (int c = 0; c < categories; ++c) {
        settings::ScannedCategory category;
        category.name = prefix + QStringLiteral("Category %1").arg(c);
        for (int i = 0; i < itemsPerCategory; ++i) {
            auto item = std::make_shared<settings::ScannedItem>();
            item->name = QStringLiteral("Item %1-%2").arg(page).arg(i);
            item->price = 10 + i;
            item->selected = true;
            category.items.push_back(std::move(item));
        }
        r.categories.push_back(std::move(category));
    }
    return r;
}

void BM_MenuScanMerge(benchmark::State& state) {
    std::vector<settings::MenuScanResult> pages;
    for (int p = 0; p < 20; ++p)
        pages.push_back(menuPage(p, 5, 10, QString()));
    std::size_t items = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const settings::MenuScanResult merged = settings::MenuScanResult::merge(pages);
        worst = std::max(worst, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        items = static_cast<std::size_t>(merged.itemCount());
        benchmark::DoNotOptimize(items);
    }
    if (items != 1000) {
        state.SkipWithError("the merge lost items");
        return;
    }
    state.counters["merge_us"] = worst;
}

// Counts the requests it carries to the pipeline.
struct MenuImportCountingTransport : network::HttpTransport {
    std::shared_ptr<network::InProcessTransport> inner;
    int requests = 0;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& r) override {
        ++requests;
        const auto next = inner;
        co_return co_await next->send(r);
    }
};

struct MenuImportBenchStore {
    QTemporaryDir dir;
    db::AppDatabase database{{dir.filePath("glimmerpad.db"), false}};
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<network::ApiServerHost> host;
    std::shared_ptr<MenuImportCountingTransport> transport = std::make_shared<MenuImportCountingTransport>();
    std::shared_ptr<network::ApiClient> client;

    MenuImportBenchStore() {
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
    }

    int importOnce(const settings::MenuScanResult& menu) {
        std::optional<settings::MenuImportResult> done;
        settings::MenuImportRunner runner([c = client] { return c; });
        auto wrapped = [](settings::MenuImportRunner* r, settings::MenuScanResult m,
                          std::optional<settings::MenuImportResult>* out) -> QCoro::Task<> {
            *out = co_await r->importSelected(std::move(m));
        }(&runner, menu, &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return done->created;
    }
};

void BM_MenuImportRun(benchmark::State& state) {
    MenuImportBenchStore s;
    std::vector<double> millis;
    int round = 0;
    int worstRequests = 0;
    for (auto _ : state) {
        // New category names each round: a round that found its services would create nothing.
        const settings::MenuScanResult menu = menuPage(0, 5, 20, QStringLiteral("Round %1 ").arg(round++));
        const int before = s.transport->requests;
        const auto start = std::chrono::steady_clock::now();
        const int created = s.importOnce(menu);
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        worstRequests = std::max(worstRequests, s.transport->requests - before);
        if (created != 100) {
            state.SkipWithError("an import did not create every service");
            return;
        }
    }
    if (worstRequests > 1 + 5 * 2 + 100) {
        state.SkipWithError("an import sent more requests than its rows need");
        return;
    }
    state.counters["import_ms"] = *std::max_element(millis.begin(), millis.end());
    state.counters["requests"] = worstRequests;
}

BENCHMARK(BM_MenuScanMerge)->Unit(benchmark::kMicrosecond)->Iterations(glimmerpad::bench::runs(200));
BENCHMARK(BM_MenuImportRun)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(5));

} // namespace
