// The checkout routes read their requests one way: a member of the wrong type, a missing one, a number
// the store cannot figure in cents is answered 400 with the member's path (a body nested deeper than
// any body needs is refused whole), before anything is read or written, and never as a server error.

#include "core/checkout/checkout_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

// A value nested `depth` lists deep.
std::string checkoutNested(std::size_t depth) {
    // Depth 3 gives "[[[]]]", which is well-formed JSON. A body holding it is therefore refused
    // for its depth and not for broken syntax.
    return std::string(depth, '[') + std::string(depth, ']');
}

// Posts one malformed body per case to the route it names and expects a 400 with the error code
// and the member's path. List positions count from zero, so the first payment's amount is reported
// as payments[0].amount. A body that cannot be taken in as JSON at all has no member to blame and
// carries no field.
TEST(CheckoutRequestReading, EveryRouteRefusesABadMemberWithItsPath) {
    struct Case {
        const char* route; // "checkout", "quote", "tender", "resplit", "tip preview", "tip"
        std::string body;
        const char* error;
        std::string field; // empty: none
    };
    // A wrong-typed member of 100 KiB has to get the same answer as the short "10" in the case
    // before it.
    const std::string longText(100 * 1024, 'x');
    // The bodies are raw text because some of them could not be built as JSON values first.
    // 92233720368547758.08 comes to 9223372036854775808 cents, one more than a signed 64-bit
    // integer holds, and the staff id and tip rate of 9223372036854775808 sit on the same edge.
    // 1e400 is beyond a double, so the parse itself fails with invalid_json, while 1e300 is a
    // valid double that fails later as a member with a path.
    const std::vector<Case> cases{
        {"checkout", "{}", "invalid_body", "payments"},
        {"checkout", R"({"payments": null})", "invalid_body", "payments"},
        {"checkout", R"({"payments": "cash"})", "invalid_body", "payments"},
        {"checkout", R"({"payments": [7]})", "invalid_body", "payments[0]"},
        {"checkout", R"({"payments": [{"method": "cash", "amount": "10"}]})", "invalid_body", "payments[0].amount"},
        {"checkout", R"({"payments": [{"method": "cash", "amount": ")" + longText + R"("}]})", "invalid_body",
         "payments[0].amount"},
        {"checkout", R"({"payments": [{"method": "cash", "amount": 92233720368547758.08}]})", "invalid_body",
         "payments[0].amount"},
        {"checkout", R"({"payments": [{"method": "cash", "amount": 1e400}]})", "invalid_json", ""},
        {"checkout", R"({"payments": [], "checkoutStaffId": 9223372036854775808})", "invalid_body", "checkoutStaffId"},
        {"checkout", R"({"payments": [], "checkoutStaffId": 2.5})", "invalid_body", "checkoutStaffId"},
        {"checkout", R"({"payments": [], "loyalty": {"redeemPoints": 1e300}})", "invalid_body", "loyalty.redeemPoints"},
        {"checkout", R"({"payments": [], "discount": {"amount": true}})", "invalid_body", "discount.amount"},
        {"checkout", R"({"payments": [], "taxExempt": "yes"})", "invalid_body", "taxExempt"},
        {"checkout", R"({"payments": [], "tip": {"rate": 9223372036854775808}})", "invalid_body", "tip.rate"},
        {"checkout", R"({"payments": [], "tipAllocations": [{"amountCents": 100}]})", "invalid_body",
         "tipAllocations[0].staffId"},
        {"checkout", R"({"payments": [{"method": "credit_card", "amount": 1, "card": {"tipAmount": "1"}}]})",
         "invalid_body", "payments[0].card.tipAmount"},
        {"checkout", R"({"payments": [], "x": )" + checkoutNested(100000) + "}", "invalid_json", ""},
        {"quote", R"({"ticketId": "1"})", "invalid_body", "ticketId"},
        {"quote", R"({"lines": {"services": [{"price": null}]}})", "invalid_body", "lines.services[0].price"},
        {"quote", R"({"lines": {"products": [{"price": 1, "quantity": "2"}]}})", "invalid_body",
         "lines.products[0].quantity"},
        {"tender", R"({"lines": {}, "legs": [{"amount": 1}]})", "invalid_body", "legs[0].method"},
        {"tender", R"({"lines": {}, "legs": [{"method": "cash", "amount": 1, "valueCardId": 1.5}]})", "invalid_body",
         "legs[0].valueCardId"},
        {"resplit", R"({"allocations": "all"})", "invalid_body", "allocations"},
        {"resplit", R"({"allocations": [{"staffId": 1, "amountCents": 1e300}]})", "invalid_body",
         "allocations[0].amountCents"},
        {"tip preview", R"({"newTipCents": "500"})", "invalid_body", "newTipCents"},
        {"tip", R"({"cardAdjust": 5})", "invalid_body", "cardAdjust"},
    };
    for (const auto& c : cases) {
        // The trace is cut to 120 characters because two of the bodies run to 100 KiB and more.
        SCOPED_TRACE(std::string(c.route) + " " + c.body.substr(0, 120));
        CheckoutSale sale;
        const std::string id = std::to_string(sale.ticket);
        // The keys are the route names used in the cases. The lookup uses at(), so a misspelt name
        // throws instead of posting to an empty path.
        const std::map<std::string, std::string> paths{{"checkout", "/api/tickets/" + id + "/checkout"},
                                                       {"quote", "/api/checkout/quote"},
                                                       {"tender", "/api/checkout/tender-preview"},
                                                       {"resplit", "/api/tickets/" + id + "/tip-allocations"},
                                                       {"tip preview", "/api/tickets/" + id + "/adjust-tip-preview"},
                                                       {"tip", "/api/tickets/" + id + "/adjust-tip"}};
        const Reply r = sale.s.call("POST", paths.at(c.route), c.body, sale.s.tipToken);
        EXPECT_EQ(r.status, 400) << r.raw.substr(0, 300);
        EXPECT_EQ(r.body.value("error", ""), c.error);
        // Reading with a default of "" makes an absent field equal to the empty string that the
        // cases use for none.
        EXPECT_EQ(r.body.value("field", ""), c.field);
        sale.expectUntouched();
    }
}

