// The cash session screens over a primary in process: the session panel, its dialogs, and the
// close-out screen with its pre-checks, close and printing.

#include "core/models/payment_method_label.h"
#include "core/data/changed_domains_interceptor.h"
#include "app/theme/theme_controller.h"
#include "core/database/demo/demo_fixture.h"
#include "core/device/device_preferences.h"
#include "core/utils/money_format.h"
#include "core/network/server/handler_registry.h"
#include "core/network/server/local_server.h"
#include "core/reports/outside_figures.h"
#include "core/till/session_handler.h"
#include "core/observability/obs_event.h"
#include "core/printing/printer_config.h"
#include "core/printing/receipt_service.h"
#include "fakes/loopback_receipts.h"
#include "features/session/data/current_session_store.h"
#include "features/session/data/session_repository.h"
#include "features/session/presentation/cash_movement_dialog_view_model.h"
#include "features/session/presentation/session_closeout_view_model.h"
#include "features/session/presentation/session_panel_view_model.h"
#include "features/session/session_fixture.h"
#include "pdf_text.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "support/temp_dir.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QFile>
#include <QMap>
#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <QCoro/QCoroTimer>

using namespace glimmerpad;
using namespace glimmerpad::session;

namespace {

// The device side: every screen's services over the primary, a staff member who holds every
// permission unless told otherwise, and what the screens asked the router for.
struct SessionDevice {
    // Declared first because the references below bind to its members, and members are initialised
    // in the order of declaration.
    test::ScreenRig rig;
    std::shared_ptr<network::ApiClient>& client = rig.client;
    data::DomainBus& bus = rig.bus;
    AppToast toast{nullptr};
    AppLocalizations& catalogue = rig.catalogue;
    std::vector<obs::ObsEventDraft>& events = rig.events;
    std::vector<std::string> crumbs;
    // Places the screens navigated to, kept apart from `openedOver`, which holds places laid over
    // the page on show; the two services must not be confused by a screen.
    std::vector<QString> went;
    std::vector<QString> openedOver;
    // How often a screen asked to be left; a finished close-out should add exactly one.
    int left = 0;
    // One answer for every permission question, whichever permission is asked about. Set to false,
    // it sends the screens to `elevate`.
    bool holds = true;
    int elevations = 0;
    std::vector<std::string> checks; // the pre-checks read, in order
    std::vector<models::TicketWithDetails> openTickets;
    UnsettledCards unsettled;
    std::shared_ptr<printing::ReceiptService> receipts;
    // What reached the print preview; a preview that fails when told to.
    std::vector<reporting::ReportPdfDocument> previews;
    // Looked at when a preview is asked for, so a test may switch it after the services were made.
    bool previewFails = false;
    QString storeName = QStringLiteral("美髮沙龍");
    std::unique_ptr<CurrentSessionStore> store;
    // Set by ScreenWindow after each load. A QPointer turns null when its item is destroyed, so
    // the dialogs do not keep a dangling parent from an earlier window.
    QPointer<QQuickItem> overlay;
    // Looks the overlay up at the time of each call, because the device exists before any window
    // is loaded.
    KitDialogs dialogs{[this] { return overlay.data(); }};

    // `c` talks to the test's primary; the screens share it, and the domains its replies name reach
    // the screens' bus.
    explicit SessionDevice(std::shared_ptr<network::ApiClient> c)
        : rig({.primary = [c] { return test::ScreenRigPrimary{.client = c}; }}) {
        toast.attachHost();
        // Connected to the device's bus, so a write whose reply names the sessions domain makes
        // the store read again. The reader captures its own copy of the shared client.
        store = std::make_unique<CurrentSessionStore>([cl = client] { return SessionRepository(cl).fetchCurrent(); },
                                                      &bus);
    }

    // Builds the services a view-model works with. Most of them capture `this`, so the device has
    // to outlive every view-model made from them; the tests declare it first for that reason.
    SessionScreenServices services() {
        SessionScreenServices s;
        s.screen.client = [c = client] { return c; };
        s.screen.bus = &bus;
        s.screen.report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        s.screen.dialogs = &dialogs;
        s.screen.toast = &toast;
        s.screen.localizations = &catalogue;
        s.signedInStaff = [] { return std::optional<std::int64_t>(); };
        s.holds = [this](Permission) { return holds; };
        // Refuses the PIN each time by answering with no grant. It is counted and also written
        // into `checks`, which lets a test see where the permission step falls among the
        // pre-checks.
        s.elevate = [this](Permission, QString) -> QCoro::Task<std::optional<staff::PrivilegeGrant>> {
            ++elevations;
            checks.push_back("permission");
            return test::ready<std::optional<staff::PrivilegeGrant>>(std::nullopt);
        };
        s.current = store.get();
        s.receipts = [this] { return receipts; };
        // Keeps the document instead of showing it, so a test can read its title, file name and
        // bytes. With `previewFails` set the task ends in an exception and nothing is kept.
        s.previewPdf = [this](reporting::ReportPdfDocument document) {
            if (previewFails)
                return test::failed(std::make_exception_ptr(std::runtime_error("the preview could not open")));
            previews.push_back(std::move(document));
            return test::ready();
        };
        s.storeName = [this] { return storeName; };
        s.go = [this](const QString& location, const QVariant&) { went.push_back(location); };
        s.openOver = [this](const QString& location, const QVariant&) { openedOver.push_back(location); };
        s.leave = [this] { ++left; };
        s.activeTickets = [this]() -> QCoro::Task<std::vector<models::TicketWithDetails>> {
            checks.push_back("tickets");
            // A copy: GCC 12 moves from a member named by co_return.
            std::vector<models::TicketWithDetails> copy = openTickets;
            return test::ready<std::vector<models::TicketWithDetails>>(copy);
        };
        s.unsettledCards = [this]() -> QCoro::Task<UnsettledCards> {
            checks.push_back("cards");
            UnsettledCards copy = unsettled;
            return test::ready<UnsettledCards>(copy);
        };
        // Keeps only the action and its sentence, joined as "action: sentence"; the other two
        // arguments are dropped, so tests compare or search a single text.
        s.userAction = [this](const std::string& action, const std::string&, const QString& sentence,
                              std::optional<std::int64_t>) { crumbs.push_back(action + ": " + sentence.toStdString()); };
        return s;
    }
};

// A window with the helpers the tests use to load a screen, read its text and tap its items by
// name. Each load also points the device's overlay at the new root, without which the dialogs
// would have no place to open.
struct ScreenWindow {
    test::QmlHarness harness;
    test::TempDir dir;
    // The panel in a card 280 wide, as the session popover places it: the panel's own view, loaded
    // from the address the view-model names, counting the times it asks to be closed.
    bool loadPanel(QObject* vm, SessionDevice& device) {
        const QString path = dir.path() + "/SessionPanelFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The frame stands in for the popover: it loads the view named by the view-model and
        // counts `dismiss` signals in a property that a test reads from the root item.
        file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    id: frame
    required property SessionPanelViewModel vm
    property int dismissed: 0
    color: Theme.pageBackground
    Rectangle {
        x: 960; y: 72; width: 280; height: panel.height + 28
        radius: 14; color: Theme.cardSurface; border.color: Theme.cardOutline
        Loader {
            id: panel; x: 14; y: 14; width: 252
            Component.onCompleted: setSource(frame.vm.view, { "vm": frame.vm })
            Connections { target: panel.item; function onDismiss() { frame.dismissed++ } }
        }
    }
}
)");
        // Closing flushes the buffered text to disk; the engine would otherwise read an incomplete
        // file.
        file.close();
        const bool ok = harness.loadUrl(QUrl::fromLocalFile(path), {{QStringLiteral("vm"), QVariant::fromValue(vm)}});
        // Set after the load, since the root item does not exist before it.
        device.overlay = harness.root();
        return ok;
    }
    bool load(const char* file, QObject* vm, SessionDevice& device) {
        const bool ok = harness.load(QStringLiteral("features/session/presentation/") + file,
                                     {{QStringLiteral("vm"), QVariant::fromValue(vm)}});
        device.overlay = harness.root();
        return ok;
    }
    bool loadBlank(SessionDevice& device) {
        const bool ok = harness.loadBlank();
        device.overlay = harness.root();
        return ok;
    }
    QString text() {
        // Lets queued events run first, so that changes just made to a view-model have reached the
        // items before their text is read.
        QCoreApplication::processEvents();
        return test::visibleText(harness.view().contentItem());
    }
    QQuickItem* visible(const char* name) { return test::findVisibleItem(harness.view().contentItem(), name); }
    bool waitVisible(const char* name) {
        return test::waitUntil([&] { return visible(name) != nullptr; });
    }
    void tap(const char* name) {
        QQuickItem* item = visible(name);
        // A failed ASSERT returns from this helper only. The test is marked as failed but goes on
        // with the line after the tap.
        ASSERT_NE(item, nullptr) << name;
        harness.click(item);
    }
};

