/*
 * Exercises the gift card routes other than refunds through a test server: access, listing,
 * lookup, switching on and off, correction by hand and history. Cards are inserted straight into
 * the database, then requests go out either with the manager's token or with the default one of
 * the desk. Replies are checked down to the order of their members, and writes are confirmed by
 * reading the tables afterwards. Where a test uses a table of cases, these share one card, so
 * their order matters.
 */
#include "core/customers/customer_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::ordered_json;

struct GiftCardRoutes : testing::Test {
    CustomerServer s;
    // The version starts at 4 so that later updates can be counted from it, and the creation time
    // can be set because the list is sorted by it.
    std::int64_t card(const std::string& code, double balance, bool active = true, std::int64_t createdAt = 1000) {
        return s.rows.insert("gift_cards", {{"code", code},
                                            {"balance", balance},
                                            {"active", std::int64_t{active ? 1 : 0}},
                                            {"created_at", createdAt},
                                            {"updated_at", createdAt},
                                            {"version", std::int64_t{4}}});
    }
    std::string at(std::int64_t id, const std::string& tail = {}) {
        return "/api/gift-cards/" + std::to_string(id) + tail;
    }
    // Uses at(), which throws when a card lacks its code, so a malformed list fails the test
    // instead of passing as a shorter one.
    std::vector<std::string> codes(const json& list) {
        std::vector<std::string> out;
        for (const auto& c : list)
            out.push_back(c.at("code").get<std::string>());
        return out;
    }
};

