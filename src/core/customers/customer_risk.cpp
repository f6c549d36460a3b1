/*
 * Grades attendance in one pass over a customer's appointments: computeCustomerRisk counts the
 * recent misses and sets a level from them, which riskLevelName turns into text.
 */
#include "core/customers/customer_risk.h"

namespace glimmerpad::network {

const char* riskLevelName(RiskLevel level) {
    switch (level) {
    case RiskLevel::high:
        return "high";
    case RiskLevel::medium:
        return "medium";
    case RiskLevel::low:
        break;
    }
    return "low";
}

CustomerRisk computeCustomerRisk(const std::vector<ApptHistoryRow>& rows, std::int64_t nowSeconds) {
    constexpr std::int64_t kWindowSeconds = 2'592'000; // 30 days
    CustomerRisk risk;
    for (const auto& row : rows) {
        // With nowSeconds = 3,000,000 the limit is 408,000, and 408,001 is the first second
        // counted.
        if (row.scheduledAtSeconds <= nowSeconds - kWindowSeconds)
            continue;
        if (row.status == "no_show")
            ++risk.noShowCount;
        else if (row.status == "cancelled" && row.lateCancel)
            ++risk.lateCancelCount;
    }
    // The two counts are not added together: one no-show with two late cancellations stays medium.
    if (risk.noShowCount > 1 || risk.lateCancelCount >= 3)
        risk.level = RiskLevel::high;
    else if (risk.noShowCount > 0 || risk.lateCancelCount > 0)
        risk.level = RiskLevel::medium;
    return risk;
}

} // namespace glimmerpad::network
