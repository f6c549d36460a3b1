#include "core/network/client/api_client.h"
#include "core/network/http/async_route.h"
#include "core/network/server_fixture.h"
#include "core/network/tls_client.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QCoroTimer>

#include <thread>

using namespace glimmerpad;
using namespace std::chrono_literals;

namespace {

// The status the program's own client reads for a request; 0 when it read no reply at all.
QCoro::Task<int> statusRead(std::shared_ptr<network::HttpTransport> transport, network::ApiRequest request) {
    // Both parameters are taken by value, so they live in the coroutine frame across the co_await.
    // A refusal may surface as an ApiError that carries a reply; its status is returned like a
    // normal one, which keeps a 413 that was read apart from a connection that broke first.
    try {
        const network::ApiReply reply = co_await transport->send(request);
        co_return reply.status;
    } catch (const network::ApiError& e) {
        co_return e.reply ? e.reply->status : 0;
    }
}

// Content-Length is the body's true size, so several of these requests can be joined in one write
// and the server can still tell where each one ends: a body of "12345" declares 5.
std::string post(const std::string& path, const std::string& body, const std::string& token, bool close = false) {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           (close ? "Connection: close\r\n" : "") + "\r\n" + body;
}

} // namespace

TEST(HttpsTransport, ServesHealthOverTlsAndRepliesInRequestOrder) {
    test::PrimaryFixture fx;
    const auto port = fx.serve();
    test::RawTlsClient client;
    ASSERT_TRUE(client.connect(port));
    const std::string token = fx.sessionFor("dev-secondary").token;
    // Three pipelined requests in one write: replies must come back in the same order.
    client.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n" + post("/api/echo", "12345", token) +
                post("/api/echo", "1", token));
    const std::string replies = client.readReplies(3);
    // The echo bodies are five bytes and one byte long so that their replies differ. The positions
    // in the joined text then give the order; npos is ruled out first because it compares greater
    // than every real position.
    const size_t health = replies.find(R"("status":"ok")");
    const size_t five = replies.find(R"({"length":5})");
    const size_t one = replies.find(R"({"length":1})");
    ASSERT_NE(health, std::string::npos) << replies;
    ASSERT_NE(five, std::string::npos) << replies;
    ASSERT_NE(one, std::string::npos) << replies;
    EXPECT_LT(health, five);
    EXPECT_LT(five, one);
}

