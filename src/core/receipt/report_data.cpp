#include "core/receipt/report_data.h"

#include "core/utils/money_format.h"

namespace glimmerpad::receipt {

namespace {
double roundedToCents(double dollars) {
    return double(utils::dollarsToCents(dollars)) / 100.0;
}
} // namespace

double StaffEarningsRow::totalSales() const {
    return roundedToCents(revenue + productRevenue + packageRevenue);
}

double StaffEarningsRow::totalCommission() const {
    return roundedToCents(commission + productCommission + packageCommission);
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
