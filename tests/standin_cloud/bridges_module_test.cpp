#include "core/cloud/cloud_bridge_clients.h"
#include "standin_cloud/bridges/bridges_module.h"
#include "standin_test_support.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using network::MenuVisionFailureKind;
using network::MenuVisionResult;

// Uploads and scans share these bytes, so kept content and sizes are compared with kPng itself.
const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489");

TEST(StandinBridges, KeepsAStoreImageAndAnswersItsAddress) {
    StandinCloud cloud;
    const auto store = cloud.createStore();
    network::StoreMediaClient client;
    network::StoreMediaUpload upload;
    upload.bytes = kPng;
    upload.contentType = "image/png";
    upload.deviceId = store.deviceId;
    upload.deviceToken = store.deviceToken;
    upload.endpoint = cloud.url();
    upload.fileName = "logo.png";
    upload.kind = "logo";
    upload.storeId = store.storeId;
    const auto kept = test::waitFor(client.uploadMedia(upload));
    // ASSERT rather than EXPECT, because the next lines dereference the address.
    ASSERT_TRUE(kept.url) << kept.error.value_or("");
    // No device token is passed here, so a kept image must be readable by its address alone.
    const auto image = cloudCall("GET", *kept.url);
    EXPECT_EQ(image.status, 200);
    EXPECT_EQ(image.body, kPng.toStdString());
    EXPECT_EQ(image.headers.value("Content-Type"), "image/png");

    const auto listed = jsonOf(cloudCall("GET", cloud.url() + "/standin/bridges"));
    ASSERT_EQ(listed["media"].size(), 1u);
    EXPECT_EQ(listed["media"][0]["storeId"], store.storeId);
    EXPECT_EQ(listed["media"][0]["kind"], "logo");
    EXPECT_EQ(listed["media"][0]["url"], *kept.url);
    EXPECT_EQ(listed["media"][0]["bytes"], kPng.size());

    // A second logo takes the first one's place; another store's token is refused.
    upload.bytes = kPng + "more";
    // The same store and kind are sent with longer bytes. The list must stay at one entry and the
    // old address must turn to 404, so a replacement gets a new address instead of changing what
    // the old one serves.
    const auto replaced = test::waitFor(client.uploadMedia(upload));
    ASSERT_TRUE(replaced.url);
    EXPECT_EQ(jsonOf(cloudCall("GET", cloud.url() + "/standin/bridges"))["media"].size(), 1u);
    EXPECT_EQ(cloudCall("GET", *kept.url).status, 404);
    // Only the token changes. The store id still names the first store, so the refusal comes from
    // the mismatch between the two.
    upload.deviceToken = cloud.createStore("Other").deviceToken;
    const auto refused = test::waitFor(client.uploadMedia(upload));
    EXPECT_FALSE(refused.url);
    EXPECT_TRUE(refused.unauthorized);
}

