// A 100,000-icon project (the generated project of bench_project) opened in the running
// program, on a virtual display of its own when there is none. Its open: QuorvaneV5 started
// with the file and ended at its first idle call with the main frame on the screen
// (--exit-after-first-idle), against the same start without a file; what the file adds is set
// against the document's own open of the file in this process, timed in the same rounds. Its
// memory: the program started with the file and ended once it has settled, no idle work left
// (--exit-when-settled: the flowchart's layout done at idle time), against the same without a
// file; what the file adds to the peak resident memory over the whole run is divided by the
// icons. Goals: the open in the program within 3 times the document's own open, and under
// 1.5 KB an icon at the peak; a missed goal fails the program.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchDisplay.h"
#include "BenchDocument.h"
#include "BenchGoal.h"
#include "BenchProjectFile.h"
#include "BenchTiming.h"
#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

constexpr int kIcons = 100000;
constexpr double kOpenLimit = 3.0;
constexpr double kBytesLimit = 1536.0;

struct ProgramRun {
    bool ok = false;
    double wallMs = 0;
    double peakBytes = 0;
};

// The high-water mark of the process's resident memory (its own, from its exec on), in
// bytes; 0 when it cannot be read.
double ResidentPeak(pid_t pid) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
    std::fclose(status);
    return kb * 1024.0;
}

// The program from its start to its end after the first idle call, with the arguments. The
// peak is read from the running process: a spawned child's own maximum resident size counts
// the spawning process's memory from before the exec.
ProgramRun RunProgram(const std::string& program, const char* exitFlag, const std::vector<std::string>& args) {
    std::vector<std::string> all{program, exitFlag};
    all.insert(all.end(), args.begin(), args.end());
    ProgramRun r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = bench::Spawn(all);
    if (pid < 0) return r;
    int status = 0;
    for (;;) {
        const double peak = ResidentPeak(pid);
        if (peak > r.peakBytes) r.peakBytes = peak;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0) return r;
        usleep(2000);
    }
    r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

}  // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string program = (folder / "QuorvaneV5").string();
    const std::wstring path = plat::TempFolder() + L"bigproject.qvf";
    bench::ChipFrame frame;
    CPanelHost panel;
    {
        CBrevantoDoc doc;
        doc.SetRoles(frame.Roles());
        doc.SetPanelHost(&panel);
        if (!doc.OnNewDocument()) {
            std::printf("bench_bigproject: the new project has no chip\n");
            return 1;
        }
        bench::BuildProject(doc, kIcons);
        if (!doc.OnSaveDocument(path)) {
            std::printf("bench_bigproject: the project was not saved\n");
            return 1;
        }
    }
    bench::VirtualDisplay display;
    if (!display.Ok()) {
        std::printf("bench_bigproject: no display and Xvfb could not be started\n");
        return 1;
    }
    char settings[] = "/tmp/qv-bench-bigproject-XXXXXX";
    if (!mkdtemp(settings)) return 1;
    setenv("QV_SETTINGS_DIR", settings, 1);

    const std::string file = plat::ToUtf8(path);
    auto loaded = std::make_unique<CBrevantoDoc>();
    loaded->SetRoles(frame.Roles());
    loaded->SetPanelHost(&panel);
    const char* const firstIdle = "--exit-after-first-idle";
    const char* const settled = "--exit-when-settled";
    bool ok = RunProgram(program, firstIdle, {}).ok;  // warms the caches
    if (!ok) std::printf("bench_bigproject: the program did not start and end cleanly\n");
    ok = ok && loaded->OnOpenDocument(path);
    if (!ok) std::printf("bench_bigproject: the document did not open the project\n");
    std::vector<double> opens, empties, withFile, emptyPeaks, filePeaks;
    const double load = LoadAverage();
    for (int round = 0; round < 5 && ok; ++round) {
        const auto start = std::chrono::steady_clock::now();
        ok = loaded->OnOpenDocument(path);
        opens.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        const ProgramRun empty = RunProgram(program, firstIdle, {});
        const ProgramRun opened = RunProgram(program, firstIdle, {file});
        const ProgramRun emptySettled = RunProgram(program, settled, {});
        const ProgramRun openedSettled = RunProgram(program, settled, {file});
        const bool ran = empty.ok && opened.ok && emptySettled.ok && openedSettled.ok;
        if (!ok || !ran)
            std::printf("bench_bigproject: round %d: %s\n", round + 1,
                        !ok ? "the document did not open the project" : "the program did not end cleanly");
        ok = ok && ran;
        empties.push_back(empty.wallMs);
        withFile.push_back(opened.wallMs);
        emptyPeaks.push_back(emptySettled.peakBytes);
        filePeaks.push_back(openedSettled.peakBytes);
        std::printf(
            "bench_bigproject:   round %d: document open %.1f ms; program to first idle %.1f ms, with the file %.1f "
            "ms; settled after %.1f ms, with the file %.1f ms: peak %.1f MB, with the file %.1f MB\n",
            round + 1, opens.back(), empty.wallMs, opened.wallMs, emptySettled.wallMs, openedSettled.wallMs,
            emptySettled.peakBytes / 1048576.0, openedSettled.peakBytes / 1048576.0);
    }
    loaded.reset();
    std::filesystem::remove_all(settings);
    std::filesystem::remove(file);
    if (!ok) {
        std::printf("bench_bigproject: the program or the document did not open the project and end cleanly\n");
        return kBenchWrongResult;
    }
    const double open = Median(opens), added = Median(withFile) - Median(empties);
    const double perIcon = (Median(filePeaks) - Median(emptyPeaks)) / kIcons;
    std::printf(
        "bench_bigproject: %d icons (load average %.2f): the document opens them in %.1f ms; the program "
        "takes %.1f ms more with them (%.1f ms in all), x%.2f of the document's open\n",
        kIcons, load, open, added, Median(withFile), added / open);
    std::printf(
        "bench_bigproject: peak memory up to the settled program %.1f MB without the project, %.1f MB with it: %.0f "
        "bytes an icon\n",
        Median(emptyPeaks) / 1048576.0, Median(filePeaks) / 1048576.0, perIcon);
    Goals().AtMost("bench_bigproject: the program's open and first show of 100,000 icons over the document's open",
                   added / open, kOpenLimit);
    Goals().AtMost("bench_bigproject: peak memory an icon of the opened project, up to the settled program", perIcon,
                   kBytesLimit, " bytes");
    return Goals().Status();
}
