// The ticket list and the ticket panel against a primary in process holding the demonstration store,
// with the screen's timers moved by hand.

#include "app/theme/theme_controller.h"
#include "core/data/domain_bus.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "core/observability/obs_event.h"
#include "core/printing/printer_config.h"
#include "core/printing/receipt_service.h"
#include "fakes/fake_printer.h"
#include "fakes/fake_usb_printer_plugin.h"
#include "features/check_in/data/check_in_repository.h"
#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "features/ticket/presentation/ticket_line_sections.h"
#include "features/ticket/presentation/ticket_screen_view_model.h"
#include "manual_timers.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/screen_services.h"
#include "support/temp_dir.h"
#include "wait.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QQuickItem>
#include <QTest>

#include <chrono>

using namespace glimmerpad;
using namespace glimmerpad::ticket;
using namespace std::chrono_literals;

namespace {

// Carries each request to the primary after a wait the test sets, and counts the ticket list reads.
class CountingTransport : public network::HttpTransport {
public:
    explicit CountingTransport(std::shared_ptr<network::InProcessTransport> inner) : inner_(std::move(inner)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        const auto inner = inner_;
        if (request.method == "GET" && request.path == "/api/tickets")
            ++listReads;
        sent.push_back(request.method + " " + request.path);
        if (delayFor && delayFor(request) > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(delayFor(request)));
        co_return co_await inner->send(request);
    }
    int listReads = 0;
    std::vector<std::string> sent;
    std::function<int(const network::ApiRequest&)> delayFor;

private:
    std::shared_ptr<network::InProcessTransport> inner_;
};

struct TicketStore {
    test::StoreFixture primary;
    test::TempDir dir;
    std::shared_ptr<CountingTransport> transport;
    std::shared_ptr<network::ApiClient> client;
    data::DomainBus bus;
    AppLocalizations catalogue{nullptr};
    test::ManualTimers timers;
    // The primary stamps new tickets with the wall clock, so the screen's day is today's.
    QDateTime clock = QDateTime(QDate::currentDate(), QTime::currentTime().addSecs(-1), Qt::LocalTime);
    std::vector<obs::ObsEventDraft> events;

    TicketStore() {
        setActiveLanguage(AppLanguage::English);
        const QString config = dir.file(QStringLiteral("first_run.json"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        file.close();
        db::DemoRandom random(7);
        db::seedAllDemoData(*primary.db, true, db::DemoSeedInputs{clock, &random, config});
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + primary.lanToken);
        headers.set("X-Action-Token", primary.staffToken);
        transport = std::make_shared<CountingTransport>(
            std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint));
        client = std::make_shared<network::ApiClient>(transport, headers);
        walkIns();
    }
    // The demonstration store's history is closed: three walk-ins are under way today, each with a
    // customer, a service and the staff member serving it.
    void walkIns() {
        checkin::CheckInRepository checkIn(client);
        const auto customers = primary.db->select("SELECT id FROM customers ORDER BY id LIMIT 3");
        const auto services = primary.db->select("SELECT id, name, price FROM services WHERE is_active = 1 ORDER BY id LIMIT 3");
        const auto staff = primary.db->select("SELECT id FROM staff WHERE is_active = 1 ORDER BY id LIMIT 3");
        for (std::size_t i = 0; i < 3; ++i) {
            checkin::ServiceSelection line;
            line.serviceId = std::get<std::int64_t>(services[i][0]);
            line.serviceName = QString::fromStdString(std::get<std::string>(services[i][1]));
            line.price = Money::fromDollarsChecked(std::get<double>(services[i][2]));
            line.staffId = std::get<std::int64_t>(staff[i][0]);
            test::waitFor(checkIn.createTicket(std::get<std::int64_t>(customers[i][0]), {line}, {}, std::nullopt, {}));
        }
    }
    ScreenServices services() {
        ScreenServices s;
        s.client = [c = client] { return c; };
        s.bus = &bus;
        s.report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        s.clock = [this] { return clock; };
        s.timers = timers.factory();
        s.localizations = &catalogue;
        return s;
    }
    std::int64_t count(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        return std::get<std::int64_t>(*primary.db->selectValue(sql, binds));
    }
    // Today's tickets of a status list, as the store holds them.
    std::int64_t todays(const std::string& statuses) {
        const QDateTime start(clock.date(), QTime(0, 0), Qt::LocalTime);
        return count("SELECT COUNT(*) FROM tickets WHERE status IN (" + statuses + ") AND created_at >= ? AND created_at < ?",
                     {start.toSecsSinceEpoch(), start.addDays(1).toSecsSinceEpoch()});
    }
    std::unique_ptr<TicketScreenViewModel> screen(TicketScreenViewModel::Inputs inputs = {}) {
        auto vm = std::make_unique<TicketScreenViewModel>(services(), inputs);
        EXPECT_TRUE(test::waitUntil([&] { return vm->listState() != QStringLiteral("loading"); }));
        return vm;
    }
};

QStringList rowStatuses(const TicketListModel& rows) {
    QStringList out;
    for (const auto& t : rows.tickets())
        out << t.ticket.status;
    return out;
}

void shotEveryScript(test::QmlHarness& harness, const QString& name) {
    harness.shotEveryLook(name);
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    for (bool dark : {false, true}) {
        harness.theme().setDark(dark);
        QTest::qWait(120);
        harness.shot(name + "_zh_Hans" + (dark ? "_dark" : "_light"));
    }
    harness.theme().setDark(false);
    setActiveLanguage(AppLanguage::English);
}

std::int64_t firstTicketOf(TicketStore& store, const std::string& where) {
    return store.count("SELECT id FROM tickets WHERE " + where + " ORDER BY id DESC LIMIT 1");
}

} // namespace

