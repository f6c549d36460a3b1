#pragma once

#include <QSet>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::utils {

// One staff member considered for automatic assignment.
struct StaffCandidate {
    std::int64_t staffId = 0;
    bool providesServices = true;
    QSet<std::int64_t> serviceCategoryIds; // empty: every category
    double sessionRevenue = 0;             // dollars assigned in the current business session
    std::int64_t lineCount = 0;            // lines assigned in it
};

// The eligible member with the least session revenue, then the fewest lines, then the lowest id; none
// when nobody is eligible (provides services, takes the category, on duty and not excluded).
std::optional<std::int64_t> pickStaffForService(const QSet<std::int64_t>& excluded,
                                                const std::vector<StaffCandidate>& candidates,
                                                std::int64_t categoryId, const QSet<std::int64_t>& onDuty);

} // namespace glimmerpad::utils
