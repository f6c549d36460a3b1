#include "core/sales/ticket_totals.h"

#include "support/money_testing.h"

#include <gtest/gtest.h>

namespace glimmerpad::network {
namespace {

db::DateTime totalsTestAt(int minute) {
    return db::DateTime::fromSecsSinceEpoch(1736942400 + minute * 60);
}

// A product sale of `qty` units at 10.00 with a line tax, and nothing else on the ticket.
HydratedTicket totalsTestProductTicket(std::int64_t qty, std::optional<double> lineTax, double ticketTax) {
    HydratedTicket h;
    h.ticket.status = "completed";
    h.ticket.productsSubtotal = test::usd(10.0).times(qty);
    h.ticket.tax = test::usd(ticketTax);
    h.ticket.total = test::usd(10.0).times(qty) + test::usd(ticketTax);
    db::TicketProduct p;
    p.id = 1;
    p.price = test::usd(10);
    p.quantity = qty;
    if (lineTax)
        p.tax = test::usd(*lineTax);
    h.products.push_back(p);
    return h;
}

void totalsTestRefund(HydratedTicket& h, int minute, std::int64_t qty) {
    RefundWithLines r;
    r.refund.createdAt = totalsTestAt(minute);
    db::RefundLine l;
    l.sourceType = "product";
    l.sourceId = 1;
    l.quantity = qty;
    r.lines.push_back(l);
    h.replayRefunds.push_back(r);
}

void totalsTestExchange(HydratedTicket& h, int minute, std::int64_t qty, double net = 0) {
    ExchangeWithLines e;
    e.exchange.createdAt = totalsTestAt(minute);
    e.exchange.returnedValue = test::usd(10.0).times(qty);
    e.exchange.addedValue = test::usd(10.0).times(qty);
    e.exchange.netAmount = test::usd(net);
    if (qty > 0) {
        db::ExchangeLine l;
        l.direction = "return";
        l.sourceType = "product";
        l.sourceId = 1;
        l.quantity = qty;
        e.lines.push_back(l);
    }
    h.replayExchanges.push_back(e);
}

TEST(TicketTotals, ExchangedUnitsCarryTheirShareOfTheLineTax) {
    struct Case {
        const char* name;
        bool refundFirst;
        int refundMinute;
        double productTax;
    };
    // Three units with a line tax of 1.00: a unit exchanged after a refunded one takes 0.34 (0.67 −
    // 0.33), the first unit to go takes 0.33 (1.00 − 0.67). A refund recorded later than the exchange
    // does not move the exchanged unit.
    const Case cases[] = {
        {"refund before exchange", true, 1, 0.66},
        {"exchange alone", false, 0, 0.67},
        {"refund after exchange", true, 9, 0.67},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HydratedTicket h = totalsTestProductTicket(3, 1.00, 1.00);
        if (c.refundFirst)
            totalsTestRefund(h, c.refundMinute, 1);
        totalsTestExchange(h, 5, 1);
        const EffectiveTotals t = currentEffectiveTotals(h);
        EXPECT_EQ(t.productTax, test::usd(c.productTax));
        EXPECT_EQ(t.tax, test::usd(c.productTax));
        EXPECT_EQ(t.total, test::usd(31.00));
    }
}

TEST(TicketTotals, LinesGoneOrUntaxedFollowTheExchangeRules) {
    // Every unit exchanged away: the line adds no tax although it stored one.
    HydratedTicket gone = totalsTestProductTicket(2, 1.60, 1.60);
    totalsTestExchange(gone, 5, 2);
    EXPECT_EQ(currentEffectiveTotals(gone).productTax, test::usd(0.0));

    // Without a stored line tax: nothing before an exchange, a price share of the ticket tax after one.
    HydratedTicket untaxed = totalsTestProductTicket(2, std::nullopt, 1.60);
    EXPECT_EQ(currentEffectiveTotals(untaxed).productTax, test::usd(0.0));
    totalsTestExchange(untaxed, 5, 0);
    EXPECT_EQ(currentEffectiveTotals(untaxed).productTax, test::usd(1.60));
}

TEST(TicketTotals, ResidueAfterAnExchangeIsTaxOnlyWhenSmallAndUnexplained) {
    struct Case {
        const char* name;
        double net;
        double storedSurcharge;
        bool adjustedPaymentAtExchange;
        double tax, surcharge, cashDiscount, total;
    };
    const Case cases[] = {
        {"a cent becomes tax", 0.01, 0, false, 0.82, 0, 0, 10.82},
        {"two cents become tax", 0.02, 0, false, 0.83, 0, 0, 10.83},
        {"three cents are a surcharge", 0.03, 0, false, 0.81, 0.03, 0, 10.84},
        {"a negative residue is a cash discount", -0.05, 0, false, 0.81, 0, 0.05, 10.76},
        {"a ticket with a surcharge keeps it", 0.01, 0.30, false, 0.81, 0.31, 0, 11.12},
        {"an adjusted payment at the exchange keeps it", 0.01, 0, true, 0.81, 0.01, 0, 10.82},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HydratedTicket h = totalsTestProductTicket(1, 0.81, 0.81);
        h.ticket.surcharge = test::usd(c.storedSurcharge);
        totalsTestExchange(h, 5, 0, c.net);
        if (c.adjustedPaymentAtExchange) {
            db::Payment p;
            p.adjustment = test::usd(0.01);
            p.paidAt = totalsTestAt(5);
            h.payments.push_back(p);
        }
        const EffectiveTotals t = currentEffectiveTotals(h);
        EXPECT_EQ(t.tax, test::usd(c.tax));
        EXPECT_EQ(t.surcharge, test::usd(c.surcharge));
        EXPECT_EQ(t.cashDiscount, test::usd(c.cashDiscount));
        EXPECT_EQ(t.total, test::usd(c.total));
    }
}

TEST(TicketTotals, WithoutExchangesTheStoredFiguresStandEvenAfterRefunds) {
    HydratedTicket h;
    h.ticket.status = "completed";
    h.ticket.subtotal = test::usd(50);
    h.ticket.tax = test::usd(4);
    h.ticket.surcharge = test::usd(1.62);
    h.ticket.total = test::usd(54);
    h.ticket.packageTax = test::usd(0.5);
    db::TicketService line;
    line.price = test::usd(50); // no stored tax: its price share of the ticket tax
    h.services.push_back({{}, {}, {}, {}, {}, {}, {}, line, {}, {}, {}});
    totalsTestRefund(h, 1, 1);
    const EffectiveTotals t = currentEffectiveTotals(h);
    EXPECT_EQ(t.total, test::usd(55.62));
    EXPECT_EQ(t.tax, test::usd(4));
    EXPECT_EQ(t.surcharge, test::usd(1.62));
    EXPECT_EQ(t.serviceTax, test::usd(4));
    EXPECT_EQ(t.adjustableBase, test::usd(54.5));

    // A base of a tenth of a cent reads as none: a line without stored tax gets no share.
    h.ticket.subtotal = test::usd(0.001);
    EXPECT_EQ(currentEffectiveTotals(h).serviceTax, test::usd(0.0));
}

TEST(TicketDisplayFigures, FollowTheTicketStatus) {
    // A merged ticket shows nothing, whatever it stored.
    HydratedTicket merged = totalsTestProductTicket(1, 0.8, 0.8);
    merged.ticket.status = "merged";
    merged.ticket.tip = test::usd(3);
    const DisplayFigures m = displayFigures(merged);
    EXPECT_EQ(m.amount, Money());
    EXPECT_EQ(m.subtotal, Money());
    EXPECT_EQ(m.summaryTax, Money());
    EXPECT_EQ(m.summary.tip, Money());

    // An open ticket with one redeemed line shows the credit the redemption gave.
    HydratedTicket open;
    open.ticket.status = "waiting";
    db::TicketService line;
    line.price = Money();
    line.preRedeemPrice = test::usd(40);
    line.customerPackageId = 3;
    open.services.push_back({{}, {}, {}, {}, {}, {}, {}, line, {}, {}, {}});
    const DisplayFigures o = displayFigures(open);
    EXPECT_EQ(o.amount, test::usd(0));
    EXPECT_EQ(o.packageCredit, test::usd(40));
    EXPECT_EQ(o.subtotal, test::usd(40));

    // A completed ticket shows its effective total and its subtotal before the discount.
    HydratedTicket done = totalsTestProductTicket(2, 1.6, 1.6);
    done.ticket.discountAmount = test::usd(2);
    done.ticket.productsSubtotal = test::usd(18);
    done.ticket.total = test::usd(19.6);
    done.ticket.cashDiscount = test::usd(0.4);
    const DisplayFigures d = displayFigures(done);
    EXPECT_EQ(d.amount, test::usd(19.2));
    EXPECT_EQ(d.subtotal, test::usd(20.0));
    EXPECT_EQ(d.summary.discount, test::usd(2));
    EXPECT_EQ(d.summary.cashDiscount, test::usd(0.4));
}

} // namespace
} // namespace glimmerpad::network
