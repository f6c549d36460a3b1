/*
 * Starts the whole application shell in a test window over an environment the test arranges, then
 * drives it with clicks, keys and routes and reads back what the window shows. A test sets the
 * environment's fields first and then calls open(); the root, with its database and services, is
 * there after that. A derived fixture adds a fake cloud server and timers moved by hand. The
 * rail's selection and the close-out navigation are tested without a window, on a router built
 * from fakes. Much settles through the event loop, so checks tend to wait for a state instead of
 * reading it once.
 */
#include "app/boot/app_shell.h"
#include "app/router/route_table.h"
#include "app/theme/theme_controller.h"
#include "boot_fixture.h"
#include "core/database/app_database.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/staff_table.h"
#include "core/network/server/api_server.h"
#include "core/staff/staff_records.h"
#include "core/terminal/pending_sale_store.h"
#include "core/observability/fake_http_server_fixture.h"
#include "features/session/presentation/session_navigation.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/presentation/settings_module.h"
#include "features/staff/data/staff_session_service.h"
#include "manual_timers.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "router_fakes.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QCoro/QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::boot::AppShell;
using glimmerpad::test::visibleText;
using P = glimmerpad::Permission;

namespace {

// The application as the window shows it, over a start-up environment of the test's making.
struct Shell : ::testing::Test {
    // The order of these members matters. The shell keeps a pointer to env's bridge and a function
    // that reads env, so env must be destroyed last; the window shows the shell, so the harness
    // goes first.
    test::BootEnvironment env;
    AppShell shell;
    test::QmlHarness harness;

    void SetUp() override {
        // The active language is shared by the whole process. It is set here and again in
        // TearDown, so a test that switches it, or stops halfway, leaves nothing behind for the
        // next one.
        setActiveLanguage(AppLanguage::English);
        // The window's engine is the shell's, as when the root component makes the shell.
        QQmlEngine::setContextForObject(&shell, harness.view().engine()->rootContext());
        // Without this the shell could start by itself; here start-up must wait for open(), after
        // the test has filled in env.
        shell.setAutoStart(false);
        shell.setHostBridge(&env.bridge);
        // Captures the fixture and builds the environment when called, not now. Fields changed
        // between SetUp and open(), or between a failed start and Retry, therefore take effect.
        shell.setEnvironment([this](HostBridge&) { return env.environment(); });
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the root is retired while
        // env and the window, and in the derived fixture the cloud and the timers, still exist.
        // Left to the shell's destructor, it would outlive the derived fixture's members.
        test::retire(shell.takeRoot());
        setActiveLanguage(AppLanguage::English);
    }
    void open() {
        // The screen is loaded before the start, so the window is there to show start-up and its
        // failure. A failed ASSERT leaves this helper but not the test that called it, which is
        // why the tests check the state or the location right after open().
        ASSERT_TRUE(harness.load(QStringLiteral("app/AppRoot.qml"), {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(&shell)}}));
        // Comes back after a failed start as well; the tests of the failure screen then read the
        // shell's state.
        test::waitFor(shell.start(), 30000);
    }
    QString screenText() { return visibleText(harness.root()); }
    bool showsText(const QString& text) {
        // Reads the screen's text afresh on each try and looks for a substring, so a text counts
        // wherever on the screen it stands.
        return test::waitUntil([&] { return screenText().contains(text); });
    }
    router::AppRouter* router() { return shell.router(); }
    bool at(const char* location) {
        // The router may still be null while the shell is starting, so each try asks for it again.
        // The whole location is compared, query included: "/card-transactions" does not match
        // "/card-transactions?section=notBooked&req=2".
        return test::waitUntil([&] { return router() && router()->location() == QString::fromLatin1(location); });
    }
};

} // namespace

TEST_F(Shell, ACorruptStoreShowsTheFailureScreenAndRetryStartsAgain) {
    env.storeFile = true;
    // 31 characters 200 times make 6200 bytes, well over SQLite's 100-byte file header. The file
    // is thus refused for its content; an empty file would pass as a new database.
    env.writeStoreFile(QByteArray("not a store at all, only words ").repeated(200));
    open();
    ASSERT_EQ(shell.state(), AppShell::State::Failed);
    EXPECT_TRUE(showsText(QStringLiteral("Glimmerpad failed to start")));
    EXPECT_TRUE(showsText(QStringLiteral("A database migration error occurred while starting up.")));
    // SQLite's own message for a file with a wrong header, shown as the detail under the
    // translated text.
    EXPECT_TRUE(showsText(QStringLiteral("file is not a database"))) << screenText().toStdString();
    harness.shot(QStringLiteral("boot-failure-en"));

    struct Case { AppLanguage language; const char* title; const char* shot; };
    const Case languages[] = {
        {AppLanguage::TraditionalChinese, "Glimmerpad 無法啟動", "boot-failure-zh-hant"},
        {AppLanguage::SimplifiedChinese, "Glimmerpad 无法启动", "boot-failure-zh-hans"},
    };
    // The language changes while the failure screen is on show, so its texts must follow without
    // another start.
    for (const Case& c : languages) {
        setActiveLanguage(c.language);
        EXPECT_TRUE(showsText(QString::fromUtf8(c.title)));
        harness.shot(QString::fromLatin1(c.shot));
    }
    setActiveLanguage(AppLanguage::English);

    // The store is mended (here: another one is given); Retry runs the whole start-up again.
    env.storeFile = false;
    QQuickItem* retry = harness.findItem(QStringLiteral("bootFailureRetry"));
    ASSERT_TRUE(retry);
    harness.click(retry);
    // Nobody awaits the start-up that the click sets off, so the state is polled, with the same 30
    // s that open() allows.
    ASSERT_TRUE(test::waitUntil([&] { return shell.state() == AppShell::State::Running; }, 30000));
    // A new primary lands on the store setup wizard.
    EXPECT_TRUE(at("/onboarding"));
    EXPECT_TRUE(showsText(QStringLiteral("Set up a new store")));
}

