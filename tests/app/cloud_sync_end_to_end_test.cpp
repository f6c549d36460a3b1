// The demonstration store's primary in process, linked to the stand-in cloud at its first start: a
// walk-in sale paid in cash reaches the stand-in through the forced pass its route starts, and a row
// changed and deleted after it was pushed is gone there too.

#include "app/boot/composition_root.h"
#include "core/cloud_sync/cloud_sync_worker.h"
#include "core/database/ops/app_settings_store.h"
#include "core/models/demo_store_mark.h"
#include "core/network/client/api_client.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/server/api_server.h"
#include "core/storage/secure_credential_store.h"
#include "demo_program_fixture.h"
#include "device_keys.h"
#include "fakes/standin_cloud.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using nlohmann::ordered_json;

namespace {

// Passes each call on to a store it shares with the test. The program takes ownership of the
// wrapper it is given, while the test keeps the store behind it and can see what the program
// writes there, such as the device token.
class PushTestSecrets final : public storage::SecureCredentialStore {
public:
    explicit PushTestSecrets(std::shared_ptr<storage::InMemorySecureStore> store) : store_(std::move(store)) {}
    std::optional<std::string> read(const std::string& key) override { return store_->read(key); }
    void write(const std::string& key, const std::string& value) override { store_->write(key, value); }
    void remove(const std::string& key) override { store_->remove(key); }

private:
    std::shared_ptr<storage::InMemorySecureStore> store_;
};

// Gives -1 when there is no row, or when the value is null or not an integer. A failed count can
// therefore not be mistaken for the 0 that means an empty outbox.
std::int64_t integer(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
    const auto v = db.selectValue(sql, binds);
    return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
}

// The stand-in's copy of the demonstration store's rows of one table.
std::vector<ordered_json> cloudRows(test::StandinCloud& cloud, const std::string& table) {
    std::vector<ordered_json> rows;
    cloud.server().onStateThread([&](standin::StandinContext& c) {
        for (const auto& r : c.db().query("SELECT payload FROM sync_rows WHERE store_id = 'demo-store' AND "
                                          "table_name = ? ORDER BY pk",
                                          {table}))
            rows.push_back(ordered_json::parse(standin::textOf(r[0])));
    });
    return rows;
}

// A row that lacks the column counts as -1, so the value looked for must not be -1. The ids used
// here come from stored rows.
bool holdsRow(test::StandinCloud& cloud, const std::string& table, const char* column, std::int64_t value) {
    for (const auto& row : cloudRows(cloud, table))
        if (row.value(column, std::int64_t(-1)) == value)
            return true;
    return false;
}

// The reply, a refusal's included.
network::ApiReply send(network::ApiClient& client, const network::ApiRequest& request) {
    try {
        return test::waitFor(client.send(request), 20000);
    } catch (const network::ApiError& e) {
        // The client reports a refusal by throwing, and the reply is taken out of the error so
        // that the test can read its status and body. An error that carries no reply gives a
        // default one, and the caller's check of it then fails.
        return e.reply.value_or(network::ApiReply{});
    }
}

} // namespace

