#pragma once

#include <chrono>
#include <functional>

namespace glimmerpad::network {

// The server's source of the current instant; tests hand in a clock they move by hand.
using Clock = std::function<std::chrono::system_clock::time_point()>;
inline Clock systemClock() { return [] { return std::chrono::system_clock::now(); }; }

} // namespace glimmerpad::network
