/*
 * Follows a manager's discount approval from its recording to its use when a checkout is replayed.
 * The checkout-approval route stores a JSON record under a key with the ticket id in the app
 * settings, holding the cents limit, commit key, device, staff id and permissions.
 * ReplayApprovals::checkout later compares a replayed request with that record and yields an actor
 * plus an audit writer, and runIdempotentCommand uses such a grant in place of the caller's token.
 * The approval has to be recorded first, as the replay is matched against it. The last test covers
 * how strictly stored records are decoded.
 */
#include "core/database/ops/app_settings_store.h"
#include "core/database/tables/audit_log_table.h"
#include "core/sales/idempotent_command.h"
#include "core/sales/replay_approvals.h"
#include "core/checkout/tip_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
namespace glimmerpad::test {
using ApprovalJson = nlohmann::ordered_json;
using network::Permission;
using network::ReplayApprovals;
using network::ReplayApprovalScope;

namespace {

struct ApprovalStore : PaidTicketStore {
    // Holds voidTicket besides overrideDiscount, which lets the tests see that a checkout approval
    // records and grants just overrideDiscount.
    std::string managerToken =
        fx.tokens.mint({Permission::overrideDiscount, Permission::voidTicket}, true, 5, 43200s).token;
    std::int64_t ticketId = ticket(0, 80, std::nullopt, "ready");

    // An absent token means the manager's token, while an empty string is passed on as it is,
    // which is how the no-token case is sent. A negative id selects the store's own ready ticket.
    Reply approve(const ApprovalJson& body, std::optional<std::string> token = std::nullopt, std::int64_t id = -1) {
        return post("/api/tickets/" + std::to_string(id < 0 ? ticketId : id) + "/checkout-approval", body, {},
                    token.value_or(managerToken));
    }
};

// A replayed checkout as the command wrapper sees it.
network::HttpRequest replayCheckoutRequest(const std::string& key, const std::string& lanDevice) {
    network::HttpRequest r;
    r.method = "POST";
    r.headers.set("Idempotency-Key", key);
    r.headers.set("X-Command-Replay", "1");
    if (!lanDevice.empty())
        r.context["lanDeviceId"] = lanDevice;
    return r;
}

nlohmann::json replayCheckoutBody(double discount) {
    // The body has a card leg with a merchant order number beside the cash leg; a replay without
    // the card leg is refused by the approval check.
    return {{"discount", {{"amount", discount}}},
            {"payments", {{{"method", "cash"}}, {{"method", "credit_card"}, {"card", {{"merchantOrderNo", "M-1"}}}}}}};
}

} // namespace

TEST(CheckoutApproval, RecordsTheManagersApprovalForTheAskingDevice) {
    ApprovalStore s;
    const Reply r = s.approve({{"discountAmount", 12.0}, {"commitKey", "commit-9"}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body, ApprovalJson({{"recorded", true}}));
    const auto stored =
        db::AppSettingsStore(*s.db).get(db::TextSetting{"replay_approval:checkout:" + std::to_string(s.ticketId)});
    ASSERT_TRUE(stored);
    const ApprovalJson value = ApprovalJson::parse(*stored);
    // The ordered JSON type keeps members as they stand in the stored text, so this comparison
    // fixes their order as well as their names.
    std::vector<std::string> members;
    for (auto it = value.begin(); it != value.end(); ++it)
        members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{"maxDiscountCents", "v", "commitKey", "deviceId", "staffId",
                                                 "permissions", "recordedAt"}));
    EXPECT_EQ(value["maxDiscountCents"], 1200);
    EXPECT_EQ(value["commitKey"], "commit-9");
    EXPECT_EQ(value["deviceId"], "dev-secondary");
    EXPECT_EQ(value["staffId"], 5);
    EXPECT_EQ(value["permissions"], ApprovalJson({"overrideDiscount"}));
    EXPECT_TRUE(value["recordedAt"].get<std::string>().ends_with("Z"));
}