// The close-out settings the store runs with.
void storeSettings(test::SessionPrimary& p, bool reconciliation, double threshold, bool blind) {
    // Goes through the settings route with its own token instead of writing the table, so the
    // primary handles the change as it would one from a screen.
    const auto r = p.call("PATCH", "/api/store-settings",
                          nlohmann::json{{"sessionCashReconciliation", reconciliation},
                                         {"sessionVarianceThreshold", threshold},
                                         {"sessionBlindClose", blind}}
                              .dump(),
                          p.settingsToken);
    ASSERT_EQ(r.status, 200) << r.body;
}

template <class T> bool settle(T& vm) {
    // True once no read is under way, whether the report arrived or failed. A test that needs the
    // figures has to check `ready()` as well.
    return test::waitUntil([&] { return !vm.reportQuery()->loading(); });
}

// A window's look in every language the staff may choose, each light and dark, as
// <name>_<en|zh_Hant|zh_Hans>_<light|dark>.png. `open` shows what is shot in the active language
// (a question keeps the language it was asked in) and `close` ends it; English and light afterwards.
void shotEachLanguage(test::QmlHarness& harness, const QString& name, const std::function<void()>& open,
                      const std::function<void()>& close) {
    const std::pair<AppLanguage, const char*> languages[] = {{AppLanguage::English, "en"},
                                                             {AppLanguage::TraditionalChinese, "zh_Hant"},
                                                             {AppLanguage::SimplifiedChinese, "zh_Hans"}};
    for (const auto& [language, tag] : languages) {
        // Set before `open`, so that the window is built in the language of its pictures.
        setActiveLanguage(language);
        open();
        for (bool dark : {false, true}) {
            harness.theme().setDark(dark);
            harness.look(name + "_" + tag + (dark ? "_dark" : "_light"), activeLanguage(), harness.theme().dark());
        }
        // Back to light before `close`, so the next language starts from the same look and the
        // window's end is not affected by the theme of the last picture.
        harness.theme().setDark(false);
        close();
    }
    setActiveLanguage(AppLanguage::English);
}


// The store's card terminal approved charges no bill records, and other operations are off the books.
struct UnbookedCards : reports::UnbookedCardFigures {
    // Two approved charges of 4550 cents together and one other operation; the tests look for
    // these as "2 card charges ($45.50)" and "1 other card operation".
    reports::UnbookedCardTotals openTotals(db::AppDatabase&) const override { return {2, 4550, 1}; }
};

// The primary's routes with the session routes reading those unbooked cards first.
std::shared_ptr<network::ApiClient> clientWithUnbookedCards(test::SessionPrimary& p, const UnbookedCards& cards) {
    const network::ServerDeps deps = p.fx.deps();
    auto router = std::make_shared<network::Router>();
    reports::OutsideFigures outside;
    outside.unbookedCards = &cards;
    auto& sessions = router->keep(std::make_shared<till::SessionService>(*deps.database, outside));
    // Mounted before the general handlers are registered, so that the session routes answer from
    // the service with the card figures. Swapping the two steps could leave another session
    // handler in front.
    router->mount<network::SessionHandler>(deps.routes(), sessions, outside);
    network::registerHandlers(*router, deps);
    auto pipeline = std::make_shared<network::Pipeline>(std::vector<network::Middleware>{}, router);
    network::Headers headers;
    // Two tokens travel with each request: the bearer token for the device's session and the
    // action token for what the manager is allowed to do.
    headers.set("Authorization", "Bearer " + p.lanToken);
    headers.set("X-Action-Token", p.managerToken);
    return std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(pipeline, p.fx.cert.fingerprint), headers);
}

// The float is $100.00 and the drawer is counted at $90.00, so the variance of -$10.00 is beyond
// the $5 threshold. A blind close hides this until the first press, then asks for a reason before
// the second press may close.
TEST(SessionCloseout, BlindCloseShowsTheFiguresOnlyAfterACountOverTheThreshold) {
    test::SessionPrimary p;
    storeSettings(p, true, 5, true);
    SessionDevice d(p.client);
    const SessionDto s = test::waitFor(SessionRepository(p.client).open(std::nullopt, Money::fromCents(10000)));
    SessionCloseoutViewModel vm(d.services(), s.id, true);
    ScreenWindow w;
    ASSERT_TRUE(w.load("SessionCloseoutScreen.qml", &vm, d));
    // The report and the store settings are waited for together: with the report alone, the screen
    // could still be showing the layout of a close that is not blind.
    ASSERT_TRUE(test::waitUntil([&] { return vm.reportQuery()->ready() && vm.settings().blindClose; }));
    EXPECT_FALSE(w.text().contains("Expected cash")) << "a blind count hides the expected figures";
    EXPECT_FALSE(w.text().contains("Variance"));

    EXPECT_FALSE(vm.setCount(3, "12345")) << "at most four digits";
    // The first argument is the position in the denomination list, where 3 is $10.
    ASSERT_TRUE(vm.setCount(3, "9")); // 9 × $10
    EXPECT_EQ(vm.countedTotalText(), "$90.00");
    // A disabled button at this point would give away that the count is over the threshold before
    // the figures are revealed.
    EXPECT_TRUE(vm.confirmEnabled()) << "nothing is known to be over until the figures show";
    // The press returns false because nothing was closed. It ends by itself, with no question
    // shown, so it can be waited for directly.
    EXPECT_FALSE(test::waitFor(vm.confirmCloseNow())) << "the first press reveals";
    EXPECT_TRUE(vm.revealed());
    EXPECT_TRUE(w.text().contains("Expected cash"));
    EXPECT_TRUE(w.text().contains("-$10.00"));
    EXPECT_TRUE(w.text().contains("Reason (required — over threshold)"));
    EXPECT_FALSE(vm.confirmEnabled());
    vm.setNotes("   ");
    EXPECT_FALSE(vm.confirmEnabled()) << "a blank reason is none";
    w.harness.shotEveryScript("session_closeout_blind_revealed");

    vm.setNotes("  lent $10 to the nail bar  ");
    // Kept as a running task: the close has gone through and the flow now waits for the print
    // question. Waiting for the task before the tap would never end.
    auto closing = vm.confirmCloseNow();
    ASSERT_TRUE(w.waitVisible("printQuestion"));
    w.harness.shotEveryLook("session_closeout_print_question");
    w.tap("closeoutQuestionSecondary"); // No
    EXPECT_TRUE(test::waitFor(std::move(closing)));
    EXPECT_EQ(d.left, 1) << "the screen leaves once the question is answered";
    EXPECT_EQ(p.real("SELECT counted_cash FROM business_sessions WHERE id = ?", {s.id}), 90.0);
    // The notes were typed with blanks at both ends and are stored trimmed.
    EXPECT_EQ(*p.text("SELECT notes FROM business_sessions WHERE id = ?", {s.id}), "lent $10 to the nail bar");
    ASSERT_FALSE(d.crumbs.empty());
    EXPECT_EQ(d.crumbs.back(), "session_closed: Closed session #" + std::to_string(s.id) +
                                   "; counted cash $90.00, expected $100.00, short $10.00");
}