TEST(CloudSyncEndToEnd, AWalkInCashSaleReachesTheStandinAndADeletedRowLeavesIt) {
    test::StandinCloud cloud;
    test::BootEnvironment env;
    auto secrets = std::make_shared<storage::InMemorySecureStore>();
    test::useCachedLanKey(*secrets, "shell");
    test::useCachedCertificate(*secrets, "shell");
    // Each request for a store gets a new wrapper, all of them over the same secrets, so a token
    // written through one is found through the others.
    env.secureStore = [secrets](const QString&) { return std::make_unique<PushTestSecrets>(secrets); };
    test::DemoProgram program(env);
    // The address is set before the start, because the link to the cloud is made during that first
    // start.
    program.cloudAddress = cloud.url();
    ASSERT_TRUE(program.start([](db::AppDatabase& store) {
        db::AppSettingsStore(store).set(db::FlagSetting{models::kDemoStoreSetting}, true);
    }));
    // The test puts no device token in the secrets itself, so finding one shows that the program
    // has been linked. The rest of the test needs that link.
    ASSERT_TRUE(test::waitUntil([&] { return secrets->read("device_token").has_value(); }, 20000)) << "linked";
    boot::CompositionRoot* root = program.shell.root();
    db::AppDatabase& db = *root->database();

    // This row is made before the sale so that the sale's pass carries it to the cloud as well,
    // ready to be deleted there later. It is the newest category, so the highest id is its own.
    const std::int64_t category = [&] {
        db.execute("INSERT INTO categories (name, type) VALUES ('Retired', 'service')");
        return integer(db, "SELECT MAX(id) FROM categories");
    }();
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    const std::shared_ptr<network::ApiClient> client = root->networkProviders()->apiClientProvider().client();
    const std::int64_t service = integer(db, "SELECT id FROM services WHERE is_active = 1 ORDER BY id LIMIT 1");
    const std::int64_t stylist = integer(db, "SELECT id FROM staff WHERE is_active = 1 ORDER BY id DESC LIMIT 1");
    network::ApiRequest create;
    create.method = "POST";
    create.path = "/api/tickets";
    create.body = ordered_json{{"services", ordered_json::array({{{"serviceId", service}, {"staffId", stylist}}})}};
    const network::ApiReply made = send(*client, create);
    ASSERT_EQ(made.status, 201) << made.body;
    const std::int64_t ticket = ordered_json::parse(made.body)["id"].get<std::int64_t>();
    // The desk pays what the primary prices: a payment against another figure is answered with it.
    network::ApiRequest pay;
    pay.method = "POST";
    pay.path = "/api/tickets/" + std::to_string(ticket) + "/checkout";
    // The figure of 0 is wrong on purpose: the refusal carries the primary's total, and the test
    // needs no price of its own.
    pay.body = ordered_json{{"payments", ordered_json::array({{{"method", "cash"}, {"amount", 0}}})}, {"quotedTotal", 0}};
    const network::ApiReply priced = send(*client, pay);
    ASSERT_EQ(ordered_json::parse(priced.body, nullptr, false).value("error", ""), "price_changed") << priced.body;
    const double total = ordered_json::parse(priced.body)["total"].get<double>();
    // Only the body is replaced. The method and the path of the refused request are used again,
    // now with the payment and the quoted total both at the primary's figure.
    pay.body = ordered_json{{"payments", ordered_json::array({{{"method", "cash"}, {"amount", total}}})}, {"quotedTotal", total}};
    const network::ApiReply paid = send(*client, pay);
    ASSERT_EQ(paid.status, 200) << paid.body;

    // The checkout's route started a forced pass; it runs until the outbox is empty.
    cloudsync::CloudSyncWorker* worker = root->context().read(boot::providers::cloudSyncWorkerObject);
    // Both conditions are needed: the worker may be idle before its pass has begun, and the outbox
    // may be empty while the pass is still finishing.
    ASSERT_TRUE(test::waitUntil([&] { return !worker->isRunning() && integer(db, "SELECT COUNT(*) FROM sync_outbox") == 0; }, 120000))
        << integer(db, "SELECT COUNT(*) FROM sync_outbox") << " entries left";
    EXPECT_TRUE(holdsRow(cloud, "tickets", "id", ticket));
    EXPECT_TRUE(holdsRow(cloud, "ticket_services", "ticket_id", ticket));
    EXPECT_TRUE(holdsRow(cloud, "payments", "ticket_id", ticket));
    // The checks above show only that the rows exist. This one shows that the cloud's copy of the
    // ticket is the paid one and not an earlier state of it.
    for (const auto& row : cloudRows(cloud, "tickets")) {
        if (row["id"] == ticket) {
            EXPECT_EQ(row["status"], "completed");
        }
    }

    // A row changed and then deleted before its entries went: the cloud's copy loses it.
    ASSERT_TRUE(holdsRow(cloud, "categories", "id", category));
    db.execute("UPDATE categories SET name = 'Gone' WHERE id = ?", {category});
    db.execute("DELETE FROM categories WHERE id = ?", {category});
    // The two statements went straight to the database and through no route, so the pass is asked
    // for here.
    root->syncNow();
    ASSERT_TRUE(test::waitUntil([&] { return !worker->isRunning() && integer(db, "SELECT COUNT(*) FROM sync_outbox") == 0; }, 30000));
    EXPECT_FALSE(holdsRow(cloud, "categories", "id", category));
    // The ticket is looked up once more to show that the deletion took away only its own row.
    EXPECT_TRUE(holdsRow(cloud, "tickets", "id", ticket));
}
