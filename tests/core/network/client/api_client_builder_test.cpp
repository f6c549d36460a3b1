/*
 * Builds API clients for different device roles and checks which address they use, which
 * certificate they pin and what they do when the primary cannot be reached. A helper gathers the
 * inputs and replaces the network with a store's in-process pipeline, noting what the transport
 * factory is given. The inputs hold pointers into that helper, so it must outlive the clients
 * built from it. The last test uses real sockets instead, because it closes a relay client in the
 * middle of a handshake.
 */
#include "core/network/providers/api_client_builder.h"
#include "core/network/client_stack_fixture.h"
#include "core/network/silent_host.h"
#include "wait.h"


#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using device::DeviceRole;

namespace {

// Builds clients whose transport is the in-process pipeline of a store primary, recording the
// base address and pin each build chose.
struct Builder {
    test::StoreFixture primary;
    std::unique_ptr<db::AppDatabase> localDb = db::AppDatabase::inMemory(false);
    test::FakeStaffSession staff;
    SessionSafety safety;
    AuthorizationRecovery recovery;
    CertificateTicketRegistry registry;
    PrimaryEpochCache epochs;
    std::shared_ptr<InProcessTransport> transport;
    std::string base, pin;
    int switches = 0;

    ApiClientInputs inputs(DeviceRole role, std::optional<std::string> address) {
        ApiClientInputs in;
        in.role = role;
        in.primaryAddress = std::move(address);
        in.deviceId = "dev-secondary";
        in.ownCertFingerprint = "sha256:own";
        in.roster = &primary.fx.roster;
        in.keypair = &primary.fx.secondary.keypair;
        // Lets a client on the primary get its LAN session by a direct call instead of a handshake
        // over the network.
        in.localMint = [this](const std::string& id) { return primary.fx.lanAuth.mintSession(id).token; };
        in.staff = &staff;
        in.safety = &safety;
        in.recovery = &recovery;
        in.registry = &registry;
        in.epochs = &epochs;
        in.database = localDb.get();
        in.emergencySwitch = [this] { ++switches; };
        in.transport = [this](const std::string& b, PinGetter p) {
            base = b;
            // The getter is called during the build, so this is the pin valid at that moment.
            // "none" records that the getter had no pin to give.
            pin = p().value_or("none");
            // Kept so that a test can inject faults after building. A further build replaces it,
            // and a fault set on the earlier transport does not carry over.
            transport = std::make_shared<InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint);
            return transport;
        };
        // The store issued this token, so its guard accepts the writes that the tests send.
        staff.signIn(7, primary.staffToken, {test::kEdit});
        return in;
    }
};

} // namespace

