// The device's staff session against a real primary (in-process): sign-in and its failures, the
// idle lock, renewal, the takeover by another device, and elevations with their action scopes.

#include "core/network/client/action_token_interceptor.h"
#include "core/network/client/api_client.h"
#include "core/network/client/client_state.h"
#include "core/staff/staff_fixture.h"
#include "features/staff/data/staff_session_service.h"
#include "manual_timers.h"
#include "ready_task.h"

using namespace glimmerpad;
using namespace std::chrono_literals;

namespace {

// A device signed in through the staff session, with its client chain, a hand-moved clock and
// hand-moved timers.
struct SessionDevice {
    // The session keeps pointers and lambdas into the store, the timers and the safety object.
    // They are declared before it, so they are destroyed after it; keep that order when adding
    // members.
    test::StaffStore store;
    test::ManualTimers timers;
    // Base of the session's clock, which is this value plus the time the timers have run. Changing
    // it directly jumps the clock without firing a timer; advance() does both.
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    network::SessionSafety safety;
    network::AuthorizationRecovery recovery;
    std::shared_ptr<network::InProcessTransport> transport;
    std::shared_ptr<network::ApiClient> client;
    std::unique_ptr<staff::StaffSessionService> session;
    std::vector<network::ApiRequest> sent; // what reached the transport, in order
    std::vector<std::string> events;

    // Records the requests as the server gets them.
    struct Recorder : network::Interceptor {
        std::vector<network::ApiRequest>* into = nullptr;
        // Stores a copy, because the request may still change or be moved from afterwards. It
        // finishes without suspending and leaves the request untouched.
        QCoro::Task<> onRequest(network::ApiRequest& r) override {
            into->push_back(r);
            co_return;
        }
    };

    SessionDevice() {
        // Starts the primary at the same local time as the device. advance() later moves only the
        // device's side, so a test that needs both to agree has to set the store's time again.
        store.setLocalNow(now);
        transport = std::make_shared<network::InProcessTransport>(store.pipeline, store.fx.cert.fingerprint);
        network::Headers headers;
        // This bearer token is the device's own LAN session, separate from the staff member's
        // X-Action-Token. Without it the primary refuses even a correct PIN.
        headers.set("Authorization", "Bearer " + store.lanTokens.at(test::kSecondDevice));
        client = std::make_shared<network::ApiClient>(transport, headers);
        staff::StaffSessionService::Deps d;
        // The repository gets a function rather than a client, so a test that assigns a new client
        // to the member changes what the next sign-in uses.
        d.repository = std::make_shared<staff::StaffAuthRepository>([this] { return client; });
        d.safety = &safety;
        d.timers = timers.factory();
        // With the base at 09:00 and the timers advanced by 59 s, the session reads 09:00:59, so
        // expiry checks and timers agree about the time passed.
        d.clock = [this] { return now.addMSecs(timers.now().count()); };
        d.report = [this](obs::ObsEventDraft e) { events.push_back(e.message); };
        // Maps a page to the area an elevation is bound to: "/settings" and
        // "/settings/staff?tab=1" both give "/settings". The slash in the prefix keeps a path such
        // as "/settingsx" out, and pages elsewhere have no area.
        d.routeScope = [](const QString& path) -> std::optional<QString> {
            if (path == "/settings" || path.startsWith("/settings/"))
                return QStringLiteral("/settings");
            return std::nullopt;
        };
        session = std::make_unique<staff::StaffSessionService>(std::move(d));
        // This interceptor takes the session by reference, so it can only be added once the
        // session exists. It goes in before the recorder, so the recorded copies already show the
        // X-Action-Token that was chosen.
        client->addInterceptor(std::make_shared<network::ActionTokenInterceptor>(*session, safety, recovery,
                                                                                 network::resendThrough(client)));
        auto recorder = std::make_shared<Recorder>();
        recorder->into = &sent;
        client->addInterceptor(recorder);
        // The tests rely on these roles. Leo's PIN signs in with few permissions, Grace's grants
        // most elevations but not taxExempt, and Mia's is used for switchDeviceRole.
        store.addStaff("Mia", "2468", "Owner");
        store.addStaff("Grace", "1357", "Manager");
        store.addStaff("Leo", "1122", "Stylist");
    }

