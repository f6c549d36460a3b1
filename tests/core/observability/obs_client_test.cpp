/*
 * Runs ObsClient against a small HTTP server on the loopback address, so real requests go out and
 * can be checked as received. Each test sets the server's handler, waits for the call to finish,
 * then checks the recorded request, the parsed result or both. The calls treat failure
 * differently: logEvents throws on server errors and unreadable answers, pollCommands returns an
 * empty list, and the refusals tried on ackCommands and logBundle come back as plain results. The
 * server answers from the Qt event loop, so waiting must keep that loop running.
 */
#include "core/observability/obs_client.h"

#include "core/network/client/api_client.h"
#include "fake_http_server_fixture.h"
#include "refusing_port.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad::obs;
namespace gtest_wait = glimmerpad::test;
using glimmerpad::test::CannedReply;
using glimmerpad::test::FakeHttpServer;
using nlohmann::ordered_json;

namespace {
// Two different events, so the expected body can show that both are sent unchanged and in order.
std::vector<ordered_json> twoEvents() {
    return {ordered_json{{"eventId", "e1"}, {"type", "error"}}, ordered_json{{"eventId", "e2"}, {"type", "crash"}}};
}
} // namespace

// Most arguments are strings, and swapping two of them would still compile; each has its own value
// so that the body and headers reveal a mix-up.
TEST(ObsClient, LogEventsPostsTheBatchWithTheDeviceToken) {
    FakeHttpServer cloud;
    cloud.handler = [](const auto&) { return CannedReply{200, R"({"ok":true})"}; };
    ObsClient client;
    // The base address ends in a slash here, and the path below must still start with a single
    // one.
    const auto result = gtest_wait::waitFor(client.logEvents("batch-1", "dev-9", "tok", cloud.base() + "/", twoEvents(), "store-3"));
    EXPECT_TRUE(result.ok);
    // Stops the test before the first request is read, and shows that the call made exactly one.
    ASSERT_EQ(cloud.requests.size(), 1u);
    const auto& r = cloud.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/logs/events");
    // The server stores header names in lower case, so lookups must use lower case as well.
    EXPECT_EQ(r.header("authorization"), "Bearer tok");
    EXPECT_EQ(r.header("content-type"), "application/json");
    // Compared as text, so the order of the keys is part of the check.
    EXPECT_EQ(r.body, R"({"storeId":"store-3","deviceId":"dev-9","batchId":"batch-1","events":[)"
                      R"({"eventId":"e1","type":"error"},{"eventId":"e2","type":"crash"}]})");
}

// Refusals such as 401 and 429 are ordinary results with ok false, not exceptions. Success needs
// "ok":true in the body; status 200 alone is not enough.
TEST(ObsClient, LogEventsAnswersBecomeResults) {
    struct Case {
        const char* name;
        CannedReply reply;
        bool ok;
        std::set<std::string> rejected;
        std::optional<int> retryAfter;
    };
    // In the first row only "a" counts as rejected: an id that is a number and an entry that is
    // not an object are skipped. A Retry-After that is not a number is treated as absent, so
    // "soon" gives no delay while "30" gives 30.
    const Case cases[] = {
        {"accepted with rejections", {200, R"({"ok":true,"rejected":[{"eventId":"a"},{"eventId":5},"b"]})"}, true, {"a"}, {}},
        {"rejected not an array", {200, R"({"ok":true,"rejected":"a"})"}, true, {}, {}},
        {"ok false", {200, R"({"ok":false})"}, false, {}, {}},
        {"empty body", {200, ""}, false, {}, {}},
        {"rate limited", {429, "", {{"Retry-After", "30"}}}, false, {}, 30},
        {"rate limited, odd header", {429, "", {{"Retry-After", "soon"}}}, false, {}, {}},
        {"rate limited, no header", {429, "slow down"}, false, {}, {}},
        {"unauthorised", {401, R"({"error":"bad_token"})"}, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each row starts with no recorded requests and the handler of that row
        // only.
        FakeHttpServer cloud;
        cloud.handler = [&](const auto&) { return c.reply; };
        ObsClient client;
        const auto result = gtest_wait::waitFor(client.logEvents("b", "d", "t", cloud.base(), twoEvents(), "s"));
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.rejectedIds, c.rejected);
        EXPECT_EQ(result.retryAfterSeconds, c.retryAfter);
    }
}

