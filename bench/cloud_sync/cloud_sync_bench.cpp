// A forced push of 10,000 outbox entries of ticket rows to the in-process stand-in cloud, beside its
// floor: the same 10,000 rows read by primary key and their outbox entries deleted, in as many
// transactions as the push settles batches (200 rows each). Reported: the pass, the time of its cloud
// round trips (the stand-in's work and the loopback, which are not the pass's own), the pass's own
// time (the pass without the round trips, with the client's encoding of each batch counted back in),
// the floor, and the ratio of the pass's own time to the floor.

#include "support/smoke.h"

#include "core/cloud/cloud_sync_client.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/cloud_sync_status.h"
#include "core/cloud_sync/cloud_sync_worker.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "standin_cloud/frame/standin_server.h"
#include "standin_cloud/standin_modules.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace glimmerpad;
using Clock = std::chrono::steady_clock;

// Times a forced sync pass against plain database work on the same outbox entries, while the
// calling thread runs its Qt event loop until a task ends. Setup starts the cloud, registers a
// store and a device there, and puts the store id and token into the in-memory database that the
// worker uses. An iteration then fills the outbox, runs the floor, which deletes the entries, puts
// them back and runs the worker. The timing client is shared by worker and benchmark, so its two
// totals are set to zero before a pass and read after it.
void await(QCoro::Task<> task) {
    bool done = false;
    std::exception_ptr error;
    // The wrapper takes its state as parameters because a coroutine keeps those in its frame,
    // while captures would die with the temporary lambda at the end of this statement. The
    // references stay valid because this function does not return before done is set.
    [](QCoro::Task<> t, std::exception_ptr& e, bool& d) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Kept for the caller: an exception leaving the wrapper here would skip the line that
            // sets done, and the loop below would not end.
            e = std::current_exception();
        }
        d = true;
    }(std::move(task), error, done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (error)
        std::rethrow_exception(error);
}

