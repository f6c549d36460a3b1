// The e-gift cloud client as the primary runs it: on the store thread behind the LAN listener. A
// cloud that never answers holds up no other request of the primary.

#include "core/cloud/cloud_sync_config.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/app_settings_store.h"
#include "core/egift/egift_cloud_client.h"
#include "core/network/client/api_client.h"
#include "core/network/http/async_route.h"
#include "core/network/server/api_server.h"
#include "fakes/standin_cloud.h"
#include "temp_dir.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <atomic>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// The route of the test: one deduction of the card whose cloud never answers.
QCoro::Task<network::HttpResponse> deductSilently(egift::EgiftCloudClient* cloud, std::atomic<bool>* deducting) {
    *deducting = true;
    // A QCoro task starts running when it is created, so the cloud call is already under way here
    // and the next line only waits for its result. The flag is set before it, so the flag alone
    // proves that the handler began, not that the request left.
    auto deducted = cloud->deduct(1000, "6000100000000777", false, "op-silent-1");
    const egift::EgiftResult result = co_await std::move(deducted);
    co_return network::HttpResponse::json(200, {{"unresolved", result.outcome == egift::EgiftOutcome::unresolved},
                                                {"sent", result.sent},
                                                {"errorCode", result.errorCode.value_or("")}});
}

TEST(EgiftOnTheStoreThread, ASilentCloudHoldsUpNoOtherRequestAndTheCallEndsInItsLimit) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "");
    StandinCloud cloud;
    const StandinCloud::Store store = cloud.createStore();
    {
        network::CloudHttpClient http;
        network::CloudCall addCard;
        addCard.method = "POST";
        addCard.url = cloud.url() + "/standin/egift/" + store.storeId + "/cards";
        addCard.headers.set("Content-Type", "application/json");
        // The balance of 2500 covers the deduction of 1000, so a shortage cannot be what ends the
        // call.
        addCard.body = R"({"number": "6000100000000777", "balanceMinor": 2500, "silentFirstDeduction": true})";
        ASSERT_EQ(test::waitFor(http.send(std::move(addCard))).status, 200);
    }

    TempDir dir;
    db::AppDatabase database({dir.file("glimmerpad.db"), true});
    test::waitFor(database.open());
    const std::string endpoint = cloud.url();
    // The endpoint must be stored before the first deduction, because the client's config is built
    // over this database. The job captures its own copy of the string.
    test::waitFor(database.run([endpoint](db::AppDatabase& d) {
        db::AppSettingsStore(d).set(db::TextSetting{"cloud_sync_endpoint"}, endpoint);
    }));
    auto config = std::make_shared<network::CloudSyncConfig>(database, std::string());
    const std::string token = store.deviceToken;
    egift::EgiftCloudClient egiftCloud(config, [token] { return std::optional<std::string>(token); });

    std::atomic<bool> deducting{false};
    network::ApiServerOptions options;
    options.dataDirectory = dir.path();
    options.settings.bindAddress = "127.0.0.1";
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The client's
    // address is built from boundPort() below.
    options.settings.port = 0;
    // The handlers keep references to egiftCloud and deducting. Both are declared before the host,
    // so the host is destroyed first even when a failed assertion returns early.
    options.extraRoutes.push_back([&](network::Router& r) {
        network::postAsync(r, "/api/test/deduct",
                           [&](network::HttpRequest&) { return deductSilently(&egiftCloud, &deducting); });
        r.get("/api/test/ping", [](network::HttpRequest&) { return network::HttpResponse::json(200, {{"pong", true}}); });
    });
    auto host = network::serveApiOnStart(database, options);
    ASSERT_TRUE(host->server().boundPort());

    auto transport = std::make_shared<network::QtHttpTransport>(
        "https://127.0.0.1:" + std::to_string(*host->server().boundPort()),
        [fp = host->cert().fingerprint] { return std::optional(fp); });
    network::ApiClient client(transport);
    const std::string bearer = "Bearer " + host->lanAuth().mintSession("dev-x").token;

    struct Outcome {
        bool done = false;
        std::optional<json> body;
        std::exception_ptr error;
    };
    // Shared with the coroutine, so a reply that comes in after an early return still has a place
    // to be written.
    auto outcome = std::make_shared<Outcome>();
    network::ApiRequest deduct = network::ApiClient::make("POST", "/api/test/deduct", json::object());
    deduct.headers.set("Authorization", bearer);
    // Longer than the 30000 ms the test waits below, so the client giving up cannot pass for the
    // deduction ending in its own limit.
    deduct.receiveTimeout = std::chrono::milliseconds(60000);
    // Everything the coroutine needs comes in as a parameter, because parameters are kept in its
    // frame, while captures would live only as long as the lambda object.
    auto run = [](network::ApiClient* c, network::ApiRequest request, std::shared_ptr<Outcome> o) -> QCoro::Task<> {
        try {
            auto sending = c->send(request);
            const auto reply = co_await std::move(sending);
            o->body = reply.json();
        } catch (...) {
            o->error = std::current_exception();
        }
        // Set after body or error, so whoever sees done can read either one.
        o->done = true;
    };
    auto started = run(&client, deduct, outcome);
    ASSERT_TRUE(test::waitUntil([&] { return deducting.load(); }));
    ASSERT_TRUE(test::waitUntil([&] {
        network::CloudHttpClient http;
        network::CloudCall look;
        look.url = cloud.url() + "/standin/egift/" + store.storeId;
        return json::parse(test::waitFor(http.send(std::move(look))).body)["operations"].size() == 1;
    })) << "the deduction reached the cloud";

    network::ApiRequest ping = network::ApiClient::make("GET", "/api/test/ping", std::nullopt);
    ping.headers.set("Authorization", bearer);
    EXPECT_EQ(test::waitFor(client.send(ping)).json()["pong"], true);
    EXPECT_FALSE(outcome->done) << "the deduction still waits on the cloud";

    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }, 30000)) << "the deduction never ended";
    ASSERT_FALSE(outcome->error);
    // Unresolved together with sent means the request went out and no answer came back, so the
    // caller cannot know whether the card was charged.
    EXPECT_EQ((*outcome->body)["unresolved"], true);
    EXPECT_EQ((*outcome->body)["sent"], true);
    EXPECT_EQ((*outcome->body)["errorCode"], "offline");
    host.reset();
}

} // namespace
} // namespace glimmerpad::test
