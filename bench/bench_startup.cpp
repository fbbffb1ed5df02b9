// Start-up time of the main program: from starting QuorvaneV5 to the end of its first idle
// call with the main frame on the screen (the program's --exit-after-first-idle flag), on a
// virtual display of its own when there is none, against the same of a minimal wx program
// (startup_reference, beside it), the two started in turn. Goals: the median within 1 s and
// within 1.5 times the reference's median; a missed goal fails the program.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
    std::vector<double> times, referenceTimes;
    bool failed = false;
    auto run = [&](const std::string& path, const std::vector<std::string>& args) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> all{path};
        all.insert(all.end(), args.begin(), args.end());
        const pid_t pid = bench::Spawn(all);
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            failed = true;
            return 0.0;
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (int round = 0; round < 8 && !failed; ++round) {
        const double ms = run(program, {"--exit-after-first-idle"});
        const double referenceMs = run(reference, {});
        if (round > 0) {  // the first round warms the caches
            times.push_back(ms);
            referenceTimes.push_back(referenceMs);
        }
    }
    std::filesystem::remove_all(settings);
    if (failed || times.empty()) {
        std::printf("bench_startup: the program or the reference did not start and end cleanly\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    std::sort(referenceTimes.begin(), referenceTimes.end());
    const double median = times[times.size() / 2], referenceMedian = referenceTimes[referenceTimes.size() / 2];
    std::printf("start-up to first idle: median %.0f ms, best %.0f ms, worst %.0f ms over %zu runs\n", median,
                times.front(), times.back(), times.size());
    std::printf("minimal wx program: median %.0f ms, best %.0f ms, worst %.0f ms; ratio of the medians %.2f\n",
                referenceMedian, referenceTimes.front(), referenceTimes.back(), median / referenceMedian);
    Goals().AtMost("bench_startup: start-up to first idle, median", median, 1000, " ms");
    Goals().AtMost("bench_startup: start-up over the minimal wx program's, medians", median / referenceMedian, 1.5);
    return Goals().Status();
}
