// The menu administration screen's first frame: a store of 60 categories (five services each) on
// the primary's pipeline in process; the screen made, its categories read and counted, the window
// drawn and read back. Counters: "p50_ms", "p95_ms", "rows" (should be 60), and
// "rest_made_after_ms": how long after that first frame the cards below the first screen are made.

#include "app/app_module.h"
#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/models/permission.h"
#include "core/network/client/api_client.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/data/catalogue_repositories.h"
#include "features/settings/presentation/menu_screen_view_model.h"
#include "shared/ui/screen_services.h"
#include "support/pipeline_driver.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace glimmerpad;

namespace {

// The condition is tested before each event pass, so one that already holds costs no wait, and the
// ten-second limit keeps a stuck load from hanging the run. It is tested again on return, so it
// must have no side effects.
template <class Condition>
bool menuBenchWait(Condition condition) {
    QElapsedTimer limit;
    limit.start();
    while (!condition() && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// Makes a blocking call of a coroutine by turning the event loop until it ends. An empty result
// means that no value arrived: the wait ran out, or the task threw and the flag was never set.
template <class T>
std::optional<T> menuBenchAwait(QCoro::Task<T> task) {
    std::optional<T> out;
    bool done = false;
    // The lambda takes all it needs as parameters because those are kept in the coroutine's frame,
    // while captures would die with the temporary closure at the end of this statement. The value
    // is stored before the flag, so a true flag means the value is there.
    auto run = [](QCoro::Task<T> t, std::optional<T>* o, bool* d) -> QCoro::Task<> {
        *o = co_await std::move(t);
        *d = true;
    }(std::move(task), &out, &done);
    menuBenchWait([&] { return done; });
    return out;
}

// Member order matters: the database path comes from the directory, and destruction runs
// backwards, so client, host and database are gone before the directory is removed.
struct MenuScreenStore {
    QTemporaryDir dir;
    db::AppDatabase database{{dir.filePath("glimmerpad.db"), false}};
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<network::ApiServerHost> host;
    std::shared_ptr<network::ApiClient> client;

    MenuScreenStore(int categories, int servicesEach) {
        database.connection();
        network::ApiServerOptions options;
        options.dataDirectory = dir.path();
        options.obsLogger = obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
        host = std::make_unique<network::ApiServerHost>(database, options);
        auto transport =
            std::make_shared<network::InProcessTransport>(network::buildPipeline(host->server().deps()), "sha256:bench");
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + host->lanAuth().mintSession("bench-device").token);
        headers.set("X-Action-Token",
                    host->actionTokens().mint({Permission::accessSettings}, true, 1, std::chrono::hours(12)).token);
        client = std::make_shared<network::ApiClient>(transport, headers);
        const auto source = [c = client] { return c; };
        for (int c = 0; c < categories; ++c) {
            const std::optional<std::int64_t> category = menuBenchAwait(
                settings::CategoryRepository(source).create(QStringLiteral("Category %1").arg(c + 1), settings::CategoryType::service));
            // A category without an id ends the filling early, and the "rows" counter then shows
            // fewer than asked for.
            if (!category)
                return;
            for (int s = 0; s < servicesEach; ++s) {
                settings::ServiceCreate in;
                in.name = QStringLiteral("Service %1.%2").arg(c + 1).arg(s + 1);
                // Prices rise by 5.00 within a category: s = 0 gives 20.00, and the fifth service,
                // s = 4, gives 2000 + 4 * 500 = 4000 cents, 40.00.
                in.price = Money::fromCents(2000 + s * 500);
                in.categoryId = *category;
                menuBenchAwait(settings::ServiceRepository(source).create(std::move(in)));
            }
        }
    }
};

// The store, window and compiled component are made once, so p50 and p95 hold only the opening
// itself. The library's own time per iteration also takes in the later cards and the teardown, so
// it is not the first-frame figure.
void BM_MenuScreenFirstFrame(benchmark::State& state) {
    MenuScreenStore store(int(state.range(0)), bench::sized(5, 1));
    QQuickView view;
    prepareQmlEngine(*view.engine());
    view.resize(1280, 800);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    QQmlComponent screen(view.engine(), QUrl(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/MenuScreen.qml")));
    if (screen.isError()) {
        state.SkipWithError(screen.errorString().toStdString().c_str());
        return;
    }
    data::DomainBus bus;
    std::vector<double> millis;
    std::vector<double> later;
    int rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A screen opened afresh: its catalogue reads are not cached from the last opening.
        const auto client = store.client;
        // Declared before the view-model, which is given its address: on an early return the page
        // goes first, then the view-model, then these queries.
        settings::CatalogueQueries queries({[client] { return client; }, &bus, {}});
        settings::MenuScreenViewModel::Deps deps;
        deps.services.client = [client] { return client; };
        deps.services.bus = &bus;
        deps.queries = &queries;
        deps.primaryLocale = [] { return std::string("en"); };
        deps.altLocale = [] { return std::optional<std::string>(); };
        auto vm = std::make_unique<settings::MenuScreenViewModel>(std::move(deps));
        // The page gets a bare pointer to the view-model while it is being created, so its first
        // bindings already see it. A failed creation gives null, which the cast below turns into
        // the error.
        std::unique_ptr<QObject> page(screen.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(vm.get())}}));
        auto* item = qobject_cast<QQuickItem*>(page.get());
        if (!item) {
            state.SkipWithError("the menu screen did not load");
            return;
        }
        item->setParentItem(view.contentItem());
        item->setSize(QSizeF(1280, 800));
        if (!menuBenchWait([&] { return vm->listState() == QStringLiteral("rows"); })) {
            state.SkipWithError("the menu stayed empty");
            return;
        }
        const QImage frame = view.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        const auto shown = std::chrono::steady_clock::now();
        millis.push_back(std::chrono::duration<double, std::milli>(shown - start).count());
        rows = int(vm->rows().size());
        // The cards below the first screen follow it; counted apart from the first frame.
        if (!vm->trailingRows().isEmpty() && !menuBenchWait([&] { return item->property("laterCardsMade").toBool(); })) {
            state.SkipWithError("the later cards were not made");
            return;
        }
        QCoreApplication::processEvents();
        later.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - shown).count());
        // The page must go before the view-model that its bindings read. Deferred deletes are then
        // sent by hand, since plain processEvents calls may leave them queued and they would pile
        // up into the next opening.
        page.reset();
        vm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rows"] = rows;
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
    state.counters["rest_made_after_ms"] = bench::percentileMillis(later, 50);
}
// A fixed iteration count keeps the library from calling the function again with growing counts,
// each call filling a new store.
BENCHMARK(BM_MenuScreenFirstFrame)->Arg(bench::sized(60, 3))->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));

} // namespace
