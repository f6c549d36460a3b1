// A ticket read back after a product exchange: its current tax, total, surcharge and cash discount
// are what it sold for plus what the exchange settled, whatever discount the ticket had, and a store
// without a cash discount shows none.

#include "core/reversals/exchange_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using ojson = nlohmann::ordered_json;

// A completed ticket of a 50.00 service and two gel at 10.00, less `discount`, taxed at 8 % on what
// is left. `lineFigures`: the lines carry their tax and their part of the discount, as checkout writes
// them; without, they carry neither, as tickets of older versions do, and the whole discount came
// off the services' subtotal. Paid in cash; `cashDiscount` is what the cash tender was let off.
struct FiguresTicket {
    std::int64_t id = 0;
    std::int64_t gelLine = 0;
};

FiguresTicket figuresTicket(ExchangeStore& s, double discount, bool lineFigures, double cashDiscount) {
    const double net = std::round((70.0 - discount) * 100) / 100;
    const double tax = std::round(net * 8) / 100;
    const double total = std::round((net + tax) * 100) / 100;
    FiguresTicket t;
    t.id = s.rows.ticket("completed", {{"subtotal", net - (lineFigures ? 18.0 : 20.0)},
                                       {"products_subtotal", lineFigures ? 18.0 : 20.0},
                                       {"tax", tax},
                                       {"total", total},
                                       {"cash_discount", cashDiscount},
                                       {"session_id", s.open}});
    if (discount > 0)
        s.exec("UPDATE tickets SET discount_amount = ?, discount_source = ? WHERE id = ?",
               {discount, std::string(lineFigures ? "coupon:TEN" : "manual:Manual"), t.id});
    TicketRows::Cols service, gel{{"product_name", std::string("Gel")}};
    if (lineFigures) {
        service = {{"tax", 3.60}, {"discount_share", 5.0}};
        gel.push_back({"tax", 1.44});
        gel.push_back({"discount_share", 2.0});
    }
    s.rows.serviceLine(t.id, 1, 50, service);
    t.gelLine = s.rows.productLine(t.id, s.gel, 10, 2, gel);
    s.payment(t.id, "cash", total - cashDiscount, 1000, s.open, -cashDiscount);
    return t;
}

ojson exchangeOne(std::int64_t line, std::int64_t productId) {
    return ojson{{"returns", ojson::array({{{"sourceId", line}, {"quantity", 1}}})},
                 {"adds", ojson::array({{{"productId", productId}, {"quantity", 1}}})},
                 {"netCollectMethod", "cash"}};
}