TEST(ObsClient, ServerErrorsAndBrokenAnswersFailTheCall) {
    // The two 200 answers fail because their bodies are not JSON objects. An empty 200 body is
    // different: in the test above it gives ok false without an exception.
    const CannedReply replies[] = {{503, "{}"}, {500, ""}, {200, "[1,2]"}, {200, "not json"}};
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.status);
        FakeHttpServer cloud;
        cloud.handler = [&](const auto&) { return reply; };
        ObsClient client;
        EXPECT_THROW(gtest_wait::waitFor(client.logEvents("b", "d", "t", cloud.base(), twoEvents(), "s")),
                     glimmerpad::network::ApiError);
    }
    glimmerpad::test::RefusingPort closed;
    const std::string nobody = "http://127.0.0.1:" + std::to_string(closed.port());
    ObsClient client;
    // Written as try and catch because the fields of the error are checked too; the failure after
    // the call covers the case where nothing is thrown.
    try {
        gtest_wait::waitFor(client.logEvents("b", "d", "t", nobody, twoEvents(), "s"));
        ADD_FAILURE() << "a refused connection must fail";
    } catch (const glimmerpad::network::ApiError& e) {
        EXPECT_EQ(e.kind, glimmerpad::network::ApiErrorKind::connectionError);
        // No HTTP answer came back, so the error must not carry a reply.
        EXPECT_FALSE(e.reply.has_value());
    }
}

// An entry needs an object with a non-empty commandId and a type. Bad entries are dropped one by
// one, without losing the good ones around them.
TEST(ObsClient, PollCommandsKeepsWellFormedCommandsAndSwallowsFailures) {
    FakeHttpServer cloud;
    // Of the five entries, c1 and c3 remain: the others have an empty id, are not an object, or
    // lack a type. The params of c3 are an array, so they are replaced by an empty object.
    cloud.handler = [](const auto&) {
        return CannedReply{200, R"({"commands":[{"commandId":"c1","type":"upload_logs","params":{"fromTs":1}},)"
                                R"({"commandId":"","type":"x"},{"commandId":"c3","type":"roster_changed","params":[]},)"
                                R"("junk",{"commandId":"c4"}]})"};
    };
    ObsClient client;
    const auto commands = gtest_wait::waitFor(client.pollCommands("tok", cloud.base(), "store-3"));
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].commandId, "c1");
    EXPECT_EQ(commands[0].type, "upload_logs");
    EXPECT_EQ(commands[0].params, (ordered_json{{"fromTs", 1}}));
    EXPECT_EQ(commands[1].commandId, "c3");
    EXPECT_EQ(commands[1].params, ordered_json::object());
    ASSERT_EQ(cloud.requests.size(), 1u);
    EXPECT_EQ(cloud.requests[0].path, "/v1/commands/poll");
    EXPECT_EQ(cloud.requests[0].body, R"({"storeId":"store-3"})");
    EXPECT_EQ(cloud.requests[0].header("authorization"), "Bearer tok");

    // A server error, a missing path and a 200 with the wrong JSON shape all look the same to the
    // caller: no commands.
    for (const CannedReply& reply : {CannedReply{503, "{}"}, CannedReply{404, "{}"}, CannedReply{200, "[]"}}) {
        SCOPED_TRACE(reply.status);
        cloud.handler = [&](const auto&) { return reply; };
        EXPECT_TRUE(gtest_wait::waitFor(client.pollCommands("tok", cloud.base(), "s")).empty());
    }
    EXPECT_TRUE(gtest_wait::waitFor(client.pollCommands("tok", "http://127.0.0.1:1", "s")).empty());
}

