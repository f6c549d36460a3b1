// The new store's finish against the primary's pipeline in process: the onboarding controller writes
// the profile, time zone and service flow, the first-run reference rows and the owner, signs the
// owner in and marks onboarding complete. Beside it, its floor: the very requests that finish sent,
// replayed in turn by a plain client over the same pipeline, with the same reference rows seeded.
// The finish should stay within 1.5x of its floor. Counter "requests": requests per finish.

#include "core/database/app_database.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "features/onboarding/data/onboarding_controller.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_info.h"
#include "features/settings/data/store_settings_store.h"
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

// The own device's session on every request; keeps a copy of each request while recording.
struct OwnDeviceTransport : network::HttpTransport {
    // Empty until the store's constructor sets it; nothing may be sent before that.
    std::shared_ptr<network::InProcessTransport> inner;
    std::string session;
    bool recording = false;
    std::vector<network::ApiRequest> recorded;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The request is const, so the session goes on a copy. That copy lives in the coroutine's
        // frame and stays valid while the inner send is awaited.
        network::ApiRequest own = request;
        own.headers.set("Authorization", "Bearer " + session);
        // Recorded with the session header already on it. A replay through another store's
        // transport is still accepted there, because send() sets that store's own session first.
        if (recording)
            recorded.push_back(own);
        network::ApiReply reply = co_await inner->send(own);
        co_return reply;
    }
};

// Lets plain code wait for a coroutine by running the event loop until a value arrives. A task
// that ends in an exception never fills the value, so the wait would not end.
template <class T>
T awaited(QCoro::Task<T> task) {
    // The outer optional means "finished", whatever T is. For finishMain(), T is itself an
    // optional: success gives a filled outer one holding an empty inner one, so the loop ends and
    // the caller sees no failure.
    std::optional<T> out;
    auto run = [](QCoro::Task<T> t, std::optional<T>* out) -> QCoro::Task<> { *out = co_await std::move(t); };
    auto started = run(std::move(task), &out);
    while (!out)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return std::move(*out);
}

