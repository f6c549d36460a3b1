// The card reversal hold routes over the whole pipeline: who may take, keep, drop and clear a ticket's
// hold, what every device reads of it, and a refund booked under it giving it up in its own commit.

#include "core/data/changed_domains.h"
#include "core/reversals/refund_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace std::chrono_literals;
using ojson = nlohmann::ordered_json;

namespace {

// Adds the hold calls to the refund store, which brings the ticket, its staff member, the
// refunder's token and the clock. Each test builds its own store, so no hold outlives a test.
struct HoldStore : test::RefundRouteStore {
    std::string manager = fx.tokens.mint({network::Permission::settleCardBatch}, true, 0, 43200s).token;

    // Mints the token for staffId, because the audit row of a cleared hold is expected to name
    // that staff member as its actor.
    HoldStore() { manager = fx.tokens.mint({network::Permission::settleCardBatch}, true, staffId, 43200s).token; }

    // An empty key sends no header at all, which is how the missing key is tested. An id of 0
    // stands for the store's own ticket, and without a token the hold is taken by nobody in
    // particular, which the route allows.
    test::Reply acquire(const std::string& key, const ojson& body, std::int64_t id = 0, std::string token = "") {
        std::map<std::string, std::string> headers;
        if (!key.empty())
            headers["X-Card-Reversal-Hold"] = key;
        return call("POST", "/api/tickets/" + std::to_string(id ? id : ticket) + "/card-reversal-hold", body.dump(),
                    token, headers);
    }
    // Sends no staff token: the key in the header alone decides whether the hold may be given up.
    test::Reply release(const std::string& key, std::int64_t id = 0) {
        std::map<std::string, std::string> headers;
        if (!key.empty())
            headers["X-Card-Reversal-Hold"] = key;
        return call("DELETE", "/api/tickets/" + std::to_string(id ? id : ticket) + "/card-reversal-hold", "",
                    std::string(), headers);
    }
    // The token is optional so that two cases stay apart: left out it is the manager's, while an
    // empty string calls the route with no staff token.
    test::Reply clear(const ojson& body, std::optional<std::string> token = std::nullopt) {
        return call("POST", "/api/tickets/" + std::to_string(ticket) + "/card-reversal-hold/clear", body.dump(),
                    token.value_or(manager));
    }
    test::Reply list() { return call("GET", "/api/card-reversal-holds", "", std::string()); }
    // A hold is one app_settings row whose key ends in the ticket id. This counts by prefix alone,
    // so it includes rows the list route would leave out.
    int holds() {
        return static_cast<int>(integer("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'card_reversal_hold:%'"));
    }
    // The 5.0 differs from the 12.3 of kRefundHold. The refund is still booked under that hold, so
    // the hold's amount does not bind it.
    ojson refundBody() {
        return ojson{{"kind", "amount"}, {"amount", 5.0}, {"reason", "Unhappy"}};
    }
};

const ojson kRefundHold{{"purpose", "ticket_refund"}, {"origMerchantOrderNo", "M-1"}, {"amount", 12.3}};

} // namespace