TEST(HttpsTransport, OffersOnlyForwardSecretAuthenticatedSuites) {
    test::PrimaryFixture fx;
    const auto port = fx.serve();
    // A null suite keeps the client's default list. Otherwise the offer holds exactly one suite,
    // so a TLS 1.2 handshake that succeeds must have used it. The isNull check matters for the
    // refused rows: a name the local library does not know would otherwise look like a refusal by
    // the server.
    const auto offering = [](QSsl::SslProtocol protocol, const char* suite) {
        QSslConfiguration offer = QSslConfiguration::defaultConfiguration();
        offer.setProtocol(protocol);
        if (suite) {
            const QSslCipher cipher(QString::fromLatin1(suite));
            EXPECT_FALSE(cipher.isNull()) << suite << " is not a suite this client knows";
            offer.setCiphers(QList<QSslCipher>{cipher});
        }
        return offer;
    };
    struct Case {
        const char* name;
        QSsl::SslProtocol protocol;
        const char* suite; // none: the client's defaults
        bool served;
    };
    // The refused rows each lack at least one property: static RSA key exchange gives no forward
    // secrecy, and CBC suites are not authenticated encryption. AES128-GCM-SHA256 fails on the
    // first alone, the two ECDHE rows with CBC on the second alone, and AES256-SHA256 on both.
    const Case cases[] = {
        {"a default client", QSsl::SecureProtocols, nullptr, true},
        {"TLS 1.3", QSsl::TlsV1_3, nullptr, true},
        {"TLS 1.2 with ECDHE and GCM", QSsl::TlsV1_2, "ECDHE-RSA-AES128-GCM-SHA256", true},
        {"TLS 1.2 with a static RSA key exchange", QSsl::TlsV1_2, "AES128-GCM-SHA256", false},
        {"TLS 1.2 with RSA and CBC", QSsl::TlsV1_2, "AES256-SHA256", false},
        {"TLS 1.2 with ECDHE and CBC", QSsl::TlsV1_2, "ECDHE-RSA-AES128-SHA", false},
        {"TLS 1.2 with ECDHE and CBC-SHA384", QSsl::TlsV1_2, "ECDHE-RSA-AES256-SHA384", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RawTlsClient client;
        ASSERT_EQ(client.connect(port, offering(c.protocol, c.suite)), c.served);
        // A refused offer leaves no session to send a request on, so the row ends with the failed
        // handshake.
        if (!c.served)
            continue;
        client.send("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_NE(client.readReplies(1).find(R"("status":"ok")"), std::string::npos);
    }
}

TEST(HttpsTransport, RefusesOversizedRequestsBeforeAnyHandler) {
    test::PrimaryFixture fx;
    network::ServerLimits limits;
    // A small limit makes the edge cheap to test: 1025 bytes are refused in the first row and 1024
    // pass at the end.
    limits.bodyLimit = 1024;
    const auto port = fx.serve(limits);
    const std::string token = fx.sessionFor("dev-secondary").token;

    struct Case {
        const char* name;
        std::string bytes;
        const char* code;
    };
    // The second row sends no body and no token, so its 413 shows that the declared length is
    // enough and is judged before LAN authentication. The chunked row declares no total: its one
    // chunk is hexadecimal 800, 2048 bytes, so the excess shows only as the body is read. The
    // header row pads with 17408 bytes against a bound of 16384.
    const Case cases[] = {
        {"body over the limit", post("/api/echo", std::string(1025, 'x'), token), "body_too_large"},
        {"declared length over the limit, nothing sent",
         "POST /api/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5000000\r\n\r\n", "body_too_large"},
        {"headers over 16 KiB", "GET /health HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(17 * 1024, 'a') + "\r\n\r\n",
         "headers_too_large"},
        {"chunked body over the limit",
         "POST /api/echo HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
             "\r\nTransfer-Encoding: chunked\r\n\r\n800\r\n" + std::string(0x800, 'y') + "\r\n0\r\n\r\n",
         "body_too_large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RawTlsClient client;
        ASSERT_TRUE(client.connect(port));
        client.send(c.bytes);
        const std::string reply = client.readReplies(1);
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // status line and not a later occurrence.
        EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply;
        EXPECT_NE(reply.find(std::string(R"({"error":")") + c.code + "\"}"), std::string::npos) << reply;
        EXPECT_TRUE(client.closedWithin(2000));
    }
    // This has to be read before the accepted request below, whose handler raises the same
    // counter.
    EXPECT_EQ(fx.handlerCalls.load(), 0) << "no handler saw an oversized request";

    test::RawTlsClient ok;
    ASSERT_TRUE(ok.connect(port));
    ok.send(post("/api/echo", std::string(1024, 'x'), token));
    EXPECT_NE(ok.readReplies(1).find(R"({"length":1024})"), std::string::npos) << "a body at the limit passes";
}

TEST(HttpsTransport, TheMediaAndMenuScanRoutesTakeLargerBodiesThanEveryOtherRoute) {
    // The database is declared before the fixture so that it is destroyed after it. The fixture's
    // destructor stops the server and joins the store thread, and until then a handler may still
    // use the raw pointer stored in fx.database.
    auto database = db::AppDatabase::inMemory();
    test::PrimaryFixture fx;
    fx.database = database.get();
    fx.cloudBridges.emplace(); // no cloud link: an upload that passes the transport is answered not_onboarded
    const auto port = fx.serve();
    const std::string token = fx.sessionFor("dev-secondary").token;
    const std::string manager = fx.tokens.mint({network::Permission::accessSettings}, true, 7, 3600s).token;
    // The declared length equals the number of bytes sent, so what separates one upload from the
    // next is size alone and not a malformed request.
    const auto upload = [&](size_t bytes) {
        return "POST /api/store-settings/media?kind=logo HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
               "\r\nX-Action-Token: " + manager + "\r\nContent-Type: image/png\r\nContent-Length: " +
               std::to_string(bytes) + "\r\n\r\n" + std::string(bytes, 'p');
    };
    constexpr size_t MiB = 1024 * 1024;

    struct Case {
        const char* name;
        std::string bytes;
        const char* answer;
    };
    // The rows come in pairs, exactly at a route's limit and one byte past it: 1048576 bytes to
    // the echo route pass and 1048577 do not, and the same step is taken at 2 MiB and 8 MiB.
    // Raising one limit for the whole server would break the second row.
    const Case cases[] = {
        {"1 MiB to another route", post("/api/echo", std::string(MiB, 'x'), token), R"({"length":1048576})"},
        {"one byte more to another route", post("/api/echo", std::string(MiB + 1, 'x'), token),
         R"({"error":"body_too_large"})"},
        {"2 MiB to the media route", upload(2 * MiB), R"({"code":"not_onboarded"})"},
        {"one byte more to the media route", upload(2 * MiB + 1), R"({"error":"body_too_large"})"},
        {"8 MiB of photo to the menu scan", post("/api/menu-scan", std::string(8 * MiB, 'x'), token),
         R"({"code":"not_onboarded"})"},
        {"one byte more to the menu scan", post("/api/menu-scan", std::string(8 * MiB + 1, 'x'), token),
         R"({"error":"body_too_large"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RawTlsClient client;
        ASSERT_TRUE(client.connect(port));
        client.send(c.bytes);
        const std::string reply = client.readReplies(1);
        EXPECT_NE(reply.find(c.answer), std::string::npos) << reply.substr(0, 300);
        // The status is pinned for the refusals only; the other rows are recognised by their body.
        if (std::string(c.answer).find("body_too_large") != std::string::npos) {
            EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply.substr(0, 300);
        }
    }
}

// A device still sending its body when it is refused reads the refusal: the listener drops the rest
// of the body before it closes, so the close does not reset the connection under the reply.
TEST(HttpsTransport, EveryOversizedUploadIsAnsweredItsRefusal) {
    auto database = db::AppDatabase::inMemory();
    test::PrimaryFixture fx;
    fx.database = database.get();
    fx.cloudBridges.emplace();
    const auto port = fx.serve();
    const std::string token = fx.sessionFor("dev-secondary").token;
    const std::string manager = fx.tokens.mint({network::Permission::accessSettings}, true, 7, 3600s).token;
    // This is 3145728 bytes, one MiB more than the media route takes. The declared length is over
    // the limit from the start, so the refusal can be sent while the body is still on its way.
    constexpr size_t bytes = 3 * 1024 * 1024;

    // The program's own client, as the store information page uploads a logo.
    auto transport = network::QtHttpTransport::acceptingAnyCertificate("https://127.0.0.1:" + std::to_string(port));
    network::ApiRequest upload = network::ApiClient::make("POST", "/api/store-settings/media?kind=logo", std::nullopt);
    upload.headers.set("Authorization", "Bearer " + token);
    upload.headers.set("X-Action-Token", manager);
    upload.headers.set("content-type", "image/png");
    upload.headers.set("content-length", std::to_string(bytes));
    upload.rawBody = std::string(bytes, 'p');
    int refused = 0;
    // Whether a close overtakes the reply depends on timing, so one good upload would prove
    // little. Each round must read 413; a status of 0 means that the connection ended before a
    // reply was read.
    for (int i = 0; i < 60; ++i) {
        const int status = test::waitFor(statusRead(transport, upload));
        if (status == 413)
            ++refused;
        else
            ADD_FAILURE() << "upload " << i << " read status " << status;
    }
    EXPECT_EQ(refused, 60);

    // The connection still closes after the refusal, also when the client stops sending.
    const std::string head = "POST /api/store-settings/media?kind=logo HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                             token + "\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(bytes) +
                             "\r\n\r\n";
    // This client declares 3145728 bytes and sends 1000, so the other 3144728 never come. Dropping
    // the rest of the body must therefore end without the client's help.
    test::RawTlsClient silent;
    ASSERT_TRUE(silent.connect(port));
    silent.send(head + std::string(1000, 'p'));
    EXPECT_NE(silent.readReplies(1).find(R"({"error":"body_too_large"})"), std::string::npos);
    EXPECT_TRUE(silent.closedWithin(3000));
}

TEST(HttpsTransport, ClosesSlowIdleAndSilentConnections) {
    test::PrimaryFixture fx;
    network::ServerLimits limits;
    // The three timeouts are short against the 2000 ms each client waits, so a close caused by one
    // of them is seen well before the test gives up.
    limits.readTimeout = 300ms;
    limits.idleTimeout = 300ms;
    limits.handshakeTimeout = 300ms;
    const auto port = fx.serve(limits);

    // Slow client: starts a request and never finishes it.
    test::RawTlsClient slow;
    ASSERT_TRUE(slow.connect(port));
    // The empty line that ends the headers is left out, so the request stays incomplete however
    // long the server waits.
    slow.send("GET /health HTTP/1.1\r\nHost: x\r\n");
    EXPECT_TRUE(slow.closedWithin(2000));

    // Idle keep-alive connection after one reply.
    test::RawTlsClient idle;
    ASSERT_TRUE(idle.connect(port));
    idle.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(idle.readReplies(1).find("200 OK"), std::string::npos);
    EXPECT_TRUE(idle.closedWithin(2000));

    // A TCP client that never starts the TLS handshake.
    QTcpSocket silent;
    silent.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(silent.waitForConnected(2000));
    QElapsedTimer t;
    t.start();
    // No event loop runs here, so the socket notices the server's close only inside a blocking
    // wait. Slices of 50 ms let the loop check both the state and the elapsed time.
    while (silent.state() == QAbstractSocket::ConnectedState && t.elapsed() < 2000)
        silent.waitForReadyRead(50);
    EXPECT_EQ(silent.state(), QAbstractSocket::UnconnectedState);
}

TEST(HttpsTransport, HonoursConnectionCloseHttp10AndTheConnectionBound) {
    test::PrimaryFixture fx;
    network::ServerLimits limits;
    limits.maxConnections = 2;
    // The count comes from a static function and not from this server, so later checks compare
    // with this starting value instead of zero.
    const int before = network::HttpsListener::liveSessions();
    const auto port = fx.serve(limits);

    test::RawTlsClient v10;
    ASSERT_TRUE(v10.connect(port));
    // HTTP/1.0 does not keep connections alive by default, so without any Connection header the
    // server must close after the reply, and it must answer with the client's version.
    v10.send("GET /health HTTP/1.0\r\n\r\n");
    EXPECT_EQ(v10.readReplies(1).rfind("HTTP/1.0 200", 0), 0u);
    EXPECT_TRUE(v10.closedWithin(2000));
    // The client sees the close before the server's I/O thread has let the connection go; until
    // it has, the closed connection still counts against the bound.
    ASSERT_TRUE(test::waitUntil([&] { return network::HttpsListener::liveSessions() == before; }));

    // Both clients stay in scope and connected, which fills the bound of 2 while the third one
    // tries.
    test::RawTlsClient a, b;
    ASSERT_TRUE(a.connect(port));
    ASSERT_TRUE(b.connect(port));
    test::RawTlsClient third;
    EXPECT_FALSE(third.connect(port)) << "a connection over the bound is refused";
}

TEST(LocalServer, StartStopAndRestartWhenUnresponsive) {
    test::PrimaryFixture fx;
    const auto port = fx.serve();
    EXPECT_NE(port, 0);
    auto probeFalse = [](std::uint16_t) -> QCoro::Task<bool> { co_return false; };
    // The probe reports a working server as silent, which forces a restart and the result true.
    // The port is read again afterwards because the fixture asks for port 0, so the new listener
    // may get a different one.
    EXPECT_TRUE(test::waitFor(fx.server->restartIfUnresponsive(probeFalse)));
    ASSERT_TRUE(fx.server->boundPort().has_value());
    EXPECT_TRUE(test::waitFor(network::answersTls(*fx.server->boundPort())));
    // Without an argument the server's own probe is used; it finds the restarted server answering,
    // so nothing is restarted.
    EXPECT_FALSE(test::waitFor(fx.server->restartIfUnresponsive()));
    fx.server->stop();
    EXPECT_FALSE(fx.server->boundPort().has_value());
    // A stopped server has no port to probe. The flag proves that the probe was not called at all,
    // since this probe would report an unresponsive server if it were asked.
    bool probed = false;
    auto probe = [&](std::uint16_t) -> QCoro::Task<bool> {
        probed = true;
        return test::ready<bool>(false);
    };
    EXPECT_FALSE(test::waitFor(fx.server->restartIfUnresponsive(probe)));
    EXPECT_FALSE(probed);
}

namespace {
// The flag is the test's own, which waits until the late answer is made.
QCoro::Task<network::HttpResponse> answersLate(std::atomic<bool>* answered) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(400);
    // Suspending here gives the thread back to its event loop. The request stays unanswered for
    // 400 ms without blocking other work, which leaves time for stop() to run in between.
    co_await timer;
    *answered = true;
    co_return network::HttpResponse::json(200, [] { return nlohmann::ordered_json{{"late", true}}; }());
}
} // namespace

TEST(HttpsTransport, StopReleasesEveryConnection) {
    test::PrimaryFixture fx;
    // These flags are declared after the fixture and so are destroyed before it, while its store
    // thread may still be running. The test therefore has to wait for the late answer before it
    // returns.
    std::atomic<bool> slowStarted{false};
    std::atomic<bool> slowAnswered{false};
    fx.extraMounts.push_back([&](network::Router& r) {
        // This lambda is not a coroutine, so slowStarted is set as soon as the route is called.
        // The coroutine it starts receives a plain pointer and does not depend on the lambda's
        // captures while it is suspended.
        network::getAsync(r, "/api/slow", [&](network::HttpRequest&) -> QCoro::Task<network::HttpResponse> {
            slowStarted = true;
            return answersLate(&slowAnswered);
        });
    });
    const int before = network::HttpsListener::liveSessions();
    const auto port = fx.serve();
    const std::string token = fx.sessionFor("dev-secondary").token;
    test::RawTlsClient idle;
    ASSERT_TRUE(idle.connect(port));
    idle.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_NE(idle.readReplies(1).find(R"("status":"ok")"), std::string::npos);
    test::RawTlsClient busy;
    ASSERT_TRUE(busy.connect(port));
    busy.send("GET /api/slow HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n\r\n");
    ASSERT_TRUE(test::waitUntil([&] { return slowStarted.load(); }));
    // The idle client has read its reply and the slow handler has started, so both sessions are
    // known to exist before they are counted.
    EXPECT_EQ(network::HttpsListener::liveSessions(), before + 2);

    // One idle keep-alive connection and one whose request is with the pipeline: both are freed.
    fx.server->stop();
    // There is no waiting here, unlike after a client's close: stop() must have released the
    // sessions by the time it returns.
    EXPECT_EQ(network::HttpsListener::liveSessions(), before);
    EXPECT_FALSE(fx.server->boundPort());
    // The late reply finds the listener gone and is dropped.
    ASSERT_TRUE(test::waitUntil([&] { return slowAnswered.load(); }));
    // The store thread hands the answer on in the event that set the flag: an event posted behind it
    // runs once the reply has reached the stopped listener.
    std::atomic<bool> replyHandedOn{false};
    QMetaObject::invokeMethod(fx.storeContext, [&] { replyHandedOn = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(test::waitUntil([&] { return replyHandedOn.load(); }));
    // The count is checked a second time because the late reply has now come through and must not
    // have brought a session back.
    EXPECT_EQ(network::HttpsListener::liveSessions(), before);

    // Serving again works.
    fx.server->start();
    test::RawTlsClient again;
    // The port is asked for again, since a restart on port 0 need not reuse the earlier one.
    ASSERT_TRUE(again.connect(*fx.server->boundPort()));
    again.send("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(again.readReplies(1).find(R"("status":"ok")"), std::string::npos);
}
