// The primary certificate claim against the stand-in cloud.
#include "core/sync/primary_claim.h"
#include "ready_task.h"
#include "standin_cloud/standin_test_support.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::sync {
namespace {

// The secure store is shared by the certificate service and the claim, so a certificate made
// during a claim can be read back by the test. It is declared before the service that refers to
// it.
struct Claim : ::testing::Test {
    test::StandinCloud cloud;
    test::StandinCloud::Store link = cloud.createStore();
    storage::InMemorySecureStore secrets;
    network::DeviceCertService certificates{secrets};
    std::vector<obs::ObsEventDraft> events;

    PrimaryClaim claim() {
        PrimaryClaim::Inputs in;
        in.accounts = std::make_shared<network::AccountsClient>();
        in.certificates = &certificates;
        in.secrets = &secrets;
        // Copied into locals so that the two sources carry their own values and do not depend on
        // the fixture.
        const std::string url = cloud.url();
        const std::string store = link.storeId;
        in.endpoint = [url] { return test::ready<std::optional<std::string>>(url); };
        in.storeId = [store] { return test::ready<std::optional<std::string>>(store); };
        in.report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        return PrimaryClaim(std::move(in));
    }
    bool publish() {
        // Held in a local so that the claim outlives the task being waited for.
        PrimaryClaim c = claim();
        return test::waitFor(c.publish(), 20000);
    }
};

// The token is looked for before a certificate is made, so a device without one leaves both its
// store and the cloud untouched, and nothing is reported.
TEST_F(Claim, WithoutADeviceTokenNothingIsMadeNorSent) {
    EXPECT_FALSE(publish());
    EXPECT_FALSE(secrets.tlsCertPem()) << "no certificate made";
    EXPECT_TRUE(cloud.requests().empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(Claim, TheClaimPublishesThisDevicesFingerprintAndARefusalIsReported) {
    secrets.setDeviceToken(link.deviceToken);
    EXPECT_TRUE(publish());
    // Returns the certificate the claim has made; a new one here would have another fingerprint
    // and fail the comparison with the roster.
    const std::string fingerprint = certificates.ensureCert().fingerprint;
    const auto roster = nlohmann::json::parse(test::cloudCall("GET", cloud.url() + "/standin/roster/" + link.storeId).body);
    EXPECT_EQ(roster["primary"]["deviceId"], link.deviceId);
    EXPECT_EQ(roster["primary"]["certFingerprint"], fingerprint);
    EXPECT_TRUE(events.empty());

    // The refusal is scripted over a claim that has just worked, with the same token and
    // certificate.
    cloud.script("POST", "/v1/stores/<storeId>/primary-cert", 401, R"({"error":"unauthorized"})");
    EXPECT_FALSE(publish());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "emergency_switch");
    EXPECT_EQ(events[0].severity, obs::ObsSeverity::error);
    EXPECT_EQ(events[0].message, "primary-cert claim publish failed: AccountsException(401): unauthorized");
    EXPECT_EQ(events[0].context["kind"], "UnauthorizedException");
    EXPECT_TRUE(events[0].error);
    cloud.script("POST", "/v1/stores/<storeId>/primary-cert", 409, "{}");
    EXPECT_FALSE(publish());
    // The 409 adds one more event to that of the 401.
    EXPECT_EQ(events.size(), 2u);
}

} // namespace
} // namespace glimmerpad::sync
