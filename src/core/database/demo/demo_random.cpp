#include "core/database/demo/demo_random.h"

#include <stdexcept>

namespace glimmerpad::db {

DemoRandom DemoRandom::unseeded() {
    std::random_device device;
    return DemoRandom((static_cast<std::uint64_t>(device()) << 32) ^ device());
}

int DemoRandom::nextInt(int n) {
    if (n < 1)
        throw std::invalid_argument("DemoRandom::nextInt needs a bound of at least 1");
    // The high half of a 64 × 32-bit product: uniform to within 2^-32, and the same on every platform
    // (the standard distributions are not).
    const unsigned __int128 product = static_cast<unsigned __int128>(engine_()) * static_cast<unsigned>(n);
    return static_cast<int>(product >> 64);
}

double DemoRandom::nextDouble() {
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

} // namespace glimmerpad::db
