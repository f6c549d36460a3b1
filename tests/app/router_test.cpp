#include "app/router/app_router.h"
#include "app/router/dialog_host.h"
#include "app/router/logout_screen_guard.h"
#include "app/router/onboarding_redirect.h"
#include "app/router/route_elevation_scope.h"
#include "app/router/route_permissions.h"
#include "app/router/route_table.h"
#include "manual_timers.h"
#include "router_fakes.h"
#include "wait.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <memory>

using namespace glimmerpad;
using namespace glimmerpad::router;
using glimmerpad::test::FakeStaffSession;
using glimmerpad::test::ScriptedPrompt;
using P = glimmerpad::Permission;

namespace {

QString text(const std::optional<QString>& v) {
    return v.value_or(QStringLiteral("<none>"));
}

// A router over a fake session, a scripted PIN prompt and a root navigator.
struct RouterFixture : ::testing::Test {
    FakeStaffSession session;
    ScriptedPrompt prompt{session};
    DialogHost dialogs;
    QObject overlay;
    OnboardingState onboarding{true};
    device::DeviceRole role = device::DeviceRole::primary;
    std::optional<std::string> address;
    std::unique_ptr<AppRouter> router;

    void SetUp() override {
        RouterInputs in;
        in.session = &session;
        in.onboarding = &onboarding;
        in.prompt = &prompt;
        in.dialogs = &dialogs;
        in.role = [this] { return role; };
        in.primaryAddress = [this] { return address; };
        router = std::make_unique<AppRouter>(std::move(in));
    }
    void go(const QString& location, const QVariant& value = {}) { test::waitFor(router->goTo(location, value)); }
    void signInWith(std::set<P> role) {
        session.signIn(std::move(role));
        settle();
    }
    // Lets queued refreshes run.
    void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST(RoutePermissions, TheLongestPrefixDecides) {
    struct Case { const char* path; const char* scope; std::vector<P> needs; };
    const Case cases[] = {
        {"/settings", "/settings", {P::accessSettings}},
        {"/settings/staff-hub", "/settings", {P::accessSettings}},
        {"/settings/staff", "/settings/staff", {P::manageStaff}},
        {"/settings/time-clock", "/settings/time-clock", {P::manageStaff}},
        {"/settings/time-off-types", "/settings/time-off-types", {P::manageStaff}},
        {"/settings/menu/7/items", "/settings", {P::accessSettings}},
        {"/settings/gift-cards/12", "/settings/gift-cards", {P::manageGiftCards}},
        {"/settings/gift-certificates", "/settings/gift-certificates", {P::managePackages}},
        {"/settings/certificate-records/3", "/settings/certificate-records", {P::manageGiftCards}},
        {"/settings/permissions", "/settings/permissions", {P::manageRolesPermissions}},
        {"/settings/device-role", "/settings/device-role", {P::switchDeviceRole}},
        {"/reports", "/reports", {P::accessReports, P::viewOwnReports}},
        {"/card-transactions", "/card-transactions", {P::accessCCtransaction}},
        {"/appointments", "/appointments", {P::accessAppointments}},
        {"/settings-old", nullptr, {}},
        {"/tickets", nullptr, {}},
        {"/dashboard", nullptr, {}},
        {"/privilege-required", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(text(routePermissionScope(path)), c.scope ? QString::fromLatin1(c.scope) : QStringLiteral("<none>"));
        EXPECT_EQ(requiredPermissionForPath(path).value_or(std::vector<P>{}), c.needs);
    }
}

TEST(RoutePermissions, RedirectsToThePrivilegePageWithTheWholeTargetToReturnTo) {
    const auto holding = [](std::set<P> held) { return [held](P p) { return held.count(p) > 0; }; };
    // The longer prefix decides: gift card pages open with manageGiftCards alone.
    EXPECT_FALSE(routePermissionRedirect(holding({P::manageGiftCards}), QStringLiteral("/settings/gift-cards/12")));
    const auto refused = routePermissionRedirect(holding({P::accessSettings}), QStringLiteral("/settings/gift-cards/12"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(QUrlQuery(QUrl(*refused)).queryItemValue(QStringLiteral("permission")), QStringLiteral("manageGiftCards"));

    EXPECT_FALSE(routePermissionRedirect(holding({P::viewOwnReports}), QStringLiteral("/reports")));
    const auto reports = routePermissionRedirect(holding({}), QStringLiteral("/reports?section=staff"));
    ASSERT_TRUE(reports);
    const QUrl url(*reports);
    EXPECT_EQ(url.path(), QStringLiteral("/privilege-required"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("return"), QUrl::FullyDecoded), QStringLiteral("/reports?section=staff"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("permission")), QStringLiteral("accessReports"));

    EXPECT_FALSE(routePermissionRedirect(holding({}), QStringLiteral("/privilege-required?permission=accessReports&return=/settings")));
}

TEST(OnboardingRedirect, RoleOnboardingAndSignInRules) {
    using R = device::DeviceRole;
    struct Case { const char* name; R role; std::optional<std::string> address; bool onboarded; bool signedIn; bool hold;
                  const char* path; const char* to; };
    const Case cases[] = {
        {"secondary without address, anywhere", R::secondary, std::nullopt, true, true, false, "/tickets", "/setup"},
        {"secondary with 'null' address", R::secondary, "null", true, true, false, "/dashboard", "/setup"},
        {"secondary without address may set its role", R::secondary, "", true, false, false, "/settings/device-role", nullptr},
        {"secondary without address on the privilege page", R::secondary, std::nullopt, true, false, false, "/privilege-required", nullptr},
        {"secondary without address stays on setup", R::secondary, std::nullopt, true, false, false, "/setup", nullptr},
        {"setup with an address leads to the PIN", R::secondary, "10.0.0.2", true, false, false, "/setup", "/pin"},
        {"primary not onboarded", R::primary, std::nullopt, false, true, false, "/dashboard", "/onboarding"},
        {"primary not onboarded stays on onboarding", R::primary, std::nullopt, false, false, false, "/onboarding", nullptr},
        {"secondary is never sent to onboarding", R::secondary, "10.0.0.2", false, false, false, "/tickets", "/pin"},
        {"onboarding done", R::primary, std::nullopt, true, false, false, "/onboarding", "/dashboard"},
        {"onboarding done but held after a restore", R::primary, std::nullopt, true, false, true, "/onboarding", nullptr},
        {"signed out", R::primary, std::nullopt, true, false, false, "/settings", "/pin"},
        {"signed out on the PIN screen", R::primary, std::nullopt, true, false, false, "/pin", nullptr},
        {"signed in on the PIN screen", R::primary, std::nullopt, true, true, false, "/pin", "/dashboard"},
        {"signed in elsewhere", R::emergencyBuffer, "10.0.0.2", true, true, false, "/tickets", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingInputs in;
        in.deviceRole = c.role;
        in.primaryAddress = c.address;
        in.onboardingComplete = c.onboarded;
        in.signedIn = c.signedIn;
        in.restoreFinishHold = c.hold;
        in.path = QString::fromLatin1(c.path);
        EXPECT_EQ(text(onboardingRedirect(in)), c.to ? QString::fromLatin1(c.to) : QStringLiteral("<none>"));
    }
    EXPECT_TRUE(onboardingCompleteFromSetting(std::string("true")));
    for (const char* value : {"TRUE", "1", "True", ""})
        EXPECT_FALSE(onboardingCompleteFromSetting(std::string(value))) << value;
    EXPECT_FALSE(onboardingCompleteFromSetting(std::nullopt));
}

TEST_F(RouterFixture, FirstLocationFollowsTheDevice) {
    onboarding.setComplete(false);
    router->start();
    ASSERT_TRUE(test::waitUntil([&] { return !router->location().isEmpty(); }));
    EXPECT_EQ(router->location(), QStringLiteral("/onboarding")) << "a new primary opens onboarding";

    onboarding.setComplete(true);
    ASSERT_TRUE(test::waitUntil([&] { return router->location() == QStringLiteral("/pin"); }))
        << "finished onboarding without a staff session leads to the PIN screen";
    signInWith({});
    EXPECT_TRUE(test::waitUntil([&] { return router->location() == QStringLiteral("/dashboard"); }));

    session.signOut();
    EXPECT_TRUE(test::waitUntil([&] { return router->location() == QStringLiteral("/pin"); })) << "sign-out anywhere";

    role = device::DeviceRole::secondary;
    for (const char* to : {"/tickets", "/dashboard", "/settings/general"}) {
        go(QString::fromLatin1(to));
        EXPECT_EQ(router->location(), QStringLiteral("/setup")) << to;
    }
    go(QStringLiteral("/settings/device-role"));
    EXPECT_NE(router->location(), QStringLiteral("/setup")) << "the role page stays reachable";
}

TEST_F(RouterFixture, UnknownLocationsAndMalformedIdsLandOnTheDashboard) {
    signInWith({P::accessSettings, P::manageGiftCards});
    for (const char* to : {"/nowhere", "/settings/gift-cards/abc", "/settings/menu/x1/items", "/tickets/7", "relative", ""}) {
        go(QStringLiteral("/tickets"));
        go(QString::fromLatin1(to));
        EXPECT_EQ(router->location(), QStringLiteral("/dashboard")) << to;
    }
    go(QStringLiteral("/settings/gift-cards/12"));
    EXPECT_EQ(router->location(), QStringLiteral("/settings/gift-cards/12"));
    EXPECT_EQ(router->stackLocations(), QStringList{QStringLiteral("/settings/gift-cards/12")});
    const QVariantList pages = router->pages();
    ASSERT_EQ(pages.size(), 3) << "the settings menu and the gift card list lie under the detail";
    EXPECT_EQ(pages[0].toMap()[QStringLiteral("location")], QStringLiteral("/settings"));
    EXPECT_EQ(pages[1].toMap()[QStringLiteral("location")], QStringLiteral("/settings/gift-cards"));
    EXPECT_EQ(pages[2].toMap()[QStringLiteral("arguments")].toMap()[QStringLiteral("id")].toLongLong(), 12);
    router->back();
    EXPECT_TRUE(test::waitUntil([&] { return router->location() == QStringLiteral("/settings/gift-cards"); }));
}

TEST(RouteTable, ScreensReadTheirLocationAndNavigationValue) {
    struct Case { const char* location; QVariant value; const char* key; QVariant expected; };
    const QVariant none = QVariant::fromValue(nullptr);
    const QVariantMap sessionClose{{QStringLiteral("sessionId"), 12}, {QStringLiteral("mode"), QStringLiteral("close")}};
    const QVariantMap tickets{{QStringLiteral("customerId"), 4}, {QStringLiteral("customerName"), QStringLiteral("Ann")}};
    const Case cases[] = {
        {"/reports?section=giftCards", {}, "section", QStringLiteral("giftCards")},
        {"/reports?section=GiftCards", {}, "section", none},
        {"/reports", {}, "section", none},
        {"/card-transactions?section=notBooked", {}, "unbookedRequest", QStringLiteral("")},
        {"/card-transactions?section=notBooked&req=7", {}, "unbookedRequest", QStringLiteral("7")},
        {"/card-transactions?section=history&req=7", {}, "unbookedRequest", none},
        {"/settings/certificate-records/abc", {}, "id", 0},
        {"/settings/certificate-records/42", {}, "id", 42},
        {"/settings/menu/5/items", {}, "categoryId", 5},
        {"/session", sessionClose, "sessionId", 12},
        {"/session", sessionClose, "close", true},
        {"/session", {}, "sessionId", 0},
        {"/session", {}, "close", false},
        {"/tickets", 31, "ticketId", 31},
        {"/tickets", tickets, "customerName", QStringLiteral("Ann")},
        {"/tickets", tickets, "showAllDates", false},
        {"/checkin", QStringLiteral("9"), "customerId", none},
        {"/privilege-required", {}, "permission", QStringLiteral("accessSettings")},
        {"/privilege-required?permission=accessReports", {}, "return", QStringLiteral("/dashboard")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.location) + " " + c.key);
        const auto match = matchLocation(QString::fromLatin1(c.location), c.value);
        ASSERT_TRUE(match);
        const QVariant got = screenArguments(*match).value(QString::fromLatin1(c.key));
        if (c.expected.isNull())
            EXPECT_TRUE(got.isNull()) << got.toString().toStdString();
        else
            EXPECT_EQ(got.toString(), c.expected.toString());
    }
    // Every route of the table is reached by its own location.
    for (const RouteDef& def : routeTable()) {
        QString location = def.path;
        location.replace(QStringLiteral(":categoryId"), QStringLiteral("3")).replace(QStringLiteral(":id"), QStringLiteral("4"));
        const auto match = matchLocation(location);
        ASSERT_TRUE(match) << location.toStdString();
        EXPECT_EQ(match->def().path, def.path);
        EXPECT_FALSE(def.title.en.isEmpty() || def.title.hant.isEmpty() || def.title.hans.isEmpty()) << def.path.toStdString();
    }
}

TEST_F(RouterFixture, ThePrivilegePageOpensOnlyForAKnownPermission) {
    signInWith({});
    go(QStringLiteral("/privilege-required?permission=nonsense"));
    EXPECT_EQ(router->location(), QStringLiteral("/dashboard"));
    go(QStringLiteral("/privilege-required?permission=accessReports"));
    EXPECT_EQ(router->path(), QStringLiteral("/privilege-required"));
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(RouterFixture, WithoutAMountedNavigatorAMissingPermissionGoesToThePrivilegePage) {
    signInWith({});
    go(QStringLiteral("/reports?section=staff"));
    const QUrl url(router->location());
    EXPECT_EQ(url.path(), QStringLiteral("/privilege-required"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("return"), QUrl::FullyDecoded), QStringLiteral("/reports?section=staff"));
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(RouterFixture, AMissingPermissionIsAskedInPlace) {
    dialogs.attach(&overlay);
    signInWith({P::accessSettings});
    go(QStringLiteral("/tickets"));

    // Refused: the user stays where they were.
    auto toReports = router->goTo(QStringLiteral("/reports"));
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); }));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].permission, P::accessReports);
    EXPECT_EQ(prompt.asked[0].forRoute, QStringLiteral("/reports"));
    prompt.answer(false);
    test::waitFor(std::move(toReports));
    EXPECT_EQ(router->location(), QStringLiteral("/tickets"));

