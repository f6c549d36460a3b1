// The stand-in's imports: jobs queued per store, offered to that store's devices until answered,
// one result per job, and the inspection that shows both.

#include "standin_test_support.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// Follows one job through its required order: queued, listed as pending, payload fetched, result
// posted. Wrong calls are tried between the steps, and each must leave the job able to go on.
TEST(StandinImports, OffersEachJobToItsStoreUntilOneResultAnswersIt) {
    StandinCloud cloud;
    const auto store = cloud.createStore();
    const auto other = cloud.createStore("Other Salon");
    const std::string base = cloud.url() + "/v1/stores/" + store.storeId + "/imports";
    const auto queued = cloudCall("POST", cloud.url() + "/standin/imports/" + store.storeId,
                                  R"({"kind":"customers","rows":[{"row":1,"name":"A"}]})");
    ASSERT_EQ(queued.status, 201) << queued.body;
    const std::string jobId = jsonOf(queued)["jobId"];
    // An unknown store answers 404, while a known store with a body that lacks its kind answers
    // 400.
    EXPECT_EQ(cloudCall("POST", cloud.url() + "/standin/imports/nowhere", R"({"kind":"menu","rows":[]})").status, 404);
    EXPECT_EQ(cloudCall("POST", cloud.url() + "/standin/imports/" + store.storeId, R"({"rows":[]})").status, 400);

    EXPECT_EQ(cloudCall("GET", base + "/pending").status, 401) << "a device of the store only";
    EXPECT_EQ(cloudCall("GET", base + "/pending", {}, other.deviceToken).status, 401);
    const auto listed = cloudCall("GET", base + "/pending", {}, store.deviceToken);
    // The listing gives the queued kind as dataType and a count in place of the rows, here 1 for
    // the single row. The rows themselves come only with the payload.
    EXPECT_EQ(jsonOf(listed)["jobs"], json::parse(R"([{"jobId":")" + jobId + R"(","dataType":"customers","rowCount":1}])"));

    const std::string result = R"({"rows":[{"row":1,"outcome":"created"}]})";
    // A result sent before the payload was fetched is refused. The fetch below is what marks the
    // job delivered and opens it for a result.
    const auto early = cloudCall("POST", base + "/" + jobId + "/result", result, store.deviceToken);
    EXPECT_EQ(early.status, 409);
    EXPECT_EQ(jsonOf(early)["error"], "not_delivered");
    const auto payload = cloudCall("GET", base + "/" + jobId + "/payload", {}, store.deviceToken);
    ASSERT_EQ(payload.status, 200);
    EXPECT_EQ(jsonOf(payload)["rows"][0]["name"], "A");
    EXPECT_EQ(jsonOf(payload)["schemaVersion"], 1);
    // An unknown outcome is refused without using up the job's single result, as the valid one
    // right after it is still taken.
    EXPECT_EQ(cloudCall("POST", base + "/" + jobId + "/result", R"({"rows":[{"row":1,"outcome":"odd"}]})", store.deviceToken)
                  .status,
              400);
    EXPECT_EQ(cloudCall("POST", base + "/" + jobId + "/result", result, store.deviceToken).status, 200);
    const auto twice = cloudCall("POST", base + "/" + jobId + "/result", result, store.deviceToken);
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(jsonOf(twice)["error"], "already_applied");
    // An answered job no longer gives out its payload and says 409, which differs from the 404 for
    // an id that was never queued.
    EXPECT_EQ(cloudCall("GET", base + "/" + jobId + "/payload", {}, store.deviceToken).status, 409);
    EXPECT_EQ(cloudCall("GET", base + "/unknown/payload", {}, store.deviceToken).status, 404);
    EXPECT_TRUE(jsonOf(cloudCall("GET", base + "/pending", {}, store.deviceToken))["jobs"].empty());

    const json shown = jsonOf(cloudCall("GET", cloud.url() + "/standin/imports/" + store.storeId));
    ASSERT_EQ(shown["jobs"].size(), 1u);
    EXPECT_EQ(shown["jobs"][0]["delivered"], true);
    // The rows array is kept as the result, without the object that wrapped it in the request.
    EXPECT_EQ(shown["jobs"][0]["result"], json::parse(R"([{"row":1,"outcome":"created"}])"));
}

} // namespace
} // namespace glimmerpad::test