TEST_F(Shell, ABusyPortShowsTheFailureScreenWithItsError) {
    QTcpServer taken;
    // Port 0 lets the system choose a free port, which this listener then holds. The number is
    // known only after listen(), so it is read from the socket for the environment.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    env.port = taken.serverPort();
    open();
    ASSERT_EQ(shell.state(), AppShell::State::Failed);
    EXPECT_TRUE(showsText(QStringLiteral("An error occurred while starting up.")));
    // Every text contains the empty string, so without this check the next one would pass with no
    // error shown at all.
    EXPECT_FALSE(shell.errorText().isEmpty());
    EXPECT_TRUE(showsText(shell.errorText()));

    // Frees the port before Retry. The environment still names the same port, so the second start
    // succeeds on it and not on another.
    taken.close();
    harness.click(harness.findItem(QStringLiteral("bootFailureRetry")));
    ASSERT_TRUE(test::waitUntil([&] { return shell.state() == AppShell::State::Running; }, 30000));
    ASSERT_TRUE(shell.root()->serverHost());
    EXPECT_EQ(shell.root()->serverHost()->server().boundPort(), env.port) << "serves on the port it was given";
}

TEST_F(Shell, TheMainScaffoldInBothThemesAndAllLanguages) {
    test::FakeStaffSession session;
    // Signed in with no permissions at all: the dashboard and the rail need none.
    session.signIn({});
    env.staffSession = &session;
    // Without this setting a new primary opens the store setup wizard instead.
    env.appSettings["onboarding_complete"] = "true";
    open();
    ASSERT_TRUE(at("/dashboard")) << "a signed-in member leaves the PIN screen for the dashboard";
    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("mainScaffold")) != nullptr; }));

    struct Case { bool dark; AppLanguage language; const char* items; const char* dashboard; const char* shot; };
    const Case cases[] = {
        {false, AppLanguage::English, "Dashboard|Appointments|Sales|Tickets|Customers|Reports|Settings",
         "PRIORITY OPERATIONS", "scaffold-light-en"},
        {true, AppLanguage::English, "Dashboard|Appointments|Sales|Tickets|Customers|Reports|Settings",
         "PRIORITY OPERATIONS", "scaffold-dark-en"},
        {false, AppLanguage::TraditionalChinese, "儀表板|預約|銷售|工單|顧客|報表|設定", "優先操作", "scaffold-light-zh-hant"},
        {true, AppLanguage::TraditionalChinese, "儀表板|預約|銷售|工單|顧客|報表|設定", "優先操作", "scaffold-dark-zh-hant"},
        {false, AppLanguage::SimplifiedChinese, "仪表板|预约|销售|工单|顾客|报表|设置", "优先操作", "scaffold-light-zh-hans"},
        {true, AppLanguage::SimplifiedChinese, "仪表板|预约|销售|工单|顾客|报表|设置", "优先操作", "scaffold-dark-zh-hans"},
    };
    // One running window goes through the six cases, so theme and language change on a live
    // screen. Dark and light alternate within each language, which gives a picture of both looks
    // in all three.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        harness.theme().setDark(c.dark);
        setActiveLanguage(c.language);
        // The labels are packed into one string and split at the bars. The first wait also gives
        // the window time to take on the new language.
        for (const QString& label : QString::fromUtf8(c.items).split(u'|'))
            EXPECT_TRUE(showsText(label)) << label.toStdString();
        EXPECT_TRUE(showsText(QString::fromUtf8(c.dashboard))) << "the dashboard, where every sign-in lands";
        EXPECT_FALSE(screenText().contains(QStringLiteral("Transactions"))) << "no card terminal on this device";
        QQuickItem* clock = harness.findItem(QStringLiteral("topBarClock"));
        ASSERT_TRUE(clock);
        EXPECT_TRUE(clock->property("text").toString().contains(QStringLiteral(" \u2022 ")));
        harness.shot(QString::fromLatin1(c.shot));
    }
}