    // Granted: the target opens.
    auto toStaff = router->goTo(QStringLiteral("/settings/staff"));
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); }));
    EXPECT_EQ(prompt.asked.back().permission, P::manageStaff);
    prompt.answer(true);
    test::waitFor(std::move(toStaff));
    EXPECT_EQ(router->location(), QStringLiteral("/settings/staff"));
}

TEST_F(RouterFixture, ARefusalWhereTheCurrentScreenIsNoLongerAllowedLandsOnTheDashboard) {
    dialogs.attach(&overlay);
    signInWith({});
    // Reached with an elevation that has since ended.
    session.elevate(P::accessSettings, QStringLiteral("/settings"));
    go(QStringLiteral("/settings/general"));
    ASSERT_EQ(router->location(), QStringLiteral("/settings/general"));
    session.signIn({});   // signed in anew: the elevation is gone
    auto pending = router->goTo(QStringLiteral("/settings/staff"));
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); }));
    prompt.answer(false);
    test::waitFor(std::move(pending));
    settle();
    EXPECT_TRUE(test::waitUntil([&] { return router->location() == QStringLiteral("/dashboard"); })) << router->location().toStdString();
}

TEST_F(RouterFixture, RepeatedRefreshesShareOneOpenPrompt) {
    dialogs.attach(&overlay);
    signInWith({P::accessReports});
    go(QStringLiteral("/reports"));
    session.signIn({});   // the permission is gone: the refresh asks for it
    router->refresh();
    router->refresh();
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); }));
    settle();
    EXPECT_EQ(prompt.asked.size(), 1u) << "one dialog, not one per refresh";
    prompt.answer(true);
    settle();
    EXPECT_EQ(router->location(), QStringLiteral("/reports"));
}

