/*
 * Checks that connect, send and receive limits end a request with the matching error kind and not
 * too early. Local servers stall in a chosen phase of a TLS exchange, and an in-process transport
 * imitates a slow send. A shared helper reduces each request to an error kind or status and the
 * time it took. The last tests apply the same limits to the LAN probe client and to the monitor
 * that polls a primary's health with it.
 */
#include "core/network/providers/api_client_builder.h"
#include "core/network/lan/primary_link.h"
#include "core/network/client_stack_fixture.h"
#include "core/network/server_fixture.h"
#include "core/network/silent_host.h"
#include "wait.h"

#include <QElapsedTimer>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace std::chrono_literals;

namespace {

// Completes the TLS handshake, then takes almost nothing more: a peer that never reads the body.
class StalledReader : public QTcpServer {
public:
    // Port 0 lets the system pick a free port, which callers read from serverPort(). Check
    // listening first, since the port means nothing if listen failed.
    explicit StalledReader(const DeviceCert& cert) : cert_(cert) { listening = listen(QHostAddress::LocalHost, 0); }
    bool listening = false;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        // The small receive buffer and the 1024-byte read limit set below work together: once both
        // are full, TCP stops the sender and a large body cannot drain.
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        socket->setLocalCertificate(QSslCertificate(QByteArray::fromStdString(cert_.certPem)));
        socket->setPrivateKey(QSslKey(QByteArray::fromStdString(cert_.keyPem), QSsl::Rsa));
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // The read limit waits for the encrypted signal so that it does not hold up the handshake,
        // which has to succeed for the send phase to begin.
        QObject::connect(socket, &QSslSocket::encrypted, socket, [socket] { socket->setReadBufferSize(1024); });
        socket->startServerEncryption();
    }

private:
    DeviceCert cert_;
};

struct Outcome {
    // Empty means that a reply arrived. When it is set, status keeps its 0.
    std::optional<ApiErrorKind> kind;
    int status = 0;
    qint64 elapsedMs = 0;
};

Outcome sendTimed(ApiClient& client, ApiRequest request) {
    Outcome out;
    QElapsedTimer timer;
    timer.start();
    try {
        // The wait is longer than the 90000 ms upper bound used below, so a slow request fails on
        // its measured time and not inside the wait. Exceptions other than ApiError go through to
        // the test.
        out.status = test::waitFor(client.send(std::move(request)), 120000).status;
    } catch (const ApiError& e) {
        out.kind = e.kind;
    }
    out.elapsedMs = timer.elapsed();
    return out;
}

} // namespace

