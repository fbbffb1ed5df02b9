// The straight macro: a main macro of 10,000 calculation icons, one statement each over four
// long globals, then an icon with a breakpoint, simulated at full speed the way the program
// runs it (the run command, then idle passes with the real clock) until the run pauses there;
// against the same statements as one Lua 5.4 chunk. As the user meets it: the project is saved
// to a file, and each round starts a fresh process of this program that opens the file, gives
// the document the idle passes the program's window gives it until it asks for no more (the
// time they take is printed), and times the first start (the run command: what is left of the
// check and compile) and the first run to the breakpoint, then has a new Lua state compile
// and run the chunk. The start is set
// against Lua's compile, the run against Lua's run (processor time of the thread, medians of
// the rounds' ratios). Goals: both at least as fast as Lua; a wrong result or a missed goal
// fails the program.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "BenchDisplay.h"
#include "BenchDocument.h"
#include "BenchGoal.h"
#include "BenchRatio.h"
#include "BenchTiming.h"
#include "document/CBrevantoDoc.h"
#include "model/BVCalculationCmd.h"
#include "model/BVFlowline.h"
#include "model/VarManager.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

using bench::ChipFrame;
using bench::EmptyPanel;

constexpr int kIcons = 10000;

// Statement k of the macro, the same text in both languages.
std::string Statement(int k) {
    switch (k % 4) {
        case 0:
            return "a = a + " + std::to_string(k % 7 + 1);
        case 1:
            return "b = b + a";
        case 2:
            return "c = (b & 1023) * 2 - a";
        default:
            return "d = d + c - " + std::to_string(k % 5);
    }
}

// The values the statements leave in a, b, c, d (none leaves 32 bits).
void Expected(std::int64_t out[4]) {
    std::int64_t a = 0, b = 0, c = 0, d = 0;
    for (int k = 0; k < kIcons; ++k) {
        switch (k % 4) {
            case 0:
                a += k % 7 + 1;
                break;
            case 1:
                b += a;
                break;
            case 2:
                c = (b & 1023) * 2 - a;
                break;
            default:
                d += c - k % 5;
                break;
        }
    }
    out[0] = a, out[1] = b, out[2] = c, out[3] = d;
}

double ThreadMs() {
    return ClockMs(CLOCK_THREAD_CPUTIME_ID);
}

struct Project {
    // The macro built in memory, or (path given) the project opened from the file.
    explicit Project(const std::wstring& path = std::wstring()) {
        SetMessageBoxHook([](const std::wstring& text, UINT, UINT) {
            std::fprintf(stderr, "message: %s\n", plat::ToUtf8(text).c_str());
            return IDYES;
        });
        document.SetRoles(frame.Roles());
        document.SetPanelHost(&panel);
        if (!path.empty()) {
            opened = document.OnOpenDocument(path);
            return;
        }
        document.OnNewDocument();
        for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) document.GetVarManager().AddVariable(name, VAR_LONG, L"");
        BVFlowline* main = document.GetMacro(0);
        BVCommand* after = main->GetFirstCommand();
        for (int k = 0; k < kIcons; ++k) {
            auto* icon = new BVCalculationCmd();
            icon->AddCalculation(plat::FromUtf8(Statement(k)));
            main->InsertCommand(icon, after);
            after = icon;
        }
        auto* last = new BVCalculationCmd();
        last->AddCalculation(L"a = a");
        last->SetBreakpoint(true, 0);
        main->InsertCommand(last, after);
        if (!document.GetDevice()) std::fprintf(stderr, "the chip ATMEGA328P is not in the program folder\n");
    }
    ~Project() { SetMessageBoxHook(nullptr); }

    // One start and run to the breakpoint, each timed in processor time; false on a wrong
    // result.
    bool Run(double& startMs, double& runMs) {
        document.SetSimulationSpeed(0);
        const double t0 = ThreadMs();
        document.RunSimulation(true);
        const double t1 = ThreadMs();
        int passes = 0;
        while (document.IsSimulationRunning() && !document.IsSimulationPaused() && ++passes < 1000000)
            document.OnIdle();
        const double t2 = ThreadMs();
        startMs = t1 - t0;
        runMs = t2 - t1;
        bool ok = document.IsSimulationRunning() && document.IsSimulationPaused();
        const VarManager& g = document.GetVarManager();
        std::int64_t want[4];
        Expected(want);
        const wchar_t* names[4] = {L"a", L"b", L"c", L"d"};
        for (int v = 0; v < 4 && ok; ++v) {
            if (g.GetIntValue(names[v]) != want[v]) {
                std::fprintf(stderr, "wrong result: %s is %lld, not %lld\n", plat::ToUtf8(names[v]).c_str(),
                             static_cast<long long>(g.GetIntValue(names[v])), static_cast<long long>(want[v]));
                ok = false;
            }
        }
        document.StopSimulation();
        return ok;
    }

    ChipFrame frame;
    EmptyPanel panel;
    CBrevantoDoc document;
    bool opened = true;
};