TEST(ApiClientBuilder, BaseAddressAndPinFollowTheRole) {
    struct Case {
        const char* name;
        DeviceRole role;
        std::optional<std::string> address;
        std::optional<std::uint16_t> sandbox;
        std::string base, pin;
        bool loopback;
        // These two come last with defaults, so rows that use the standard port can leave them
        // out.
        std::uint16_t apiPort = kDefaultApiPort;
        std::optional<std::uint16_t> boundPort = std::nullopt;
    };
    Builder b;
    const std::string rosterPin = b.primary.fx.cert.fingerprint;
    // A running sandbox wins over the address: port 4711 on this host, but still with the roster's
    // pin and not counted as loopback. Otherwise a primary, or a secondary whose address is
    // missing or the text "null", talks to itself under its own fingerprint. For loopback the port
    // really bound wins over the configured one, so 5555 is used and not 9443.
    const std::vector<Case> cases{
        {"primary", DeviceRole::primary, std::string("10.0.0.5"), std::nullopt, "https://127.0.0.1:8080", "sha256:own", true},
        {"secondary with an address", DeviceRole::secondary, std::string("10.0.0.5"), std::nullopt, "https://10.0.0.5:8080", rosterPin, false},
        {"secondary with \"null\"", DeviceRole::secondary, std::string("null"), std::nullopt, "https://127.0.0.1:8080", "sha256:own", true},
        {"secondary with an empty address", DeviceRole::secondary, std::string(""), std::nullopt, "https://127.0.0.1:8080", "sha256:own", true},
        {"sandbox running", DeviceRole::secondary, std::string("10.0.0.5"), std::uint16_t(4711), "https://127.0.0.1:4711", rosterPin, false},
        {"secondary, configured port", DeviceRole::secondary, std::string("10.0.0.5"), std::nullopt, "https://10.0.0.5:9443", rosterPin, false, 9443},
        {"secondary without an address, configured port", DeviceRole::secondary, std::nullopt, std::nullopt, "https://127.0.0.1:9443", "sha256:own", true, 9443},
        {"primary bound elsewhere", DeviceRole::primary, std::nullopt, std::nullopt, "https://127.0.0.1:5555", "sha256:own", true, 9443, 5555},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApiClientInputs in = b.inputs(c.role, c.address);
        in.sandboxPort = c.sandbox;
        in.apiPort = c.apiPort;
        in.loopbackPort = c.boundPort;
        const ApiClientBundle bundle = buildApiClient(in);
        EXPECT_EQ(bundle.baseUrl, c.base);
        // The address reported to callers must be the one the transport was given, or logs and
        // requests would disagree.
        EXPECT_EQ(b.base, c.base);
        EXPECT_EQ(b.pin, c.pin);
        EXPECT_EQ(bundle.loopback, c.loopback);
    }
    // No roster fingerprint: pinned to what no certificate can match.
    b.primary.fx.prefs.remove("device_roster_cache");
    buildApiClient(b.inputs(DeviceRole::secondary, std::string("10.0.0.5")));
    EXPECT_EQ(b.pin, "sha256:unsynced");
}

TEST(ApiClientBuilder, BuiltClientCarriesEveryHeaderThroughTheWholeChain) {
    Builder b;
    const ApiClientBundle bundle = buildApiClient(b.inputs(DeviceRole::primary, std::nullopt));
    const ApiReply reply = test::waitFor(bundle.api->post("/api/tickets/3/notes", {{"text", "hi"}}));
    EXPECT_EQ(reply.status, 201) << reply.body;
    EXPECT_EQ(b.primary.count("idempotency_keys"), 1) << "the client gave the write a key";
    EXPECT_EQ(bundle.lanSessions->handshakes(), 0) << "a primary mints its own session";

    // The primary forgot its sessions (a restart): one new session, one retry, no write left open.
    b.primary.fx.lanAuth.evictDevicesNotIn({});
    EXPECT_EQ(test::waitFor(bundle.api->post("/api/tickets/3/notes", {{"text", "again"}})).status, 201);
    EXPECT_EQ(b.safety.writesInFlight(), 0u);
    // Two posts leave two keys although the second was sent twice: the retry added no key of its
    // own.
    EXPECT_EQ(b.primary.count("idempotency_keys"), 2);

    // The loopback client stores a write it cannot deliver, without switching roles.
    b.transport->inject = [](const ApiRequest&) { return std::optional(ApiErrorKind::connectionError); };
    test::expectApiError(bundle.api->post("/api/tickets/3/notes", {{"text", "later"}}));
    EXPECT_EQ(b.localDb->syncBuffer().countWhere(db::Where::all()), 1);
    EXPECT_EQ(b.switches, 0);

    // A secondary with a primary address switches.
    const ApiClientBundle secondary = buildApiClient(b.inputs(DeviceRole::secondary, std::string("10.0.0.5")));
    // The build above made a new transport, so the fault has to be set again.
    b.transport->inject = [](const ApiRequest&) { return std::optional(ApiErrorKind::connectionError); };
    // A failed read is enough to trigger the switch, and unlike a write it is not stored for
    // later.
    test::expectApiError(secondary.api->get("/api/tickets"));
    EXPECT_EQ(b.switches, 1);
    // In the emergency-buffer role the switch is not run again.
    const ApiClientBundle buffering = buildApiClient(b.inputs(DeviceRole::emergencyBuffer, std::string("10.0.0.5")));
    b.transport->inject = [](const ApiRequest&) { return std::optional(ApiErrorKind::connectionError); };
    test::expectApiError(buffering.api->post("/api/tickets/4/notes", {{"text", "x"}}));
    EXPECT_EQ(b.switches, 1);
    // One entry comes from the loopback client and one from this write. The secondary's failed
    // read in between added nothing.
    EXPECT_EQ(b.localDb->syncBuffer().countWhere(db::Where::all()), 2);
}