TEST(CardReversalHoldRoutes, AcquireRefusesWhatCannotBeAHold) {
    HoldStore s;
    // Path and body are plain strings because acquire() could send neither a ticket id that is no
    // number nor a body that is no JSON.
    struct Case {
        const char* name;
        std::string key;
        std::string body;
        std::string path;
        int status;
        const char* error;
    };
    const std::string t = std::to_string(s.ticket);
    // An empty body passes as an object without fields and so fails on the purpose, while a broken
    // one or a list is invalid_body. Blank keys and blank purposes count as missing. Fields of the
    // wrong type are refused rather than converted.
    const Case cases[] = {
        {"id no number", "k", kRefundHold.dump(), "/api/tickets/x1/card-reversal-hold", 400, "invalid_ticket_id"},
        {"no key", "", kRefundHold.dump(), "/api/tickets/" + t + "/card-reversal-hold", 400, "card_reversal_hold_key_required"},
        {"blank key", "   ", kRefundHold.dump(), "/api/tickets/" + t + "/card-reversal-hold", 400,
         "card_reversal_hold_key_required"},
        {"body not json", "k", "{", "/api/tickets/" + t + "/card-reversal-hold", 400, "invalid_body"},
        {"body a list", "k", "[]", "/api/tickets/" + t + "/card-reversal-hold", 400, "invalid_body"},
        {"empty body: no purpose", "k", "", "/api/tickets/" + t + "/card-reversal-hold", 400, "purpose_required"},
        {"blank purpose", "k", R"({"purpose":"  "})", "/api/tickets/" + t + "/card-reversal-hold", 400, "purpose_required"},
        {"unknown ticket", "k", kRefundHold.dump(), "/api/tickets/999/card-reversal-hold", 404, "ticket_not_found"},
        {"amount of the wrong type", "k", R"({"purpose":"ticket_refund","amount":"12"})",
         "/api/tickets/" + t + "/card-reversal-hold", 400, "invalid_body"},
        {"purpose of the wrong type", "k", R"({"purpose":7})", "/api/tickets/" + t + "/card-reversal-hold", 400,
         "invalid_body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> headers;
        if (!c.key.empty())
            headers["X-Card-Reversal-Hold"] = c.key;
        const auto r = s.call("POST", c.path, c.body, std::string(), headers);
        EXPECT_EQ(r.status, c.status);
        if (c.error) {
            EXPECT_EQ(s.errorOf(r), c.error);
        }
    }
    EXPECT_EQ(s.holds(), 0) << "a refused acquire writes nothing";
}

TEST(CardReversalHoldRoutes, OneKeyHoldsTheTicketAndTheOthersAreToldWhoHasIt) {
    HoldStore s;
    // Taken with the refunder's token, which is where the staff id, the name and the device in the
    // reply come from.
    const auto first = s.acquire("key-A", kRefundHold, 0, s.refunder);
    ASSERT_EQ(first.status, 200) << first.raw;
    const ojson& hold = first.body["hold"];
    EXPECT_EQ(hold["ticketId"], s.ticket);
    EXPECT_EQ(hold["purpose"], "ticket_refund");
    EXPECT_EQ(hold["staffId"], s.staffId);
    EXPECT_EQ(hold["staffName"], "Rita");
    EXPECT_EQ(hold["deviceId"], "dev-secondary");
    EXPECT_EQ(hold["origMerchantOrderNo"], "M-1");
    EXPECT_EQ(hold["amount"], 12.3);
    EXPECT_EQ(hold["stale"], false);
    EXPECT_EQ(first.raw.find("key-A"), std::string::npos) << "the hold key is never sent";

    // The stored value does hold the key, since later calls are matched against it, and the
    // permissions the token gave at that moment. Neither may show up in a reply.
    const auto stored = nlohmann::json::parse(*s.text("SELECT value FROM app_settings WHERE key = ?",
                                                      {"card_reversal_hold:" + std::to_string(s.ticket)}));
    EXPECT_EQ(stored["v"], 1);
    EXPECT_EQ(stored["holdKey"], "key-A");
    EXPECT_EQ(stored["approvedPermissions"], nlohmann::json::array({"refundOrder"}));

    // The same key again keeps the hold as first taken, whatever the new body says.
    const auto again = s.acquire("key-A", ojson{{"purpose", "ticket_exchange"}, {"amount", 99.0}});
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body["hold"]["purpose"], "ticket_refund");
    EXPECT_EQ(again.body["hold"]["amount"], 12.3);

    // The refusal carries the current hold, so the second device can say who is busy with the
    // ticket.
    const auto other = s.acquire("key-B", kRefundHold);
    EXPECT_EQ(other.status, 409);
    EXPECT_EQ(s.errorOf(other), "card_reversal_in_progress");
    EXPECT_EQ(other.body["hold"]["staffName"], "Rita");
    EXPECT_EQ(other.body["hold"]["stale"], false);

    // Stale is for the manager's clear only: the hold still keeps every other key out.
    s.fx.clock.advance(601s);
    const auto late = s.acquire("key-B", kRefundHold);
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(late.body["hold"]["stale"], true);
    EXPECT_EQ(s.holds(), 1);
}

