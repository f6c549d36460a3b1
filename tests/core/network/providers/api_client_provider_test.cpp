/*
 * Checks when the client providers build a new HTTP client, which base address they choose and
 * what becomes of the old client. A change of role, stored address or sandbox port, or an explicit
 * invalidate, drops the current build; the next client() call makes the new one, and requests
 * still running on the old one end with ApiErrorKind::cancel. Most tests run against a primary in
 * the same process through injected transports, while the last two talk to a real local server.
 * Builds are told apart by builds(), by client pointers and by the recorded base addresses.
 */
#include "core/network/providers/api_client_provider.h"
#include "core/network/client_stack_fixture.h"
#include "core/network/http/async_route.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace std::chrono_literals;
using device::DeviceRole;

namespace {

// Sees each request between the LAN session and the emergency buffer interceptors.
struct RecordingInterceptor : Interceptor {
    // One entry per request: the path, then " lan" if an Authorization header is already set and "
    // key" if an Idempotency-Key is. The suffixes thus show which interceptors ran before this
    // one.
    std::vector<std::string> seen;
    QCoro::Task<> onRequest(ApiRequest& r) override {
        seen.push_back(r.path + (r.headers.has("Authorization") ? " lan" : "") +
                       (r.headers.has("Idempotency-Key") ? " key" : ""));
        co_return;
    }
};

// The providers of a device whose clients reach a store primary in process; each build records the
// base address it chose.
struct Providers {
    // Members are destroyed in reverse order, so providers goes first, while the preferences,
    // notifiers, database and primary that its wiring points to still exist.
    test::StoreFixture primary;
    std::unique_ptr<db::AppDatabase> localDb = db::AppDatabase::inMemory(false);
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<device::DeviceRoleNotifier> roles;
    std::unique_ptr<device::PrimaryAddressProvider> address;
    std::vector<std::string> bases;
    std::shared_ptr<InProcessTransport> transport;
    // Runs on each transport as it is made, so a test has to set it before the client() call that
    // builds.
    std::function<void(InProcessTransport&)> prepare;
    std::vector<std::shared_ptr<RecordingInterceptor>> observers;
    std::unique_ptr<NetworkProviders> providers;

    // The preferences are filled before the notifiers are made from them, so the first build
    // already sees the given role and address. The lambdas below capture this, so the object must
    // stay where it was constructed.
    explicit Providers(DeviceRole role = DeviceRole::primary, std::string storedAddress = "0.0.0.0") {
        prefs.set("device_role", device::deviceRoleName(role));
        prefs.set("primary_device_ip", storedAddress);
        roles = std::make_unique<device::DeviceRoleNotifier>(prefs);
        address = std::make_unique<device::PrimaryAddressProvider>(prefs);
        NetworkProviders::Wiring w;
        w.roles = roles.get();
        w.primaryAddress = address.get();
        w.ownCertFingerprint = primary.fx.cert.fingerprint;
        w.inputs.deviceId = "dev-secondary";
        w.inputs.roster = &primary.fx.roster;
        w.inputs.keypair = &primary.fx.secondary.keypair;
        w.inputs.localMint = [this](const std::string& id) { return primary.fx.lanAuth.mintSession(id).token; };
        w.inputs.database = localDb.get();
        // The base address is recorded but not dialled: whatever it says, requests go to the
        // in-process pipeline. The pin getter is ignored here, and the transport presents the
        // primary's own fingerprint.
        w.inputs.transport = [this](const std::string& base, PinGetter) {
            bases.push_back(base);
            transport = std::make_shared<InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint);
            if (prepare)
                prepare(*transport);
            return transport;
        };
        // Probe clients get a plain transport that skips prepare, so a failure injected into the
        // main client does not reach them.
        w.inputs.probeClients = [this](const std::string&) {
            return std::make_shared<ApiClient>(
                std::make_shared<InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint));
        };
        // A new recorder for each call, kept in observers so that a test can tell which build a
        // request went through.
        w.observability = [this] {
            observers.push_back(std::make_shared<RecordingInterceptor>());
            return observers.back();
        };
        providers = std::make_unique<NetworkProviders>(std::move(w));
    }
    ApiClientProvider& api() { return providers->apiClientProvider(); }
};

