// The stand-in's merchant requests, read and answered by the primary's own client: queued through the
// inspection route, listed while unanswered, each result taken once, and the demonstration day's
// back-office booking queued once.

#include "core/online_booking/merchant_request_client.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;
using online_booking::MerchantRequestClient;

// Queues one request, reads it with the client, answers it, then checks that it has left the
// pending list but can still be inspected together with its result.
TEST(StandinMerchantRequests, ListsTheUnansweredAndTakesEachResultOnce) {
    StandinCloud cloud;
    const StandinCloud::Store store = cloud.createStore();
    const StandinCloud::Store other = cloud.createStore("Other Salon");
    const std::string inspect = cloud.url() + "/standin/merchant-requests/" + store.storeId;
    // The id contains a slash on purpose: it must come back unchanged from the pending list and
    // still find its request when the result is reported.
    const auto queued = cloudCall("POST", inspect,
                                  ordered_json{{"requestId", "r/1"},
                                               {"kind", "cancel"},
                                               {"appointmentId", 12},
                                               {"params", {{"reason", "Owner's call"}}},
                                               {"preconditions",
                                                {{"version", 2},
                                                 {"status", "scheduled"},
                                                 {"scheduledAt", "2025-03-14T10:00:00-04:00"},
                                                 {"lines", ordered_json::array()}}}}
                                      .dump());
    ASSERT_EQ(queued.status, 201) << queued.body;
    // An unknown kind is refused, and the single request counted below shows that nothing was
    // queued for it.
    EXPECT_EQ(cloudCall("POST", inspect, R"({"kind":"teleport"})").status, 400);

    MerchantRequestClient client(std::make_shared<network::CloudHttpClient>());
    // The fetched flag separates an empty list from a failed call, so the foreign token below must
    // give false and not merely no requests.
    const auto page = test::waitFor(client.fetchPending(cloud.url(), store.storeId, store.deviceToken));
    ASSERT_TRUE(page.fetched);
    ASSERT_EQ(page.requests.size(), 1u);
    EXPECT_EQ(page.requests[0].requestId, "r/1");
    EXPECT_EQ(page.requests[0].appointmentId, 12);
    EXPECT_FALSE(test::waitFor(client.fetchPending(cloud.url(), store.storeId, other.deviceToken)).fetched)
        << "another store's device";

    // The result code is always "stale"; only the request id and the status vary between the
    // calls.
    const auto report = [&](const std::string& id, const std::string& status) {
        return test::waitFor(client.report(cloud.url(), id, std::string("stale"), status, store.storeId, store.deviceToken));
    };
    EXPECT_EQ(report("r/1", "rejected").statusCode, 200);
    // Repeating the very same answer is still reported as already resolved, not accepted a second
    // time.
    EXPECT_TRUE(report("r/1", "rejected").alreadyResolved);
    EXPECT_TRUE(report("nobody", "rejected").notFound);
    // This request is already answered, yet an unknown status gives 400, and the result kept from
    // the first report must survive it.
    EXPECT_EQ(report("r/1", "deferred").statusCode, 400);
    EXPECT_TRUE(test::waitFor(client.fetchPending(cloud.url(), store.storeId, store.deviceToken)).requests.empty());

    const auto shown = ordered_json::parse(cloudCall("GET", inspect).body)["requests"];
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["result"], (ordered_json{{"status", "rejected"}, {"resultCode", "stale"}}));
}

TEST(StandinMerchantRequests, TheDemonstrationDaysBookingIsQueuedOnce) {
    // Declared before the clouds, so the directory outlives them and is removed last.
    QTemporaryDir dir;
    // Both starts get the same data directory, so the second finds what the first one kept. The
    // first cloud sits in its own braces and is destroyed before the second opens that directory.
    const auto demo = [&] {
        StandinCloud::Options o;
        o.dataDirectory = dir.filePath("cloud").toStdString();
        o.demo = true;
        return o;
    };
    { StandinCloud cloud(demo()); }
    StandinCloud again(demo());
    const auto shown =
        ordered_json::parse(cloudCall("GET", again.url() + "/standin/merchant-requests/demo-store").body)["requests"];
    // Two is the full set for one day, a move and a create. Queuing again on the second start
    // would raise the count.
    ASSERT_EQ(shown.size(), 2u) << "a second start that day adds nothing";
    EXPECT_EQ(shown[0]["request"]["requestId"], "demo-move-2001") << "the demonstration inbox's customer move";
    EXPECT_EQ(shown[0]["request"]["params"]["origin"], "customer");
    EXPECT_EQ(shown[1]["request"]["kind"], "create");
    // Null marks a request that nobody has answered yet.
    EXPECT_TRUE(shown[1]["result"].is_null());
    const QDateTime start = QDateTime::fromString(
        QString::fromStdString(shown[1]["request"]["params"]["scheduledAt"].get<std::string>()), Qt::ISODate);
    // The time is converted to the local zone before its date is taken, because currentDate is
    // local too. Compared in another offset, a time near midnight could fall on a different day.
    EXPECT_EQ(start.toLocalTime().date(), QDate::currentDate().addDays(1));
}

} // namespace
} // namespace glimmerpad::test
