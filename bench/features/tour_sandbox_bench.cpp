// The guided tour's start: from "start" to the sample-data store serving on its bound port (the
// demonstration data seeded into a new in-memory store, the member's rows copied from the real
// store, the tour ticket written, the second server listening). Goal: under 3 s.

#include "app/tour/tour_sandbox_controller.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/device/device_preferences.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/lan/roster_store.h"
#include "core/storage/secure_credential_store.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

using namespace glimmerpad;

namespace {

// Two helpers let plain benchmark code wait for a coroutine by running the Qt event loop until it
// has finished. The benchmark uses them to seed a real store once and then to await the
// controller's start in each round. All the parts the controller refers to are locals declared
// before it, so they are destroyed after it. Each started sandbox is stopped before the next
// start, outside the timed part.
template <class T>
T benchSandboxWait(QCoro::Task<T> task) {
    std::optional<T> out;
    // The task and the result go in as parameters, not captures, so the task lives in the
    // coroutine's own frame. The reference to out stays valid because this function does not
    // return before the value is there.
    auto run = [](QCoro::Task<T> t, std::optional<T>& result) -> QCoro::Task<> { result = co_await std::move(t); };
    auto runner = run(std::move(task), out);
    // AllEvents does not wait for an event, so the loop polls without sleeping, and it has no time
    // limit: a task that never finishes hangs here.
    while (!out)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return *out;
}

void benchSandboxWaitVoid(QCoro::Task<> task) {
    bool done = false;
    auto run = [](QCoro::Task<> t, bool& finished) -> QCoro::Task<> {
        co_await std::move(t);
        finished = true;
    };
    auto runner = run(std::move(task), done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void BM_TourSandboxStartToBoundPort(benchmark::State& state) {
    storage::InMemorySecureStore secrets;
    device::InMemoryDevicePreferences prefs;
    network::DeviceKeypair keypair(secrets);
    keypair.loadOrCreate();
    network::RosterStore roster(prefs);
    // One certificate serves both uses: its fingerprint goes to lanAuth and the whole of it into
    // the deps.
    const network::DeviceCert cert = network::DeviceCertService(secrets).ensureCert();
    network::LanAuthService lanAuth(keypair, roster, cert.fingerprint);
    network::ActionTokenService tokens;
    const std::unique_ptr<db::AppDatabase> real = db::AppDatabase::inMemory();
    benchSandboxWaitVoid(real->run([](db::AppDatabase& d) { db::seedDefaultRolesIfEmpty(d); }));
    const network::ActionToken session = tokens.mint(PermissionSet{}, true, 1, std::chrono::seconds(600));

    auto deps = std::make_shared<tour::TourSandboxDeps>();
    deps->lanAuth = &lanAuth;
    deps->keypair = &keypair;
    deps->roster = &roster;
    deps->primaryTokens = &tokens;
    deps->cert = cert;
    deps->deviceId = "dev-bench";
    tour::TourSandboxController::Inputs in;
    in.isPrimary = [] { return true; };
    in.deps = [deps]() -> std::shared_ptr<const tour::TourSandboxDeps> { return deps; };
    // The lambda refers to the local token, which must outlive the controller that keeps the
    // lambda.
    in.session = [&session]() -> std::optional<network::StaffSessionView> {
        return network::StaffSessionView{1, QDateTime::currentDateTime(), session.token};
    };
    in.real = real.get();
    tour::TourSandboxController controller(std::move(in));

    for (auto _ : state) {
        if (!benchSandboxWait(controller.start())) {
            state.SkipWithError("the sandbox did not start");
            break;
        }
        // Stopping leaves nothing running for the next start, and the pause keeps its cost out of
        // the result.
        state.PauseTiming();
        controller.stop();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_TourSandboxStartToBoundPort)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(5));