// Returns nothing when the request got a reply. Exceptions other than ApiError pass through to the
// test.
std::optional<ApiErrorKind> failureOf(QCoro::Task<ApiReply> task) {
    try {
        test::waitFor(std::move(task));
    } catch (const ApiError& e) {
        return e.kind;
    }
    return std::nullopt;
}

// The status the peer answered, whether the client passed it on as a reply or an error.
int statusOf(QCoro::Task<ApiReply> task) {
    try {
        return test::waitFor(std::move(task)).status;
    } catch (const ApiError& e) {
        // 0 means that the request failed without the peer answering at all.
        return e.reply ? e.reply->status : 0;
    }
}

} // namespace

namespace {
// The flags are the test's own, which outlive the request: the test waits for it to end.
QCoro::Task<HttpResponse> slowUntilReleased(std::atomic<bool>* released, std::atomic<bool>* ended) {
    // Held until the test has seen the client give up: only a cancel can end the request.
    while (!*released) {
        // Awaiting a short timer hands control back to the event loop between looks at the flag; a
        // blocking sleep would stall the loop.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(std::chrono::milliseconds(5));
        co_await timer;
    }
    *ended = true;
    co_return HttpResponse::json(200, [] { return nlohmann::ordered_json{{"late", true}}; }());
}
} // namespace

TEST(ApiClientProvider, RebuildsOnEachWatchedChangeAndOnlyThen) {
    Providers p;
    // One change, whether it must cause a build, and the base address expected afterwards. The
    // steps run on one provider, each starting from the state the one before left, so their order
    // matters.
    struct Step {
        const char* name;
        std::function<void(Providers&)> change;
        bool rebuilds;
        std::string base;
    };
    const std::vector<Step> steps{
        {"secondary with a primary address", [](Providers& p) { p.roles->switchToSecondary("10.0.0.5"); p.address->invalidate(); },
         true, "https://10.0.0.5:8080"},
        {"another address stored", [](Providers& p) { p.prefs.set("primary_device_ip", "10.0.0.6"); p.address->invalidate(); },
         true, "https://10.0.0.6:8080"},
        {"address read again, unchanged", [](Providers& p) { p.address->invalidate(); }, false, "https://10.0.0.6:8080"},
        {"switch to the role already held", [](Providers& p) { p.roles->switchToSecondary("10.0.0.6"); }, false,
         "https://10.0.0.6:8080"},
        {"guided tour sandbox starts", [](Providers& p) { p.api().setSandboxPort(4711); }, true, "https://127.0.0.1:4711"},
        {"sandbox port unchanged", [](Providers& p) { p.api().setSandboxPort(4711); }, false, "https://127.0.0.1:4711"},
        {"sandbox ends", [](Providers& p) { p.api().setSandboxPort(std::nullopt); }, true, "https://10.0.0.6:8080"},
        {"emergency buffer", [](Providers& p) { p.roles->enterEmergencyBuffer(); }, true, "https://10.0.0.6:8080"},
        {"invalidated", [](Providers& p) { p.api().invalidate(); }, true, "https://10.0.0.6:8080"},
        {"back to primary", [](Providers& p) { p.roles->switchToPrimary(); p.address->invalidate(); }, true,
         "https://127.0.0.1:8080"},
    };
    std::shared_ptr<ApiClient> current = p.api().client();
    EXPECT_EQ(p.api().bundle().baseUrl, "https://127.0.0.1:8080");
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const int builds = p.api().builds();
        // A copy taken before the change, since the provider's own bundle is replaced by the
        // rebuild and the old clients must still be reachable to prove they are closed.
        const ApiClientBundle old = p.api().bundle();
        s.change(p);
        std::shared_ptr<ApiClient> next = p.api().client();
        EXPECT_EQ(p.api().bundle().baseUrl, s.base);
        EXPECT_EQ(p.api().builds(), builds + (s.rebuilds ? 1 : 0));
        // The pointer comparison is reliable because current keeps the old client alive, so a new
        // one cannot land at the same address.
        EXPECT_EQ(next != current, s.rebuilds);
        if (s.rebuilds) {
            for (const auto& closed : {old.api, old.handshake, old.plainRetry})
                EXPECT_EQ(failureOf(closed->get("/health")), ApiErrorKind::cancel) << "the old build is closed whole";
            EXPECT_NE(p.api().bundle().lanSessions, old.lanSessions) << "no LAN session carried over";
        } else {
            EXPECT_EQ(failureOf(current->get("/health")), std::nullopt) << "a client kept is still open";
        }
        current = next;
    }
    EXPECT_EQ(p.bases.back(), "https://127.0.0.1:8080");
}

