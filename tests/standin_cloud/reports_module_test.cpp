// The stand-in's report launches: only a live device of an active store is given one, for a view and
// language the dashboard knows; the certificate of the dashboard is kept across starts.

#include "standin_cloud/reports/reports_module.h"
#include "standin_test_support.h"
#include "temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

constexpr const char* kLaunches = "/v1/bff/integrations/pos/dashboard-launches";

TEST(StandinReports, GivesLaunchesToLiveDevicesOfActiveStoresOnly) {
    StandinCloud cloud;
    const auto store = cloud.createStore();
    // The cast to the concrete type is needed for dashboardOrigin() below. The cloud is started
    // with its default options here, not with notesOnly(), which would leave the reports module
    // out.
    auto& reports = *dynamic_cast<standin::ReportsModule*>(cloud.server().module("reports"));
    const std::string url = cloud.url() + kLaunches;
    const std::string body = R"({"reportView":"team","locale":"en"})";

    const auto ok = cloudCall("POST", url, body, store.deviceToken);
    ASSERT_EQ(ok.status, 200) << ok.body;
    const std::string launch = jsonOf(ok)["launchUrl"];
    // rfind with a start of 0 can match only at index 0, so this is a prefix test: the address
    // must begin with the dashboard's origin and the launch path. What follows "code=" is left
    // unchecked.
    EXPECT_EQ(launch.rfind(reports.dashboardOrigin() + "/launch#code=", 0), 0u) << launch;
    EXPECT_TRUE(jsonOf(ok)["expiresAt"].is_string());

    EXPECT_EQ(cloudCall("POST", url, body).status, 401);
    EXPECT_EQ(cloudCall("POST", url, body, std::string("stale-token")).status, 401);
    // All four carry the good token, so the 400 comes from the body alone: a view in the wrong
    // case, a language that is not taken, no language, and JSON that is not an object.
    for (const char* refused : {R"({"reportView":"Team","locale":"en"})", R"({"reportView":"team","locale":"fr"})",
                                R"({"reportView":"team"})", "[]"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(cloudCall("POST", url, refused, store.deviceToken).status, 400);
    }
    // Done after the body checks, as the store stays inactive from here on. The same token and
    // body that gave 200 above now give 403, so the store's state alone makes the difference.
    cloud.server().onStateThread([&](standin::StandinContext& c) { c.setStoreActive(store.storeId, false); });
    const auto inactive = cloudCall("POST", url, body, store.deviceToken);
    EXPECT_EQ(inactive.status, 403);
    EXPECT_EQ(jsonOf(inactive)["error"], "store_inactive");

    // Of the eight posts above only the first was granted; the two 401s, four 400s and the 403
    // left no launch in the list.
    EXPECT_EQ(jsonOf(cloudCall("GET", cloud.url() + "/standin/reports/launches"))["launches"].size(), 1u);
    EXPECT_EQ(cloudCall("POST", cloud.url() + "/standin/reports/nowhere/end-session", R"({"reason":"other"})").status, 404);
    EXPECT_EQ(cloudCall("POST", cloud.url() + "/standin/reports/" + store.storeId + "/end-session",
                        R"({"reason":"<script>"})")
                  .status,
              400);
}

TEST(StandinReports, KeepsItsCertificateAcrossStarts) {
    TempDir dir;
    std::string first;
    // The directory outlives the loop while each cloud ends with its pass, so the second pass
    // starts anew on the files of the first. Pass 0 keeps the text, pass 1 compares with it.
    for (int start = 0; start < 2; ++start) {
        StandinCloud::Options options;
        options.dataDirectory = dir.path().toStdString();
        StandinCloud cloud(std::move(options));
        auto& reports = *dynamic_cast<standin::ReportsModule*>(cloud.server().module("reports"));
        QFile pem(QString::fromStdString(reports.certificatePath()));
        ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
        const std::string text = pem.readAll().toStdString();
        EXPECT_NE(text.find("BEGIN CERTIFICATE"), std::string::npos);
        if (start == 0)
            first = text;
        else
            EXPECT_EQ(text, first);
    }
}

} // namespace
} // namespace glimmerpad::test
