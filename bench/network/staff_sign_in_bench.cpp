// PIN sign-in through the primary's whole request pipeline (LAN session check, takeover mark, the
// staff routes) against a store of 50 staff members: 1,000 sign-ins, with the median and the 99th
// percentile of one sign-in as counters.

#include "core/database/app_database.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/staff_table.h"
#include "core/device/device_preferences.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/server/action_tokens.h"
#include "core/staff/staff_records.h"
#include "core/network/server/local_server.h"
#include "core/storage/secure_credential_store.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "support/pipeline_driver.h"

#include <algorithm>
#include <chrono>
#include "support/smoke.h"

using namespace glimmerpad;

namespace {

// Awaits one pipeline task and moves its reply into `out`. The coroutine writes through that
// reference when it resumes, so the caller's optional must stay alive until it holds a value.
QCoro::Task<> keep(QCoro::Task<network::HttpResponse> task, std::optional<network::HttpResponse>& out) {
    out = co_await std::move(task);
}

// Turns the asynchronous pipeline call into a blocking one: `keep` fills `out`, and the event loop
// is driven here until it does. There is no timeout, so a request that is never answered blocks
// forever.
network::HttpResponse signInThroughPipeline(network::Pipeline& pipeline, network::HttpRequest request) {
    std::optional<network::HttpResponse> out;
    auto run = keep(pipeline.handle(request), out);
    // A reply that is ready at once skips the loop. Otherwise the pending events have to run on
    // this thread, or a suspended handler could not resume.
    while (!out)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return std::move(*out);
}

void StaffSignIn50Staff(benchmark::State& state) {

    auto db = db::AppDatabase::inMemory(false);
    // The roles must exist before the loop below, which divides by `roles.size()`.
    db::seedDefaultRolesIfEmpty(*db);
    const auto roles = db->roles().selectAll("ORDER BY id");
    for (int i = 0; i < 50; ++i) {
        // The PINs run from 1000 to 1049, one per staff member. The timed loop signs in with the
        // same range.
        auto row = db::StaffCompanion::insert("Staff " + std::to_string(i), network::hashPin(std::to_string(1000 + i)));
        row.roleId = roles[static_cast<std::size_t>(i) % roles.size()].id;
        row.createdAt = db::DateTime::now();
        const auto id = db->staff().insert(row);
        // Repeated for each staff member, but only the first pass inserts: category 1 must exist
        // before the link row names it.
        db->execute("INSERT OR IGNORE INTO categories (id, name, type) VALUES (1, 'Hair', 'service')");
        db->execute("INSERT INTO staff_service_categories (staff_id, category_id) VALUES (?, 1)", {id});
    }

    storage::InMemorySecureStore secrets;
    network::DeviceKeypair keypair(secrets);
    device::InMemoryDevicePreferences prefs;
    network::RosterStore roster(prefs);
    network::LanAuthService lan(keypair, roster, "sha256:bench");
    network::ActionTokenService tokens;
    network::ServerDeps deps;
    // `deps` holds plain pointers to locals. They are declared before the pipeline, so they are
    // destroyed after it.
    deps.database = db.get();
    deps.actionTokens = &tokens;
    deps.lanAuth = &lan;
    deps.roster = &roster;
    deps.deviceId = "dev-bench";
    auto pipeline = network::buildPipeline(deps);
    const std::string session = lan.mintSession("dev-desk").token;

    std::vector<double> micros;
    micros.reserve(1000);
    int i = 0;
    for (auto _ : state) {
        network::HttpRequest request;
        request.method = "POST";
        request.path = "/api/staff/auth";
        // Cycles through the staff: iteration 0 sends 1000, iteration 49 sends 1049 and iteration
        // 50 sends 1000 again.
        request.body = R"({"pin":")" + std::to_string(1000 + i++ % 50) + R"("})";
        request.headers.set("Authorization", "Bearer " + session);
        // The clock starts once the request is built, so the percentiles leave that work out,
        // while the benchmark's own time includes it.
        const auto start = std::chrono::steady_clock::now();
        const network::HttpResponse reply = signInThroughPipeline(*pipeline, std::move(request));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (reply.status != 200) {
            state.SkipWithError("a sign-in was refused");
            return;
        }
    }
    std::sort(micros.begin(), micros.end());
    // Takes the sample at the rounded-down rank, so `micros` must be sorted first. With 1,000
    // samples, 0.50 reads index 500 and 0.99 reads index 990. The clamp keeps a `p` of 1 on the
    // last sample.
    auto percentile = [&](double p) { return micros[std::min(micros.size() - 1, static_cast<std::size_t>(p * micros.size()))]; };
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
}

} // namespace

BENCHMARK(StaffSignIn50Staff)->Iterations(glimmerpad::bench::runs(1000))->Unit(benchmark::kMicrosecond);
