#include "core/sales/ticket_totals.h"

#include "core/pricing/checkout_pricing.h"
#include "core/pricing/money_rounding.h"
#include "core/pricing/refund_cap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace glimmerpad::network {

namespace {

Money totalsMoney(double dollars) {
    return Money::fromDollarsChecked(dollars);
}

// A line's share of the ticket tax by its price, for lines that carry no tax of their own.
double totalsPriceShare(double amount, double base, double ticketTax) {
    return std::clamp(amount / base, 0.0, 1.0) * ticketTax;
}

struct TotalsReturnEvent {
    db::DateTime at;
    bool exchange = false;
    std::int64_t qty = 0;
    std::int64_t seq = 0;
};

} // namespace

Money taxablePrepaidSubtotal(const HydratedTicket& h) {
    Money sum;
    for (const auto& p : h.packages)
        if (p.line.tax)
            sum += totalsMoney(p.line.price);
    for (const auto& v : h.vouchers)
        if (v.line.tax)
            sum += totalsMoney(v.line.price);
    return sum;
}

// The tax of lines without their own is each line's price share of the ticket tax: those shares are
// fractions of a cent, summed with the lines' own taxes and rounded once, as the sale figured them.
EffectiveTotals currentEffectiveTotals(const HydratedTicket& h) {
    const db::Ticket& t = h.ticket;
    const Money T = totalsMoney(t.total), S = totalsMoney(t.surcharge), C = totalsMoney(t.cashDiscount),
                X = totalsMoney(t.tax);
    const Money start = T + S - C;
    const Money prepaid = taxablePrepaidSubtotal(h);
    const double base = t.subtotal + t.productsSubtotal.value_or(0);
    const bool shareable = totalsMoney(base).isPositive();

    double running = 0;
    for (const auto& s : h.services) {
        const auto& line = s.ticketService;
        if (line.tax)
            running += *line.tax;
        else if (shareable && totalsMoney(line.price).isPositive())
            running += totalsPriceShare(line.price, base, t.tax);
    }
    EffectiveTotals out;
    out.serviceTax = totalsMoney(running);

    if (h.replayExchanges.empty()) {
        Money productTax;
        for (const auto& p : h.products)
            productTax += totalsMoney(p.tax.value_or(0));
        out.total = start;
        out.tax = X;
        out.surcharge = S;
        out.cashDiscount = C;
        out.productTax = productTax;
        out.adjustableBase = totalsMoney(t.subtotal + t.productsSubtotal.value_or(0)) + prepaid + X +
                             totalsMoney(t.packageTax.value_or(0));
        return out;
    }

    // Units going back per product line, refunds first then exchanges, in the order collected.
    std::map<std::int64_t, std::vector<TotalsReturnEvent>> events;
    std::int64_t seq = 0;
    for (const auto& r : h.replayRefunds)
        for (const auto& l : r.lines)
            if (l.sourceType == "product")
                events[l.sourceId].push_back({r.refund.createdAt, false, l.quantity, seq++});
    for (const auto& e : h.replayExchanges)
        for (const auto& l : e.lines)
            if (l.direction == "return" && l.sourceType == "product")
                events[l.sourceId].push_back({e.exchange.createdAt, true, l.quantity, seq++});

    for (const auto& p : h.products) {
        std::int64_t exchanged = 0, returned = 0;
        Money exchangedTax;
        if (auto it = events.find(p.id); it != events.end()) {
            auto list = it->second;
            std::stable_sort(list.begin(), list.end(), [](const TotalsReturnEvent& a, const TotalsReturnEvent& b) {
                return a.at != b.at ? a.at < b.at : a.seq < b.seq;
            });
            for (const auto& ev : list) {
                if (ev.exchange) {
                    if (p.tax)
                        exchangedTax += totalsMoney(pricing::returnedUnitsShare(p.quantity, returned, ev.qty, *p.tax));
                    exchanged += ev.qty;
                }
                returned += ev.qty;
            }
        }
        const std::int64_t left = p.quantity - exchanged;
        if (left < 1)
            continue;
        if (p.tax)
            running += (totalsMoney(*p.tax) - exchangedTax).dollars();
        else if (shareable && totalsMoney(p.price * static_cast<double>(left)).isPositive())
            running += totalsPriceShare(p.price * static_cast<double>(left), base, t.tax);
    }
    Money newTax = totalsMoney(running);

    Money nets, goodsDelta;
    std::set<db::DateTime> exchangeTimes;
    for (const auto& e : h.replayExchanges) {
        nets += totalsMoney(e.exchange.netAmount);
        goodsDelta += totalsMoney(e.exchange.addedValue) - totalsMoney(e.exchange.returnedValue);
        exchangeTimes.insert(e.exchange.createdAt);
    }
    const Money newTotal = start + nets;
    const Money goods = T + goodsDelta + (newTax - X);
    Money residue = newTotal - goods;

    bool adjustedAtExchange = false;
    for (const auto& pay : h.payments)
        if (!totalsMoney(pay.adjustment).isZero() && exchangeTimes.count(pay.paidAt))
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
    out.surcharge = max(residue, Money::zero());
    out.cashDiscount = max(-residue, Money::zero());
    out.adjustableBase = goods - totalsMoney(t.giftCardSubtotal.value_or(0)) -
                         totalsMoney(t.packageSubtotal.value_or(0)) - totalsMoney(t.tip);
    return out;
}