    // Writes straight to the primary's database, so nothing tells a running session about the
    // change. The tests call it before login for that reason. The UPDATE has no WHERE and adds no
    // row.
    void settings(int idleMinutes, bool shiftMode) {
        store.call("GET", "/api/store-settings");
        store.db->execute("UPDATE store_settings SET auth_idle_timeout_minutes = ?, auth_shift_mode = ?",
                          {std::int64_t(idleMinutes), std::int64_t(shiftMode ? 1 : 0)});
    }
    // Blocks until the sign-in is finished. False covers every kind of failure;
    // lastPinLoginFailure() then says which.
    bool login(const char* pin) { return test::waitFor(session->login(pin)); }
    // Moves both the session's clock and its timers.
    void advance(std::chrono::milliseconds by) {
        // The timers fire first; then the event loop runs once, so that work they queued has a
        // chance to happen before the test looks. Longer asynchronous work still needs waitUntil.
        timers.advance(by);
        QCoreApplication::processEvents();
    }
    // Counts the open shifts of all staff, not just of the member signed in here.
    std::int64_t openClocks() { return store.count("SELECT COUNT(*) FROM time_clocks WHERE clocked_out_at IS NULL"); }
    // Also used for reads. An error answer such as 403 comes out as a thrown ApiError, so callers
    // that expect a refusal have to catch it.
    network::ApiReply write(network::ApiRequest r) { return test::waitFor(client->send(std::move(r))); }
};

// One device goes through the outcomes in turn: a wrong PIN, a success, injected transport errors,
// and finally a refusal by the primary itself.
TEST(StaffSessionSignIn, SignsInAndClassifiesEveryKindOfFailure) {
    SessionDevice d;
    EXPECT_FALSE(d.login("9999"));
    EXPECT_EQ(d.session->lastPinLoginFailure(), staff::PinLoginFailureKind::wrongPin);
    EXPECT_FALSE(d.session->signedIn());

    ASSERT_TRUE(d.login("1122"));
    ASSERT_TRUE(d.session->session());
    EXPECT_EQ(d.session->session()->staff().name, "Leo");
    EXPECT_EQ(d.session->session()->staff().roleName, "Stylist");
    EXPECT_FALSE(d.session->session()->staff().isOwnerRole);
    EXPECT_EQ(d.session->session()->staff().permissions,
              (PermissionSet{Permission::accessAppointments, Permission::viewStaffStatus}))
        << "the role's permissions as the primary reports them";
    EXPECT_FALSE(d.session->session()->actionToken().isEmpty());
    // Callers must therefore look at the result of login() first; the failure kind means something
    // only after a false.
    EXPECT_EQ(d.session->lastPinLoginFailure(), staff::PinLoginFailureKind::wrongPin)
        << "a success leaves the last failure in place";
    // Later requests carry the sign-in token.
    d.write(network::ApiClient::make("GET", "/api/roles", std::nullopt));
    EXPECT_EQ(d.sent.back().headers.value("X-Action-Token"), d.session->session()->actionToken().toStdString());
    test::waitFor(d.session->logout());

    struct Case {
        const char* name;
        network::ApiErrorKind inject;
        staff::PinLoginFailureKind kind;
    };
    // A time-out and a refused connection share one kind, since in both the primary was not
    // reached. A wrong certificate is a matter of trust, and an unusable answer is a system error.
    const Case cases[] = {
        {"connection time-out", network::ApiErrorKind::connectionTimeout, staff::PinLoginFailureKind::unreachable},
        {"connection refused", network::ApiErrorKind::connectionError, staff::PinLoginFailureKind::unreachable},
        {"mismatched certificate", network::ApiErrorKind::badCertificate, staff::PinLoginFailureKind::notTrusted},
        {"bad response", network::ApiErrorKind::badResponse, staff::PinLoginFailureKind::systemError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook makes each request fail with the row's error. It captures the row by reference,
        // which holds because the array outlives the loop and the hook is removed right after it.
        d.transport->inject = [&c](const network::ApiRequest&) { return std::optional(c.inject); };
        EXPECT_FALSE(d.login("1122"));
        EXPECT_EQ(d.session->lastPinLoginFailure(), c.kind);
    }
    // The next refusal has to come from the primary, so requests must get through again.
    d.transport->inject = nullptr;

    // The primary refuses a device without a LAN session: the device is not trusted.
    d.client = std::make_shared<network::ApiClient>(d.transport, network::Headers{});
    // The repository asks for the client at each call, so this sign-in already goes out through
    // the new one, which has no Authorization header. The last failure was systemError, so
    // notTrusted can only come from this attempt.
    EXPECT_FALSE(d.login("1122"));
    EXPECT_EQ(d.session->lastPinLoginFailure(), staff::PinLoginFailureKind::notTrusted);
}

TEST(StaffSessionSignIn, TheAttemptLimiterRefusalCarriesItsWait) {
    SessionDevice d;
    // Stops at the first refusal by the limiter, so the test does not depend on how many attempts
    // are allowed. The bound of 30 ends the loop if the limiter never answers, and the assertion
    // below then fails.
    for (int i = 0; i < 30 && d.session->lastPinLoginFailure() != staff::PinLoginFailureKind::tooManyAttempts; ++i)
        d.login("0000");
    ASSERT_EQ(d.session->lastPinLoginFailure(), staff::PinLoginFailureKind::tooManyAttempts);
    ASSERT_TRUE(d.session->lastPinRetryAfterSeconds());
    EXPECT_GE(*d.session->lastPinRetryAfterSeconds(), 1);
    // No time has been moved since the refusal, so the wait is still running.
    EXPECT_FALSE(d.login("1122")) << "even the right PIN waits";
}

// Timeline with a one-minute limit: sign-in at 0 s, a touch at 59 s, the warning at 119 s (59 +
// 60), and the sign-out at 124 s after a five-second countdown.
TEST(StaffSessionIdle, WarnsThenSignsOutWithoutClockingOut) {
    SessionDevice d;
    d.settings(1, true);
    ASSERT_TRUE(d.login("1122"));
    EXPECT_EQ(d.openClocks(), 1) << "shift mode clocks in at sign-in";

    d.advance(59s);
    EXPECT_FALSE(d.session->activity().idleWarning());
    d.session->activity().resetIdleTimer(); // a touch starts the full idle time again
    // It is now 118 s since sign-in but only 59 s since the touch; without the restart the warning
    // would already be up.
    d.advance(59s);
    EXPECT_FALSE(d.session->activity().idleWarning());
    d.advance(1s);
    ASSERT_TRUE(d.session->activity().idleWarning());
    EXPECT_EQ(d.session->activity().idleWarningSeconds(), 5);
    std::vector<int> shown;
    // Four ticks take the countdown from 5 to 1. The fifth, after the loop, ends the session
    // instead of showing 0, so signedIn() is checked on both sides of it.
    for (int i = 0; i < 4; ++i) {
        d.advance(1s);
        shown.push_back(d.session->activity().idleWarningSeconds());
    }
    EXPECT_EQ(shown, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_TRUE(d.session->signedIn());
    d.advance(1s);
    EXPECT_FALSE(d.session->signedIn());
    EXPECT_FALSE(d.session->activity().idleWarning());
    EXPECT_EQ(d.openClocks(), 1) << "an idle sign-out leaves the shift open";

    // The user's own sign-out clocks out.
    ASSERT_TRUE(d.login("1122"));
    // The shift from the first sign-in was still open. A count of 0 shows that this sign-in left
    // no second open entry behind.
    test::waitFor(d.session->logout());
    EXPECT_EQ(d.openClocks(), 0);
}

TEST(StaffSessionIdle, AWriteInFlightHoldsTheLockAndZeroMinutesNeverLocks) {
    SessionDevice d;
    d.settings(1, false);
    ASSERT_TRUE(d.login("1122"));
    // This request is never sent. Passing it to beginWrite and endWrite on the safety object
    // shared with the session is enough to make a write count as running.
    network::ApiRequest write = network::ApiClient::make("POST", "/api/tickets", nlohmann::ordered_json::object());
    write.serial = 4242;

    // The warning closes at the next tick when a write starts, and the idle time starts again.
    d.advance(60s);
    ASSERT_TRUE(d.session->activity().idleWarning());
    // The warning has been up for 0 s of its 5 at this point, so without the write the countdown
    // would go on towards a sign-out.
    d.safety.beginWrite(write);
    d.advance(1s);
    EXPECT_FALSE(d.session->activity().idleWarning());
    EXPECT_TRUE(d.session->signedIn());

    // The idle time passing during the write shows nothing; the next minute boundary after the
    // write ends shows the warning.
    d.advance(61s);
    // The idle time began again at 61 s, so its minute was over at 121 s; the clock is now at 122
    // s. The lock is due but held back, which idleLockPending() reports in place of a warning.
    EXPECT_FALSE(d.session->activity().idleWarning());
    EXPECT_TRUE(d.session->activity().idleLockPending());
    d.safety.endWrite(write);
    // Moves the clock from 122 s to 182 s. The minute boundary at 181 s falls inside that step,
    // and the warning is then one second old, still within its countdown.
    d.advance(60s);
    EXPECT_TRUE(d.session->activity().idleWarning());
    d.session->activity().dismissWarning();
    EXPECT_FALSE(d.session->activity().idleWarning());

    // A second device with its own store and clock, so the one-minute setting and the dismissed
    // warning above play no part.
    SessionDevice never;
    never.settings(0, false);
    ASSERT_TRUE(never.login("1122"));
    never.advance(std::chrono::hours(3));
    EXPECT_FALSE(never.session->activity().idleWarning());
    EXPECT_TRUE(never.session->signedIn());
}

TEST(StaffSessionRenewal, RenewsOnlyWithinTheWindowAndNotTwiceAMinute) {
    SessionDevice d;
    ASSERT_TRUE(d.login("1122"));
    const QString first = d.session->session()->actionToken();
    // Counts what left the device, whatever the primary answered, so a renewal that was refused
    // would count as well.
    const auto renewals = [&d] {
        return std::count_if(d.sent.begin(), d.sent.end(),
                             [](const network::ApiRequest& r) { return r.path == "/api/staff/session/renew"; });
    };
    // Eleven hours on: the token still has an hour, more than the window.
    d.now = d.now.addSecs(11 * 3600);
    d.session->activity().resetIdleTimer();
    QCoreApplication::processEvents();
    EXPECT_EQ(renewals(), 0);

    // Inside the last half hour: renewed once; a second touch a moment later is not another renewal.
    d.now = d.now.addSecs(3600 - 1700);
    // The primary has to be at the same hour, because the new expiry comes from it and is compared
    // with the device's time below.
    d.store.setLocalNow(d.now);
    const QDateTime before = d.session->session()->actionTokenExpiresAt();
    d.session->activity().resetIdleTimer();
    // A touch only starts the renewal; the answer arrives later through the event loop. The
    // changed expiry is the sign that it has been taken in.
    ASSERT_TRUE(test::waitUntil([&] { return d.session->session()->actionTokenExpiresAt() != before; }));
    d.session->activity().resetIdleTimer();
    QCoreApplication::processEvents();
    EXPECT_EQ(renewals(), 1);
    EXPECT_EQ(d.session->session()->actionToken(), first) << "a renewal keeps the token";
    // 40000 s is a little over eleven hours. The old expiry lay only 1700 s ahead, so this passes
    // only if nearly a full new lifetime was given.
    EXPECT_GT(d.session->session()->actionTokenExpiresAt(), d.now.addSecs(40000));
}

TEST(StaffSessionTakeover, ShowsOneNoticeAndSignsOutOnce) {
    SessionDevice d;
    // Zero idle minutes keep the idle lock out of the way, so a sign-out here can only come from
    // the takeover. Shift mode gives the test an open shift to check.
    d.settings(0, true);
    ASSERT_TRUE(d.login("1122"));
    int signOuts = 0;
    // Connected after the sign-in, so that change is not counted. sessionChanged also reports
    // other changes, hence the check that nobody is signed in.
    QObject::connect(d.session.get(), &staff::StaffSessionService::sessionChanged, [&] {
        if (!d.session->signedIn())
            ++signOuts;
    });
    // The same member signs in at the front desk: this device's token is taken over.
    ASSERT_EQ(d.store.signIn("1122", test::kFrontDesk).status, 200);
    // Two requests run into the same takeover. The second must neither open another notice nor
    // lead to another sign-out, which signOuts checks later. Whether a request throws does not
    // matter here.
    for (int i = 0; i < 2; ++i) {
        try {
            d.write(network::ApiClient::make("GET", "/api/roles", std::nullopt));
        } catch (const network::ApiError&) {
        }
    }
    EXPECT_TRUE(d.session->takeover().takeoverNotice());
    EXPECT_TRUE(d.session->takeover().sessionTakenOver());

    // The notice runs for ten seconds: at 9 s the member is still signed in, and the tenth starts
    // the sign-out. That finishes asynchronously, so the test waits for it.
    d.advance(9s);
    EXPECT_TRUE(d.session->signedIn());
    d.advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return !d.session->signedIn(); }));
    EXPECT_EQ(signOuts, 1);
    EXPECT_FALSE(d.session->takeover().takeoverNotice());
    EXPECT_TRUE(d.session->takeover().sessionTakenOver()) << "the PIN screen still has to tell";
    EXPECT_EQ(d.openClocks(), 1) << "a takeover does not end the shift";
    d.session->takenOver();
    EXPECT_FALSE(d.session->takeover().takeoverNotice()) << "a late mark while signed out does nothing";
}

