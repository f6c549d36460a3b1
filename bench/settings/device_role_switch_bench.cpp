// A secondary's switch to the store's primary while the program runs, on a store of 10,000 synced
// rows and no cloud store (nothing to restore), through the device role controller of the whole
// program; beside its floor, the same server and role jobs stopped and started alone. Between two
// switches (not timed) the device is put back to a secondary that does not serve.

#include "app/boot/composition_root.h"
#include "app/boot/providers.h"
#include "app/host_bridge.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/app_settings_store.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "core/storage/secure_credential_store.h"
#include "features/settings/data/device_role_controller.h"
#include "features/settings/presentation/settings_module.h"
#include "shared/boot/device_role_steps.h"
#include "support/await_task.h"
#include "support/smoke.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>
#include <stdexcept>

using namespace glimmerpad;

namespace {

// The bench's wait helper answers a value: a step without one answers true once done.
QCoro::Task<bool> doneOf(QCoro::Task<> step) {
    co_await std::move(step);
    co_return true;
}

void run(QCoro::Task<> step) { bench::await(doneOf(std::move(step))); }

void fillCategories(db::AppDatabase& database, int rows) {
    database.transaction([&] {
        for (int i = 1; i <= rows; ++i)
            database.execute("INSERT INTO categories (id, name, type) VALUES (?, ?, 'service')",
                             {db::SqlValue(static_cast<std::int64_t>(i)), db::SqlValue("Category " + std::to_string(i))});
    });
}

// The whole program, started as a secondary of an address where nobody answers.
struct SecondaryProgram {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<HostBridge> bridge = std::make_unique<HostBridge>();
    std::shared_ptr<device::InMemoryDevicePreferences> prefs = std::make_shared<device::InMemoryDevicePreferences>();
    std::unique_ptr<boot::CompositionRoot> root;

    explicit SecondaryProgram(int rows) {
        prefs->set("device_role", "secondary");
        prefs->set("primary_device_ip", "127.0.0.9");
        boot::RootEnvironment e;
        e.bridge = bridge.get();
        e.dataDirectory = dir->path();
        auto p = prefs;
        e.preferences = [p](const QString&) { return p; };
        e.secureStore = [](const QString&) { return std::make_unique<storage::InMemorySecureStore>(); };
        e.database.makeDatabase = [] {
            auto store = db::AppDatabase::inMemory(false);
            db::AppSettingsStore(*store).set(db::TextSetting{"onboarding_complete"}, "true");
            return store;
        };
        e.database.deviceModel = [] { return std::string("Bench desk"); };
        e.server.bindAddress = "127.0.0.1";
        e.server.port = 0;
        e.endProcess = [](int) {};
        root = std::make_unique<boot::CompositionRoot>(std::move(e));
        if (!bench::await(root->start()))
            throw std::runtime_error("the program did not start");
        const auto fill = [rows](db::AppDatabase& db) { fillCategories(db, rows); };
        run(root->database()->run(fill));
    }
    // A request the program had in flight may still end on a later turn of the event loop, through
    // the objects it was sent with: the program is stopped and kept until the process ends.
    ~SecondaryProgram() {
        if (!root)
            return;
        root->shutdown();
        struct Kept {
            std::unique_ptr<QTemporaryDir> dir;
            std::unique_ptr<HostBridge> bridge;
            std::unique_ptr<boot::CompositionRoot> root;
        };
        static auto* kept = new std::vector<Kept>();
        kept->push_back(Kept{std::move(dir), std::move(bridge), std::move(root)});
    }

    boot::DeviceRoleSteps steps() const { return root->context().read(boot::providers::deviceRoleSteps); }
    settings::DeviceRoleController& controller() const {
        return *root->context().read(boot::providers::deviceRoleController);
    }
    // Back to a secondary that does not serve, without asking anyone.
    void backToSecondary() {
        const boot::DeviceRoleSteps s = steps();
        run(s.stopCloudSync());
        run(s.stopPush());
        s.stopCloudDevices();
        run(s.stopServing());
        run(s.switchToSecondary("127.0.0.9"));
    }
};

void BM_SwitchToPrimaryOnASyncedStore(benchmark::State& state) {
    SecondaryProgram program(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        run(program.controller().becomePrimary());
        if (program.controller().state().done != std::optional<std::string>("primary")) {
            state.SkipWithError(program.controller().state().error.value_or("no outcome").c_str());
            break;
        }
        state.PauseTiming();
        program.backToSecondary();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}

// The floor: the local server and the primary's jobs stopped and started again, nothing else.
void BM_ServerAndSchedulersStoppedAndStartedAlone(benchmark::State& state) {
    SecondaryProgram program(static_cast<int>(state.range(0)));
    const boot::DeviceRoleSteps s = program.steps();
    run(s.startServing());
    for (auto _ : state) {
        run(s.stopCloudSync());
        run(s.stopPush());
        s.stopCloudDevices();
        run(s.stopServing());
        run(s.startServing());
        run(s.startCloudSync());
        run(s.startPush());
        s.startCloudDevices();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(BM_SwitchToPrimaryOnASyncedStore)->Arg(bench::sized(10'000, 100))->Unit(benchmark::kMillisecond)
    ->Iterations(bench::runs(30));
BENCHMARK(BM_ServerAndSchedulersStoppedAndStartedAlone)->Arg(bench::sized(10'000, 100))->Unit(benchmark::kMillisecond)
    ->Iterations(bench::runs(30));
