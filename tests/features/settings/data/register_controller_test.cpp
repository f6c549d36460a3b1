// "Enable cloud upload" against the stand-in cloud: a store onboarded without an account gets one on
// the register road or moves into an existing account on the transfer road, through the program's
// own accounts client; what the flow stores, what it reports and where it stops on each failure.
#include "core/cloud/accounts_client.h"
#include "core/storage/secure_credential_store.h"
#include "features/settings/data/register_controller.h"
#include "ready_task.h"
#include "standin_cloud/standin_test_support.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace settings;
using network::AccountsClient;
using nlohmann::json;

struct RegisterFlow : ::testing::Test {
    StandinCloud cloud;
    std::shared_ptr<AccountsClient> accounts = std::make_shared<AccountsClient>();
    storage::InMemorySecureStore secrets;
    std::optional<std::string> storeId;
    std::vector<std::string> statuses;           // cloud_user_status as written
    std::vector<obs::ObsEventDraft> reports;
    std::vector<std::string> actions;
    std::unique_ptr<RegisterController> controller;

    void SetUp() override { makeController(); }

    // Can be called again within a test to start the flow from its first step while the cloud, the
    // stored tokens and the recorded lists stay as they are.
    void makeController() {
        RegisterController::Deps d;
        // The lambda only calls a static coroutine and passes the fixture as an argument.
        // Arguments are copied into the coroutine frame, whereas a lambda that was itself a
        // coroutine would reach its captures through the lambda object, which may be gone when it
        // resumes.
        d.cloud = [this]() -> QCoro::Task<RegisterCloud> { return cloudOf(this); };
        d.report = [this](obs::ObsEventDraft draft) { reports.push_back(std::move(draft)); };
        d.userAction = [this](const std::string& action, const std::string&) { actions.push_back(action); };
        controller = std::make_unique<RegisterController>(std::move(d));
    }

    static QCoro::Task<RegisterCloud> cloudOf(RegisterFlow* self) {
        RegisterCloud c;
        c.endpoint = self->cloud.url();
        c.accounts = self->accounts;
        // A plain pointer: the fixture owns the store and must outlive the controller's use of it.
        c.secrets = &self->secrets;
        // The id is read when the controller asks for it, so a store onboarded after the
        // controller was made is still seen.
        c.storeId = [self]() -> QCoro::Task<std::optional<std::string>> { return readStoreId(self); };
        c.setUserStatus = [self](std::string status) -> QCoro::Task<> {
            self->statuses.push_back(std::move(status));
            return ready();
        };
        c.report = [self](obs::ObsEventDraft draft) { self->reports.push_back(std::move(draft)); };
        co_return c;
    }
    static QCoro::Task<std::optional<std::string>> readStoreId(RegisterFlow* self) {
        std::optional<std::string> id = self->storeId;
        co_return id;
    }

    // A store made by the wizard without signing in: an anonymous account, a device token.
    void onboardAnonymousStore(const std::string& name = "Lotus Nails") {
        // Nonce, device id and key are all derived from the name, so a test that onboards several
        // stores must give each a different name.
        network::OnboardRequest r;
        r.nonce = "nonce-" + name;
        r.deviceId = "device-" + name;
        r.publicKey = "key-" + name;
        r.name = name;
        const network::OnboardResult made = waitFor(accounts->onboard(r, cloud.url()), 20000);
        // The store id and device token kept here are what the controller later works with. A test
        // that leaves this helper out runs the flow without a device token.
        storeId = made.storeId;
        secrets.setDeviceToken(made.deviceToken);
    }
    std::string codeFor(const std::string& email) {
        const auto codes = jsonOf(cloudCall("GET", cloud.url() + "/standin/accounts/codes?email=" + email));
        return codes["codes"].empty() ? std::string() : codes["codes"][0]["code"].get<std::string>();
    }
    // An account of its own with that address (signed in once, so that the stand-in holds it).
    void existingAccount(const std::string& email) {
        // Signing in creates the account without onboarding, so it holds the address but no store.
        waitFor(accounts->login(email, cloud.url()), 20000);
        ASSERT_TRUE(waitFor(accounts->verifyOtp(email, codeFor(email), cloud.url()), 20000));
    }
    json meOfStoredAccount() {
        // Asks the cloud who the stored access token belongs to. The token is dereferenced
        // unchecked, so call this only after the flow has stored one.
        return jsonOf(cloudCall("GET", cloud.url() + "/v1/me", {}, *secrets.accessToken()));
    }
    const RegisterState& state() const { return controller->state(); }
};