TEST_F(Shell, TheStoresLanguageOpensTheProgramAndAChangeSwitchesItWhileItRuns) {
    test::FakeStaffSession session;
    session.signIn({});
    env.staffSession = &session;
    env.appSettings["onboarding_complete"] = "true";
    env.appSettings["locale_code"] = "zh-Hans";
    open();
    ASSERT_TRUE(at("/dashboard"));
    EXPECT_TRUE(showsText(QString::fromUtf8("仪表板"))) << "the primary's language from the first screen on";
    EXPECT_EQ(activeLanguage(), AppLanguage::SimplifiedChinese);

    settings::LocaleNotifier* locale = shell.root()->localeNotifier();
    ASSERT_TRUE(locale);
    // The bare tag "zh" selects Traditional Chinese, as the next check shows; Simplified needs the
    // full "zh-Hans" used for the start.
    test::waitFor(locale->setLocale(settings::parseLocaleTag("zh")));
    EXPECT_TRUE(showsText(QString::fromUtf8("儀表板")));
    test::waitFor(locale->setLocale(settings::parseLocaleTag("en")));
    EXPECT_TRUE(showsText(QStringLiteral("Dashboard")));
    // The provider yields a function, hence the extra call that fetches the repository. Reading
    // through it tells a stored language from one that was merely switched on screen.
    EXPECT_EQ(test::waitFor(shell.root()->context().read(boot::providers::settingsRepository)()->getLocaleCode()), "en")
        << "stored on the primary for the next start";
}

TEST_F(Shell, TheRailGoesToItsScreensAndTheRefusedPinLeavesTheScreenAsItWas) {
    test::FakeStaffSession session;
    session.signIn({});
    // Built on the session and handed over by pointer before open(), so the router asks this
    // prompt when a route needs a permission the member lacks.
    test::ScriptedPrompt prompt(session);
    env.staffSession = &session;
    env.privilegePrompt = &prompt;
    env.appSettings["onboarding_complete"] = "true";
    open();
    ASSERT_TRUE(at("/dashboard"));

    QQuickItem* tickets = nullptr;
    // The wait also fills in the pointer; the same rail item is clicked again further down.
    ASSERT_TRUE(test::waitUntil([&] { return (tickets = harness.findItem(QStringLiteral("navItem:/tickets"))) != nullptr; }));
    harness.click(tickets);
    ASSERT_TRUE(at("/tickets"));
    EXPECT_TRUE(tickets->property("selected").toBool());
    // Counted from 0 along the rail: Dashboard 0, Appointments 1, Sales 2, Tickets 3.
    EXPECT_EQ(shell.scaffold()->selectedIndex(), 3);

    harness.click(harness.findItem(QStringLiteral("navItem:/appointments")));
    // The member has no permissions, so the navigation is held here until the prompt is answered.
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); }));
    EXPECT_EQ(prompt.asked.back().permission, P::accessAppointments);
    EXPECT_EQ(prompt.asked.back().forRoute, QStringLiteral("/appointments"));
    prompt.answer(false);
    // The location was "/tickets" before the answer too. Letting pending events run first means a
    // navigation that went ahead in spite of the refusal would be seen.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(router()->location(), QStringLiteral("/tickets"));

    // Activity: a pointer going down and a key going down keep the session alive; a repeat does not.
    const int before = session.activity;
    harness.click(tickets);
    QTest::keyPress(&harness.view(), Qt::Key_A);
    QTest::keyPress(&harness.view(), Qt::Key_A, Qt::NoModifier, -1);
    // QTest's key presses are not marked as auto-repeat, so the repeat is built by hand, with the
    // last argument setting that mark.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&harness.view(), &repeat);
    // One for the click and one for each of the two key presses make 3; the auto-repeat adds
    // nothing.
    EXPECT_EQ(session.activity - before, 3);
}

namespace {

const network::CertificatePems& pinwireCloudCertificate() {
    // Made on the first call and kept for the rest of the process, so the fake clouds of all these
    // tests show the same certificate.
    static const network::CertificatePems pems = network::makeSelfSignedCertificate("127.0.0.1", 2);
    return pems;
}

// The cloud account service: e-mails a code to the owner, takes "135790" for it and vouches for the
// token it then gives as an owner of "store-1".
test::CannedReply pinwireCloudAnswer(const test::RecordedRequest& r) {
    if (r.path == "/v1/auth/login")
        return {200, "{}"};
    if (r.path == "/v1/auth/verify-otp")
        return nlohmann::json::parse(r.body).value("code", "") == "135790" ? test::CannedReply{200, R"({"access":"owner-token","refresh":"owner-refresh"})"}
                                                                          : test::CannedReply{401, "{}"};
    // Answers only to the token handed out for the right code, so a reset cannot get this far
    // without the verification step. A request that fits none of the paths above ends in the 401
    // below.
    if (r.path == "/v1/me" && r.header("authorization") == "Bearer owner-token")
        return {200, R"({"userId":"u1","stores":[{"storeId":"store-1","storeCode":"S1","role":"Owner"}]})"};
    return {401, "{}"};
}

// The application over a store with one owner, linked to a fake cloud; time moves by hand.
struct PinwireShell : Shell {
    test::FakeHttpServer cloud{pinwireCloudCertificate()};
    test::ManualTimers timers;

