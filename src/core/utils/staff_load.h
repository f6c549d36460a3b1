#pragma once

// How much work a staff member has taken on, as the turn sheet counts it: each service its length in
// half-turns of the store's load unit, rounded up, and at least half a turn.

#include <QString>

#include <cstdint>

namespace glimmerpad::utils {

// max(1, ceil(2 * minutes / unit)) half-turns; `unit` is 5 to 480.
std::int64_t staffLoadHalves(std::int64_t minutes, std::int64_t unit);

// The load rounded to one decimal (half away from zero): 2 for 2.0, 1.5, 1.3 for 1.25, 0 for 0.04.
QString formatStaffLoad(double load);

} // namespace glimmerpad::utils
