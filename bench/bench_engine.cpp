// Speed of the stack machine: a counting loop with an add, a multiply, a bit test and a
// compare, as one hand-built code block, against the same loop in Lua 5.4 in the same
// process. Reports instructions and loop iterations per second, allocations per loop,
// and the ratio of the two iteration rates.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/EngineCode.h"
#include "engine/KTE_Core.h"

// Every allocation of the process is counted, so the loop can show that it makes none.
// (The replaced operators pair malloc with free, which GCC cannot see through.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<std::uint64_t> g_allocations{0};

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr std::int32_t kLoopCount = 100000;

// while (i < n) { s = s + i * 3; if (i & 1) odd = odd + 1; i = i + 1; }
struct EngineLoop {
    KTE_Core core;
    KTE_Code code;
    std::uint32_t i, s, odd;

    EngineLoop() {
        i = enginecode::DeclareGlobal(core, L"i", KTE_TYPE_S32, 0, 0);
        s = enginecode::DeclareGlobal(core, L"s", KTE_TYPE_S32, 0, 0);
        odd = enginecode::DeclareGlobal(core, L"odd", KTE_TYPE_S32, 0, 0);
        enginecode::AppendCountingLoop(code, i, s, odd, kLoopCount);
    }

    KTE_Var& Global(std::uint32_t id) { return *core.GetGlobals().At(id & KTE_TABLE_INDEX_MASK); }

    void Clear() {
        for (std::uint32_t id : {i, s, odd}) {
            Global(id).Init(static_cast<std::int32_t>(id), KTE_TYPE_S32, KTE_Value(std::int32_t{0}));
            Global(id).SetFlags(KTE_FLAG_HAS_VALUE);
        }
    }
};

void RunEngineLoop(benchmark::State& state, bool flat) {
    EngineLoop loop;
    loop.core.SetFlatExecution(flat);
    KTE_Frame frame;
    frame.Init(nullptr, &loop.code, 0);
    loop.Clear();
    loop.core.Run(&frame);  // warms the frame's stack up
    std::uint64_t steps = 0, allocations = 0;
    for (auto _ : state) {
        loop.Clear();
        std::uint32_t before = loop.core.GetStepCount();
        std::uint64_t allocBefore = g_allocations.load(std::memory_order_relaxed);
        loop.core.Run(&frame);
        allocations += g_allocations.load(std::memory_order_relaxed) - allocBefore;
        steps += loop.core.GetStepCount() - before;
    }
    const std::int64_t n = kLoopCount;
    if (loop.Global(loop.s).GetInt64() != 3 * (n * (n - 1) / 2) || loop.Global(loop.odd).GetInt64() != n / 2)
        state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations() * kLoopCount);
    state.counters["instr/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["instr/iter"] = static_cast<double>(steps) / (static_cast<double>(state.iterations()) * kLoopCount);
    state.counters["allocs/loop"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// The flat execution form (the default) and the instructions' own Execute.
void BM_EngineLoop(benchmark::State& state) {
    RunEngineLoop(state, true);
}
void BM_EngineLoopInstructions(benchmark::State& state) {
    RunEngineLoop(state, false);
}

const char* kLuaLoop = R"(
return function(n)
  local s, odd, i = 0, 0, 0
  while i < n do
    s = s + i * 3
    if i & 1 ~= 0 then odd = odd + 1 end
    i = i + 1
  end
  return s, odd
end
)";

void BM_LuaLoop(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kLuaLoop) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_Integer s = 0, odd = 0;
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushinteger(L, kLoopCount);
        if (lua_pcall(L, 1, 2, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        s = lua_tointeger(L, -2);
        odd = lua_tointeger(L, -1);
        lua_pop(L, 2);
    }
    const lua_Integer n = kLoopCount;
    if (s != 3 * (n * (n - 1) / 2) || odd != n / 2) state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations() * kLoopCount);
    lua_close(L);
}

BENCHMARK(BM_EngineLoop);
BENCHMARK(BM_EngineLoopInstructions);
BENCHMARK(BM_LuaLoop);

// Prints as usual and keeps each benchmark's iteration rate for the ratio.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) rates[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto lua = reporter.rates.find("BM_LuaLoop");
    for (const char* name : {"BM_EngineLoop", "BM_EngineLoopInstructions"}) {
        auto engine = reporter.rates.find(name);
        if (engine == reporter.rates.end() || lua == reporter.rates.end() || engine->second <= 0) continue;
        std::printf("%s: loop iterations per second: engine %.3g, Lua %.3g; engine/Lua = %.3f\n", name,
                    engine->second, lua->second, engine->second / lua->second);
    }
    std::printf("(the same loop as a flowchart of icons needs the flowchart model's execution context: not measured)\n");
    return 0;
}