TEST(CheckoutApproval, RecordsNothingWithoutAValidApprovalOrForAClosedTicket) {
    struct Case {
        const char* name;
        std::function<Reply(ApprovalStore&)> send;
    };
    const std::vector<Case> cases{
        {"token lacks the permission",
         [](ApprovalStore& s) {
             return s.approve({{"discountAmount", 5}, {"commitKey", "k"}}, s.tipToken);
         }},
        {"no token",
         [](ApprovalStore& s) {
             return s.approve({{"discountAmount", 5}, {"commitKey", "k"}}, "");
         }},
        {"expired token",
         [](ApprovalStore& s) {
             const auto token = s.fx.tokens.mint({Permission::overrideDiscount}, false, 5, 60s).token;
             // 61 seconds pass on the fixture's clock against a lifetime of 60, so the token is
             // one second past its end.
             s.fx.clock.advance(61s);
             return s.approve({{"discountAmount", 5}, {"commitKey", "k"}}, token);
         }},
        {"commit key too long",
         [](ApprovalStore& s) {
             return s.approve({{"discountAmount", 5}, {"commitKey", std::string(201, 'k')}});
         }},
        {"no commit key",
         [](ApprovalStore& s) {
             return s.approve({{"discountAmount", 5}});
         }},
        {"completed ticket",
         [](ApprovalStore& s) {
             return s.approve({{"discountAmount", 5}, {"commitKey", "k"}}, std::nullopt, s.ticket(0, 1, std::nullopt));
         }},
        {"unknown ticket",
         [](ApprovalStore& s) {
             return s.approve({{"discountAmount", 5}, {"commitKey", "k"}}, std::nullopt, 999);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store per case keeps the advanced clock, the extra ticket and any stored record of
        // one case out of the next.
        ApprovalStore s;
        const Reply r = c.send(s);
        // A refused approval is not an HTTP error: the status stays 200 and the body says that
        // nothing was recorded.
        EXPECT_EQ(r.status, 200) << r.raw;
        EXPECT_EQ(r.body, ApprovalJson({{"recorded", false}}));
        EXPECT_EQ(s.integer("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'replay_approval:%'"), 0);
    }
    ApprovalStore s;
    // The commit key is missing as well, yet the reply names discountAmount, so a bad amount is
    // reported first. With a valid amount a missing key just gives recorded false, as in the cases
    // above.
    EXPECT_EQ(s.approve({{"discountAmount", -1}}).body,
              ApprovalJson({{"error", "invalid_body"}, {"field", "discountAmount"}}));
    EXPECT_EQ(s.approve({{"discountAmount", "5"}}).body,
              ApprovalJson({{"error", "invalid_body"}, {"field", "discountAmount"}}));
    EXPECT_EQ(s.call("POST", "/api/tickets/1/checkout-approval", "{", s.managerToken).body,
              ApprovalJson({{"error", "invalid_body"}}));
    EXPECT_EQ(s.call("POST", "/api/tickets/abc/checkout-approval", "{}", s.managerToken).body,
              ApprovalJson({{"error", "invalid_ticket_id"}}));
}

TEST(ReplayApproval, CheckoutIsGrantedOnlyWithinTheRecordedScope) {
    ApprovalStore s;
    ASSERT_EQ(s.approve({{"discountAmount", 12.0}, {"commitKey", "commit-1"}}).body["recorded"], true);

    const auto granted = ReplayApprovals::checkout(*s.db, replayCheckoutRequest("commit-1", "dev-secondary"),
                                                   replayCheckoutBody(12.0), "dev-secondary", s.ticketId);
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->actor.staffId, 5);
    EXPECT_EQ(granted->actor.permissions, network::PermissionSet{Permission::overrideDiscount});
    granted->writeAudit();
    const auto audit = s.db->auditLog().selectAll();
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].action, "checkout_replay_approved_by_record");
    EXPECT_EQ(audit[0].actorStaffId, 5);
    EXPECT_EQ(audit[0].entityId, s.ticketId);
    EXPECT_EQ(audit[0].deviceId, "dev-secondary");
    // Compared as raw text, so member order and spacing count.
    EXPECT_EQ(audit[0].afterJson, R"({"route":"checkout","permissions":["overrideDiscount"]})");
    const ApprovalJson before = ApprovalJson::parse(audit[0].beforeJson);
    EXPECT_EQ(before["staffId"], 5);
    EXPECT_EQ(before["maxDiscountCents"], 1200);

    struct Case {
        const char* name;
        network::HttpRequest request;
        nlohmann::json body;
        std::string device;
    };
    auto noReplay = replayCheckoutRequest("commit-1", "dev-secondary");
    noReplay.headers.remove("X-Command-Replay");
    auto taxExempt = replayCheckoutBody(12.0);
    taxExempt["taxExempt"] = true;
    auto noCard = replayCheckoutBody(12.0);
    noCard["payments"] = nlohmann::json::array({{{"method", "cash"}}});
    // Each case departs from the granted request in one respect. The amount case is the tightest:
    // 12.01 is 1201 cents against a limit of 1200. The device cases change the request context and
    // the device argument together.
    const std::vector<Case> refused{
        {"discount above the approval", replayCheckoutRequest("commit-1", "dev-secondary"), replayCheckoutBody(12.01),
         "dev-secondary"},
        {"tax exemption", replayCheckoutRequest("commit-1", "dev-secondary"), taxExempt, "dev-secondary"},
        {"no card leg", replayCheckoutRequest("commit-1", "dev-secondary"), noCard, "dev-secondary"},
        {"another device", replayCheckoutRequest("commit-1", "dev-other"), replayCheckoutBody(12.0), "dev-other"},
        {"no device", replayCheckoutRequest("commit-1", ""), replayCheckoutBody(12.0), ""},
        {"not a replay", noReplay, replayCheckoutBody(12.0), "dev-secondary"},
        {"another key", replayCheckoutRequest("commit-2", "dev-secondary"), replayCheckoutBody(12.0), "dev-secondary"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReplayApprovals::checkout(*s.db, c.request, c.body, c.device, s.ticketId));
    }
}