// The client sees a timeout although the primary has closed the session. The flow must find that
// out and carry on as after a normal close, without sending a second one.
TEST(SessionCloseout, ACloseAppliedWhoseAnswerWasLostEndsOnTheCloseOut) {
    test::SessionPrimary p;
    SessionDevice d(p.client);
    const SessionDto s = test::waitFor(SessionRepository(p.client).open(std::nullopt, Money::fromCents(5000)));
    // The primary closes the session, and its answer never arrives.
    p.transport->inject = [&p](const network::ApiRequest& r) -> std::optional<network::ApiErrorKind> {
        // The hook notes each request in `requests`, the list that `countOf` searches below.
        p.requests.push_back(r.method + " " + r.path);
        if (r.method == "POST" && r.path.ends_with("/close")) {
            // Applies the close through a direct call, outside the transport, so the database
            // changes while the screen gets only the error returned below.
            const auto applied = p.call("POST", r.path, r.body->dump(), p.managerToken);
            EXPECT_EQ(applied.status, 200);
            return network::ApiErrorKind::receiveTimeout;
        }
        return std::nullopt;
    };
    SessionCloseoutViewModel vm(d.services(), s.id, true);
    ScreenWindow w;
    ASSERT_TRUE(w.load("SessionCloseoutScreen.qml", &vm, d));
    ASSERT_TRUE(settle(vm));
    auto closing = vm.confirmCloseNow();
    ASSERT_TRUE(w.waitVisible("printQuestion")) << "the session found closed is a success";
    w.tap("closeoutQuestionSecondary");
    EXPECT_TRUE(test::waitFor(std::move(closing)));
    // The timeout leads to no second close request; the success comes from finding the session
    // closed.
    EXPECT_EQ(p.countOf("POST /api/sessions/" + std::to_string(s.id) + "/close"), 1) << "one close";
    EXPECT_EQ(p.integer("SELECT COUNT(*) FROM business_sessions WHERE status = 'closed'"), 1);
    EXPECT_EQ(d.left, 1);
    EXPECT_EQ(d.toast.message(), "Session closed");
}

// Walks through the pre-checks in their order of open tickets, unsettled cards and permission.
// `checks` records each one as it is read, which shows both the order and that a stop keeps the
// later ones from running.
TEST(SessionCloseout, PreChecksRunInOrderAndAStopEndsTheFlow) {
    test::SessionPrimary p;
    SessionDevice d(p.client);
    const SessionDto s = test::waitFor(SessionRepository(p.client).open(std::nullopt, std::nullopt));
    auto ticket = [](std::int64_t id, const char* status, std::optional<std::int64_t> cents) {
        models::TicketWithDetails t;
        t.ticket.id = id;
        // The number shown is the order number, so ticket 3 appears as #103.
        t.ticket.orderNumber = id + 100;
        t.ticket.status = QString::fromLatin1(status);
        // Without an amount the field stays unset, and the row then ends after the status; the
        // waiting tickets are checked in that form.
        if (cents)
            t.ticket.displayAmount = Money::fromCents(*cents);
        return t;
    };
    // The ready ticket is put last, so finding it first on the screen proves that the list is
    // sorted and not shown as given.
    d.openTickets = {ticket(1, "waiting", std::nullopt), ticket(2, "waiting", std::nullopt), ticket(3, "ready", 4550)};
    d.unsettled.count = 2;
    d.unsettled.total = Money::fromCents(3000);
    // The row without an address is shown as "No terminal recorded". Both rows add up to the
    // totals above: 2 payments, 1000 + 2000 = 3000 cents.
    d.unsettled.byTerminal = {{QStringLiteral("10.0.0.7"), 1, Money::fromCents(1000)}, {std::nullopt, 1, Money::fromCents(2000)}};
    // Makes the last pre-check ask for a PIN, which the device's `elevate` refuses.
    d.holds = false;
    SessionCloseoutViewModel vm(d.services(), s.id, true);
    ScreenWindow w;
    ASSERT_TRUE(w.load("SessionCloseoutScreen.qml", &vm, d));
    ASSERT_TRUE(settle(vm));

    auto closing = vm.confirmCloseNow();
    ASSERT_TRUE(w.waitVisible("openTicketsWarning"));
    const QString tickets = w.text();
    EXPECT_TRUE(tickets.contains("3 open tickets")) << tickets.toStdString();
    EXPECT_LT(tickets.indexOf("#103 · Guest · Ready · $45.50"), tickets.indexOf("#101 · Guest · Waiting"))
        << "the ready ticket first, with its amount";
    w.harness.shotEveryLook("session_closeout_open_tickets");
    // A switch of language while the question is open: it reads again in the new language.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_TRUE(test::waitUntil([&] { return w.text().contains(QStringLiteral("3 筆未結訂單")); })) << w.text().toStdString();
    const QString hant = w.text();
    EXPECT_TRUE(hant.contains(QStringLiteral("#103 · Guest · 待結帳 · $45.50")) && hant.contains(QStringLiteral("仍要結班")) &&
                !hant.contains(QStringLiteral("Close anyway")))
        << hant.toStdString();
    setActiveLanguage(AppLanguage::English);
    // Waits for the English text to be back, so that the tap below falls on a question that has
    // settled in its layout.
    ASSERT_TRUE(test::waitUntil([&] { return w.text().contains(QStringLiteral("3 open tickets")); }));
    // Which button goes on differs between the questions: here it is the primary one, while on the
    // unsettled cards it is the secondary one. Take care not to swap the names when editing these
    // taps.
    w.tap("closeoutQuestionPrimary"); // Close anyway
    ASSERT_TRUE(w.waitVisible("unsettledCardsWarning"));
    const QString cards = w.text();
    EXPECT_TRUE(cards.contains("Unsettled: 2 · $30.00"));
    EXPECT_TRUE(cards.contains("10.0.0.7: 1 · $10.00"));
    EXPECT_TRUE(cards.contains("No terminal recorded: 1 · $20.00"));
    w.tap("closeoutQuestionSecondary"); // Close anyway
    // No unbooked activity; the role lacks closeSession and the PIN is refused: nothing closes.
    EXPECT_FALSE(test::waitFor(std::move(closing)));
    EXPECT_EQ(d.checks, (std::vector<std::string>{"tickets", "cards", "permission"}));
    // The refused PIN stops the flow before any request is sent, so the session stays open on the
    // primary.
    EXPECT_EQ(p.countOf("POST /api/sessions/" + std::to_string(s.id) + "/close"), 0);
    EXPECT_TRUE(vm.closeMode()) << "the screen stays in close mode";

    // "Go resolve" on the open tickets opens them and ends the flow.
    d.checks.clear();
    auto again = vm.confirmCloseNow();
    ASSERT_TRUE(w.waitVisible("openTicketsWarning"));
    w.tap("closeoutQuestionSecondary");
    EXPECT_FALSE(test::waitFor(std::move(again)));
    EXPECT_EQ(d.went, (std::vector<QString>{"/tickets"}));
    // Only the tickets were read: choosing to resolve them ends the flow before the cards or the
    // permission are looked at.
    EXPECT_EQ(d.checks, (std::vector<std::string>{"tickets"}));
}

