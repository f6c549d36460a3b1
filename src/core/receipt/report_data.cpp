/*
 * Adds up staff figures across services, products and packages, and hides an e-gift summary that
 * holds nothing but zeros.
 */
#include "core/receipt/report_data.h"

namespace glimmerpad::receipt {

Money StaffEarningsRow::totalSales() const {
    return revenue + productRevenue + packageRevenue;
}

// Sales commissions and refunded commissions are not part of this sum.
Money StaffEarningsRow::totalCommission() const {
    return commission + productCommission + packageCommission;
}

std::optional<EgiftReportSummary> GiftCardSummary::shownEgift() const {
    if (!egift)
        return std::nullopt;
    const EgiftReportSummary& e = *egift;
    if (e.redeemedCents == 0 && e.returnedCents == 0 && e.pendingCents == 0 && e.failedCents == 0 && e.paidOutCashCents == 0)
        return std::nullopt;
    return egift;
}

} // namespace glimmerpad::receipt
