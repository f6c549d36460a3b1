// The demonstration store's primary against the stand-in cloud on this machine: the store links
// itself once (again at the next start while the cloud does not answer), and its logo upload and
// menu scan then reach the stand-in, which answers them as the store's cloud would.

#include "core/catalogue/catalog_fixture.h"
#include "core/cloud/demo_cloud_link.h"
#include "core/cloud_bridges/cloud_bridge_handlers.h"
#include "core/database/ops/app_settings_store.h"
#include "core/models/demo_store_mark.h"
#include "core/storage/secure_credential_store.h"
#include "core/cloud/accounts_client.h"
#include "core/sync/primary_claim.h"
#include "fakes/standin_cloud.h"
#include "features/onboarding/data/demonstration_link.h"
#include "features/settings/data/store_info.h"
#include "support/own_device_client.h"
#include "support/ready_task.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QImage>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using ojson = nlohmann::ordered_json;

namespace {

// The primary claim as the program publishes it: one claim made per use.
QCoro::Task<bool> publishClaim(sync::PrimaryClaim::Inputs claim) {
    // The claim object is a local of the coroutine and the inputs come by value, so both live in
    // the coroutine's own frame until publish() has finished. A reference to the caller's inputs
    // could dangle across the await.
    sync::PrimaryClaim publish(std::move(claim));
    co_return co_await publish.publish();
}

constexpr const char* kLinkDevice = "dev-primary-demo";

// A primary over a demonstration store whose built-in cloud address is the stand-in's.
struct DemoPrimaryOnStandin {
    // The body runs after every member is built, so the server is already set up when the
    // demonstration mark and the store id are written. A test may therefore change either setting
    // after construction and before start(), as the one that takes the mark away does.
    explicit DemoPrimaryOnStandin(std::string cloudAddress) : address(std::move(cloudAddress)) {
        db::AppSettingsStore settings(*s.db);
        settings.set(db::FlagSetting{models::kDemoStoreSetting}, true);
        settings.set(db::settings::storeId(), std::string("demo-store"));
    }
    // The order of these members matters. The server opens its database file inside dataDir, and
    // its dependency callback uses secrets and address, so all three must be built before it.
    // Destruction runs in reverse, which takes the server down before the things it points at.
    std::string address;
    storage::InMemorySecureStore secrets;
    TempDir dataDir;
    CatalogServer s{std::make_unique<db::AppDatabase>(db::AppDatabase::Options{dataDir.file("glimmerpad.db"), false}),
                    [this](network::ServerDeps& deps) {
                        // The bridges are wired while the server is being built, before any link
                        // has run. They get a pointer to secrets rather than a token, so the
                        // device token that a later start() stores is there for the logo upload
                        // and the menu scan.
                        deps.cloudBridges = network::cloudLinkFromStore(*deps.database, &secrets, address);
                    }};

    // What the program does at each start: the link registers by the new store's road.
    network::DemoCloudLinkOutcome start() {
        // Each call makes a new linker, so what one start leaves for the next is held in the store
        // and in secrets, not in the linker. Waiting here also keeps the linker and this fixture
        // alive until the task is done.
        network::DemoCloudLinker linker(*s.db, secrets, kLinkDevice, address, [this] { return registration(); });
        return test::waitFor(linker.link(), 30000);
    }
    // This is not a coroutine: it builds the parts and hands back the task of
    // registerDemonstrationStore. Its locals are gone once it returns, so what the task needs
    // later is moved in, shared, copied, or reached through this.
    QCoro::Task<std::optional<std::string>> registration() {
        const auto client = test::ownDeviceClient(s);
        // The repository is shared between the registrar and the registration itself, and it talks
        // to this server through the own-device client, so the identity is written by an HTTP
        // route and not straight into the database.
        auto storeInfo = std::make_shared<settings::StoreInfoRepository>(
            client, [] { return static_cast<settings::StoreSettingsStore*>(nullptr); },
            [](std::string) { return test::ready(); });
        onboarding::CloudStoreRegistrar::Inputs in;
        in.accounts = std::make_shared<network::AccountsClient>();
        in.secrets = &secrets;
        in.storeInfo = storeInfo;
        in.writeLocalTimezone = [](std::string) { return test::ready(); };
        in.endpoint = [this] { return test::ready(address); };
        in.online = [] { return test::ready(true); };
        in.deviceId = kLinkDevice;
        in.publicKey = [this] { return s.fx.primary.publicKey(); };
        in.deviceModel = "Test desk";
        in.timezone = [] { return std::string("UTC"); };
        sync::PrimaryClaim::Inputs claim;
        // The accounts client is shared with the registrar. It has to be copied here, before the
        // registrar's inputs are moved away in the return statement below.
        claim.accounts = in.accounts;
        claim.certificates = &s.fx.primary.certs;
        claim.secrets = &secrets;
        claim.endpoint = [this] { return test::ready(std::optional<std::string>(address)); };
        claim.storeId = [this] { return test::ready(std::optional<std::string>("demo-store")); };
        // The last argument is the step that publishes the primary certificate. It holds its own
        // copy of the claim inputs and passes a fresh copy on at each call, so calling it does not
        // use them up.
        return onboarding::registerDemonstrationStore(
            storeInfo, std::make_unique<onboarding::CloudStoreRegistrar>(std::move(in)),
            [claim] { return publishClaim(claim); });
    }
};

// Gives an address at which nothing listens. Port 0 lets the system choose a free port, the number
// is read while the probe still holds it, and closing the probe leaves the port without a
// listener.
std::string freeLoopbackAddress() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const auto port = probe.serverPort();
    probe.close();
    return "http://127.0.0.1:" + std::to_string(port);
}

