/*
 * Turns rows already read from the store into revenue totals, a breakdown by payment method and a
 * list of tickets whose total does not add up. The functions do not call each other, keep no state
 * and touch no database, so a result depends on the arguments alone. Sums are kept in FineMoney
 * and turned into whole cents only for the results, so that rounding does not pile up ticket by
 * ticket.
 */
#include "core/reports/revenue_calc.h"

#include <algorithm>
#include <map>

namespace glimmerpad::reports {

// Sums the tickets once, then derives net sales and money collected separately. Gift card and
// package sales stay out of net sales and are reported on their own; package value counts there
// when it is redeemed. With no tickets the sums are zero, but the extras and adjustments still
// show.
RevenueSummary computeRevenueSummary(const std::vector<TicketFinancials>& tickets,
                                     const RefundExchangeAdjustments& adjustments, const RevenueExtras& extras) {
    FineMoney subtotals, discounts, taxes, surcharges, cashDiscounts, tips, totals, giftCards, packages, points;
    for (const auto& t : tickets) {
        subtotals += t.subtotal + t.productsSubtotal;
        discounts += t.discountAmount;
        taxes += t.tax + t.packageTax;
        surcharges += t.surcharge;
        cashDiscounts += t.cashDiscount;
        tips += t.tip;
        totals += t.total;
        giftCards += t.giftCardSubtotal;
        packages += t.packageSubtotal;
        points += t.pointsValue;
    }
    // Subtotals are already net of discounts, so gross adds them back: subtotals 100, redeemed 20
    // and discounts 10 give net 120 and gross 130.
    const FineMoney net = subtotals + FineMoney::of(extras.packageRedeemedRevenue);
    // Ticket totals leave out surcharges, cash discounts and later tip changes, and include what
    // was settled with points, which brought in no money. Totals 200, surcharges 6, cash discounts
    // 2, tip adjustments 5 and points 10 give 199.
    const FineMoney collected = totals + surcharges - cashDiscounts + extras.tipAdjustmentsInPeriod - points;

    RevenueSummary out;
    out.grossSales = (net + discounts).toMoney();
    out.discounts = discounts.toMoney();
    out.netSales = net.toMoney();
    out.tax = taxes.toMoney();
    out.surcharge = surcharges.toMoney();
    out.cashDiscount = cashDiscounts.toMoney();
    out.tips = (tips + extras.tipAdjustmentsInPeriod).toMoney();
    out.totalCollected = collected.toMoney();
    out.giftCardSales = giftCards.toMoney();
    out.ticketCount = static_cast<std::int64_t>(tickets.size());
    // The guard avoids dividing by zero. Dividing once by count times kPerCent goes straight to
    // cents, so the average is rounded a single time: 100.00 over 3 tickets gives 33.33.
    if (!tickets.empty())
        out.avgTicket = Money::fromCents(
            utils::narrowCents(utils::divHalfAwayFromZero(net.micros(), utils::Int128(out.ticketCount) * FineMoney::kPerCent)));
    out.refundsInPeriod = adjustments.refundTotal.toMoney();
    out.exchangeNetInPeriod = adjustments.exchangeNet.toMoney();
    // Refunds and exchanges change only this figure, not net sales or the total collected. 199
    // collected, 20 refunded and an exchange net of 5 give 184.
    out.netRevenue = (collected - adjustments.refundTotal + adjustments.exchangeNet).toMoney();
    out.packageSales = packages.toMoney();
    out.packageRedeemedRevenue = extras.packageRedeemedRevenue;
    // Voucher figures and forfeited deposits are passed through as given and enter none of the
    // totals above.
    out.voucherRedeemedRevenue = extras.voucherRedeemedRevenue;
    out.pointsRedeemedValue = points.toMoney();
    out.forfeitedDepositIncome = extras.forfeitedDepositIncome;
    out.vouchersSoldCount = extras.vouchersSoldCount;
    out.vouchersSoldAmount = extras.vouchersSoldAmount;
    out.vouchersRedeemedCount = extras.vouchersRedeemedCount;
    out.vouchersRefundedCount = extras.vouchersRefundedCount;
    out.vouchersRefundedAmount = extras.vouchersRefundedAmount;
    return out;
}

// The sign of a record decides its side: positive is a sale, negative a refund, and zero is
// skipped without creating a row.
std::vector<PaymentMethodRow> computePaymentBreakdown(const std::vector<PaymentRecord>& records) {
    struct Sums {
        FineMoney sales, refunds;
        std::int64_t count = 0, refundsCount = 0;
    };
    std::map<std::string, Sums> byMethod;
    // The map sorts by method name, so these lists remember the order of first appearance.
    std::vector<std::string> saleOrder, refundOrder;
    for (const auto& r : records) {
        if (r.amount.isZero())
            continue;
        auto [it, fresh] = byMethod.try_emplace(r.method);
        Sums& s = it->second;
        if (r.amount.isPositive()) {
            if (s.count == 0)
                saleOrder.push_back(r.method);
            s.sales += r.amount;
            ++s.count;
        } else {
            if (s.refundsCount == 0)
                refundOrder.push_back(r.method);
            // Refunds are summed as positive amounts because the net below subtracts them.
            s.refunds += r.amount.abs();
            ++s.refundsCount;
        }
    }
    std::vector<std::string> order = saleOrder;
    // Only methods with refunds and no sales are appended; one with both already has its place,
    // and would otherwise get two rows.
    for (const auto& m : refundOrder)
        if (byMethod.at(m).count == 0)
            order.push_back(m);
    FineMoney allSales;
    for (const auto& m : order)
        allSales += byMethod.at(m).sales;

    std::vector<PaymentMethodRow> rows;
    for (const auto& m : order) {
        const Sums& s = byMethod.at(m);
        PaymentMethodRow row;
        row.method = m;
        row.count = s.count;
        row.amount = s.sales.toMoney();
        row.refundsAmount = s.refunds.toMoney();
        row.refundsCount = s.refundsCount;
        // Shares are of sales before refunds: card 75 and cash 25 give 0.75 and 0.25 even if 50
        // was refunded to card. With refunds alone the share is 0.
        row.fraction = allSales.isZero() ? 0.0 : double(s.sales.micros()) / double(allSales.micros());
        // Taken from the rounded amounts, so the three figures of a row agree to the cent.
        row.netAmount = row.amount - row.refundsAmount;
        rows.push_back(std::move(row));
    }
    // Stable, so methods with equal net keep the order built above.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PaymentMethodRow& a, const PaymentMethodRow& b) { return a.netAmount > b.netAmount; });
    return rows;
}

std::vector<TicketTotalMismatch> findTicketTotalMismatches(const std::vector<TicketTotalCheckInput>& inputs) {
    std::vector<TicketTotalMismatch> out;
    for (const auto& in : inputs) {
        // Surcharge and points are left out because the stored total does not reflect them;
        // discounts are already inside the subtotals.
        const Money expected = (in.subtotal + in.productsSubtotal + in.giftCardSubtotal + in.packageSubtotal +
                                in.packageTax + in.tax + in.tip)
                                   .toMoney();
        // One cent of rounding is tolerated: 50.01 against an expected 50.00 passes, 50.02 is
        // listed.
        if ((in.total.toMoney() - expected).abs() <= Money::fromCents(1))
            continue;
        TicketTotalMismatch m;
        m.ticketId = in.ticketId;
        m.orderNumber = in.orderNumber;
        m.total = in.total;
        m.expectedTotal = expected;
        m.subtotal = in.subtotal;
        m.productsSubtotal = in.productsSubtotal;
        m.giftCardSubtotal = in.giftCardSubtotal;
        m.packageSubtotal = in.packageSubtotal;
        m.packageTax = in.packageTax;
        m.tax = in.tax;
        m.surcharge = in.surcharge;
        m.tip = in.tip;
        m.pointsValue = in.pointsValue;
        out.push_back(m);
    }
    return out;
}

} // namespace glimmerpad::reports