TEST(TicketScreen, ListsTodaysActiveTicketsAndPollsOnlyOnActiveTabs) {
    TicketStore store;
    // A name with markup in it is shown as it was typed.
    store.primary.db->select("UPDATE customers SET name = '<b>Mia</b> Lee' WHERE id = (SELECT MIN(id) FROM customers)");
    auto vm = store.screen();
    EXPECT_EQ(vm->statusKey(), "active");
    EXPECT_FALSE(vm->twoPane());
    const auto expected = store.todays("'waiting','in_service','ready'");
    ASSERT_GT(expected, 0) << "the demonstration day has tickets under way";
    EXPECT_EQ(vm->rows()->count(), expected);
    for (const auto& s : rowStatuses(*vm->rows()))
        EXPECT_TRUE(QStringList({"waiting", "in_service", "ready"}).contains(s));
    EXPECT_FALSE(vm->hasActive());

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    const QString text = test::visibleText(harness.root());
    EXPECT_TRUE(text.contains("Tickets"));
    EXPECT_TRUE(text.contains(vm->rows()->data(vm->rows()->index(0), TicketListModel::NameRole).toString()));
    QQuickItem* marked = nullptr;
    for (int i = 0; i < vm->rows()->count() && !marked; ++i) {
        auto* name = test::findVisibleItem(harness.root(), "ticketCard_" + QString::number(vm->rows()->tickets()[i].ticket.id));
        auto* label = name ? test::findVisibleItem(name, "ticketCardName") : nullptr;
        if (label && label->property("text").toString().startsWith("<b>"))
            marked = label;
    }
    ASSERT_TRUE(marked) << "the customer with markup in the name is listed";
    EXPECT_EQ(marked->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(marked->property("text").toString(), "<b>Mia</b> Lee");
    shotEveryScript(harness, "tickets_list_active");

    // Every 15 s the list is read again under the same key; the rows stay in place.
    const int before = store.transport->listReads;
    store.timers.advance(15s);
    ASSERT_TRUE(test::waitUntil([&] { return store.transport->listReads == before + 1 && !vm->listQuery()->loading(); }));
    EXPECT_EQ(vm->listState(), "rows") << "a poll never shows the placeholder";
    EXPECT_EQ(vm->rows()->lastChangedRows(), 0) << "nothing changed, nothing redrawn";

    // The Completed tab does not poll.
    store.transport->delayFor = [](const network::ApiRequest& r) { return r.path == "/api/tickets" ? 400 : 0; };
    vm->selectTab("completed");
    EXPECT_EQ(vm->listState(), "loading") << "a new key shows the placeholder";
    QTest::qWait(50);
    EXPECT_TRUE(test::findVisibleItem(harness.root(), "ticketSkeletonList"));
    harness.shot("tickets_list_loading_en_light");
    store.transport->delayFor = {};
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
    EXPECT_EQ(vm->rows()->count(), store.todays("'completed'"));
    shotEveryScript(harness, "tickets_list_completed");
    const int onCompleted = store.transport->listReads;
    store.timers.advance(60s);
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(store.transport->listReads, onCompleted) << "no poll on Completed";
    EXPECT_TRUE(vm->hasActive());
    EXPECT_TRUE(vm->activeLabels().contains("Completed"));

    for (const char* tab : {"waiting", "in_service", "ready", "voided"}) {
        vm->selectTab(tab);
        ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
        shotEveryScript(harness, QStringLiteral("tickets_list_%1").arg(tab));
    }

    // The header's reset brings back the Active tab and its poll.
    vm->resetAll();
    EXPECT_EQ(vm->statusKey(), "active");
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() == "rows"; }));
    const int afterReset = store.transport->listReads;
    store.timers.advance(15s);
    EXPECT_TRUE(test::waitUntil([&] { return store.transport->listReads == afterReset + 1; }));
}

