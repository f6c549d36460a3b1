/*
 * Hands one POST without a bearer token straight to a pipeline that has a logger, then checks both
 * the 401 reply and the single server crumb left behind.
 */
#include "core/observability/obs_test_logger.h"
#include "core/network/server_fixture.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

TEST(ObsRequestPipeline, ServerWithALoggerObservesEveryRequestFirst) {
    test::ObsTestLogger log;
    test::PrimaryFixture primary;
    network::ServerDeps deps = primary.deps();
    deps.obsLogger = log.logger;
    auto pipeline = network::buildPipeline(deps, primary.routes());

    network::HttpRequest request;
    request.method = "POST";
    request.path = "/api/echo";
    // No Authorization header is set, so the id expected in the crumb comes from this header and
    // not from a LAN session.
    request.headers.set("x-device-id", "dev-stranger");
    const network::HttpResponse refused = test::waitFor(pipeline->handle(request));
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.body, R"({"error":"lan_auth_required"})");
    EXPECT_EQ(refused.headers.value("Access-Control-Allow-Origin"), "*");

    const auto crumbs = log.crumbs("server");
    ASSERT_EQ(crumbs.size(), 1u) << "the LAN refusal is observed because observation runs before it";
    EXPECT_EQ(crumbs[0]["data"]["deviceId"], "dev-stranger");
    EXPECT_EQ(crumbs[0]["data"]["err"], "lan_auth_required");
    EXPECT_EQ(primary.handlerCalls, 0);
}

} // namespace