// The same wait for a task with a result. The optional lets T be a type without a default
// constructor, and it holds a value when dereferenced, because a task that threw has been rethrown
// by then.
template <class T>
T await(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    [](QCoro::Task<T> t, std::optional<T>& v, std::exception_ptr& e, bool& d) -> QCoro::Task<> {
        try {
            v = co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    }(std::move(task), value, error, done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

// The client, timing its round trips and its own encoding of each batch.
class TimedClient final : public network::CloudSyncClient {
public:
    double roundTripSeconds = 0;
    double encodeSeconds = 0;
    QCoro::Task<network::CloudSyncBatchResult> postBatch(std::string deviceId, std::string endpoint,
                                                         std::vector<nlohmann::ordered_json> rows, std::string storeId,
                                                         std::optional<std::string> token) override {
        const auto encodeStart = Clock::now();
        // Encodes the batch one extra time just to time it; the text is discarded. This has to
        // come before the base call, which moves rows, storeId and deviceId away.
        benchmark::DoNotOptimize(batchBody(storeId, deviceId, "timing", rows));
        const auto start = Clock::now();
        encodeSeconds += std::chrono::duration<double>(start - encodeStart).count();
        // The qualified name reaches the base version instead of this override again. The clock is
        // already running, because a QCoro task starts its work when called, not when awaited.
        QCoro::Task<network::CloudSyncBatchResult> post = network::CloudSyncClient::postBatch(
            std::move(deviceId), std::move(endpoint), std::move(rows), std::move(storeId), std::move(token));
        auto result = co_await std::move(post);
        roundTripSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        co_return result;
    }
};

// Writes no outbox entries itself: the caller empties sync_outbox before and reads it after, so it
// relies on these inserts to fill it. Amounts repeat every seven rows, so i = 9 gives a subtotal
// of 42.0 and a total of 45.2.
void fillTickets(db::AppDatabase& db, int count) {
    await(db.run([count](db::AppDatabase& d) {
        d.transaction([&] {
            for (int i = 0; i < count; ++i)
                d.execute("INSERT INTO tickets (status, subtotal, total, notes, device_id) VALUES ('completed', ?, ?, ?, 'bench')",
                          {40.0 + i % 7, 43.2 + i % 7, std::string("walk-in ") + std::to_string(i)});
        });
    }));
}

void BM_ForcedPassOfTenThousandTicketRowsBesideItsFloor(benchmark::State& state) {
    const int rows = bench::sized(10000, 400);
    // Used by the floor alone; the worker is not told it. It has to follow the worker's own batch
    // size for both sides to commit equally often: 10,000 entries make 50 transactions.
    constexpr int kBatch = 200;
    QTemporaryDir dir;
    standin::StandinOptions options;
    options.dataDirectory = dir.path().toStdString();
    options.port = 0;
    options.console = [](const std::string&) {};
    standin::StandinServer cloud(options, standin::standinModules());
    cloud.start();
    std::string storeId, deviceId, token;
    // The strings are filled by reference and used right below, so this depends on the call
    // returning after the callback has run.
    cloud.onStateThread([&](standin::StandinContext& c) {
        storeId = c.createStore("Bench Salon", std::nullopt, false).id;
        const auto device = c.addDevice(storeId, std::nullopt);
        deviceId = device.deviceId;
        token = device.deviceToken;
    });

    auto db = db::AppDatabase::inMemory(true);
    await(db->run([&](db::AppDatabase& d) {
        d.execute("INSERT INTO app_settings (key, value) VALUES ('store_id', ?), ('cloud_sync_token', ?)", {storeId, token});
    }));
    auto config = std::make_shared<network::CloudSyncConfig>(*db, cloud.baseUrl());
    cloudsync::CloudSyncStatusNotifier status;
    auto client = std::make_shared<TimedClient>();
    cloudsync::CloudSyncWorkerInputs in;
    // The worker gets plain pointers to the database and the status. Both are declared before it,
    // so they are destroyed after it.
    in.database = db.get();
    in.config = config;
    in.client = client;
    in.status = &status;
    in.deviceId = deviceId;
    cloudsync::CloudSyncWorker worker(std::move(in));

    double passSeconds = 0, cloudSeconds = 0, ownSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Drops what setup or an earlier iteration left, so that the entries read below belong to
        // the tickets inserted next. The tickets themselves stay.
        await(db->run([](db::AppDatabase& d) { d.execute("DELETE FROM sync_outbox"); }));
        fillTickets(*db, rows);
        // The floor's rows: the same entries, read back by key.
        const auto entries = await(db->run([](db::AppDatabase& d) {
            std::vector<std::pair<std::int64_t, std::string>> out;
            for (const auto& r : d.select("SELECT seq, row_pk FROM sync_outbox ORDER BY seq"))
                out.emplace_back(std::get<std::int64_t>(r[0]), std::get<std::string>(r[1]));
            return out;
        }));
        state.ResumeTiming();

        const auto floorStart = Clock::now();
        // Steps through the entries in batches, the last one cut to what is left: 450 entries
        // would give 200, 200 and 50.
        for (std::size_t from = 0; from < entries.size(); from += kBatch) {
            await(db->run([&entries, from](db::AppDatabase& d) {
                d.transaction([&] {
                    const std::size_t to = std::min(entries.size(), from + kBatch);
                    std::size_t columns = 0;
                    for (std::size_t i = from; i < to; ++i) {
                        const auto row = d.select("SELECT * FROM tickets WHERE id = ?", {entries[i].second});
                        // Summing the column counts gives the reads a result that the compiler
                        // must keep. A row that is not found counts as 0, which also avoids
                        // indexing an empty result.
                        columns += row.empty() ? 0 : row[0].size();
                    }
                    benchmark::DoNotOptimize(columns);
                    for (std::size_t i = from; i < to; ++i)
                        d.execute("DELETE FROM sync_outbox WHERE seq = ?", {entries[i].first});
                });
            }));
        }
        const auto floorEnd = Clock::now();

        state.PauseTiming();
        // The same entries again, for the push.
        await(db->run([&entries](db::AppDatabase& d) {
            d.transaction([&] {
                // The entries return under their old seq numbers, which are free again because the
                // floor deleted them.
                for (const auto& [seq, pk] : entries)
                    d.execute("INSERT INTO sync_outbox (seq, table_name, row_pk, op, changed_at) VALUES (?, 'tickets', ?, 'insert', 1000)",
                              {seq, pk});
            });
        }));
        // Reset per pass, because the totals are combined with the duration of this one pass
        // below.
        client->roundTripSeconds = client->encodeSeconds = 0;
        state.ResumeTiming();

        const auto passStart = Clock::now();
        const bool pushed = await(worker.runOnce(true));
        const auto passEnd = Clock::now();
        // Checked before the sums are touched, so a failed pass adds to none of them. The break
        // leaves just the loop: the counters and the cloud's stop still run.
        if (!pushed || status.state().pendingCount != 0) {
            state.SkipWithError("the pass did not empty the outbox");
            break;
        }
        const double pass = std::chrono::duration<double>(passEnd - passStart).count();
        passSeconds += pass;
        cloudSeconds += client->roundTripSeconds;
        ownSeconds += pass - client->roundTripSeconds + client->encodeSeconds;
        floorSeconds += std::chrono::duration<double>(floorEnd - floorStart).count();
    }
    // At least 1, so the means do not divide by zero. Three iterations with 0.9 s of passes in
    // total give a pass_ms of 300.
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["pass_ms"] = passSeconds / runs * 1000;
    state.counters["cloud_ms"] = cloudSeconds / runs * 1000;
    state.counters["own_ms"] = ownSeconds / runs * 1000;
    state.counters["floor_ms"] = floorSeconds / runs * 1000;
    state.counters["ratio"] = floorSeconds > 0 ? ownSeconds / floorSeconds : 0;
    state.counters["rows"] = rows;
    cloud.stop();
}
// The iteration count is fixed, so the library does not repeat this costly setup to find one. Its
// own time covers floor and pass together; the counters tell them apart.
BENCHMARK(BM_ForcedPassOfTenThousandTicketRowsBesideItsFloor)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(3));

} // namespace
