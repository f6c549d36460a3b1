// The demonstration store's e-gift payment beside the stand-in cloud's demonstration store: the
// ticket, the ledger rows and the report figures the store shows, the same deduction in the cloud, a
// further refund that goes back on the card, and the cash pay-out of the return the cloud refused.

#include "core/cloud/cloud_sync_config.h"
#include "core/database/demo/demo_fixture.h"
#include "core/database/ops/app_settings_store.h"
#include "core/egift/egift_service.h"
#include "core/network/server_fixture.h"
#include "core/storage/secure_credential_store.h"
#include "core/utils/demo_cloud_link.h"
#include "core/utils/demo_egift.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/frame/standin_context.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// Members are destroyed in reverse order, so the pipeline goes before the ledger, and the ledger
// before the cloud client, seal and store it points to by raw pointer. Keep that order when adding
// a member.
struct DemoEgiftStore {
    DemoStore store;
    StandinCloud cloud{[] {
        StandinCloud::Options o;
        o.demo = true;
        return o;
    }()};
    PrimaryFixture fx;
    storage::InMemorySecureStore secrets;
    std::unique_ptr<egift::EgiftCardSeal> seal;
    std::shared_ptr<network::CloudSyncConfig> config;
    std::unique_ptr<egift::EgiftCloudClient> egiftCloud;
    std::unique_ptr<egift::EgiftService> ledger;
    std::shared_ptr<network::Pipeline> pipeline;
    std::string lanToken;
    std::string allToken;

    // The parts are built from the bottom up: seeded store, clock, cloud device, cloud client,
    // ledger, pipeline. Each step uses what the ones before it made, so the steps cannot be freely
    // reordered.
    DemoEgiftStore() {
        store.seed();
        *fx.clock.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kDemoNow.toMSecsSinceEpoch()));
        // The fixture is pointed at the seeded store before fx.deps() is called below, so the
        // routes and the ledger work on the same rows.
        fx.database = &store.db();
        // The store is linked to the stand-in's demonstration store, as the demonstration program is.
        std::string token;
        // The token is written through a reference and read right after, which relies on
        // onStateThread returning once the function has run.
        cloud.server().onStateThread([&](standin::StandinContext& c) {
            token = c.addDevice(utils::kDemoCloudStoreId, std::nullopt).deviceToken;
        });
        db::AppSettingsStore(store.db()).set(db::TextSetting{"cloud_sync_endpoint"}, cloud.url());
        // The cloud client reads this same key through its callback, so the name here and the one
        // in the lambda must agree.
        secrets.write("device_token", token);
        seal = std::make_unique<egift::EgiftCardSeal>(secrets);
        config = std::make_shared<network::CloudSyncConfig>(store.db(), std::string());
        egiftCloud = std::make_unique<egift::EgiftCloudClient>(config, [this] { return secrets.read("device_token"); });
        network::ServerDeps deps = fx.deps();
        egift::EgiftServiceDeps l;
        l.database = &store.db();
        l.cloud = egiftCloud.get();
        l.seal = seal.get();
        // The ledger takes its clock from the server's dependencies, so both date their rows by
        // the demonstration time set above.
        l.clock = deps.clock;
        ledger = std::make_unique<egift::EgiftService>(std::move(l));
        // The ledger has to exist before the pipeline is built, as buildPipeline is handed the
        // dependencies with these two pointers already in them.
        deps.egiftService = ledger.get();
        deps.egiftCloud = egiftCloud.get();
        pipeline = network::buildPipeline(deps, fx.routes());
        lanToken = fx.sessionFor("dev-secondary").token;
        // The session token stands for the device and this second token for the person acting. It
        // carries every permission, so that the refund and the cash pay-out below are not refused,
        // and it lasts 12 hours.
        allToken = fx.tokens.mint(network::PermissionSet::all(), true, 1, std::chrono::hours(12)).token;
    }

    // A null body is sent as an empty string, while json::object() is sent as {}. Each POST gets a
    // new idempotency key, demo-egift-1, then demo-egift-2, so that two posts are not taken for
    // one request repeated.
    network::HttpResponse call(const std::string& method, const std::string& target, const json& body = nullptr) {
        network::HttpRequest req = lanRequest(method, target, body.is_null() ? std::string() : body.dump(), lanToken,
                                              allToken, {{"Content-Type", "application/json"}});
        if (method == "POST")
            req.headers.set("Idempotency-Key", "demo-egift-" + std::to_string(++calls));
        return test::waitFor(pipeline->handle(req));
    }
    json standin() {
        network::CloudHttpClient http;
        network::CloudCall c;
        c.url = cloud.url() + "/standin/egift/" + utils::kDemoCloudStoreId;
        return json::parse(test::waitFor(http.send(std::move(c))).body);
    }
    // The balance is in minor units, 8000 for 80.00. A missing card gives -1, which matches none
    // of the balances expected below.
    std::int64_t cardBalance() {
        const json cloud = standin();
        for (const auto& c : cloud["cards"])
            if (c["number"] == utils::kDemoEgiftCardNumber)
                return c["balanceMinor"];
        return -1;
    }
    // The range is the single day of kDemoNow, the day the fixture clock stands on, so what the
    // test books itself is reported too. The status is checked with EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    json giftCardReport() {
        const std::string day = kDemoNow.date().toString(Qt::ISODate).toStdString();
        const auto reply = call("GET", "/api/reports/gift-cards?from=" + day + "&to=" + day);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return json::parse(reply.body)["egift"];
    }
    int calls = 0;
};