TEST(StaffSessionTakeover, OkWaitsForAWriteInFlightAtMostFiveSeconds) {
    SessionDevice d;
    ASSERT_TRUE(d.login("1122"));
    network::ApiRequest write = network::ApiClient::make("POST", "/api/tickets", nlohmann::ordered_json::object());
    write.serial = 77;
    d.safety.beginWrite(write);
    d.session->takenOver();
    bool left = false;
    // The session and the flag are parameters, not captures. The closure is a temporary that is
    // gone after this statement, while the coroutine is still suspended; captures would dangle,
    // but references to the test's locals stay valid.
    auto ack = [](staff::StaffSessionService& s, bool& done) -> QCoro::Task<> {
        co_await s.takeover().acknowledgeTakeover();
        done = true;
    }(*d.session, left);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.session->signedIn()) << "the write is still running";
    // Four seconds lie inside both the five-second limit and the ten seconds of the notice. The
    // sign-out that follows is therefore due to the write ending.
    d.advance(4s);
    EXPECT_TRUE(d.session->signedIn());
    d.safety.endWrite(write);
    ASSERT_TRUE(test::waitUntil([&] { return left; }));
    EXPECT_FALSE(d.session->signedIn());

    // A write that never ends holds the sign-out 5 s, no more.
    ASSERT_TRUE(d.login("1122"));
    d.safety.beginWrite(write);
    d.session->takenOver();
    bool left2 = false;
    auto ack2 = [](staff::StaffSessionService& s, bool& done) -> QCoro::Task<> {
        co_await s.takeover().acknowledgeTakeover();
        done = true;
    }(*d.session, left2);
    // Reaches the limit for the write exactly, while the notice itself would run for another five
    // seconds, so it is the acknowledgement that signs out.
    d.advance(5s);
    ASSERT_TRUE(test::waitUntil([&] { return left2; }));
    EXPECT_FALSE(d.session->signedIn());
}