TEST_F(RegisterFlow, TheRegisterRoadGivesTheStoresOwnAccountTheAddressAndMarksItRegistered) {
    onboardAnonymousStore();
    // The spaces and the tab around the address must be gone from the state and from what the
    // cloud receives.
    waitFor(controller->requestRegister("  owner@lotus.example \t"), 20000);
    EXPECT_EQ(state().step, RegisterStep::otp);
    EXPECT_EQ(state().email, "owner@lotus.example");
    EXPECT_FALSE(state().error);

    // A wrong code leaves the flow on the code step with an error, ready for another attempt.
    waitFor(controller->submitCode("000000"), 20000);
    EXPECT_EQ(state().step, RegisterStep::otp);
    EXPECT_EQ(state().error, std::optional<std::string>(kRegisterOtpInvalid));
    EXPECT_TRUE(reports.empty()) << "a refused code is not reported";

    // A successful resend clears the error of the refused code and raises the count by one.
    waitFor(controller->resendCode(), 20000);
    EXPECT_EQ(state().resendNonce, 1);
    EXPECT_FALSE(state().error);
    // One code from the first send and one from the resend, which shows that the resend reached
    // the cloud.
    EXPECT_EQ(jsonOf(cloudCall("GET", cloud.url() + "/standin/accounts/codes?email=owner@lotus.example"))["codes"].size(), 2u);

    waitFor(controller->submitCode(codeFor("owner@lotus.example")), 20000);
    EXPECT_EQ(state().step, RegisterStep::done);
    EXPECT_EQ(statuses, std::vector<std::string>{"registered"});
    ASSERT_TRUE(secrets.accessToken());
    ASSERT_TRUE(secrets.refreshToken());
    // The tokens are those of the store's own account, which now has the address and the store.
    const json me = meOfStoredAccount();
    EXPECT_EQ(me["email"], "owner@lotus.example");
    ASSERT_EQ(me["stores"].size(), 1u);
    EXPECT_EQ(me["stores"][0]["storeId"], *storeId);
    EXPECT_EQ(me["stores"][0]["active"], true);
    // One action for each of the four calls, in order; the refused code counts as a submission
    // too.
    EXPECT_EQ(actions, (std::vector<std::string>{"tap_send_code", "submit_otp", "tap_resend_code", "submit_otp"}));
}

// No store is onboarded here, so the token lookup fails before a request is made. The user sees
// the general error, and the report names the action and the screen it happened on.
TEST_F(RegisterFlow, WithoutADeviceTokenNothingIsSentAndTheFailureIsReportedOnce) {
    waitFor(controller->requestRegister("owner@lotus.example"), 20000);
    EXPECT_EQ(state().step, RegisterStep::email);
    EXPECT_EQ(state().error, std::optional<std::string>(kRegisterError));
    EXPECT_FALSE(state().busy);
    EXPECT_TRUE(cloud.requestsTo("POST", "/v1/auth/register-credentials").empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "enable cloud upload: enable_upload_send_code (String)");
    EXPECT_EQ(reports[0].context["reason"], "enable_upload_send_code");
    EXPECT_EQ(reports[0].context["screen"], "register_email");
}