ojson standinGet(StandinCloud& cloud, const std::string& path) {
    network::CloudHttpClient client;
    network::CloudCall call;
    call.url = cloud.url() + path;
    const auto answer = test::waitFor(client.send(call), 15000);
    return ojson::parse(answer.body, nullptr, false);
}

// A small picture, as the store information screen sends a logo.
std::string logoPng() {
    // The picture is encoded by Qt, so the bytes are a real PNG. The test uses the same bytes
    // twice: raw as the logo, and in base64 as the photo of the menu scan.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace

TEST(StandinDemoLink, TheDemonstrationStoreLinksOnceAndItsLogoAndMenuScanReachTheStandin) {
    StandinCloud cloud;
    DemoPrimaryOnStandin primary(cloud.url());
    ASSERT_EQ(primary.start(), network::DemoCloudLinkOutcome::linked);
    const auto token = primary.secrets.read("device_token");
    ASSERT_TRUE(token && token->size() == 64);
    const Reply identity = primary.s.get("/api/cloud/identity");
    EXPECT_EQ(identity.body["storeId"], "demo-store") << "the identity lands through the store's own route";
    EXPECT_FALSE(identity.body.value("storeCode", "").empty());
    // This is an assertion that stops the test, because the next check reads element 0 of the same
    // list.
    ASSERT_EQ(cloud.requestsTo("POST", "/v1/onboard").size(), 1u);
    // The nonce is a fixed word and not a random value, so it can be compared exactly.
    EXPECT_EQ(nlohmann::json::parse(cloud.requestsTo("POST", "/v1/onboard")[0].body)["nonce"],
              "glimmerpad-demonstration-store");
    // Requests are looked up by route pattern: the path is given with <storeId> as a placeholder,
    // not with "demo-store" in its place. Scripted answers below are set by the same patterns.
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/stores/<storeId>/primary-cert").size(), 1u);

    const ojson stores = standinGet(cloud, "/standin/stores");
    ASSERT_EQ(stores["stores"].size(), 1u) << stores.dump();
    EXPECT_EQ(stores["stores"][0]["storeId"], "demo-store");
    EXPECT_EQ(stores["stores"][0]["demo"], true);
    // The whole array is compared, so a second device, or a further member in the first, would
    // fail here.
    EXPECT_EQ(stores["stores"][0]["devices"], ojson::array({ojson{{"deviceId", kLinkDevice}}}));
    EXPECT_EQ(stores["stores"][0]["primary"]["deviceId"], kLinkDevice) << "the primary certificate is claimed";

    // A second start asks for nothing.
    EXPECT_EQ(primary.start(), network::DemoCloudLinkOutcome::notAsked);
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/onboard").size(), 1u);

    const std::string kPngBytes = logoPng();
    const Reply logo = primary.s.call("POST", "/api/store-settings/media?kind=logo", kPngBytes, std::nullopt,
                                      {{"content-type", "image/png"}});
    ASSERT_EQ(logo.status, 200) << logo.raw;
    const ojson bridges = standinGet(cloud, "/standin/bridges");
    ASSERT_EQ(bridges["media"].size(), 1u);
    EXPECT_EQ(bridges["media"][0]["storeId"], "demo-store");
    EXPECT_EQ(bridges["media"][0]["deviceId"], kLinkDevice);
    EXPECT_EQ(bridges["media"][0]["url"], logo.body["url"]);
    EXPECT_EQ(primary.s.get("/api/store-settings").body["logoUrl"], logo.body["url"]);

    const std::string photo = QByteArray::fromStdString(kPngBytes).toBase64().toStdString();
    const Reply scan = primary.s.send("POST", "/api/menu-scan", {{"imageBase64", photo}, {"mediaType", "image/png"}});
    ASSERT_EQ(scan.status, 200) << scan.raw;
    EXPECT_EQ(scan.body["categories"][0]["name"], "Nails");
    EXPECT_EQ(primary.s.get("/api/menu-scan/status").body, (ojson{{"used", 1}, {"remaining", 19}, {"limit", 20}}));
    EXPECT_EQ(standinGet(cloud, "/standin/bridges")["scans"][0]["used"], 1);

    // The cloud refusing the device: each route answers its own refusal.
    cloud.script("POST", "/v1/stores/<storeId>/media", 401, R"({"error": "unauthorized"})");
    // The same 401 from the cloud is passed on differently: the logo route turns it into a 502
    // carrying the cloud's own word, while the scan route keeps the 401 and answers
    // device_unauthorized.
    cloud.script("POST", "/v1/stores/<storeId>/menu-scan", 401, R"({"error": "unauthorized"})");
    const Reply refusedLogo = primary.s.call("POST", "/api/store-settings/media?kind=logo", kPngBytes, std::nullopt,
                                             {{"content-type", "image/png"}});
    EXPECT_EQ(refusedLogo.status, 502);
    EXPECT_EQ(refusedLogo.body["code"], "unauthorized");
    const Reply refusedScan =
        primary.s.send("POST", "/api/menu-scan", {{"imageBase64", photo}, {"mediaType", "image/png"}});
    EXPECT_EQ(refusedScan.status, 401);
    EXPECT_EQ(refusedScan.body, (ojson{{"code", "device_unauthorized"}}));
}

TEST(StandinDemoLink, WithTheStandinDownTheNextStartLinks) {
    const std::string address = freeLoopbackAddress();
    DemoPrimaryOnStandin primary(address);
    EXPECT_EQ(primary.start(), network::DemoCloudLinkOutcome::notLinked);
    EXPECT_FALSE(primary.secrets.read("device_token"));

    StandinCloud cloud;
    DemoPrimaryOnStandin again(cloud.url());
    EXPECT_EQ(again.start(), network::DemoCloudLinkOutcome::linked);
    EXPECT_TRUE(again.secrets.read("device_token"));
}

// Each block breaks one condition and leaves the others as they were: first the demonstration
// mark, then the missing token, then the address.
TEST(StandinDemoLink, OnlyADemonstrationStoreWithoutATokenOnALoopbackHttpAddressAsks) {
    StandinCloud cloud;
    {
        DemoPrimaryOnStandin notDemo(cloud.url());
        db::AppSettingsStore(*notDemo.s.db).set(db::FlagSetting{models::kDemoStoreSetting}, false);
        EXPECT_EQ(notDemo.start(), network::DemoCloudLinkOutcome::notAsked);
    }
    {
        DemoPrimaryOnStandin linked(cloud.url());
        // The value is not shaped like the 64-character token a real link gives. Its presence is
        // enough to stop the link, and it must not be overwritten.
        linked.secrets.write("device_token", "kept");
        EXPECT_EQ(linked.start(), network::DemoCloudLinkOutcome::notAsked);
        EXPECT_EQ(linked.secrets.read("device_token"), "kept");
    }
    // Neither https nor plain http to a host elsewhere will do, because the link is made to this
    // machine alone.
    for (const char* elsewhere : {"https://cloud.example.com", "http://cloud.example.com", ""}) {
        DemoPrimaryOnStandin other(elsewhere);
        EXPECT_EQ(other.start(), network::DemoCloudLinkOutcome::notAsked) << elsewhere;
    }
    EXPECT_TRUE(cloud.requestsTo("POST", "/v1/onboard").empty());
    // A scripted refusal keeps no token, and the next start asks again.
    cloud.script("POST", "/v1/onboard", 500, R"({"error": "down"})");
    DemoPrimaryOnStandin refused(cloud.url());
    EXPECT_EQ(refused.start(), network::DemoCloudLinkOutcome::notLinked);
    EXPECT_FALSE(refused.secrets.read("device_token"));
    EXPECT_EQ(refused.start(), network::DemoCloudLinkOutcome::linked);
}

// The endpoint is worked out at each call and not when the dependencies are made: builtIn is
// created once, answers the built-in address first, and answers the store's own address as soon as
// that setting is written.
TEST(StandinDemoLink, TheStoresOwnCloudAddressWinsOverTheBuiltInOne) {
    auto store = db::AppDatabase::inMemory(false);
    storage::InMemorySecureStore secrets;
    const network::CloudBridgeDeps builtIn = network::cloudLinkFromStore(*store, &secrets, "http://127.0.0.1:8787");
    const network::CloudBridgeDeps none = network::cloudLinkFromStore(*store, &secrets);
    EXPECT_EQ(builtIn.endpoint(), "http://127.0.0.1:8787");
    EXPECT_FALSE(none.endpoint());
    db::AppSettingsStore(*store).set(db::TextSetting{"cloud_sync_endpoint"}, "https://cloud.example.com");
    EXPECT_EQ(builtIn.endpoint(), "https://cloud.example.com");
    // A built-in address that is not one the tokens may travel to is not used either.
    const network::CloudBridgeDeps elsewhere = network::cloudLinkFromStore(*store, &secrets, "http://cloud.example.com");
    // This overwrites the https address set above. With that still in place endpoint() would
    // answer it, and the built-in address would not be put to the test.
    db::AppSettingsStore(*store).set(db::TextSetting{"cloud_sync_endpoint"}, "");
    EXPECT_FALSE(elsewhere.endpoint());
}