    void SetUp() override {
        // The base fixture prepares the shell first. What follows only fills in env, which is read
        // when open() starts the shell.
        Shell::SetUp();
        cloud.handler = pinwireCloudAnswer;
        env.timers = timers.factory();
        // The cloud's certificate is self-signed and no authority vouches for it, so the program
        // is told its fingerprint; the connection would otherwise be refused.
        env.cloudTrust.extraCertificateFingerprint = cloud.fingerprint();
        env.appSettings["onboarding_complete"] = "true";
        env.appSettings["cloud_sync_endpoint"] = cloud.base();
        env.appSettings["store_id"] = "store-1";
    }
    // What the cloud's account service was asked; the booking outbox pull a primary makes once it
    // serves is not one of them.
    std::vector<test::RecordedRequest> accountCalls() const {
        std::vector<test::RecordedRequest> out;
        for (const auto& r : cloud.requests)
            if (r.path.rfind("/v1/auth/", 0) == 0 || r.path == "/v1/me")
                out.push_back(r);
        return out;
    }
    void addOwner(const std::string& name, const std::string& pin) {
        // The database belongs to the root, so this works only after open(). The call blocks until
        // the rows are written, and the PIN can be used as soon as it returns.
        shell.root()->database()->runAndWait([&](db::AppDatabase& d) {
            auto role = db::RolesCompanion::insert("Owner");
            role.isOwner = true;
            auto row = db::StaffCompanion::insert(name, network::hashPin(pin));
            // The role goes in first because its new id is stored in the staff row, which is what
            // makes the member an owner.
            row.roleId = d.roles().insert(role);
            row.createdAt = db::DateTime::now();
            d.staff().insert(row);
        });
    }
    // Anywhere in the window, the dialogs on the overlay included; only what is visible.
    QQuickItem* shown(const QString& name) {
        // A std::function, since a lambda has no name by which to call itself. The search goes
        // depth first and returns the first match. isVisible() is false for an item under a hidden
        // parent, so the contents of a closed dialog do not count.
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == name && item->isVisible())
                return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = walk(child))
                    return found;
            return nullptr;
        };
        return walk(harness.view().contentItem());
    }
    bool appears(const char* name) {
        return test::waitUntil([&] { return shown(QString::fromLatin1(name)) != nullptr; });
    }
    bool goes(const char* name) {
        // True when the item has been destroyed and also when it is merely hidden.
        return test::waitUntil([&] { return shown(QString::fromLatin1(name)) == nullptr; });
    }
    QString windowText() { return visibleText(harness.view().contentItem()); }
    void type(const char* name, const char* text) {
        // The click gives the field the focus for the keys that follow. The field must already be
        // on show, as shown() does not wait, so the tests call appears() first.
        harness.click(shown(QString::fromLatin1(name)));
        for (const char* c = text; *c; ++c)
            QTest::keyClick(&harness.view(), *c);
    }
    void typePin(const char* pin) {
        // "2468" clicks pin-key-2, pin-key-4, pin-key-6 and pin-key-8 in turn. Nothing is pressed
        // afterwards: the screen acts on the fourth digit by itself.
        for (const char* c = pin; *c; ++c)
            harness.click(harness.findItem(QStringLiteral("pin-key-") + QChar::fromLatin1(*c)));
    }
};

} // namespace

TEST_F(PinwireShell, ForgotPinResetsTheOwnersPinThroughTheCloudAndThePrimary) {
    open();
    ASSERT_TRUE(at("/pin"));
    // Added after the start, as the database exists only then. With one owner in the store the
    // reset has nobody to choose between.
    addOwner("Mia", "2468");
    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("pinForgotLink")) != nullptr; }));

    harness.click(harness.findItem(QStringLiteral("pinForgotLink")));
    ASSERT_TRUE(appears("pinResetCard")) << "the reset dialog opens over the PIN screen";
    EXPECT_TRUE(windowText().contains(QStringLiteral("This reset process is for the Store Owner only.")));
    harness.shotEveryLook(QStringLiteral("owner_pin_reset_from_pin_screen"));

    harness.click(shown(QStringLiteral("pinResetContinue")));
    ASSERT_TRUE(appears("pinResetEmailField"));
    // Typed with blanks around it on purpose; the request checked below must carry the bare
    // address.
    type("pinResetEmailField", "  owner@salon.com ");
    harness.click(shown(QStringLiteral("pinResetSendCode")));
    ASSERT_TRUE(test::waitUntil([&] {
        return windowText().contains(QStringLiteral("If this email is registered, we sent a 6-digit verification code to it."));
    })) << windowText().toStdString();
    // One request so far, the one for the code: opening the dialog and typing the address ask the
    // cloud nothing.
    ASSERT_EQ(accountCalls().size(), 1u);
    EXPECT_EQ(accountCalls()[0].path, "/v1/auth/login");
    EXPECT_EQ(nlohmann::json::parse(accountCalls()[0].body)["email"], "owner@salon.com");

    // No button follows the code: the sixth digit sends it.
    type("pinResetCodeField", "135790");
    // The only owner is taken at once: the dialog closes and the keypad asks for the new PIN.
    ASSERT_TRUE(goes("pinResetCard")) << windowText().toStdString() << " cloud calls " << cloud.requests.size();
    EXPECT_TRUE(showsText(QStringLiteral("Choose a new 4-digit PIN")));
    EXPECT_TRUE(showsText(QStringLiteral("Enter New PIN")));
    EXPECT_TRUE(harness.findItem(QStringLiteral("pinBackToLoginLink"))->isVisible());

    typePin("1357");
    EXPECT_TRUE(showsText(QStringLiteral("Confirm New PIN")));
    typePin("1357");
    ASSERT_TRUE(appears("pinResetSuccessCard")) << windowText().toStdString();
    EXPECT_TRUE(windowText().contains(QStringLiteral("Owner’s PIN has been updated successfully.")));
    ASSERT_FALSE(accountCalls().empty());
    EXPECT_EQ(accountCalls().back().path, "/v1/me") << "the primary checked the token with the cloud";
    // The card closes on the timers moved by hand, so it stays up however long the pictures take.
    harness.shotEveryLook(QStringLiteral("owner_pin_reset_success"));

    // A tap outside does not close it; it is gone 3 s after it showed, and the screen is back at sign-in.
    harness.click(harness.root(), QPointF(8, 8));
    // 2999 ms leave the card open and 1 ms more makes the full 3000. Events are drained in
    // between, so a timer set too short would have closed the card by the time it is looked for.
    timers.advance(std::chrono::milliseconds(2999));
    EXPECT_TRUE(test::drainEvents());
    EXPECT_TRUE(shown(QStringLiteral("pinResetSuccessCard")));
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(goes("pinResetSuccessCard"));
    EXPECT_TRUE(showsText(QStringLiteral("Enter your 4-digit PIN to log in")));
    EXPECT_TRUE(showsText(QStringLiteral("Enter PIN")));
    EXPECT_EQ(router()->location(), QStringLiteral("/pin"));

    // The old PIN is refused and the new one signs the owner in.
    staff::StaffSessionService* session = shell.root()->staffSessionService();
    // Asked of the service directly, so the keypad is still empty when the new PIN is typed on it.
    EXPECT_FALSE(test::waitFor(session->login("2468")));
    typePin("1357");
    EXPECT_TRUE(at("/dashboard"));
}

