// The demonstration store started with the stand-in cloud as its built-in cloud address: at its
// first start it onboards there in the background and keeps the device token it is given.

#include "app/boot/composition_root.h"
#include "core/network/server/api_server.h"
#include "core/storage/secure_credential_store.h"
#include "demo_program_fixture.h"
#include "device_keys.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"

#include "core/database/ops/app_settings_store.h"
#include "core/models/demo_store_mark.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// One credential store for every start of the test's device, as the keyring is.
class SharedSecrets final : public storage::SecureCredentialStore {
public:
    // A start asks for a unique_ptr it can own and destroy, so it gets one of these wrappers,
    // while the entries live in the shared store behind it.
    explicit SharedSecrets(std::shared_ptr<storage::InMemorySecureStore> store) : store_(std::move(store)) {}
    std::optional<std::string> read(const std::string& key) override { return store_->read(key); }
    void write(const std::string& key, const std::string& value) override { store_->write(key, value); }
    void remove(const std::string& key) override { store_->remove(key); }

private:
    std::shared_ptr<storage::InMemorySecureStore> store_;
};

// A device of the test, its keyring kept across its starts.
struct DemoDevice {
    test::BootEnvironment env;
    std::shared_ptr<storage::InMemorySecureStore> secrets = std::make_shared<storage::InMemorySecureStore>();
    DemoDevice() {
        // The constructor body runs after both members are initialised, so the store exists before
        // it is filled and before the factory below can hand it out.
        test::useCachedLanKey(*secrets, "shell");
        test::useCachedCertificate(*secrets, "shell");
        // Each call makes a new wrapper over the same store. The lambda holds its own shared_ptr,
        // so it does not depend on this struct's address.
        env.secureStore = [store = secrets](const QString&) { return std::make_unique<SharedSecrets>(store); };
    }
    // Handed to start() as a callback, which gets the database to write the mark into. A start
    // through run() does not pass it and relies on the mark already stored.
    static void markDemo(db::AppDatabase& store) {
        db::AppSettingsStore(store).set(db::FlagSetting{models::kDemoStoreSetting}, true);
    }
    // Linking goes on in the background after start() returns, so the stored token is polled for,
    // with a time limit, rather than read once.
    bool linked() { return test::waitUntil([&] { return secrets->read("device_token").has_value(); }, 20000); }
};

// Reads the store list over HTTP, as an outside caller would. When demo-store is not listed the
// result is a null json, and indexing that gives null again, so a polling condition reads false
// instead of throwing.
nlohmann::json demoStoreShown(test::StandinCloud& cloud) {
    const nlohmann::json shown = test::jsonOf(test::cloudCall("GET", cloud.url() + "/standin/stores"));
    for (const auto& store : shown["stores"])
        if (store["storeId"] == "demo-store")
            return store;
    return nlohmann::json();
}

} // namespace

TEST(StandinDemoBoot, AnImportJobQueuedBeforeTheFirstStartIsOfferedAtThatStart) {
    test::StandinCloud::Options options;
    options.demo = true;
    test::StandinCloud cloud(std::move(options));
    // The job is posted while no device exists yet, so the store it names has to be there already.
    // This is the one test that sets the demo option.
    const auto queued = test::cloudCall("POST", cloud.url() + "/standin/imports/demo-store",
                                        R"({"kind":"customers","rows":[{"row":1,"name":"Imported"}]})");
    ASSERT_EQ(queued.status, 201) << queued.body;
    DemoDevice device;
    test::DemoProgram program(device.env);
    program.cloudAddress = cloud.url();
    ASSERT_TRUE(program.start(DemoDevice::markDemo));
    ASSERT_TRUE(device.linked());
    // A kept token does not mean the jobs have been asked for yet, so the request gets a wait of
    // its own.
    ASSERT_TRUE(test::waitUntil([&] { return !cloud.requestsTo("GET", "/v1/stores/<storeId>/imports/pending").empty(); },
                                20000))
        << "the linked store asks for its jobs at this start";
    const auto asked = cloud.requestsTo("GET", "/v1/stores/<storeId>/imports/pending");
    // Requests are looked up by route pattern, while path holds the address actually called. This
    // shows the device filled in its own store id.
    EXPECT_EQ(asked[0].path, "/v1/stores/demo-store/imports/pending");
    EXPECT_EQ(asked[0].status, 200);
}

