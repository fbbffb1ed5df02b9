// The main of the Google Benchmark programs: as the library's own, but a benchmark that
// reported an error (a wrong result, a failed generation) makes the program fail, and one
// that missed its goal (BenchGoal.h) too.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchGoal.h"

namespace {

class FailingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) failed = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FailingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.failed) std::fprintf(stderr, "%s: a benchmark reported an error\n", argv[0]);
    if (Goals().AnyMissed()) std::fprintf(stderr, "%s: a goal was missed\n", argv[0]);
    return Goals().Status(reporter.failed);
}