TEST_F(PinwireShell, CancelLeavesThePinScreenAsItWas) {
    open();
    ASSERT_TRUE(at("/pin"));
    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("pinForgotLink")) != nullptr; }));
    harness.click(harness.findItem(QStringLiteral("pinForgotLink")));
    ASSERT_TRUE(appears("pinResetCard"));
    harness.click(harness.root(), QPointF(8, 8));
    EXPECT_TRUE(test::drainEvents());
    EXPECT_TRUE(shown(QStringLiteral("pinResetCard"))) << "a tap outside does not close it";

    harness.click(shown(QStringLiteral("pinResetCancel")));
    EXPECT_TRUE(goes("pinResetCard"));
    EXPECT_EQ(router()->location(), QStringLiteral("/pin"));
    EXPECT_TRUE(showsText(QStringLiteral("Enter your 4-digit PIN to log in")));
    EXPECT_TRUE(harness.findItem(QStringLiteral("pinForgotLink"))->isVisible()) << "still signing in, not resetting";
    // Opening and cancelling the dialog must not send a code to anybody.
    EXPECT_TRUE(accountCalls().empty());
}

namespace {
// `ran` is the test's own list, which outlives the prompt: the test waits until the prompt is done.
QCoro::Task<> shellRecoveryPromptHeld(std::vector<std::string>* ran, std::shared_ptr<bool> released) {
    ran->push_back("recovery");
    // Gives the event loop its turn every 5 ms until the test sets the flag. The sleep runs on
    // real time, not on the timers moved by hand. The flag is a shared pointer held by the
    // coroutine itself, so it lasts as long as the loop reads it.
    while (!*released)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    ran->push_back("recovery done");
}
} // namespace

TEST_F(PinwireShell, ASignInRunsThePendingSaleRecoveryThenTheWelcomeTour) {
    open();
    ASSERT_TRUE(at("/pin"));
    addOwner("Mia", "2468");
    std::vector<std::string> ran;
    // The recovery prompt stays open until the test lets it go.
    const auto recoveryReleased = std::make_shared<bool>(false);
    // The lambda is no coroutine itself: it passes its captures on as arguments, which the
    // coroutine keeps even when the lambda is gone. Both prompts are registered before the sign-in
    // that runs them.
    shell.root()->onPendingSaleRecoveryPrompt(
        [&ran, recoveryReleased]() -> QCoro::Task<> { return shellRecoveryPromptHeld(&ran, recoveryReleased); });
    shell.root()->onWelcomeTourPrompt([&ran]() -> QCoro::Task<> {
        ran.push_back("tour");
        return test::ready();
    });
    // A second prompt for the tour is refused with an exception; the first stays registered, as
    // the order checked below shows.
    EXPECT_THROW(shell.root()->onWelcomeTourPrompt([]() -> QCoro::Task<> { co_return; }), std::logic_error);

    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("pin-key-2")) != nullptr; }));
    typePin("2468");
    ASSERT_TRUE(at("/dashboard"));
    ASSERT_TRUE(test::waitUntil([&] { return !ran.empty(); }));
    // Gives a tour that does not wait the chance to start, so the check that follows could catch
    // it.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(ran, std::vector<std::string>{"recovery"}) << "the tour waits for the recovery prompt";
    *recoveryReleased = true;
    // Three entries are expected: the recovery's start, its end and then the tour. Waiting for the
    // count lets the order be compared in one go.
    ASSERT_TRUE(test::waitUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"recovery", "recovery done", "tour"}));
}