TEST(StaffSessionElevation, TheScopeTokenRidesOnlyOnItsActionsWritesWhileLive) {
    SessionDevice d;
    ASSERT_TRUE(d.login("1122"));
    const std::string own = d.session->session()->actionToken().toStdString();
    // One digit off the owner's PIN, so it belongs to nobody. The next PIN is valid, but Leo's
    // role does not hold voidTicket. Neither attempt may leave anything granted.
    EXPECT_FALSE(test::waitFor(d.session->elevations().elevate("2469", Permission::voidTicket))) << "a wrong PIN";
    EXPECT_FALSE(test::waitFor(d.session->elevations().elevate("1122", Permission::voidTicket))) << "a PIN without the permission";
    EXPECT_FALSE(d.session->canWithElevation(Permission::voidTicket));

    // Stands for the PIN dialog with Grace's PIN. It passes on the additional permissions, so one
    // token can carry them all, and ignores the page.
    staff::PrivilegeAsk ask = [&d](Permission p, PermissionSet also, QString) -> QCoro::Task<bool> {
        return d.session->elevations().elevateAll("1357", p, also);
    };
    const auto grant = test::waitFor(staff::askPrivilege(*d.session, ask, Permission::voidTicket));
    // The token is checked separately because a grant may come without one, when the member's own
    // role already holds the permission.
    ASSERT_TRUE(grant && grant->token());
    EXPECT_TRUE(d.session->canWithElevation(Permission::voidTicket));
    EXPECT_FALSE(d.session->heldElevationToken()) << "the scope, not the next write, carries it";

    // Sends a write and returns the token it carried. The primary may refuse the write, so the
    // error is dropped: the recorder has the request either way. The grant is applied before
    // sending, since that ties the request to its scope.
    const auto writeWith = [&d](std::optional<staff::PrivilegeGrant> g) {
        network::ApiRequest r = network::ApiClient::make(
            "POST", "/api/roles", nlohmann::ordered_json::parse(R"({"name":"X","permissions":[]})"));
        if (g)
            g->apply(r);
        try {
            d.write(std::move(r));
        } catch (const network::ApiError&) {
        }
        return d.sent.back().headers.value("X-Action-Token");
    };
    EXPECT_EQ(writeWith(grant), *grant->token());
    EXPECT_EQ(writeWith(std::nullopt), own) << "another action's write";
    network::ApiRequest read = network::ApiClient::make("GET", "/api/roles", std::nullopt);
    grant->apply(read);
    d.write(read);
    EXPECT_EQ(d.sent.back().headers.value("X-Action-Token"), own) << "reads keep the session token";

    // 300 s after the grant the scope is dead.
    d.advance(299s);
    EXPECT_EQ(writeWith(grant), *grant->token());
    d.advance(1s);
    EXPECT_TRUE(d.session->isExpiredElevation(*grant->token()));
    EXPECT_EQ(writeWith(grant), own);

    // An ended grant withdraws its token at once.
    const auto second = test::waitFor(staff::askPrivilege(*d.session, ask, Permission::refundOrder));
    ASSERT_TRUE(second);
    // No time passes here, so the end comes from the call alone. The grant object still exists and
    // is applied again, yet the write goes out with the member's own token.
    second->end();
    EXPECT_EQ(writeWith(second), own);
    EXPECT_FALSE(d.session->canWithElevation(Permission::refundOrder));
}

