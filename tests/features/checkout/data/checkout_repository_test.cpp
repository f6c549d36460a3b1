/*
 * Checks what checkout sends to the server and how it reads the approval reply. The builders are
 * tested directly, without a client: checkoutBody turns the input into ordered JSON, and
 * completeCheckoutRequest adds the path, the headers and the neverBuffer flag. Only the approval
 * test goes through a CheckoutRepository, over a RecordingTransport whose answer changes from
 * round to round.
 */
#include "features/checkout/data/checkout_data_fixture.h"
#include "features/checkout/data/checkout_repository.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace checkout;

models::PaymentEntry leg(const char* method, std::int64_t cents) {
    models::PaymentEntry p;
    p.method = method;
    p.amount = Money::fromCents(cents);
    return p;
}

TEST(CheckoutBody, KeysInOrderAndOptionalMembersOnlyWhenSet) {
    CheckoutBodyInput in;
    auto cash = leg("cash", 5000);
    cash.tendered = Money::fromCents(6000);
    in.payments = {cash};
    in.quotedTotal = Money::fromCents(5000);
    EXPECT_EQ(checkoutBody(in).dump(),
              R"({"payments":[{"method":"cash","amount":50.0,"tendered":60.0}],"discount":{"amount":0.0,"source":""},)"
              R"("quotedTotal":50.0,"tip":{"rate":null,"isCustom":false,"customAmount":0.0}})");

    // The body above leaves these members out, and here they appear once set. An empty
    // tipAllocations still counts as set, because the optional holds a vector, whereas
    // redeemPoints of 0 counts as absent.
    in.redeemPoints = 120;
    in.tipAllocations = std::vector<TipAllocation>{};
    in.checkoutStaffId = 3;
    in.taxExempt = true;
    in.tierDiscountRate = 0.1;
    const auto body = checkoutBody(in);
    // ordered_json iterates in insertion order, so this list shows the order in which the body is
    // written.
    std::vector<std::string> keys;
    for (const auto& [k, v] : body.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"payments", "discount", "quotedTotal", "tip", "tierDiscountRate", "loyalty",
                                              "tipAllocations", "checkoutStaffId", "taxExempt"}));
    EXPECT_EQ(body["loyalty"].dump(), R"({"redeemPoints":120})");
    EXPECT_EQ(body["tipAllocations"].dump(), "[]") << "a given empty split is written as such";

    in.redeemPoints = 0;
    EXPECT_FALSE(checkoutBody(in).contains("loyalty")) << "loyalty only above 0";
}

TEST(CheckoutBody, NeverBufferedForEgiftTaxExemptAndCertificateSales) {
    struct Case {
        const char* name;
        std::vector<models::PaymentEntry> payments;
        bool taxExempt;
        bool certificates;
        bool neverBuffer;
    };
    // One reason is enough to set the flag: in the second case the e-gift leg does so although a
    // cash leg stands beside it. The first case has none of the three.
    const Case cases[] = {
        {"cash only", {leg("cash", 100)}, false, false, false},
        {"e-gift leg", {leg("cash", 100), leg("egift_card", 100)}, false, false, true},
        {"tax exempt", {leg("cash", 100)}, true, false, true},
        {"certificate", {leg("credit_card", 100)}, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompleteCheckoutInput in;
        in.ticketId = 12;
        in.body.payments = c.payments;
        in.body.taxExempt = c.taxExempt;
        in.touchesCertificates = c.certificates;
        const auto r = completeCheckoutRequest(in);
        EXPECT_EQ(r.path, "/api/tickets/12/checkout");
        EXPECT_EQ(r.flag("neverBuffer"), c.neverBuffer);
        EXPECT_FALSE(r.headers.get("Idempotency-Key")) << "no key given: the client makes its own";
        EXPECT_FALSE(r.headers.get("X-Action-Token"));
    }
    CompleteCheckoutInput keyed;
    keyed.ticketId = 12;
    keyed.idempotencyKey = "commit-key";
    keyed.actionToken = "approval";
    const auto r = completeCheckoutRequest(keyed);
    EXPECT_EQ(r.headers.value("Idempotency-Key"), "commit-key");
    EXPECT_EQ(r.headers.value("X-Action-Token"), "approval");
}

TEST(CheckoutRepository, RecordsADiscountApprovalOnlyWhenThePrimarySaysSo) {
    auto transport = std::make_shared<RecordingTransport>();
    CheckoutRepository repo(fixedClient(std::make_shared<network::ApiClient>(transport)));
    // The last reply is valid JSON but an array, not an object. It has to read as not recorded,
    // without an exception.
    const char* replies[] = {R"({"recorded":true})", R"({"recorded":false})", R"([true])"};
    std::vector<bool> got;
    for (const char* reply : replies) {
        // reply is captured by value and the function is replaced each round, so every call gets
        // its own answer from the one transport.
        transport->answer = [reply](const network::ApiRequest&) { return network::ApiReply{200, {}, reply, {}}; };
        got.push_back(test::waitFor(repo.recordDiscountApproval("mgr", 12, Money::fromCents(1500))).has_value());
    }
    EXPECT_EQ(got, (std::vector<bool>{true, false, false}));
    // The first of three requests, in which 1500 cents travel as 15.0. The commitKey is not an
    // argument of the call, so it is supplied on the way, and only its length of 24 characters is
    // fixed here.
    const auto& sent = transport->requests.at(0);
    EXPECT_EQ(sent.path, "/api/tickets/12/checkout-approval");
    EXPECT_EQ(sent.headers.value("X-Action-Token"), "mgr");
    EXPECT_TRUE(sent.flag("explicitActionToken"));
    EXPECT_EQ(sent.body->at("discountAmount"), 15.0);
    EXPECT_EQ(sent.body->at("commitKey").get<std::string>().size(), 24u);
}

} // namespace
} // namespace glimmerpad::test
