/*
 * Checks answers written in advance, which stand in for what a route would have said. A script
 * names a method and a path and is either used a set number of times or kept until cleared;
 * requests that match it do not reach the module. The first test sets scripts from C++ and follows
 * them through the program's client as a status, a late answer, a time-out and a broken
 * connection, then compares with the recorded requests. The second writes and clears them over
 * HTTP.
 */
#include "standin_test_support.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using network::CloudAnswer;
using standin::ScriptedAnswer;

TEST(StandinScripts, ReachTheCloudClientAsAnswersTimeOutsAndTransportFailures) {
    StandinCloud cloud(notesOnly());
    const auto store = cloud.createStore();
    const std::string url = cloud.url() + "/v1/stores/" + store.storeId + "/notes";
    const std::string note = R"({"text": "x"})";

    // The path is the pattern of the route, with "<storeId>" left as it is; it matches the request
    // below, which carries a real id.
    cloud.script("POST", "/v1/stores/<storeId>/notes", 503, R"({"error": "busy"})");
    const CloudAnswer busy = cloudCall("POST", url, note, store.deviceToken);
    ASSERT_TRUE(busy.answered());
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(jsonOf(busy)["error"], "busy");
    // Used once: the second request reaches the module.
    EXPECT_EQ(cloudCall("POST", url, note, store.deviceToken).status, 201);

    ScriptedAnswer late;
    late.method = "POST";
    late.path = "/v1/stores/<storeId>/notes";
    late.status = 202;
    late.body = "late";
    // Two seconds lie well within the 20 the client is given, so the answer is late but still
    // arrives. The silent script below is met with 400 milliseconds instead and ends in a
    // time-out.
    late.delay = std::chrono::seconds(2);
    cloud.script(late);
    const CloudAnswer slow = cloudCall("POST", url, note, store.deviceToken, std::chrono::seconds(20));
    ASSERT_TRUE(slow.answered());
    EXPECT_EQ(slow.status, 202);
    EXPECT_EQ(slow.body, "late");

    ScriptedAnswer silent;
    silent.method = "POST";
    silent.path = "/v1/stores/<storeId>/notes";
    silent.action = ScriptedAnswer::Action::silence;
    cloud.script(silent);
    const CloudAnswer none = cloudCall("POST", url, note, store.deviceToken, std::chrono::milliseconds(400));
    EXPECT_EQ(none.failure, CloudAnswer::Failure::timeout);

    // Dropped every time: the client's network layer sends a request again once on a connection
    // that closed without an answer.
    ScriptedAnswer dropped = silent;
    dropped.action = ScriptedAnswer::Action::drop;
    // An empty count means there is no limit on its use. Method and path are carried over from the
    // silent script.
    dropped.times.reset();
    cloud.script(dropped);
    const CloudAnswer cut = cloudCall("POST", url, note, store.deviceToken);
    EXPECT_EQ(cut.failure, CloudAnswer::Failure::transport);
    // Just the dropping script is left to clear; the 503, the late answer and the silence were
    // used up by one request each.
    EXPECT_EQ(cloud.clearScripts(), 1u);

    // Only the request after the 503 wrote; the scripted ones never reached the module.
    EXPECT_EQ(jsonOf(cloudCall("GET", cloud.url() + "/standin/notes"))["count"], 1);
    const auto posts = cloud.requestsTo("POST", "/v1/stores/<storeId>/notes");
    // The order is 503, 201, 202, silence, drop. That makes five, and more if the network layer
    // sent the dropped request again, so the number is not fixed.
    ASSERT_GE(posts.size(), 5u);
    EXPECT_TRUE(posts[0].scripted);
    EXPECT_FALSE(posts[1].scripted);
    EXPECT_EQ(posts[1].status, 201);
    for (std::size_t i = 2; i < posts.size(); ++i)
        EXPECT_TRUE(posts[i].scripted) << i;
    // The silent one: no answer was sent, and it is recorded with status 0.
    EXPECT_EQ(posts[3].status, 0);
}

TEST(StandinScripts, AreWrittenAtTheInspectionRouteForACountOrAlwaysAndCleared) {
    StandinCloud cloud(notesOnly());
    const std::string script = cloud.url() + "/standin/script";
    // The method is given in small letters and still matches the GET requests below.
    ASSERT_EQ(cloudCall("POST", script,
                        R"({"method": "get", "path": "/v1/heartbeat", "times": 2, "status": 418,
                            "headers": {"X-Probe": "yes"}, "body": {"teapot": true}})")
                  .status,
              201);
    ASSERT_EQ(cloudCall("POST", script, R"({"method": "GET", "path": "/v1/me", "times": "always", "status": 401})").status,
              201);
    for (int i = 0; i < 2; ++i) {
        const CloudAnswer teapot = cloudCall("GET", cloud.url() + "/v1/heartbeat");
        EXPECT_EQ(teapot.status, 418);
        EXPECT_EQ(teapot.headers.value("X-Probe"), "yes");
        EXPECT_EQ(jsonOf(teapot), nlohmann::json({{"teapot", true}}));
    }
    // Both uses are spent. The third request goes through to the routes, and with the notes module
    // alone there is none for this path.
    EXPECT_EQ(cloudCall("GET", cloud.url() + "/v1/heartbeat").status, 404);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cloudCall("GET", cloud.url() + "/v1/me").status, 401);

    // In turn: no method, a path without its leading slash, a count of zero, a status below 100,
    // and text that is not JSON.
    for (const char* bad : {R"({"path": "/v1/me"})", R"({"method": "GET", "path": "v1"})",
                            R"({"method": "GET", "path": "/v1/me", "times": 0})",
                            R"({"method": "GET", "path": "/v1/me", "status": 99})", "nope"})
        EXPECT_EQ(cloudCall("POST", script, bad).status, 400) << bad;

    const auto cleared = jsonOf(cloudCall("DELETE", script));
    // The heartbeat script was used up and the five bad ones were never kept, which leaves the one
    // for "/v1/me".
    EXPECT_EQ(cleared["cleared"], 1);
    EXPECT_EQ(cloudCall("GET", cloud.url() + "/v1/me").status, 404);
    // The inspection routes themselves are never scripted.
    cloud.script("GET", "/standin", 500);
    EXPECT_EQ(cloudCall("GET", cloud.url() + "/standin").status, 200);
}

} // namespace
} // namespace glimmerpad::test
