#include "core/reports/receipt_mapping.h"

namespace glimmerpad::reports {

namespace {

QString rmText(const std::string& text) {
    return QString::fromStdString(text);
}
std::optional<QString> rmText(const std::optional<std::string>& text) {
    return text ? std::optional<QString>(rmText(*text)) : std::nullopt;
}
std::optional<double> rmDollars(const std::optional<Money>& m) {
    return m ? std::optional<double>(m->dollars()) : std::nullopt;
}
QDateTime rmInstant(InstantMs at) {
    return QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime);
}
int rmInt(std::int64_t v) {
    return static_cast<int>(v);
}
std::optional<int> rmInt(const std::optional<std::int64_t>& v) {
    return v ? std::optional<int>(rmInt(*v)) : std::nullopt;
}

} // namespace

receipt::RevenueSummary toReceipt(const RevenueSummary& v) {
    receipt::RevenueSummary r;
    r.grossSales = v.grossSales.dollars();
    r.discounts = v.discounts.dollars();
    r.netSales = v.netSales.dollars();
    r.tax = v.tax.dollars();
    r.surcharge = v.surcharge.dollars();
    r.cashDiscount = v.cashDiscount.dollars();
    r.tips = v.tips.dollars();
    r.totalCollected = v.totalCollected.dollars();
    r.giftCardSales = v.giftCardSales.dollars();
    r.ticketCount = rmInt(v.ticketCount);
    r.avgTicket = v.avgTicket.dollars();
    r.refundsInPeriod = v.refundsInPeriod.dollars();
    r.exchangeNetInPeriod = v.exchangeNetInPeriod.dollars();
    r.netRevenue = v.netRevenue.dollars();
    r.packageSales = v.packageSales.dollars();
    r.packageRedeemedRevenue = v.packageRedeemedRevenue.dollars();
    r.voucherRedeemedRevenue = v.voucherRedeemedRevenue.dollars();
    r.pointsRedeemedValue = v.pointsRedeemedValue.dollars();
    r.forfeitedDepositIncome = v.forfeitedDepositIncome.dollars();
    r.vouchersSoldCount = rmInt(v.vouchersSoldCount);
    r.vouchersSoldAmount = v.vouchersSoldAmount.dollars();
    r.vouchersRedeemedCount = rmInt(v.vouchersRedeemedCount);
    r.vouchersRefundedCount = rmInt(v.vouchersRefundedCount);
    r.vouchersRefundedAmount = v.vouchersRefundedAmount.dollars();
    return r;
}

receipt::PaymentMethodRow toReceipt(const PaymentMethodRow& v) {
    return {rmText(v.method),         rmInt(v.count),        v.amount.dollars(), v.fraction,
            v.refundsAmount.dollars(), rmInt(v.refundsCount), v.netAmount.dollars()};
}

receipt::StaffEarningsRow toReceipt(const StaffEarningsRow& v) {
    receipt::StaffEarningsRow r;
    r.staffId = v.staffId;
    r.staffName = rmText(v.staffName);
    r.services = rmInt(v.services);
    r.revenue = v.revenue.dollars();
    r.commission = v.commission.dollars();
    r.tips = v.tips.dollars();
    r.total = v.total.dollars();
    r.salesCommission = v.salesCommission.dollars();
    r.refundedCommission = v.refundedCommission.dollars();
    r.productRevenue = v.productRevenue.dollars();
    r.productCommission = v.productCommission.dollars();
    r.productSalesCommission = v.productSalesCommission.dollars();
    r.productRefundedCommission = v.productRefundedCommission.dollars();
    r.packageRevenue = v.packageRevenue.dollars();
    r.packageCommission = v.packageCommission.dollars();
    r.packageSalesCommission = v.packageSalesCommission.dollars();
    r.packageRefundedCommission = v.packageRefundedCommission.dollars();
    return r;
}

receipt::StaffEarningsDetail toReceipt(const StaffEarningsDetail& v) {
    receipt::StaffEarningsDetail r;
    r.staffId = v.staffId;
    r.staffName = rmText(v.staffName);
    for (const auto& g : v.groups) {
        receipt::StaffEarningsTicketGroup group;
        group.ticketId = g.ticketId;
        group.orderNumber = rmInt(g.orderNumber);
        group.saleDate = rmInstant(g.saleDate);
        for (const auto& l : g.lines)
            group.lines.push_back({rmText(l.serviceName), l.price.dollars(), l.ratio, l.commissionRate,
                                   l.commission.dollars(), l.commissionDiscount.dollars()});
        group.tipShare = g.tipShare.dollars();
        group.subtotal = g.subtotal.dollars();
        for (const auto& l : g.refundLines)
            group.refundLines.push_back({rmText(l.serviceName), l.refundedAmount.dollars(), l.commissionRate, l.ratio,
                                         l.reversedCommission.dollars(), rmInstant(l.refundedAt)});
        r.groups.push_back(std::move(group));
    }
    r.totalCommission = v.totalCommission.dollars();
    r.totalTips = v.totalTips.dollars();
    r.total = v.total.dollars();
    return r;
}