TEST(CardReversalHoldRoutes, AnExpiredTokenTakesTheHoldWithoutAnApproval) {
    HoldStore s;
    const std::string shortLived = s.fx.tokens.mint({network::Permission::refundOrder}, false, s.staffId, 10s).token;
    // Passes the token's 10 seconds. The hold is still given, as it would be with no token, but
    // the staff id is null and no approval is stored.
    s.fx.clock.advance(11s);
    const auto r = s.acquire("key-A", kRefundHold, 0, shortLived);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_TRUE(r.body["hold"]["staffId"].is_null());
    const auto stored = nlohmann::json::parse(*s.text("SELECT value FROM app_settings WHERE key LIKE 'card_reversal_hold:%'"));
    EXPECT_FALSE(stored.contains("approvedPermissions"));
}

TEST(CardReversalHoldRoutes, AcquireRefusesATicketWhoseMoneyMayNotGoBack) {
    {
        // Each half has a store of its own, so the pending deduction here cannot be what refuses
        // the certificate cases below.
        HoldStore s;
        s.rows.insert("egift_deductions", {{"ticket_id", s.ticket},
                                           {"status", std::string("pending")},
                                           {"amount_cents", std::int64_t{500}},
                                           {"operation_key", std::string("e-1")},
                                           {"masked_card_ref", std::string("**** 1234")},
                                           {"created_at", std::int64_t{1}},
                                           {"updated_at", std::int64_t{1}}});
        const auto r = s.acquire("key-A", kRefundHold);
        EXPECT_EQ(r.status, 409) << r.raw;
        // The whole body is compared: the refusal names the ticket and carries no hold, because
        // none exists.
        EXPECT_EQ(r.body, (ojson{{"error", "egift_lock"}, {"ticketId", s.ticket}}));
        EXPECT_EQ(s.holds(), 0);
    }
    {
        HoldStore s;
        // A certificate sold on the ticket and already redeemed: only a ticket that also sold other
        // things may still give card money back for those.
        const auto line = s.rows.insert("ticket_vouchers", {{"ticket_id", s.ticket}, {"package_id", std::int64_t{1}}, {"code", std::string("GC1")}, {"price", 30.0}});
        // Tied to the ticket twice, by its id and by the line it was sold on, and already
        // redeemed, so its price may not go back.
        s.rows.insert("vouchers", {{"code", std::string("GC1")},
                                   {"package_id", std::int64_t{1}},
                                   {"service_id", std::int64_t{1}},
                                   {"name", std::string("Cut")},
                                   {"price", 30.0},
                                   {"tax", 0.0},
                                   {"ticket_id", s.ticket},
                                   {"ticket_voucher_id", line},
                                   {"sold_at", std::int64_t{1}},
                                   {"status", std::string("redeemed")}});
        EXPECT_EQ(s.acquire("key-A", kRefundHold).status, 200) << "the ticket also sold a service";
        // Without this release key-V would meet key-A's hold, and the 409 below would say nothing
        // about the redeemed certificate.
        EXPECT_EQ(s.release("key-A").status, 200);
        // A void takes back the whole ticket, the redeemed certificate included, so the service
        // that made the partial refund possible does not help here.
        const auto voided = s.acquire("key-V", ojson{{"purpose", "ticket_void"}});
        EXPECT_EQ(voided.status, 409);
        EXPECT_EQ(s.errorOf(voided), "package_used");
        // Removes the other thing sold. The same refund hold that was granted above is now
        // refused, as only the certificate is left to pay back.
        s.db->execute("DELETE FROM ticket_services");
        EXPECT_EQ(s.errorOf(s.acquire("key-B", kRefundHold)), "package_used");
        EXPECT_EQ(s.holds(), 0);
    }
}

