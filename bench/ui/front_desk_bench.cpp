// The front desk's queue with 200 entries: a refresh that brings the same tickets again rebuilds no
// card (the "rebuilt" counter stays 0), so QML keeps every delegate it has. And the front desk's
// first frame on the demonstration store grown to 200 open tickets and 300 services, served by
// the primary's pipeline in process: from the screen's making to a frame drawn with the queue's
// cards and the catalogue's cards (p50 and p95 in "p50_ms", "p95_ms"; "read_p50_ms" until both
// lists were read and bound, the rest is layout and drawing).

#include "app/app_module.h"
#include "core/database/app_database.h"
#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "features/cart/data/api_cart_quote_source.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/data/cart_ticket_writer.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/front_desk/data/start_service_flow.h"
#include "features/front_desk/presentation/front_desk_screens.h"
#include "features/front_desk/presentation/front_desk_view_model.h"
#include "features/sales/presentation/catalogue_panel_screen.h"
#include "features/sales/presentation/catalogue_panel_view_model.h"
#include "shared/ui/screen_services.h"
#include "support/pipeline_driver.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <chrono>
#include <memory>
#include "support/smoke.h"

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace {

// Measures the front desk in two ways. The refresh benchmark loads a view-model from an in-memory
// repository and calls refreshCards again and again at one fixed instant. The first-frame
// benchmark builds a seeded store with its server pipeline in process, opens tickets through that
// pipeline, then makes, fills, draws and destroys the screen once per pass. The store is built
// once and shared by all passes, and view-models and pages are thrown away after each. Every wait
// on asynchronous work pumps the event loop with a limit of ten seconds.
const QDateTime kBenchNow(QDate(2026, 12, 18), QTime(11, 0));

// Answers at once from memory: what the primary would send, without the wire.
struct BenchRepository : FrontDeskRepository {
    // Fills the lists once; the overrides below then hand out copies. The ids refer to each other
    // across the lists, so the ranges used for lines, services, categories and staff have to be
    // changed together.
    BenchRepository() : FrontDeskRepository({}) {
        for (int i = 0; i < 200; ++i) {
            models::TicketWithDetails t;
            t.ticket.id = i + 1;
            // Tickets alternate, so 100 of the 200 are in service and 100 are waiting.
            t.ticket.status = i % 2 ? QStringLiteral("waiting") : QStringLiteral("in_service");
            t.ticket.sessionId = 1;
            t.ticket.createdAt = kBenchNow.addSecs(-60 * (i % 90));
            t.ticket.displayAmount = Money::fromCents(4500 + i);
            models::CustomerDto c;
            c.id = i + 1;
            c.name = QStringLiteral("Customer %1").arg(i + 1);
            t.customers.push_back(c);
            for (int l = 0; l < 2; ++l) {
                models::TicketServiceDto line;
                // Ten ids are set aside for each ticket, which keeps line ids unique: ticket 1 has
                // 10 and 11, ticket 200 has 2000 and 2001.
                line.id = (i + 1) * 10 + l;
                // The second line takes the next service, so a ticket never holds the same one
                // twice. Ids run from 1 to 201, all within the 300 services below.
                line.serviceId = 1 + (i + l) % 300;
                line.serviceName = QStringLiteral("Service %1").arg(line.serviceId);
                line.status = t.ticket.status == QLatin1String("waiting") ? QStringLiteral("waiting") : QStringLiteral("in_service");
                if (line.status == QLatin1String("in_service"))
                    line.startedAt = t.ticket.createdAt.addSecs(300);
                models::StaffAssignmentDto a;
                a.staffId = 1 + i % 8;
                a.staffName = QStringLiteral("Staff %1").arg(a.staffId);
                line.assignments.push_back(a);
                t.services.push_back(line);
            }
            ticketRows.push_back(std::move(t));
        }
        // These are filled by position, so the values must keep the order of the members of
        // CatalogueService. The fourth is the category, 1 to 6, which matches the ids of
        // categoryRows.
        for (int i = 0; i < 300; ++i)
            serviceRows.push_back({i + 1, QStringLiteral("Service %1").arg(i + 1), std::nullopt, 1 + i % 6,
                                QStringLiteral("Hair"), Money::fromCents(2500 + 100 * (i % 40)), QStringLiteral("fixed"),
                                30 + i % 60, false});
        for (int i = 0; i < 6; ++i)
            categoryRows.push_back({i + 1, QStringLiteral("Category %1").arg(i + 1), std::nullopt, QStringLiteral("service"), true});
        for (int i = 0; i < 8; ++i) {
            staff::StaffDto s;
            s.id = i + 1;
            s.name = QStringLiteral("Staff %1").arg(i + 1);
            staffRows.push_back(s);
        }
    }
    std::vector<models::TicketWithDetails> ticketRows;
    std::vector<CatalogueService> serviceRows;
    std::vector<CatalogueCategory> categoryRows;
    std::vector<staff::StaffDto> staffRows;
    QCoro::Task<std::vector<models::TicketWithDetails>> activeTickets() override { co_return ticketRows; }
    // The same session that each ticket was given above.
    QCoro::Task<std::optional<std::int64_t>> currentSessionId() override { co_return std::int64_t(1); }
    QCoro::Task<std::vector<QueueAppointment>> todayAppointments(QDateTime) override { co_return {}; }
    QCoro::Task<std::vector<staff::StaffDto>> activeStaff() override { co_return staffRows; }
    QCoro::Task<FrontDeskSettings> settings() override { co_return FrontDeskSettings{}; }
    QCoro::Task<std::vector<CatalogueService>> activeServices() override { co_return serviceRows; }
    QCoro::Task<std::vector<CatalogueProduct>> activeProducts() override { co_return {}; }
    QCoro::Task<std::vector<CatalogueCategory>> categories() override { co_return categoryRows; }
};

struct NoQuotes : CartQuoteSource {
    QCoro::Task<CartQuote> quote(nlohmann::ordered_json) override { co_return CartQuote{}; }
    QCoro::Task<std::optional<models::MembershipTierDto>> tier(std::int64_t) override { co_return std::nullopt; }
};

// The clock is pinned to the instant the repository's tickets are dated from, so times worked out
// from it do not move while the benchmark runs.
std::shared_ptr<ScreenServices> frontDeskBenchServices() {
    auto s = std::make_shared<ScreenServices>();
    s->clock = [] { return kBenchNow; };
    return s;
}

void BM_FrontDeskQueueRefreshUnchanged(benchmark::State& state) {
    FrontDeskViewModel::Deps d;
    d.repository = std::make_shared<BenchRepository>();
    FrontDeskViewModel vm(frontDeskBenchServices(), d);
    QElapsedTimer limit;
    limit.start();
    // Half of the tickets are in service, so a count above zero shows that the queue has been
    // read.
    while (vm.inServiceCount() == 0 && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (vm.inServiceCount() == 0) {
        state.SkipWithError("the queue did not load");
        return;
    }
    int rebuilt = 0;
    // The same instant is passed on every pass, so neither the tickets nor the time gives a card
    // cause to change. The sum runs over all passes: a single rebuilt card anywhere shows in the
    // counter.
    for (auto _ : state)
        rebuilt += vm.refreshCards(kBenchNow);
    state.counters["rebuilt"] = rebuilt;
    state.counters["cards"] = vm.inServiceCount() + vm.waitingCount();
}
BENCHMARK(BM_FrontDeskQueueRefreshUnchanged)->Unit(benchmark::kMicrosecond);

// Runs the event loop until the condition holds; false when ten seconds pass first.
template <class Condition>
bool frontDeskBenchWait(Condition condition) {
    QElapsedTimer limit;
    limit.start();
    while (!condition() && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more, so a condition that came true during the last round of events still counts
    // even if the time ran out in it.
    return condition();
}

// The demonstration store with a busy day on it, its primary in process, and the cart the front
// desk hosts.
struct FrontDeskBenchStore {
    static constexpr int kTickets = 200;
    static constexpr int kServices = 300;

    // The order of these members matters, as they are destroyed from the bottom up. The database
    // file lies in dir, the host works on database, and the writer and the cart panel keep plain
    // pointers to the members above them.
    QTemporaryDir dir;
    db::AppDatabase database{{dir.filePath("glimmerpad.db"), false}};
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<network::ApiServerHost> host;
    std::shared_ptr<network::ApiClient> client;
    std::unique_ptr<CartNotifier> cart;
    std::unique_ptr<CheckInRepository> checkIn;
    std::unique_ptr<ApiCartTicketPort> tickets;
    UnavailableCertificates certificates;
    std::unique_ptr<CartTicketWriter> writer;
    std::unique_ptr<CartPanelViewModel> cartPanel;
    std::optional<QString> pendingTab;
    QString failure;

    FrontDeskBenchStore() {
        // Written and closed before its path goes to the seeding below, so the content is on disk
        // by then.
        const QString config = dir.filePath(QStringLiteral("first_run.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        file.close();
        database.connection();
        // The random source has a fixed seed, but the seeding is given the current time, so dates
        // in the store move with the day of the run.
        db::DemoRandom random(7);
        db::seedAllDemoData(database, true, db::DemoSeedInputs{QDateTime::currentDateTime(), &random, config, network::seedDemoSalesIfMissing});
        // The menu is enlarged with plain SQL before the host is made, so the server starts on the
        // full catalogue.
        growCatalogue();

        network::ApiServerOptions options;
        options.dataDirectory = dir.path();
        options.obsLogger = obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
        host = std::make_unique<network::ApiServerHost>(database, options);
        // The pipeline is built from the host's own dependencies. The tokens minted by that host
        // below are therefore the ones its routes know.
        auto pipeline = network::buildPipeline(host->server().deps());
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + host->lanAuth().mintSession("bench-device").token);
        // The action token is minted for the active staff member with the lowest id, so the seeded
        // store must have one.
        const auto staffId = std::get<std::int64_t>(*database.selectValue("SELECT MIN(id) FROM staff WHERE is_active = 1"));
        // It carries all permissions and lasts twelve hours, so it does not run out while tickets
        // are created and frames are measured.
        headers.set("X-Action-Token",
                    host->actionTokens().mint(PermissionSet::all(), true, staffId, std::chrono::hours(12)).token);
        client = std::make_shared<network::ApiClient>(std::make_shared<network::InProcessTransport>(pipeline, "sha256:bench"),
                                                      headers);
        // Each copy of this function shares ownership of the one client, so the cart, the check-in
        // and the ticket port all send the same headers through the same pipeline.
        const ClientSource source = [c = client] { return c; };
        cart = std::make_unique<CartNotifier>(CartNotifier::Ports{std::make_shared<ApiCartQuoteSource>(source), {}, {},
                                                                  [] { return network::newIdempotencyKey(); }});
        checkIn = std::make_unique<CheckInRepository>(source);
        tickets = std::make_unique<ApiCartTicketPort>(source);
        writer = std::make_unique<CartTicketWriter>(
            CartTicketWriter::Deps{cart.get(), checkIn.get(), tickets.get(), &certificates, nullptr});
        CartPanelViewModel::Deps d;
        d.cart = cart.get();
        d.writer = writer.get();
        d.newKey = [] { return network::newIdempotencyKey(); };
        cartPanel = std::make_unique<CartPanelViewModel>(std::move(d));
        // Comes last because it sends its requests through checkIn and client. When it cannot
        // finish it leaves a text in failure, which the benchmark has to check before using the
        // store.
        openTickets();
    }

    // The demonstration menu, repeated under numbered names until it holds 300 services.
    void growCatalogue() {
        // Needs at least one active service, as have is also the divisor that picks the row to
        // copy. With 50 services, i = 50 copies the first under its name plus " 50", i = 51 the
        // second, and i = 100 the first again. With 300 or more, nothing is added.
        const auto have = std::get<std::int64_t>(*database.selectValue("SELECT COUNT(*) FROM services WHERE is_active = 1"));
        for (std::int64_t i = have; i < kServices; ++i)
            database.execute("INSERT INTO services (name, price, category_id, duration_minutes) "
                             "SELECT name || ' " + std::to_string(i) + "', price, category_id, duration_minutes "
                             "FROM services WHERE is_active = 1 ORDER BY id LIMIT 1 OFFSET " + std::to_string(i % have));
    }

    // 200 open tickets through the primary's ticket routes: every other one in service.
    void openTickets() {
        std::vector<std::pair<std::int64_t, QString>> services;
        for (const auto& row : database.select("SELECT id, name FROM services WHERE is_active = 1 ORDER BY id LIMIT 40"))
            services.emplace_back(std::get<std::int64_t>(row.at(0)), QString::fromStdString(std::get<std::string>(row.at(1))));
        std::vector<std::int64_t> staff, customers;
        for (const auto& row : database.select("SELECT id FROM staff WHERE is_active = 1 AND provides_services = 1 ORDER BY id"))
            staff.push_back(std::get<std::int64_t>(row.at(0)));
        for (const auto& row : database.select("SELECT id FROM customers ORDER BY id LIMIT 200"))
            customers.push_back(std::get<std::int64_t>(row.at(0)));
        // The indexes below are taken modulo these sizes, so none may be empty. Two services are
        // the least that gives a ticket two different lines.
        if (services.size() < 2 || staff.empty() || customers.empty()) {
            failure = QStringLiteral("the demonstration store has no services, staff or customers");
            return;
        }
        ApiFrontDeskTicketPort port([c = client] { return c; });
        for (int i = 0; i < kTickets; ++i) {
            std::vector<ServiceSelection> lines;
            for (int l = 0; l < 2; ++l) {
                ServiceSelection line;
                // Ticket i takes services i and i + 1 and wraps at the end: with 40 services,
                // ticket 39 takes the last and the first.
                const auto& s = services[(static_cast<std::size_t>(i) + l) % services.size()];
                line.serviceId = s.first;
                line.serviceName = s.second;
                line.price = Money::fromCents(4500);
                lines.push_back(line);
            }
            std::optional<TicketCreateResult> created;
            bool done = false;
            // The lambda captures nothing and gets all it needs as parameters, because a
            // coroutine's parameters live in its frame while the captures of a temporary lambda
            // are gone after this statement. The references point to locals that the wait below
            // keeps in place until the flag is set.
            [](CheckInRepository& repo, std::optional<std::int64_t> customer, std::vector<ServiceSelection> lines,
               std::optional<TicketCreateResult>& out, bool& finished) -> QCoro::Task<> {
                try {
                    auto created = repo.createTicket(customer, lines, {}, std::nullopt, {});
                    out = co_await std::move(created);
                } catch (...) {
                }
                finished = true;
            }(*checkIn, customers[static_cast<std::size_t>(i) % customers.size()], lines, created, done);
            frontDeskBenchWait([&] { return done; });
            if (!created) {
                failure = QStringLiteral("the primary refused a ticket");
                return;
            }
            if (i % 2 == 0) {
                // The flag is still true from the creation; without this reset the wait below
                // would return before the service had started.
                done = false;
                // Starts only the first line of the ticket; the second is left as it was created.
                // An error here is not reported, and such a ticket still counts later, because the
                // first frame waits for the sum of tickets in service and waiting.
                [](ApiFrontDeskTicketPort& p, std::int64_t ticket, std::int64_t line, std::int64_t who,
                   bool& finished) -> QCoro::Task<> {
                    try {
                        co_await p.startService(ticket, line, who);
                    } catch (...) {
                    }
                    finished = true;
                }(port, created->id, created->serviceLineIds.at(0), staff[static_cast<std::size_t>(i) % staff.size()], done);
                frontDeskBenchWait([&] { return done; });
            }
        }
    }

    // Builds new screen services for each navigation, over the same client and cart. The result
    // points into this store, which must outlive any screen made from it.
    FrontDeskScreenDeps deps() {
        FrontDeskScreenDeps d;
        // The clock is left as ScreenServices makes it, since this store is seeded at the current
        // time and not at kBenchNow.
        auto s = std::make_shared<ScreenServices>();
        s->client = [c = client] { return c; };
        d.services = s;
        d.cart = cart.get();
        d.pendingQueueTab = &pendingTab;
        d.go = [](const QString&, const QVariant&) {};
        d.canEditOrderItems = [] { return true; };
        return d;
    }

    // The menu beside the queue: the same screen services, the cart and its panel.
    CataloguePanelPorts catalogue(const FrontDeskScreenDeps& desk) {
        CataloguePanelPorts p;
        p.services = desk.services;
        p.cart = cart.get();
        p.cartPanel = cartPanel.get();
        return p;
    }
};

// One navigation to the front desk: made, read, bound and drawn. Kept out of line so that a
// profiler can count this part alone (valgrind --tool=callgrind --toggle-collect=*frontDeskFirstFrameOnce*).
struct FrontDeskFrameTimes {
    // Both times count from the same start, so the frame time includes the read time: 30 ms read
    // and 50 ms to the frame leave 20 ms for layout and drawing.
    double readMillis = 0;
    double frameMillis = 0;
    int queueCards = 0;
    int menuCards = 0;
    // Null on success. Otherwise it points to a string literal, so it stays valid after the
    // function returns.
    const char* failure = nullptr;
};

[[gnu::noinline]] FrontDeskFrameTimes frontDeskFirstFrameOnce(FrontDeskBenchStore& store, QQuickView& view,
                                                              QQmlComponent& screen) {
    FrontDeskFrameTimes out;
    const auto start = std::chrono::steady_clock::now();
    const FrontDeskScreenDeps deps = store.deps();
    // Parent of both view-models. It is declared before the page, so on an early return the page
    // is destroyed first and its bindings do not meet deleted view-models.
    auto owner = std::make_unique<QObject>();
    FrontDeskViewModel* vm = makeFrontDeskViewModel(deps, owner.get());
    CataloguePanelViewModel* catalogue = makeCataloguePanelViewModel(store.catalogue(deps), owner.get());
    std::unique_ptr<QObject> page(screen.createWithInitialProperties(
        {{QStringLiteral("vm"), QVariant::fromValue(vm)},
         {QStringLiteral("catalogue"), QVariant::fromValue(catalogue)},
         {QStringLiteral("cart"), QVariant::fromValue(store.cartPanel.get())}}));
    auto* item = qobject_cast<QQuickItem*>(page.get());
    if (!item) {
        out.failure = "the front desk did not load";
        return out;
    }
    item->setParentItem(view.contentItem());
    item->setSize(view.contentItem()->size());
    // Both lists have to be in before the read time is taken. The queue is compared with "at
    // least", so open tickets beyond the 200 created here do no harm.
    const bool loaded = frontDeskBenchWait([&] {
        return vm->inServiceCount() + vm->waitingCount() >= FrontDeskBenchStore::kTickets &&
               catalogue->contentState() == CataloguePanelViewModel::Cards;
    });
    if (!loaded) {
        out.failure = "the queue or the catalogue stayed empty";
        return out;
    }
    out.readMillis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The frame the desk sees: laid out and drawn with what was read.
    const QImage frame = view.grabWindow();
    benchmark::DoNotOptimize(frame.constBits());
    // Taken before the teardown below, so frameMillis leaves it out, while the benchmark's own
    // time per pass includes it.
    out.frameMillis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    out.queueCards = vm->inServiceCount() + vm->waitingCount();
    out.menuCards = static_cast<int>(catalogue->items().size());
    // The page goes before the view-models it is bound to. Objects given to deleteLater are then
    // deleted explicitly, so they do not pile up from one pass to the next.
    page.reset();
    owner.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out;
}

void BM_FrontDeskFirstFrame(benchmark::State& state) {
    FrontDeskBenchStore store;
    if (!store.failure.isEmpty()) {
        state.SkipWithError(store.failure.toStdString().c_str());
        return;
    }
    QQuickView view;
    prepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    // The component is loaded once for all passes. No page is made ahead of the loop, however, so
    // the very first navigation is among the samples.
    QQmlComponent screen(view.engine(),
                         QUrl(QStringLiteral("qrc:/Glimmerpad/features/front_desk/presentation/DashboardScreen.qml")));
    if (screen.isError()) {
        state.SkipWithError(screen.errorString().toStdString().c_str());
        return;
    }
    std::vector<double> millis, readMillis;
    FrontDeskFrameTimes last;
    for (auto _ : state) {
        last = frontDeskFirstFrameOnce(store, view, screen);
        if (last.failure) {
            state.SkipWithError(last.failure);
            return;
        }
        readMillis.push_back(last.readMillis);
        millis.push_back(last.frameMillis);
    }
    // The card counts come from the last pass only, while the times below are percentiles over all
    // passes.
    state.counters["queue_cards"] = last.queueCards;
    state.counters["menu_cards"] = last.menuCards;
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
    // Of which: until the queue and the menu were read through the pipeline and bound.
    state.counters["read_p50_ms"] = bench::percentileMillis(readMillis, 50);
}
// The number of passes is set here and not chosen by the library, so the percentiles rest on a
// known number of samples.
BENCHMARK(BM_FrontDeskFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(20));

} // namespace