// A card sale left pending by an earlier run: the next sign-in looks it up and tells the cashier in
// the recovery notice of the running program, whose button leaves the marker for the next payment.
TEST_F(PinwireShell, ASignInOffersASaleLeftPendingForRecovery) {
    terminal::PendingSale pending;
    pending.mon = "SP31T1700000000000";
    pending.ticketId = 31;
    pending.amountCents = 4500;
    // Put into the device's preferences before the start, as a run that ended in the middle of a
    // payment would leave it.
    env.prefs->set(terminal::kPendingSaleKey, pending.toJsonText());
    open();
    ASSERT_TRUE(at("/pin"));
    addOwner("Mia", "2468");
    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("pin-key-2")) != nullptr; }));
    typePin("2468");
    ASSERT_TRUE(test::waitUntil([&] { return windowText().contains("Card Transaction Needs Verification"); }))
        << windowText().toStdString();
    const QString text = windowText();
    EXPECT_TRUE(text.contains("Card Transaction Needs Verification")) << text.toStdString();
    // The notice is made from the marker: ticket 31, 4500 cents shown as $45.00, and the reference
    // unchanged.
    EXPECT_TRUE(text.contains("ticket #31 ($45.00, ref SP31T1700000000000)")) << text.toStdString();
    ASSERT_TRUE(appears("pendingSaleRecoveryButton"));
    harness.click(shown(QStringLiteral("pendingSaleRecoveryButton")));
    EXPECT_TRUE(test::waitUntil([&] { return !windowText().contains("Card Transaction Needs Verification"); }));
    // Compares the whole stored text, so a marker that was rewritten would fail as well as one
    // that was removed.
    EXPECT_EQ(env.prefs->get(terminal::kPendingSaleKey), pending.toJsonText())
        << "nothing was recorded or discarded: the next card payment checks it again";
}

TEST_F(Shell, ASecondaryWithoutItsPrimaryIsHeldOnTheSetupScreen) {
    // The role alone is stored, with no address for the primary; that is what holds the start at
    // the setup screen.
    env.prefs->set("device_role", "secondary");
    test::FakeStaffSession session;
    test::ScriptedPrompt prompt(session);
    env.staffSession = &session;
    env.privilegePrompt = &prompt;
    open();
    ASSERT_TRUE(at("/setup"));
    EXPECT_TRUE(showsText(QStringLiteral("Primary IP Not Set")));
    harness.shot(QStringLiteral("setup-en"));
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_TRUE(showsText(QString::fromUtf8("未設定主機 IP")));
    setActiveLanguage(AppLanguage::English);

    // The role page needs switchDeviceRole: the PIN is asked in place, and a refusal stays here.
    harness.click(harness.findItem(QStringLiteral("goToDeviceRole")));
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); }));
    EXPECT_EQ(prompt.asked.back().permission, P::switchDeviceRole);
    EXPECT_EQ(prompt.asked.back().forRoute, QStringLiteral("/settings/device-role"));
    prompt.answer(false);
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(router()->location(), QStringLiteral("/setup"));
}

TEST(RailSelection, TheFirstItemWhoseRouteLeadsThePathIsSelected) {
    test::FakeStaffSession session;
    router::RefusingPrivilegePrompt prompt;
    router::DialogHost dialogs;
    router::OnboardingState onboarding(true);
    // Onboarding counts as complete, so the router has no reason to lead to the wizard.
    router::RouterInputs in;
    in.session = &session;
    in.onboarding = &onboarding;
    in.prompt = &prompt;
    in.dialogs = &dialogs;
    router::AppRouter appRouter(std::move(in));
    bool appointments = true;
    bool terminal = false;
    scaffold::MainScaffoldModel::Inputs s;
    s.router = &appRouter;
    s.session = &session;
    s.prompt = &prompt;
    // Both lambdas read the local flags by reference, so one model can be put through all cases by
    // changing the flags in the loop.
    s.appointmentsEnabled = [&] { return appointments; };
    s.hasCardTerminal = [&] { return terminal; };
    test::ManualTimers timers;
    s.timers = timers.factory();
    scaffold::MainScaffoldModel model(std::move(s));

    struct Case { const char* path; bool appointments; bool terminal; int index; };
    // With appointments and no terminal the rail runs Dashboard 0, Appointments 1, Sales 2,
    // Tickets 3, Customers 4, Reports 5, Settings 6. Without appointments the later items move up
    // by one, so Settings is 5. A terminal adds its item at 6 and pushes Settings to 7. A path
    // that no item leads, such as "/waitlist", or "/card-transactions" without a terminal, falls
    // back to 0.
    const Case cases[] = {
        {"/dashboard", true, false, 0},
        {"/check-in", true, false, 0},
        {"/checkin", true, false, 0},
        {"/waitlist", true, false, 0},
        {"/session", true, false, 0},
        {"/appointments", true, false, 1},
        {"/sales", true, false, 2},
        {"/sales", false, false, 1},
        {"/settings/staff", false, false, 5},
        {"/settings/staff", true, true, 7},
        {"/card-transactions", true, false, 0},
        {"/settings/gift-cards/7", true, false, 6},
        {"/card-transactions", true, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.appointments ? " +appointments" : "") + (c.terminal ? " +terminal" : ""));
        appointments = c.appointments;
        terminal = c.terminal;
        // Sets the stack directly instead of navigating, so the signed-out session does not get in
        // the way. The match is dereferenced unchecked: a path added to the table must be a known
        // route.
        appRouter.restore({*router::matchLocation(QString::fromLatin1(c.path))});
        EXPECT_EQ(model.selectedIndex(), c.index);
        const QVariantList items = model.railItems();
        // Stops here if the rail is too short, before the index is used on the list.
        ASSERT_GT(items.size(), c.index);
        // Index 0 is exempt because it is also the fallback: "/waitlist" selects the dashboard
        // without starting with its route.
        EXPECT_TRUE(QString::fromLatin1(c.path).startsWith(items[c.index].toMap()[QStringLiteral("route")].toString()) ||
                    c.index == 0);
    }
    // The clock: the time at once, then every 30 s.
    EXPECT_EQ(timers.starts().front(), std::chrono::milliseconds(30000));
    const QDateTime at(QDate(2024, 3, 7), QTime(9, 5));
    // The hour stands without a leading zero and the minute with one: 9 and 5 give 9:05.
    EXPECT_EQ(model.clockText(at, 0), QStringLiteral("Thu, Mar 7, 2024 \u2022 9:05 AM"));
}