TEST(CardReversalHoldRoutes, ACertificateRefundHoldNamesACertificateOfTheTicket) {
    HoldStore s;
    // This purpose needs to know which certificate is meant. Without a voucherId the request is
    // incomplete, hence 400 and not 409.
    const auto missing = s.acquire("key-A", ojson{{"purpose", "certificate_refund"}, {"amount", 30.0}});
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(s.errorOf(missing), "voucher_id_required");
    const auto line = s.rows.insert("ticket_vouchers", {{"ticket_id", s.ticket}, {"package_id", std::int64_t{1}}, {"code", std::string("GC1")}, {"price", 30.0}});
    // The returned id is what the request sends as voucherId. The certificate is already redeemed,
    // so the request is complete but the refund is not allowed.
    const auto voucher = s.rows.insert("vouchers", {{"code", std::string("GC1")},
                                                    {"package_id", std::int64_t{1}},
                                                    {"service_id", std::int64_t{1}},
                                                    {"name", std::string("Cut")},
                                                    {"price", 30.0},
                                                    {"tax", 0.0},
                                                    {"ticket_id", s.ticket},
                                                    {"ticket_voucher_id", line},
                                                    {"sold_at", std::int64_t{1}},
                                                    {"status", std::string("redeemed")}});
    const auto known = s.acquire("key-A", ojson{{"purpose", "certificate_refund"}, {"voucherId", voucher}, {"amount", 30.0}});
    EXPECT_EQ(known.status, 409);
    // The code differs from the package_used a ticket_refund or ticket_void gets for a redeemed
    // certificate, so clients can tell the two apart.
    EXPECT_EQ(s.errorOf(known), "certificate_redeemed") << "the certificate's own refund rules answer";
    EXPECT_EQ(s.holds(), 0);
}

TEST(CardReversalHoldRoutes, OnlyTheHoldingKeyReleasesIt) {
    HoldStore s;
    // No hold is no error: the reply only says that nothing was released.
    EXPECT_EQ(s.release("key-A").body, (ojson{{"released", false}})) << "nothing to release";
    ASSERT_EQ(s.acquire("key-A", kRefundHold).status, 200);
    // While a hold exists, a missing key is answered just like a wrong one.
    const auto noKey = s.release("");
    EXPECT_EQ(noKey.status, 409);
    EXPECT_EQ(s.errorOf(noKey), "card_reversal_hold_not_yours");
    EXPECT_EQ(s.errorOf(s.release("key-B")), "card_reversal_hold_not_yours");
    EXPECT_EQ(s.release("key-A").body, (ojson{{"released", true}}));
    EXPECT_EQ(s.holds(), 0);
    // The hold is gone by now, so any key gets a 200. A device that repeats its release after a
    // lost reply meets no error.
    EXPECT_EQ(s.release("x").status, 200);
    EXPECT_EQ(s.call("DELETE", "/api/tickets/abc/card-reversal-hold", "", std::string()).status, 400);
}