TEST(StaffSessionElevation, RouteElevationsEndWhenTheirPlaceIsLeft) {
    SessionDevice d;
    ASSERT_TRUE(d.login("1122"));
    ASSERT_TRUE(test::waitFor(d.session->elevations().elevate("1357", Permission::manageStaff)));
    // Without the exact flag the elevation is bound to the area that routeScope gives, here
    // "/settings", and not to this page or its query.
    d.session->elevations().scopeLastElevationTo("/settings/staff?tab=1");
    // The list holds the places still open, and one inside the area is enough to keep the
    // elevation. The result says whether anything ended.
    EXPECT_FALSE(d.session->elevations().leaveRoutesOutside({"/dashboard", "/settings/staff/7"}));
    // The PIN page lies outside "/settings", and so does its return address, but being on it does
    // not count as leaving.
    EXPECT_FALSE(d.session->elevations().leaveRoutesOutside({"/privilege-required?return=%2Fx"}));
    EXPECT_TRUE(d.session->canWithElevation(Permission::manageStaff));

    // A second elevation of the same permission on an exact page.
    ASSERT_TRUE(test::waitFor(d.session->elevations().elevate("1357", Permission::manageStaff)));
    // The flag binds this elevation to the one page. The call acts on the latest elevation only,
    // so the first stays bound to its area.
    d.session->elevations().scopeLastElevationTo("/tickets/4", true);
    EXPECT_TRUE(d.session->elevations().leaveRoutesOutside({"/settings"})) << "the page is gone";
    EXPECT_TRUE(d.session->canWithElevation(Permission::manageStaff)) << "the other elevation still grants it";
    EXPECT_TRUE(d.session->elevations().leaveRoutesOutside({"/dashboard"}));
    EXPECT_FALSE(d.session->canWithElevation(Permission::manageStaff));
}