TEST(ClientSendLimit, EachPhaseFailsWithItsOwnKindOverTls) {
    test::DeviceIdentity peer{"dev-peer"};
    const DeviceCert cert = peer.cert();
    StalledReader stalled(cert);
    ASSERT_TRUE(stalled.listening);
    // With a certificate this host can get through TLS, so a small request is sent in full and the
    // missing answer is what fails.
    test::SilentHost silent("127.0.0.44", &cert);
    ASSERT_TRUE(silent.listening);

    // The body has to be far larger than the socket buffers on both sides. A small one would fit
    // into them and count as sent although the peer reads nothing.
    const std::string large(32 * 1024 * 1024, 'x');
    struct Case {
        const char* name;
        std::string base;
        std::optional<std::chrono::milliseconds> send;
        std::chrono::milliseconds receive;
        // A pointer keeps the 32 MiB body from being copied into the rows, so the strings must
        // outlive the table.
        const std::string* body;
        ApiErrorKind expected;
        qint64 atLeastMs, atMostMs;
    };
    const std::string small = "hello";
    // The lower bounds lie slightly under the limits, such as 250 for 300 ms and 1100 for 1200 ms,
    // because coarse timers may fire a little early. In the last row the send limit is the shorter
    // one, so a receive timeout shows that it stopped counting once the body was out.
    const std::vector<Case> cases{
        {"a peer that never reads the body", "https://127.0.0.1:" + std::to_string(stalled.serverPort()), 300ms, 10s,
         &large, ApiErrorKind::sendTimeout, 250, 90000},
        {"without a send limit the receive limit ends the stall",
         "https://127.0.0.1:" + std::to_string(stalled.serverPort()), std::nullopt, 500ms, &large,
         ApiErrorKind::receiveTimeout, 450, 90000},
        {"sent in time, never answered", "https://127.0.0.44:" + std::to_string(silent.port()), 300ms, 1200ms, &small,
         ApiErrorKind::receiveTimeout, 1100, 90000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limits are given in the order connect, receive, send. Swapping the last two would
        // still compile and would end the stall with the wrong kind.
        ApiClient client(QtHttpTransport::acceptingAnyCertificate(c.base), {}, ClientLimits{5s, c.receive, c.send});
        const Outcome out = sendTimed(client, ApiClient::make("POST", "/api/echo", nlohmann::ordered_json(*c.body)));
        EXPECT_EQ(out.kind, c.expected) << (out.kind ? apiErrorKindName(*out.kind) : "a reply");
        // The kind tells which limit ended the request; preparing 32 MiB takes its own time on a
        // loaded machine (half a minute in a debug build under heavy load), so the upper bound only
        // catches a request that hangs.
        EXPECT_GE(out.elapsedMs, c.atLeastMs);
        EXPECT_LE(out.elapsedMs, c.atMostMs);
    }
}

TEST(ClientSendLimit, ARequestSentInTimeIsAnswered) {
    test::PrimaryFixture fx;
    const auto port = fx.serve();
    ApiClient client(QtHttpTransport::acceptingAnyCertificate("https://127.0.0.1:" + std::to_string(port)), {},
                     ClientLimits{5s, 10s, 2s});
    ApiRequest request = ApiClient::make("POST", "/api/echo", nlohmann::ordered_json(std::string(300 * 1024, 'y')));
    request.headers.set("Authorization", "Bearer " + fx.sessionFor("dev-secondary").token);
    const Outcome out = sendTimed(client, request);
    EXPECT_FALSE(out.kind);
    EXPECT_EQ(out.status, 200);
    // One handler call for one reply shows that the request was not sent twice.
    EXPECT_EQ(fx.handlerCalls.load(), 1);
}

TEST(ClientSendLimit, InProcessSendingHonoursTheLimitOfEachRequest) {
    test::PrimaryFixture fx;
    auto transport = std::make_shared<InProcessTransport>(fx.pipeline(), fx.cert.fingerprint);
    // Imitates 200 ms of sending without a socket, so the result depends on the limits and not on
    // buffer sizes.
    transport->sendDuration = [](const ApiRequest&) { return 200ms; };
    ApiClient client(transport, {}, kRelayLimits);
    ApiRequest request = ApiClient::make("POST", "/api/echo", nlohmann::ordered_json{{"a", 1}});
    request.headers.set("Authorization", "Bearer " + fx.sessionFor("dev-secondary").token);

    // Within the client's 60 s: delivered after the time it took to send.
    Outcome out = sendTimed(client, request);
    EXPECT_EQ(out.status, 200);
    EXPECT_GE(out.elapsedMs, 180);
    // A tighter limit on the request itself: fails at that limit, and the server never sees it.
    request.sendTimeout = 50ms;
    // sendTimed takes its request by value, so the same one can be sent again with the new limit.
    // 50 ms is shorter than the 200 ms of sending, so it runs out first.
    out = sendTimed(client, request);
    EXPECT_EQ(out.kind, ApiErrorKind::sendTimeout);
    // Still the one call from the first delivery.
    EXPECT_EQ(fx.handlerCalls.load(), 1);
}

TEST(LanProbeClient, TakesWholeAddressesAcceptsAnyCertificateAndBoundsConnecting) {
    test::PrimaryFixture fx;
    const auto port = fx.serve();
    // The client is made without a base address, so the requests carry the whole URL in place of a
    // path.
    auto probe = makeLanProbeClient();
    const ApiReply health = test::waitFor(probe->get("https://127.0.0.1:" + std::to_string(port) + "/health"));
    EXPECT_EQ(health.json()["status"], "ok") << "a self-signed primary is probed without a pin";

    // A host that takes the connection and never completes the handshake: the 3 s connect limit.
    test::SilentHost hung("127.0.0.45");
    ASSERT_TRUE(hung.listening);
    const Outcome out = sendTimed(*probe, ApiClient::make("GET", "https://127.0.0.45:" + std::to_string(hung.port()) + "/health",
                                                          std::nullopt));
    EXPECT_EQ(out.kind, ApiErrorKind::connectionTimeout);
    EXPECT_EQ(probe->limits().connect, 3000ms);
    EXPECT_GE(out.elapsedMs, 2800) << "the connect limit, not something sooner, ended it";
}

TEST(LanProbeClient, TheLinkWatchProbesTheApiPortWithinItsProbeLimit) {
    auto scripted = std::make_shared<test::ScriptedTransport>();
    scripted->script = [](const ApiRequest&) { return test::jsonReply(200, {{"settingsRevision", "r7"}}); };
    auto client = std::make_shared<ApiClient>(scripted, Headers{}, kLanProbeLimits);

    PrimaryConnectionMonitor::Options o;
    // An hour keeps the monitor's own timer from adding probes during the test, so the counts
    // below depend on the explicit ticks.
    o.interval = 1h;
    o.probeLimit = 250ms;
    o.primaryAddress = [] { return std::optional<std::string>("10.1.2.3"); };
    o.probeClient = [client] { return client; };
    auto log = std::make_shared<PrimaryHealthLog>();
    PrimaryConnectionMonitor monitor([] { return device::DeviceRole::secondary; }, o, log);
    monitor.start();
    test::waitFor(monitor.tick());

    ASSERT_EQ(scripted->sent.size(), 1u);
    const ApiRequest& sent = scripted->sent[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, "https://10.1.2.3:8080/health");
    // The connect limit comes from the client's own limits, while the 250 ms probe limit covers
    // sending and receiving.
    EXPECT_EQ(sent.connectTimeout, 3000ms);
    EXPECT_EQ(sent.sendTimeout, 250ms);
    EXPECT_EQ(sent.receiveTimeout, 250ms);
    ASSERT_TRUE(log->last());
    EXPECT_EQ(log->last()->settingsRevision, "r7");

    // These addresses give an empty result before anything is sent, which the unchanged count of 1
    // confirms.
    for (const auto& unusable : {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("null")})
        EXPECT_FALSE(test::waitFor(probePrimaryHealth(client, unusable, kDefaultApiPort, 250ms)));
    EXPECT_EQ(scripted->sent.size(), 1u) << "no address, no probe";

    o.apiPort = 9443;
    // The changed port is given to a new monitor, because the first one received its options when
    // it was built. The script and its record are shared, so this probe is the second entry.
    PrimaryConnectionMonitor configured([] { return device::DeviceRole::secondary; }, o, log);
    configured.start();
    test::waitFor(configured.tick());
    ASSERT_EQ(scripted->sent.size(), 2u);
    EXPECT_EQ(scripted->sent[1].path, "https://10.1.2.3:9443/health") << "the configured port";
}