TEST(ApiClientBuilder, RelayClientPinsToTheRosterOnlyWithAnAddress) {
    Builder b;
    auto relay = buildObservabilityRelayClient(b.inputs(DeviceRole::secondary, std::string("10.0.0.9")));
    EXPECT_EQ(relay.baseUrl, "https://10.0.0.9:8080");
    EXPECT_EQ(b.pin, b.primary.fx.cert.fingerprint);
    // Without an address the relay client also falls back to loopback, but with no pin, whereas
    // the ordinary client would pin the device's own certificate there.
    relay = buildObservabilityRelayClient(b.inputs(DeviceRole::secondary, std::nullopt));
    EXPECT_EQ(relay.baseUrl, "https://127.0.0.1:8080");
    EXPECT_EQ(b.pin, "none") << "without an address every certificate is refused";
    ApiClientInputs configured = b.inputs(DeviceRole::secondary, std::string("10.0.0.9"));
    configured.apiPort = 9443;
    EXPECT_EQ(buildObservabilityRelayClient(configured).baseUrl, "https://10.0.0.9:9443");
}

TEST(ApiClientBuilder, ClosingTheRelayCancelsItsHandshakeInFlightAndEveryClient) {
    Builder b;
    test::SilentHost host("127.0.0.41");
    ASSERT_TRUE(host.listening);
    ApiClientInputs in = b.inputs(DeviceRole::secondary, std::string("127.0.0.41"));
    const std::string hungBase = "https://127.0.0.41:" + std::to_string(host.port());
    // The address the builder passes is ignored because it carries the standard port, while the
    // silent host listens on a port of its own. The pin getter is still handed on.
    in.transport = [hungBase](const std::string&, PinGetter pin) {
        return std::make_shared<QtHttpTransport>(hungBase, std::move(pin));
    };
    ApiClientBundle relay = buildObservabilityRelayClient(in);

    // The LAN handshake goes first and hangs on the silent host, well inside the 5 s connect limit.
    bool done = false;
    std::optional<ApiErrorKind> kind;
    // The client is passed by value so that the coroutine's frame keeps it alive while suspended.
    // The two references point to locals that the test reads once the call has ended.
    auto call = [](std::shared_ptr<ApiClient> api, bool& done, std::optional<ApiErrorKind>& kind) -> QCoro::Task<> {
        try {
            co_await api->get("/api/obs/log-requests");
        } catch (const ApiError& e) {
            kind = e.kind;
        } catch (const std::exception&) {
        }
        // Reached after a reply and after either kind of exception, so the wait below ends in each
        // case. An unexpected exception leaves kind empty, and the comparison then fails.
        done = true;
    };
    auto task = call(relay.api, done, kind);
    // Closing before the connection exists would prove nothing about a handshake in flight, so the
    // test first waits for the host to see it.
    ASSERT_TRUE(test::waitUntil([&] { return host.server->hasPendingConnections(); })) << "the handshake is under way";
    EXPECT_FALSE(done);
    relay.close();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(kind, ApiErrorKind::cancel) << "ended by the close, not by a limit";

    // The bundle's clients send separately, so closing must reach the handshake and plain-retry
    // clients as well as the main one.
    for (const auto& client : {relay.api, relay.handshake, relay.plainRetry}) {
        try {
            test::waitFor(client->get("/health"));
            ADD_FAILURE() << "a closed client sent a request";
        } catch (const ApiError& e) {
            EXPECT_EQ(e.kind, ApiErrorKind::cancel);
        }
    }
}
