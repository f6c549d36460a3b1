#pragma once

#include <cstdint>
#include <string>

namespace glimmerpad::network {

// The port every device of a store serves its API on and reaches the primary on: a setting of the
// program (GLIMMERPAD_API_PORT), this unless changed.
inline constexpr std::uint16_t kDefaultApiPort = 8080;

// "https://<address>:<port>": the base address of a device's API. The one place such an address is
// written; callers pass the configured port, never a number of their own.
inline std::string apiBaseUrl(const std::string& address, std::uint16_t port) {
    return "https://" + address + ":" + std::to_string(port);
}

} // namespace glimmerpad::network
