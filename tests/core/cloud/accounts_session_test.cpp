// The account session's one refresh after a refused access token, against scripted cloud answers.
#include "core/cloud/accounts_session.h"
#include "fakes/standin_cloud.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace network;

// The account's id, as GET /v1/me answers it; the tokens it was run with are kept.
QCoro::Task<std::string> accountId(AccountsClient* client, std::string endpoint, std::vector<std::string>* seen,
                                   std::string token) {
    // The token is noted before the request goes out, so seen also holds the tokens that the cloud
    // refused.
    seen->push_back(token);
    const MeResult me = co_await client->me(token, endpoint);
    co_return me.userId;
}

// The session is built from client, secrets and the cloud's address. C++ initialises members in
// the order they are declared, so those three must stay above it.
struct SessionCase : ::testing::Test {
    StandinCloud cloud;
    std::shared_ptr<AccountsClient> client = std::make_shared<AccountsClient>();
    storage::InMemorySecureStore secrets;
    AccountsSession session{client, secrets, cloud.url()};
    std::vector<std::string> seen;

    // The token is a parameter and not a capture, so the session can run the same action twice
    // with different tokens. The raw pointers to client and seen stay valid because run() waits
    // for the task while the fixture is alive.
    std::function<QCoro::Task<std::string>(std::string)> action() {
        AccountsClient* c = client.get();
        std::vector<std::string>* s = &seen;
        const std::string url = cloud.url();
        return [c, s, url](std::string token) { return accountId(c, url, s, std::move(token)); };
    }
    // Waits for the coroutine to end and passes its exception on, which is why the tests can wrap
    // run() in EXPECT_THROW.
    std::string run() { return test::waitFor(session.withFreshAccess(action()), 20000); }
    void tokens(const std::string& access, const std::string& refresh) {
        secrets.setAccessToken(access);
        secrets.setRefreshToken(refresh);
    }
    std::size_t refreshes() { return cloud.requestsTo("POST", "/v1/auth/refresh").size(); }
};

// The refresh token alone starts nothing: an empty seen shows that the action was not called, and
// the cloud got no refresh request either.
TEST_F(SessionCase, WithoutAnAccessTokenTheUserSignsInAgainAndNothingIsSent) {
    secrets.setRefreshToken("r-1");
    EXPECT_THROW(run(), NeedReloginException);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(cloud.requests().empty());
}

// Replies scripted for one route are used in order. Here a-old gets the 401, the refresh answers
// a-new, and the action runs again with a-new and gets u-7.
TEST_F(SessionCase, ARefusedTokenIsRefreshedOnceAndTheRefreshTokenKeptWhenNoneComes) {
    tokens("a-old", "r-old");
    cloud.script("GET", "/v1/me", 401, R"({"error":"unauthorized"})");
    cloud.script("POST", "/v1/auth/refresh", 200, R"({"access":"a-new"})");
    cloud.script("GET", "/v1/me", 200, R"({"userId":"u-7"})");
    EXPECT_EQ(run(), "u-7");
    EXPECT_EQ(seen, (std::vector<std::string>{"a-old", "a-new"}));
    EXPECT_EQ(secrets.accessToken(), "a-new");
    EXPECT_EQ(secrets.refreshToken(), "r-old");
    EXPECT_EQ(nlohmann::json::parse(cloud.requestsTo("POST", "/v1/auth/refresh").at(0).body), (nlohmann::json{{"refresh", "r-old"}}));

    // A refresh that turns the refresh token too keeps the new one.
    cloud.script("GET", "/v1/me", 401, "{}");
    // This second run starts from the a-new that the first one stored, so the 401 above refuses
    // a-new and the refresh is sent with r-old.
    cloud.script("POST", "/v1/auth/refresh", 200, R"({"access":"a-3","refresh":"r-3"})");
    cloud.script("GET", "/v1/me", 200, R"({"userId":"u-7"})");
    EXPECT_EQ(run(), "u-7");
    EXPECT_EQ(secrets.refreshToken(), "r-3");
}

TEST_F(SessionCase, ASecondRefusalReachesTheCallerWithoutASecondRefresh) {
    tokens("a-old", "r-old");
    // The 401 is scripted twice, once for a-old and once for a-new. The caller gets
    // UnauthorizedException and not NeedReloginException, because the refresh itself went through.
    cloud.script("GET", "/v1/me", 401, "{}", 2);
    cloud.script("POST", "/v1/auth/refresh", 200, R"({"access":"a-new"})", std::nullopt);
    EXPECT_THROW(run(), UnauthorizedException);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(refreshes(), 1u);
}

TEST_F(SessionCase, ARefusedRefreshOrAnotherFailureLeavesTheTokensAsTheyWere) {
    struct Case {
        const char* name;
        int meStatus;
        int refreshStatus;   // 0: no refresh scripted
        const char* refreshBody;
        // Either the word set in the first catch below or the exact what() text of an
        // AccountsException.
        const char* error;
        std::size_t refreshes;
    };
    const Case cases[] = {
        {"refresh refused", 401, 401, "{}", "NeedRelogin", 1},
        {"refresh without access", 401, 200, R"({"refresh":"r-x"})", "NeedRelogin", 1},
        {"refresh fails", 401, 400, "{}", "AccountsException(400): refresh failed", 1},
        {"not found is no refusal", 404, 0, "", "AccountsException(404): me failed", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops leftover replies, so that one case cannot be answered by the script of the case
        // before.
        cloud.clearScripts();
        tokens("a-old", "r-old");
        // The cloud and its request list are shared by the whole loop, so a case is judged by the
        // difference and not by the total.
        const std::size_t before = refreshes();
        cloud.script("GET", "/v1/me", c.meStatus, "{}");
        if (c.refreshStatus)
            cloud.script("POST", "/v1/auth/refresh", c.refreshStatus, c.refreshBody);
        // Stays empty when run() throws nothing, which then fails the comparison with c.error.
        std::string error;
        try {
            run();
        } catch (const NeedReloginException&) {
            error = "NeedRelogin";
        } catch (const AccountsException& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(refreshes() - before, c.refreshes);
        EXPECT_EQ(secrets.accessToken(), "a-old");
        EXPECT_EQ(secrets.refreshToken(), "r-old");
    }
    // No refresh token stored: signing in again, without a refresh request.
    secrets.remove("cloud_refresh_token");
    // The access token a-old is still stored from the last case, so the action does run and is
    // refused; only the refresh token is absent.
    cloud.script("GET", "/v1/me", 401, "{}");
    const std::size_t before = refreshes();
    EXPECT_THROW(run(), NeedReloginException);
    EXPECT_EQ(refreshes(), before);
}

} // namespace
} // namespace glimmerpad::test