TEST(ApiClientProvider, ARequestInFlightEndsCancelledWhenTheRoleChanges) {
    Providers p;
    // Each send takes 300 ms, which leaves the request pending while the role changes below.
    p.prepare = [](InProcessTransport& t) { t.sendDuration = [](const ApiRequest&) { return 300ms; }; };
    std::shared_ptr<ApiClient> first = p.api().client();
    std::optional<ApiErrorKind> kind;
    bool done = false;
    // The client is taken by value so that the coroutine's frame owns it after first is reset. The
    // two references point at locals that live until the wait below is over.
    auto call = [](std::shared_ptr<ApiClient> c, std::optional<ApiErrorKind>& kind, bool& done) -> QCoro::Task<> {
        try {
            co_await c->get("/health");
        } catch (const ApiError& e) {
            kind = e.kind;
        }
        done = true;
    };
    auto running = call(first, kind, done);
    first.reset();   // only the provider and the request itself hold the client now
    p.roles->switchToSecondary("10.0.0.5");
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(kind, ApiErrorKind::cancel);

    // The new client answers, through the whole chain with a fresh observability interceptor.
    EXPECT_EQ(statusOf(p.api().client()->post("/api/tickets/3/notes", {{"text", "hi"}})), 401)
        << "reached the primary (no staff token in this wiring)";
    ASSERT_EQ(p.observers.size(), 2u) << "one observability interceptor per build";
    EXPECT_EQ(p.observers[0]->seen, std::vector<std::string>{"/health lan"});
    ASSERT_EQ(p.observers[1]->seen.size(), 1u);
    EXPECT_EQ(p.observers[1]->seen.front(), "/api/tickets/3/notes lan")
        << "third in the chain: after the LAN session, before the idempotency key";
}

TEST(ApiClientProvider, ASuccessfulPinRebootstrapRebuildsTheClient) {
    Providers p(DeviceRole::secondary, "10.0.0.5");
    // The primary presents a certificate the cached pin does not name.
    p.prepare = [](InProcessTransport& t) {
        // Fails every send on the main transport with a certificate error. The probe clients do
        // not get this hook, so fetching the fresh pin can still succeed.
        t.inject = [](const ApiRequest&) { return std::optional(ApiErrorKind::badCertificate); };
    };
    std::shared_ptr<ApiClient> first = p.api().client();
    // The caller still sees the certificate error although the pin is refreshed: the rebuild
    // serves later requests, and this write is kept in the local buffer.
    EXPECT_EQ(failureOf(first->post("/api/tickets/3/notes", {{"text", "hi"}})), ApiErrorKind::badCertificate);
    EXPECT_EQ(p.localDb->syncBuffer().countWhere(db::Where::all()), 1) << "the write waits in the buffer";
    EXPECT_EQ(p.roles->role(), DeviceRole::secondary) << "a refreshed pin is no reason to switch roles";
    EXPECT_NE(p.api().client(), first);
    EXPECT_EQ(p.api().builds(), 2);
    EXPECT_EQ(failureOf(first->get("/health")), ApiErrorKind::cancel);
}

TEST(ObsLanDioProvider, PinsToTheRosterOnlyWithAnAddressAndFollowsTheAddress) {
    test::PrimaryFixture fx;
    const auto port = fx.serve();
    device::InMemoryDevicePreferences prefs;
    prefs.set("device_role", "secondary");
    device::DeviceRoleNotifier roles(prefs);
    device::PrimaryAddressProvider address(prefs);
    ApiClientInputs in;
    in.deviceId = fx.secondary.id;
    in.roster = &fx.roster;
    in.keypair = &fx.secondary.keypair;
    std::vector<std::string> bases;
    // Every build reaches the test server, with the pin getter the build chose.
    in.transport = [&](const std::string& base, PinGetter pin) {
        bases.push_back(base);
        // Dials the test server's real port instead of the base, so the result depends on the pin
        // alone and bases shows what the provider would have dialled.
        return std::make_shared<QtHttpTransport>("https://127.0.0.1:" + std::to_string(port), std::move(pin));
    };
    ObsLanDioProvider relay(in, roles, address);

    EXPECT_EQ(failureOf(relay.client()->get("/health")), ApiErrorKind::badCertificate)
        << "no stored address: every certificate refused";
    EXPECT_EQ(bases.back(), "https://127.0.0.1:8080");

    prefs.set("primary_device_ip", "127.0.0.1");
    address.invalidate();
    // Invalidating the address does not build by itself; the count stays at 1 until client() is
    // called on the next line.
    EXPECT_EQ(relay.builds(), 1) << "built lazily";
    EXPECT_EQ(test::waitFor(relay.client()->get("/health")).json()["status"], "ok") << "pinned to the roster's primary";
    EXPECT_EQ(relay.builds(), 2);
    roles.enterEmergencyBuffer();
    EXPECT_EQ(failureOf(relay.client()->get("/health")), std::nullopt);
    EXPECT_EQ(relay.builds(), 3) << "a role change rebuilds the relay";
}