TEST(ExchangeTicketFigures, TheTicketReadBackAddsUpToWhatTheExchangeSettled) {
    struct Case {
        const char* name;
        double discount;
        bool lineFigures;
        bool cashDiscountStore;
        bool dearer; // serum (20.00) for a gel, else a mask (5.00)
        double netAmount, currentTax, currentCashDiscount, currentTotal;
    };
    // 8 % of what is left after the discount; a gel returned from an older ticket gives back its part
    // of the discount (1.26 of 8.86) and the tax of what is left of it (4.89 × 8.74 ÷ 61.14 = 0.70).
    const Case cases[] = {
        {"no discount", 0, false, false, true, 10.80, 6.40, 0, 86.40},
        {"a manual discount", 8.86, false, false, true, 12.16, 5.79, 0, 78.19},
        {"a percentage discount priced at checkout", 7.00, true, false, true, 11.88, 5.92, 0, 79.92},
        // The ticket let the cash tender off 1.83; the collected 12.16 in cash is let off 0.36 more.
        {"a store with a cash discount", 8.86, false, true, true, 11.80, 5.79, 2.19, 76.00},
        {"a difference given back", 8.86, false, false, false, -4.04, 4.59, 0, 61.99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeStore s;
        s.settings("product_tax_rate = 0.08");
        if (c.cashDiscountStore)
            s.settings("pricing_adjustment_mode = 'cash_discount', cash_discount_rate = 0.03");
        const FiguresTicket t = figuresTicket(s, c.discount, c.lineFigures, c.cashDiscountStore ? 1.83 : 0);

        const Reply done = s.exchange(t.id, exchangeOne(t.gelLine, c.dearer ? s.serum : s.mask));
        ASSERT_EQ(done.status, 200) << done.raw;
        EXPECT_EQ(s.real("SELECT net_amount FROM exchanges"), c.netAmount);

        const Reply after = s.get("/api/tickets/" + std::to_string(t.id));
        ASSERT_EQ(after.status, 200) << after.raw;
        const ojson& j = after.body;
        EXPECT_EQ(j["currentTotal"], c.currentTotal);
        EXPECT_EQ(j["currentTax"], c.currentTax);
        EXPECT_EQ(j["summaryTax"], c.currentTax);
        EXPECT_EQ(j["currentCashDiscount"], c.currentCashDiscount);
        EXPECT_EQ(j["summaryCashDiscount"], c.currentCashDiscount);
        EXPECT_EQ(j["currentSurcharge"], 0.0);
        EXPECT_EQ(j["summarySurcharge"], 0.0);
    }
}

TEST(ExchangeTicketFigures, EachLaterExchangeAddsWhatItSettled) {
    // The second gel of the discounted older ticket goes after the first, for a mask, then the serum
    // the first brought for a gel: every read shows the ticket's tax, total and cash discount moved by
    // exactly what each exchange priced and settled. The cash discount store keeps every cent of a
    // difference in tax from passing for rounding.
    ExchangeStore s;
    s.settings("product_tax_rate = 0.08, pricing_adjustment_mode = 'cash_discount', cash_discount_rate = 0.03");
    const FiguresTicket t = figuresTicket(s, 8.86, false, 1.83);
    const std::string path = "/api/tickets/" + std::to_string(t.id);
    const auto cents = [](const ojson& v) { return std::llround(v.get<double>() * 100); };

    std::vector<ojson> exchanges{exchangeOne(t.gelLine, s.serum), exchangeOne(t.gelLine, s.mask)};
    // The second gel gives back what is left of the line after the first: 20.00 less its 2.53 of the
    // discount and the 8.74 already given back; the serum took no part of the discount.
    const double returned[] = {8.74, 8.73, 20.00};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        if (i == 2) {
            const auto serumLine = s.integer("SELECT id FROM ticket_products WHERE product_id = ?", {s.serum});
            exchanges.push_back(exchangeOne(serumLine, s.gel));
        }
        const Reply before = s.get(path);
        const Reply priced = s.preview(t.id, exchanges[i]);
        ASSERT_EQ(priced.status, 200) << priced.raw;
        EXPECT_EQ(priced.body["returnedValue"], returned[i]);
        ASSERT_EQ(s.exchange(t.id, exchanges[i]).status, 200);
        const Reply after = s.get(path);
        EXPECT_EQ(cents(after.body["currentTax"]),
                  cents(before.body["currentTax"]) + cents(priced.body["exchangeTax"]));
        EXPECT_EQ(cents(after.body["currentTotal"]),
                  cents(before.body["currentTotal"]) + cents(priced.body["netAmount"]));
        EXPECT_EQ(cents(after.body["currentCashDiscount"]),
                  cents(before.body["currentCashDiscount"]) - cents(priced.body["exchangeSurcharge"]));
        EXPECT_NE(cents(priced.body["exchangeSurcharge"]), 0);
        EXPECT_EQ(after.body["currentSurcharge"], 0.0);
    }
}

TEST(ExchangeTicketFigures, ARefundAfterAnExchangeGivesBackWhatIsLeftOfTheLine) {
    // The first gel went for a serum; the second, refunded, is what is left of the line after its
    // discount (20.00 − 2.53 − 8.74), with its tax: the serum took no part of the older discount.
    ExchangeStore s;
    s.settings("product_tax_rate = 0.08");
    const FiguresTicket t = figuresTicket(s, 8.86, false, 0);
    ASSERT_EQ(s.exchange(t.id, exchangeOne(t.gelLine, s.serum)).status, 200);
    const ojson lines = ojson::array({{{"sourceType", "product"}, {"sourceId", t.gelLine}, {"quantity", 1}}});
    const Reply r = s.call("POST", "/api/tickets/" + std::to_string(t.id) + "/refunds",
                           ojson{{"kind", "line"}, {"lines", lines}}.dump(), s.voidToken);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(s.db->select("SELECT quantity, amount FROM refund_lines"),
              (std::vector<std::vector<db::SqlValue>>{{std::int64_t{1}, 8.73}}));
    EXPECT_EQ(s.real("SELECT amount FROM refunds"), 9.43);
}

} // namespace
} // namespace glimmerpad::test
