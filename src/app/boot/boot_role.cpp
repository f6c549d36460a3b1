/*
 * Turns stored settings text into the role start-up acts on and the cloud tick's period, with a
 * defined answer for missing or unusable input.
 */
#include "app/boot/boot_role.h"

#include "core/device/device_role.h"

#include <algorithm>
#include <charconv>

namespace glimmerpad::boot {

RoleStart roleStartFor(const std::optional<std::string>& role, const std::optional<std::string>& primaryAddress) {
    const std::optional<std::string> resolved = device::resolveBootRoleString(role, primaryAddress);
    if (!resolved || *resolved == "primary")
        return RoleStart::primary;
    if (*resolved == "secondary")
        return RoleStart::secondary;
    if (*resolved == "emergencyBuffer")
        return RoleStart::emergencyBuffer;
    // A resolved role that matches none of the names above exactly ends here, not as a primary.
    return RoleStart::none;
}

const char* roleStartName(RoleStart start) {
    switch (start) {
    case RoleStart::primary: return "primary";
    case RoleStart::secondary: return "secondary";
    case RoleStart::emergencyBuffer: return "emergencyBuffer";
    case RoleStart::none: return "none";
    }
    return "none";
}

std::int64_t cloudSyncIntervalSeconds(const std::optional<std::string>& setting) {
    constexpr std::int64_t fallback = 30;
    constexpr std::int64_t floor = 10;
    if (!setting)
        return fallback;
    std::int64_t value = 0;
    const char* begin = setting->data();
    const char* end = begin + setting->size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // from_chars stops at the first character it cannot use, so without the ptr test "45s" would
    // pass as 45. Overflow is reported through ec.
    if (ec != std::errc() || ptr != end || value <= 0)
        return fallback;
    // "5" is raised to 10 and "45" stays 45, while "0" has already become 30.
    return std::max(value, floor);
}

} // namespace glimmerpad::boot
