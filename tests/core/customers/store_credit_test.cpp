/*
 * Checks how a customer's store credit is adjusted and how its history is listed, through requests
 * sent with a manager's token. The fixture starts each test with one customer holding 20.00;
 * adjust() posts a change, while balance() and ledgerRows() read the database directly, so a reply
 * is checked against what was stored.
 */
#include "core/customers/customer_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::ordered_json;

struct StoreCredit : testing::Test {
    // Members are initialised in the order they are declared: ann needs the server and path needs
    // ann, so the order must stay.
    CustomerServer s;
    std::int64_t ann = s.customer("Ann", {{"store_credit", 20.0}, {"version", std::int64_t{3}}});
    std::string path = "/api/customers/" + std::to_string(ann) + "/store-credit";

    // An empty key sends no Idempotency-Key header at all, so repeated bodies without a key are
    // separate adjustments.
    CustomerReply adjust(const json& body, const std::string& key = {}) {
        std::map<std::string, std::string> headers;
        if (!key.empty())
            headers["Idempotency-Key"] = key;
        return s.send("POST", path, body, s.managerToken, headers);
    }
    double balance() { return s.real("SELECT store_credit FROM customers WHERE id = ?", {ann}); }
    std::int64_t ledgerRows() { return s.count("store_credit_transactions"); }
};