TEST(StandinBridges, RefusesAnUploadThatIsNoFormWithAFileAndAKindAndKeepsNothing) {
    StandinCloud cloud;
    const auto store = cloud.createStore();
    const std::string url = cloud.url() + "/v1/stores/" + store.storeId + "/media";
    const std::string form = "multipart/form-data; boundary=XyZ";
    // Builds one part and leaves the closing "--XyZ--" to the caller, so a case can omit it.
    // Without a file name the filename and the part's Content-Type are left out: part("kind",
    // "logo") is the boundary line, the disposition line, a blank line and "logo".
    const auto part = [](const std::string& name, const std::string& data, const std::string& file = "") {
        return "--XyZ\r\nContent-Disposition: form-data; name=\"" + name + "\"" +
               (file.empty() ? "" : "; filename=\"" + file + "\"\r\nContent-Type: image/png") + "\r\n\r\n" + data +
               "\r\n";
    };
    struct Case {
        const char* what;
        std::string contentType;
        std::string body;
        // The form field the refusal must name; null where the body cannot be read as a form, and
        // then the answer's field is not checked.
        const char* field;
    };
    const Case cases[] = {
        {"not a form", "image/png", kPng.toStdString(), nullptr},
        {"no boundary", "multipart/form-data", part("kind", "logo") + "--XyZ--\r\n", nullptr},
        {"never closed", form, part("kind", "logo") + "--XyZ\r\nContent-Disposition: form-data; name=\"file\"", nullptr},
        {"no file", form, part("kind", "logo") + "--XyZ--\r\n", "file"},
        {"another kind", form, part("kind", "banner") + part("file", kPng.toStdString(), "b.png") + "--XyZ--\r\n", "kind"},
    };
    for (const Case& c : cases) {
        const auto answer = cloudCall("POST", url, c.body, store.deviceToken, std::chrono::seconds(10), c.contentType);
        EXPECT_EQ(answer.status, 400) << c.what;
        EXPECT_EQ(jsonOf(answer)["error"], "invalid_body") << c.what;
        if (c.field) {
            EXPECT_EQ(jsonOf(answer)["field"], c.field) << c.what;
        }
    }
    // A valid upload follows the five refused ones. Its kind, cover, appears in none of them, so
    // anything kept by mistake would show as a second entry in the count below.
    const std::string good = part("kind", "cover") + part("file", kPng.toStdString(), "c.png") + "--XyZ--\r\n";
    EXPECT_EQ(cloudCall("POST", url, good, store.deviceToken, std::chrono::seconds(10), form).status, 200);
    EXPECT_EQ(jsonOf(cloudCall("GET", cloud.url() + "/standin/bridges"))["media"].size(), 1u);
}

TEST(StandinBridges, AnswersAnyPhotoThatIsAnImageWithTheSmallMenuForTwentyScans) {
    StandinCloud cloud;
    const auto store = cloud.createStore();
    network::MenuVisionClient client;
    // The store id stays that of the first store whatever token is given, which lets one call
    // below pair it with a foreign token.
    const auto scan = [&](const QByteArray& bytes, const std::string& token) {
        return test::waitFor(client.analyze(bytes, token, cloud.url(), "image/png", store.storeId));
    };
    const MenuVisionResult first = scan(kPng, store.deviceToken);
    ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(first));
    EXPECT_EQ(std::get<nlohmann::ordered_json>(first), standin::BridgesModule::menu());
    EXPECT_EQ(std::get<nlohmann::ordered_json>(first)["categories"][0]["items"][1]["variants"][1]["price"], 45);

    // std::get throws if the variant holds a menu, so an unexpected success fails the test too.
    EXPECT_EQ(std::get<MenuVisionFailureKind>(scan("not an image", store.deviceToken)),
              MenuVisionFailureKind::recognitionFailed);
    EXPECT_EQ(std::get<MenuVisionFailureKind>(scan(kPng, cloud.createStore("Other").deviceToken)),
              MenuVisionFailureKind::unauthorized);
    // Starts at 1 because the first scan already spent one: 1 + 19 makes 20. The two refused scans
    // above must not count, or this loop would run out early.
    for (int i = 1; i < standin::kBridgesScanAllowance; ++i)
        ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(scan(kPng, store.deviceToken))) << i;
    EXPECT_EQ(std::get<MenuVisionFailureKind>(scan(kPng, store.deviceToken)), MenuVisionFailureKind::quotaExceeded);

    const MenuVisionResult status = test::waitFor(client.status(store.deviceToken, cloud.url(), store.storeId));
    ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(status));
    // ordered_json compares key order as well as values. The scan refused over quota must leave
    // used at 20.
    EXPECT_EQ(std::get<nlohmann::ordered_json>(status),
              nlohmann::ordered_json({{"used", 20}, {"remaining", 0}, {"limit", 20}}));
}

} // namespace
} // namespace glimmerpad::test
