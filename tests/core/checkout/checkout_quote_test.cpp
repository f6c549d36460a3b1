/*
 * Checks the amounts a till shows before payment: line prices, deposit credit, change due and
 * staff commission. Most tests build a small store, post a cart or a stored ticket id to a preview
 * route and compare the reply; the bucket and deposit checks call the network functions directly.
 * New cart lines are priced from the catalogue and stored lines from the ticket, so a test that
 * needs another catalogue price updates the table before it asks. Requests carry the cashier's
 * token unless a test passes a stronger one.
 */
#include "core/sales/checkout_pricing_sources.h"
#include "core/checkout/tip_fixture.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
namespace glimmerpad::test {
using QuoteJson = nlohmann::ordered_json;

namespace {

// A store with a closed-priced 45.00 service, an open-priced product and a certificate definition.
struct CheckoutQuoteStore : PaidTicketStore {
    std::int64_t services = category("Hair", "service");
    // Members are initialised in declaration order, so the category above must stay before this
    // line. The call is qualified because the member named service hides the inherited function.
    std::int64_t service = PaidTicketStore::service(services, "Cut", {{"price", 45}});
    std::int64_t product =
        exec("INSERT INTO products (name, category_id, price, price_type) VALUES ('Oil', ?, 12, 'open')",
             {category("Retail", "product")});
    // In a fresh store this is package 1, the id that the stored-ticket test uses for its voucher.
    std::int64_t certificate = exec(
        "INSERT INTO service_packages (name, type, price, is_certificate) VALUES ('Gift of a cut', 'sessions', 45, 1)");
    std::string overrideToken = fx.tokens.mint({network::Permission::overridePrice}, true, 6, 43200s).token;

