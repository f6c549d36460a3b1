#pragma once

#include "core/network/router.h"

#include <functional>
#include <string>

namespace glimmerpad::network {

// SHA-256 (64 lower-case hex digits) of the canonical compact JSON {"input","method","path"}:
// keys sorted, so two bodies equal up to key order hash alike; 2 and 2.0 differ.
std::string commandHash(const std::string& method, const std::string& path, const nlohmann::json& input);
// The input object of a request body: the object itself, or {} for anything else.
nlohmann::json commandInput(const std::string& body);

// Calls `syncNow` (without waiting) after an answer below 400.
AsyncHandler synced(AsyncHandler handler, std::function<void()> syncNow);

} // namespace glimmerpad::network
