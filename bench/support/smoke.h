#pragma once

// Benchmarks run in two modes. Measuring (the default) runs each case on the fixture and for the
// count it names. The smoke run (GLIMMERPAD_BENCH_SMOKE=1, what ctest makes of every benchmark
// program) runs each case once on a small fixture, so that a case that no longer runs, reports an
// error or crashes fails the tests; no timing is looked at there.
//
// A case names its sizes and counts through these, at registration or when it builds its fixture:
//   BENCHMARK(BM_X)->Arg(bench::sized(100'000, 200))->Iterations(bench::runs(20));
// The benchmark programs' main refuses a smoke run in which a case ran more than once.

#include <benchmark/benchmark.h>

#include <cstdint>

namespace glimmerpad::bench {

// True in a smoke run. Read once, so it holds from the registration of the first case on.
bool smokeRun();

// A fixture's size: `full` when measuring, `small` in a smoke run.
template <class T>
inline T sized(T full, T small) {
    return smokeRun() ? small : full;
}

// An iteration count a case fixes for itself: `full` when measuring, one in a smoke run.
inline benchmark::IterationCount runs(benchmark::IterationCount full) {
    return smokeRun() ? 1 : full;
}

// The least time a case is measured for, in seconds; in a smoke run, less than any one iteration
// takes, so the case runs once.
inline double minSeconds(double full) {
    return smokeRun() ? 1e-9 : full;
}

} // namespace glimmerpad::bench