// What the PIN dialog does for an action asked for on a page: the grant is kept to that page too.
QCoro::Task<bool> elevateOnPage(staff::StaffSessionService* session, Permission p, PermissionSet also, QString page) {
    const bool granted = co_await session->elevations().elevateAll("1357", p, also);
    // After a refusal the latest elevation would still be an earlier one, and binding that to this
    // page would cut short something the action does not own.
    if (granted)
        session->elevations().scopeLastElevationTo(page, true);
    co_return granted;
}

TEST(StaffSessionElevation, AnActionsElevationOnAScreenLeavesTheScreensOwnInForce) {
    SessionDevice d;
    ASSERT_TRUE(d.login("1122"));
    const std::string own = d.session->session()->actionToken().toStdString();
    const std::int64_t leo = d.store.count("SELECT id FROM staff WHERE name = 'Leo'");
    // The screen's read, asking the manager's permission; the status the primary answers.
    const auto readClocks = [&] {
        network::ApiRequest r =
            network::ApiClient::make("GET", "/api/staff/" + std::to_string(leo) + "/time-clocks", std::nullopt);
        r.queryParameters["from"] = "2026-03-01T00:00:00";
        r.queryParameters["to"] = "2026-03-02T00:00:00";
        try {
            return d.write(std::move(r)).status;
        } catch (const network::ApiError& e) {
            return e.reply ? e.reply->status : 0;
        }
    };
    EXPECT_EQ(readClocks(), 403) << "the stylist's own role";

    // The screen's PIN, bound to its area.
    ASSERT_TRUE(test::waitFor(d.session->elevations().elevate("1357", Permission::manageStaff)));
    d.session->elevations().scopeLastElevationTo("/settings/staff");
    const std::string screen = *d.session->elevations().lastElevationToken();
    // An elevation held by the session rides on reads as well, unlike an action's scope, which
    // goes only on that action's writes. This read shows which held token is in force.
    EXPECT_EQ(readClocks(), 200);

    // Actions on that screen, each asking the PIN again: one kept to its page as the PIN dialog does,
    // one taken as a scope alone, one whose token a request took for itself.
    staff::PrivilegeAsk onPage = [&d](Permission p, PermissionSet also, QString) -> QCoro::Task<bool> {
        return elevateOnPage(d.session.get(), p, also, QStringLiteral("/settings/staff"));
    };
    staff::PrivilegeAsk plain = [&d](Permission p, PermissionSet also, QString) -> QCoro::Task<bool> {
        return d.session->elevations().elevateAll("1357", p, also);
    };
    // Pointers avoid copying the two functions; both outlive the loop. Each round must leave the
    // screen's token in force, so the second round starts from the same state as the first.
    for (const staff::PrivilegeAsk* ask : {&onPage, &plain}) {
        bool ran = false;
        EXPECT_TRUE(test::waitFor(staff::withPrivilege(*d.session, *ask, Permission::voidTicket,
                                                       [&](const staff::PrivilegeGrant& g) -> QCoro::Task<> {
                                                           // The action must have a token of its own. If it
                                                           // were given the screen's, ending the grant would
                                                           // end the screen's elevation too.
                                                           ran = g.token() && *g.token() != screen;
                                                           EXPECT_EQ(readClocks(), 200) << "while the action runs";
                                                           return test::ready();
                                                       })));
        EXPECT_TRUE(ran);
        EXPECT_FALSE(d.session->canWithElevation(Permission::voidTicket)) << "the action's grant ended";
        EXPECT_EQ(readClocks(), 200) << "after the action";
        // The status alone would not prove it, as another token with the permission would also
        // give 200; the header shows that it is the screen's own.
        EXPECT_EQ(d.sent.back().headers.value("X-Action-Token"), screen);
    }
    ASSERT_TRUE(test::waitFor(d.session->elevations().elevate("1357", Permission::voidTicket)));
    const std::string taken = *d.session->heldElevationToken();
    // Does by hand what happens when a request takes the held token for itself. The screen's token
    // must step in at once for the reads that follow.
    d.session->clearHeldElevationToken();
    EXPECT_EQ(readClocks(), 200);
    EXPECT_EQ(d.sent.back().headers.value("X-Action-Token"), screen);
    d.session->elevations().restoreHeldElevationToken(taken); // its request never went out
    EXPECT_EQ(d.session->heldElevationToken(), taken);
    // Ending the newer elevation uncovers the one beneath it, so the held token goes back to the
    // screen's and not to none.
    d.session->endElevation(taken);
    EXPECT_EQ(d.session->heldElevationToken(), screen);

    // The screen's elevation ends when its area is left, and nothing comes back in its place.
    EXPECT_TRUE(d.session->elevations().leaveRoutesOutside({"/dashboard"}));
    EXPECT_FALSE(d.session->heldElevationToken());
    EXPECT_EQ(readClocks(), 403);
    EXPECT_EQ(d.sent.back().headers.value("X-Action-Token"), own);
}

