// A cloud restore of 50,000 ticket rows in 100 pages of 500 from the in-process stand-in, beside its
// floor: the same 50,000 rows inserted with one prepared statement in 100 transactions. The pages are
// fetched from the stand-in before the run is timed, so that its work and the loopback stay out of
// the restore's own time. Reported: the fetch of the pages, the restore's own time, the floor, and
// the ratio of the restore's own time to the floor.

#include "support/smoke.h"

#include "core/cloud/cloud_sync_client.h"
#include "core/cloud_sync/restore/restore_applier.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "standin_cloud/frame/standin_server.h"
#include "standin_cloud/standin_modules.h"
#include "standin_cloud/sync/sync_module.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

using namespace glimmerpad;
using Steady = std::chrono::steady_clock;

// Measures a restore into an in-memory database against direct inserts of the same rows. One list
// of tickets feeds both sides: it is stored in the cloud as JSON payloads and inserted directly by
// the floor. An iteration empties the tables, runs the floor, empties them again, downloads the
// pages into a map keyed by cursor, and lets the applier take them from there. The waiting helpers
// run the Qt event loop until a task is done and pass on its exception.
template <class T>
T awaitRestoreTask(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    // State comes in as parameters, which live in the coroutine's frame; captures would be gone
    // once this statement ends and the lambda is destroyed.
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

// Turns a task without a result into one that returns a bool, so that the helper above, which
// needs a value to store, can wait for it too.
void awaitRestoreStep(QCoro::Task<> task) {
    awaitRestoreTask([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

// A page already fetched, handed over as the client hands it.
QCoro::Task<network::RestoreRowsPage> fetchedPage(network::RestoreRowsPage page) {
    co_return page;
}

struct TicketRow {
    std::int64_t id;
    double subtotal;
    double total;
    std::string notes;
};

void BM_RestoreOfFiftyThousandRowsBesideItsFloor(benchmark::State& state) {
    const int rows = bench::sized(50000, 1000);
    // Sets the floor's transaction size and the page count expected below. The fetch does not send
    // it, so it has to match the page size the cloud chooses.
    constexpr int kPage = 500;
    QTemporaryDir dir;
    standin::StandinOptions options;
    options.dataDirectory = dir.path().toStdString();
    options.port = 0;
    options.console = [](const std::string&) {};
    standin::StandinServer cloud(options, standin::standinModules());
    cloud.start();
    std::string storeId, token;
    std::vector<TicketRow> tickets;
    for (int i = 1; i <= rows; ++i)
        tickets.push_back({i, 40.0 + i % 7, 43.2 + i % 7, "walk-in " + std::to_string(i)});
    cloud.onStateThread([&](standin::StandinContext& c) {
        storeId = c.createStore("Bench Salon", std::nullopt, false).id;
        token = c.addDevice(storeId, std::nullopt).deviceToken;
        // Puts the rows straight into the cloud's store, with no push from a device. The row key
        // is the id as text, while the payload carries it as a number.
        for (const TicketRow& t : tickets) {
            const nlohmann::ordered_json payload{{"id", t.id},           {"status", "completed"}, {"subtotal", t.subtotal},
                                                 {"total", t.total},     {"notes", t.notes},      {"device_id", "bench"}};
            standin::SyncModule::keepRow(c, storeId, "tickets", std::to_string(t.id), payload.dump());
        }
    });

    auto db = db::AppDatabase::inMemory(true);
    const auto client = std::make_shared<network::CloudSyncClient>();
    const std::string url = cloud.baseUrl();
    // The outbox is emptied second, so that entries caused by deleting the tickets would go as
    // well.
    const auto empty = [](db::AppDatabase& d) {
        d.execute("DELETE FROM tickets");
        d.execute("DELETE FROM sync_outbox");
    };

    double runSeconds = 0, waitSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        awaitRestoreStep(db->run(empty));
        state.ResumeTiming();

        const auto floorStart = Steady::now();
        for (int from = 0; from < rows; from += kPage) {
            // Capturing the list by reference is enough, because the wait does not return until
            // the work on the database has finished.
            awaitRestoreStep(db->run([&tickets, from, rows](db::AppDatabase& d) {
                d.transaction([&] {
                    for (int i = from; i < std::min(rows, from + kPage); ++i) {
                        const TicketRow& t = tickets[static_cast<std::size_t>(i)];
                        d.execute("INSERT INTO tickets (id, status, subtotal, total, notes, device_id) "
                                  "VALUES (?, 'completed', ?, ?, ?, 'bench')",
                                  {t.id, t.subtotal, t.total, t.notes});
                    }
                });
            }));
        }
        const auto floorEnd = Steady::now();

        state.PauseTiming();
        // The restore brings the same ids that the floor has just inserted, so those rows have to
        // go first.
        awaitRestoreStep(db->run(empty));
        // The stand-in's pages, fetched ahead: its work and the loopback are not the restore's.
        const auto fetchStart = Steady::now();
        // Made anew in each iteration, because the applier's fetch moves the pages out of the map.
        auto pages = std::make_shared<std::map<std::string, network::RestoreRowsPage>>();
        std::optional<std::string> cursor;
        while (true) {
            network::RestoreRowsPage page = awaitRestoreTask(client->getRestoreRows(cursor, url, storeId, token));
            // Copied before the page is moved into the map, since the loop still needs it to go
            // on. The first page, which has no cursor, is filed under the same fallback key that
            // the fetch callback uses.
            const std::optional<std::string> next = page.nextCursor;
            (*pages)[cursor.value_or("")] = std::move(page);
            if (!next)
                break;
            cursor = next;
        }
        waitSeconds += std::chrono::duration<double>(Steady::now() - fetchStart).count();
        cloudsync::RestoreApplier applier(*db, nullptr, storeId);
        state.ResumeTiming();

        const auto runStart = Steady::now();
        // Each cursor can be served once, as its page is moved out; a cursor that was not
        // downloaded makes at() throw. The map entries themselves remain, so its size can still be
        // checked afterwards.
        const cloudsync::RestoreResult result =
            awaitRestoreTask(applier.run([pages](std::optional<std::string> at) { return fetchedPage(std::move(pages->at(at.value_or("")))); }));
        const auto runEnd = Steady::now();
        // The page count is rounded up: 50,000 rows need 100 pages, and 1,001 rows would need 3. A
        // different count means that floor and restore did not split the rows alike.
        if (!result.ok || result.rowsApplied != rows || pages->size() != static_cast<std::size_t>((rows + kPage - 1) / kPage)) {
            state.SkipWithError("the restore did not complete");
            break;
        }
        runSeconds += std::chrono::duration<double>(runEnd - runStart).count();
        floorSeconds += std::chrono::duration<double>(floorEnd - floorStart).count();
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    // Nothing is subtracted, because the download ended before the restore's clock started.
    const double own = runSeconds;
    state.counters["cloud_ms"] = waitSeconds / runs * 1000;
    state.counters["own_ms"] = own / runs * 1000;
    state.counters["floor_ms"] = floorSeconds / runs * 1000;
    state.counters["ratio"] = floorSeconds > 0 ? own / floorSeconds : 0;
    state.counters["rows"] = rows;
    cloud.stop();
}
// The library's own time includes the floor as well as the restore, so the counters are the
// figures to compare.
BENCHMARK(BM_RestoreOfFiftyThousandRowsBesideItsFloor)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(3));

} // namespace
