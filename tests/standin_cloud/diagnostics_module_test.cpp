#include "core/observability/log_bundle.h"
#include "core/observability/obs_client.h"
#include "standin_cloud/diagnostics/diagnostics_module.h"
#include "standin_test_support.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;
using obs::ObsClient;

// The cloud is declared before the store because the store's initialiser calls it. Each test gets
// its own fixture, so events, bundles and commands start empty.
struct DiagnosticsCloud : ::testing::Test {
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore();
    ObsClient client;

    std::string inspection(const std::string& tail = {}) {
        return cloud.url() + "/standin/diagnostics/" + store.storeId + tail;
    }
    // Fetches the state anew on each call. A copy taken earlier does not show later changes.
    ordered_json state() {
        const auto answer = cloudCall("GET", inspection());
        EXPECT_EQ(answer.status, 200) << answer.body;
        return ordered_json::parse(answer.body);
    }
    // Returns the new command's id, or an empty string if the answer carries none.
    std::string queue(const std::string& type, ordered_json params = ordered_json::object()) {
        const auto answer =
            cloudCall("POST", inspection("/commands"), ordered_json{{"type", type}, {"params", params}}.dump());
        EXPECT_EQ(answer.status, 201) << answer.body;
        return ordered_json::parse(answer.body).value("commandId", "");
    }
    static QByteArray gzip(const std::string& text) { return *obs::gzipCompress(text, 6, 1 << 20); }
    // An empty token means the fixture store's own. The device id "dev-side" and the range 1000 to
    // 2000 are fixed here so that a test can find them again in the kept bundle.
    obs::ObsBundleResult upload(const std::string& commandId, QByteArray bytes, std::string token = {}) {
        return test::waitFor(client.logBundle(commandId, "dev-side", token.empty() ? store.deviceToken : token, cloud.url(),
                                        1000, 2000, std::move(bytes), store.storeId));
    }
};

TEST_F(DiagnosticsCloud, KeepsEachStoresEventsAndAnswersA429WhenScripted) {
    // The batch mixes a good event with one lacking an id. The call must still succeed and keep
    // just the good one, so one bad event does not cost the device its batch.
    const std::vector<ordered_json> events = {
        {{"eventId", "e1"}, {"type", "sync_failure"}, {"severity", "warning"}, {"message", "push failed"}, {"occurredAt", 5}},
        {{"type", "error"}},   // no id: refused by name
    };
    const obs::ObsEventsResult taken =
        test::waitFor(client.logEvents("b1", "dev-a", store.deviceToken, cloud.url(), events, store.storeId));
    EXPECT_TRUE(taken.ok);
    const ordered_json kept = state()["events"];
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["message"], "push failed");
    EXPECT_EQ(kept[0]["type"], "sync_failure");
    EXPECT_EQ(kept[0]["severity"], "warning");
    EXPECT_EQ(kept[0]["deviceId"], "dev-a");

    // Another store's device may not write here.
    const StandinCloud::Store other = cloud.createStore("Other");
    // The token belongs to the other store while the store id is still the first one's.
    const obs::ObsEventsResult foreign =
        test::waitFor(client.logEvents("b2", "dev-b", other.deviceToken, cloud.url(), events, store.storeId));
    EXPECT_FALSE(foreign.ok);

    // Sets up the answer for the next events call. Its Retry-After header must reach the caller as
    // retryAfterSeconds, 120 here.
    const auto scripted = cloudCall("POST", cloud.url() + "/standin/script",
                                    R"({"method": "POST", "path": "/v1/logs/events", "status": 429,
                                        "headers": {"Retry-After": "120"}, "body": {"error": "slow_down"}})");
    ASSERT_EQ(scripted.status, 201) << scripted.body;
    const obs::ObsEventsResult slowed =
        test::waitFor(client.logEvents("b3", "dev-a", store.deviceToken, cloud.url(), events, store.storeId));
    EXPECT_FALSE(slowed.ok);
    EXPECT_EQ(slowed.retryAfterSeconds, 120);
    EXPECT_EQ(state()["events"].size(), 1u) << "the scripted answer kept nothing";
}

