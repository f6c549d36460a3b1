// Every money member of a write body is a single amount, read within the keypads' own maximum
// (9,999,999.99): beyond it the route answers 400 naming the member and writes nothing. The figures
// made of such amounts (a session's totals, a report's sums) may pass it: a session holding the largest
// amounts closes, and its frozen Z report and receipt read back.

#include "core/tickets/ticket_edit_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// In cents this is 1e15, below 2^53 (about 9.007e15), so a double holds it exactly and it fits a
// 64-bit integer. A refusal therefore comes from the bound and not from rounding or overflow.
constexpr double kBeyond = 1e13;          // dollars; 1e15 cents
constexpr double kLargest = 9'999'999.99; // the largest single amount

// A store with one target for each kind of route in the table: an open ticket with a service and a
// product line, a paid ticket, a membership tier and a scheduled appointment with one line.
struct BoundStore : TicketEditStore {
    // Carries every permission, so that a request in the table is not turned away for a missing
    // right before its amount is looked at.
    std::string allToken = fx.tokens.mint(network::PermissionSet::all(), true, 9, 43200s).token;
    std::int64_t ticket = 0, serviceLine = 0, productLine = 0, paidTicket = 0, tier = 0;
    std::int64_t appointment = 0, appointmentLine = 0;

    BoundStore() {
        const Reply created = post("/api/tickets",
                                   {{"customerId", customerId},
                                    {"services", {{{"serviceId", cutId}, {"staffId", anna}}}},
                                    {"products", {{{"productId", shampooId}, {"quantity", 1}}}}},
                                   allToken);
        // EXPECT and not ASSERT, because the gtest ASSERT macros cannot be used in a constructor.
        // If the creation fails, the raw reply is printed here.
        EXPECT_EQ(created.status, 201) << created.raw;
        ticket = created.body.value("id", std::int64_t{0});
        serviceLine = created.body["serviceLineIds"][0].get<std::int64_t>();
        productLine = created.body["productLineIds"][0].get<std::int64_t>();
        paidTicket = createTicket({{"customerId", customerId}, {"services", {{{"serviceId", cutId}, {"staffId", anna}}}}});
        // Refund and tip routes need a ticket that has been paid. These 40 in cash also belong to
        // the session, so they turn up again in the closing figures of the second test.
        const Reply paid = post("/api/tickets/" + std::to_string(paidTicket) + "/checkout",
                                {{"payments", {{{"method", "cash"}, {"amount", 40}}}}, {"quotedTotal", 40}}, allToken);
        EXPECT_EQ(paid.status, 200) << paid.raw;
        tier = insert("INSERT INTO membership_tiers (name, min_spend, discount_rate) VALUES ('Gold', 500, 0.1)");
        appointment = insert("INSERT INTO appointments (customer_id, scheduled_at, end_at, status) "
                             "VALUES (?, 1930000000, 1930001800, 'scheduled')",
                             {customerId});
        // The id of this line is the key under which the check-in body names its price, and so it
        // is part of the expected field name.
        appointmentLine = insert("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order) "
                                 "VALUES (?, ?, ?, 0)",
                                 {appointment, colourId, anna});
    }

    // Sends the JSON body with the all-permission token; headers are needed just for the card
    // reversal hold.
    Reply send(const std::string& method, const std::string& path, const json& body,
               const std::map<std::string, std::string>& headers = {}) {
        return call(method, path, body.dump(), allToken, headers);
    }

    // Every row of the tables a refused amount could have reached, as text.
    std::string written() {
        // A snapshot to compare before and after. It includes audit_log, so even a refused request
        // that left nothing but a log entry would be noticed.
        std::string out;
        for (const char* table :
             {"business_sessions", "cash_movements", "tickets", "ticket_services", "ticket_products",
              "ticket_gift_cards", "payments", "refunds", "tip_adjustments", "customers", "store_credit_transactions",
              "membership_tiers", "services", "products", "staff", "store_settings", "appointments",
              "appointment_services", "audit_log"})
            for (const auto& row : db->select(std::string("SELECT * FROM ") + table)) {
                // Each row starts with its table's name, and its values follow with a bar before
                // each. A membership_tiers row of 3, Gold and null gives
                // "membership_tiers|3|Gold|null".
                out += table;
                for (const auto& v : row)
                    out += "|" + std::visit(
                                     [](const auto& x) -> std::string {
                                         using T = std::decay_t<decltype(x)>;
                                         // The branches are chosen at compile time, since
                                         // std::to_string accepts neither a null pointer nor a
                                         // string. Floating-point values come out with six
                                         // decimals, enough to show a change of one cent.
                                         if constexpr (std::is_same_v<T, std::nullptr_t>)
                                             return "null";
                                         else if constexpr (std::is_same_v<T, std::string>)
                                             return x;
                                         else
                                             return std::to_string(x);
                                     },
                                     v);
                out += "\n";
            }
        return out;
    }
};