// Lua's compile and run of the chunk in a new state; false on a wrong result.
bool RunLua(double& compileMs, double& runMs) {
    std::string chunk = "a, b, c, d = 0, 0, 0, 0\n";
    for (int k = 0; k < kIcons; ++k) chunk += Statement(k) + "\n";
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    bool ok = true;
    const double t0 = ThreadMs();
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "straight") != LUA_OK) {
        std::fprintf(stderr, "Lua: %s\n", lua_tostring(L, -1));
        lua_close(L);
        return false;
    }
    const double t1 = ThreadMs();
    ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
    const double t2 = ThreadMs();
    compileMs = t1 - t0;
    runMs = t2 - t1;
    std::int64_t want[4];
    Expected(want);
    const char* names[4] = {"a", "b", "c", "d"};
    for (int v = 0; v < 4 && ok; ++v) {
        lua_getglobal(L, names[v]);
        ok = lua_tointeger(L, -1) == want[v];
        lua_pop(L, 1);
    }
    lua_close(L);
    return ok;
}

// One round in a fresh process: opens the file, the first start and run, then Lua's; prints
// the four times on one line. Exit status 1 on a wrong result.
int ColdRound(const char* file) {
    double start = 0, run = 0, compile = 0, luaRun = 0, idleMs = 0;
    {
        Project project(plat::FromUtf8(file));
        if (!project.opened) {
            std::fprintf(stderr, "bench_straight: the project did not open\n");
            return kBenchWrongResult;
        }
        // The idle passes the program's window gives the document between the open and the
        // user's run command, until it asks for no more.
        const double idleStart = ThreadMs();
        for (int passes = 0; project.document.WantsMoreIdle() && passes < 1000000; ++passes) project.document.OnIdle();
        idleMs = ThreadMs() - idleStart;
        if (!project.Run(start, run)) return kBenchWrongResult;
    }
    if (!RunLua(compile, luaRun)) return kBenchWrongResult;
    std::printf("%.6f %.6f %.6f %.6f %.6f\n", start, run, compile, luaRun, idleMs);
    return 0;
}

// A round's figures from a fresh process of this program; false when it failed.
bool SpawnRound(const std::string& self, const std::string& file, double figures[5]) {
    char output[] = "/tmp/qv-bench-straight-XXXXXX";
    const int fd = mkstemp(output);
    if (fd < 0) return false;
    const pid_t pid = bench::Spawn({self, "--cold", file}, fd);
    int status = 0;
    const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    bool ok = false;
    if (ended) {
        char text[256] = {};
        if (lseek(fd, 0, SEEK_SET) == 0 && read(fd, text, sizeof text - 1) > 0)
            ok = std::sscanf(text, "%lf %lf %lf %lf %lf", &figures[0], &figures[1], &figures[2], &figures[3],
                             &figures[4]) == 5;
    }
    close(fd);
    unlink(output);
    return ok;
}

}  // namespace

// With "--cold <file>": one round (see ColdRound). With a number: only that many starts and
// runs of the macro built in memory, for a profiler. Else the rounds: the first (warms the
// disk caches) not counted.
int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--cold") return ColdRound(argv[2]);
    if (argc > 1) {
        Project project;
        double s = 0, r = 0;
        for (int i = std::atoi(argv[1]); i > 0; --i) {
            if (!project.Run(s, r)) return 1;
            std::printf("start %.3f ms, run %.3f ms\n", s, r);
        }
        return 0;
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::wstring path = plat::TempFolder() + L"bench-straight.qvf";
    {
        Project project;
        if (!project.document.OnSaveDocument(path)) {
            std::fprintf(stderr, "bench_straight: the project was not saved\n");
            return kBenchWrongResult;
        }
    }
    const std::string file = plat::ToUtf8(path);
    bench::RoundRatios start("bench_straight: first start over Lua's compile (flowchart time/Lua time)");
    bench::RoundRatios run("bench_straight: first run over Lua's run (flowchart time/Lua time)");
    bool ok = true;
    constexpr int kRounds = 11;
    for (int round = 0; round <= kRounds && ok; ++round) {
        double f[5] = {};
        ok = SpawnRound(self, file, f);
        if (!ok || round == 0) continue;
        start.Add(f[0], f[2]);
        run.Add(f[1], f[3]);
        std::printf(
            "bench_straight:   round %d: idle work after the open %.3f ms; first start %.3f ms, first run %.3f ms; Lua "
            "compile %.3f ms, run %.3f ms\n",
            round, f[4], f[0], f[1], f[2], f[3]);
    }
    std::filesystem::remove(file);
    if (!ok) {
        std::fprintf(stderr, "bench_straight: a round failed or gave a wrong result\n");
        return kBenchWrongResult;
    }
    std::printf(
        "bench_straight: %d calculation icons, fresh process per round (processor time of the thread; load average "
        "%.2f)\n",
        kIcons, LoadAverage());
    start.Print();
    run.Print();
    // Goals as Lua's time over ours: at least 1.
    Goals().AtLeast("bench_straight: first start of the straight macro against Lua's compile (Lua time/flowchart time)",
                    1 / start.Median(), 1);
    Goals().AtLeast("bench_straight: first run of the straight macro against Lua's run (Lua time/flowchart time)",
                    1 / run.Median(), 1);
    return Goals().Status();
}
