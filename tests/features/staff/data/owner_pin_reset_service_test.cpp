// Setting a forgotten owner PIN on the primary: the request and what each answer means.

#include "core/cloud/accounts_client.h"
#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"
#include "features/staff/data/owner_pin_reset_service.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using staff::OwnerPinResetOutcome;

namespace {

class OwnerResetStatusTransport : public network::HttpTransport {
public:
    std::optional<int> status; // none: the primary cannot be reached
    std::string body = "{}";
    network::ApiRequest last;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        last = request;
        if (!status)
            throw network::ApiError(network::ApiErrorKind::connectionError, request, std::nullopt, "refused");
        network::ApiReply reply;
        reply.status = *status;
        reply.body = body;
        co_return reply;
    }
};

TEST(OwnerPinResetService, EachAnswerOfThePrimaryGivesItsOutcome) {
    auto transport = std::make_shared<OwnerResetStatusTransport>();
    std::vector<obs::ObsEventDraft> events;
    staff::OwnerPinResetService service(
        std::make_shared<network::AccountsClient>(),
        [] { return []() -> QCoro::Task<std::string> { co_return "https://cloud.invalid"; }(); },
        std::make_shared<network::ApiClient>(transport), [&](obs::ObsEventDraft d) { events.push_back(std::move(d)); });

    const std::pair<std::optional<int>, OwnerPinResetOutcome> cases[] = {
        {200, OwnerPinResetOutcome::done},
        {401, OwnerPinResetOutcome::notAllowed},
        {403, OwnerPinResetOutcome::notAllowed},
        {404, OwnerPinResetOutcome::notAllowed},
        {409, OwnerPinResetOutcome::pinInUse},
        {503, OwnerPinResetOutcome::offline},
        {std::nullopt, OwnerPinResetOutcome::offline},
        {500, OwnerPinResetOutcome::failed},
        {400, OwnerPinResetOutcome::failed},
    };
    for (const auto& [status, outcome] : cases) {
        SCOPED_TRACE(status ? *status : 0);
        transport->status = status;
        events.clear();
        EXPECT_EQ(test::waitFor(service.resetPin("grant", "4826", 7)), outcome);
        EXPECT_EQ(transport->last.path, "/api/staff/owner-pin-reset");
        EXPECT_EQ(transport->last.body->dump(), R"({"staffId":7,"pin":"4826","token":"grant"})");
        if (outcome == OwnerPinResetOutcome::done) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].severity, obs::ObsSeverity::warning);
        EXPECT_EQ(events[0].context["reason"], "owner_pin_reset_failed");
        EXPECT_EQ(events[0].context["status"],
                  status ? nlohmann::ordered_json(*status) : nlohmann::ordered_json(nullptr));
        EXPECT_EQ(events[0].message.find("4826"), std::string::npos) << "the PIN stays out of the event";
        EXPECT_EQ(events[0].context.dump().find("grant"), std::string::npos) << "the grant stays out of the event";
    }
}

TEST(OwnerPinResetService, OwnersAreTheActiveOwnerRoleStaffInTheirOrder) {
    auto transport = std::make_shared<OwnerResetStatusTransport>();
    transport->status = 200;
    transport->body = R"([{"id":1,"name":"Mia","isOwnerRole":true,"isActive":true,"email":"mia@example.com",
                           "defaultCommissionRate":0,"createdAt":"2026-01-05T09:00:00"},
                          {"id":2,"name":"Lena","isOwnerRole":false,"isActive":true,"defaultCommissionRate":0.4,
                           "createdAt":"2026-01-05T09:00:00"},
                          {"id":3,"name":"Ola","isOwnerRole":true,"isActive":true,"defaultCommissionRate":0,
                           "createdAt":"2026-01-05T09:00:00"}])";
    staff::OwnerPinResetService service(std::make_shared<network::AccountsClient>(), {},
                                        std::make_shared<network::ApiClient>(transport));
    const auto owners = test::waitFor(service.owners());
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0].name, "Mia");
    EXPECT_EQ(owners[1].name, "Ola");
    EXPECT_FALSE(owners[1].email);
}

TEST(AccountsClient, TheCodeRequestsGoOnlyToAnHttpsAddress) {
    network::AccountsClient accounts;
    EXPECT_THROW(test::waitFor(accounts.login("mia@example.com", "http://cloud.example.com")), network::ApiError);
    EXPECT_THROW(test::waitFor(accounts.verifyOtp("mia@example.com", "123456", "http://cloud.example.com")),
                 network::ApiError);
}

} // namespace