TEST(CardReversalHoldRoutes, AManagerClearsOnlyAStaleHoldAndLeavesATrail) {
    HoldStore s;
    ASSERT_EQ(s.acquire("key-A", kRefundHold).status, 200);
    // The blanks around the reason are deliberate: the audit row below expects it trimmed to
    // "device broke".
    const ojson attested{{"attestation", "terminal_shows_no_reversal"}, {"reason", "  device broke  "}};

    // The refunder is known but lacks the permission, hence 403; with no token at all it is 401.
    EXPECT_EQ(s.clear(attested, s.refunder).status, 403) << "settleCardBatch is needed";
    EXPECT_EQ(s.clear(attested, std::string()).status, 401);
    // The hold is still fresh here, yet the answer is about the attestation, so that is checked
    // before the age.
    EXPECT_EQ(s.errorOf(s.clear(ojson{{"attestation", "yes"}})), "attestation_required");
    EXPECT_EQ(s.errorOf(s.clear(ojson::object())), "attestation_required");

    // One second short of the limit. The next step makes it exactly 600, and from then on the hold
    // counts as stale.
    s.fx.clock.advance(599s);
    const auto active = s.clear(attested);
    EXPECT_EQ(active.status, 409);
    EXPECT_EQ(s.errorOf(active), "card_reversal_hold_active");
    EXPECT_EQ(s.holds(), 1);

    s.fx.clock.advance(1s);
    EXPECT_EQ(s.clear(attested).body, (ojson{{"cleared", true}}));
    EXPECT_EQ(s.holds(), 0);
    const auto audit = s.db->select(
        "SELECT action, entity_type, entity_id, actor_staff_id, reason, device_id, after_json FROM audit_log "
        "WHERE action = 'card_reversal_hold_cleared'");
    ASSERT_EQ(audit.size(), 1u);
    // The columns in the order of the select: who cleared it, on which ticket and device, why, and
    // as the new state only what the manager attested.
    EXPECT_EQ(audit[0], (std::vector<db::SqlValue>{std::string("card_reversal_hold_cleared"), std::string("ticket"), s.ticket,
                                                   s.staffId, std::string("device broke"), std::string("dev-secondary"),
                                                   std::string(R"({"attestation":"terminal_shows_no_reversal"})")}));
    // Clearing again succeeds with false, so a repeated request does no harm.
    EXPECT_EQ(s.clear(attested).body, (ojson{{"cleared", false}})) << "nothing left to clear";
}

// A hold is shown on the ticket's panel on every device: a reply that took, gave up or cleared one
// names the tickets, a refused one names nothing.
TEST(CardReversalHoldRoutes, RepliesThatMovedAHoldNameTheTickets) {
    HoldStore s;
    // Tells three outcomes apart: no header at all gives nullopt, a header that includes the
    // tickets gives true, and one that names only other domains gives false. A plain bool would
    // merge the first and the last.
    const auto names = [](const test::Reply& r) {
        const auto header = r.headers.get(data::kChangedDomainsHeader);
        return header ? std::optional<bool>(data::parseChangedDomains(*header).contains(models::DataDomain::tickets))
                      : std::nullopt;
    };
    const test::Reply taken = s.acquire("key-A", kRefundHold);
    ASSERT_EQ(taken.status, 200) << taken.raw;
    EXPECT_EQ(names(taken), std::optional<bool>(true)) << "taken";
    const test::Reply refused = s.acquire("key-B", kRefundHold);
    ASSERT_EQ(refused.status, 409);
    EXPECT_EQ(names(refused), std::nullopt) << "another device's key changes nothing";
    EXPECT_EQ(names(s.release("key-A")), std::optional<bool>(true)) << "given up";
    // The release above removed the hold, so a new one is needed. It then has to age 600 seconds,
    // or the manager's clear would be refused as active.
    ASSERT_EQ(s.acquire("key-A", kRefundHold).status, 200);
    s.fx.clock.advance(600s);
    const test::Reply cleared = s.clear(ojson{{"attestation", "terminal_shows_no_reversal"}});
    ASSERT_EQ(cleared.body, (ojson{{"cleared", true}}));
    EXPECT_EQ(names(cleared), std::optional<bool>(true)) << "cleared";
}

