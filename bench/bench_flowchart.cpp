// The counting loop of bench_engine as a real flowchart: a While icon holding a calculation
// and a decision with a calculation, over three long globals, simulated at full speed the
// way the program runs it (the run command, then idle passes with the real clock) until the
// run pauses at a breakpoint after the loop; against the same loop in Lua 5.4 in the same
// process. Prints iterations per second, steps per iteration and the ratio to Lua (goal:
// at least 2). A wrong result or a missed goal fails the program.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "BenchDocument.h"
#include "BenchGoal.h"
#include "BenchRatio.h"
#include "LuaLoop.h"
#include "document/BVPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "model/BVCalculationCmd.h"
#include "model/BVDecisionCmd.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/VarManager.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

using bench::ChipFrame;
using bench::EmptyPanel;

constexpr int kLoopCount = 100000;

template <class T>
T* Append(BVFlowline* flowline, T* icon) {
    const auto icons = flowline->GetCommands();
    flowline->InsertCommand(icon, icons.size() >= 2 ? icons[icons.size() - 2] : nullptr);
    return icon;
}

BVCalculationCmd* Calc(std::initializer_list<const wchar_t*> lines) {
    auto* icon = new BVCalculationCmd();
    for (const wchar_t* l : lines) icon->AddCalculation(l);
    return icon;
}

// while (i < n) { s = s + i * 3; i = i + 1; if (i & 1) odd = odd + 1; }, then an icon with
// a breakpoint.
struct Project {
    Project() {
        SetMessageBoxHook([](const std::wstring& text, UINT, UINT) {
            std::fprintf(stderr, "message: %s\n", plat::ToUtf8(text).c_str());
            return IDYES;
        });
        document.SetRoles(frame.Roles());
        document.SetPanelHost(&panel);
        document.OnNewDocument();
        for (const wchar_t* name : {L"i", L"s", L"odd"}) document.GetVarManager().AddVariable(name, VAR_LONG, L"");
        BVFlowline* main = document.GetMacro(0);
        auto* loop = new BVLoopCmd(main->GetName());
        loop->SetLoopKind(BVLoopCmd::kWhile);
        loop->GetCondition().SetText(plat::Format(L"i < %d", kLoopCount), L"@exp");
        Append(main, loop);
        Append(loop->GetBody(), Calc({L"s = s + i * 3", L"i = i + 1"}));
        auto* decision = new BVDecisionCmd(main->GetName());
        decision->GetCondition().SetText(L"i & 1", L"@exp");
        Append(loop->GetBody(), decision);
        Append(decision->GetTrueBranch(), Calc({L"odd = odd + 1"}));
        Append(main, Calc({L"i = i"}))->SetBreakpoint(true, 0);
        if (!document.GetDevice()) std::fprintf(stderr, "the chip ATMEGA328P is not in the program folder\n");
    }
    ~Project() { SetMessageBoxHook(nullptr); }

    // One run to the breakpoint; false on a wrong result.
    bool Run(std::uint32_t& steps) {
        document.SetSimulationSpeed(0);
        document.RunSimulation(true);
        int passes = 0;
        while (document.IsSimulationRunning() && !document.IsSimulationPaused() && ++passes < 1000000)
            document.OnIdle();
        bool ok = document.IsSimulationRunning() && document.IsSimulationPaused();
        const VarManager& g = document.GetVarManager();
        const std::int32_t sum =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(3ull * kLoopCount * (kLoopCount - 1) / 2));
        if (ok && (g.GetIntValue(L"i") != kLoopCount || g.GetIntValue(L"s") != sum ||
                   g.GetIntValue(L"odd") != kLoopCount / 2)) {
            std::fprintf(stderr, "wrong result: i %d, s %d, odd %d\n", static_cast<int>(g.GetIntValue(L"i")),
                         static_cast<int>(g.GetIntValue(L"s")), static_cast<int>(g.GetIntValue(L"odd")));
            ok = false;
        }
        steps = document.GetExecContext() ? document.GetExecContext()->GetStepCount() : 0;
        document.StopSimulation();
        return ok;
    }

    ChipFrame frame;
    EmptyPanel panel;
    CBrevantoDoc document;
};

}  // namespace

// With an argument, only that many runs of the flowchart: a run for a profiler.
int main(int argc, char** argv) {
    if (argc > 1) {
        Project project;
        std::uint32_t steps = 0;
        for (int i = std::atoi(argv[1]); i > 0; --i)
            if (!project.Run(steps)) return 1;
        return 0;
    }
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kLuaLoop) != LUA_OK) {
        std::fprintf(stderr, "Lua: %s\n", lua_tostring(L, -1));
        return 1;
    }
    const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    bool luaOk = true;
    auto lua = [&] {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushinteger(L, kLoopCount);
        if (lua_pcall(L, 1, 2, 0) != LUA_OK) {
            luaOk = false;
            return;
        }
        const lua_Integer n = kLoopCount;
        luaOk = luaOk && lua_tointeger(L, -2) == 3 * (n * (n - 1) / 2) && lua_tointeger(L, -1) == n / 2;
        lua_pop(L, 2);
    };

    Project project;
    bool flowOk = true;
    std::uint32_t steps = 0;
    auto flowchart = [&] { flowOk = project.Run(steps) && flowOk; };

    // Interleaved rounds: runs of the flowchart and runs of Lua, each side lasting about 20 ms,
    // each side's iteration rate in the thread's processor time; the figure is the median of the
    // rounds' ratios of those rates.
    flowchart();  // compiles and warms up
    lua();
    auto runsFor = [](const std::function<void()>& work) {
        const double ms = bench::ThreadCpuMsOf(work)();
        return std::max(1, static_cast<int>(20.0 / std::max(ms, 1e-3)));
    };
    const int flowRuns = runsFor(flowchart), luaRuns = runsFor(lua);
    auto rateOf = [](const std::function<void()>& work, int runs) {
        const double ms = bench::ThreadCpuMsOf([&] {
            for (int i = 0; i < runs; ++i) work();
        })();
        return kLoopCount * runs / ms;
    };
    bench::RatioRounds how;
    how.least = 15;
    how.failed = [&] { return !flowOk || !luaOk; };
    const bench::RatioFigure figure = bench::InterleavedRatio([&] { return rateOf(flowchart, flowRuns); },
                                                              [&] { return rateOf(lua, luaRuns); }, 2, how);
    lua_close(L);
    if (!flowOk || !luaOk) {
        std::fprintf(stderr, "bench_flowchart: wrong result (%s)\n", flowOk ? "Lua" : "flowchart");
        return kBenchWrongResult;
    }
    // Rates in iterations per ms.
    const double flowMs = kLoopCount / figure.oursMedian, luaMs = kLoopCount / figure.referenceMedian;
    const double flowRate = figure.oursMedian * 1000.0, luaRate = figure.referenceMedian * 1000.0;
    std::printf("(processor time of the thread, medians)\n");
    std::printf(
        "flowchart counting loop, %d iterations: %.2f ms (%.3g iterations/s, %.2f steps an iteration, %.0f ns a "
        "step)\n",
        kLoopCount, flowMs, flowRate, static_cast<double>(steps) / kLoopCount, flowMs * 1e6 / steps);
    std::printf("Lua 5.4: %.3f ms (%.3g iterations/s)\n", luaMs, luaRate);
    std::printf("flowchart/Lua = %.4f (%s)\n", figure.median, bench::SpreadText(figure).c_str());
    bench::RatioAtLeast("bench_flowchart: flowchart/Lua iteration rate", figure, 2);
    return Goals().Status();
}