TEST(StaffSessionElevation, TwoPermissionsNeedOneTokenCarryingBoth) {
    SessionDevice d;
    ASSERT_TRUE(d.login("1122"));
    EXPECT_TRUE(test::waitFor(d.session->elevations().elevateAll("1357", Permission::voidTicket, {Permission::refundOrder})));
    EXPECT_TRUE(d.session->canWithElevation(Permission::refundOrder));
    // All or nothing: Grace's role holds voidTicket, but the missing taxExempt refuses the whole
    // request.
    EXPECT_FALSE(test::waitFor(d.session->elevations().elevateAll("1357", Permission::voidTicket, {Permission::taxExempt})))
        << "the manager's role lacks one of them";
    // The refused attempt has not changed who elevated last; it is still Grace, from the first
    // call.
    EXPECT_EQ(d.session->elevations().lastElevatedStaffId(), d.store.count("SELECT id FROM staff WHERE name = 'Grace'"));
}

TEST(StaffSessionElevation, ATakenOverElevationEndsAloneAndWithPrivilegeEndsItsGrant) {
    SessionDevice d;
    ASSERT_TRUE(d.login("1122"));
    ASSERT_TRUE(test::waitFor(d.session->elevations().elevate("1357", Permission::voidTicket)));
    const std::string token = *d.session->elevations().lastElevationToken();
    d.session->endElevation(token); // what the client does for a takeover mark on that token
    EXPECT_TRUE(d.session->signedIn());
    EXPECT_FALSE(d.session->heldElevationToken());
    EXPECT_FALSE(d.session->canWithElevation(Permission::voidTicket));

    int asked = 0;
    // Counts how often a PIN is asked for, so the test can tell a grant by role from a grant by
    // elevation.
    staff::PrivilegeAsk ask = [&](Permission p, PermissionSet, QString) -> QCoro::Task<bool> {
        ++asked;
        return d.session->elevations().elevate("1357", p);
    };
    bool ran = false;
    EXPECT_TRUE(test::waitFor(staff::withPrivilege(*d.session, ask, Permission::accessAppointments,
                                                   [&](const staff::PrivilegeGrant& g) -> QCoro::Task<> {
                                                       // A grant without a token means the member's own
                                                       // role was enough, and the action still runs.
                                                       ran = !g.token();
                                                       return test::ready();
                                                   })));
    EXPECT_TRUE(ran);
    EXPECT_EQ(asked, 0) << "the role holds it: no PIN";
    std::optional<std::string> used;
    // The action notes its token and then returns a failed task. The exception passes through
    // withPrivilege to the caller unchanged, after the grant has been ended.
    EXPECT_THROW(test::waitFor(staff::withPrivilege(*d.session, ask, Permission::voidTicket,
                                                    [&](const staff::PrivilegeGrant& g) -> QCoro::Task<> {
                                                        used = g.token();
                                                        return test::failed(std::make_exception_ptr(
                                                            std::runtime_error("the action failed")));
                                                    })),
                 std::runtime_error);
    ASSERT_TRUE(used);
    EXPECT_FALSE(d.session->isLiveActionScope(*used)) << "a failed action still ends its grant";
    staff::PrivilegeAsk refuse = [](Permission, PermissionSet, QString) -> QCoro::Task<bool> { co_return false; };
    // A refusal is reported as false, not as an exception, so callers have to check the result to
    // know whether the action ran.
    EXPECT_FALSE(test::waitFor(staff::withPrivilege(*d.session, refuse, Permission::voidTicket,
                                                    [&](const staff::PrivilegeGrant&) -> QCoro::Task<> {
                                                        ADD_FAILURE() << "a refused PIN runs nothing";
                                                        return test::ready();
                                                    })));
}