// Float 10000 plus pay-in 2000 gives 12000 expected, and 11990 was counted, so the screen shows
// $119.90 and -$0.10. The last argument of the view-model is false, which opens it for viewing
// instead of closing.
TEST(SessionCloseout, ViewModeOfAClosedSessionShowsItsCountAndNoCloseButton) {
    test::SessionPrimary p;
    SessionDevice d(p.client);
    SessionRepository repo(p.client);
    const SessionDto s = test::waitFor(repo.open(std::nullopt, Money::fromCents(10000)));
    test::waitFor(repo.addCashMovement(s.id, std::nullopt, "k1", QStringLiteral("change"), std::nullopt,
                                       Money::fromCents(2000), QStringLiteral("pay_in")));
    test::waitFor(repo.close(s.id, Money::fromCents(11990), QStringLiteral("ok"), std::nullopt, "k2"));
    SessionCloseoutViewModel vm(d.services(), s.id, false);
    ScreenWindow w;
    ASSERT_TRUE(w.load("SessionCloseoutScreen.qml", &vm, d));
    ASSERT_TRUE(settle(vm));
    const QString text = w.text();
    EXPECT_TRUE(text.contains("Close-out report — Session #" + QString::number(s.id) + " · 03/05/2026")) << text.toStdString();
    EXPECT_TRUE(text.contains("Opened by Mona · Closed by Mona"));
    EXPECT_TRUE(text.contains("Notes: ok"));
    EXPECT_TRUE(text.contains("$119.90"));
    EXPECT_TRUE(text.contains("-$0.10"));
    // The session is closed already, so neither the view-model nor the screen may offer the step
    // into close mode.
    EXPECT_FALSE(vm.closeButtonShown());
    EXPECT_EQ(w.visible("closeoutEnterClose"), nullptr);
    EXPECT_TRUE(w.visible("closeoutNoStaff")) << "no staff earnings: a dash";
    w.harness.shotEveryScript("session_closeout_view_closed");

    // The PDF of the close-out reaches the print preview, in the report's frame.
    ASSERT_TRUE(test::waitFor(vm.printPdfNow()));
    // Exactly one document, kept by the device's preview service; its bytes are read back below to
    // check the store name and date that were really drawn.
    ASSERT_EQ(d.previews.size(), 1u);
    EXPECT_EQ(d.previews[0].title, "Close-out Report");
    EXPECT_EQ(d.previews[0].fileName, "closeout-session-" + QString::number(s.id) + ".pdf");
    const QString pdfText = test::pdfText(d.previews[0].bytes);
    EXPECT_TRUE(pdfText.contains("美髮沙龍")) << pdfText.toStdString();
    EXPECT_TRUE(pdfText.contains("03/05/2026")) << pdfText.toStdString();
    EXPECT_TRUE(pdfText.contains(test::pdfForm("Close-out Report"))) << pdfText.toStdString();
    EXPECT_EQ(d.crumbs.back(), "z_report_pdf_printed: Sent the Z-report for session #" + std::to_string(s.id) +
                                   " to the PDF print dialog");

    // A report that cannot be loaded says so.
    SessionCloseoutViewModel missing(d.services(), 0, false);
    ScreenWindow w2;
    ASSERT_TRUE(w2.load("SessionCloseoutScreen.qml", &missing, d));
    // `settle` also returns true for a read that failed, which is the case here, as no session has
    // the id 0.
    ASSERT_TRUE(settle(missing));
    EXPECT_TRUE(w2.text().contains("Couldn't load the report"));
}

namespace {
// Grants the PIN after 50 ms instead of at once, so that a second tap can arrive while the first
// one is still waiting for its answer.
QCoro::Task<std::optional<staff::PrivilegeGrant>> sessionPinTypedMeanwhile() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(50)); // the PIN is typed meanwhile
    co_return staff::PrivilegeGrant();
}
} // namespace

// Closing a store that does not count its drawer says so and where counting is turned on; one that
// counts shows its counter instead.
TEST(SessionCloseout, CloseModeSaysWhenCashCountingIsOff) {
    for (const bool counting : {false, true}) {
        SCOPED_TRACE(counting ? "counting" : "not counting");
        test::SessionPrimary p;
        // A threshold of 0 and no blind close, so counting is the only setting that differs
        // between the two passes.
        storeSettings(p, counting, 0, false);
        SessionDevice d(p.client);
        const SessionDto s = test::waitFor(SessionRepository(p.client).open(std::nullopt, Money::fromCents(10000)));
        SessionCloseoutViewModel vm(d.services(), s.id, true);
        ScreenWindow w;
        ASSERT_TRUE(w.load("SessionCloseoutScreen.qml", &vm, d));
        // Also waits for the setting to arrive with the expected value; looking at the text sooner
        // could catch the screen before it has read the store's settings.
        ASSERT_TRUE(test::waitUntil([&] { return vm.reportQuery()->ready() && vm.reconciliationEnabled() == counting; }));
        const bool noteShown = w.text().contains("Cash counting is off");
        EXPECT_EQ(noteShown, !counting);
        EXPECT_EQ(w.text().contains("Settings → General Settings"), !counting);
        EXPECT_EQ(w.text().contains("Counted cash"), counting);
        if (!counting)
            w.harness.shotEveryScript("session_closeout_counting_off");
    }
}

// The first tap is still waiting for its PIN when the second one comes. The second must give up at
// once without asking, while the first goes on into close mode.
TEST(SessionCloseout, ADoubleTapOnCloseOutAsksOnePin) {
    test::SessionPrimary p;
    SessionDevice d(p.client);
    const SessionDto s = test::waitFor(SessionRepository(p.client).open(std::nullopt, std::nullopt));
    // Without this the role would hold the permission, no PIN would be asked, and the double tap
    // would prove nothing.
    d.holds = false;
    SessionScreenServices services = d.services();
    int asked = 0;
    // Replaces the device's refusing `elevate` in this copy of the services, before the view-model
    // takes them.
    services.elevate = [&asked](Permission, QString) -> QCoro::Task<std::optional<staff::PrivilegeGrant>> {
        ++asked;
        return sessionPinTypedMeanwhile();
    };
    SessionCloseoutViewModel vm(services, s.id, false);
    // Both calls start before either is waited for; waiting for the first in between would make
    // them two taps one after the other.
    auto first = vm.enterCloseModeNow();
    auto second = vm.enterCloseModeNow();
    EXPECT_TRUE(test::waitFor(std::move(first)));
    EXPECT_FALSE(test::waitFor(std::move(second)));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(vm.closeMode());
}

// A movement recorded in its dialog: the till's current session (its expected cash) reads once; a
// movement the primary refused, which changed nothing, reads nothing.
TEST(CashMovementDialog, ARecordedMovementMakesTheTillReadOnceAndARefusedOneNone) {
    test::SessionPrimary p;
    SessionDevice d(p.client);
    const SessionDto s = test::waitFor(SessionRepository(p.client).open(std::nullopt, std::nullopt));
    // The store has to know the current session first, so that the number of reads taken next is a
    // settled starting point.
    ASSERT_TRUE(test::waitFor(d.store->reload()));
    const std::string read = "GET /api/sessions/current";
    const long before = p.countOf(read);

    // An id with no session behind it, so the primary refuses the movement and announces no change
    // for the store to follow.
    CashMovementDialogViewModel refused(d.services(), s.id + 100, staff::PrivilegeGrant());
    refused.setType("pay_in");
    refused.setAmountText("12.5");
    EXPECT_FALSE(test::waitFor(refused.recordNow())) << "no such session";
    EXPECT_EQ(p.countOf(read), before);

    CashMovementDialogViewModel vm(d.services(), s.id, staff::PrivilegeGrant());
    vm.setType("pay_in");
    vm.setAmountText("12.5");
    EXPECT_TRUE(test::waitFor(vm.recordNow()));
    // Two reads follow the write, the dialog's own list and the store's current session, and both
    // must have ended before the requests are counted.
    EXPECT_TRUE(test::waitUntil([&] { return !vm.movementsQuery()->loading() && d.store->known(); }));
    EXPECT_EQ(p.countOf(read), before + 1);
    EXPECT_EQ(p.real("SELECT amount FROM cash_movements"), 12.5);
}

