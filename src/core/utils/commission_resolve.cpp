/*
 * Picks which side's commission settings apply to a line and computes the "tens" kind of
 * commission. The two resolve functions follow the same templates from the header and differ only
 * in their text types.
 */
#include "core/utils/commission_resolve.h"
#include "core/utils/money.h"

#include "core/utils/money_format.h"

#include <cmath>

namespace glimmerpad::utils {

ResolvedCommission resolveLineCommission(const QString& mode, std::optional<double> serviceFlat,
                                         const std::optional<QString>& serviceType, std::optional<double> staffFlat,
                                         const std::optional<QString>& staffType, double serviceRate,
                                         double staffRate) {
    // One decision governs type, rate and flat amount, so the two sides are never mixed: a missing
    // flat amount becomes 0, not the other side's value.
    const bool useService = commissionUsesService(mode);
    const std::optional<double> flat = useService ? serviceFlat : staffFlat;
    return {QString::fromLatin1(commissionTypeOf(useService ? serviceType : staffType)),
            useService ? serviceRate : staffRate, flat.value_or(0.0)};
}

StoredCommission resolveStoredLineCommission(std::string_view mode, std::optional<double> serviceFlat,
                                             std::optional<std::string_view> serviceType,
                                             std::optional<double> staffFlat, std::optional<std::string_view> staffType,
                                             double serviceRate, double staffRate) {
    const bool useService = commissionUsesService(mode);
    const std::optional<double> flat = useService ? serviceFlat : staffFlat;
    return {commissionTypeOf(useService ? serviceType : staffType), useService ? serviceRate : staffRate,
            flat.value_or(0.0)};
}

double tensCommission(double base) {
    const std::int64_t cents = Money::fromDollarsChecked(base).cents();
    if (cents < 1) {
        return 0.0;
    }
    // Integer division drops the unfinished ten: 45.99 is 4599 cents and gives 4.
    return static_cast<double>(cents / 1000);
}

double tensLineCommission(double base, double ratio) {
    // The tens are counted on the whole base before the ratio applies: 55.00 at 0.5 gives 2.50,
    // while halving the base first would give 2.
    return std::round(tensCommission(base) * ratio * 100) / 100;
}

} // namespace glimmerpad::utils
