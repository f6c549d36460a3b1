#include "core/database/app_database.h"
#include "core/database/ops/mutation_epoch.h"
#include "core/network/client/api_client.h"
#include "core/network/server/api_server.h"
#include "core/network/server/command_identity.h"
#include "core/network/http/server_errors.h"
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
    options.settings.port = 0;
    std::atomic<QThread*> handlerThread{nullptr};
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

    ApiRequest where = ApiClient::make("GET", "/api/where", std::nullopt);
    where.headers.set("Authorization", "Bearer " + host->lanAuth().mintSession("dev-x").token);
    EXPECT_EQ(test::waitFor(client.send(where)).json()["epoch"], epoch);
    EXPECT_EQ(handlerThread.load(), database.storeThread()) << "requests run on the store thread";
    host.reset();
}