// Covers the dialog from the blocked amounts to a delete. The form is driven through the
// view-model while the real dialog is open over a blank window, so the texts checked are those on
// the screen.
TEST(CashMovementDialog, RecordsClearsAndDeletesOnceOnADoubleTap) {
    test::SessionPrimary p;
    SessionDevice d(p.client);
    const SessionDto s = test::waitFor(SessionRepository(p.client).open(std::nullopt, std::nullopt));
    CashMovementDialogViewModel vm(d.services(), s.id, staff::PrivilegeGrant());
    ScreenWindow w;
    ASSERT_TRUE(w.loadBlank(d));
    EXPECT_EQ(vm.type(), "pay_out");
    // Recording needs an amount above 0: an empty field, both ways of writing zero and a text that
    // is no number keep it off.
    for (const char* blocked : {"", "0", "0.00", "abc"}) {
        vm.setAmountText(blocked);
        EXPECT_FALSE(vm.canRecord()) << blocked;
    }
    auto shown = d.dialogs.showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/session/presentation/CashMovementDialog.qml")),
                                  {{QStringLiteral("vm"), QVariant::fromValue(&vm)}});
    ASSERT_TRUE(w.waitVisible("cashMovementRecord"));
    EXPECT_TRUE(test::waitUntil([&] { return w.text().contains("No cash movements yet"); }));
    vm.setType("pay_in");
    vm.setAmountText("12.5");
    // Spaces alone count as no reason, and the row is stored with NULL instead of with blanks.
    vm.setReasonText("   ");
    EXPECT_TRUE(test::waitFor(vm.recordNow()));
    EXPECT_EQ(vm.amountText(), "");
    EXPECT_EQ(vm.type(), "pay_in") << "the type stays";
    EXPECT_EQ(p.real("SELECT amount FROM cash_movements"), 12.5);
    EXPECT_EQ(p.integer("SELECT COUNT(*) FROM cash_movements WHERE reason IS NULL"), 1) << "spaces are no reason";
    // Written straight into the table, past the routes, so nothing is announced and the list has
    // to be reloaded by hand below. The creation time of 0 makes this row the oldest, which puts
    // it at position 0.
    p.db->execute("INSERT INTO cash_movements (session_id, type, amount, reason, created_at) VALUES (?, 'pay_out', 8, "
                  "'egift_return_cash', 0)",
                  {s.id});
    vm.movementsQuery()->reload();
    ASSERT_TRUE(test::waitUntil([&] { return vm.movements().size() == 2; }));
    EXPECT_TRUE(w.text().contains("+$12.50"));
    EXPECT_TRUE(w.text().contains("E-Gift paid back in cash"));
    // Oldest first: the e-gift cash return was made before.
    EXPECT_FALSE(vm.movements()[0].toMap()["deletable"].toBool()) << "an e-gift cash return is not deleted here";
    EXPECT_TRUE(vm.movements()[1].toMap()["deletable"].toBool());
    w.harness.shotEveryScript("session_cash_movement_dialog");

    // A double tap while the first delete is on its way sends one request.
    const qint64 id = vm.movements()[1].toMap()["id"].toLongLong();
    // Keeps the delete on its way for 50 ms. Without the delay it could be over before the second
    // call, and the guard against a double tap would not be exercised.
    p.transport->sendDuration = [](const network::ApiRequest&) { return std::chrono::milliseconds(50); };
    p.requests.clear();
    auto first = vm.removeNow(id);
    auto second = vm.removeNow(id);
    EXPECT_TRUE(test::waitFor(std::move(first)));
    // The second call is turned away while the first is under way; it returns false and sends
    // nothing.
    EXPECT_FALSE(test::waitFor(std::move(second)));
    EXPECT_EQ(p.countOf("DELETE /api/sessions/" + std::to_string(s.id) + "/cash-movements/" + std::to_string(id)), 1);
    EXPECT_EQ(p.integer("SELECT COUNT(*) FROM cash_movements"), 1);
    // The list the delete read again arrives before the primary goes.
    EXPECT_TRUE(test::waitUntil([&] { return !vm.movementsQuery()->loading() && vm.movements().size() == 1; }));
    vm.closed();
    // A tap outside closes it.
    QTest::mouseClick(&w.harness.view(), Qt::LeftButton, {}, QPoint(5, 5));
    // The task of `showAt` ends when the dialog closes, so this wait also proves that the tap
    // outside closed it.
    test::waitFor(std::move(shown));
}

// Begins with a session that was closed with $150.00 counted, because that count is what the open
// dialog should offer. The test then follows the panel from closed to open and on to a second open
// that the primary refuses.
TEST(SessionPanel, ShowsTheSessionAndOpensOneWithTheLastCount) {
    test::SessionPrimary p;
    storeSettings(p, true, 0, false);
    SessionDevice d(p.client);
    SessionRepository repo(p.client);
    const SessionDto first = test::waitFor(repo.open(std::nullopt, std::nullopt));
    test::waitFor(repo.close(first.id, Money::fromCents(15000), std::nullopt, std::nullopt, "k"));
    test::waitFor(d.store->reload());
    SessionPanelViewModel vm(d.services());
    ScreenWindow w;
    ASSERT_TRUE(w.loadPanel(&vm, d));
    ASSERT_TRUE(test::waitUntil([&] { return vm.openRowShown(); }));
    EXPECT_TRUE(w.text().contains("Off"));
    EXPECT_TRUE(w.text().contains("Start a session to enable orders and checkout."));
    w.harness.shotEveryScript("session_panel_closed");
    // An action first closes the popover that holds the panel, then runs.
    w.tap("sessionPanelOpen");
    // The frame's counter shows that the panel asked its popover to close before the dialog came
    // up.
    EXPECT_EQ(w.harness.root()->property("dismissed").toInt(), 1);
    ASSERT_TRUE(w.waitVisible("openSessionFloat"));
    w.tap("openSessionCancel");
    // The first dialog must be gone before the flow starts again, or the next wait could find the
    // old field still on the screen.
    ASSERT_TRUE(test::waitUntil([&] { return w.visible("openSessionFloat") == nullptr; }));

    // Started directly on the view-model and held while the dialog is open; the task ends only
    // when the dialog has been answered.
    auto opening = vm.openSessionFlow();
    ASSERT_TRUE(w.waitVisible("openSessionFloat"));
    QQuickItem* field = w.visible("openSessionFloat");
    EXPECT_EQ(field->property("text").toString(), "150.00") << "prefilled with the last count";
    w.harness.shotEveryScript("session_open_dialog");
    // Replaces the offered 150.00 with 0, to show that a float of 0 is saved as an amount and is
    // not treated as an empty field.
    field->setProperty("text", "0");
    w.tap("openSessionConfirm");
    test::waitFor(std::move(opening));
    EXPECT_EQ(d.toast.message(), "Session opened");
    EXPECT_EQ(p.real("SELECT starting_float FROM business_sessions WHERE status = 'open'"), 0.0) << "0 is a float of 0";
    ASSERT_TRUE(test::waitUntil([&] { return vm.sessionOpen(); })) << "the write's announcement reads it again";
    // The row that asks for a float stays away, since 0 counts as a float that has been set.
    EXPECT_FALSE(vm.setFloatShown());
    EXPECT_TRUE(test::waitUntil([&] { return w.text().contains("0 tickets · $0.00"); })) << w.text().toStdString();
    EXPECT_TRUE(w.text().contains("Cash in/out"));
    EXPECT_TRUE(w.text().contains("Close-out report"));
    w.harness.shotEveryScript("session_panel_open");

    // "Close-out report": at once for a role that may see it; otherwise only after a PIN.
    d.holds = false;
    // The device refuses the PIN, so the flow ends after one request for it and opens nothing.
    test::waitFor(vm.closeoutReportFlow());
    EXPECT_EQ(d.elevations, 1);
    EXPECT_TRUE(d.openedOver.empty()) << "a refused PIN goes nowhere";
    // With the permission held the same flow goes straight on; the list then has the one entry of
    // this second call.
    d.holds = true;
    test::waitFor(vm.closeoutReportFlow());
    EXPECT_EQ(d.openedOver, (std::vector<QString>{"/session"})) << "laid over the page on show";

    // Opening again when another device was first: the toast says so.
    auto twice = vm.openSessionFlow();
    ASSERT_TRUE(w.waitVisible("openSessionFloat"));
    w.tap("openSessionConfirm");
    // The session opened above is still open, so the primary refuses this one. The flow ends with
    // a toast instead of an exception.
    test::waitFor(std::move(twice));
    EXPECT_EQ(d.toast.message(), "A session is already open");
}

