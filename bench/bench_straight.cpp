// The straight macro: a main macro of 10,000 calculation icons, one statement each over four
// long globals, then an icon with a breakpoint, simulated at full speed the way the program
// runs it (the run command, then idle passes with the real clock) until the run pauses there;
// against the same statements as one Lua 5.4 chunk in the same process. The start (the run
// command: the program compiled) is set against Lua compiling the chunk, the run (to the
// breakpoint) against Lua running it. Goals: both at least as fast as Lua; a wrong result or a
// missed goal fails the program.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "BenchDocument.h"
#include "BenchGoal.h"
#include "BenchTiming.h"
#include "document/CBrevantoDoc.h"
#include "model/BVCalculationCmd.h"
#include "model/BVFlowline.h"
#include "model/VarManager.h"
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
    Project() {
        SetMessageBoxHook([](const std::wstring& text, UINT, UINT) {
            std::fprintf(stderr, "message: %s\n", plat::ToUtf8(text).c_str());
            return IDYES;
        });
        document.SetRoles(frame.Roles());
        document.SetPanelHost(&panel);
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
};

}  // namespace

// With an argument, only that many starts and runs of the macro: a run for a profiler.
int main(int argc, char** argv) {
    if (argc > 1) {
        Project project;
        double s = 0, r = 0;
        for (int i = std::atoi(argv[1]); i > 0; --i) {
            if (!project.Run(s, r)) return 1;
            std::printf("start %.3f ms, run %.3f ms\n", s, r);
        }
        return 0;
    }
    std::string chunk = "a, b, c, d = 0, 0, 0, 0\n";
    for (int k = 0; k < kIcons; ++k) chunk += Statement(k) + "\n";
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    bool luaOk = true;
    double luaCompileMs = 0, luaRunMs = 0;
    auto lua = [&] {
        const double t0 = ThreadMs();
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "straight") != LUA_OK) {
            std::fprintf(stderr, "Lua: %s\n", lua_tostring(L, -1));
            luaOk = false;
            return;
        }
        const double t1 = ThreadMs();
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
            luaOk = false;
            return;
        }
        const double t2 = ThreadMs();
        luaCompileMs = t1 - t0;
        luaRunMs = t2 - t1;
        std::int64_t want[4];
        Expected(want);
        const char* names[4] = {"a", "b", "c", "d"};
        for (int v = 0; v < 4; ++v) {
            lua_getglobal(L, names[v]);
            luaOk = luaOk && lua_tointeger(L, -1) == want[v];
            lua_pop(L, 1);
        }
    };

    Project project;
    bool flowOk = true;
    double startMs = 0, runMs = 0;
    if (!project.Run(startMs, runMs)) flowOk = false;  // warms up
    lua();
    // Rounds alternate between the two so that both see the same machine.
    std::vector<double> starts, runs, compiles, luaRuns;
    for (int round = 0; round < 9; ++round) {
        flowOk = project.Run(startMs, runMs) && flowOk;
        lua();
        starts.push_back(startMs);
        runs.push_back(runMs);
        compiles.push_back(luaCompileMs);
        luaRuns.push_back(luaRunMs);
    }
    lua_close(L);
    if (!flowOk || !luaOk) {
        std::fprintf(stderr, "bench_straight: wrong result (%s)\n", flowOk ? "Lua" : "flowchart");
        return kBenchWrongResult;
    }
    const double start = Median(starts), run = Median(runs), compile = Median(compiles), luaRun = Median(luaRuns);
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    std::printf("(processor time of the thread, medians of 9 rounds; load average %.2f)\n", load);
    std::printf(
        "straight macro of %d calculation icons: start %.3f ms (%.0f ns an icon), run %.3f ms (%.0f ns an icon)\n",
        kIcons, start, start * 1e6 / kIcons, run, run * 1e6 / kIcons);
    std::printf("Lua 5.4: compile %.3f ms, run %.3f ms\n", compile, luaRun);
    std::printf("start: Lua/flowchart = %.3f; run: Lua/flowchart = %.3f\n", compile / start, luaRun / run);
    Goals().AtLeast("bench_straight: start of the straight macro against Lua's compile (Lua time/flowchart time)",
                    compile / start, 1);
    Goals().AtLeast("bench_straight: run of the straight macro against Lua's run (Lua time/flowchart time)",
                    luaRun / run, 1);
    return Goals().Status();
}
