/*
 * Runs real API servers on loopback and talks to them over HTTPS, to check that a server answers
 * from the store it was given. The first test hands serveApiOnStart a data directory; the second
 * builds each ApiServerHost from the parts of a Device and compares two of them. In both, the
 * server must be listening before its port can be read, the client is given the host's certificate
 * fingerprint to expect, and the epoch in /health is the evidence of which store answered.
 */
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/mutation_epoch.h"
#include "core/network/client/api_client.h"
#include "core/network/server/api_server.h"
#include "core/network/server/command_identity.h"
#include "core/network/http/server_errors.h"
#include "core/network/lan/roster_store.h"
#include "device_keys.h"
#include "temp_dir.h"
#include "wait.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;

TEST(ApiServerOnStart, ServesHealthFromTheStoreOnItsThread) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "");
    test::TempDir dir;
    db::AppDatabase database({dir.file("glimmerpad.db"), true});
    test::waitFor(database.open());
    ApiServerOptions options;
    options.dataDirectory = dir.path();
    options.settings.bindAddress = "127.0.0.1";
    // Port 0 lets the system pick a free port, so tests running at the same time do not collide;
    // boundPort() tells which one it took.
    options.settings.port = 0;
    std::atomic<QThread*> handlerThread{nullptr};
    // This route reports from inside a handler: its thread goes into handlerThread, its view of
    // the epoch into the reply. It captures locals by reference, so they have to outlive the host.
    options.extraRoutes.push_back([&](Router& r) {
        r.get("/api/where", [&](HttpRequest&) {
            handlerThread = QThread::currentThread();
            return HttpResponse::json(200, {{"epoch", db::currentMutationEpoch(database, "local")}});
        });
    });
    auto host = serveApiOnStart(database, options);
    ASSERT_TRUE(host->server().boundPort());

    auto transport = std::make_shared<QtHttpTransport>("https://127.0.0.1:" + std::to_string(*host->server().boundPort()),
                                                       [fp = host->cert().fingerprint] { return std::optional(fp); });
    ApiClient client(transport);
    const auto health = test::waitFor(client.get("/health")).json();
    EXPECT_EQ(health["status"], "ok");
    EXPECT_EQ(health["deviceId"], host->deviceId());
    const std::string epoch =
        test::waitFor(database.run([](db::AppDatabase& d) { return db::currentMutationEpoch(d, "local"); }));
    EXPECT_EQ(health["mutationEpoch"], epoch) << "the store's own epoch";
    EXPECT_TRUE(health.contains("settingsRevision"));

    // The session is minted directly on the host's LAN service, so no login exchange is needed
    // before the call.
    ApiRequest where = ApiClient::make("GET", "/api/where", std::nullopt);
    where.headers.set("Authorization", "Bearer " + host->lanAuth().mintSession("dev-x").token);
    EXPECT_EQ(test::waitFor(client.send(where)).json()["epoch"], epoch);
    EXPECT_EQ(handlerThread.load(), database.storeThread()) << "requests run on the store thread";
    // The server goes first, while the database and the locals captured by its route still exist.
    host.reset();
}

// The guided tour runs a second store and server beside the program's own: nothing of one may leak
// into the other.
TEST(ApiServerOnStart, TwoStoresAndServersLiveSideBySide) {
    // ServerIdentity holds plain pointers to members of this same object, so a Device must stay
    // where it was built and outlive the host that uses it. Members are initialised in the order
    // declared: secrets and prefs have to stand before the keypair, roster and LAN service built
    // on them. The constructor body runs after all of them.
    struct Device {
        explicit Device(std::string id) {
            identity.deviceId = std::move(id);
            test::useCachedLanKey(secrets, identity.deviceId);
            test::useCachedCertificate(secrets, identity.deviceId);
            identity.cert = DeviceCertService(secrets).ensureCert();
            identity.keypair = &keypair;
            identity.roster = &roster;
            identity.lanAuth = &lanAuth;
            identity.actionTokens = &tokens;
        }
        storage::InMemorySecureStore secrets;
        device::InMemoryDevicePreferences prefs;
        DeviceKeypair keypair{secrets};
        RosterStore roster{prefs};
        LanAuthService lanAuth{keypair, roster, ""};
        ActionTokenService tokens;
        ServerIdentity identity;
        std::unique_ptr<db::AppDatabase> store = db::AppDatabase::inMemory();
    };
    Device program("dev-program"), tour("dev-tour");
    ApiServerOptions options;
    options.settings.bindAddress = "127.0.0.1";
    options.settings.port = 0;
    ApiServerHost first(*program.store, program.identity, options);
    ApiServerHost second(*tour.store, tour.identity, options);
    first.server().start();
    second.server().start();
    ASSERT_NE(first.server().boundPort(), second.server().boundPort());

    test::waitFor(tour.store->run([](db::AppDatabase& d) { db::currentMutationEpoch(d, "local"); }));
    const auto healthOf = [](ApiServerHost& host) {
        auto transport = std::make_shared<QtHttpTransport>("https://127.0.0.1:" + std::to_string(*host.server().boundPort()),
                                                           [fp = host.cert().fingerprint] { return std::optional(fp); });
        ApiClient client(transport);
        return test::waitFor(client.get("/health")).json();
    };
    const auto a = healthOf(first);
    const auto b = healthOf(second);
    EXPECT_EQ(a["deviceId"], "dev-program");
    EXPECT_EQ(b["deviceId"], "dev-tour");
    EXPECT_NE(a["mutationEpoch"], b["mutationEpoch"]) << "each answers from its own store";
    EXPECT_NE(first.cert().fingerprint, second.cert().fingerprint);
    // A LAN session of one server means nothing to the other.
    EXPECT_FALSE(tour.lanAuth.sessionDeviceId(program.lanAuth.mintSession("dev-x").token));
}