// Sends each request first as the desk and then as the manager, on the same card. A refused
// request from the desk must also keep the code out of its reply, since knowing the code is what
// opens the lookup.
TEST_F(GiftCardRoutes, OnlyTheLookupByCodeIsOpenToEveryDevice) {
    const std::int64_t id = card("GC-1", 25.0);
    struct Case {
        const char* name;
        std::string method, target;
        int desk, manager;
    };
    // The lookup by code stands before the switching off because it finds only active cards.
    // Activate comes last and leaves the card as it was.
    const Case cases[] = {
        {"list", "GET", "/api/gift-cards", 403, 200},
        {"by id", "GET", "/api/gift-cards/by-id/" + std::to_string(id), 403, 200},
        {"by code", "GET", "/api/gift-cards/GC-1", 200, 200},
        {"deactivate", "PATCH", at(id, "/deactivate"), 403, 200},
        {"activate", "PATCH", at(id, "/activate"), 403, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto desk = s.call(c.method, c.target);
        EXPECT_EQ(desk.status, c.desk) << desk.raw;
        if (c.desk == 403) {
            EXPECT_EQ(desk.error(), "permission_denied");
            EXPECT_EQ(desk.raw.find("GC-1"), std::string::npos) << "no code leaves with a refusal";
        }
        EXPECT_EQ(s.call(c.method, c.target, {}, s.managerToken).status, c.manager);
    }
    const auto byId = s.call("GET", "/api/gift-cards/by-id/" + std::to_string(id), {}, s.managerToken).body;
    // Compares names and order. The extra parentheses keep the macro from splitting its arguments
    // at the commas inside the braces.
    EXPECT_EQ(memberNames(byId), (std::vector<std::string>{"id", "code", "balance", "active", "createdAt"}));
    EXPECT_EQ(s.call("GET", "/api/gift-cards/by-id/999", {}, s.managerToken).error(), "not_found");
    const auto badId = s.call("GET", "/api/gift-cards/by-id/abc", {}, s.managerToken);
    EXPECT_EQ(badId.status, 400);
    EXPECT_EQ(badId.body.value("field", ""), "id");
}

// The four cards differ in letter case, activity and age, so each filter picks out a different
// set. The list hides inactive cards unless asked, and search leaves them out as well.
TEST_F(GiftCardRoutes, ListsFiltersAndLooksUp) {
    card("GC-Old", 5.0, true, 1000);
    card("gc-new", 7.5, true, 2000);
    card("GC-OFF", 0.0, false, 3000);
    card("Spa Gift", 1.0, true, 4000);
    const auto list = [&](const std::string& query) {
        return codes(s.call("GET", "/api/gift-cards" + query, {}, s.managerToken).body);
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(list(""), (V{"Spa Gift", "gc-new", "GC-Old"})) << "newest first, inactive left out";
    EXPECT_EQ(list("?includeInactive=TRUE"), (V{"Spa Gift", "gc-new", "GC-Old"})) << "only the exact text counts";
    EXPECT_EQ(list("?includeInactive=true"), (V{"Spa Gift", "GC-OFF", "gc-new", "GC-Old"}));
    EXPECT_EQ(list("?search=GC-"), (V{"gc-new", "GC-Old"})) << "any case";
    EXPECT_EQ(list("?search=%20%20"), (V{"Spa Gift", "gc-new", "GC-Old"})) << "spaces search nothing";

    // The id of 4 follows from the order of the inserts above, so a card added before this one
    // would change the expected reply.
    const auto found = s.get("/api/gift-cards/Spa%20Gift");
    EXPECT_EQ(found.raw, R"({"id":4,"code":"Spa Gift","balance":1.0,"active":true})");
    // An inactive card, a code in the wrong case and an unknown code all get the same empty 404.
    // Unlike search, the lookup by code respects case: gc-old doesn't find GC-Old.
    for (const char* target : {"/api/gift-cards/GC-OFF", "/api/gift-cards/gc-old", "/api/gift-cards/nope"}) {
        SCOPED_TRACE(target);
        const auto missing = s.get(target);
        EXPECT_EQ(missing.status, 404);
        EXPECT_EQ(missing.raw, "{}");
    }
    // The fallback is true, so a reply without the member fails the check instead of looking like
    // an inactive card.
    EXPECT_EQ(s.get("/api/gift-cards/GC-OFF?includeInactive=true").body.value("active", true), false);
}

// Runs refusals and bookings in turn on one card, checking the balance after each. The amount is
// rounded to cents before it is compared with the balance, which decides the cases close to zero.
TEST_F(GiftCardRoutes, AdjustsByHandWithinWhatABalanceHolds) {
    const std::int64_t id = card("GC-10", 10.0);
    const auto adjust = [&](const std::string& body, const std::string& target = {}) {
        return s.call("POST", target.empty() ? at(id, "/adjust") : target, body, s.managerToken);
    };
    struct Case {
        const char* name;
        std::string body;
        int status;
        std::string error;
        double after;
    };
    // A card that is switched off is still corrected by hand.
    ASSERT_EQ(s.call("PATCH", at(id, "/deactivate"), {}, s.managerToken).status, 200);
    // The balance carries over from case to case, so moving one changes what the next should find.
    // With 10.00 on the card, -10.006 becomes -10.01 and is refused, while -10.004 becomes -10.00
    // and empties it. Later 12.125 is booked as 12.13. Bodies are raw text because values such as
    // 1e999 can't be built as a json number.
    const Case cases[] = {
        {"reason of spaces, before a missing amount", R"({"reason":"  "})", 400, "reason_required", 10.0},
        {"no reason", R"({"amount":5})", 400, "reason_required", 10.0},
        {"no amount", R"({"reason":"fix"})", 400, "amount_required", 10.0},
        {"amount null", R"({"reason":"fix","amount":null})", 400, "amount_required", 10.0},
        {"amount as text", R"({"reason":"fix","amount":"5"})", 400, "invalid_body", 10.0},
        {"an amount no balance holds", R"({"reason":"fix","amount":1e308})", 400, "invalid_body", 10.0},
        {"a number too large for a double", R"({"reason":"fix","amount":1e999})", 400, "", 10.0},
        {"not an object", R"([1])", 400, "invalid_json", 10.0},
        {"a cent below nothing", R"({"reason":"fix","amount":-10.006})", 400, "negative_balance", 10.0},
        {"down to nothing", R"({"reason":" fix ","amount":-10.004})", 200, "", 0.0},
        {"nothing at all is booked", R"({"reason":"zero","amount":0})", 200, "", 0.0},
        {"half a cent rounds away from zero", R"({"reason":"back","amount":12.125})", 200, "", 12.13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = adjust(c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        if (!c.error.empty()) {
            EXPECT_EQ(r.error(), c.error);
        }
        EXPECT_DOUBLE_EQ(s.real("SELECT balance FROM gift_cards WHERE id = ?", {id}), c.after);
    }
    // The adjustment of 0 changes no money but still leaves a ledger row and an audit entry, so
    // three of the cases are booked.
    EXPECT_EQ(s.count("gift_card_transactions"), 3) << "refusals write nothing";
    EXPECT_EQ(s.count("audit_log", "action = 'gift_card_adjusted'"), 3);
    // From version 4, the switching off and the three booked adjustments together raise it by
    // three, not four.
    EXPECT_EQ(s.integer("SELECT version FROM gift_cards WHERE id = ?", {id}), 7);
    EXPECT_EQ(s.text("SELECT reason FROM gift_card_transactions ORDER BY id LIMIT 1"), "fix");
    EXPECT_EQ(s.integer("SELECT staff_id FROM gift_card_transactions ORDER BY id LIMIT 1"), s.manager);
    // The audit holds the rounded amount, -10.0, and not the -10.004 that was sent.
    EXPECT_EQ(s.text("SELECT after_json FROM audit_log WHERE action = 'gift_card_adjusted' ORDER BY id LIMIT 1"),
              R"({"balance":0.0,"amount":-10.0})");

    const auto badId = adjust(R"({"reason":"fix","amount":1})", "/api/gift-cards/x1/adjust");
    EXPECT_EQ(badId.status, 400);
    EXPECT_EQ(badId.body.value("field", ""), "id");
    EXPECT_EQ(adjust(R"({"reason":"fix","amount":1})", "/api/gift-cards/999/adjust").status, 404);
    EXPECT_EQ(s.call("POST", at(id, "/adjust"), R"({"reason":"fix","amount":1})").status, 403);
}

// The second request has the same key and body and must return the first reply word for word. The
// balance goes from 20 to 25 and not to 30, with a single ledger row.
TEST_F(GiftCardRoutes, ARepeatedAdjustmentKeyBooksOnce) {
    const std::int64_t id = card("GC-20", 20.0);
    const std::map<std::string, std::string> key{{"Idempotency-Key", "adj-1"}};
    const auto first = s.call("POST", at(id, "/adjust"), R"({"reason":"tip","amount":5})", s.managerToken, key);
    ASSERT_EQ(first.status, 200) << first.raw;
    const auto again = s.call("POST", at(id, "/adjust"), R"({"reason":"tip","amount":5})", s.managerToken, key);
    EXPECT_EQ(again.raw, first.raw);
    EXPECT_DOUBLE_EQ(s.real("SELECT balance FROM gift_cards WHERE id = ?", {id}), 25.0);
    EXPECT_EQ(s.count("gift_card_transactions"), 1);
    // Even a key that already has a stored reply doesn't help without a token: the caller is
    // checked before the reply is repeated.
    const auto anonymous = s.call("POST", at(id, "/adjust"), R"({"reason":"tip","amount":5})", std::string(), key);
    EXPECT_EQ(anonymous.error(), "missing_action_token");
}

TEST_F(GiftCardRoutes, HistoryNamesEachRowsTicket) {
    const std::int64_t id = card("GC-H", 40.0);
    const std::int64_t sold = s.rows.ticket("closed", {{"order_number", std::int64_t{1017}}});
    // Within this lambda at is the time of the row and hides the fixture's at(), which builds
    // targets.
    const auto row = [&](const std::string& type, double amount, std::int64_t at, db::SqlValue ticket) {
        s.rows.insert("gift_card_transactions", {{"gift_card_id", id},
                                                 {"type", type},
                                                 {"amount", amount},
                                                 {"balance_after", 40.0},
                                                 {"created_at", at},
                                                 {"ticket_id", ticket}});
    };
    // Written oldest first, while the history is expected newest first, so list[0] is the
    // adjustment and list[2] the sale.
    row("issue", 50.0, 100, sold);
    // No ticket 888 exists, so there is no order number to look up and the row falls back to the
    // id.
    row("redeem", -10.0, 200, std::int64_t{888});
    row("adjust", 0.0, 300, nullptr);
    const auto list = s.get(at(id, "/transactions")).body;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(memberNames(list[0]),
              (std::vector<std::string>{"id", "type", "amount", "balanceAfter", "reason", "ticketId", "orderNumber",
                                        "reversedTxnId", "staffId", "promoRuleId", "createdAt"}));
    EXPECT_TRUE(list[0]["orderNumber"].is_null());
    EXPECT_EQ(list[1]["orderNumber"], 888) << "a ticket that is gone shows its id";
    EXPECT_EQ(list[2]["orderNumber"], 1017);
    // An unknown card has an empty history rather than an error, and switching one off is answered
    // with ok as well. Only adjusting or fetching by id reports that the card is missing.
    EXPECT_EQ(s.get(at(999, "/transactions")).raw, "[]");
    EXPECT_EQ(s.call("PATCH", at(999, "/deactivate"), {}, s.managerToken).raw, R"({"ok":true})");
}
