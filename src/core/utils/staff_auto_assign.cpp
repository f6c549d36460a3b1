/*
 * Chooses one staff member for a service in a single pass over the candidates, keeping the best
 * eligible one seen so far.
 */
#include "core/utils/staff_auto_assign.h"

#include <tuple>

namespace glimmerpad::utils {

std::optional<std::int64_t> pickStaffForService(const QSet<std::int64_t>& excluded,
                                                const std::vector<StaffCandidate>& candidates,
                                                std::int64_t categoryId, const QSet<std::int64_t>& onDuty) {
    const StaffCandidate* best = nullptr;
    for (const auto& c : candidates) {
        const bool eligible = c.providesServices &&
                              (c.serviceCategoryIds.isEmpty() || c.serviceCategoryIds.contains(categoryId)) &&
                              onDuty.contains(c.staffId) && !excluded.contains(c.staffId);
        if (!eligible) {
            continue;
        }
        // Tuples compare field by field, so a later field counts only on a tie: at equal revenue,
        // 2 lines with id 9 beat 3 lines with id 7.
        if (best == nullptr || std::tie(c.sessionRevenue, c.lineCount, c.staffId) <
                                   std::tie(best->sessionRevenue, best->lineCount, best->staffId)) {
            best = &c;
        }
    }
    return best ? std::optional(best->staffId) : std::nullopt;
}

} // namespace glimmerpad::utils
