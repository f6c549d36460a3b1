#pragma once

// The random source of the demonstration data set: integer draws in [0, n), real draws in [0, 1),
// coin flips and shuffles. A seeded source gives the same store every time (tests, benchmarks); the
// program uses an unseeded one, so every demonstration store differs.

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace glimmerpad::db {

class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : engine_(seed) {}
    // Seeded from the system's entropy source.
    static DemoRandom unseeded();

    // An integer in [0, n); n must be at least 1.
    int nextInt(int n);
    // A real number in [0, 1).
    double nextDouble();
    // A fair coin: true or false at equal chance.
    bool nextBool() { return nextInt(2) == 0; }
    // A whole number from a to b, both included.
    int uniform(int a, int b) { return a + nextInt(b - a + 1); }
    // True with probability p.
    bool chance(double p) { return nextDouble() < p; }

    template <class T> const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(nextInt(static_cast<int>(items.size())))];
    }
    // A uniform permutation of the items.
    template <class T> std::vector<T> shuffled(std::vector<T> items) {
        for (std::size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[static_cast<std::size_t>(nextInt(static_cast<int>(i)))]);
        return items;
    }

private:
    std::mt19937_64 engine_;
};

} // namespace glimmerpad::db
