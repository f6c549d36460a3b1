/*
 * Copies each report struct into its counterpart in the receipt namespace. Text becomes QString,
 * millisecond instants become local QDateTime and 64-bit counts become int, through the small rm
 * helpers; amounts and rates are handed over as they are. Nothing is figured again, so a receipt
 * carries the totals the report already made. Nested parts go through loops or through the other
 * overloads, and no state is kept between calls.
 */
#include "core/reports/receipt_mapping.h"

namespace glimmerpad::reports {

namespace {

// fromStdString reads the bytes as UTF-8. The overload below is chosen by the field's type, so
// callers write rmText for required and optional texts alike.
QString rmText(const std::string& text) {
    return QString::fromStdString(text);
}
// An absent text stays absent and does not become an empty string, so the two can still be told
// apart.
std::optional<QString> rmText(const std::optional<std::string>& text) {
    return text ? std::optional<QString>(rmText(*text)) : std::nullopt;
}
// The instant counts milliseconds since 1970 in UTC; the result shows it in the time zone of the
// machine running this, so one instant can print as different clock times on machines set to
// different zones.
QDateTime rmInstant(InstantMs at) {
    return QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime);
}
// The value must fit an int (up to 2,147,483,647). Counts, minutes, points and order numbers go
// through here; amounts are passed on without narrowing.
int rmInt(std::int64_t v) {
    return static_cast<int>(v);
}
// None stays none; a 0 in its place would read as a real number.
std::optional<int> rmInt(const std::optional<std::int64_t>& v) {
    return v ? std::optional<int>(rmInt(*v)) : std::nullopt;
}

} // namespace

// Fields are assigned by name, so their declared order does not matter here. A field added to both
// structs needs its own line: without one the receipt keeps the default value and the code still
// compiles.
receipt::RevenueSummary toReceipt(const RevenueSummary& v) {
    receipt::RevenueSummary r;
    r.grossSales = v.grossSales;
    r.discounts = v.discounts;
    r.netSales = v.netSales;
    r.tax = v.tax;
    r.surcharge = v.surcharge;
    r.cashDiscount = v.cashDiscount;
    r.tips = v.tips;
    r.totalCollected = v.totalCollected;
    r.giftCardSales = v.giftCardSales;
    r.ticketCount = rmInt(v.ticketCount);
    r.avgTicket = v.avgTicket;
    r.refundsInPeriod = v.refundsInPeriod;
    r.exchangeNetInPeriod = v.exchangeNetInPeriod;
    r.netRevenue = v.netRevenue;
    r.packageSales = v.packageSales;
    r.packageRedeemedRevenue = v.packageRedeemedRevenue;
    r.voucherRedeemedRevenue = v.voucherRedeemedRevenue;
    r.pointsRedeemedValue = v.pointsRedeemedValue;
    r.forfeitedDepositIncome = v.forfeitedDepositIncome;
    r.vouchersSoldCount = rmInt(v.vouchersSoldCount);
    r.vouchersSoldAmount = v.vouchersSoldAmount;
    r.vouchersRedeemedCount = rmInt(v.vouchersRedeemedCount);
    r.vouchersRefundedCount = rmInt(v.vouchersRefundedCount);
    r.vouchersRefundedAmount = v.vouchersRefundedAmount;
    return r;
}

// Filled by position, so the values must follow the member order of receipt::PaymentMethodRow. Two
// neighbours of the same type put the wrong way round would still compile and print under each
// other's heading.
receipt::PaymentMethodRow toReceipt(const PaymentMethodRow& v) {
    return {rmText(v.method), rmInt(v.count),        v.amount,   v.fraction,
            v.refundsAmount,  rmInt(v.refundsCount), v.netAmount};
}

// The total is taken over from the source row, not added up again from the commissions and tips
// beside it.
receipt::StaffEarningsRow toReceipt(const StaffEarningsRow& v) {
    receipt::StaffEarningsRow r;
    r.staffId = v.staffId;
    r.staffName = rmText(v.staffName);
    r.services = rmInt(v.services);
    r.revenue = v.revenue;
    r.commission = v.commission;
    r.tips = v.tips;
    r.total = v.total;
    r.salesCommission = v.salesCommission;
    r.refundedCommission = v.refundedCommission;
    r.productRevenue = v.productRevenue;
    r.productCommission = v.productCommission;
    r.productSalesCommission = v.productSalesCommission;
    r.productRefundedCommission = v.productRefundedCommission;
    r.packageRevenue = v.packageRevenue;
    r.packageCommission = v.packageCommission;
    r.packageSalesCommission = v.packageSalesCommission;
    r.packageRefundedCommission = v.packageRefundedCommission;
    return r;
}