TEST(SessionPanel, ALastCountThatCannotBeReadIsToldAndTheFieldStaysEmpty) {
    test::SessionPrimary p;
    SessionDevice d(p.client);
    // Fails only the read of the last count and lets every other request through. The dialog must
    // still open, because staff can enter the amount themselves.
    p.transport->inject = [&p](const network::ApiRequest& r) -> std::optional<network::ApiErrorKind> {
        p.requests.push_back(r.method + " " + r.path);
        if (r.path == "/api/sessions/previous-float")
            return network::ApiErrorKind::connectionTimeout;
        return std::nullopt;
    };
    test::waitFor(d.store->reload());
    SessionPanelViewModel vm(d.services());
    ScreenWindow w;
    ASSERT_TRUE(w.loadPanel(&vm, d));
    auto opening = vm.openSessionFlow();
    ASSERT_TRUE(w.waitVisible("openSessionFloat"));
    EXPECT_EQ(d.toast.message(), "Couldn't read the last counted cash; enter the starting cash.");
    // An empty field, not "0.00": a zero could be confirmed by accident and saved as a counted
    // float.
    EXPECT_EQ(w.visible("openSessionFloat")->property("text").toString(), "");
    w.tap("openSessionCancel");
    test::waitFor(std::move(opening));
    EXPECT_EQ(p.countOf("POST /api/sessions/open"), 0) << "a cancelled dialog opens nothing";
}

// The session is opened without a float, which makes the panel offer "Set float". The test cancels
// the keypad in three languages, then saves an amount and watches the row disappear.
TEST(SessionPanel, SetFloatSavesTheKeypadAmountAndTheRowGoes) {
    test::SessionPrimary p;
    SessionDevice d(p.client);
    test::waitFor(SessionRepository(p.client).open(std::nullopt, std::nullopt));
    test::waitFor(d.store->reload());
    SessionPanelViewModel vm(d.services());
    ScreenWindow w;
    ASSERT_TRUE(w.loadPanel(&vm, d));
    ASSERT_TRUE(vm.setFloatShown()) << "an automatic open has no float yet";
    EXPECT_TRUE(w.text().contains("Set float"));
    // The keypad in each language, cancelled each time: nothing is saved.
    std::optional<QCoro::Task<>> cancelled;
    // `cancelled` carries the running flow from the opening callback to the closing one, where it
    // is awaited after the cancel tap. Only one keypad is open at a time.
    shotEachLanguage(
        w.harness, "session_set_float_keypad",
        [&] {
            cancelled.emplace(vm.setFloatFlow());
            ASSERT_TRUE(w.waitVisible("amountNumpadOk"));
        },
        [&] {
            w.tap("amountNumpadCancel");
            test::waitFor(std::move(*cancelled));
            cancelled.reset();
        });
    // Still NULL after three cancelled keypads, so a cancel is not saved as a float of 0.
    EXPECT_EQ(p.integer("SELECT starting_float IS NULL FROM business_sessions"), 1);
    auto setting = vm.setFloatFlow();
    ASSERT_TRUE(w.waitVisible("amountNumpadOk"));
    EXPECT_TRUE(w.text().contains("No float counted yet for this session."));
    // The display reads as what is saved from the first key on: cents fill from the right.
    QStringList shown{w.visible("amountNumpadAmount")->property("text").toString()};
    // Each key shifts the amount one place to the left: 1 is $0.01, then 10 is $0.10, then 100 is
    // $1.00.
    for (const char* key : {"numpadKey_1", "numpadKey_0", "numpadKey_0"}) {
        w.tap(key);
        shown << w.visible("amountNumpadAmount")->property("text").toString();
    }
    EXPECT_EQ(shown.join(QLatin1Char('|')), QStringLiteral("$0.00|$0.01|$0.10|$1.00"));
    w.tap("amountNumpadOk");
    test::waitFor(std::move(setting));
    EXPECT_DOUBLE_EQ(p.real("SELECT starting_float FROM business_sessions"), 1.0) << "typed 100, shown $1.00";
    ASSERT_TRUE(test::waitUntil([&] { return !vm.setFloatShown(); })) << "the row goes once the session has its float";
    ASSERT_FALSE(d.crumbs.empty());
    // `rfind` from position 0 matches only at the start, so this tests the beginning of the
    // sentence and leaves the amount open.
    EXPECT_EQ(d.crumbs.back().rfind("starting_float_set: Set the starting float to $", 0), 0u);

    // "Cash in/out" opens its dialog over the session; a tap outside ends it.
    auto cash = vm.cashInOutFlow();
    ASSERT_TRUE(w.waitVisible("cashMovementRecord"));
    EXPECT_TRUE(test::waitUntil([&] { return w.text().contains("No cash movements yet"); }));
    QTest::mouseClick(&w.harness.view(), Qt::LeftButton, {}, QPoint(5, 5));
    // The flow ends with its dialog, so this wait would not return if the tap outside had left it
    // open.
    test::waitFor(std::move(cash));
    EXPECT_EQ(w.visible("cashMovementRecord"), nullptr);
}

