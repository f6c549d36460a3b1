// The account sign-in's restore of 20,000 ticket rows in 40 pages of 500 from the in-process
// stand-in, beside the cloud restore alone (RestoreApplier.run) over the very same pages. The pages
// are fetched from the stand-in before either run is timed, so that its work and the loopback stay
// out of both; the device is bound once before the runs. What the sign-in adds is its own steps:
// the store id and device token read, the cloud tick and workers held and let go, the phases
// published and the outcome settled. Reported per run: the sign-in's restore, the restore alone and
// their ratio (goal: at most 1.2).

#include "support/smoke.h"

#include "core/cloud/cloud_sync_client.h"
#include "core/cloud_sync/restore/restore_applier.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/storage/secure_credential_store.h"
#include "features/onboarding/data/sign_in_controller.h"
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

// Compares the restore run by the sign-in controller with a bare applier over equal pages and an
// equally emptied database. The pages are downloaded once into a master map, and a copy of it is
// put into the shared map before each run, from which both page callbacks read. The controller is
// built once, with its services replaced by small functions over this database and map, and is
// asked to retry its restore in each iteration. Times are summed after both runs of an iteration
// have passed their checks.
template <class T>
T awaitSignInTask(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    // The references point at locals of this function, which waits for done before returning, so
    // the wrapper can write through them however often it is suspended.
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

// Adds a dummy result to a task that has none, so one wait loop serves both kinds.
void awaitSignInStep(QCoro::Task<> task) {
    awaitSignInTask([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

QCoro::Task<network::RestoreRowsPage> prefetchedPage(network::RestoreRowsPage page) {
    co_return page;
}

// Answers at once with a fixed address. The string is taken by value, so the coroutine owns it and
// does not depend on the caller's copy.
QCoro::Task<std::string> boundEndpoint(std::string url) {
    co_return url;
}

QCoro::Task<std::optional<std::string>> boundStore(std::string storeId) {
    co_return storeId;
}

// The same restore as the program's: the applier over the store, the partial copy marked.
QCoro::Task<cloudsync::RestoreResult> signInApply(db::AppDatabase* store, std::string storeId,
                                                  cloudsync::RestorePageFetch fetch) {
    // The applier is a local of this coroutine, so it lives in the frame until the awaited run has
    // ended. Returning its task from a plain function would destroy it while the task could still
    // be using it.
    cloudsync::RestoreApplier applier(*store, nullptr, std::move(storeId), true);
    cloudsync::RestoreResult result = co_await applier.run(std::move(fetch));
    co_return result;
}

using PageMap = std::map<std::string, network::RestoreRowsPage>;

void BM_SignInRestoreOfTwentyThousandRowsBesideTheRestoreAlone(benchmark::State& state) {
    const int rows = bench::sized(20000, 1000);
    QTemporaryDir dir;
    standin::StandinOptions options;
    options.dataDirectory = dir.path().toStdString();
    options.port = 0;
    options.console = [](const std::string&) {};
    standin::StandinServer cloud(options, standin::standinModules());
    cloud.start();
    std::string storeId, token;
    cloud.onStateThread([&](standin::StandinContext& c) {
        storeId = c.createStore("Bench Salon", std::nullopt, false).id;
        token = c.addDevice(storeId, std::nullopt).deviceToken;
        for (int i = 1; i <= rows; ++i) {
            const nlohmann::ordered_json payload{{"id", i},           {"status", "completed"},
                                                 {"subtotal", 40.0 + i % 7}, {"total", 43.2 + i % 7},
                                                 {"notes", "walk-in " + std::to_string(i)}, {"device_id", "bench"}};
            standin::SyncModule::keepRow(c, storeId, "tickets", std::to_string(i), payload.dump());
        }
    });
    const std::string url = cloud.baseUrl();

    // The pages as the stand-in hands them, fetched once.
    const auto client = std::make_shared<network::CloudSyncClient>();
    // The master copy: pages are copied from it and not moved out, so one download serves all
    // iterations.
    PageMap fetched;
    std::optional<std::string> cursor;
    const auto fetchStart = Steady::now();
    while (true) {
        network::RestoreRowsPage page = awaitSignInTask(client->getRestoreRows(cursor, url, storeId, token));
        // Read before the page is moved into the map, as it decides whether the loop goes on.
        const std::optional<std::string> next = page.nextCursor;
        fetched[cursor.value_or("")] = std::move(page);
        if (!next)
            break;
        cursor = next;
    }
    const double cloudMs = std::chrono::duration<double, std::milli>(Steady::now() - fetchStart).count();

    auto db = db::AppDatabase::inMemory(true);
    awaitSignInStep(db->run([storeId](db::AppDatabase& d) {
        d.execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('store_id', ?)", {storeId});
    }));
    storage::InMemorySecureStore secrets;
    secrets.setDeviceToken(token);
    // The callbacks hold this pointer, not the pages, so refilling the map it points to reaches a
    // controller that was built long before.
    auto pages = std::make_shared<PageMap>();

    onboarding::SignInController::Services s;
    s.endpoint = [url] { return boundEndpoint(url); };
    // A plain pointer, like the store below. Both objects are declared before the controller and
    // so are destroyed after it.
    s.secrets = &secrets;
    db::AppDatabase* store = db.get();
    s.markPartialCopy = [store](std::string id) {
        return store->run([id](db::AppDatabase& d) { cloudsync::markRestorePartialCopy(d, id); });
    };
    s.boundStoreId = [storeId] { return boundStore(storeId); };
    s.applyRestore = [store](std::string id, cloudsync::RestorePageFetch fetch) {
        return signInApply(store, std::move(id), std::move(fetch));
    };
    // This benchmark starts no sync worker, so there is nothing to hold back; what is timed of
    // these two steps is the controller's calls.
    s.suspendCloudSync = [](bool) {};
    s.setRestoreInProgress = [](bool) {};
    s.restorePages = [pages](std::string, std::string, std::string) {
        // A page is copied out of the map here, and likewise in the bare run below, so that cost
        // falls on both sides of the ratio.
        return cloudsync::RestorePageFetch(
            [pages](std::optional<std::string> at) { return prefetchedPage(pages->at(at.value_or(""))); });
    };
    onboarding::SignInController controller(std::move(s));

    const std::string cursorKey = std::string(cloudsync::kRestoreCursorPrefix) + storeId;
    // The saved cursor goes along with the rows, so that a run does not find the position of the
    // one before it. The store_id setting stays, as it was written once during setup.
    const auto fresh = [cursorKey](db::AppDatabase& d) {
        d.execute("DELETE FROM tickets");
        d.execute("DELETE FROM sync_outbox");
        d.execute("DELETE FROM app_settings WHERE key = ?", {cursorKey});
    };

    double signInSeconds = 0, aloneSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        awaitSignInStep(db->run(fresh));
        *pages = fetched;
        state.ResumeTiming();
        const auto signInStart = Steady::now();
        // The task carries no result, so success is read afterwards from the controller's step and
        // from the number of rows in the table.
        awaitSignInStep(controller.retryRestore());
        const auto signInEnd = Steady::now();
        state.PauseTiming();
        // Counted while timing is paused and before the tables are emptied for the second run,
        // which would erase the evidence.
        const std::int64_t signedInRows = awaitSignInTask(db->run([](db::AppDatabase& d) {
            return std::get<std::int64_t>(d.selectValue("SELECT COUNT(*) FROM tickets").value());
        }));
        if (controller.state().step != onboarding::SignInStep::ownerPin || signedInRows != rows) {
            state.SkipWithError("the sign-in's restore did not complete");
            break;
        }

        // Gives the second run the same start as the first: no tickets, no outbox entries, no
        // cursor and a full set of pages.
        awaitSignInStep(db->run(fresh));
        *pages = fetched;
        // Takes the same arguments as the applier inside signInApply, the final true included, so
        // that the two runs differ by the controller's own steps.
        cloudsync::RestoreApplier applier(*db, nullptr, storeId, true);
        state.ResumeTiming();
        const auto aloneStart = Steady::now();
        const cloudsync::RestoreResult result = awaitSignInTask(applier.run(
            [pages](std::optional<std::string> at) { return prefetchedPage(pages->at(at.value_or(""))); }));
        const auto aloneEnd = Steady::now();
        if (!result.ok || result.rowsApplied != rows) {
            state.SkipWithError("the restore alone did not complete");
            break;
        }
        // Both sums grow together, so they cover the same iterations even when a later one fails
        // and breaks off.
        signInSeconds += std::chrono::duration<double>(signInEnd - signInStart).count();
        aloneSeconds += std::chrono::duration<double>(aloneEnd - aloneStart).count();
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    // Not divided by the runs, because the download happened once, before the loop.
    state.counters["cloud_fetch_ms"] = cloudMs;
    state.counters["sign_in_ms"] = signInSeconds / runs * 1000;
    state.counters["restore_alone_ms"] = aloneSeconds / runs * 1000;
    // With 1.1 s for the sign-in and 1.0 s alone this gives 1.1. It is 0 when no iteration got
    // through both checks.
    state.counters["ratio"] = aloneSeconds > 0 ? signInSeconds / aloneSeconds : 0;
    state.counters["rows"] = rows;
    cloud.stop();
}
BENCHMARK(BM_SignInRestoreOfTwentyThousandRowsBesideTheRestoreAlone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::runs(5));

} // namespace