// One request that must be refused, with the member the answer has to name. Members inside a list
// are named by index, as in payments[0].amount, and those inside an object by key, as in
// linePrices followed by the line's id.
struct BoundRow {
    const char* name;
    std::string method;
    std::string path;
    json body;
    std::string field;
    // The default lets the rows that need no extra header leave this out.
    std::map<std::string, std::string> headers = {};
};

TEST(AmountBound, EveryMoneyMemberOfABodyRefusesAnAmountBeyondTheLargest) {
    BoundStore s;
    const std::string t = "/api/tickets/" + std::to_string(s.ticket);
    const std::string paid = "/api/tickets/" + std::to_string(s.paidTicket);
    const std::string session = "/api/sessions/" + std::to_string(s.sessionId);
    const std::string customer = "/api/customers/" + std::to_string(s.customerId);
    // The same amount for members that are counted in cents: 1e13 dollars times 100 is 1e15 cents.
    const double centsBeyond = kBeyond * 100;
    // The other members of each body are filled in with ordinary values, so the answer can name
    // the amount and not something missing. The store credit adjustment is negative, which shows
    // that the bound limits the size of an amount whatever its sign.
    const std::vector<BoundRow> rows = {
        // the till
        {"starting float", "PATCH", session + "/starting-float", {{"startingFloat", kBeyond}}, "startingFloat"},
        {"float at opening", "POST", "/api/sessions/open", {{"startingFloat", kBeyond}}, "startingFloat"},
        {"pay-in", "POST", session + "/cash-movements", {{"type", "pay_in"}, {"amount", kBeyond}}, "amount"},
        {"pay-out", "POST", session + "/cash-movements", {{"type", "pay_out"}, {"amount", kBeyond}}, "amount"},
        {"counted cash", "POST", session + "/close", {{"countedCash", kBeyond}}, "countedCash"},
        // prices on a ticket
        {"line price override", "PATCH", t + "/services/" + std::to_string(s.serviceLine) + "/price",
         {{"price", kBeyond}}, "price"},
        {"product price override", "PATCH", t + "/products/" + std::to_string(s.productLine) + "/price",
         {{"price", kBeyond}}, "price"},
        {"open price at creation", "POST", "/api/tickets",
         {{"services", {{{"serviceId", s.colourId}, {"staffId", s.anna}, {"customPrice", kBeyond}}}}},
         "services[0].customPrice"},
        {"open price of an added line", "POST", t + "/services",
         {{"serviceId", s.colourId}, {"staffId", s.ben}, {"customPrice", kBeyond}}, "customPrice"},
        {"gift card sold", "POST", t + "/gift-cards", {{"code", "GC-9"}, {"amount", kBeyond}}, "amount"},
        {"desk price at check-in", "PATCH", "/api/appointments/" + std::to_string(s.appointment),
         {{"status", "checked_in"}, {"linePrices", {{std::to_string(s.appointmentLine), kBeyond}}}},
         "linePrices." + std::to_string(s.appointmentLine)},
        // tenders and the checkout
        {"tender leg", "POST", t + "/checkout",
         {{"payments", {{{"method", "cash"}, {"amount", kBeyond}}}}, {"quotedTotal", 52}}, "payments[0].amount"},
        {"cash tendered", "POST", t + "/checkout",
         {{"payments", {{{"method", "cash"}, {"amount", 52}, {"tendered", kBeyond}}}}, {"quotedTotal", 52}},
         "payments[0].tendered"},
        {"tender preview leg", "POST", "/api/checkout/tender-preview",
         {{"ticketId", s.ticket}, {"legs", {{{"method", "cash"}, {"amount", kBeyond}}}}}, "legs[0].amount"},
        {"approved discount", "POST", t + "/checkout-approval", {{"discountAmount", kBeyond}, {"commitKey", "k-1"}},
         "discountAmount"},
        {"tip change", "POST", paid + "/adjust-tip", {{"newTipCents", centsBeyond}}, "newTipCents"},
        {"tip share", "POST", paid + "/tip-allocations",
         {{"allocations", {{{"staffId", s.anna}, {"amountCents", centsBeyond}}}}}, "allocations[0].amountCents"},
        // refunds
        {"refund amount", "POST", paid + "/refunds", {{"kind", "amount"}, {"amount", kBeyond}}, "amount"},
        {"refund preview", "POST", paid + "/reversal-preview", {{"kind", "refund"}, {"amount", kBeyond}}, "amount"},
        {"card reversal hold", "POST", paid + "/card-reversal-hold",
         {{"purpose", "refund"}, {"amount", kBeyond}, {"origMerchantOrderNo", "M-1"}}, "amount",
         {{"X-Card-Reversal-Hold", "hold-1"}}},
        // customers and tiers
        {"store credit adjustment", "POST", customer + "/store-credit", {{"amount", -kBeyond}, {"reason", "x"}},
         "amount"},
        {"store credit balance", "POST", customer + "/store-credit", {{"targetBalance", kBeyond}}, "targetBalance"},
        {"new tier threshold", "POST", "/api/membership/tiers",
         {{"name", "Silver"}, {"minSpend", kBeyond}, {"discountRate", 0.05}}, "minSpend"},
        {"tier threshold", "PATCH", "/api/membership/tiers/" + std::to_string(s.tier), {{"minSpend", kBeyond}},
         "minSpend"},
        // the catalogue
        {"new service price", "POST", "/api/services",
         {{"name", "Trim"}, {"price", kBeyond}, {"categoryId", s.categoryId}, {"durationMinutes", 30}}, "price"},
        {"service price", "PATCH", "/api/services/" + std::to_string(s.cutId), {{"price", kBeyond}}, "price"},
        {"service flat commission", "PATCH", "/api/services/" + std::to_string(s.cutId),
         {{"commissionFlat", kBeyond}}, "commissionFlat"},
        {"new product price", "POST", "/api/products",
         {{"name", "Gel"}, {"price", kBeyond}, {"categoryId", s.categoryId}}, "price"},
        {"product price", "PATCH", "/api/products/" + std::to_string(s.shampooId), {{"price", kBeyond}}, "price"},
        {"product cost", "PATCH", "/api/products/" + std::to_string(s.shampooId), {{"costPrice", kBeyond}},
         "costPrice"},
        // staff and settings
        {"new staff member's hourly rate", "POST", "/api/staff",
         {{"name", "Zoe"}, {"pin", "8642"}, {"hourlyRate", kBeyond}}, "hourlyRate"},
        {"hourly rate", "PATCH", "/api/staff/" + std::to_string(s.ben), {{"hourlyRate", kBeyond}}, "hourlyRate"},
        {"flat commission", "PATCH", "/api/staff/" + std::to_string(s.ben),
         {{"commissionType", "flat"}, {"commissionFlat", kBeyond}}, "commissionFlat"},
        {"product flat commission", "PATCH", "/api/store-settings", {{"productCommissionFlat", kBeyond}},
         "productCommissionFlat"},
        {"variance threshold", "PATCH", "/api/store-settings", {{"sessionVarianceThreshold", kBeyond}},
         "sessionVarianceThreshold"},
    };

    // Taken once for the whole table and compared once after it. A difference shows that some row
    // wrote, and the two texts, not the row's trace, tell where.
    const std::string before = s.written();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Reply r = s.send(row.method, row.path, row.body, row.headers);
        EXPECT_EQ(r.status, 400) << r.raw;
        // value() throws on JSON that is not an object, so such a reply is read as an empty field
        // name. The row then fails and the loop goes on to the next one.
        EXPECT_EQ(r.body.is_object() ? r.body.value("field", std::string()) : std::string(), row.field) << r.raw;
    }
    EXPECT_EQ(s.written(), before) << "a refused amount writes nothing";

    // The bound itself: the largest amount is taken, a cent more is not, of either sign.
    const std::string movements = session + "/cash-movements";
    // These requests come after the snapshot comparison because the accepted pay-in does write a
    // row.
    EXPECT_EQ(s.send("POST", movements, {{"type", "pay_in"}, {"amount", kLargest}}).status, 201);
    // One cent above the largest: 10,000,000.00 against 9,999,999.99.
    EXPECT_EQ(s.send("POST", movements, {{"type", "pay_in"}, {"amount", 10'000'000.00}}).status, 400);
    EXPECT_EQ(s.send("POST", customer + "/store-credit", {{"amount", -10'000'000.00}, {"reason", "x"}}).status, 400);
}

