#pragma once

// A customer's attendance risk: no-shows and cancellations of the last 30 days, and everything
// booked later. Pure.

#include <cstdint>
#include <string>
#include <vector>

namespace glimmerpad::network {

struct ApptHistoryRow {
    std::int64_t scheduledAtSeconds = 0;
    std::string status;
    bool lateCancel = false;
};

enum class RiskLevel { low, medium, high };
const char* riskLevelName(RiskLevel level);

struct CustomerRisk {
    std::int64_t noShowCount = 0;
    std::int64_t lateCancelCount = 0;
    RiskLevel level = RiskLevel::low;
};

// Counts the rows scheduled strictly after 30 days before `nowSeconds`: high with more than one
// no-show or three late cancellations, medium with any, else low.
CustomerRisk computeCustomerRisk(const std::vector<ApptHistoryRow>& rows, std::int64_t nowSeconds);

} // namespace glimmerpad::network