// Keeps the nesting and order of the source: one group per entry, holding its sold lines and,
// apart from them, its refund lines. Subtotals and totals are copied, not summed from the lines,
// so they carry whatever rounding was applied when they were made.
receipt::StaffEarningsDetail toReceipt(const StaffEarningsDetail& v) {
    receipt::StaffEarningsDetail r;
    r.staffId = v.staffId;
    r.staffName = rmText(v.staffName);
    for (const auto& g : v.groups) {
        receipt::StaffEarningsTicketGroup group;
        group.ticketId = g.ticketId;
        group.orderNumber = rmInt(g.orderNumber);
        group.sessionNumber = rmInt(g.sessionNumber);
        group.saleDate = rmInstant(g.saleDate);
        for (const auto& l : g.lines)
            group.lines.push_back(
                {rmText(l.serviceName), l.price, l.ratio, l.commissionRate, l.commission, l.commissionDiscount});
        group.tipShare = g.tipShare;
        group.subtotal = g.subtotal;
        for (const auto& l : g.refundLines)
            group.refundLines.push_back({rmText(l.serviceName), l.refundedAmount, l.commissionRate, l.ratio,
                                         l.reversedCommission, rmInstant(l.refundedAt)});
        // The group is not used again in this pass, so moving it spares a copy of both line lists.
        r.groups.push_back(std::move(group));
    }
    r.totalCommission = v.totalCommission;
    r.totalTips = v.totalTips;
    r.total = v.total;
    return r;
}

receipt::AttendanceRow toReceipt(const AttendanceRow& v) {
    return {v.staffId, rmText(v.staffName), rmInt(v.totalMinutes), rmInt(v.shiftCount)};
}

receipt::LaborCostRow toReceipt(const LaborCostRow& v) {
    return {v.staffId,    rmText(v.staffName), rmInt(v.minutes), v.hourlyRate, v.timeCost,
            v.commission, v.totalCost,         v.revenue,        v.margin};
}

// The three lists are independent of each other and keep the order they arrive in, so any ranking
// has to be done before this call. Their rows are filled by position.
receipt::SalesDetail toReceipt(const SalesDetail& v) {
    receipt::SalesDetail r;
    for (const auto& s : v.services)
        r.services.push_back({s.serviceId, rmText(s.name), rmInt(s.count), s.revenue, s.fraction, s.inclAdjustments});
    for (const auto& p : v.products)
        r.products.push_back({p.productId, rmText(p.name), rmInt(p.qtySold), p.revenue, p.cost, p.margin, p.marginRate,
                              p.inclAdjustments});
    for (const auto& c : v.categories)
        r.categories.push_back({c.categoryId, rmText(c.name), rmText(c.type), rmInt(c.itemCount), c.revenue, c.fraction,
                                c.inclAdjustments});
    r.productsMissingCost = rmInt(v.productsMissingCost);
    return r;
}

receipt::DiscountSummary toReceipt(const DiscountSummary& v) {
    return {v.totalDiscount, v.manualDiscount, v.couponDiscount, v.cashDiscount, rmInt(v.ticketsWithDiscount)};
}

receipt::GiftCardSummary toReceipt(const GiftCardSummary& v) {
    receipt::GiftCardSummary r;
    r.issuedAmount = v.issuedAmount;
    r.redeemedAmount = v.redeemedAmount;
    r.adjustAmount = v.adjustAmount;
    r.txnCount = rmInt(v.txnCount);
    r.outstandingBalance = v.outstandingBalance;
    r.activeCardCount = rmInt(v.activeCardCount);
    for (const auto& t : v.topCards)
        r.topCards.push_back(
            {t.id, rmText(t.code), t.currentBalance, rmInt(t.periodTxnCount), t.periodNetChange, t.isActive});
    r.purchaseRefundedAmount = v.purchaseRefundedAmount;
    r.promoBonusClawbackAmount = v.promoBonusClawbackAmount;
    // Without e-gift figures in the source, r.egift is left as constructed. When they are present,
    // the five cent amounts go in by position and must match the member order of
    // receipt::EgiftReportSummary.
    if (v.egift)
        r.egift = receipt::EgiftReportSummary{v.egift->redeemedCents, v.egift->returnedCents, v.egift->pendingCents,
                                              v.egift->failedCents, v.egift->paidOutCashCents};
    return r;
}