TEST(SessionNavigation, TheCloseOutLaidOverAScreenLeavesBackToIt) {
    test::FakeStaffSession session;
    router::RefusingPrivilegePrompt prompt;
    router::DialogHost dialogs;
    router::OnboardingState onboarding(true);
    router::RouterInputs in;
    in.session = &session;
    in.onboarding = &onboarding;
    in.prompt = &prompt;
    in.dialogs = &dialogs;
    router::AppRouter appRouter(std::move(in));
    // With all permissions granted no route has to ask the prompt.
    session.signIn({allPermissions().begin(), allPermissions().end()});
    const QVariantMap report{{QStringLiteral("sessionId"), 4}};

    struct Case { const char* from; std::vector<const char*> before; };
    const Case cases[] = {
        {"/tickets", {"/tickets"}},
        {"/customers", {"/customers"}},
        {"/settings/staff", {"/settings/staff"}},
        {"/session", {"/tickets", "/session"}},   // the close-out already on show is not stacked twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::vector<router::RouteMatch> stack;
        // The stack is listed from the bottom up, so the last entry is the screen on show.
        for (const char* l : c.before)
            stack.push_back(*router::matchLocation(QString::fromLatin1(l)));
        appRouter.restore(stack);
        session::openOverCurrent(appRouter, QStringLiteral("/session"), report);
        ASSERT_TRUE(test::waitUntil([&] { return appRouter.location() == QStringLiteral("/session"); }));
        // From "/tickets" the stack grows from 1 to 2. From "/session" it stays at 2, because the
        // close-out is already on top.
        EXPECT_EQ(appRouter.stackLocations().size(), c.before.size() + (QString::fromLatin1(c.from) == u"/session" ? 0 : 1));
        session::leaveCurrent(appRouter);
        // Two entries mean the close-out was on show from the start, so leaving it uncovers the
        // lower one, "/tickets"; otherwise the screen it was laid over returns. This is read at
        // once, without a wait.
        EXPECT_EQ(appRouter.location(), QString::fromLatin1(c.before.size() > 1 ? c.before.front() : c.from))
            << "back where the user came from, not the dashboard";
    }
    appRouter.restore({*router::matchLocation(QStringLiteral("/session"))});
    session::leaveCurrent(appRouter);
    EXPECT_TRUE(test::waitUntil([&] { return appRouter.location() == QStringLiteral("/dashboard"); }))
        << "with nothing below, the dashboard";
}

