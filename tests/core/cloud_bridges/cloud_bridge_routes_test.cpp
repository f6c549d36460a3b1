// The cloud bridges against a fake cloud on 127.0.0.1: store media, menu scan and web reports, each
// with a success, a cloud error, an unreachable cloud and a cloud that never answers.

#include "core/catalogue/catalog_fixture.h"
#include "core/cloud_bridges/cloud_bridge_handlers.h"
#include "core/observability/fake_http_server_fixture.h"
#include "core/storage/secure_credential_store.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// Port 0 lets the system pick a free port. It has to be read before close(), and once the listener
// is closed a connection to it is refused at once, which stands for an unreachable cloud.
std::string closedPortAddress() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const auto port = probe.serverPort();
    probe.close();
    return "http://127.0.0.1:" + std::to_string(port);
}

// A primary whose cloud link points at the fake cloud; each lookup can be changed by the test.
struct BridgeServer {
    // Member order matters here. The demo client's folder lies under dataDir, endpoint is taken
    // from cloud, and the setup function of s reads demo, so s comes last.
    explicit BridgeServer(bool demoCloud = false)
        : demo(demoCloud ? std::make_shared<network::DemoStoreMediaClient>(dataDir.file("demo_cloud")) : nullptr) {}
    FakeHttpServer cloud;
    std::optional<std::string> endpoint = cloud.base();
    std::optional<std::string> storeId = std::string("s1");
    std::optional<std::string> token = std::string("tok-1");
    bool uploadEnabled = true;
    TempDir dataDir;
    std::shared_ptr<network::StoreMediaUploader> demo; // the demonstration cloud, when asked for
    // A store file, so that the primary keeps its logo copy beside it.
    CatalogServer s{std::make_unique<db::AppDatabase>(db::AppDatabase::Options{dataDir.file("glimmerpad.db"), false}),
                    [this](network::ServerDeps& deps) {
        // The lambdas read the members of BridgeServer at each call. A test can therefore reset or
        // replace endpoint, storeId, token or uploadEnabled while the server is running.
        network::CloudBridgeDeps link;
        link.endpoint = [this] { return endpoint; };
        link.storeId = [this] { return storeId; };
        link.deviceToken = [this] { return token; };
        link.uploadEnabled = [this] { return uploadEnabled; };
        // The capital letters and the trailing slash are deliberate input: the launch test answers
        // with dash.example.com in lower case and expects it to match.
        link.dashboardAddress = std::string("https://Dash.Example.com/");
        // About a second for each limit, so the cases with a silent cloud end quickly. They must
        // stay long enough for the fake cloud's normal answers.
        link.mediaIdleLimit = 1000ms;
        link.menuScanLimit = 1000ms;
        link.reportIdleLimit = 1000ms;
        link.reportOverallLimit = 1200ms;
        link.demoMedia = demo;
        // Without demo the recognizer stays unset too, so a test gets both demonstration parts or
        // neither.
        if (demo)
            link.demoMenuScan = std::make_shared<network::DemoMenuRecognizer>();
        deps.cloudBridges = link;
    }};

    // Replaces the handler, so the reply holds for all later requests until the next answer().
    // Status and body are captured by value because the handler outlives this call.
    void answer(int status, std::string body = "{}") {
        cloud.handler = [status, body](const RecordedRequest&) { return CannedReply(status, body); };
    }
    // The image travels as the raw request body and its kind in the query. The nullopt leaves the
    // login to the server fixture's default, which this route accepts, unlike the cashier's token.
    Reply upload(const std::string& kind, const std::string& bytes, const std::string& type = "image/png") {
        return s.call("POST", "/api/store-settings/media?kind=" + kind, bytes, std::nullopt, {{"content-type", type}});
    }
};

} // namespace

