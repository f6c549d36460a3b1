#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::boot {

// What start-up starts for the stored role.
enum class RoleStart {
    primary,           // serves the local API and runs the primary's background work
    secondary,         // the LAN workers of a device that talks to a primary
    emergencyBuffer,   // a secondary's LAN workers, then the write buffer aimed at the known primary
    none,              // a role value this program does not know: no role work at all
};

// From the stored "device_role" and "primary_device_ip": a device that never chose a role is a
// primary, and so is an emergency buffer that knows no usable primary address.
RoleStart roleStartFor(const std::optional<std::string>& role, const std::optional<std::string>& primaryAddress);
const char* roleStartName(RoleStart start);

// The cloud tick's period from the app setting "cloud_sync_interval_seconds": whole seconds;
// missing, unreadable, zero or below gives 30 s, and no value gives less than 10 s.
std::int64_t cloudSyncIntervalSeconds(const std::optional<std::string>& setting);

} // namespace glimmerpad::boot