TEST_F(RegisterFlow, CloudFailuresEndOnTheSameStepWithTheirCodes) {
    struct Case {
        const char* name;
        const char* path;
        int status;
        std::string body;
        RegisterStep at;                   // where the flow stands when the call fails
        std::optional<std::string> error;  // the code it shows
        std::optional<int> reportedStatus; // none: no report; -1: reported without a status
    };
    // An address that belongs to another account is an expected outcome, shown with its own code
    // and not reported. The other three show the general error and are reported, with the HTTP
    // status for a 400 but without one for the 503.
    const Case cases[] = {
        {"an address of another account", "/v1/auth/register-credentials", 409, R"({"error":"email_conflict"})",
         RegisterStep::email, kRegisterEmailConflict, std::nullopt},
        {"the register request refused", "/v1/auth/register-credentials", 400, R"({"error":"invalid_body"})",
         RegisterStep::email, kRegisterError, 400},
        {"the code check failing in the cloud", "/v1/auth/verify-otp", 503, "{}", RegisterStep::otp, kRegisterError, -1},
        {"the code check refused otherwise", "/v1/auth/verify-otp", 400, "{}", RegisterStep::otp, kRegisterError, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        statuses.clear();
        // A new controller starts on the email step again, whatever step the previous case ended
        // on. Onboarding under the case's name then replaces the store id and device token.
        makeController();
        onboardAnonymousStore(c.name);
        if (c.at == RegisterStep::otp)
            waitFor(controller->requestRegister(std::string("owner+") + std::to_string(c.status) + "@lotus.example"), 20000);
        ASSERT_EQ(state().step, c.at);
        // A scripted answer serves one request: the code cases still get a normal reply from the
        // register route after the first two cases scripted failures for it.
        cloud.script("POST", c.path, c.status, c.body);
        if (c.at == RegisterStep::otp) {
            waitFor(controller->submitCode("123456"), 20000);
        } else {
            waitFor(controller->requestRegister("owner@lotus.example"), 20000);
        }
        EXPECT_EQ(state().step, c.at);
        EXPECT_EQ(state().error, c.error);
        EXPECT_FALSE(state().busy);
        EXPECT_TRUE(statuses.empty());
        if (!c.reportedStatus) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        ASSERT_EQ(reports.size(), 1u);
        if (*c.reportedStatus < 0) {
            // Checked with contains because operator[] on a non-const JSON object would insert a
            // missing key as null.
            EXPECT_FALSE(reports[0].context.contains("status"));
        } else {
            EXPECT_EQ(reports[0].context["status"], *c.reportedStatus);
        }
    }
}

TEST_F(RegisterFlow, TheTransferRoadMovesTheStoreIntoTheAccountThatHoldsTheAddress) {
    existingAccount("maya@studio.example");
    onboardAnonymousStore();
    waitFor(controller->requestRegister("maya@studio.example"), 20000);
    EXPECT_EQ(state().error, std::optional<std::string>(kRegisterEmailConflict));

    // No address is passed: the transfer uses the one kept in the state from the refused
    // registration.
    waitFor(controller->startTransfer(), 20000);
    EXPECT_EQ(state().step, RegisterStep::otp);
    EXPECT_TRUE(state().transferMode);
    waitFor(controller->resendCode(), 20000);
    EXPECT_EQ(state().resendNonce, 1);
    // On this road a correct code leads to the confirm step instead of done, because moving a
    // store into another account needs a separate consent.
    waitFor(controller->submitCode(codeFor("maya@studio.example")), 20000);
    EXPECT_EQ(state().step, RegisterStep::confirm);
    EXPECT_TRUE(state().transferStores.empty()) << "the account has no store of its own yet";
    EXPECT_TRUE(statuses.empty()) << "the status changes only with the transfer";

    waitFor(controller->confirmTransfer(), 20000);
    EXPECT_EQ(state().step, RegisterStep::done);
    EXPECT_EQ(statuses, std::vector<std::string>{"registered"});
    // The stored token now belongs to the existing account, and the store onboarded anonymously is
    // listed there with its id unchanged.
    const json me = meOfStoredAccount();
    EXPECT_EQ(me["email"], "maya@studio.example");
    ASSERT_EQ(me["stores"].size(), 1u);
    EXPECT_EQ(me["stores"][0]["storeId"], *storeId);
    EXPECT_EQ(me["stores"][0]["role"], "owner");
    EXPECT_TRUE(reports.empty());
}

TEST_F(RegisterFlow, TransferFailuresAndTheCancelBackToTheRegisterRoad) {
    existingAccount("maya@studio.example");
    onboardAnonymousStore();
    waitFor(controller->requestRegister("maya@studio.example"), 20000);
    waitFor(controller->startTransfer(), 20000);

    // The account's stores cannot be read: the confirmation still comes, with none, and a warning.
    cloud.script("GET", "/v1/me", 500, "{}");
    waitFor(controller->submitCode(codeFor("maya@studio.example")), 20000);
    EXPECT_EQ(state().step, RegisterStep::confirm);
    EXPECT_TRUE(state().transferStores.empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, "api_failure");
    EXPECT_EQ(reports[0].severity, obs::ObsSeverity::warning);

    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* error;
        // Null where the report's message is not checked.
        const char* message;
    };
    // The first two refusals each have an error code of their own, while any other status falls
    // back to the general one.
    const Case cases[] = {
        {"refused", 403, R"({"error":"not_owner"})", kRegisterTransferFailed,
         "enable cloud upload: enable_upload_transfer (String)"},
        {"an account of several organizations", 409, R"({"error":"ambiguous_organization"})",
         kRegisterTransferAmbiguousOrganization, nullptr},
        {"any other answer", 422, R"({"error":"no"})", kRegisterError, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        cloud.script("POST", "/v1/stores/transfer", c.status, c.body);
        // A failed transfer stays on the confirm step, so the loop can confirm again on the same
        // controller without repeating the earlier steps.
        waitFor(controller->confirmTransfer(), 20000);
        EXPECT_EQ(state().step, RegisterStep::confirm);
        EXPECT_EQ(state().error, std::optional<std::string>(c.error));
        // All three failures are reported, the ambiguous organization included, unlike the address
        // conflict on the register road.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].context["reason"], "enable_upload_transfer");
        EXPECT_EQ(reports[0].context["screen"], "register_confirm");
        if (c.message) {
            EXPECT_EQ(reports[0].message, c.message);
        }
    }
    EXPECT_TRUE(statuses.empty());

    // Cancelling leaves transfer mode and clears the error but keeps the address, so the user need
    // not type it again.
    controller->cancelTransfer();
    EXPECT_EQ(state().step, RegisterStep::email);
    EXPECT_FALSE(state().transferMode);
    EXPECT_FALSE(state().error);
    EXPECT_EQ(state().email, "maya@studio.example");
    ASSERT_TRUE(secrets.accessToken()) << "tokens already stored stay";
    // The next "Send code" is the register road again.
    const auto before = cloud.requestsTo("POST", "/v1/auth/register-credentials").size();
    waitFor(controller->requestRegister("maya@studio.example"), 20000);
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/auth/register-credentials").size(), before + 1);
}

TEST_F(RegisterFlow, AFailedTransferStartLeavesTheNextCodeOnTheRegisterRoad) {
    onboardAnonymousStore();
    // The conflict is scripted, so no other account really holds the address and the same address
    // can register later in this test.
    cloud.script("POST", "/v1/auth/register-credentials", 409, R"({"error":"email_conflict"})");
    waitFor(controller->requestRegister("new@lotus.example"), 20000);
    ASSERT_EQ(state().error, std::optional<std::string>(kRegisterEmailConflict));
    // Starting a transfer sends its code through the login route, so failing that route stops the
    // transfer before the code step.
    cloud.script("POST", "/v1/auth/login", 503, "{}");
    waitFor(controller->startTransfer(), 20000);
    EXPECT_EQ(state().step, RegisterStep::email);
    EXPECT_EQ(state().error, std::optional<std::string>(kRegisterError));
    // The mode is already set although the step is still email, so the next code request has to
    // clear it. Otherwise a correct code would lead to the transfer confirmation.
    EXPECT_TRUE(state().transferMode);
    // "Send code" again: the register road, whose code registers the store's own account.
    waitFor(controller->requestRegister("new@lotus.example"), 20000);
    ASSERT_EQ(state().step, RegisterStep::otp);
    EXPECT_FALSE(state().transferMode);
    // Reaching done straight from the code, with the status written, shows that the code was
    // handled as a registration.
    waitFor(controller->submitCode(codeFor("new@lotus.example")), 20000);
    EXPECT_EQ(state().step, RegisterStep::done);
    EXPECT_EQ(statuses, std::vector<std::string>{"registered"});
}

TEST_F(RegisterFlow, AResendThatSendsNoCodeFailsAsAResendAndLeavesTheCountAlone) {
    onboardAnonymousStore();
    waitFor(controller->requestRegister("owner@lotus.example"), 20000);
    struct Case {
        const char* name;
        int status;
    };
    // Three different statuses must end in the same resend error and reason. The flow stays on the
    // code step after each, so one controller serves all the cases.
    for (const Case& c : {Case{"the address taken meanwhile", 409}, Case{"the device token refused", 401},
                          Case{"the cloud failing", 502}}) {
        SCOPED_TRACE(c.name);
        reports.clear();
        cloud.script("POST", "/v1/auth/register-credentials", c.status, "{}");
        waitFor(controller->resendCode(), 20000);
        EXPECT_EQ(state().step, RegisterStep::otp);
        EXPECT_EQ(state().error, std::optional<std::string>(kRegisterResendFailed));
        // The count rises only for a resend that succeeded, so it is still 0 after each failure.
        EXPECT_EQ(state().resendNonce, 0);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].context["reason"], "enable_upload_resend");
    }
}

} // namespace
} // namespace glimmerpad::test