TEST(TicketScreen, SearchIsDebouncedAndTodayMovesAtMidnight) {
    TicketStore store;
    auto vm = store.screen();
    const QString key = vm->listKey();
    vm->onSearchChanged("x");
    store.timers.advance(200ms);
    vm->onSearchChanged("  zzzz-nobody  ");
    store.timers.advance(299ms);
    EXPECT_EQ(vm->listKey(), key) << "nothing applied before 300 ms of quiet";
    store.timers.advance(1ms);
    EXPECT_EQ(vm->filters().query, "zzzz-nobody") << "only the last text, trimmed";
    EXPECT_TRUE(vm->listKey().endsWith("|q:zzzz-nobody"));
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() == "empty"; }));
    EXPECT_EQ(vm->emptyState().value("mode").toString(), "filters");

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    EXPECT_TRUE(test::visibleText(harness.root()).contains("No tickets match the current filters."));
    shotEveryScript(harness, "tickets_list_empty_filters");

    vm->resetAll();
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
    EXPECT_TRUE(vm->filters().query.isEmpty());
    ASSERT_TRUE(vm->filters().range);
    const QDate day = store.clock.date();
    EXPECT_EQ(vm->filters().range->start, day);

    // Past midnight the today range moves within a minute; a custom range would stay.
    store.clock = QDateTime(day.addDays(1), QTime(0, 0, 30), Qt::LocalTime);
    store.timers.advance(60s);
    EXPECT_EQ(vm->filters().range->start, day.addDays(1));
    EXPECT_TRUE(vm->listKey().contains(keyDate(day.addDays(1)) + ":" + keyDate(day.addDays(1))));
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
    EXPECT_EQ(vm->listState(), "empty") << "nothing yet on the new day";
    EXPECT_EQ(vm->emptyState().value("title").toString(), "No active tickets");
    shotEveryScript(harness, "tickets_list_empty_active");
}

TEST(TicketScreen, TheLaterSelectionWinsAndAClosedTicketMovesTheFilters) {
    TicketStore store;
    auto vm = store.screen();
    const std::int64_t completed = firstTicketOf(store, "status = 'completed'");
    const std::int64_t active = vm->rows()->tickets().front().ticket.id;
    // The first ticket's read is slow; the second one is chosen meanwhile and wins.
    store.transport->delayFor = [completed](const network::ApiRequest& r) {
        return r.path == "/api/tickets/" + std::to_string(completed) ? 300 : 0;
    };
    vm->openTicket(completed);
    vm->select(active);
    ASSERT_TRUE(test::waitUntil([&] { return vm->detail()->state() == "ready"; }));
    test::waitUntil([] { return false; }, 500);
    EXPECT_EQ(vm->selectedTicketId(), active);
    EXPECT_EQ(vm->detail()->ticketId(), active);
    EXPECT_EQ(vm->statusKey(), "active") << "the overtaken open changes no filter";

    // Opening a completed ticket of an earlier day: Completed tab, all dates, no poll.
    store.transport->delayFor = {};
    const std::int64_t old = firstTicketOf(store, "status = 'completed' AND created_at < " +
                                                      std::to_string(store.clock.addDays(-7).toSecsSinceEpoch()));
    vm->openTicket(old);
    ASSERT_TRUE(test::waitUntil([&] { return vm->statusKey() == "completed"; }));
    EXPECT_FALSE(vm->filters().range) << "the range is dropped";
    EXPECT_TRUE(vm->showDetail());
    const int reads = store.transport->listReads;
    store.timers.advance(30s);
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(store.transport->listReads, reads);
}

