#include "gunzip.h"
#include "core/observability/log_bundle.h"
#include "ready_task.h"

#include "core/observability/obs_client.h"
#include "core/observability/ring_buffer_store.h"
#include "fake_http_server_fixture.h"
#include "temp_dir.h"
#include "wait.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace glimmerpad::obs;
namespace gt = glimmerpad::test;
using Json = nlohmann::ordered_json;

namespace {

using glimmerpad::test::gunzip;


// The text of one named part of a multipart body.
std::string part(const std::string& body, const std::string& name) {
    const size_t at = body.find("name=\"" + name + "\"");
    if (at == std::string::npos)
        return {};
    const size_t start = body.find("\r\n\r\n", at) + 4;
    const size_t end = body.find("\r\n--", start);
    return body.substr(start, end - start);
}

struct BundleUploaderFixture {
    gt::TempDir dir;
    std::shared_ptr<RingBufferStore> ring = std::make_shared<RingBufferStore>(dir.path() + "/obs/ring");
    gt::FakeHttpServer cloud;
    std::optional<std::string> endpoint = cloud.base();
    std::optional<std::string> storeId = "store-1";
    std::optional<std::string> token = "tok-1";
    std::vector<std::chrono::milliseconds> waits;

    BundleUploader make(int attempts = 1) {
        BundleUploader::Inputs in;
        in.ring = ring;
        in.client = std::make_shared<ObsClient>();
        in.cloud.endpoint = immediateSetting([this] { return endpoint; });
        in.cloud.storeId = immediateSetting([this] { return storeId; });
        in.cloud.deviceToken = immediateSetting([this] { return token; });
        in.deviceId = "dev-self";
        in.attempts = attempts;
        in.delay = [this](std::chrono::milliseconds d) -> QCoro::Task<> {
            waits.push_back(d);
            return gt::ready();
        };
        return BundleUploader(std::move(in));
    }
};

} // namespace

TEST(BundleUploader, SendsThisDevicesReadableLogAsDeviceLogGz) {
    BundleUploaderFixture fx;
    const std::int64_t t = 1'700'000'000'000;
    fx.ring->append(Json{{"t", t}, {"kind", "nav"}, {"text", "Opened Tickets"}}.dump());
    fx.ring->append(Json{{"t", t + 5}, {"kind", "nav"}, {"text", "Opened Reports"}}.dump());
    fx.ring->flush();
    fx.cloud.handler = [](const gt::RecordedRequest&) { return gt::CannedReply{200, R"({"ok":true,"bundleId":"b1"})"}; };
    auto uploader = fx.make();

    EXPECT_TRUE(gt::waitFor(uploader.upload("cmd-1", t - 100)));
    ASSERT_EQ(fx.cloud.requests.size(), 1u);
    const auto& r = fx.cloud.requests[0];
    EXPECT_EQ(r.path, "/v1/logs/bundle");
    const Json meta = Json::parse(part(r.body, "meta"));
    EXPECT_EQ(meta, (Json{{"storeId", "store-1"}, {"deviceId", "dev-self"}, {"commandId", "cmd-1"},
                          {"fromTs", t}, {"toTs", t + 5}}));
    EXPECT_NE(r.body.find("filename=\"device.log.gz\""), std::string::npos);
    const std::string text = gunzip(part(r.body, "file"));
    EXPECT_NE(text.find("[INFO] Opened Tickets\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[INFO] Opened Reports\n"), std::string::npos) << text;
}

TEST(BundleUploader, MissingCredentialsSendNothing) {
    for (int missing = 0; missing < 3; ++missing) {
        SCOPED_TRACE(missing);
        BundleUploaderFixture fx;
        (missing == 0 ? fx.endpoint : missing == 1 ? fx.storeId : fx.token) = std::nullopt;
        auto uploader = fx.make();
        EXPECT_FALSE(gt::waitFor(uploader.upload("c", std::nullopt)));
        EXPECT_FALSE(gt::waitFor(uploader.uploadPrebuilt("c", "dev-2", 1, QByteArray("x"), std::nullopt)));
        EXPECT_TRUE(fx.cloud.requests.empty());
    }
}

TEST(BundleUploader, CloudAnswersDecideTheOutcome) {
    struct Case { int status; std::string body; bool ok; };
    const Case cases[] = {
        {200, R"({"ok":true})", true}, {409, "{}", true}, {200, R"({"ok":false})", false},
        {400, "{}", false}, {500, "{}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        BundleUploaderFixture fx;
        fx.cloud.handler = [&](const gt::RecordedRequest&) { return gt::CannedReply{c.status, c.body}; };
        auto uploader = fx.make();
        EXPECT_EQ(gt::waitFor(uploader.uploadPrebuilt("c", "dev-2", 5, QByteArray("gz"), 9)), c.ok);
        ASSERT_EQ(fx.cloud.requests.size(), 1u);
        EXPECT_EQ(Json::parse(part(fx.cloud.requests[0].body, "meta")).value("deviceId", ""), "dev-2");
    }
}

TEST(BundleUploader, FurtherAttemptsWaitLongerEachTime) {
    BundleUploaderFixture fx;
    int calls = 0;
    fx.cloud.handler = [&](const gt::RecordedRequest&) {
        return ++calls < 3 ? gt::CannedReply{500, "{}"} : gt::CannedReply{200, R"({"ok":true})"};
    };
    auto uploader = fx.make(3);
    EXPECT_TRUE(gt::waitFor(uploader.uploadPrebuilt("c", "dev-2", std::nullopt, QByteArray("gz"), std::nullopt)));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(fx.waits, (std::vector<std::chrono::milliseconds>{std::chrono::minutes(1), std::chrono::minutes(2)}));
}