TEST(CardReversalHoldRoutes, AnUnreadableHoldIsListedStaleBlocksEveryKeyAndCanBeCleared) {
    HoldStore s;
    // Written straight into the table, as the acquire route would not store such a value. The
    // row's key is intact, so the ticket id can still be read from it.
    s.db->execute("INSERT INTO app_settings (key, value) VALUES (?, 'not json')",
                  {"card_reversal_hold:" + std::to_string(s.ticket)});
    const auto listed = s.list();
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(listed.body.size(), 1u);
    EXPECT_EQ(listed.body[0]["ticketId"], s.ticket);
    // Stale at once, although the clock has not moved: with no readable time of acquiring, waiting
    // for an age would leave the ticket blocked for good.
    EXPECT_EQ(listed.body[0]["stale"], true);
    EXPECT_TRUE(listed.body[0]["purpose"].is_null());
    EXPECT_EQ(s.acquire("key-A", kRefundHold).status, 409);

    // Needs no advance of the clock, for the same reason. The audit row marks the old state as
    // corrupt, and the ticket can be held again afterwards.
    EXPECT_EQ(s.clear(ojson{{"attestation", "terminal_shows_no_reversal"}}).body, (ojson{{"cleared", true}}));
    const auto before = nlohmann::json::parse(*s.text(
        "SELECT before_json FROM audit_log WHERE action = 'card_reversal_hold_cleared'"));
    EXPECT_EQ(before["corrupt"], true);
    EXPECT_EQ(s.acquire("key-A", kRefundHold).status, 200);
}

TEST(CardReversalHoldRoutes, TheListHasEveryHoldByTicketWithoutItsKey) {
    HoldStore s;
    const auto second = s.rows.ticket("completed", {{"subtotal", 10.0}, {"total", 10.0}});
    // The second ticket is held first, so a list in the order of taking would differ from one by
    // ticket id.
    ASSERT_EQ(s.acquire("key-2", ojson{{"purpose", "ticket_void"}}, second).status, 200);
    ASSERT_EQ(s.acquire("key-1", kRefundHold, 0, s.refunder).status, 200);
    // The suffix is no ticket id, so the list skips this row: three rows match the prefix and two
    // are listed.
    s.db->execute("INSERT INTO app_settings (key, value) VALUES ('card_reversal_hold:x', '{}')");
    const auto r = s.list();
    ASSERT_EQ(r.status, 200);
    ASSERT_EQ(r.body.size(), 2u) << r.raw;
    // Taking the smaller and the larger id keeps the test free of assumptions about which ticket
    // was numbered first.
    EXPECT_EQ(r.body[0]["ticketId"], std::min(s.ticket, second));
    EXPECT_EQ(r.body[1]["ticketId"], std::max(s.ticket, second));
    std::vector<std::string> keys;
    for (const auto& [k, v] : r.body[0].items())
        keys.push_back(k);
    // The reply is parsed into ordered json, so this pins the order of the fields as well as their
    // names, and shows that there is none for the key.
    EXPECT_EQ(keys, (std::vector<std::string>{"ticketId", "purpose", "staffId", "staffName", "deviceId", "acquiredAt",
                                              "origMerchantOrderNo", "amount", "stale"}));
    EXPECT_EQ(r.raw.find("key-"), std::string::npos);
}

TEST(CardReversalHoldRoutes, ARefundUnderTheHoldGivesItUpAndAnotherDevicesHoldRefusesIt) {
    HoldStore s;
    ASSERT_EQ(s.acquire("key-A", kRefundHold).status, 200);
    // The device with the other key is stopped before anything is booked, as the empty refunds
    // table confirms.
    const auto refused = s.refund(s.refundBody(), {{"Idempotency-Key", "r-1"}, {"X-Card-Reversal-Hold", "key-B"}});
    EXPECT_EQ(refused.status, 409) << refused.raw;
    EXPECT_EQ(s.errorOf(refused), "card_reversal_in_progress");
    EXPECT_EQ(s.count("refunds"), 0);

    // Uses a new idempotency key, so this is a request of its own and not a repeat of the refused
    // one. The hold key now matches, and booking the refund also removes the hold without a call
    // to release.
    const auto booked = s.refund(s.refundBody(), {{"Idempotency-Key", "r-2"}, {"X-Card-Reversal-Hold", "key-A"}});
    EXPECT_EQ(booked.status, 200) << booked.raw;
    EXPECT_EQ(s.count("refunds"), 1);
    EXPECT_EQ(s.holds(), 0) << "released in the refund's own commit";
    EXPECT_EQ(s.list().body, ojson::array());
}