// Open, a movement, the close with a count, and the Z report on the printer, on the demonstration store.
TEST(SessionCloseout, DemoStoreCloseOutReachesThePrinterWithCountedAndExpectedCash) {
    // Runs the whole close-out on a seeded store with real screens, key presses and a loopback
    // printer. The first half closes a new session with known cash; the second looks at the seeded
    // day and compares the shown rows with the figures the primary reports.
    test::DemoStore demo;
    demo.seed();
    // The store counts its drawer at close.
    demo.db().execute("UPDATE store_settings SET session_cash_reconciliation = 1");
    test::PrimaryFixture fx;
    // The primary works on the seeded database instead of its own, with its clock moved to one
    // hour (3600 s) after the demonstration's present moment.
    fx.database = &demo.db();
    *fx.clock.now = std::chrono::system_clock::time_point(
        std::chrono::milliseconds(test::kDemoNow.addSecs(3600).toMSecsSinceEpoch()));
    const auto pipeline = network::buildPipeline(fx.deps(), fx.routes());
    const std::int64_t manager = demo.integer("SELECT MIN(id) FROM staff");
    network::Headers headers;
    headers.set("Authorization", "Bearer " + fx.sessionFor("dev-secondary").token);
    // The token carries the four permissions that the steps below need and lasts 43200 s, twelve
    // hours.
    headers.set("X-Action-Token", fx.tokens
                                      .mint({Permission::closeSession, Permission::viewCloseoutReport,
                                             Permission::manageCashMovement, Permission::accessReports},
                                            true, manager, std::chrono::seconds(43200))
                                      .token);
    auto client = std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(pipeline, fx.cert.fingerprint), headers);
    SessionRepository repo(client);
    // The demonstration day's session is closed first; the new one is opened by hand.
    const auto today = test::waitFor(repo.fetchCurrent());
    // The seeded day has a session still open. It must be closed before the new one, since a
    // second open is refused.
    ASSERT_TRUE(today);
    test::waitFor(repo.close(today->id, Money::fromCents(50000), QStringLiteral("end of the demonstration day"),
                             std::nullopt, "demo-close"));
    const SessionDto s = test::waitFor(repo.open(manager, Money::fromCents(15000)));
    // Together with the float this sets the expected cash that is later printed: 15000 + 2000 =
    // 17000 cents.
    test::waitFor(repo.addCashMovement(s.id, std::nullopt, "m1", QStringLiteral("change"), manager,
                                       Money::fromCents(2000), QStringLiteral("pay_in")));

    // Receipts go to a fake printer that keeps the bytes it gets, so the test can read the paper's
    // text.
    test::LoopbackReceipts receipts([client] { return client; });
    test::FakePrinter& printer = receipts.printer;
    SessionDevice d(client);
    d.receipts = receipts.provider->service();
    SessionCloseoutViewModel vm(d.services(), s.id, false);
    ScreenWindow w;
    ASSERT_TRUE(w.load("SessionCloseoutScreen.qml", &vm, d));
    ASSERT_TRUE(settle(vm));
    EXPECT_TRUE(vm.closeButtonShown());
    w.harness.shotEveryScript("session_closeout_view_open");
    ASSERT_TRUE(test::waitFor(vm.enterCloseModeNow())) << "the role holds closeSession: no PIN";
    EXPECT_FALSE(vm.closeButtonShown());
    // The drawer is counted on the screen's own fields: 1 × $100, 3 × $20, 7 × 1¢.
    for (const auto& [field, keys] : {std::pair{"denominationCount0", "1"}, std::pair{"denominationCount2", "3"},
                                      std::pair{"denominationCount9", "7x"}}) {
        // The tap gives the field the focus; the key presses are sent to the window and land in
        // whichever field has it.
        ASSERT_TRUE(w.waitVisible(field));
        w.tap(field);
        for (const char* k = keys; *k; ++k)
            QTest::keyClick(&w.harness.view(), *k);
    }
    // 100.00 + 3 × 20.00 + 7 × 0.01 = 160.07. Against the expected 170.00 this leaves the -$9.93
    // checked next.
    EXPECT_EQ(vm.countedTotalText(), "$160.07") << "the letter is refused";
    EXPECT_TRUE(w.text().contains("-$9.93"));
    w.harness.shotEveryScript("session_closeout_close_mode");

    auto closing = vm.confirmCloseNow();
    // The demonstration store has open tickets: close anyway.
    for (const char* warning : {"openTicketsWarning", "unbookedCardsWarning"}) {
        // The wait also ends when the print question is already there, so a warning that does not
        // come up costs no timeout and is not tapped.
        if (test::waitUntil([&] { return w.visible(warning) || w.visible("printQuestion"); }) && w.visible(warning))
            w.tap("closeoutQuestionPrimary");
    }
    ASSERT_TRUE(w.waitVisible("printQuestion"));
    w.tap("closeoutQuestionPrimary"); // Yes
    EXPECT_TRUE(test::waitFor(std::move(closing)));
    // Printing goes on after the close has returned, so the test waits for at least 200 bytes
    // before it reads what arrived.
    ASSERT_TRUE(printer.waitForBytes(200));
    const QByteArray printed = printer.received();
    EXPECT_TRUE(printed.contains("Counted cash")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("160.07"));
    EXPECT_TRUE(printed.contains("Expected cash"));
    EXPECT_TRUE(printed.contains("170.00"));
    EXPECT_EQ(d.left, 1);

    // The demonstration day's own close-out, with its sales, payments and staff.
    SessionCloseoutViewModel day(d.services(), today->id, false);
    ScreenWindow w2;
    ASSERT_TRUE(w2.load("SessionCloseoutScreen.qml", &day, d));
    ASSERT_TRUE(settle(day));
    EXPECT_FALSE(day.staffRows().isEmpty());
    // The $500.00 counted when the seeded day was closed at the start of this test.
    EXPECT_TRUE(w2.text().contains("$500.00"));
    // The revenue block is the reports' own, over the figures the primary reports for the session.
    const SessionZReportDto z = test::waitFor(repo.fetchZReport(today->id));
    ASSERT_TRUE(z.revenue.netSales.isPositive()) << "the demonstration day has sales";
    const auto shownRows = [&w2] {
        QMap<QString, QString> shown;
        // Reads rows by number until one is not found, taking the first line of each as its label
        // and the second as its amount. Called again after a change of language, it gives the same
        // amounts under new labels.
        for (int i = 0; QQuickItem* row = w2.visible(("revenueRow-" + std::to_string(i)).c_str()); ++i) {
            const QStringList texts = test::visibleText(row).split(u'\n');
            shown.insert(texts.value(0), texts.value(1));
        }
        return shown;
    };
    const QMap<QString, QString> shown = shownRows();
    const auto dollars = [](Money m) { return utils::formatMoney(m.dollars()); };
    // The total is put together here from its parts, net sales plus tax, surcharge and tips less
    // the cash discount, because the report is checked against the rule and not against a figure
    // of its own.
    const std::pair<const char*, QString> expected[] = {
        {"Gross Sales", dollars(z.revenue.grossSales)},
        {"Net Sales", dollars(z.revenue.netSales)},
        {"Tax", dollars(z.revenue.tax)},
        {"Tips", dollars(z.revenue.tips)},
        {"Total Sales", dollars(z.revenue.netSales + z.revenue.tax + z.revenue.surcharge - z.revenue.cashDiscount + z.revenue.tips)},
        {"Gift Card Sales", dollars(z.revenue.giftCardSales)},
        {"Total Collected", dollars(z.revenue.totalCollected)},
    };
    for (const auto& [label, amount] : expected)
        EXPECT_EQ(shown.value(QString::fromLatin1(label), QStringLiteral("<no row>")), amount) << label;
    EXPECT_EQ(w2.visible("revenueHeader") != nullptr, true);
    EXPECT_EQ(w2.visible("forfeitedDepositDetails"), nullptr) << "the close-out reads no deposit entries";
    setActiveLanguage(AppLanguage::TraditionalChinese);
    // Only the label is translated; the amount under it must stay the same.
    EXPECT_EQ(shownRows().value(QStringLiteral("淨銷售")), dollars(z.revenue.netSales));
    setActiveLanguage(AppLanguage::English);
    // The payments section is the reports' own too, over the session's payment rows.
    ASSERT_FALSE(z.paymentMethods.empty());
    const QVariantList payments = day.paymentsSection()->rows();
    ASSERT_EQ(payments.size(), qsizetype(z.paymentMethods.size()));
    // Row i on the screen must show payment i of the report, so the order is checked along with
    // the method's label and its amount.
    for (std::size_t i = 0; i < z.paymentMethods.size(); ++i) {
        QQuickItem* row = w2.visible(("paymentRow-" + std::to_string(i)).c_str());
        ASSERT_TRUE(row);
        const QString shown = test::visibleText(row);
        EXPECT_TRUE(shown.contains(utils::paymentMethodLabel(AppLanguage::English,
                                                              QString::fromStdString(z.paymentMethods[i].method))))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(dollars(z.paymentMethods[i].amount))) << shown.toStdString();
    }
    EXPECT_EQ(w2.visible("sectionHeader-print"), nullptr) << "the close-out prints from its own header";
    w2.harness.shotEveryScript("session_closeout_demo_day");
}