TEST(TicketPanel, LayoutByStatus) {
    TicketStore store;
    auto vm = store.screen(TicketScreenViewModel::Inputs{std::nullopt, std::nullopt, std::nullopt, true});
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    auto keysOf = [](const QVariantList& actions) {
        QStringList out;
        for (const auto& a : actions)
            out << a.toMap().value("key").toString();
        return out;
    };
    struct Case {
        const char* shot;
        std::string where;
        QStringList present;
        QStringList absent;
        bool notes;
    };
    const Case cases[] = {
        {"ticket_detail_open", "status IN ('waiting','in_service') AND id IN (SELECT ticket_id FROM ticket_services)",
         {"addService", "checkout"}, {"refund", "reprint"}, true},
        {"ticket_detail_completed",
         "status = 'completed' AND id IN (SELECT ticket_id FROM ticket_products) AND id NOT IN (SELECT order_id FROM refunds)"
         " AND id NOT IN (SELECT ticket_id FROM ticket_vouchers)",
         {"reprint", "refund", "exchange"}, {"void", "checkout"}, true},
        {"ticket_detail_refunded", "status = 'completed' AND id IN (SELECT order_id FROM refunds)", {"reprint"}, {"checkout"}, true},
        {"ticket_detail_voided", "status = 'voided'", {"reprint"}, {"refund", "exchange", "void", "checkout"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        const std::int64_t id = firstTicketOf(store, c.where);
        ASSERT_GT(id, 0) << "the demonstration store holds such a ticket";
        vm->openTicket(id);
        ASSERT_TRUE(test::waitUntil([&] { return vm->detail()->state() == "ready" && vm->detail()->ticketId() == id; }));
        ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
        const QStringList keys = keysOf(vm->detail()->actions());
        for (const auto& k : c.present)
            EXPECT_TRUE(keys.contains(k)) << k.toStdString();
        for (const auto& k : c.absent)
            EXPECT_FALSE(keys.contains(k)) << k.toStdString();
        EXPECT_EQ(vm->detail()->showNotes(), c.notes);
        QTest::qWait(50);
        auto* notes = test::findVisibleItem(harness.root(), "ticketNotesEditor");
        EXPECT_EQ(notes != nullptr, c.notes);
        shotEveryScript(harness, c.shot);
    }
}

TEST(TicketPanel, AddsAServiceSavesPlainNotesAndReprintsToThePrinter) {
    TicketStore store;
    auto vm = store.screen();
    const std::int64_t id = vm->rows()->tickets().front().ticket.id;
    auto* detail = vm->detail();
    test::FakePrinter printer;
    device::InMemoryDevicePreferences prefs;
    printing::PrinterConfigProvider config(prefs);
    printing::PrinterConfig printerConfig;
    printerConfig.transport = printing::PrinterTransport::network;
    printerConfig.networkIp = printer.host();
    printerConfig.networkPort = printer.port();
    config.write(printerConfig);
    test::FakeUsbPrinterPlugin usb;
    printing::ReceiptServiceProvider::Wiring wiring;
    wiring.printerConfig = &config;
    wiring.apiClient = [c = store.client] { return c; };
    wiring.usb = &usb;
    printing::ReceiptServiceProvider receipts(std::move(wiring));
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    ports.printReceipt = [service = receipts.service()](std::int64_t ticketId) -> QCoro::Task<> {
        co_await service->print(ticketId);
    };
    detail->setPorts(ports);
    vm->select(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready"; }));

    const auto lines = store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {id});
    const auto serviceId = store.count("SELECT id FROM services WHERE is_active = 1 AND price > 0 ORDER BY id LIMIT 1");
    test::waitFor(detail->runAddService(serviceId, "Blow-dry", Money::fromCents(3500), false));
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {id}), lines + 1);
    ASSERT_TRUE(test::waitUntil([&] { return detail->services().size() == lines + 1; })) << "the panel reads the ticket again";

    test::waitFor(detail->runSaveNotes("<b>VIP</b> allergic"));
    EXPECT_EQ(std::get<std::string>(*store.primary.db->selectValue("SELECT notes FROM tickets WHERE id = ?", {id})),
              "<b>VIP</b> allergic");
    ASSERT_TRUE(test::waitUntil([&] { return detail->notes() == "<b>VIP</b> allergic"; }));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    auto* input = qobject_cast<QQuickItem*>(harness.find("ticketNotesInput"));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->property("textFormat").toInt(), 0) << "notes are plain text";

    test::waitFor(detail->runReprint());
    ASSERT_TRUE(test::waitUntil([&] { return printer.received().size() > 32; })) << "the receipt reached the printer";
    EXPECT_TRUE(printer.received().startsWith("\x1b@")) << "an ESC/POS job";
}