TEST(CardTransactionRoutes, TheTicketsNewestCardSaleAndTheMerchantNumber) {
    HoldStore s;
    const auto t = s.ticket;
    // Leaving merchant out omits the column altogether, which is not the same as storing an empty
    // number; the merchant number check below depends on the empty one.
    const auto sale = [&](const char* no, std::int64_t at, std::optional<std::string> merchant = std::nullopt) {
        test::TicketRows::Cols cols{{"ticket_id", t},           {"merchant_order_no", std::string(no)},
                        {"trans_type", std::string("sale")}, {"amount", 30.0},
                        {"terminal_ip", std::string("10.0.0.7")}, {"trans_no", std::string("T-") + no},
                        {"created_at", at}};
        if (merchant)
            cols.push_back({"merchant_no", *merchant});
        return s.rows.insert("card_transactions", cols);
    };
    EXPECT_EQ(s.get("/api/card-transactions/merchant-no").body, (ojson{{"merchantNo", nullptr}}));
    const auto missing = s.get("/api/tickets/" + std::to_string(t) + "/card-transaction");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, (ojson{{"error", "no_card_sale"}}));

    sale("M-old", 1000, std::string("MER-1"));
    // Newer than M-old, but with an empty merchant number: it wins as the newest sale and must be
    // passed over in the search for a number.
    const auto newest = sale("M-new", 2000, std::string(""));
    // The latest row of the ticket, but a void. The lookup has to skip it and still return M-new,
    // the sale it reverses.
    s.rows.insert("card_transactions", {{"ticket_id", t},
                                        {"merchant_order_no", std::string("V-1")},
                                        {"trans_type", std::string("void")},
                                        {"amount", 30.0},
                                        {"orig_merchant_order_no", std::string("M-new")},
                                        {"created_at", std::int64_t{3000}}});

    const auto r = s.get("/api/tickets/" + std::to_string(t) + "/card-transaction");
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["id"], newest);
    EXPECT_EQ(r.body["merchantOrderNo"], "M-new");
    EXPECT_EQ(r.body["transNo"], "T-M-new");
    EXPECT_EQ(r.body["terminalIp"], "10.0.0.7");
    EXPECT_EQ(r.body["transType"], "sale");
    // First and last key together pin the ends of the reply's field order, which ordered json
    // preserves.
    EXPECT_EQ(r.body.begin().key(), "id");
    EXPECT_EQ((--r.body.end()).key(), "paymentId");

    // A merchantOrderNo picks a particular sale in place of the newest. It is still limited to
    // sales, so the number of the void gives 404.
    const auto named = s.get("/api/tickets/" + std::to_string(t) + "/card-transaction?merchantOrderNo=M-old");
    EXPECT_EQ(named.body["merchantOrderNo"], "M-old");
    EXPECT_EQ(s.get("/api/tickets/" + std::to_string(t) + "/card-transaction?merchantOrderNo=V-1").status, 404)
        << "a void is no sale";
    const auto bad = s.get("/api/tickets/1x/card-transaction");
    EXPECT_EQ(bad.status, 400);
    // This refusal is plain text, so the raw reply is compared and no error field is read.
    EXPECT_EQ(bad.raw, "bad id");

    EXPECT_EQ(s.get("/api/card-transactions/merchant-no").body, (ojson{{"merchantNo", "MER-1"}}))
        << "the newest non-empty merchant number";
}