TEST_F(StoreCredit, AdjustsByAnAmountOrToATarget) {
    struct Case {
        const char* name;
        json body;
        int status;
        std::string reply; // the whole body, or the error code
        double after;
        std::int64_t ledger;
    };
    // All cases change the same customer, so their order matters: after and ledger carry over from
    // one to the next. A target of 12.125 becomes 12.13, which from 20 applies -7.87; the target
    // of 5 then applies 5 - 12.13 = -7.13. A target equal to the balance adds no ledger row, but
    // an amount of 0 does. A refusal leaves both the balance and the ledger as they were.
    const Case cases[] = {
        {"take all of it", {{"amount", -20}, {"reason", "cash out"}}, 200, R"({"storeCredit":0.0,"applied":-20.0})", 0.0, 1},
        {"back to 20", {{"targetBalance", 20}}, 200, R"({"storeCredit":20.0,"applied":20.0})", 20.0, 2},
        {"a cent too much", {{"amount", -20.01}}, 409, "store_credit_insufficient", 20.0, 2},
        {"target equal to the balance", {{"targetBalance", 20}}, 200, R"({"storeCredit":20.0,"applied":0.0})", 20.0, 2},
        {"an amount of nothing still books", {{"amount", 0}}, 200, R"({"storeCredit":20.0,"applied":0.0})", 20.0, 3},
        {"half a cent rounds away from zero", {{"targetBalance", 12.125}}, 200,
         R"({"storeCredit":12.13,"applied":-7.87})", 12.13, 4},
        {"target wins over amount", {{"targetBalance", 5}, {"amount", 100}}, 200,
         R"({"storeCredit":5.0,"applied":-7.13})", 5.0, 5},
        {"negative target", {{"targetBalance", -1}}, 400, "invalid_target_balance", 5.0, 5},
        {"target as text", {{"targetBalance", "12"}}, 400, "invalid_target_balance", 5.0, 5},
        {"target null", {{"targetBalance", nullptr}}, 400, "invalid_target_balance", 5.0, 5},
        {"target beyond money", {{"targetBalance", 1e300}}, 400, "invalid_target_balance", 5.0, 5},
        {"amount beyond money", {{"amount", 1e300}}, 400, "invalid_amount", 5.0, 5},
        {"amount as text", {{"amount", "5"}}, 400, "invalid_amount", 5.0, 5},
        {"no amount", {{"reason", "x"}}, 400, "invalid_amount", 5.0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = adjust(c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        // A success is compared as raw text, which also fixes the order of members and the form of
        // numbers such as 0.0.
        EXPECT_EQ(r.status == 200 ? r.raw : r.error(), c.reply);
        EXPECT_DOUBLE_EQ(balance(), c.after);
        EXPECT_EQ(ledgerRows(), c.ledger);
    }
    // The version starts at 3 and five cases add a ledger row, which gives 8.
    EXPECT_EQ(s.integer("SELECT version FROM customers WHERE id = ?", {ann}), 8) << "raised once per booked change";
    EXPECT_EQ(s.text("SELECT reason FROM store_credit_transactions ORDER BY id LIMIT 1"), "cash out");
    EXPECT_EQ(s.integer("SELECT staff_id FROM store_credit_transactions ORDER BY id LIMIT 1"), s.manager);
    // An adjustment must leave the customer marked as not yet synced.
    EXPECT_EQ(s.integer("SELECT synced_to_cloud FROM customers WHERE id = ?", {ann}), 0);
}

TEST_F(StoreCredit, AnAmountThatIsNotFiniteIsRefused) {
    // JSON has no infinity: a number too large for a double is refused when the body is read.
    const auto r = s.call("POST", path, R"({"amount": 1e999})", s.managerToken);
    EXPECT_EQ(r.status, 400);
    EXPECT_DOUBLE_EQ(balance(), 20.0);
}

TEST_F(StoreCredit, ARepeatedKeyAdjustsOnce) {
    const auto first = adjust({{"amount", 5}}, "credit-1");
    ASSERT_EQ(first.status, 200);
    const auto again = adjust({{"amount", 5}}, "credit-1");
    // The replay has to return the first reply unchanged. A second booking would have brought the
    // balance to 30 instead of 25.
    EXPECT_EQ(again.raw, first.raw);
    EXPECT_DOUBLE_EQ(balance(), 25.0);
    EXPECT_EQ(ledgerRows(), 1);

    // The replay still needs the permission; a refusal leaves no receipt, so the key can be retried.
    const auto anonymous = s.send("POST", path, {{"amount", 5}}, std::string(), {{"Idempotency-Key", "credit-1"}});
    EXPECT_EQ(anonymous.error(), "missing_action_token");
    EXPECT_EQ(anonymous.headers.get("x-required-permission"), "manageGiftCards");
    // The balance is 25 here, so taking 100 is refused. The same key with another amount then goes
    // through and leaves 20.
    EXPECT_EQ(adjust({{"amount", -100}}, "credit-2").error(), "store_credit_insufficient");
    EXPECT_EQ(adjust({{"amount", -5}}, "credit-2").status, 200) << "a refused key is free again";
    EXPECT_DOUBLE_EQ(balance(), 20.0);
    EXPECT_EQ(s.send("POST", path, {{"amount", 1}}).status, 403) << "a receptionist";
}

TEST_F(StoreCredit, UnknownCustomerIsRefused) {
    const auto r = s.send("POST", "/api/customers/9999/store-credit", {{"amount", 5}}, s.managerToken);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.error(), "customer_not_found");
}

TEST_F(StoreCredit, HistoryShowsTheNewestFiftyWithStaffNames) {
    // The rows lie one second apart and all in the past. Row i stores a balance of 60 - i, so the
    // balance shown tells which row it is: the newest, i = 59, has 1.0.
    const std::int64_t base = s.nowSecs() - 100000;
    for (std::int64_t i = 0; i < 60; ++i) {
        TicketRows::Cols cols{{"customer_id", ann}, {"type", std::string(i % 2 ? "redeem" : "adjust")},
                              {"amount", -1.0}, {"balance_after", 60.0 - static_cast<double>(i)},
                              {"created_at", base + i}};
        // Only the newest row names a member of staff, so the first entry has a name and the
        // second has null.
        if (i == 59)
            cols.push_back({"staff_id", s.manager});
        s.rows.insert("store_credit_transactions", cols);
    }
    const auto list = s.get(path + "-history").body;
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(memberNames(list[0]),
              (std::vector<std::string>{"id", "type", "amount", "balanceAfter", "reason", "staffName", "createdAt"}));
    EXPECT_EQ(list[0]["staffName"], "Mona");
    EXPECT_EQ(list[0]["balanceAfter"].dump(), "1.0");
    EXPECT_TRUE(list[1]["staffName"].is_null()) << "a checkout row without staff";
    // Entry 49 is the row with i = 10, whose balance is 60 - 10 = 50.
    EXPECT_EQ(list[49]["balanceAfter"].dump(), "50.0") << "the ten oldest are left out";
}