// Follows one upload through the bridge: the raw body comes in, a multipart form goes to the
// cloud, and the address in its answer is returned and stored in the settings.
TEST(StoreMediaBridge, UploadsAndRecordsTheAddress) {
    BridgeServer b;
    b.answer(200, R"({"url":"https://cdn.example.com/logo-1.png"})");
    const Reply ok = b.upload("logo", "PNGDATA");
    ASSERT_EQ(ok.status, 200) << ok.raw;
    EXPECT_EQ(ok.body, (ojson{{"url", "https://cdn.example.com/logo-1.png"}}));
    EXPECT_EQ(b.s.get("/api/store-settings").body["logoUrl"], "https://cdn.example.com/logo-1.png");
    ASSERT_EQ(b.cloud.requests.size(), 1u);
    const auto& sent = b.cloud.requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/stores/s1/media");
    EXPECT_EQ(sent.header("authorization"), "Bearer tok-1");
    // These checks compare raw multipart text, where a blank line divides a part's headers from
    // its content. The form has to carry the device, the kind and the file.
    EXPECT_NE(sent.body.find("name=\"deviceId\"\r\n\r\ndev-primary\r\n"), std::string::npos);
    EXPECT_NE(sent.body.find("name=\"kind\"\r\n\r\nlogo\r\n"), std::string::npos);
    EXPECT_NE(sent.body.find("filename=\"logo.png\"\r\nContent-Type: image/png\r\n\r\nPNGDATA\r\n"), std::string::npos);

    b.upload("cover", "JPG", "image/jpeg");
    b.upload("cover", "WEBP", "image/webp");
    // The file name is the kind plus an ending chosen from the content type: image/jpeg gives
    // cover.jpg, while image/webp has no ending of its own here and gives cover.bin. Request 0 was
    // the logo, so the covers are 1 and 2.
    EXPECT_NE(b.cloud.requests[1].body.find("filename=\"cover.jpg\""), std::string::npos);
    EXPECT_NE(b.cloud.requests[2].body.find("filename=\"cover.bin\""), std::string::npos);

    // Removing the cover empties only its own field; the logo address recorded above has to
    // survive.
    const Reply removed = b.s.call("DELETE", "/api/store-settings/media?kind=cover");
    EXPECT_EQ(removed.body, (ojson{{"ok", true}}));
    const auto settings = b.s.get("/api/store-settings").body;
    EXPECT_EQ(settings["coverImageUrl"], nullptr);
    EXPECT_EQ(settings["logoUrl"], "https://cdn.example.com/logo-1.png");
}

TEST(StoreMediaBridge, CloudFailuresKeepTheSettings) {
    BridgeServer b;
    const auto version = [&] { return b.s.integer("SELECT version FROM store_settings WHERE id = 1"); };
    // The settings are read once before the version is noted, so nothing that this first read may
    // do to the row is taken for a change by a failed upload.
    b.s.get("/api/store-settings");
    const auto before = version();

    b.answer(401, "token revoked");
    // The cloud's answer text is passed on as the error, next to the status it came with.
    EXPECT_EQ(b.upload("logo", "x").body,
              (ojson{{"code", "unauthorized"}, {"status", 401}, {"error", "token revoked"}}));
    b.answer(500, std::string(600, 'e'));
    const Reply failed = b.upload("logo", "x");
    EXPECT_EQ(failed.status, 502);
    EXPECT_EQ(failed.body["code"], "upload_failed");
    // The 600 characters are cut to 500 and an ellipsis is added, so a long error page does not
    // reach the client whole.
    EXPECT_EQ(failed.body["error"], std::string(500, 'e') + "\u2026");
    b.answer(200, R"({"path":"/logo.png"})");
    // A 200 without a url is still a failure. The status is reported, but there is no error text.
    EXPECT_EQ(b.upload("logo", "x").body, (ojson{{"code", "upload_failed"}, {"status", 200}}));
    b.answer(0); // never answers
    // A cloud that stays silent past the idle limit and one that refuses the connection give the
    // same answer, offline.
    EXPECT_EQ(b.upload("logo", "x").body, (ojson{{"code", "offline"}}));
    b.endpoint = closedPortAddress();
    EXPECT_EQ(b.upload("logo", "x").body, (ojson{{"code", "offline"}}));
    // The same version after all the failures above shows that none of them wrote to the settings.
    EXPECT_EQ(version(), before);

    // From here on the bridge has to refuse by itself. The count is taken now and compared at the
    // end, with the endpoint set back to the fake cloud so that a stray call would be seen.
    const auto calls = b.cloud.requests.size();
    b.endpoint = b.cloud.base();
    // The kind is case-sensitive: "Logo" is refused just like a missing kind.
    EXPECT_EQ(b.upload("Logo", "x").body, (ojson{{"code", "bad_kind"}}));
    EXPECT_EQ(b.s.call("POST", "/api/store-settings/media", "x").body, (ojson{{"code", "bad_kind"}}));
    EXPECT_EQ(b.upload("logo", "").body, (ojson{{"code", "empty_body"}}));
    b.storeId.reset();
    EXPECT_EQ(b.upload("logo", "x").status, 409);
    EXPECT_EQ(b.upload("logo", "x").body, (ojson{{"code", "not_onboarded"}}));
    // The store id is still absent, yet the cashier gets 403 and not 409, so the role is checked
    // before the link.
    EXPECT_EQ(b.s.call("POST", "/api/store-settings/media?kind=logo", "x", b.s.cashierToken).status, 403);
    EXPECT_EQ(b.cloud.requests.size(), calls) << "no call to the cloud";
}

TEST(StoreMediaBridge, ADemonstrationStoreWithoutACloudKeepsItsImagesUntilItLinksOne) {
    BridgeServer b(true);
    // The endpoint and the store id go, but the token stays set. A token alone does not make a
    // link, so the demonstration cloud answers.
    b.endpoint.reset();
    b.storeId.reset();
    // "(none)" marks a file that cannot be opened, which keeps a missing image apart from an empty
    // one.
    const auto kept = [&](const char* name) {
        QFile file(b.dataDir.file("demo_cloud/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(none)");
    };
    const std::string logoUrl = QUrl::fromLocalFile(b.dataDir.file("demo_cloud/logo.png")).toString().toStdString();

    const Reply logo = b.upload("logo", "PNG-1");
    ASSERT_EQ(logo.status, 200) << logo.raw;
    EXPECT_EQ(logo.body, (ojson{{"url", logoUrl}}));
    EXPECT_EQ(kept("logo.png"), "PNG-1");
    // The file is named after its kind, so a second logo overwrites the first and its address
    // stays the same.
    EXPECT_EQ(b.upload("logo", "PNG-2").body, (ojson{{"url", logoUrl}}));
    EXPECT_EQ(kept("logo.png"), "PNG-2") << "a new logo replaces the one before";
    ASSERT_EQ(b.upload("cover", "JPG", "image/jpeg").status, 200);
    EXPECT_EQ(kept("cover.jpg"), "JPG");
    const auto settings = b.s.get("/api/store-settings").body;
    EXPECT_EQ(settings["logoUrl"], logoUrl);
    EXPECT_EQ(settings["coverImageUrl"],
              QUrl::fromLocalFile(b.dataDir.file("demo_cloud/cover.jpg")).toString().toStdString());
    EXPECT_TRUE(b.cloud.requests.empty());
    EXPECT_EQ(b.s.integer("SELECT COUNT(*) FROM app_settings WHERE key IN "
                          "('cloud_sync_endpoint', 'store_id', 'cloud_sync_token', 'cloud_sync_enabled')"),
              0)
        << "the store's link settings are not touched";

    // With endpoint, store id and token all present, the same running server turns to the real
    // link.
    b.endpoint = b.cloud.base();
    b.storeId = std::string("s1");
    b.answer(200, R"({"url":"https://cdn.example.com/logo-9.png"})");
    EXPECT_EQ(b.upload("logo", "PNG-3").body, (ojson{{"url", "https://cdn.example.com/logo-9.png"}}))
        << "the store's own link wins";
    ASSERT_EQ(b.cloud.requests.size(), 1u);
    EXPECT_EQ(b.cloud.requests[0].header("authorization"), "Bearer tok-1");
    // The linked upload leaves the demonstration folder alone: PNG-3 went to the cloud, and the
    // file still holds PNG-2.
    EXPECT_EQ(kept("logo.png"), "PNG-2");
    EXPECT_EQ(b.s.get("/api/store-settings").body["logoUrl"], "https://cdn.example.com/logo-9.png");
}

TEST(StoreMediaBridge, KeepsTheLogoTheCloudAcceptedAsThePrimarysCopy) {
    BridgeServer b;
    // Pictures of different sizes give different bytes, so the comparisons below can tell which
    // upload was kept.
    const auto png = [](int side) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    };
    const auto copy = [&] {
        QFile file(b.dataDir.file("store_logo.png"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(none)");
    };
    b.answer(200, R"({"url":"https://cdn.example.com/logo-1.png"})");

    // The upload itself succeeds, since the cloud decides about that. Only the primary's own copy
    // requires bytes that decode as an image.
    EXPECT_EQ(b.upload("logo", "not an image").status, 200);
    EXPECT_EQ(copy(), "(none)") << "bytes that are no image are not kept";
    const std::string first = png(32);
    ASSERT_EQ(b.upload("logo", first).status, 200);
    // The copy is the uploaded file byte for byte, not a picture encoded again.
    EXPECT_EQ(copy(), first);

    struct Case {
        const char* name;
        int cloudStatus;
        const char* kind;
        std::string bytes;
    };
    // A copy is replaced only when the bytes are an image, the cloud accepted them and the kind is
    // logo. Each case breaks one of these conditions and keeps the other two.
    const Case cases[] = {
        {"no image", 200, "logo", "GIF89a but not really"},
        {"the cloud refused", 500, "logo", png(40)},
        {"a cover", 200, "cover", png(48)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b.answer(c.cloudStatus, R"({"url":"https://cdn.example.com/other.png"})");
        b.upload(c.kind, c.bytes);
        EXPECT_EQ(copy(), first) << "the copy before stays";
    }
    b.answer(200, R"({"url":"https://cdn.example.com/logo-2.png"})");
    // After the three cases that must not replace it, a valid logo still does, so the copy is not
    // simply frozen at the first one.
    const std::string second = png(64);
    ASSERT_EQ(b.upload("logo", second).status, 200);
    EXPECT_EQ(copy(), second);
}

TEST(MenuScanBridge, RecognitionAndItsFailures) {
    BridgeServer b;
    const std::string photo = json{{"imageBase64", "aGVsbG8="}, {"mediaType", "image/jpeg"}}.dump();
    b.answer(200, R"({"categories":[{"name":"Hair","items":[]}],"confidence":0.9})");
    const Reply ok = b.s.call("POST", "/api/menu-scan", photo);
    ASSERT_EQ(ok.status, 200);
    // The raw text is compared, not the parsed JSON: the cloud's answer has to come through with
    // its key order and its number format unchanged.
    EXPECT_EQ(ok.raw, R"({"categories":[{"name":"Hair","items":[]}],"confidence":0.9})");
    EXPECT_EQ(b.cloud.requests.back().path, "/v1/stores/s1/menu-scan");
    EXPECT_EQ(json::parse(b.cloud.requests.back().body),
              (json{{"imageBase64", "aGVsbG8="}, {"mediaType", "image/jpeg"}}));

    struct Case {
        const char* name;
        int cloudStatus; // 0: never answers; -1: unreachable
        const char* route;
        int status;
        const char* code;
    };
    // The code depends on the route as well as on the cloud's status: 429 means quota_exceeded for
    // a scan but recognition_failed for the status route. A 503 counts as a network failure, while
    // a 500 counts as a failed recognition.
    const Case cases[] = {
        {"quota", 429, "POST", 429, "quota_exceeded"},
        {"quota on the status route", 429, "GET", 502, "recognition_failed"},
        {"device refused", 401, "POST", 401, "device_unauthorized"},
        {"store refused", 403, "GET", 403, "store_forbidden"},
        {"recognition failed", 500, "POST", 502, "recognition_failed"},
        {"cloud down", 503, "POST", 503, "network"},
        {"never answers", 0, "POST", 503, "network"},
        {"unreachable", -1, "GET", 503, "network"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b.endpoint = c.cloudStatus < 0 ? closedPortAddress() : b.cloud.base();
        // The -1 for an unreachable cloud is no HTTP status, so it is raised to 0. The handler is
        // not asked in that case, because the endpoint is the closed port.
        b.answer(std::max(c.cloudStatus, 0));
        const Reply r = std::string(c.route) == "POST" ? b.s.call("POST", "/api/menu-scan", photo)
                                                       : b.s.get("/api/menu-scan/status");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, (ojson{{"code", c.code}}));
    }

    b.endpoint = b.cloud.base();
    // The answer names the first field at fault, whether it is missing, empty, of the wrong type
    // or not base64. A body that is no object has no field to name.
    const std::pair<const char*, ojson> refused[] = {
        {R"({"imageBase64":"aGVsbG8=","mediaType":""})", {{"code", "invalid_request"}, {"field", "mediaType"}}},
        {R"({"imageBase64":"***","mediaType":"image/png"})", {{"code", "invalid_request"}, {"field", "imageBase64"}}},
        {R"({"imageBase64":"","mediaType":"image/png"})", {{"code", "invalid_request"}, {"field", "imageBase64"}}},
        {R"({"imageBase64":"aGVsbG8="})", {{"code", "invalid_request"}, {"field", "mediaType"}}},
        {R"({"imageBase64":7,"mediaType":"image/png"})", {{"code", "invalid_request"}, {"field", "imageBase64"}}},
        {"[]", {{"code", "invalid_request"}}},
    };
    for (const auto& [bad, answer] : refused) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(b.s.call("POST", "/api/menu-scan", bad).body, answer);
    }
    // The link is checked before the body is parsed: without a token even text that is no JSON
    // gets not_onboarded and not invalid_request.
    b.token.reset();
    EXPECT_EQ(b.s.call("POST", "/api/menu-scan", "not even json").body, (ojson{{"code", "not_onboarded"}}));
}

// The demonstration recognizer decodes the photo, so this body needs a real picture. The image is
// encoded into bytes through the buffer and then sent as base64.
std::string menuPhotoBody() {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return json{{"imageBase64", bytes.toBase64().toStdString()}, {"mediaType", "image/jpeg"}}.dump();
}

TEST(MenuScanBridge, ADemonstrationStoreWithoutACloudGetsTheFixedMenuUntilItLinksOne) {
    BridgeServer b(true);
    b.endpoint.reset();
    b.storeId.reset();
    const std::string photo = menuPhotoBody();
    // Valid base64 that is no picture. It passes the request check and fails only at decoding,
    // with 502, while the "***" further down is refused with 400.
    const std::string notAnImage = json{{"imageBase64", "aGVsbG8="}, {"mediaType", "image/jpeg"}}.dump();
    const Reply unreadable = b.s.call("POST", "/api/menu-scan", notAnImage);
    EXPECT_EQ(unreadable.status, 502);
    EXPECT_EQ(unreadable.body, (ojson{{"code", "recognition_failed"}})) << "a photo that does not decode is not read";
    const Reply menu = b.s.call("POST", "/api/menu-scan", photo);
    ASSERT_EQ(menu.status, 200) << menu.raw;
    ASSERT_EQ(menu.body["categories"].size(), 2u);
    const auto& nails = menu.body["categories"][0];
    EXPECT_EQ(nails["name"], "Nails");
    // A price without variants comes as a plain number, and an item with no stated confidence
    // carries null instead of leaving the key out.
    EXPECT_EQ(nails["items"][0], (ojson{{"name", "Classic Manicure"}, {"price", 25}, {"variants", ojson::array()}, {"confidence", nullptr}}));
    EXPECT_EQ(nails["items"][1]["variants"][1], (ojson{{"name", "Long"}, {"price", 45}}));
    EXPECT_EQ(nails["items"][2]["confidence"], "low");
    EXPECT_EQ(b.s.call("POST", "/api/menu-scan", R"({"imageBase64":"***","mediaType":"image/png"})").status, 400)
        << "the photo is checked as for a real cloud";
    // Three photos were sent so far, but the one that did not decode and the one that was no
    // base64 cost nothing: 20 - 1 leaves 19.
    EXPECT_EQ(b.s.get("/api/menu-scan/status").body, (ojson{{"used", 1}, {"remaining", 19}, {"limit", 20}}))
        << "only a photo that was read uses a scan";
    // Starts at 1 because one scan is already used. The 19 runs bring the count to exactly 20, and
    // the next scan has to be refused.
    for (int i = 1; i < 20; ++i)
        ASSERT_EQ(b.s.call("POST", "/api/menu-scan", photo).status, 200) << "scan " << i + 1;
    EXPECT_EQ(b.s.get("/api/menu-scan/status").body, (ojson{{"used", 20}, {"remaining", 0}, {"limit", 20}}));
    const Reply over = b.s.call("POST", "/api/menu-scan", photo);
    EXPECT_EQ(over.status, 429);
    EXPECT_EQ(over.body, (ojson{{"code", "quota_exceeded"}}));
    EXPECT_TRUE(b.cloud.requests.empty());

    // The demonstration quota is used up at this point, yet the scan succeeds once the store is
    // linked, so that count does not apply to the real cloud.
    b.endpoint = b.cloud.base();
    b.storeId = std::string("s1");
    b.answer(200, R"({"categories":[],"confidence":0.5})");
    EXPECT_EQ(b.s.call("POST", "/api/menu-scan", photo).raw, R"({"categories":[],"confidence":0.5})")
        << "the store's own link wins";
    ASSERT_EQ(b.cloud.requests.size(), 1u);
    // Endpoint and store id are still set, so this is an incomplete link and not an unlinked
    // store. It gets 409, and the fixed menu does not step in.
    b.token.reset();
    EXPECT_EQ(b.s.call("POST", "/api/menu-scan", photo).status, 409) << "a link without its token is not replaced";
}

// The cloud hands back an address for the client to open, and the bridge passes it on only if it
// leads to the launch page of the configured dashboard.
TEST(CloudReportsBridge, LaunchesOnlyToTheDashboard) {
    BridgeServer b;
    const std::string body = R"({"reportView":"sales","locale":"zh"})";
    EXPECT_EQ(b.s.get("/api/reports/cloud-mode").body, (ojson{{"cloud", true}}));
    b.answer(200,
             R"({"launchUrl":"https://dash.example.com/launch#code=ab.C_9-~","expiresAt":"2025-03-05T15:00:00Z"})");
    const Reply ok = b.s.call("POST", "/api/reports/web-launch", body);
    ASSERT_EQ(ok.status, 200) << ok.raw;
    EXPECT_EQ(ok.body, (ojson{{"launchUrl", "https://dash.example.com/launch#code=ab.C_9-~"},
                              {"expiresAt", "2025-03-05T15:00:00Z"}}));
    // The launch address carries a code, so the answer must not be kept by any cache.
    EXPECT_EQ(ok.headers.value("cache-control"), "no-store");
    EXPECT_EQ(b.cloud.requests.back().path, "/v1/bff/integrations/pos/dashboard-launches");
    // An exact text comparison: the cloud gets these two fields in this order and nothing else.
    EXPECT_EQ(b.cloud.requests.back().body, R"({"reportView":"sales","locale":"zh"})");

    struct Case {
        const char* name;
        int cloudStatus; // 0: never answers; -1: unreachable
        std::string answer;
        int status;
        const char* code;
    };
    // The first four answers each change one part of a valid address: host, query, path or port.
    // All are refused, although the cloud answered 200. The cloud's 401 and 403 become 409, which
    // keeps them apart from the 401 and 403 that this server gives for the caller's own login.
    const Case cases[] = {
        {"another host", 200, R"({"launchUrl":"https://evil.example.com/launch#code=a"})", 502, "invalid_launch_url"},
        {"a query", 200, R"({"launchUrl":"https://dash.example.com/launch?x=1#code=a"})", 502, "invalid_launch_url"},
        {"another path", 200, R"({"launchUrl":"https://dash.example.com/login#code=a"})", 502, "invalid_launch_url"},
        {"another port", 200, R"({"launchUrl":"https://dash.example.com:8443/launch#code=a"})", 502,
         "invalid_launch_url"},
        {"no launch address", 200, R"({"expiresAt":null})", 502, "launch_failed"},
        {"rejected", 400, "{}", 502, "launch_rejected"},
        {"device refused", 401, "{}", 409, "device_unauthorized"},
        {"store inactive", 403, "{}", 409, "store_inactive"},
        {"accounts down", 503, "{}", 503, "accounts_unavailable"},
        {"never answers", 0, "", 503, "network"},
        {"unreachable", -1, "", 503, "network"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An endpoint is set for every case, so the closed port of one case does not carry over to
        // the next.
        b.endpoint = c.cloudStatus < 0 ? closedPortAddress() : b.cloud.base();
        b.answer(std::max(c.cloudStatus, 0), c.answer);
        const Reply r = b.s.call("POST", "/api/reports/web-launch", body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, (ojson{{"code", c.code}}));
    }

    // The last case left the closed port in place, so the link is restored before the request
    // checks.
    b.endpoint = b.cloud.base();
    EXPECT_EQ(b.s.call("POST", "/api/reports/web-launch", R"({"reportView":"sales","locale":"fr"})").body,
              (ojson{{"code", "invalid_request"}, {"field", "locale"}}));
    // Report names are case-sensitive, and a list holding a valid name is no valid name either.
    EXPECT_EQ(b.s.call("POST", "/api/reports/web-launch", R"({"reportView":"Sales","locale":"en"})").body,
              (ojson{{"code", "invalid_request"}, {"field", "reportView"}}));
    EXPECT_EQ(b.s.call("POST", "/api/reports/web-launch", R"({"reportView":["sales"],"locale":"en"})").body,
              (ojson{{"code", "invalid_request"}, {"field", "reportView"}}));
    EXPECT_EQ(b.s.call("POST", "/api/reports/web-launch", "not json").body, (ojson{{"code", "invalid_request"}}));
    // An empty login gives 401, a cashier's login 403: the first is not signed in, the second is
    // not allowed to open reports.
    EXPECT_EQ(b.s.call("POST", "/api/reports/web-launch", body, std::string()).status, 401);
    EXPECT_EQ(b.s.call("POST", "/api/reports/web-launch", body, b.s.cashierToken).status, 403);
    // Turning the upload off also closes the reports: the mode route answers false and a launch is
    // refused, though the link itself is still complete.
    b.uploadEnabled = false;
    EXPECT_EQ(b.s.get("/api/reports/cloud-mode").body, (ojson{{"cloud", false}}));
    EXPECT_EQ(b.s.call("POST", "/api/reports/web-launch", body).body, (ojson{{"code", "cloud_reports_unavailable"}}));
    // Upload is still off here, so both reasons to refuse apply. The missing link is the one
    // reported, which shows that it is checked first.
    b.token.reset();
    EXPECT_EQ(b.s.call("POST", "/api/reports/web-launch", body).body, (ojson{{"code", "not_onboarded"}}));
}

TEST(CloudLink, OnlyAnHttpsCloudGetsTheTokens) {
    auto store = db::AppDatabase::inMemory(false);
    storage::InMemorySecureStore secrets;
    // The link is built once, before any setting exists. Its functions look the values up at each
    // call, which is why the set() calls below take effect.
    const network::CloudBridgeDeps link = network::cloudLinkFromStore(*store, &secrets);
    auto set = [&](const std::string& key, const std::string& value) {
        store->execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)", {key, value});
    };
    struct Case {
        const char* endpoint;
        bool used;
    };
    // Plain http is accepted for the loopback address only, and https alone is not enough: an
    // address with a user part is refused too.
    for (const Case& c : {Case{"https://api.example.com", true}, Case{"http://api.example.com", false},
                          Case{"http://127.0.0.1:8443", true}, Case{"ftp://api.example.com", false},
                          Case{"https://user@api.example.com", false}}) {
        SCOPED_TRACE(c.endpoint);
        set("cloud_sync_endpoint", c.endpoint);
        EXPECT_EQ(link.endpoint().has_value(), c.used);
    }
    EXPECT_FALSE(link.deviceToken());
    set("cloud_sync_token", "sync-tok");
    EXPECT_EQ(link.deviceToken(), "sync-tok");
    // A device token in the secure store takes precedence over cloud_sync_token. The settings row
    // is still there but is no longer the one returned.
    secrets.write("device_token", "dev-tok");
    EXPECT_EQ(link.deviceToken(), "dev-tok");
    // With no cloud_sync_enabled row the upload counts as on; only the stored "false" turns it
    // off.
    EXPECT_TRUE(link.uploadEnabled());
    set("cloud_sync_enabled", "false");
    EXPECT_FALSE(link.uploadEnabled());
}

TEST(BookingSlugRoute, TheStoredSlugOrNull) {
    // This server is made without a setup function, so no cloud link is configured. The slug route
    // works from the settings alone, while the bridge routes are absent.
    CatalogServer s;
    EXPECT_EQ(s.get("/api/booking-slug").body, (ojson{{"slug", nullptr}}));
    s.db->execute("INSERT INTO app_settings (key, value) VALUES ('booking_slug', 'lotus-spa')");
    EXPECT_EQ(s.get("/api/booking-slug").body, (ojson{{"slug", "lotus-spa"}}));
    EXPECT_EQ(s.get("/api/menu-scan/status").status, 404) << "bridges are not served without a cloud link";
}