namespace {

QCoro::Task<bool> rtLeaveAnswer(QFuture<bool> answer) {
    co_return co_await answer;
}

// A page's question before it goes, answered by the test.
struct ScriptedLeave {
    int asked = 0;
    std::shared_ptr<QPromise<bool>> open;
    std::shared_ptr<void> hold;

    void holdOn(AppRouter& router) {
        hold = router.askBeforeLeaving([this] {
            ++asked;
            open = std::make_shared<QPromise<bool>>();
            open->start();
            return rtLeaveAnswer(open->future());
        });
    }
    void answer(bool leave) {
        const std::shared_ptr<QPromise<bool>> promise = std::exchange(open, nullptr);
        promise->addResult(leave);
        promise->finish();
    }
};

} // namespace

TEST_F(RouterFixture, APageThatAsksBeforeLeavingKeepsItsPlaceUntilItLetsGo) {
    signInWith({P::accessSettings, P::accessReports});
    go(QStringLiteral("/settings/printer"));
    ScriptedLeave printer;
    printer.holdOn(*router);

    // A step back asks; a "no" keeps the page on show.
    router->back();
    ASSERT_TRUE(test::waitUntil([&] { return printer.open != nullptr; }));
    printer.answer(false);
    settle();
    EXPECT_EQ(router->location(), QStringLiteral("/settings/printer"));

    // Another location asks once, also for a second one tapped while the question is open; the
    // last one tapped is where the "yes" goes.
    router->go(QStringLiteral("/reports"));
    ASSERT_TRUE(test::waitUntil([&] { return printer.open != nullptr; }));
    router->go(QStringLiteral("/tickets"));
    settle();
    EXPECT_EQ(printer.asked, 2) << "one question for both";
    EXPECT_EQ(router->location(), QStringLiteral("/settings/printer")) << "nothing moves while it is open";
    printer.answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return router->location() == QStringLiteral("/tickets"); }));
    printer.hold.reset();

    // A page laid over it does not take it away, and stepping back from that one asks only that one.
    go(QStringLiteral("/settings/printer"));
    printer.holdOn(*router);
    test::waitFor(router->pushLocation(QStringLiteral("/reports")));
    EXPECT_EQ(printer.asked, 2) << "a page laid over it asks nothing";
    ScriptedLeave reports;
    reports.holdOn(*router);
    router->back();
    ASSERT_TRUE(test::waitUntil([&] { return reports.open != nullptr; }));
    reports.answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return router->location() == QStringLiteral("/settings/printer"); }));
    EXPECT_EQ(printer.asked, 2);
    reports.hold.reset();

    // Without changes the page lets go at once; a hold that went asks nothing.
    printer.hold.reset();
    go(QStringLiteral("/tickets"));
    EXPECT_EQ(router->location(), QStringLiteral("/tickets"));
    EXPECT_EQ(printer.asked, 2);

    // A sign-out takes any page away without asking.
    go(QStringLiteral("/settings/printer"));
    printer.holdOn(*router);
    session.signOut();
    ASSERT_TRUE(test::waitUntil([&] { return router->location() == QStringLiteral("/pin"); }));
    EXPECT_EQ(printer.asked, 2);
}

