// The reversal routes read their requests one way: a member of the wrong type, a missing one, a number
// the store cannot figure in cents is answered 400 with the member's path (a body nested deeper than
// any body needs is refused whole), before anything is written, and never as a server error.

#include "core/reversals/exchange_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

// Each case gets a new store holding one sold ticket, so a write made by one case can't show up in
// the snapshot of another. A case passes when the status, the error code, the field path and the
// unchanged snapshot all hold.
TEST(ReversalRequestReading, EveryRouteRefusesABadMemberWithItsPath) {
    struct Case {
        const char* route; // "refund", "preview", "exchange", "exchange preview", "void", "reopen"
        std::string body;
        const char* error;
        std::string field; // empty: none
    };
    // The brackets balance, so the text is well-formed JSON apart from its depth of 100,000. That
    // leaves the nesting alone as the ground for invalid_json in the case that uses it as a note.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The codes depend on the route: a text amount is invalid_amount for a refund but invalid_body
    // for an exchange card, and an array as the body is invalid_json for a refund but invalid_body
    // for a void. The two long numbers sit just past the 64-bit limit: 92233720368547758.08 is
    // 9223372036854775808 cents, one more than an int64 holds, and the sourceId is that same
    // number.
    const std::vector<Case> cases{
        {"refund", "{", "invalid_json", ""},
        {"refund", "[]", "invalid_json", ""},
        {"refund", R"({"kind": 3})", "invalid_body", "kind"},
        {"refund", R"({"kind": "amount", "amount": "5"})", "invalid_amount", "amount"},
        {"refund", R"({"kind": "amount", "amount": 92233720368547758.08})", "invalid_amount", "amount"},
        {"refund", R"({"lines": [{"sourceType": "service"}]})", "invalid_body", "lines[0].sourceId"},
        {"refund", R"({"lines": [{"sourceType": "service", "sourceId": 9223372036854775808}]})", "invalid_body",
         "lines[0].sourceId"},
        {"refund", R"({"lines": [{"sourceType": "product", "sourceId": 1, "quantity": "2"}]})", "invalid_quantity",
         "lines[0].quantity"},
        {"refund", R"({"kind": "amount", "amount": 5, "cardReversal": {"origMerchantOrderNo": 7}})", "invalid_body",
         "cardReversal.origMerchantOrderNo"},
        {"refund", R"({"kind": "amount", "amount": 5, "note": )" + deep + "}", "invalid_json", ""},
        {"preview", R"({"kind": "refund", "amount": [5]})", "invalid_body", "amount"},
        {"preview", R"({"kind": "refund", "target": false})", "invalid_body", "target"},
        {"exchange", R"({"returns": [{"sourceId": "1"}], "adds": [{"productId": 1}]})", "invalid_body",
         "returns[0].sourceId"},
        {"exchange", R"({"returns": [{"sourceId": 1}], "adds": [{"productId": 1}], "netTarget": 1})", "invalid_body",
         "netTarget"},
        {"exchange", R"({"returns": [{"sourceId": 1}], "adds": [{"productId": 1}], "card": {"amount": "5"}})",
         "invalid_body", "card.amount"},
        {"exchange preview", R"({"returns": [{"sourceId": 1, "quantity": null}], "adds": "gel"})", "invalid_body", "adds"},
        {"void", R"({"reason": "x", "cardReversal": "V"})", "invalid_body", "cardReversal"},
        {"void", "[1]", "invalid_body", ""},
        {"reopen", R"({"cardReversal": {"amount": 1e300}})", "invalid_body", "cardReversal.amount"},
    };
    for (const auto& c : cases) {
        // The body is cut to 120 characters because the deeply nested one runs past 200,000 and
        // would flood the test log.
        SCOPED_TRACE(std::string(c.route) + " " + c.body.substr(0, 120));
        ExchangeStore s;
        const auto t = s.sold(2, {{"cash", 20}});
        const std::string base = "/api/tickets/" + std::to_string(t);
        const std::string refunder =
            s.fx.tokens.mint({network::Permission::refundOrder}, true, s.clerk, 43200s).token;
        // Taken after the sale and the token are set up, so the comparison at the end measures the
        // request alone.
        const std::string before = s.exchangeSnapshot();
        Reply r;
        // Copied into a std::string so that == below compares text; on two const char* it would
        // compare addresses. Void and reopen share the last branch, where the route's name is also
        // the end of its path.
        const std::string route = c.route;
        if (route == "refund")
            r = s.call("POST", base + "/refunds", c.body, refunder);
        else if (route == "preview")
            r = s.call("POST", base + "/reversal-preview", c.body, refunder);
        else if (route == "exchange")
            r = s.call("POST", base + "/exchanges", c.body, s.exchanger);
        else if (route == "exchange preview")
            r = s.call("POST", base + "/exchange-preview", c.body, s.exchanger);
        else
            r = s.patchText(base + "/" + route, c.body);
        EXPECT_EQ(r.status, 400) << r.raw.substr(0, 300);
        EXPECT_EQ(r.body.value("error", ""), c.error);
        // A reply without a field reads as an empty string here, which is what the cases with an
        // empty field expect.
        const std::string field = r.body.value("field", "");
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(s.exchangeSnapshot(), before);
    }
}

// The ids fail in different ways: letters, a number in exponent form, and 9223372036854775808,
// which is one past the largest int64.
TEST(ReversalRequestReading, APathThatNamesNoTicketIsABadRequest) {
    ExchangeStore s;
    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"POST", "/api/tickets/abc/refunds"},
             {"POST", "/api/tickets/1e3/reversal-preview"},
             {"POST", "/api/tickets/9223372036854775808/exchanges"},
             {"PATCH", "/api/tickets/x/void"}}) {
        SCOPED_TRACE(path);
        const Reply r = method == "PATCH" ? s.patchText(path, R"({"reason": "x"})")
                                          : s.call(method, path, "{}", s.exchanger);
        EXPECT_EQ(r.status, 400) << r.raw;
        // Comparing the raw text also pins down that the reply holds nothing but the error, so no
        // field path is sent for a bad id.
        EXPECT_EQ(r.raw, R"({"error":"invalid_ticket_id"})");
    }
}

} // namespace
} // namespace glimmerpad::test