TEST(StandinDemoBoot, APrimaryClaimTheStandinDidNotTakeIsMadeAtTheNextStart) {
    test::StandinCloud cloud;
    cloud.script("POST", "/v1/stores/<storeId>/primary-cert", 503, R"({"error":"busy"})");
    DemoDevice device;
    // Declared outside the block because the first program is gone by the time the id is compared.
    std::string deviceId;
    {
        test::DemoProgram program(device.env);
        program.cloudAddress = cloud.url();
        ASSERT_TRUE(program.start(DemoDevice::markDemo));
        ASSERT_TRUE(device.linked());
        // The first program must not end before its claim has been sent and refused, or the count
        // of two at the end would not hold.
        ASSERT_TRUE(test::waitUntil(
            [&] { return !cloud.requestsTo("POST", "/v1/stores/<storeId>/primary-cert").empty(); }, 20000));
        deviceId = program.shell.root()->serverHost()->deviceId();
        EXPECT_TRUE(demoStoreShown(cloud)["primary"].is_null()) << demoStoreShown(cloud).dump();
    }
    test::DemoProgram next(device.env);
    next.cloudAddress = cloud.url();
    // Same environment and same secrets as before, so this start finds the demo mark and the
    // device token already there.
    ASSERT_TRUE(next.run());
    ASSERT_TRUE(test::waitUntil([&] { return demoStoreShown(cloud)["primary"].is_object(); }, 20000))
        << demoStoreShown(cloud).dump();
    EXPECT_EQ(demoStoreShown(cloud)["primary"]["deviceId"], deviceId);
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/onboard").size(), 1u) << "the link itself is not made again";

    // One refused claim from the first start and one accepted claim from the second.
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/stores/<storeId>/primary-cert").size(), 2u);
}

TEST(StandinDemoBoot, TheDemonstrationStoreLinksItselfToTheStandinAtItsFirstStart) {
    test::StandinCloud cloud;
    test::BootEnvironment env;
    auto secrets = std::make_shared<storage::InMemorySecureStore>();
    test::useCachedLanKey(*secrets, "shell");
    test::useCachedCertificate(*secrets, "shell");
    env.secureStore = [secrets](const QString&) { return std::make_unique<SharedSecrets>(secrets); };
    test::DemoProgram program(env);
    program.cloudAddress = cloud.url();
    ASSERT_TRUE(program.start([](db::AppDatabase& store) {
        db::AppSettingsStore(store).set(db::FlagSetting{models::kDemoStoreSetting}, true);
    }));
    ASSERT_TRUE(test::waitUntil([&] { return secrets->read("device_token").has_value(); }, 20000));

    const auto onboards = cloud.requestsTo("POST", "/v1/onboard");
    ASSERT_EQ(onboards.size(), 1u);
    const auto sent = nlohmann::json::parse(onboards[0].body);
    const std::string deviceId = program.shell.root()->serverHost()->deviceId();
    EXPECT_EQ(sent["deviceId"], deviceId);

    standin::StoreRow demo;
    std::vector<std::string> devices;
    cloud.server().onStateThread([&](standin::StandinContext& c) {
        demo = c.store("demo-store").value_or(standin::StoreRow{});
        for (const auto& row : c.db().query("SELECT id FROM devices WHERE store_id = 'demo-store'"))
            devices.push_back(standin::textOf(row[0]));
    });
    EXPECT_TRUE(demo.demo);
    EXPECT_EQ(devices, std::vector<std::string>{deviceId});
    // The token the device keeps is the one the stand-in holds the digest of.
    std::optional<standin::DbRow> held;
    cloud.server().onStateThread([&](standin::StandinContext& c) {
        // The tokens table is searched by digest, so the kept token is hashed the same way first.
        // Dereferencing the read relies on the wait above having seen a token.
        held = c.db().queryOne("SELECT owner FROM tokens WHERE digest = ?",
                               {standin::StandinContext::digestOf(*secrets->read("device_token"))});
    });
    ASSERT_TRUE(held);
    EXPECT_EQ(standin::textOf((*held)[0]), deviceId);
}