TEST_F(RouterFixture, AnElevationForSettingsLastsWhileSettingsIsOnTheStack) {
    dialogs.attach(&overlay);
    RouteElevationBinding binding(*router, [this](const QStringList& stack) { return session.leaveRoutesOutside(stack); });
    signInWith({});
    go(QStringLiteral("/tickets"));

    auto toSettings = router->goTo(QStringLiteral("/settings"));
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); }));
    prompt.answer(true);
    test::waitFor(std::move(toSettings));
    ASSERT_EQ(router->location(), QStringLiteral("/settings"));

    // A screen pushed over the settings page keeps the elevation: the settings page is still below.
    test::waitFor(router->pushLocation(QStringLiteral("/tickets")));
    settle();
    EXPECT_EQ(session.lastStack, (QStringList{QStringLiteral("/settings"), QStringLiteral("/tickets")}));
    EXPECT_TRUE(session.elevated(P::accessSettings));
    router->back();
    settle();
    go(QStringLiteral("/settings/general"));
    settle();
    EXPECT_EQ(router->location(), QStringLiteral("/settings/general"));
    EXPECT_EQ(prompt.asked.size(), 1u) << "no second PIN inside the area";

    // Leaving the area ends it: coming back asks again.
    go(QStringLiteral("/tickets"));
    settle();
    EXPECT_FALSE(session.elevated(P::accessSettings));
    auto again = router->goTo(QStringLiteral("/settings"));
    ASSERT_TRUE(test::waitUntil([&] { return prompt.waiting(); }));
    EXPECT_EQ(prompt.asked.size(), 2u);
    prompt.answer(false);
    test::waitFor(std::move(again));
    EXPECT_EQ(router->location(), QStringLiteral("/tickets"));

    binding.unbind();
}