    Reply quote(const QuoteJson& body, std::optional<std::string> token = std::nullopt) {
        return call("POST", "/api/checkout/quote", body.dump(), token.value_or(cashierToken));
    }
    // The sent price is merely what the client claims; customPrice asks for a different one. The
    // unwritten flag marks a line that is not stored on a ticket yet.
    QuoteJson newService(double sent, std::optional<double> custom = std::nullopt) const {
        QuoteJson line{{"serviceId", service}, {"price", sent}, {"unwritten", true}};
        if (custom)
            line["customPrice"] = *custom;
        return line;
    }
};

} // namespace

TEST(CheckoutQuote, NewCartLinesArePricedFromTheCatalogue) {
    CheckoutQuoteStore s;
    const Reply sentLow = s.quote({{"lines", {{"services", {s.newService(10)}}}}});
    ASSERT_EQ(sentLow.status, 200) << sentLow.raw;
    EXPECT_EQ(sentLow.body["linePrices"]["services"], QuoteJson({45.0}));
    EXPECT_EQ(sentLow.body["rawServicesSubtotal"], 45.0);
    EXPECT_EQ(sentLow.body["amountDue"], 45.0);

    // The service has a closed price, so a custom price needs overridePrice. The same body passes
    // below with the stronger token, and the line then costs 10.00 instead of 45.00.
    const Reply denied = s.quote({{"lines", {{"services", {s.newService(10, 10.0)}}}}});
    EXPECT_EQ(denied.status, 403);
    EXPECT_EQ(denied.body, QuoteJson({{"error", "permission_denied"}}));
    EXPECT_EQ(denied.headers.value("x-required-permission"), "overridePrice");

    const Reply overridden = s.quote({{"lines", {{"services", {s.newService(10, 10.0)}}}}}, s.overrideToken);
    ASSERT_EQ(overridden.status, 200) << overridden.raw;
    EXPECT_EQ(overridden.body["linePrices"]["services"], QuoteJson({10.0}));

    // An open-priced product takes the custom price without any permission, two lines of it fold.
    const QuoteJson oil{{"productId", s.product}, {"price", 99}, {"customPrice", 7.5}, {"unwritten", true}};
    const Reply products = s.quote({{"lines", {{"products", {oil, oil}}}}});
    ASSERT_EQ(products.status, 200) << products.raw;
    // The reply keeps one price per request line. Neither the sent 99 nor the catalogue's 12 is
    // used: 7.50 + 7.50 = 15.00.
    EXPECT_EQ(products.body["linePrices"]["products"], QuoteJson({7.5, 7.5}));
    EXPECT_EQ(products.body["rawProductsSubtotal"], 15.0);
}

TEST(CheckoutQuote, RefusesWhatCannotBePriced) {
    CheckoutQuoteStore s;
    QuoteJson badOil{{"productId", s.product}, {"price", 5}, {"customPrice", -1}, {"unwritten", true}};
    // Statuses separate the causes: 400 for a request that makes no sense, 404 for a missing
    // ticket, 409 for a line that cannot be sold as sent. The certificate is sent at its true
    // price of 45, so its kind is what gets it refused.
    const struct {
        const char* name;
        QuoteJson body;
        int status;
        const char* error;
    } cases[] = {
        {"neither ticket nor lines", QuoteJson::object(), 400, "missing_ticket_or_lines"},
        {"unknown ticket", {{"ticketId", 999}}, 404, "not_found"},
        {"negative open price", {{"lines", {{"products", {badOil}}}}}, 409, "invalid_line"},
        {"unknown service",
         {{"lines", {{"services", {{{"serviceId", 999}, {"price", 1}, {"unwritten", true}}}}}}},
         409,
         "invalid_line"},
        {"certificate sold as a package",
         {{"lines", {{"packages", {{{"packageId", s.certificate}, {"price", 45}}}}}}},
         409,
         "certificate_not_a_package"},
        {"unknown discount type",
         {{"lines", {{"services", {s.newService(45)}}}}, {"discount", {{"type", "bogus"}, {"value", 1}}}},
         400,
         "invalid_discount_type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.quote(c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(r.body, QuoteJson({{"error", c.error}}));
    }
    EXPECT_EQ(s.quote({{"lines", "x"}}).status, 400);
    EXPECT_EQ(s.call("POST", "/api/checkout/quote", "[1]", s.cashierToken).status, 400);
}

TEST(CheckoutQuote, StoredTicketBucketsAndCollectedAmounts) {
    CheckoutQuoteStore s;
    const auto t = s.ticket(0, 0, std::nullopt, "ready");
    // Stored at 40 while the catalogue says 45; the bucket below must hold 40, the price on the
    // ticket.
    s.exec("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status) VALUES (?, 1, 'Cut', 40, "
           "'waiting')",
           {t});
    s.exec("INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity) VALUES (?, 1, 'Oil', "
           "12.5, 2)",
           {t});
    s.exec("INSERT INTO ticket_gift_cards (ticket_id, code, amount) VALUES (?, 'G1', 50)", {t});
    const auto value = s.exec("INSERT INTO service_packages (name, type, price) VALUES ('Credit', 'value', 100)");
    const auto sessions =
        s.exec("INSERT INTO service_packages (name, type, price) VALUES ('Five cuts', 'sessions', 80)");
    s.exec("INSERT INTO customers (name) VALUES ('Kim')");
    s.exec("INSERT INTO ticket_packages (ticket_id, package_id, customer_id, price) VALUES (?, ?, 1, 100)", {t, value});
    const auto sessionLine = s.exec(
        "INSERT INTO ticket_packages (ticket_id, package_id, customer_id, price) VALUES (?, ?, 1, 80)", {t, sessions});
    const auto voucherLine =
        s.exec("INSERT INTO ticket_vouchers (ticket_id, package_id, code, price) VALUES (?, 1, 'C', 30)", {t});

    // A product line is held as price times quantity, 12.50 x 2 = 25.00. The value package goes
    // into the plain packages sum, while the sessions package and the voucher share the taxable
    // prices, 80 then 30. Their ids are kept in separate lists, so the price list is longer than
    // either.
    const auto b = network::bucketsFromTicket(*s.db, t);
    EXPECT_EQ(b.serviceLinePrices, usd({40}));
    EXPECT_EQ(b.productLinePrices, usd({25}));
    EXPECT_EQ(b.giftCards, usd(50));
    EXPECT_EQ(b.packages, usd(100));
    EXPECT_EQ(b.taxablePackageLinePrices, usd({80, 30}));
    EXPECT_EQ(b.taxablePackageLineIds, std::vector<std::int64_t>{sessionLine});
    EXPECT_EQ(b.voucherLineIds, std::vector<std::int64_t>{voucherLine});

    // Negative payments reduce what was collected: 20 - 5 = 15.
    s.payment(t, "cash", 20, 100, std::nullopt);
    s.payment(t, "cash", -5, 200, std::nullopt);
    const Reply r = s.quote({{"ticketId", t}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["netCollected"], 15.0);
    EXPECT_EQ(r.body["sellsCertificate"], true);
    EXPECT_EQ(r.body["mixesCertificate"], true);
    EXPECT_EQ(r.body["storeCredit"], nullptr) << "the ticket has no customer";
    // A tax-exempt certificate sale mixed with other lines is refused while the ticket is open.
    EXPECT_EQ(s.quote({{"ticketId", t}, {"taxExempt", true}}).body,
              QuoteJson({{"error", "certificate_mixed_tax_exempt"}}));
}

// Each case has 15.00 due and a 20.00 deposit, in cents. A captured deposit covers 1500, and the
// 500 left over is reported on the last open ticket, not on the first of two. With another ticket
// ahead the kind is still credit, but nothing is credited and the deposit is flagged as held
// elsewhere.
TEST(DepositCredit, CreditsWhatTheAppointmentsDepositCovers) {
    const struct {
        const char* name;
        const char* status;
        bool ahead, last;
        const char* kind;
        std::int64_t credited, surplus;
        bool heldElsewhere;
    } cases[] = {
        {"only open ticket", "captured", false, true, "credit", 1500, 500, false},
        {"retained keeps the surplus", "retained", false, true, "credit", 1500, 0, false},
        {"another ticket first", "captured", true, false, "credit", 0, 0, true},
        {"first of two", "captured", false, false, "credit", 1500, 0, false},
        {"held at the bank", "held", false, true, "not_captured", 0, 0, false},
        {"refunded", "refunded", false, true, "none", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto credit = network::depositCredit(0, 1500, 2000, std::string(c.status), c.ahead, c.last);
        const auto fields = network::depositQuoteFields(credit, usd(15.0));
        EXPECT_EQ(fields["depositCredit"]["kind"], c.kind);
        EXPECT_EQ(credit.creditedCents, c.credited);
        EXPECT_EQ(credit.surplusCents, c.surplus);
        EXPECT_EQ(fields["depositHeldElsewhere"], c.heldElsewhere);
        // Full credit leaves 0.00 to pay; a deposit that is held, refunded or used elsewhere
        // leaves the whole 15.00.
        EXPECT_EQ(fields["amountDueAfterDeposit"], (1500 - c.credited) / 100.0);
    }
}

// The card leg asks for 30 but the balance is 20, so 20 is recorded. That leaves 30 for cash, and
// the 40 tendered gives 10 change.
TEST(TenderPreview, CapsAStoredValueLegAndGivesChangeFromCash) {
    CheckoutQuoteStore s;
    const auto card =
        s.exec("INSERT INTO gift_cards (code, balance, active, created_at, updated_at) VALUES ('G', 20, 1, 1, 1)");
    // Needed because the sent price of 50 would not count against the catalogue's 45.
    s.exec("UPDATE services SET price = 50");
    const QuoteJson body{
        {"lines", {{"services", {s.newService(50)}}}},
        {"legs",
         {{{"method", "gift_card"}, {"amount", 30}, {"giftCardId", card}}, {{"method", "cash"}, {"amount", 40}}}}};
    const Reply r = s.call("POST", "/api/checkout/tender-preview", body.dump(), s.cashierToken);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["amountDue"], 50.0);
    EXPECT_EQ(r.body["changeDue"], 10.0);
    EXPECT_EQ(r.body["remaining"], 0.0);
    EXPECT_EQ(r.body["status"], "overpaidCash");
    EXPECT_EQ(r.body["quickAmounts"], QuoteJson({30.0, 40.0, 50.0}));
    ASSERT_EQ(r.body["legs"].size(), 2u);
    EXPECT_EQ(r.body["legs"][0]["recorded"], 20.0);
    EXPECT_EQ(r.body["legs"][0]["capped"], true);
    EXPECT_EQ(r.body["legs"][0]["balanceAfter"], 0.0);
    EXPECT_EQ(r.body["legs"][1]["tendered"], 40.0);
    EXPECT_FALSE(r.body["legs"][1].contains("capped")) << "cash is no stored value";

    // Without legs the preview still answers, with an empty list and the full amount remaining.
    const Reply empty = s.call("POST", "/api/checkout/tender-preview",
                               QuoteJson{{"lines", {{"services", {s.newService(50)}}}}}.dump(), s.cashierToken);
    EXPECT_EQ(empty.body["legs"], QuoteJson::array());
    EXPECT_EQ(empty.body["remaining"], 50.0);
    EXPECT_EQ(empty.body["status"], "underpaid");
}

TEST(CommissionPreview, FollowsTheCheckoutsDiscountOrderAndCentSplit) {
    CheckoutQuoteStore s;
    const auto ada = s.staff("Ada");
    s.exec("UPDATE staff SET default_commission_rate = 0.5, commission_type = 'percent'");
    // A rate of one sixth turns 20.00 into 3.333..., which forces a decision on where the odd cent
    // goes.
    s.exec("UPDATE store_settings SET commission_mode = 'staff', commission_on_discounted = 1, "
           "product_commission_type = 'percent', product_commission_rate = ?",
           {1.0 / 6.0});
    s.exec("UPDATE services SET price = 40");
    const auto t = s.ticket(0, 0, std::nullopt, "ready");
    const auto stored = s.exec("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status) "
                               "VALUES (?, ?, 'Cut', 60, 'waiting')",
                               {t, s.service});
    QuoteJson fresh = s.newService(40);
    fresh["staffId"] = ada;
    // Carries ticketLineId and no unwritten flag, so it refers to the stored 60.00 line and not to
    // a new sale at 40.00.
    const QuoteJson named{{"ticketLineId", stored}, {"serviceId", s.service}, {"price", 60}, {"staffId", ada}};
    // The discount is shared by price over 100.00. The new line earns (40 - 4) / 2 = 18 and the
    // stored one (60 - 6) / 2 = 27, listed in request order.
    const Reply services = s.quote({{"lines", {{"services", {fresh, named}}}},
                                    {"collectedFromTicketId", t},
                                    {"discount", {{"type", "fixed"}, {"value", 10}}}});
    ASSERT_EQ(services.status, 200) << services.raw;
    // The stored line takes 6.00 of the discount and the new one 4.00; each earns half of the rest.
    EXPECT_EQ(
        services.body["commissionPreview"],
        QuoteJson({{"services", {18.0, 27.0}}, {"products", QuoteJson::array()}, {"packages", QuoteJson::array()}}));

    QuoteJson oil{{"productId", s.product}, {"price", 20}, {"customPrice", 20}, {"unwritten", true}, {"staffId", ada}};
    QuoteJson two = oil;
    two["quantity"] = 2;
    QuoteJson unsold{{"productId", s.product}, {"price", 20}, {"customPrice", 20}, {"unwritten", true}};
    // The two lines with a seller make 3 units, 60.00 / 6 = 10.00. The first gets 3.33 for one
    // unit, the second the rest up to 10.00, which is 6.67. A line without staffId yields null, so
    // positions still match the request.
    const Reply products = s.quote({{"lines", {{"products", {oil, two, unsold}}}}});
    ASSERT_EQ(products.status, 200) << products.raw;
    // One row of three units earns 10.00, telescoped over its request lines; nobody sold the last.
    EXPECT_EQ(products.body["commissionPreview"]["products"], QuoteJson({3.33, 6.67, nullptr}));
    EXPECT_FALSE(products.body["commissionPreview"].contains("certificates"));
}

} // namespace glimmerpad::test