TEST_F(DiagnosticsCloud, KeepsOneReadableBundlePerCommandAndItSettlesTheCommand) {
    const std::string command = queue("upload_logs");
    const obs::ObsBundleResult first = upload(command, gzip("2026-01-01 10:00:00.000 [WARN] push failed\n"));
    EXPECT_TRUE(first.ok);
    ASSERT_TRUE(first.bundleId);
    // Different text from the first upload, so the inspection below can tell that the first bundle
    // was not overwritten.
    const obs::ObsBundleResult second = upload(command, gzip("again\n"));
    EXPECT_FALSE(second.ok);
    EXPECT_TRUE(second.alreadyUploaded) << "409 for a second bundle of the command";

    const ordered_json seen = state();
    ASSERT_EQ(seen["bundles"].size(), 1u);
    EXPECT_EQ(seen["bundles"][0]["text"], "2026-01-01 10:00:00.000 [WARN] push failed\n");
    EXPECT_EQ(seen["bundles"][0]["deviceId"], "dev-side");
    EXPECT_EQ(seen["bundles"][0]["fromTs"], 1000);
    EXPECT_EQ(seen["bundles"][0]["toTs"], 2000);
    // No acknowledgement was sent: the upload alone moved the command on, and the poll below must
    // no longer offer it.
    EXPECT_EQ(seen["commands"][0]["status"], "uploaded");
    const auto readable = cloudCall("GET", inspection("/bundles/" + command));
    EXPECT_EQ(readable.status, 200);
    EXPECT_EQ(readable.body, "2026-01-01 10:00:00.000 [WARN] push failed\n");
    EXPECT_TRUE(test::waitFor(client.pollCommands(store.deviceToken, cloud.url(), store.storeId)).empty());

    // Bytes that are no gzip stream, and a truncated stream, are refused and keep nothing.
    for (const QByteArray& bad : {QByteArray("plain text"), gzip("cut short here").left(12)}) {
        // Uses a command id with no bundle yet, so a refusal cannot be the duplicate case, which
        // alreadyUploaded confirms. A complete gzip stream needs 18 bytes for header and trailer
        // alone, so the 12 left of the second sample are always too few.
        const obs::ObsBundleResult refused = upload("cmd-other", bad);
        EXPECT_FALSE(refused.ok);
        EXPECT_FALSE(refused.alreadyUploaded);
    }
    EXPECT_EQ(state()["bundles"].size(), 1u);
}

TEST_F(DiagnosticsCloud, PollListsQueuedCommandsUntilAnAcknowledgementSettlesThem) {
    const std::string level = queue("set_log_level", {{"level", "verbose"}, {"untilTs", 99}});
    const std::string roster = queue("roster_changed");
    // Polling does not take commands off the list; both come back in the order they were queued.
    std::vector<obs::ObsCommand> polled = test::waitFor(client.pollCommands(store.deviceToken, cloud.url(), store.storeId));
    ASSERT_EQ(polled.size(), 2u);
    EXPECT_EQ(polled[0].commandId, level);
    EXPECT_EQ(polled[0].params, (ordered_json{{"level", "verbose"}, {"untilTs", 99}}));
    EXPECT_EQ(polled[1].type, "roster_changed");

    // One batch holds a known command and an unknown id. The unknown one must not make the call
    // fail or stop the first from being settled.
    const std::vector<obs::ObsCommandAck> acks = {{level, "failed", std::string("unsupported level")},
                                                  {"cmd-unknown", "acked", std::nullopt}};
    EXPECT_TRUE(test::waitFor(client.ackCommands(acks, store.deviceToken, cloud.url(), store.storeId)));
    polled = test::waitFor(client.pollCommands(store.deviceToken, cloud.url(), store.storeId));
    ASSERT_EQ(polled.size(), 1u);
    EXPECT_EQ(polled[0].commandId, roster);

    const ordered_json commands = state()["commands"];
    EXPECT_EQ(commands[0]["status"], "failed");
    EXPECT_EQ(commands[0]["error"], "unsupported level");
    ASSERT_EQ(commands[0]["acks"].size(), 1u);
    // ackCommands is given no device id, yet the record names the store's device, whose token was
    // sent.
    EXPECT_EQ(commands[0]["acks"][0]["deviceId"], store.deviceId);
    EXPECT_EQ(commands[1]["status"], "pending");
    // The roster command was returned by both polls above. Being polled raises this count but
    // leaves the status pending.
    EXPECT_EQ(commands[1]["polls"], 2);

    // Another store's device sees none of them.
    const StandinCloud::Store other = cloud.createStore("Other");
    // With a foreign token the poll comes back as an empty list, while the acknowledgement reports
    // failure.
    EXPECT_TRUE(test::waitFor(client.pollCommands(other.deviceToken, cloud.url(), store.storeId)).empty());
    EXPECT_FALSE(test::waitFor(client.ackCommands(acks, other.deviceToken, cloud.url(), store.storeId)));
}

} // namespace
} // namespace glimmerpad::test