namespace {

// A dialog on the root navigator; closing it takes it off the layer.
class FakeDialog : public QObject {
    Q_OBJECT
public:
    FakeDialog(DialogHost& host) : host_(host) { host.opened(this); }
    Q_INVOKABLE void close() {
        closed = true;
        host_.closed(this);
    }
    bool closed = false;

private:
    DialogHost& host_;
};

// A dialog that can stand aside under the checkout.
class AsideDialog : public FakeDialog {
    Q_OBJECT
    Q_PROPERTY(bool standAside MEMBER standAside)
public:
    using FakeDialog::FakeDialog;
    bool standAside = false;
};

struct LogoutFixture : RouterFixture {
    test::ManualTimers timers;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> reports;
    std::vector<std::string> crumbs;
    std::unique_ptr<LogoutScreenGuard> guard;
    device::Subscription watch;
    bool wasIn = false;
    int pinScreens = 0;  // the PIN screens on show, as the session model counts them

    void SetUp() override {
        RouterFixture::SetUp();
        dialogs.attach(&overlay);
        LogoutScreenGuard::Actions a;
        a.signedIn = [this] { return session.signedIn(); };
        a.pinScreenCount = [this] { return pinScreens; };
        a.report = [this](const std::string& m, const nlohmann::ordered_json& c) { reports.emplace_back(m, c); };
        a.breadcrumb = [this](const std::string& t) { crumbs.push_back(t); };
        a.timers = timers.factory();
        guard = std::make_unique<LogoutScreenGuard>(*router, dialogs, std::move(a));
        watch = session.onChanged([this] {
            if (wasIn && !session.signedIn())
                guard->onLoggedOut(session.takenOver() ? QStringLiteral("taken over") : QStringLiteral("ended"));
            wasIn = session.signedIn();
        });
    }
};

} // namespace