// The card starts at 100.00 and pays 20.00. One return of 10.00 was refused and ends as cash; a
// second of 10.00 reaches the card, which therefore ends at 90.00.
TEST(EgiftDemonstration, TheStoreAndTheStandinHoldOnePaymentWhoseRefusedReturnIsPaidOutInCash) {
    DemoEgiftStore s;
    // The query has no WHERE clause, so it names the right ticket only while the table holds one
    // row, which the next check confirms.
    const std::int64_t ticket = s.store.integer("SELECT ticket_id FROM egift_deductions");
    EXPECT_EQ(s.store.integer("SELECT COUNT(*) FROM egift_deductions"), 1);

    // The ticket as the panel reads it: paid, with the refund's return refused and payable in cash.
    const auto read = s.call("GET", "/api/tickets/" + std::to_string(ticket));
    ASSERT_EQ(read.status, 200) << read.body;
    const json detail = json::parse(read.body);
    EXPECT_EQ(detail["status"], "completed");
    // A hard stop, since reading element 0 of a constant empty array is undefined.
    ASSERT_EQ(detail["egift"].size(), 1u) << read.body;
    const json deduction = detail["egift"][0];
    EXPECT_EQ(deduction["status"], "consumed");
    EXPECT_EQ(deduction["maskedRef"], utils::kDemoEgiftCardMaskedRef);
    EXPECT_EQ(deduction["amountCents"], 2000);
    EXPECT_EQ(deduction["balanceAfterCents"], 8000);
    ASSERT_EQ(deduction["returns"].size(), 1u);
    const json giveBack = deduction["returns"][0];
    EXPECT_EQ(giveBack["source"], "refund");
    EXPECT_EQ(giveBack["amountCents"], 1000);
    EXPECT_EQ(giveBack["status"], "failed");
    EXPECT_EQ(giveBack["cashPayable"], true);
    // Payments are kept in whole currency units and the ledger in cents, so 20 here is the 2000
    // above.
    EXPECT_EQ(s.store.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND method = 'egift_card' AND "
                              "amount = 20 AND egift_deduction_id IS NOT NULL",
                              {ticket}),
              1);
    EXPECT_EQ(s.store.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND method = 'cash' AND amount > 0",
                              {ticket}),
              1);
    // The bell about it points at this ticket under the ledger's own key: a sweep adds no second one.
    test::waitFor(s.ledger->sweep());
    EXPECT_EQ(s.store.integer("SELECT COUNT(*) FROM app_notifications WHERE type = 'egift_attention'"), 1);
    EXPECT_EQ(s.store.integer("SELECT related_id FROM app_notifications WHERE type = 'egift_attention'"), ticket);

    // The cloud took the same deduction from the $100 card.
    const json cloud = s.standin();
    ASSERT_EQ(cloud["operations"].size(), 1u) << cloud.dump();
    // A value absent from the store becomes an empty string and then fails to match the cloud's
    // id.
    EXPECT_EQ(cloud["operations"][0]["operationId"], s.store.text("SELECT cloud_operation_id FROM egift_deductions").value_or(""));
    EXPECT_EQ(cloud["operations"][0]["operationKey"], s.store.text("SELECT operation_key FROM egift_deductions").value_or(""));
    EXPECT_EQ(cloud["operations"][0]["amountMinor"], 2000);
    EXPECT_EQ(s.cardBalance(), 8000);

    json report = s.giftCardReport();
    // A refused return is counted as failed and not as returned, so the 1000 shows up in one
    // figure only.
    EXPECT_EQ(report["redeemedCents"], 2000) << report.dump();
    EXPECT_EQ(report["failedCents"], 1000);
    EXPECT_EQ(report["returnedCents"], 0);

    // The rest of the card's share refunded goes back on the card: the cloud knows the deduction.
    const auto refunded = s.call("POST", "/api/tickets/" + std::to_string(ticket) + "/refunds",
                                 {{"kind", "amount"}, {"amount", 10}, {"reason", "Charged twice"}});
    ASSERT_EQ(refunded.status, 200) << refunded.body;
    // The reply to the refund does not wait for the cloud, so the return is polled for before the
    // balance is read: 8000 + 1000 = 9000.
    ASSERT_TRUE(test::waitUntil(
        [&] { return s.store.integer("SELECT COUNT(*) FROM egift_returns WHERE status = 'succeeded'") == 1; }));
    EXPECT_EQ(s.cardBalance(), 9000);

    // The refused return paid out in cash from today's open session.
    const std::int64_t refused = s.store.integer("SELECT id FROM egift_returns WHERE status = 'failed'");
    const auto paid = s.call("POST", "/api/egift/returns/" + std::to_string(refused) + "/resolve-cash", json::object());
    ASSERT_EQ(paid.status, 200) << paid.body;
    const json resolution = json::parse(paid.body);
    EXPECT_EQ(resolution["status"], "resolved");
    EXPECT_EQ(resolution["amountCents"], 1000);
    // The row is found by the id from the reply, and its amount of 10 is the 1000 cents of the
    // return. The subquery ties it to the open session.
    EXPECT_EQ(s.store.integer("SELECT COUNT(*) FROM cash_movements WHERE id = ? AND type = 'pay_out' AND amount = 10 "
                              "AND reason = 'egift_return_cash' AND session_id = "
                              "(SELECT id FROM business_sessions WHERE status = 'open')",
                              {resolution["cashMovementId"].get<std::int64_t>()}),
              1);
    report = s.giftCardReport();
    // The 1000 has moved from failed to paid out in cash. The 1000 under returned is the other
    // refund, the one that reached the card.
    EXPECT_EQ(report["paidOutCashCents"], 1000) << report.dump();
    EXPECT_EQ(report["failedCents"], 0);
    EXPECT_EQ(report["returnedCents"], 1000);
    EXPECT_EQ(s.cardBalance(), 9000) << "a cash pay-out moves nothing in the cloud";
}

TEST(EgiftDemonstration, TheStandinTakesTheDemonstrationDeductionOnceOverRestarts) {
    QTemporaryDir dir;
    for (int start = 0; start < 2; ++start) {
        StandinCloud::Options o;
        o.demo = true;
        o.dataDirectory = dir.path().toStdString();
        StandinCloud cloud(std::move(o));
        network::CloudHttpClient http;
        network::CloudCall c;
        c.url = cloud.url() + "/standin/egift/" + utils::kDemoCloudStoreId;
        const json seen = json::parse(test::waitFor(http.send(std::move(c))).body);
        SCOPED_TRACE(start);
        ASSERT_EQ(seen["operations"].size(), 1u);
        EXPECT_EQ(seen["operations"][0]["operationKey"], utils::kDemoEgiftDeductionKey);
        for (const auto& card : seen["cards"]) {
            if (card["number"] == utils::kDemoEgiftCardNumber) {
                // One deduction leaves 10000 - 2000 = 8000; a second one taken on the restart
                // would leave 6000.
                EXPECT_EQ(card["balanceMinor"], 8000);
            }
        }
    }
}

} // namespace
} // namespace glimmerpad::test