// An elevated action run from a screen, as the device role switch runs the program's exit: a PIN
// that holds the permission grants it while the action runs, and the grant ends with the action,
// also when the action threw.
TEST(StaffSessionElevation, AnElevatedActionThatThrowsStillEndsItsGrant) {
    SessionDevice d;
    ASSERT_TRUE(d.login("1122"));
    // If the role held it, no PIN would be asked and the grant would have no token, so nothing
    // below would be tested.
    ASSERT_FALSE(d.session->canWithElevation(Permission::switchDeviceRole)) << "a stylist's role lacks it";
    staff::PrivilegeAsk ownerPin = [&d](Permission p, PermissionSet, QString) -> QCoro::Task<bool> {
        return d.session->elevations().elevate("2468", p);
    };
    // Fits askPrivilege to the shape runElevated expects, which passes only a permission and a
    // route. The session, the owner's PIN and an empty set of additional permissions are filled in
    // here.
    staff::PrivilegeElevation elevate = [&d, &ownerPin](Permission p, QString route) {
        return staff::askPrivilege(*d.session, ownerPin, p, PermissionSet(), std::move(route));
    };
    std::optional<std::string> used;
    bool grantedWhileRunning = false;
    staff::ElevatedAction exitFails = [&](staff::PrivilegeGrant g) -> QCoro::Task<> {
        used = g.token();
        // Has to be read inside the action, because by the time runElevated has thrown, the grant
        // is gone.
        grantedWhileRunning = d.session->canWithElevation(Permission::switchDeviceRole);
        return test::failed(std::make_exception_ptr(std::runtime_error("the exit failed")));
    };
    EXPECT_THROW(test::waitFor(staff::runElevated(false, elevate, Permission::switchDeviceRole, exitFails)),
                 std::runtime_error);
    ASSERT_TRUE(used);
    EXPECT_TRUE(grantedWhileRunning);
    EXPECT_FALSE(d.session->isLiveActionScope(*used));
    EXPECT_FALSE(d.session->canWithElevation(Permission::switchDeviceRole)) << "the grant ended with the action";
}

} // namespace