receipt::AttendanceRow toReceipt(const AttendanceRow& v) {
    return {v.staffId, rmText(v.staffName), rmInt(v.totalMinutes), rmInt(v.shiftCount)};
}

receipt::LaborCostRow toReceipt(const LaborCostRow& v) {
    return {v.staffId,
            rmText(v.staffName),
            rmInt(v.minutes),
            v.hourlyRate.dollars(),
            v.timeCost.dollars(),
            v.commission.dollars(),
            v.totalCost.dollars(),
            v.revenue.dollars(),
            v.margin.dollars()};
}

receipt::SalesDetail toReceipt(const SalesDetail& v) {
    receipt::SalesDetail r;
    for (const auto& s : v.services)
        r.services.push_back({s.serviceId, rmText(s.name), rmInt(s.count), s.revenue.dollars(), s.fraction,
                              s.inclAdjustments});
    for (const auto& p : v.products)
        r.products.push_back({p.productId, rmText(p.name), rmInt(p.qtySold), p.revenue.dollars(), rmDollars(p.cost),
                              rmDollars(p.margin), p.marginRate, p.inclAdjustments});
    for (const auto& c : v.categories)
        r.categories.push_back({c.categoryId, rmText(c.name), rmText(c.type), rmInt(c.itemCount), c.revenue.dollars(),
                                c.fraction, c.inclAdjustments});
    r.productsMissingCost = rmInt(v.productsMissingCost);
    return r;
}

receipt::DiscountSummary toReceipt(const DiscountSummary& v) {
    return {v.totalDiscount.dollars(), v.manualDiscount.dollars(), v.couponDiscount.dollars(), v.cashDiscount.dollars(),
            rmInt(v.ticketsWithDiscount)};
}

receipt::GiftCardSummary toReceipt(const GiftCardSummary& v) {
    receipt::GiftCardSummary r;
    r.issuedAmount = v.issuedAmount.dollars();
    r.redeemedAmount = v.redeemedAmount.dollars();
    r.adjustAmount = v.adjustAmount.dollars();
    r.txnCount = rmInt(v.txnCount);
    r.outstandingBalance = v.outstandingBalance.dollars();
    r.activeCardCount = rmInt(v.activeCardCount);
    for (const auto& t : v.topCards)
        r.topCards.push_back({t.id, rmText(t.code), t.currentBalance.dollars(), rmInt(t.periodTxnCount),
                              t.periodNetChange.dollars(), t.isActive});
    r.purchaseRefundedAmount = v.purchaseRefundedAmount.dollars();
    r.promoBonusClawbackAmount = v.promoBonusClawbackAmount.dollars();
    if (v.egift)
        r.egift = receipt::EgiftReportSummary{v.egift->redeemedCents, v.egift->returnedCents, v.egift->pendingCents,
                                              v.egift->failedCents, v.egift->paidOutCashCents};
    return r;
}

receipt::LoyaltySummary toReceipt(const LoyaltySummary& v) {
    return {rmInt(v.earnedPoints), rmInt(v.redeemedPoints), v.redeemedValue.dollars(), rmInt(v.activeMembers)};
}

receipt::CustomerAnalytics toReceipt(const CustomerAnalytics& v) {
    auto rows = [](const std::vector<CustomerTopRow>& list) {
        std::vector<receipt::CustomerTopRow> out;
        for (const auto& r : list)
            out.push_back({r.id, rmText(r.name), rmInt(r.visitCount), r.spend.dollars(),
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
    r.totalAmount = v.totalAmount.dollars();
    for (const auto& t : v.tickets)
        r.tickets.push_back({t.id, rmInt(t.orderNumber), rmInstant(t.voidedAt), t.amount.dollars(), rmText(t.reason),
                             rmText(t.customerName)});
    return r;
}

receipt::SessionZReport toReceipt(const SessionZReport& v) {
    receipt::SessionZReport r;
    r.openedAt = rmInstant(v.openedAt);
    if (v.closedAt)
        r.closedAt = rmInstant(*v.closedAt);
    r.revenue = toReceipt(v.revenue);
    r.paymentMethods = toReceiptRows(v.paymentMethods);
    r.staffEarnings = toReceiptRows(v.staffEarnings);
    r.startingFloat = rmDollars(v.startingFloat);
    r.expectedCash = v.expectedCash.dollars();
    r.countedCash = rmDollars(v.countedCash);
    r.cashVariance = rmDollars(v.cashVariance);
    r.cashPaidIn = v.cashPaidIn.dollars();
    r.cashPaidOut = v.cashPaidOut.dollars();
    r.vouchersSoldCount = rmInt(v.vouchersSoldCount);
    r.vouchersSoldAmount = v.vouchersSoldAmount.dollars();
    r.vouchersRedeemedCount = rmInt(v.vouchersRedeemedCount);
    r.unbooked = {rmInt(v.unbooked.unbookedCardSalesCount), v.unbooked.unbookedCardSalesCents,
                  rmInt(v.unbooked.unbookedCardOtherCount)};
    return r;
}

} // namespace glimmerpad::reports
