/*
 * Turns service minutes into whole half-turns with integer arithmetic, and prints loads with at
 * most one decimal.
 */
#include "core/utils/staff_load.h"

#include <algorithm>
#include <cmath>

namespace glimmerpad::utils {

std::int64_t staffLoadHalves(std::int64_t minutes, std::int64_t unit) {
    if (unit <= 0)
        return 1;
    // Adding unit - 1 rounds the division up: 65 minutes at unit 60 give (130 + 59) / 60 = 3.
    return std::max<std::int64_t>(1, (2 * minutes + unit - 1) / unit);
}

QString formatStaffLoad(double load) {
    const double tenths = std::round(load * 10.0); // std::round rounds half away from zero
    const auto whole = static_cast<long long>(tenths);
    if (whole % 10 == 0)
        return QString::number(whole / 10);
    return QString::number(tenths / 10.0, 'f', 1);
}

} // namespace glimmerpad::utils