TEST(ReplayApproval, WrapperRunsTheGrantedCommandAsTheApproverAndOnlyThen) {
    ApprovalStore s;
    ASSERT_EQ(s.approve({{"discountAmount", 12.0}, {"commitKey", "commit-1"}}).body["recorded"], true);
    network::IdempotentCommandOptions options;
    options.permission = Permission::overrideDiscount;
    // The target id goes in as text; the last check of this test shows that text such as 12x,
    // which is not a whole number, gives no approval hook.
    options.replayApproval =
        network::recordedReplayApproval(*s.db, ReplayApprovalScope::checkout, std::to_string(s.ticketId));
    options.targetIds = {"ticket:" + std::to_string(s.ticketId)};
    std::optional<long long> seenActor;
    // Runs under the wrapper's grant, so both permission checks are answered from the recorded
    // approval: overrideDiscount passes and yields staff 5, while voidTicket throws even though
    // the manager's token held it.
    const network::CommandHandler handler = [&](network::HttpRequest& r) {
        seenActor = network::requirePermission(r, Permission::overrideDiscount, s.fx.tokens);
        EXPECT_THROW(network::requirePermission(r, Permission::voidTicket, s.fx.tokens),
                     network::PermissionDeniedException);
        return network::HttpResponse::json(200, {{"ok", true}});
    };
    auto request = replayCheckoutRequest("commit-1", "dev-secondary");
    request.path = "/api/tickets/" + std::to_string(s.ticketId) + "/checkout";
    request.body = replayCheckoutBody(12.0).dump();
    // This token could not authorise the command by itself, so the 200 below has to come from the
    // recorded approval.
    request.headers.set("X-Action-Token", "expired-or-unknown");
    EXPECT_EQ(network::runIdempotentCommand(*s.db, s.fx.tokens, request, handler, options).status, 200);
    EXPECT_EQ(seenActor, 5);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM audit_log WHERE action = 'checkout_replay_approved_by_record'"), 1);

    // Outside the approval the caller's own token decides, and a refusal leaves no audit row of a grant.
    auto over = request;
    // 20.00 is 2000 cents against the recorded 1200. The copy keeps the key commit-1, and the
    // reply is still 401 instead of the 200 that key got before.
    over.body = replayCheckoutBody(20.0).dump();
    EXPECT_EQ(network::runIdempotentCommand(*s.db, s.fx.tokens, over, handler, options).status, 401);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM audit_log WHERE action = 'checkout_replay_approved_by_record'"), 1);
    EXPECT_FALSE(network::recordedReplayApproval(*s.db, ReplayApprovalScope::checkout, "12x"));
}

TEST(ReplayApproval, StoredRecordsAndPermissionListsDecodeStrictly) {
    // adjustTip comes first in the stored list though it was given second.
    EXPECT_EQ(ReplayApprovals::permissionsToStored({Permission::voidTicket, Permission::adjustTip}),
              nlohmann::json({"adjustTip", "voidTicket"}));
    // Unknown names and entries that are not strings are dropped one by one, but a value that is
    // no array at all gives no set.
    EXPECT_EQ(ReplayApprovals::permissionsFromStored(nlohmann::json::array({"adjustTip", "flyToMoon", 5})),
              network::PermissionSet{Permission::adjustTip});
    EXPECT_FALSE(ReplayApprovals::permissionsFromStored("adjustTip"));

    ApprovalStore s;
    db::AppSettingsStore settings(*s.db);
    const std::string key = ReplayApprovals::keyOf(ReplayApprovalScope::adjustTip, 7);
    EXPECT_EQ(key, "replay_approval:adjust_tip:7");
    // These fail in different ways: text that does not parse, an array in place of an object, and
    // members of the wrong type. Each reads as no record instead of throwing.
    for (const char* bad : {"{not ApprovalJson", "[1,2]", R"({"staffId":"5"})", R"({"commitKey":3})"}) {
        SCOPED_TRACE(bad);
        settings.set(db::TextSetting{key}, bad);
        EXPECT_FALSE(ReplayApprovals::read(*s.db, ReplayApprovalScope::adjustTip, 7));
    }
    settings.set(
        db::TextSetting{key},
        R"({"merchantOrderNo":"M","newTipCents":300,"v":1,"commitKey":"c","deviceId":"d","staffId":4.0,"permissions":"x"})");
    // 4.0 passes as the whole number 4, unlike the text "5" above. Permissions that are not a list
    // leave that field empty without rejecting the record, and the members outside the common set,
    // here merchantOrderNo and newTipCents, are gathered as scope fields.
    const auto record = ReplayApprovals::read(*s.db, ReplayApprovalScope::adjustTip, 7);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->staffId, 4);
    EXPECT_FALSE(record->permissions);
    EXPECT_EQ(record->scopeFields, ApprovalJson({{"merchantOrderNo", "M"}, {"newTipCents", 300}}));
    ReplayApprovals::clear(*s.db, ReplayApprovalScope::adjustTip, 7);
    EXPECT_FALSE(ReplayApprovals::read(*s.db, ReplayApprovalScope::adjustTip, 7));
}

} // namespace glimmerpad::test