TEST_F(Shell, PlannedSettingsPagesShowTheRoadmapInTheActiveLanguage) {
    test::FakeStaffSession session;
    // The one permission the settings route needs. No prompt is scripted here, so the page has to
    // open without asking.
    session.signIn({P::accessSettings});
    env.staffSession = &session;
    env.appSettings["onboarding_complete"] = "true";
    open();
    ASSERT_TRUE(at("/dashboard"));
    router()->go(QStringLiteral("/settings/about"));
    ASSERT_TRUE(at("/settings/about"));
    EXPECT_TRUE(showsText(QStringLiteral("Coming Soon")));
    EXPECT_TRUE(showsText(QStringLiteral("This area is on the roadmap. Planned items:")));
    EXPECT_TRUE(showsText(QStringLiteral("\u2022  Open-source licences and privacy policy")));
    EXPECT_FALSE(screenText().contains(QStringLiteral("not available yet"))) << "a planned page is not a missing screen";
    harness.shot(QStringLiteral("settings-about-en"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_TRUE(showsText(QString::fromUtf8("开源授权与隐私权政策")));
    EXPECT_TRUE(showsText(QString::fromUtf8("关于")));
}

TEST_F(Shell, TheTopBarCarriesTheSignedInMembersBadgeUntilSignOut) {
    env.appSettings["onboarding_complete"] = "true";
    open();
    ASSERT_TRUE(at("/pin"));
    shell.root()->database()->runAndWait([](db::AppDatabase& d) {
        // The session here is the program's own service, not a fake, so a staff row with a hashed
        // PIN must exist before the login. The member gets no role: the badge needs only the name.
        auto row = db::StaffCompanion::insert("Mia Lopez", network::hashPin("2468"));
        row.createdAt = db::DateTime::now();
        d.staff().insert(row);
    });
    staff::StaffSessionService* session = shell.root()->staffSessionService();
    ASSERT_TRUE(test::waitFor(session->login("2468"), 20000));
    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("userInfoBadge")) != nullptr; }));
    // Finding the badge would not tell where it is, so its place inside the top bar is checked as
    // well.
    EXPECT_TRUE(harness.findItem(QStringLiteral("topBar"))->isAncestorOf(harness.findItem(QStringLiteral("userInfoBadge"))));
    EXPECT_TRUE(showsText(QStringLiteral("Mia Lopez")));
    EXPECT_EQ(harness.findItem(QStringLiteral("shiftStatusPillText"))->property("text").toString(), QStringLiteral("—"))
        << "no cash-session service answers yet";
    harness.shot(QStringLiteral("scaffold-shift-badge"));
    test::waitFor(session->logout());
    EXPECT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("userInfoBadge")) == nullptr; }));
}

// A deep link that reaches the card transactions screen on show hands it the new request: the view,
// the filters and the selection stay; the plain route opened afresh starts anew.
TEST_F(Shell, ASecondDeepLinkReachesTheCardTransactionsScreenOnShow) {
    test::FakeStaffSession session;
    // Both permissions are granted from the start, so neither link should stop at the prompt.
    session.signIn({P::accessCCtransaction, P::settleCardBatch});
    test::ScriptedPrompt prompt(session);
    env.staffSession = &session;
    env.privilegePrompt = &prompt;
    env.appSettings["onboarding_complete"] = "true";
    open();
    ASSERT_TRUE(at("/dashboard"));
    const auto screenOnShow = [&]() -> QObject* {
        QQuickItem* screen = nullptr;
        test::waitUntil([&] { return (screen = harness.findItem(QStringLiteral("cardTransactionsScreen"))) != nullptr; });
        return screen ? screen->property("vm").value<QObject*>() : nullptr;
    };
    router()->go(QStringLiteral("/card-transactions?section=notBooked&req=1"));
    QObject* first = screenOnShow();
    ASSERT_TRUE(first);
    // Turns null when the view model is destroyed. The raw pointer cannot tell, so this one is
    // asked before the raw one is used again.
    QPointer<QObject> kept(first);
    // 0 differs from the -1 of a screen just opened, so finding 0 after the second link shows that
    // the state was kept.
    QMetaObject::invokeMethod(first, "setStatusFilter", Q_ARG(int, 0));
    EXPECT_EQ(first->property("statusFilter").toInt(), 0);

    // Differs from the first link only in the request number, which makes it a new location on the
    // same route.
    router()->go(QStringLiteral("/card-transactions?section=notBooked&req=2"));
    ASSERT_TRUE(at("/card-transactions?section=notBooked&req=2"));
    EXPECT_TRUE(test::drainEvents());
    ASSERT_TRUE(kept) << "the screen on show is kept";
    EXPECT_EQ(screenOnShow(), first);
    EXPECT_EQ(first->property("statusFilter").toInt(), 0);

    // The links opened the unbooked charges on the dialog overlay; staff close them before leaving.
    // A Close on screen closes the one on top; each press leaves one fewer.
    const std::function<int(QQuickItem*)> closeButtons = [&](QQuickItem* item) {
        // Counts by name over the whole tree without asking for visibility, so a closed dialog has
        // to leave the tree for the count to fall.
        int n = item->objectName() == QStringLiteral("unbookedClose") ? 1 : 0;
        for (QQuickItem* child : item->childItems())
            n += closeButtons(child);
        return n;
    };
    const auto openQueues = [&] { return closeButtons(harness.view().contentItem()); };
    ASSERT_TRUE(test::waitUntil([&] { return openQueues() > 0; }));
    // Ends when no queue is left. Each round must lower the count, for example from 2 to 1 to 0;
    // if it does not, the assertion ends the test, so the loop cannot run forever.
    while (const auto before = openQueues()) {
        harness.click(harness.findItem(QStringLiteral("unbookedClose")));
        ASSERT_TRUE(test::waitUntil([&] { return openQueues() < before; })) << "Close closes the unbooked charges";
    }
    EXPECT_TRUE(harness.waitForFrame());

    router()->go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(at("/dashboard"));
    router()->go(QStringLiteral("/card-transactions"));
    ASSERT_TRUE(at("/card-transactions"));
    // Waits for the old view model to be destroyed, which may come later than the change of route.
    // From here on the first pointer must not be used.
    EXPECT_TRUE(test::waitUntil([&] { return !kept; })) << "left, the screen went";
    QObject* fresh = screenOnShow();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->property("statusFilter").toInt(), -1) << "opened afresh, it starts anew";
}
