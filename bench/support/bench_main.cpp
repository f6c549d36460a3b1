// The main of every benchmark program. It owns the program's one application object (a
// QGuiApplication in programs built with GLIMMERPAD_BENCH_GUI, else a QCoreApplication) for the
// whole run and destroys it before main returns: left to the exit handlers, an application object
// goes after the statics of the libraries it still reaches (Qt Quick Controls' theme among them).
// The program fails when a case reports an error, when no case ran, or, in a smoke run, when a case
// ran more than once. A case counts as run when its runs or only their aggregates are reported
// (--benchmark_report_aggregates_only hands the reporter the aggregates alone).

#include "support/smoke.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QtGlobal>

#ifdef GLIMMERPAD_BENCH_GUI
#include <QGuiApplication>
using BenchApplication = QGuiApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif

#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::bench {

bool smokeRun() {
    static const bool smoke = qEnvironmentVariableIntValue("GLIMMERPAD_BENCH_SMOKE") == 1;
    return smoke;
}

namespace {

// The console's report, and a list of the cases that failed.
class CaseWatch : public benchmark::ConsoleReporter {
public:
    CaseWatch() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            ran_.insert({run.family_index, run.per_family_instance_index});
            if (run.run_type != Run::RT_Iteration)
                continue;
            if (run.error_occurred)
                failures_.push_back(run.benchmark_name() + ": " + run.error_message);
            else if (smokeRun() && run.iterations != 1)
                failures_.push_back(run.benchmark_name() + ": ran " + std::to_string(run.iterations)
                                    + " iterations in a smoke run (name its count with bench::runs)");
        }
        ConsoleReporter::ReportRuns(reports);
    }

    // Tells what failed; true when the run may pass.
    bool verdict() const {
        for (const std::string& f : failures_)
            std::cerr << "benchmark failed: " << f << '\n';
        if (ran_.empty())
            std::cerr << "no benchmark ran\n";
        std::cerr << (smokeRun() ? "smoke run: " : "") << ran_.size() << " ran, " << failures_.size() << " failed"
                  << std::endl;
        return !ran_.empty() && failures_.empty();
    }

private:
    std::set<std::pair<std::int64_t, std::int64_t>> ran_; // (family, instance) of every case reported
    std::vector<std::string> failures_;
};

} // namespace
} // namespace glimmerpad::bench

int main(int argc, char** argv) {
    using glimmerpad::bench::smokeRun;
#ifdef GLIMMERPAD_BENCH_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
#endif
    // A benchmark never talks to the desktop.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "");
    // A smoke run makes its small stores afresh in a folder of its own, never in the measuring runs'
    // cache, and several programs may make theirs at once.
    std::unique_ptr<QTemporaryDir> smokeCache;
    if (smokeRun() && qEnvironmentVariableIsEmpty("GLIMMERPAD_BENCH_CACHE")) {
        smokeCache = std::make_unique<QTemporaryDir>();
        qputenv("GLIMMERPAD_BENCH_CACHE", smokeCache->path().toUtf8());
    }

    // In a smoke run a case without a count of its own runs once; a flag given on the command line
    // still wins, as it comes later.
    std::string once = "--benchmark_min_time=0";
    std::vector<char*> args(argv, argv + argc);
    if (smokeRun())
        args.insert(args.begin() + 1, once.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    bool passed = false;
    {
        BenchApplication app(count, args.data());
        glimmerpad::bench::CaseWatch watch;
        benchmark::RunSpecifiedBenchmarks(&watch);
        passed = watch.verdict();
    }
    benchmark::Shutdown();
    return passed ? 0 : 1;
}