TEST(ObsClient, AckCommandsSendsStatusesAndReadsOk) {
    FakeHttpServer cloud;
    cloud.handler = [](const auto&) { return CannedReply{200, R"({"ok":true})"}; };
    ObsClient client;
    // One ack has no error and one has; the missing error is sent as an explicit null, not left
    // out.
    const std::vector<ObsCommandAck> acks = {{"c1", "done", std::nullopt}, {"c2", "failed", "no such device"}};
    EXPECT_TRUE(gtest_wait::waitFor(client.ackCommands(acks, "tok", cloud.base(), "s1")));
    ASSERT_EQ(cloud.requests.size(), 1u);
    EXPECT_EQ(cloud.requests[0].path, "/v1/commands/ack");
    EXPECT_EQ(cloud.requests[0].body, R"({"storeId":"s1","acks":[{"commandId":"c1","status":"done","error":null},)"
                                      R"({"commandId":"c2","status":"failed","error":"no such device"}]})");
    // The result comes from "ok" in the body, so a 200 can still mean false; a 404 gives false as
    // well and does not throw.
    cloud.handler = [](const auto&) { return CannedReply{200, R"({"ok":false})"}; };
    EXPECT_FALSE(gtest_wait::waitFor(client.ackCommands(acks, "tok", cloud.base(), "s1")));
    cloud.handler = [](const auto&) { return CannedReply{404, ""}; };
    EXPECT_FALSE(gtest_wait::waitFor(client.ackCommands(acks, "tok", cloud.base(), "s1")));
}

TEST(ObsClient, LogBundleUploadsAMultipartForm) {
    FakeHttpServer cloud;
    cloud.handler = [](const auto&) { return CannedReply{200, R"({"ok":true,"bundleId":"b-7"})"}; };
    ObsClient client;
    // The length must be given because the fourth byte is zero; without it the array would end
    // after three bytes. The zero also shows that the file part is sent as raw bytes.
    const QByteArray gzip("\x1f\x8b\x08\x00zz", 6);
    // The start is 100 and the end is unknown, so the expected meta has fromTs but no toTs key,
    // unlike the null error of an ack.
    const auto result = gtest_wait::waitFor(client.logBundle("cmd-1", "dev-2", "tok", cloud.base(), 100, std::nullopt, gzip, "s1"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.bundleId, std::optional<std::string>("b-7"));
    ASSERT_EQ(cloud.requests.size(), 1u);
    const auto& r = cloud.requests[0];
    EXPECT_EQ(r.path, "/v1/logs/bundle");
    EXPECT_EQ(r.header("authorization"), "Bearer tok");
    const std::string type = r.header("content-type");
    // A search from position 0 that must match at 0, so this tests that the type starts with the
    // prefix.
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
    // The client picks the boundary itself, so it is read from the header and used to rebuild the
    // expected body.
    const std::string boundary = type.substr(type.find('=') + 1);
    // Each part is a boundary line, its headers, a blank line and the content; the last boundary
    // ends in two extra dashes. Line ends must be CRLF throughout.
    const std::string expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"meta\"\r\n\r\n"
                                 R"({"storeId":"s1","deviceId":"dev-2","commandId":"cmd-1","fromTs":100})" "\r\n--"
                                 + boundary
                                 + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"device.log.gz\"\r\n"
                                   "Content-Type: application/gzip\r\n\r\n"
                                 + gzip.toStdString() + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(r.body, expected);

    // A 409 means the bundle is already there: ok is false but alreadyUploaded is set. A 413 sets
    // neither, so a caller can tell the two refusals apart.
    cloud.handler = [](const auto&) { return CannedReply{409, R"({"error":"duplicate"})"}; };
    const auto again = gtest_wait::waitFor(client.logBundle("cmd-1", "dev-2", "tok", cloud.base(), {}, {}, gzip, "s1"));
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.alreadyUploaded);
    cloud.handler = [](const auto&) { return CannedReply{413, ""}; };
    const auto tooBig = gtest_wait::waitFor(client.logBundle("cmd-1", "dev-2", "tok", cloud.base(), {}, {}, gzip, "s1"));
    EXPECT_FALSE(tooBig.ok);
    EXPECT_FALSE(tooBig.alreadyUploaded);
}