// Both card warnings appear in one flow: the unsettled payments first, which are passed, then the
// charges without a bill, where the flow is ended to resolve them. This is repeated in each
// language, so the session has to stay open throughout.
TEST(SessionCloseout, UnbookedCardActivityShowsItsMemoAndStopsTheCloseToBeResolved) {
    test::SessionPrimary p;
    const UnbookedCards cards;
    const auto client = clientWithUnbookedCards(p, cards);
    // The device takes this client instead of the fixture's own, so that the report and the close
    // both see the unbooked cards.
    SessionDevice d(client);
    const SessionDto s = test::waitFor(SessionRepository(client).open(std::nullopt, Money::fromCents(10000)));
    d.unsettled.count = 1;
    d.unsettled.total = Money::fromCents(1800);
    d.unsettled.byTerminal = {{QStringLiteral("10.0.0.7"), 1, Money::fromCents(1800)}};
    SessionCloseoutViewModel vm(d.services(), s.id, false);
    ScreenWindow w;
    ASSERT_TRUE(w.load("SessionCloseoutScreen.qml", &vm, d));
    ASSERT_TRUE(settle(vm));
    ASSERT_TRUE(w.waitVisible("unbookedCardMemo"));
    EXPECT_TRUE(w.text().contains("$45.50")) << w.text().toStdString();
    w.harness.shotEveryScript("session_closeout_unbooked_memo");

    // The role holds the permission, so close mode starts without a PIN and the loop below can
    // begin with the close itself.
    ASSERT_TRUE(test::waitFor(vm.enterCloseModeNow()));
    std::optional<QCoro::Task<bool>> closing;
    shotEachLanguage(
        w.harness, "session_closeout_unsettled_cards",
        [&] {
            // The task stays in `closing` from here to the other callback, because the flow runs
            // on through the second warning before it ends.
            closing.emplace(vm.confirmCloseNow());
            ASSERT_TRUE(w.waitVisible("unsettledCardsWarning"));
        },
        [&] {
            // Passing the first question brings up the second, so its pictures are taken inside
            // this closing callback, with the same language still active.
            w.tap("closeoutQuestionSecondary"); // Close anyway
            ASSERT_TRUE(w.waitVisible("unbookedCardsWarning"));
            const QString text = w.text();
            if (activeLanguage() == AppLanguage::English) {
                EXPECT_TRUE(text.contains("The terminal approved 2 card charges ($45.50) that no bill records."))
                    << text.toStdString();
                EXPECT_TRUE(text.contains("1 other card operation (tip adjust, void or refund) is not on the books."));
            }
            for (bool dark : {false, true}) {
                const char* tag = activeLanguage() == AppLanguage::English            ? "en"
                                  : activeLanguage() == AppLanguage::TraditionalChinese ? "zh_Hant"
                                                                                        : "zh_Hans";
                w.harness.look(QStringLiteral("session_closeout_unbooked_cards_%1_%2").arg(tag, dark ? "dark" : "light"),
                               activeLanguage(), dark);
            }
            // Back to light before the flow ends, so that the next language opens its question
            // from the usual look.
            w.harness.theme().setDark(false);
            w.tap("closeoutQuestionSecondary"); // Go resolve
            EXPECT_FALSE(test::waitFor(std::move(*closing)));
            closing.reset();
        });
    // One visit for each of the three languages. The address opens the list at the charges that
    // are not booked.
    ASSERT_EQ(d.went.size(), 3u);
    EXPECT_TRUE(d.went[0].startsWith("/card-transactions?section=notBooked")) << d.went[0].toStdString();
    EXPECT_EQ(p.integer("SELECT COUNT(*) FROM business_sessions WHERE status = 'open'"), 1) << "nothing closed";
}

// The preview fails each time and the screen must tell the staff in their language. The task stays
// open until that message is answered and then returns false.
TEST(SessionCloseout, APdfThatCannotBeShownSaysSoInEachLanguage) {
    test::SessionPrimary p;
    SessionDevice d(p.client);
    SessionRepository repo(p.client);
    const SessionDto s = test::waitFor(repo.open(std::nullopt, Money::fromCents(10000)));
    test::waitFor(repo.close(s.id, Money::fromCents(10000), std::nullopt, std::nullopt, "k"));
    // Set before the first print, so all three attempts, one in each language, fail in the same
    // way.
    d.previewFails = true;
    SessionScreenServices services = d.services();
    SessionCloseoutViewModel vm(services, s.id, false);
    ScreenWindow w;
    ASSERT_TRUE(w.load("SessionCloseoutScreen.qml", &vm, d));
    ASSERT_TRUE(settle(vm));
    std::optional<QCoro::Task<bool>> printing;
    shotEachLanguage(
        w.harness, "session_closeout_print_failure",
        [&] {
            printing.emplace(vm.printPdfNow());
            ASSERT_TRUE(w.waitVisible("printFailure"));
        },
        [&] {
            if (activeLanguage() == AppLanguage::SimplifiedChinese) {
                EXPECT_TRUE(w.text().contains("打印失败")) << w.text().toStdString();
            }
            // Answering the message lets the print task end; it has to come before the wait below.
            w.tap("closeoutQuestionPrimary"); // OK
            EXPECT_FALSE(test::waitFor(std::move(*printing))) << "nothing was shown";
            printing.reset();
        });
    // The action is recorded only for a document that reached the preview, so three failures leave
    // no such entry.
    EXPECT_TRUE(std::none_of(d.crumbs.begin(), d.crumbs.end(),
                             [](const std::string& c) { return c.rfind("z_report_pdf_printed", 0) == 0; }));
}

// The questions of the close-out in the staff's language.
TEST(SessionCloseout, QuestionsSpeakTheActiveLanguage) {
    test::SessionPrimary p;
    SessionDevice d(p.client);
    const SessionDto s = test::waitFor(SessionRepository(p.client).open(std::nullopt, std::nullopt));
    models::TicketWithDetails ready;
    // No order number is set here, and the row is then shown under the ticket's own id, as #4.
    ready.ticket.id = 4;
    ready.ticket.status = QStringLiteral("ready");
    ready.ticket.displayAmount = Money::fromCents(2500);
    d.openTickets = {ready};
    SessionCloseoutViewModel vm(d.services(), s.id, true);
    ScreenWindow w;
    ASSERT_TRUE(w.load("SessionCloseoutScreen.qml", &vm, d));
    ASSERT_TRUE(settle(vm));
    for (const auto language : {AppLanguage::TraditionalChinese, AppLanguage::SimplifiedChinese}) {
        setActiveLanguage(language);
        // A new flow is started for each language. The one before was ended with "go resolve", so
        // the session is still open and the same question comes up again.
        auto closing = vm.confirmCloseNow();
        ASSERT_TRUE(w.waitVisible("openTicketsWarning"));
        const QString text = w.text();
        const bool hant = language == AppLanguage::TraditionalChinese;
        EXPECT_TRUE(text.contains(hant ? "1 筆未結訂單" : "1 笔未结订单")) << text.toStdString();
        EXPECT_TRUE(text.contains(hant ? "#4 · Guest · 待結帳 · $25.00" : "#4 · Guest · 待结账 · $25.00"));
        for (const bool dark : {false, true}) {
            w.harness.theme().setDark(dark);
            w.harness.shot(QString("session_closeout_open_tickets_%1_%2").arg(hant ? "zh_Hant" : "zh_Hans", dark ? "dark" : "light"));
        }
        w.harness.theme().setDark(false);
        w.tap("closeoutQuestionSecondary"); // go resolve
        EXPECT_FALSE(test::waitFor(std::move(closing)));
    }
    // The active language belongs to the whole process, so it is put back for the tests that run
    // after this one.
    setActiveLanguage(AppLanguage::English);
}

} // namespace