TEST(ApiClientProvider, TheServingDeviceReachesItsOwnServerAndDropsItOnARoleChange) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "");
    test::TempDir dir;
    db::AppDatabase database({dir.file("glimmerpad.db"), true});
    test::waitFor(database.open());
    ApiServerOptions options;
    options.dataDirectory = dir.path();
    options.settings.bindAddress = "127.0.0.1";
    // Port 0 lets the system pick a free port, so the test reads the real one from boundPort()
    // later.
    options.settings.port = 0;
    // The flags are declared before host and so outlive the server whose route writes to them.
    std::atomic<bool> slowStarted{false};
    std::atomic<bool> slowReleased{false};
    std::atomic<bool> slowEnded{false};
    options.extraRoutes.push_back([&slowStarted, &slowReleased, &slowEnded](Router& r) {
        // This lambda is no coroutine itself: it sets the flag and returns the task of
        // slowUntilReleased, which receives the pointers as arguments. Its captures are therefore
        // not needed once the handler is suspended.
        getAsync(r, "/api/slow", [&slowStarted, &slowReleased, &slowEnded](HttpRequest&) -> QCoro::Task<HttpResponse> {
            slowStarted = true;
            return slowUntilReleased(&slowReleased, &slowEnded);
        });
    });
    auto host = serveApiOnStart(database, options);
    device::InMemoryDevicePreferences prefs;
    device::DeviceRoleNotifier roles(prefs);
    device::PrimaryAddressProvider address(prefs);
    NetworkProviders providers(servingDeviceWiring(*host, roles, address));
    ApiClientProvider& api = providers.apiClientProvider();

    const auto health = test::waitFor(api.client()->get("/health")).json();
    EXPECT_EQ(health["status"], "ok");
    EXPECT_EQ(health["deviceId"], host->deviceId()) << "the client talks to this device's own server";
    EXPECT_EQ(providers.primaryOwnCertFingerprint(), host->cert().fingerprint);

    bool done = false;
    std::optional<ApiErrorKind> kind;
    auto slow = [](std::shared_ptr<ApiClient> c, std::optional<ApiErrorKind>& kind, bool& done) -> QCoro::Task<> {
        try {
            co_await c->get("/api/slow");
        } catch (const ApiError& e) {
            kind = e.kind;
        }
        done = true;
    };
    auto running = slow(api.client(), kind, done);
    // Waits until the handler has begun, so that the cancel hits a request the server is already
    // working on and not one still being sent.
    ASSERT_TRUE(test::waitUntil([&] { return slowStarted.load(); })) << "the request reached the server";
    EXPECT_FALSE(done);
    roles.switchToSecondary("10.255.255.1");
    address.invalidate();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(kind, ApiErrorKind::cancel) << "cancelled, not answered";
    // The handler is still held at this point, so the client's request can have ended only by the
    // cancel.
    EXPECT_FALSE(slowEnded.load());
    slowReleased = true;   // the server's side ends too, so nothing outlives the test
    EXPECT_TRUE(test::waitUntil([&] { return slowEnded.load(); }));
    EXPECT_EQ(api.bundle().baseUrl, "https://10.255.255.1:" + std::to_string(*host->server().boundPort()))
        << "the primary is reached on the store's API port (here the one this server was given)";
    // The provider is invalidated before the server goes, because providers itself stays in scope
    // after host.reset().
    providers.apiClientProvider().invalidate();
    host.reset();
}