// A session of the largest amounts: a float, pay-ins, a sale at the largest open price paid in cash
// and a card sale, each the largest single amount. Its figures pass the single bound, and it closes
// with them; the frozen Z report and the session's receipt read back.
TEST(AmountBound, ASessionOfTheLargestAmountsClosesWithItsFigures) {
    // A fresh store, so the pay-in accepted in the test above is not part of this session's cash.
    BoundStore s;
    const std::string session = "/api/sessions/" + std::to_string(s.sessionId);
    // The steps up to the close use ASSERT, since the expected totals below hold only if every one
    // of them went through.
    ASSERT_EQ(s.send("PATCH", session + "/starting-float", {{"startingFloat", kLargest}}).status, 200);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(s.send("POST", session + "/cash-movements", {{"type", "pay_in"}, {"amount", kLargest}}).status, 201);
    // Both sales count towards gross sales, but just the cash one adds to the cash expected in the
    // drawer.
    for (const char* method : {"cash", "credit_card"}) {
        // The open price makes the whole ticket cost the largest amount, so the quoted total and
        // the single payment can equal it exactly.
        const std::int64_t ticket = s.createTicket(
            {{"services", {{{"serviceId", s.colourId}, {"staffId", s.anna}, {"customPrice", kLargest}}}}});
        const Reply paid = s.send("POST", "/api/tickets/" + std::to_string(ticket) + "/checkout",
                                  {{"payments", {{{"method", method}, {"amount", kLargest}}}}, {"quotedTotal", kLargest}});
        ASSERT_EQ(paid.status, 200) << method << ": " << paid.raw;
    }

    // The counted cash is itself a single amount and so cannot pass the bound. The drawer should
    // hold about four times as much, which is why the variance comes out far below zero.
    const Reply closed = s.send("POST", session + "/close", {{"countedCash", kLargest}});
    ASSERT_EQ(closed.status, 200) << closed.raw;
    // The float, the two pay-ins and the cash sale, four times the largest amount, and the fixture's
    // cut of 40 paid in cash; the two sales and the cut are the session's sales.
    EXPECT_EQ(closed.body["expectedCash"].dump(), "40000039.96");
    // Counted minus expected: 9,999,999.99 - 40,000,039.96 = -30,000,039.97.
    EXPECT_EQ(closed.body["cashVariance"].dump(), "-30000039.97");
    // 2 x 9,999,999.99 + 40 = 20,000,039.98. The float and the pay-ins are cash in the drawer but
    // not sales, so they are left out.
    EXPECT_EQ(closed.body["grossSales"].dump(), "20000039.98");

    const Reply z = s.get(session + "/z-report", s.allToken);
    ASSERT_EQ(z.status, 200) << z.raw;
    // Read through a separate request after the close, so this checks the figure as it was kept
    // and not the one in the closing reply.
    EXPECT_EQ(z.body["cash"]["expectedCash"].dump(), "40000039.96");
    // The same sum as the gross sales above, as each sale was paid in full, whether in cash or by
    // card.
    EXPECT_EQ(z.body["revenue"]["totalCollected"].dump(), "20000039.98");
    const Reply receipt = s.call("POST", session + "/receipt", {}, s.allToken);
    EXPECT_EQ(receipt.status, 200) << receipt.raw;
    // The receipt prints amounts with thousands separators, so the search uses that form and not
    // the plain number in the JSON replies.
    EXPECT_NE(receipt.raw.find("40,000,039.96"), std::string::npos) << receipt.raw;
}

} // namespace
} // namespace glimmerpad::test
