/*
 * Works out a ticket's present money figures from its hydrated read model and writes nothing back.
 * currentEffectiveTotals adds up tax line by line, replays the exchanges over the checkout
 * columns, and assigns the difference that remains to tax, surcharge or cash discount.
 * displayFigures builds on those totals and picks the shown amount by status: a finished ticket
 * shows the replayed total, an open one the sum of its lines. Refunds alone change none of these
 * figures; they only affect which units of a line a later exchange is taken to have returned.
 */
#include "core/sales/ticket_totals.h"

#include "core/pricing/checkout_pricing.h"
#include "core/pricing/refund_cap.h"
#include "core/pricing/tax_share_sum.h"
#include "core/sales/reversal_figures.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <vector>

namespace glimmerpad::network {

namespace {

// Units leaving one product line at one moment. The collecting order in seq settles events with
// equal times, so a refund goes ahead of an exchange made at the same instant.
struct TotalsReturnEvent {
    db::DateTime at;
    bool exchange = false;
    std::int64_t qty = 0;
    std::int64_t seq = 0;
};

// Product lines the exchanges added, each exchange one per product it gave.
std::size_t productLinesAddedByExchanges(const HydratedTicket& h) {
    // Counts add entries, not units: an exchange that gave 3 of one product adds 1 here.
    std::size_t added = 0;
    for (const auto& e : h.replayExchanges)
        for (const auto& l : e.lines)
            if (l.direction == "add")
                ++added;
    return added;
}

} // namespace

Money taxablePrepaidSubtotal(const HydratedTicket& h) {
    Money sum;
    for (const auto& p : h.packages)
        if (p.line.tax)
            sum += p.line.price;
    for (const auto& v : h.vouchers)
        if (v.line.tax)
            sum += v.line.price;
    return sum;
}

// The tax of lines without their own is each line's share of the ticket tax: those shares are
// fractions of a cent, summed exactly with the lines' own taxes and rounded once. The ticket's tax was
// figured on its lines after the discount, so a line's share rests on its value after its part of the
// discount, as the exchange and the refund that take units back price them; the units exchanged away
// take with them the value their exchange gave back for them.
EffectiveTotals currentEffectiveTotals(const HydratedTicket& h) {
    const db::Ticket& t = h.ticket;
    const Money T = t.total, S = t.surcharge, C = t.cashDiscount, X = t.tax;
    // T holds neither surcharge nor cash discount, so both are applied here to get the full amount
    // at checkout: 107.00 with a 3.00 surcharge starts at 110.00.
    const Money start = T + S - C;
    const Money prepaid = taxablePrepaidSubtotal(h);
    const Money base = t.subtotal + t.productsSubtotal.value_or(Money());

    std::vector<db::TicketService> serviceRows;
    serviceRows.reserve(h.services.size());
    for (const auto& s : h.services)
        serviceRows.push_back(s.ticketService);
    const LineDiscountShares shares = lineDiscountSharesOf(
        serviceRows, soldProductLines(h.products, productLinesAddedByExchanges(h)), t.discountAmount);

    // One running sum goes through the services first and then, when there are exchanges, the
    // products. Rounding it after the services and again at the end lets product tax be the
    // difference, so the two parts add up to the ticket tax exactly.
    pricing::TaxShareSum running(base, X);
    for (const auto& line : serviceRows) {
        // A recorded tax is taken as it stands, zero included; only a line with no tax at all gets
        // a share.
        if (line.tax) {
            running.addOwn(*line.tax);
            continue;
        }
        const Money value = line.price - shares.serviceShare(line.id);
        // A line that is free, or that the discount has used up entirely, adds no share.
        if (running.shareable() && line.price.isPositive() && value.isPositive())
            running.addShareOf(value);
    }
    EffectiveTotals out;
    out.serviceTax = running.rounded();

    // Without exchanges the checkout columns still hold, so total, tax, surcharge and cash
    // discount are passed through unchanged, even if there were refunds.
    if (h.replayExchanges.empty()) {
        Money productTax;
        for (const auto& p : h.products)
            productTax += p.tax.value_or(Money());
        out.total = start;
        out.tax = X;
        out.surcharge = S;
        out.cashDiscount = C;
        out.productTax = productTax;
        out.adjustableBase = base + prepaid + X + t.packageTax.value_or(Money());
        return out;
    }

    // Units going back per product line, refunds first then exchanges, in the order collected.
    std::map<std::int64_t, std::vector<TotalsReturnEvent>> events;
    std::map<std::int64_t, Money> exchangedValue; // what the exchanges gave back for a line's units
    std::int64_t seq = 0;
    for (const auto& r : h.replayRefunds)
        for (const auto& l : r.lines)
            if (l.sourceType == "product")
                events[l.sourceId].push_back({r.refund.createdAt, false, l.quantity, seq++});
    for (const auto& e : h.replayExchanges)
        for (const auto& l : e.lines)
            if (l.direction == "return" && l.sourceType == "product") {
                events[l.sourceId].push_back({e.exchange.createdAt, true, l.quantity, seq++});
                exchangedValue[l.sourceId] += l.amount;
            }

    for (const auto& p : h.products) {
        std::int64_t exchanged = 0, returned = 0;
        Money exchangedTax;
        if (auto it = events.find(p.id); it != events.end()) {
            auto list = it->second;
            std::stable_sort(list.begin(), list.end(), [](const TotalsReturnEvent& a, const TotalsReturnEvent& b) {
                return a.at != b.at ? a.at < b.at : a.seq < b.seq;
            });
            // returned counts refunded and exchanged units alike, because an exchange's tax share
            // depends on how many units had already gone. Only exchanges take tax away. With
            // quantity 3, a refund of 1 and then an exchange of 1, the share is asked for 1 unit
            // after 1 already returned, and exchanged ends at 1.
            for (const auto& ev : list) {
                if (ev.exchange) {
                    if (p.tax)
                        exchangedTax += pricing::returnedUnitsShare(p.quantity, returned, ev.qty, *p.tax);
                    exchanged += ev.qty;
                }
                returned += ev.qty;
            }
        }
        // Refunded units still count as left; a line whose units were all exchanged away adds no
        // tax.
        const std::int64_t left = p.quantity - exchanged;
        if (left < 1)
            continue;
        if (p.tax) {
            running.addOwn(*p.tax - exchangedTax);
            continue;
        }
        const auto gone = exchangedValue.find(p.id);
        // Three units at 20.00 with a discount share of 6.00, one of them exchanged back for
        // 18.00, leave 60.00 - 6.00 - 18.00 = 36.00 to be taxed.
        const Money value = p.price.times(p.quantity) - shares.productShare(p.id) -
                            (gone == exchangedValue.end() ? Money::zero() : gone->second);
        if (running.shareable() && p.price.times(left).isPositive() && value.isPositive())
            running.addShareOf(value);
    }
    Money newTax = running.rounded();

    Money nets, goodsDelta;
    std::set<db::DateTime> exchangeTimes;
    for (const auto& e : h.replayExchanges) {
        nets += e.exchange.netAmount;
        goodsDelta += e.exchange.addedValue - e.exchange.returnedValue;
        exchangeTimes.insert(e.exchange.createdAt);
    }
    const Money newTotal = start + nets;
    const Money goods = T + goodsDelta + (newTax - X);
    // What was charged beyond the goods, their tax and the tip. With T 107.00, X 7.00 and S 3.00,
    // an exchange returning 20.00 for 30.00 at a net of 11.00, and a new tax of 7.70, newTotal is
    // 121.00 and goods 117.70, so the residue is 3.30 and becomes the surcharge.
    Money residue = newTotal - goods;

    bool adjustedAtExchange = false;
    // A payment belongs to an exchange when their times are equal. A non-zero adjustment on it
    // means even a residue of a cent or two may be a real surcharge or cash discount, so it must
    // not be turned into tax.
    for (const auto& pay : h.payments)
        if (!pay.adjustment.isZero() && exchangeTimes.count(pay.paidAt))
            adjustedAtExchange = true;
    // A rounding residue of a couple of cents is tax, unless the ticket carries a surcharge or a cash
    // discount that the residue may rightly belong to.
    if (!S.isPositive() && !C.isPositive() && !adjustedAtExchange && residue.abs() <= Money::fromCents(2)) {
        newTax += residue;
        residue = Money::zero();
    }
    out.total = newTotal;
    out.tax = newTax;
    out.productTax = newTax - out.serviceTax;
    // The sign decides the side, so at most one of the two is above zero.
    out.surcharge = max(residue, Money::zero());
    out.cashDiscount = max(-residue, Money::zero());
    out.adjustableBase = goods - t.giftCardSubtotal.value_or(Money()) - t.packageSubtotal.value_or(Money()) - t.tip;
    return out;
}

// Only exchanges reduce the units; refunds do not. A line exchanged away entirely stays in the
// list with 0 units, which keeps the result in step with h.products.
std::vector<std::pair<Money, std::int64_t>> remainingProductLines(const HydratedTicket& h) {
    std::map<std::int64_t, std::int64_t> exchanged;
    for (const auto& e : h.replayExchanges)
        for (const auto& l : e.lines)
            if (l.direction == "return" && l.sourceType == "product")
                exchanged[l.sourceId] += l.quantity;
    std::vector<std::pair<Money, std::int64_t>> out;
    out.reserve(h.products.size());
    for (const auto& p : h.products) {
        auto it = exchanged.find(p.id);
        out.emplace_back(p.price, p.quantity - (it == exchanged.end() ? 0 : it->second));
    }
    return out;
}

Money remainingProductsGross(const HydratedTicket& h) {
    return pricing::remainingProductsGross(remainingProductLines(h));
}

Money finishedOrderSubtotal(const HydratedTicket& h) {
    const db::Ticket& t = h.ticket;
    // A missing or negative discount counts as zero. The remaining products are passed as well
    // because the stored subtotals do not show what exchanges changed.
    const Money discount = max(t.discountAmount.value_or(Money()), Money());
    return pricing::preDiscountSubtotal(t.productsSubtotal, discount, t.giftCardSubtotal.value_or(Money()),
                                        t.packageSubtotal.value_or(Money()),
                                        pricing::remainingProductsGross(remainingProductLines(h)), t.subtotal);
}

DisplayFigures displayFigures(const HydratedTicket& h, const EffectiveTotals* current) {
    const db::Ticket& t = h.ticket;
    DisplayFigures out;
    // A merged ticket keeps the default figures, and its totals are not worked out.
    if (t.status == "merged")
        return out;
    const EffectiveTotals totals = current ? *current : currentEffectiveTotals(h);
    out.summaryTax = totals.tax + t.packageTax.value_or(Money());
    out.summary = {totals.cashDiscount, t.discountAmount.value_or(Money()), totals.surcharge, t.tip};
    if (t.status == "completed" || t.status == "voided") {
        out.amount = totals.total;
        out.packageCredit = Money::zero();
        out.subtotal = finishedOrderSubtotal(h);
        return out;
    }
    // An open ticket: what its lines add up to now.
    std::vector<Money> servicePrices, productPrices, taxablePackagePrices;
    Money giftCards, valuePackages;
    for (const auto& g : h.giftCards)
        giftCards += g.amount;
    for (const auto& p : h.packages) {
        // A package with no catalogue entry is treated as type "value" and so is summed apart from
        // the taxable prices.
        const std::string type = p.catalog ? p.catalog->type : std::string("value");
        if (type == "value")
            valuePackages += p.line.price;
        else
            taxablePackagePrices.push_back(p.line.price);
    }
    for (const auto& v : h.vouchers)
        taxablePackagePrices.push_back(v.line.price);
    for (const auto& p : h.products)
        productPrices.push_back(p.price.times(p.quantity));
    std::vector<pricing::RedeemedPrice> redeemed;
    for (const auto& s : h.services) {
        const auto& line = s.ticketService;
        servicePrices.push_back(line.price);
        redeemed.push_back({line.customerPackageId.has_value() || line.voucherId.has_value(), line.preRedeemPrice,
                            line.price});
    }
    const Money amount =
        pricing::rawOrderSubtotal(servicePrices, productPrices, taxablePackagePrices, giftCards, valuePackages);
    const Money credit = pricing::packageCreditShown(redeemed);
    out.amount = amount;
    out.packageCredit = credit;
    // The credit is added back so the subtotal shows the order before packages and vouchers paid
    // for services: an amount of 30.00 with a credit of 50.00 shows 80.00.
    out.subtotal = amount + credit;
    return out;
}

std::map<std::int64_t, Money> displayAmountsFor(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds) {
    std::map<std::int64_t, Money> out;
    if (ticketIds.empty())
        return out;
    // Ids without a ticket are missing from the map, while a merged ticket is present with the
    // default amount.
    for (const auto& h : hydrateTickets(db, db.tickets().select(inIds("id", ticketIds), "ORDER BY id")))
        out[h.ticket.id] = displayFigures(h).amount;
    return out;
}

} // namespace glimmerpad::network