TEST_F(LogoutFixture, ClosesLeftoverDialogsAndReportsOnce) {
    signInWith({});
    go(QStringLiteral("/tickets"));
    FakeDialog dialog(dialogs);
    session.signOut(true);
    ASSERT_TRUE(test::waitUntil([&] { return router->location() == QStringLiteral("/pin"); }));
    pinScreens = 1;   // the PIN screen came up under the dialog
    ASSERT_EQ(crumbs, std::vector<std::string>{"Signed out (taken over) on /tickets"});

    timers.advance(std::chrono::milliseconds(400));
    EXPECT_TRUE(dialog.closed);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "Sign-out left the screen unusable; repaired");
    EXPECT_EQ(reports[0].second["location"], "/pin");
    EXPECT_EQ(reports[0].second["dialogsClosed"], 1);
    EXPECT_EQ(reports[0].second["pinMounted"], 1);

    timers.advance(std::chrono::milliseconds(1600));
    EXPECT_EQ(reports.size(), 1u) << "the second look finds nothing to repair";
}

TEST_F(LogoutFixture, ForcesThePinScreenWhenTheScreenIsNotUsable) {
    signInWith({});
    go(QStringLiteral("/tickets"));
    session.signOut();
    settle();
    // Whatever the redirect did, a location other than the PIN screen is still showing.
    router->restore({*matchLocation(QStringLiteral("/tickets"))});
    timers.advance(std::chrono::milliseconds(400));
    EXPECT_TRUE(test::waitUntil([&] { return router->location() == QStringLiteral("/pin"); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second["location"], "/tickets");
    EXPECT_EQ(reports[0].second["dialogsClosed"], 0);
    timers.advance(std::chrono::milliseconds(1600));
    EXPECT_EQ(reports.size(), 1u) << "reported once per sign-out";
}

TEST_F(LogoutFixture, NothingHappensWhenSomeoneSignsInAgainOrNothingIsLeft) {
    signInWith({});
    go(QStringLiteral("/tickets"));
    FakeDialog dialog(dialogs);
    session.signOut();
    settle();
    signInWith({});
    timers.advance(std::chrono::milliseconds(2000));
    EXPECT_FALSE(dialog.closed);
    EXPECT_TRUE(reports.empty());

    dialog.close();
    session.signOut();
    settle();
    pinScreens = 1;
    timers.advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(reports.empty()) << "a clean sign-out onto the PIN screen";
}

TEST_F(LogoutFixture, OnOnboardingDialogsCloseButNothingIsForced) {
    signInWith({});
    go(QStringLiteral("/tickets"));
    onboarding.setComplete(false);
    settle();
    ASSERT_TRUE(test::waitUntil([&] { return router->location() == QStringLiteral("/onboarding"); }));
    FakeDialog dialog(dialogs);
    session.signOut();
    settle();
    timers.advance(std::chrono::milliseconds(400));
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(router->location(), QStringLiteral("/onboarding"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second["dialogsClosed"], 1);
}

namespace {

// A sale's checkout on the layer: a cover that the host asks to close, and that tells the host once
// it has.
class FakeCover : public QObject {
    Q_OBJECT
public:
    explicit FakeCover(DialogHost& host) : host_(host) { host.opened(this, true); }
    Q_INVOKABLE void requestClose() { ++asked; }
    void closeNow() { host_.closed(this); }
    int asked = 0;

private:
    DialogHost& host_;
};

} // namespace

TEST(DialogHostCover, TheDialogsOpenWhenTheCheckoutCameStandAsideAndTheCheckoutIsTheTopOnlyUnderWhatIsInView) {
    DialogHost host;
    AsideDialog ticket(host);
    FakeDialog plain(host); // cannot stand aside: it stays in view over the checkout
    AsideDialog sheetUnder(host);
    auto checkout = std::make_unique<FakeCover>(host);
    EXPECT_TRUE(ticket.standAside);
    EXPECT_TRUE(sheetUnder.standAside);
    EXPECT_EQ(host.openCount(), 4) << "they stay open";
    AsideDialog prompt(host); // opened from the checkout, over it
    EXPECT_FALSE(prompt.standAside);
    EXPECT_TRUE(host.closeTop());
    EXPECT_TRUE(prompt.closed);
    EXPECT_TRUE(host.closeTop());
    EXPECT_TRUE(plain.closed) << "a dialog still in view is over the checkout";
    EXPECT_EQ(checkout->asked, 0);

    // The checkout is the top now: it is asked to close and stays until it has.
    EXPECT_TRUE(host.closeTop());
    EXPECT_EQ(checkout->asked, 1);
    EXPECT_TRUE(host.closeTop()) << "still open while it asks";
    EXPECT_EQ(checkout->asked, 2);
    EXPECT_FALSE(ticket.closed || sheetUnder.closed) << "what stands aside is beneath the checkout, never the top";
    EXPECT_TRUE(ticket.standAside);

    checkout->closeNow();
    EXPECT_FALSE(ticket.standAside);
    EXPECT_FALSE(sheetUnder.standAside);
    EXPECT_TRUE(host.closeTop());
    EXPECT_TRUE(sheetUnder.closed) << "the topmost again";
    EXPECT_FALSE(ticket.closed);
}

TEST(DialogHostCover, ACheckoutThatGoesAwayGivesTheDialogsBackAndSignOutAsksItToClose) {
    DialogHost host;
    AsideDialog ticket(host);
    auto checkout = std::make_unique<FakeCover>(host);
    ASSERT_TRUE(ticket.standAside);
    checkout.reset(); // its window closed with it up
    EXPECT_FALSE(ticket.standAside);
    EXPECT_EQ(host.openCount(), 1);

    checkout = std::make_unique<FakeCover>(host);
    AsideDialog turnSheet(host);
    EXPECT_EQ(host.closeAll(), 3);
    EXPECT_TRUE(turnSheet.closed && ticket.closed);
    EXPECT_EQ(checkout->asked, 1) << "the sale closes through its own steps";
    EXPECT_EQ(host.openCount(), 1);
}

#include "router_test.moc"