// A task without a result has nothing to store, so a flag marks its end; otherwise this waits as
// awaited() does.
void awaitedVoid(QCoro::Task<> task) {
    bool done = false;
    auto run = [](QCoro::Task<> t, bool* d) -> QCoro::Task<> {
        co_await std::move(t);
        *d = true;
    };
    auto started = run(std::move(task), &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void seedReferenceRows(db::AppDatabase& d) {
    db::seedDefaultRolesIfEmpty(d);
    db::seedDefaultTimeOffTypesIfEmpty(d);
    db::seedVoidReasonTypesIfEmpty(d);
    db::seedDefaultMembershipTiersIfEmpty(d);
}

// Used by both the controller's finish and the floor, so the two seed the same rows in the same
// way. The database must outlive the task.
QCoro::Task<> seedOn(db::AppDatabase* database) {
    co_await database->run(seedReferenceRows);
}

// The arguments are taken by value, so they stay in the coroutine's frame while the reply is
// awaited. Only a 200 counts as signed in; another status or an ApiError gives false.
QCoro::Task<bool> signInWith(std::shared_ptr<network::ApiClient> client, QString pin) {
    // The PIN is sent as a JSON string, so a leading zero would be kept.
    nlohmann::ordered_json body{{"pin", pin.toStdString()}};
    network::ApiRequest request = network::ApiClient::make("POST", "/api/staff/auth", body);
    try {
        const network::ApiReply reply = co_await client->send(std::move(request));
        co_return reply.status == 200;
    } catch (const network::ApiError&) {
        co_return false;
    }
}

// Each request in turn, its answer awaited before the next is sent.
QCoro::Task<int> replay(std::shared_ptr<network::ApiClient> client, std::vector<network::ApiRequest> requests) {
    // Counts replies below 400. A refusal or an ApiError is skipped and the replay goes on, so 10
    // requests with one refused return 9, which the caller compares with the number sent.
    int answered = 0;
    for (const network::ApiRequest& r : requests) {
        try {
            const network::ApiReply reply = co_await client->send(r);
            if (reply.status < 400)
                ++answered;
        } catch (const network::ApiError&) {
        }
    }
    co_return answered;
}

// One new store with all that the finish needs. Many of the callbacks hold this, so the object
// must stay where it was built and outlive its controller.
struct NewStoreBench {
    QTemporaryDir dir;
    db::AppDatabase database{{dir.filePath("glimmerpad.db"), false}};
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<network::ApiServerHost> host;
    std::shared_ptr<OwnDeviceTransport> transport = std::make_shared<OwnDeviceTransport>();
    std::shared_ptr<network::ApiClient> client;
    std::shared_ptr<settings::SettingsRepository> settings;
    std::unique_ptr<settings::StoreSettingsStore> store;
    std::shared_ptr<settings::StoreInfoRepository> storeInfo;
    std::unique_ptr<onboarding::OnboardingController> controller;

    NewStoreBench() {
        database.connection();
        network::ApiServerOptions options;
        options.dataDirectory = dir.path();
        options.obsLogger = obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
        host = std::make_unique<network::ApiServerHost>(database, options);
        const auto deps = host->server().deps();
        // The transport object exists from the start, but it can send only once it has the
        // pipeline and the session set here.
        transport->inner = std::make_shared<network::InProcessTransport>(network::buildPipeline(deps), "sha256:bench");
        transport->session = host->lanAuth().mintSession(deps.deviceId).token;
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        client = std::make_shared<network::ApiClient>(transport, headers);
        // The repository and the store need each other. The callback looks the store up when
        // called, so it may be made while the store is still null; the store is created just
        // below, before build() starts any reading.
        settings = std::make_shared<settings::SettingsRepository>(client, [this] { return store.get(); });
        settings::StoreSettingsStore::Deps storeDeps;
        storeDeps.repository = [this] { return settings; };
        store = std::make_unique<settings::StoreSettingsStore>(std::move(storeDeps));
        store->build();
        // Waits for the first load of the settings, so that neither its time nor its requests
        // count towards a finish.
        while (store->status() == settings::StoreSettingsStore::Status::loading)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        storeInfo = std::make_shared<settings::StoreInfoRepository>(
            client, [this] { return store.get(); }, [](std::string) -> QCoro::Task<> { co_return; });

        onboarding::OnboardingController::Services s;
        s.client = [this] { return client; };
        s.storeInfo = [this] { return storeInfo; };
        s.settings = [this] { return settings; };
        // The seeding writes straight to the database and sends no request. It is therefore absent
        // from the recording, and the floor has to repeat it by itself.
        db::AppDatabase* db = &database;
        s.seedFirstRunDefaults = [db] { return seedOn(db); };
        // Signs in over the same client and transport, so this request is recorded and counted
        // with the others.
        s.signIn = [this](QString pin) { return signInWith(client, std::move(pin)); };
        // A fixed zone keeps the written profile the same on every machine.
        s.timezone = [] { return std::string("America/Chicago"); };
        controller = std::make_unique<onboarding::OnboardingController>(std::move(s));
        // Fills in what the wizard's pages would have collected, so finishMain() can be called
        // straight away.
        controller->update([](onboarding::OnboardingDraft& d) {
            d.storeName = "Glow Beauty";
            d.storePhone = "(212) 555-0100";
            d.storeStreet = "12 Oak Ave";
            d.storeCity = "Springfield";
            d.storeState = "IL";
            d.storeZip = "62704";
            d.storeAddress = "12 Oak Ave, Springfield, IL 62704";
            d.ownerName = "Mia Chen";
            d.ownerPin = "4821";
            d.ownerEmail = "mia@glow.test";
            d.autoAssignStaff = true;
            d.operatingMode = "walkInQueue";
        });
    }
};

double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Each finish on a new store, as the wizard's last tap makes it (the store's making is not timed).
void BM_OnboardingFinishMain(benchmark::State& state) {
    std::vector<double> millis;
    std::size_t requests = 0;
    for (auto _ : state) {
        NewStoreBench b;
        // Switched on after the constructor, so the requests made while setting up the store are
        // not in the list.
        b.transport->recording = true;
        const auto start = std::chrono::steady_clock::now();
        const std::optional<std::string> failure = awaited(b.controller->finishMain());
        const double took = millisSince(start);
        // The library wants seconds: a finish of 30 ms is passed as 0.03. With UseManualTime this
        // is the only time it counts, which leaves the making of the store out.
        state.SetIterationTime(took / 1000.0);
        millis.push_back(took);
        // Holds the count of the latest finish only, not a sum over the passes.
        requests = b.transport->recorded.size();
        if (failure) {
            state.SkipWithError(("the finish failed: " + *failure).c_str());
            return;
        }
    }
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    bench::reportTail(state, millis, 99);
}
// The number of passes is fixed because each one builds a whole store outside the measured time;
// left to choose, the library could run many more to fill its time.
BENCHMARK(BM_OnboardingFinishMain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(30));

// The floor: the requests one finish sent, sent in turn by a plain client to a new store, with the
// same reference rows seeded.
void BM_OnboardingFinishMainFloor(benchmark::State& state) {
    std::vector<network::ApiRequest> requests;
    {
        // A store of its own for the recording. The block ends its life before anything is timed,
        // so the requests are copied out first.
        NewStoreBench first;
        first.transport->recording = true;
        // A filled result is the failure message; an empty one means the finish succeeded.
        if (awaited(first.controller->finishMain())) {
            state.SkipWithError("the recorded finish failed");
            return;
        }
        requests = first.transport->recorded;
    }
    std::vector<double> millis;
    for (auto _ : state) {
        NewStoreBench b;
        // Has no headers of its own: the requests were recorded at the transport, after the first
        // client had prepared them.
        auto plain = std::make_shared<network::ApiClient>(b.transport, network::Headers{});
        const auto start = std::chrono::steady_clock::now();
        // Timed along with the replay, since the finish spends time on this seeding too. It comes
        // first, so the requests find the reference rows in place.
        awaitedVoid(seedOn(&b.database));
        const int answered = awaited(replay(plain, requests));
        const double took = millisSince(start);
        state.SetIterationTime(took / 1000.0);
        millis.push_back(took);
        // A refused request may cost less than one carried out, so a single refusal would make the
        // floor too low; the run is given up instead.
        if (answered != static_cast<int>(requests.size())) {
            state.SkipWithError("a replayed request was refused");
            return;
        }
    }
    // The number replayed per pass, to be set beside the same counter of the real finish.
    state.counters["requests"] = static_cast<double>(requests.size());
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    bench::reportTail(state, millis, 99);
}
BENCHMARK(BM_OnboardingFinishMainFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(30));

} // namespace
