// The one cloud HTTP client's address rule, as the account service and the diagnostics upload meet
// it: a bearer token goes to https or to this machine's loopback over plain http, and nowhere else.

#include "core/cloud/accounts_client.h"
#include "core/cloud/cloud_http.h"
#include "core/network/http/api_error.h"
#include "core/observability/fake_http_server_fixture.h"
#include "core/observability/obs_client.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::network {
namespace {

using test::CannedReply;
using test::FakeHttpServer;

// The kind of the ApiError the call threw; none when it went through.
template <class Task>
std::optional<ApiErrorKind> failureOf(Task task) {
    try {
        test::waitFor(std::move(task));
    } catch (const ApiError& e) {
        EXPECT_FALSE(e.reply.has_value());
        return e.kind;
    }
    return std::nullopt;
}

TEST(CloudHttp, ABearerTokenGoesOnlyToHttpsOrThisMachinesLoopback) {
    FakeHttpServer cloud;
    cloud.handler = [](const auto&) {
        return CannedReply{200, R"({"ok":true,"userId":"u1","stores":[]})"};
    };
    const std::string port = cloud.base().substr(cloud.base().rfind(':') + 1);
    struct Case {
        std::string address;
        bool accepted;
        bool reachable; // a loopback address the fake cloud answers on
    };
    const Case cases[] = {
        {"http://cloud.example.com", false, false},
        {"http://10.0.0.5:" + port, false, false},
        {"http://192.168.1.20:8787", false, false},
        {"http://127.0.0.1.example.com", false, false},
        {"http://user:pw@127.0.0.1:" + port, false, false},
        {"ftp://127.0.0.1:" + port, false, false},
        {"127.0.0.1:" + port, false, false},
        {" https://cloud.example.com", false, false},
        {"", false, false},
        {"https://cloud.example.com", true, false},
        {"http://localhost:8787", true, false},
        {"http://[::1]:8787", true, false},
        {"http://127.8.9.10:8787", true, false},
        {"http://127.0.0.1:" + port, true, true},
        {"http://127.0.0.1:" + port + "/", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isAcceptedCloudEndpoint(c.address), c.accepted);
        if (c.accepted && !c.reachable)
            continue; // never sent off this machine from a test
        const std::size_t before = cloud.requests.size();
        obs::ObsClient diagnostics;
        const std::optional<ApiErrorKind> upload =
            failureOf(diagnostics.logEvents("b", "d", "device-token", c.address, {}, "s"));
        AccountsClient accounts;
        const std::optional<ApiErrorKind> account = failureOf(accounts.me("access-token", c.address));
        if (!c.reachable) {
            EXPECT_EQ(upload, ApiErrorKind::unknown) << "refused before anything is sent";
            EXPECT_EQ(account, ApiErrorKind::unknown);
            EXPECT_EQ(cloud.requests.size(), before);
            continue;
        }
        EXPECT_EQ(upload, std::nullopt);
        EXPECT_EQ(account, std::nullopt);
        ASSERT_EQ(cloud.requests.size(), before + 2);
        EXPECT_EQ(cloud.requests[before].header("authorization"), "Bearer device-token");
        EXPECT_EQ(cloud.requests[before].path, "/v1/logs/events");
        EXPECT_EQ(cloud.requests[before + 1].header("authorization"), "Bearer access-token");
        EXPECT_EQ(cloud.requests[before + 1].path, "/v1/me");
    }
}

} // namespace
} // namespace glimmerpad::network
