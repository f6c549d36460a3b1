// A save of the general settings page against the primary's pipeline in process: the page's view
// model writes its 24 keys one PATCH after another through the settings repository and the one
// store settings store, each answered with the whole new row. Counters: "p99_ms" of a whole save and
// "writes" per save (should be 24).

#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/models/permission.h"
#include "core/network/client/api_client.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_settings_store.h"
#include "features/settings/presentation/general_settings_view_model.h"
#include "support/pipeline_driver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad;

namespace {

// Counts the writes it carries to the pipeline.
struct CountingTransport : network::HttpTransport {
    std::shared_ptr<network::InProcessTransport> inner;
    int patches = 0;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& r) override {
        if (r.method == "PATCH")
            ++patches;
        co_return co_await inner->send(r);
    }
};

struct GeneralSaveBenchStore {
    QTemporaryDir dir;
    db::AppDatabase database{{dir.filePath("glimmerpad.db"), false}};
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<network::ApiServerHost> host;
    std::shared_ptr<CountingTransport> transport = std::make_shared<CountingTransport>();
    std::shared_ptr<settings::SettingsRepository> repo;
    std::unique_ptr<settings::StoreSettingsStore> store;
    std::unique_ptr<settings::GeneralSettingsViewModel> page;

    GeneralSaveBenchStore() {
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
        auto client = std::make_shared<network::ApiClient>(transport, headers);
        repo = std::make_shared<settings::SettingsRepository>(client, [this] { return store.get(); });
        settings::StoreSettingsStore::Deps deps;
        deps.repository = [this] { return repo; };
        store = std::make_unique<settings::StoreSettingsStore>(std::move(deps));
        store->build();
        while (store->status() == settings::StoreSettingsStore::Status::loading)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        settings::GeneralSettingsViewModel::Deps page;
        page.repository = [this] { return repo; };
        this->page = std::make_unique<settings::GeneralSettingsViewModel>(std::move(page));
        run(this->page->loadNow());
        // Every key is written: valid tips and a staff load by duration.
        this->page->set(QStringLiteral("serviceTax"), QStringLiteral("8.875"));
        this->page->set(QStringLiteral("tips"), QStringLiteral("15,18,20,25"));
        this->page->setStaffLoadByDuration(true);
        this->page->set(QStringLiteral("staffLoadMinutes"), QStringLiteral("45"));
    }
    static void run(QCoro::Task<> task) {
        bool done = false;
        auto wrapped = [](QCoro::Task<> t, bool* d) -> QCoro::Task<> {
            co_await std::move(t);
            *d = true;
        }(std::move(task), &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
};

void BM_GeneralSettingsSave(benchmark::State& state) {
    GeneralSaveBenchStore s;
    std::vector<double> millis;
    int rounds = 0;
    const int before = s.transport->patches;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        GeneralSaveBenchStore::run(s.page->saveNow());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ++rounds;
    }
    const double writes = rounds ? double(s.transport->patches - before) / rounds : 0;
    if (rounds && writes != 24) {
        state.SkipWithError("a save did not write every key once");
        return;
    }
    bench::reportTail(state, millis, 99);
    state.counters["writes"] = writes;
}

BENCHMARK(BM_GeneralSettingsSave)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(50));

} // namespace
