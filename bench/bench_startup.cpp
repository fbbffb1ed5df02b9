// Start-up time of the main program: from starting QuorvaneV5 to the end of its first idle
// call with the main frame on the screen (the program's --exit-after-first-idle flag), on a
// virtual display of its own when there is none. Goal: the median within 1 s; a missed goal
// fails the program.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchGoal.h"
#include "BenchProgram.h"

using bench::Spawn;
using bench::StartXvfb;

int main(int argc, char** argv) {
    const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string program = (folder / "QuorvaneV5").string();
    pid_t xvfb = -1;
    if (!getenv("DISPLAY")) {
        const int display = StartXvfb(xvfb);
        if (display < 0) {
            std::printf("bench_startup: no display and Xvfb could not be started\n");
            return 1;
        }
        setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    }
    char settings[] = "/tmp/qv-bench-startup-XXXXXX";
    if (!mkdtemp(settings)) return 1;
    setenv("QV_SETTINGS_DIR", settings, 1);

    std::vector<double> times;
    bool failed = false;
    for (int run = 0; run < 6; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = Spawn({program, "--exit-after-first-idle"});
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            failed = true;
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (run > 0) times.push_back(ms);  // the first run warms the caches
    }
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    std::filesystem::remove_all(settings);
    if (failed || times.empty()) {
        std::printf("bench_startup: the program did not start and end cleanly\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("start-up to first idle: median %.0f ms, best %.0f ms, worst %.0f ms over %zu runs\n",
                times[times.size() / 2], times.front(), times.back(), times.size());
    Goals().AtMost("bench_startup: start-up to first idle, median", times[times.size() / 2], 1000, " ms");
    return Goals().Status();
}