// The ids are letters, a number one past the signed 64-bit range and a fraction. The body carries
// a member for each of the three routes, so the id in the path is what gets refused.
TEST(CheckoutRequestReading, APathThatNamesNoTicketIsABadRequest) {
    CheckoutSale sale;
    for (const char* path : {"/api/tickets/abc/checkout", "/api/tickets/9223372036854775808/checkout",
                             "/api/tickets/1.5/tip-allocations", "/api/tickets/x/checkout-approval"}) {
        SCOPED_TRACE(path);
        const Reply r = sale.s.call("POST", path, R"({"payments": [], "allocations": [], "discountAmount": 1})",
                                    sale.s.tipToken);
        EXPECT_EQ(r.status, 400) << r.raw;
        // Comparing the raw text also proves that no field member is added, since the fault lies
        // in the path and not in the body.
        EXPECT_EQ(r.raw, R"({"error":"invalid_ticket_id"})");
    }
}

// Both requests carry a manager's token and have one bad member each, so neither is turned away
// for lack of permission.
TEST(CheckoutRequestReading, AnApprovalOfADiscountBeyondCentsApprovesNothing) {
    CheckoutSale sale;
    const std::string path = "/api/tickets/" + std::to_string(sale.ticket) + "/checkout-approval";
    // 1e300 parses as a number but has no value in cents. The commit key beside it is a proper
    // string, which leaves the discount as the one member to report.
    const Reply huge = sale.s.call("POST", path, R"({"discountAmount": 1e300, "commitKey": "k"})", sale.managerToken);
    EXPECT_EQ(huge.status, 400) << huge.raw;
    EXPECT_EQ(huge.raw, R"({"error":"invalid_body","field":"discountAmount"})");
    const Reply key = sale.s.call("POST", path, R"({"discountAmount": 5, "commitKey": 7})", sale.managerToken);
    EXPECT_EQ(key.status, 400) << key.raw;
    EXPECT_EQ(key.body, (CkJson{{"error", "invalid_body"}, {"field", "commitKey"}}));
    // Counted after both refusals, so neither may have stored an approval. In LIKE the underscore
    // matches any single character, which makes the pattern slightly wider than the literal
    // prefix.
    EXPECT_EQ(sale.s.integer("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'replay_approval:%'"), 0);
}

} // namespace
} // namespace glimmerpad::test