receipt::LoyaltySummary toReceipt(const LoyaltySummary& v) {
    return {rmInt(v.earnedPoints), rmInt(v.redeemedPoints), v.redeemedValue, rmInt(v.activeMembers)};
}

receipt::CustomerAnalytics toReceipt(const CustomerAnalytics& v) {
    // Both top lists share one row type, so one lambda converts them. A customer without a last
    // visit keeps none; converting a 0 instead would print a date around the start of 1970.
    auto rows = [](const std::vector<CustomerTopRow>& list) {
        std::vector<receipt::CustomerTopRow> out;
        for (const auto& r : list)
            out.push_back({r.id, rmText(r.name), rmInt(r.visitCount), r.spend,
                           r.lastVisitAt ? std::optional<QDateTime>(rmInstant(*r.lastVisitAt)) : std::nullopt});
        return out;
    };
    return {rmInt(v.newCount), rmInt(v.activeCount), rmInt(v.returningCount), rmInt(v.visitedCount), rows(v.periodTop),
            rows(v.ltvTop)};
}

receipt::AppointmentStats toReceipt(const AppointmentStats& v) {
    return {rmInt(v.scheduled), rmInt(v.checkedIn), rmInt(v.completed), rmInt(v.cancelled), rmInt(v.noShow),
            rmInt(v.total),     v.cancelRate,       v.noShowRate,       v.completionRate};
}

receipt::ResourceUtilizationRow toReceipt(const ResourceUtilizationRow& v) {
    return {v.id,
            rmText(v.name),
            rmText(v.type),
            rmInt(v.capacity),
            rmInt(v.bookedMinutes),
            rmInt(v.bookingCount),
            v.utilizationPct};
}

receipt::VoidedTicketsSummary toReceipt(const VoidedTicketsSummary& v) {
    receipt::VoidedTicketsSummary r;
    r.count = rmInt(v.count);
    r.totalAmount = v.totalAmount;
    for (const auto& t : v.tickets)
        r.tickets.push_back({t.id, rmInt(t.orderNumber), rmInstant(t.voidedAt), t.amount, rmText(t.reason),
                             rmText(t.customerName), rmInt(t.sessionNumber)});
    return r;
}

// Builds on the overloads above: revenue goes through its own toReceipt, the payment and staff
// lists row by row through toReceiptRows. The cash figures are copied as they stand, so the
// variance is not worked out again from the expected and counted cash.
receipt::SessionZReport toReceipt(const SessionZReport& v) {
    receipt::SessionZReport r;
    r.openedAt = rmInstant(v.openedAt);
    // Without a closing time r.closedAt is left as constructed, so no made-up time reaches the
    // receipt.
    if (v.closedAt)
        r.closedAt = rmInstant(*v.closedAt);
    r.revenue = toReceipt(v.revenue);
    r.paymentMethods = toReceiptRows(v.paymentMethods);
    r.staffEarnings = toReceiptRows(v.staffEarnings);
    r.startingFloat = v.startingFloat;
    r.expectedCash = v.expectedCash;
    r.countedCash = v.countedCash;
    r.cashVariance = v.cashVariance;
    r.cashPaidIn = v.cashPaidIn;
    r.cashPaidOut = v.cashPaidOut;
    r.vouchersSoldCount = rmInt(v.vouchersSoldCount);
    r.vouchersSoldAmount = v.vouchersSoldAmount;
    r.vouchersRedeemedCount = rmInt(v.vouchersRedeemedCount);
    // Filled by position: the count of sales, their cents, then the count of other charges. Only
    // the two counts are narrowed to int.
    r.unbooked = {rmInt(v.unbooked.unbookedCardSalesCount), v.unbooked.unbookedCardSalesCents,
                  rmInt(v.unbooked.unbookedCardOtherCount)};
    return r;
}

} // namespace glimmerpad::reports
