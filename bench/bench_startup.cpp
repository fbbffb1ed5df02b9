// Start-up time of the main program: from starting QuorvaneV5 to the end of its first idle
// call with the main frame on the screen (the program's --exit-after-first-idle flag), on a
// virtual display of its own when there is none, against the same of a minimal wx program with
// a menu bar, a tool bar, a status bar and a tree (startup_reference, beside it), the two
// started in turn in each round (wall clock, and the processor time of each child). Goals: the
// median within 1 s, and the median of the rounds' ratios within 1.5; a missed goal fails the
// program.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchDisplay.h"
#include "BenchGoal.h"
#include "BenchRatio.h"

int main(int argc, char** argv) {
    const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string program = (folder / "QuorvaneV5").string();
    bench::VirtualDisplay display;
    if (!display.Ok()) {
        std::printf("bench_startup: no display and Xvfb could not be started\n");
        return 1;
    }
    char settings[] = "/tmp/qv-bench-startup-XXXXXX";
    if (!mkdtemp(settings)) return 1;
    setenv("QV_SETTINGS_DIR", settings, 1);

    // The two programs in turn, so that both see the same machine.
    const std::string reference = (folder / "startup_reference").string();
    std::vector<double> times;
    bench::RoundRatios wall("bench_startup: start-up to first idle over the minimal wx program's (wall clock)");
    bench::RoundRatios processor("bench_startup: start-up to first idle over the minimal wx program's (processor)");
    bool failed = false;
    // The wall-clock time of one run; cpu: the child's processor time (user and system).
    auto run = [&](const std::string& path, const std::vector<std::string>& args, double& cpu) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> all{path};
        all.insert(all.end(), args.begin(), args.end());
        const pid_t pid = bench::Spawn(all);
        int status = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            failed = true;
            return 0.0;
        }
        cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 16;
    for (int round = 0; round < rounds && !failed; ++round) {
        double cpu = 0, referenceCpu = 0;
        const double ms = run(program, {"--exit-after-first-idle"}, cpu);
        const double referenceMs = run(reference, {}, referenceCpu);
        if (round > 0) {  // the first round warms the caches
            times.push_back(ms);
            wall.Add(ms, referenceMs);
            processor.Add(cpu, referenceCpu);
        }
    }
    std::filesystem::remove_all(settings);
    if (failed || times.empty()) {
        std::printf("bench_startup: the program or the reference did not start and end cleanly\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("bench_startup: start-up to first idle: median %.0f ms, best %.0f ms, worst %.0f ms over %zu runs\n",
                median, times.front(), times.back(), times.size());
    wall.Print();
    processor.Print();
    Goals().AtMost("bench_startup: start-up to first idle, median", median, 1000, " ms");
    bench::RatioAtMost(
        "bench_startup: start-up over the minimal wx program's (wall clock, median of the rounds' ratios)",
        wall.Figure(), 1.5);
    return Goals().Status();
}