TEST(TicketPanel, ASwitchDuringThePrivilegePromptWritesNothingToTheEarlierTicket) {
    TicketStore store;
    auto vm = store.screen();
    ASSERT_GE(vm->rows()->count(), 2);
    const std::int64_t first = vm->rows()->tickets()[0].ticket.id;
    const std::int64_t second = vm->rows()->tickets()[1].ticket.id;
    auto* detail = vm->detail();
    bool release = false;
    TicketDetailPorts ports;
    ports.can = [](Permission) { return false; };
    ports.privilegeToken = [&release](Permission) -> QCoro::Task<std::optional<std::string>> {
        while (!release)
            co_await QCoro::sleepFor(10ms);
        co_return std::optional<std::string>(std::string());
    };
    detail->setPorts(ports);
    vm->select(first);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready"; }));
    const auto before = store.count("SELECT version FROM tickets WHERE id = ?", {first});
    auto saving = detail->runSaveNotes("for the first ticket");
    vm->select(second);
    release = true;
    test::waitFor(std::move(saving));
    EXPECT_EQ(store.count("SELECT version FROM tickets WHERE id = ?", {first}), before);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM tickets WHERE notes = 'for the first ticket'"), 0);
}

TEST(TicketPanel, CheckoutHandOffGatesOpenPricesAndCompletesZeroDue) {
    TicketStore store;
    auto vm = store.screen();
    auto* detail = vm->detail();
    const std::int64_t id = vm->rows()->tickets().front().ticket.id;
    vm->select(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready"; }));
    // An open-priced line at 0 on the ticket.
    const auto serviceId = store.count("SELECT id FROM services ORDER BY id LIMIT 1");
    store.primary.db->select("UPDATE services SET price_type = 'open' WHERE id = ?", {serviceId});
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    test::waitFor(detail->runAddService(serviceId, "Consultation", Money(), true));
    ASSERT_TRUE(test::waitUntil([&] {
        return detail->ticket() && std::any_of(detail->ticket()->services.begin(), detail->ticket()->services.end(),
                                               [](const auto& s) { return s.priceType == QLatin1String("open"); });
    }));

    int checkouts = 0, completions = 0;
    std::optional<Money> due;
    ports.openPrice = [](QString) -> QCoro::Task<std::optional<Money>> { co_return std::nullopt; };
    ports.openCheckout = [&](std::int64_t) -> QCoro::Task<bool> { ++checkouts; co_return false; };
    ports.zeroDueQuote = [&](std::int64_t) -> QCoro::Task<std::optional<Money>> { co_return due; };
    ports.completeZeroDue = [&](std::int64_t) -> QCoro::Task<bool> { ++completions; co_return false; };
    detail->setPorts(ports);
    const auto version = store.count("SELECT version FROM tickets WHERE id = ?", {id});
    test::waitFor(detail->runCheckout());
    EXPECT_EQ(checkouts, 0) << "a cancelled gate opens no checkout";
    EXPECT_EQ(store.count("SELECT version FROM tickets WHERE id = ?", {id}), version) << "and writes nothing";

    ports.openPrice = [](QString) -> QCoro::Task<std::optional<Money>> { co_return Money::fromCents(2500); };
    detail->setPorts(ports);
    test::waitFor(detail->runCheckout());
    EXPECT_EQ(checkouts, 0) << "the price needs a manager: without one nothing opens";
    ASSERT_EQ(store.events.size(), 1u);
    EXPECT_EQ(store.events[0].context.dump(),
              R"({"reason":"open_price_gate_price_failed","screen":"ticket_detail","ticketId":)" + std::to_string(id) +
                  R"(,"status":403,"code":"permission_denied"})")
        << "a filed failure carries the status and code, never the request";

    // A manager approves the price; their token goes with the write.
    const std::string manager = store.primary.fx.tokens.mint({network::Permission::overridePrice}, true, 1, 43200s).token;
    ports.can = [](Permission p) { return p != Permission::overridePrice; };
    ports.privilegeToken = [manager](Permission) -> QCoro::Task<std::optional<std::string>> { co_return manager; };
    detail->setPorts(ports);
    test::waitFor(detail->runCheckout());
    EXPECT_EQ(checkouts, 1);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND price = 25.0", {id}), 1);

    // With a redeemed line, the amount due decides: 0.004 completes, 0.005 opens the checkout.
    ASSERT_TRUE(test::waitUntil([&] { return detail->ticket() && detail->ticket()->services.size() > 0; }));
    store.primary.db->select("UPDATE ticket_services SET customer_package_id = (SELECT id FROM customer_packages LIMIT 1)"
                             " WHERE id = (SELECT id FROM ticket_services WHERE ticket_id = ? LIMIT 1)", {id});
    detail->reload();
    ASSERT_TRUE(test::waitUntil([&] {
        return detail->ticket() && std::any_of(detail->ticket()->services.begin(), detail->ticket()->services.end(),
                                               [](const auto& s) { return s.isRedeemed(); });
    }));
    due = Money::fromDollars(0.004);
    test::waitFor(detail->runCheckout());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(checkouts, 1);
    due = Money::fromDollars(0.005);
    test::waitFor(detail->runCheckout());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(checkouts, 2);
}

TEST(TicketPanel, SoldLinesShowInTheirSectionsAndOnlyAnOpenTicketRemovesThem) {
    TicketStore store;
    auto vm = store.screen(TicketScreenViewModel::Inputs{std::nullopt, std::nullopt, std::nullopt, true});
    auto* detail = vm->detail();
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    detail->setPorts(ports);
    const std::int64_t open = vm->rows()->tickets().front().ticket.id;
    const auto product = store.count("SELECT id FROM products WHERE is_active = 1 ORDER BY id LIMIT 1");
    TicketRepository repo(store.client);
    test::waitFor(repo.addProduct(open, product, "Argan <i>Oil</i>", Money::fromCents(1250), 3));
    vm->openTicket(open);
    auto sectionOf = [&](const QString& kind) {
        for (const auto& s : detail->lineSections())
            if (s.toMap().value("kind") == kind)
                return s.toMap();
        return QVariantMap{};
    };
    ASSERT_TRUE(test::waitUntil([&] { return detail->ticketId() == open && !sectionOf("product").isEmpty(); }));
    const auto row = sectionOf("product").value("rows").toList().front().toMap();
    EXPECT_EQ(sectionOf("product").value("title").toString(), "PRODUCTS (1)");
    const auto unit = Money::fromCents(row.value("unitCents").toLongLong());
    ASSERT_GT(unit.cents(), 0);
    EXPECT_EQ(row.value("name").toString(), row.value("name").toString().section(" ×", 0, 0) + " ×3");
    EXPECT_EQ(row.value("price").toString(), shortMoneyText(unit.times(3)));
    EXPECT_TRUE(row.value("editable").toBool());

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    QTest::qWait(50);
    ASSERT_TRUE(test::findVisibleItem(harness.root(), "ticketRemove_product_" + row.value("id").toString()));
    shotEveryScript(harness, "ticket_detail_products_open");

    test::waitFor(detail->runRemoveLine("product", row.value("id").toLongLong()));
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_products WHERE ticket_id = ?", {open}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return sectionOf("product").isEmpty(); })) << "the panel reads the ticket again";

    // A closed ticket shows its sold lines without any control, and a removal sends nothing.
    const std::int64_t closed = firstTicketOf(
        store, "status = 'completed' AND id IN (SELECT ticket_id FROM ticket_products)");
    ASSERT_GT(closed, 0) << "the demonstration store sold products";
    vm->openTicket(closed);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready" && detail->ticketId() == closed; }));
    const auto sections = detail->lineSections();
    ASSERT_FALSE(sections.isEmpty());
    for (const auto& s : sections)
        for (const auto& r : s.toMap().value("rows").toList())
            EXPECT_FALSE(r.toMap().value("editable").toBool());
    const auto sent = store.transport->sent.size();
    const auto first = sections.front().toMap();
    test::waitFor(detail->runRemoveLine(first.value("kind").toString(),
                                        first.value("rows").toList().front().toMap().value("id").toLongLong()));
    EXPECT_EQ(store.transport->sent.size(), sent);
    QTest::qWait(50);
    shotEveryScript(harness, "ticket_detail_sold_lines_closed");
}