std::vector<std::pair<double, std::int64_t>> remainingProductLines(const HydratedTicket& h) {
    std::map<std::int64_t, std::int64_t> exchanged;
    for (const auto& e : h.replayExchanges)
        for (const auto& l : e.lines)
            if (l.direction == "return" && l.sourceType == "product")
                exchanged[l.sourceId] += l.quantity;
    std::vector<std::pair<double, std::int64_t>> out;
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
    const auto money = [](double dollars) { return Money::fromDollarsChecked(dollars); };
    const Money discount = max(money(t.discountAmount.value_or(0)), Money());
    const std::optional<Money> products =
        t.productsSubtotal ? std::optional(money(*t.productsSubtotal)) : std::nullopt;
    return pricing::preDiscountSubtotal(products, discount, money(t.giftCardSubtotal.value_or(0)),
                                        money(t.packageSubtotal.value_or(0)),
                                        pricing::remainingProductsGross(remainingProductLines(h)), money(t.subtotal));
}

DisplayFigures displayFigures(const HydratedTicket& h, const EffectiveTotals* current) {
    const db::Ticket& t = h.ticket;
    DisplayFigures out;
    if (t.status == "merged")
        return out;
    const EffectiveTotals totals = current ? *current : currentEffectiveTotals(h);
    out.summaryTax = totals.tax + totalsMoney(t.packageTax.value_or(0));
    out.summary = {totals.cashDiscount, totalsMoney(t.discountAmount.value_or(0)), totals.surcharge,
                   totalsMoney(t.tip)};
    if (t.status == "completed" || t.status == "voided") {
        out.amount = totals.total;
        out.packageCredit = Money::zero();
        out.subtotal = finishedOrderSubtotal(h);
        return out;
    }
    // An open ticket: what its lines add up to now.
    const auto money = [](double dollars) { return Money::fromDollarsChecked(dollars); };
    std::vector<Money> servicePrices, productPrices, taxablePackagePrices;
    Money giftCards, valuePackages;
    for (const auto& g : h.giftCards)
        giftCards += money(g.amount);
    for (const auto& p : h.packages) {
        const std::string type = p.catalog ? p.catalog->type : std::string("value");
        if (type == "value")
            valuePackages += money(p.line.price);
        else
            taxablePackagePrices.push_back(money(p.line.price));
    }
    for (const auto& v : h.vouchers)
        taxablePackagePrices.push_back(money(v.line.price));
    for (const auto& p : h.products)
        productPrices.push_back(money(p.price * static_cast<double>(p.quantity)));
    std::vector<pricing::RedeemedPrice> redeemed;
    for (const auto& s : h.services) {
        const auto& line = s.ticketService;
        servicePrices.push_back(money(line.price));
        redeemed.push_back({line.customerPackageId.has_value() || line.voucherId.has_value(),
                            line.preRedeemPrice ? std::optional(money(*line.preRedeemPrice)) : std::nullopt,
                            money(line.price)});
    }
    const Money amount =
        pricing::rawOrderSubtotal(servicePrices, productPrices, taxablePackagePrices, giftCards, valuePackages);
    const Money credit = pricing::packageCreditShown(redeemed);
    out.amount = amount;
    out.packageCredit = credit;
    out.subtotal = amount + credit;
    return out;
}

std::map<std::int64_t, Money> displayAmountsFor(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds) {
    std::map<std::int64_t, Money> out;
    if (ticketIds.empty())
        return out;
    for (const auto& h : hydrateTickets(db, db.tickets().select(inIds("id", ticketIds), "ORDER BY id")))
        out[h.ticket.id] = displayFigures(h).amount;
    return out;
}

} // namespace glimmerpad::network
