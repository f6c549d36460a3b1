// The store settings store after a one-key change: a 75-key snapshot with 30 watched settings is
// read again (a 200 with the whole row), each watched setting re-evaluates once and only the
// watchers of the changed key are told. Counters: "evaluations" per watched setting and "notified"
// watchers per change (both should be 1).

#include "core/network/client/api_client.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/data/store_settings_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include "support/pipeline_driver.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad;

namespace {

// Answers the store settings read at once with the row it keeps, and its revision.
struct RowPrimary : network::HttpTransport {
    settings::Json row = settings::Json::object();
    // Goes into the ETag, so it must rise with each edit of the row: version 1 is sent as "1:1",
    // the next as "1:2".
    int version = 1;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest&) override {
        network::ApiReply reply;
        reply.status = 200;
        reply.body = row.dump();
        reply.headers.set("ETag", "\"1:" + std::to_string(version) + "\"");
        co_return reply;
    }
};

// The lambdas made in the constructor capture this, so the object has to stay at the address where
// it was built.
struct SettingsBenchStore {
    std::shared_ptr<RowPrimary> primary = std::make_shared<RowPrimary>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(primary);
    std::shared_ptr<settings::SettingsRepository> repo;
    std::unique_ptr<settings::StoreSettingsStore> store;
    std::vector<std::unique_ptr<settings::StoreSetting<double>>> watched;
    std::vector<int> told;

    // Watchers must not exceed keys, because watcher i reads setting i with at() and a missing key
    // has no value to give.
    explicit SettingsBenchStore(int keys, int watchers) {
        for (int i = 0; i < keys; ++i)
            primary->row["setting" + std::to_string(i)] = 0.01 * i;
        // The store doesn't exist yet here, so the lambda looks it up when called instead of
        // taking a pointer now.
        repo = std::make_shared<settings::SettingsRepository>(client, [this] { return store.get(); });
        settings::StoreSettingsStore::Deps deps;
        deps.repository = [this] { return repo; };
        store = std::make_unique<settings::StoreSettingsStore>(std::move(deps));
        // Sized before the connections below, whose handlers index into it without a check.
        told.assign(static_cast<std::size_t>(watchers), 0);
        for (int i = 0; i < watchers; ++i) {
            const std::string key = "setting" + std::to_string(i);
            // The key is captured by value because the evaluator outlives this loop's string.
            auto setting = std::make_unique<settings::StoreSetting<double>>(
                *store, [key](const settings::Json& s) { return s.at(key).get<double>(); });
            QObject::connect(setting.get(), &settings::StoreSettingWatch::changed,
                             [this, i] { ++told[static_cast<std::size_t>(i)]; });
            // Moving the unique_ptr leaves the setting itself where it is, so the connection above
            // still holds.
            watched.push_back(std::move(setting));
        }
        // Built only after the watchers are connected, so that the first load reaches them too.
        store->build();
        settle();
    }
    // Pumps events until the status is no longer loading; any other status ends the wait.
    void settle() {
        while (store->status() == settings::StoreSettingsStore::Status::loading)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
};

// The flag is written after the refresh finishes, so the caller must keep it alive until then.
QCoro::Task<> refreshInto(settings::StoreSettingsStore* store, bool* done) {
    co_await store->refresh(false);
    *done = true;
}

void BM_StoreSettingsOneKeyChange(benchmark::State& state) {
    const int watchers = 30;
    SettingsBenchStore s(75, watchers);
    std::vector<double> millis;
    int round = 0;
    // The last watcher stands for the others; its count so far is subtracted later, leaving out
    // the first load.
    const int evaluationsBefore = s.watched[static_cast<std::size_t>(watchers - 1)]->evaluations();
    s.told.assign(s.told.size(), 0);   // the first load told each watcher once
    for (auto _ : state) {
        const int key = round % watchers;
        // The value always differs from the one it replaces: setting0 starts at 0, gets 100 in
        // round 0 and 130 in round 30.
        s.primary->row["setting" + std::to_string(key)] = 100.0 + round;
        ++s.primary->version;
        ++round;
        bool done = false;
        const auto start = std::chrono::steady_clock::now();
        auto task = refreshInto(s.store.get(), &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    int notified = 0;
    for (int n : s.told)
        notified += n;
    const int evaluations = s.watched[static_cast<std::size_t>(watchers - 1)]->evaluations() - evaluationsBefore;
    // Each round changes one watched key, so 60 rounds must give 60 notifications in total and 60
    // evaluations of the sampled watcher, even though its own key changed only twice.
    if (round > 0 && (notified != round || evaluations != round)) {
        state.SkipWithError("a change re-evaluated or told more than it should");
        return;
    }
    glimmerpad::bench::reportTail(state, millis, 99);
    state.counters["evaluations"] = round ? double(evaluations) / round : 0;
    state.counters["notified"] = round ? double(notified) / round : 0;
}

BENCHMARK(BM_StoreSettingsOneKeyChange)->Unit(benchmark::kMicrosecond)->Iterations(glimmerpad::bench::runs(2000));

} // namespace
