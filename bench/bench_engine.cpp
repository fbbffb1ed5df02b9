// Speed of the stack machine: a counting loop with an add, a multiply, a bit test and a
// compare, as one hand-built code block, against the same loop in Lua 5.4 in the same
// process, with 32-bit and with 64-bit globals. Reports instructions and loop iterations per
// second, allocations per loop, and the ratio of the iteration rates (goal: at least 2 for the
// flat form); a wrong result or a missed goal fails the program.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "BenchGoal.h"
#include "BenchRatio.h"
#include "LuaLoop.h"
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
bool g_failed = false;  // a benchmark gave a wrong result

void Fail(benchmark::State& state, const char* why) {
    g_failed = true;
    state.SkipWithError(why);
}
constexpr std::uint32_t kTypeS64 = KTE_KIND_SIGNED | 64;

// The sum the loop leaves: an operator's result is a signed 32-bit temporary, so the sum
// wraps at 32 bits whatever the width of s.
std::int64_t ExpectedSum(std::int64_t n) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(3 * (n * (n - 1) / 2)));
}

// while (i < n) { s = s + i * 3; if (i & 1) odd = odd + 1; i = i + 1; }
struct EngineLoop {
    KTE_Core core;
    KTE_Code code;
    std::uint32_t type;
    std::uint32_t i, s, odd;

    explicit EngineLoop(std::uint32_t t) : type(t) {
        i = enginecode::DeclareGlobal(core, L"i", type, 0, 0);
        s = enginecode::DeclareGlobal(core, L"s", type, 0, 0);
        odd = enginecode::DeclareGlobal(core, L"odd", type, 0, 0);
        enginecode::AppendCountingLoop(code, i, s, odd, kLoopCount);
    }

    KTE_Var& Global(std::uint32_t id) { return *core.GetGlobals().At(id & KTE_TABLE_INDEX_MASK); }

    void Clear() {
        for (std::uint32_t id : {i, s, odd}) {
            Global(id).Init(static_cast<std::int32_t>(id), type, KTE_Value(std::int32_t{0}));
            Global(id).SetFlags(KTE_FLAG_HAS_VALUE);
        }
    }
};

void RunEngineLoop(benchmark::State& state, bool flat, std::uint32_t type) {
    EngineLoop loop(type);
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
    if (loop.Global(loop.s).GetInt64() != ExpectedSum(n) || loop.Global(loop.odd).GetInt64() != n / 2 ||
        loop.Global(loop.i).GetInt64() != n)
        Fail(state, "wrong result");
    state.SetItemsProcessed(state.iterations() * kLoopCount);
    state.counters["instr/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["instr/iter"] = static_cast<double>(steps) / (static_cast<double>(state.iterations()) * kLoopCount);
    state.counters["allocs/loop"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// The flat execution form (the default) and the instructions' own Execute.
void BM_EngineLoop(benchmark::State& state) {
    RunEngineLoop(state, true, KTE_TYPE_S32);
}
void BM_EngineLoop64(benchmark::State& state) {
    RunEngineLoop(state, true, kTypeS64);
}
void BM_EngineLoopInstructions(benchmark::State& state) {
    RunEngineLoop(state, false, KTE_TYPE_S32);
}

void BM_LuaLoop(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kLuaLoop) != LUA_OK) {
        Fail(state, lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_Integer s = 0, odd = 0;
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushinteger(L, kLoopCount);
        if (lua_pcall(L, 1, 2, 0) != LUA_OK) {
            Fail(state, lua_tostring(L, -1));
            break;
        }
        s = lua_tointeger(L, -2);
        odd = lua_tointeger(L, -1);
        lua_pop(L, 2);
    }
    const lua_Integer n = kLoopCount;
    if (s != 3 * (n * (n - 1) / 2) || odd != n / 2) Fail(state, "wrong result");
    state.SetItemsProcessed(state.iterations() * kLoopCount);
    lua_close(L);
}

BENCHMARK(BM_EngineLoop);
BENCHMARK(BM_EngineLoop64);
BENCHMARK(BM_EngineLoopInstructions);
BENCHMARK(BM_LuaLoop);

// The goal's figure: interleaved rounds of the flat engine loop and the Lua loop, each side's
// iteration rate over runs lasting about 20 ms of the thread's processor time.
bench::RatioFigure EngineOverLua(std::uint32_t type) {
    EngineLoop loop(type);
    loop.core.SetFlatExecution(true);
    KTE_Frame frame;
    frame.Init(nullptr, &loop.code, 0);
    bool ok = true;
    auto engine = [&] {
        loop.Clear();
        loop.core.Run(&frame);
        ok = ok && loop.Global(loop.s).GetInt64() == ExpectedSum(kLoopCount) &&
             loop.Global(loop.odd).GetInt64() == kLoopCount / 2;
    };
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kLuaLoop) != LUA_OK) {
        lua_close(L);
        g_failed = true;
        return {};
    }
    const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    auto lua = [&] {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushinteger(L, kLoopCount);
        if (lua_pcall(L, 1, 2, 0) != LUA_OK) {
            ok = false;
            return;
        }
        ok = ok && lua_tointeger(L, -1) == kLoopCount / 2;
        lua_pop(L, 2);
    };
    // Runs of each side lasting about 20 ms.
    auto runsFor = [](const std::function<void()>& work) {
        const double ms = bench::ThreadCpuMsOf(work)();
        return std::max(1, static_cast<int>(20.0 / std::max(ms, 1e-3)));
    };
    engine();
    lua();
    const int engineRuns = runsFor(engine), luaRuns = runsFor(lua);
    auto rateOf = [](const std::function<void()>& work, int runs) {
        const double ms = bench::ThreadCpuMsOf([&] {
            for (int i = 0; i < runs; ++i) work();
        })();
        return static_cast<double>(kLoopCount) * runs / ms;
    };
    bench::RatioRounds how;
    how.failed = [&] { return !ok; };
    const bench::RatioFigure f = bench::InterleavedRatio([&] { return rateOf(engine, engineRuns); },
                                                         [&] { return rateOf(lua, luaRuns); }, 2, how);
    lua_close(L);
    if (!ok) g_failed = true;
    return f;
}

// Prints as usual and keeps each benchmark's iteration rate for the ratio.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) g_failed = true;
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) rates[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    // Medians of five repetitions unless told otherwise: the machine may be shared.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5", aggregates = "--benchmark_display_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions.data(), aggregates.data()});
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto rate = [&](const std::string& name) {
        auto it = reporter.rates.find(name + "_median");
        return it != reporter.rates.end() ? it : reporter.rates.find(name);
    };
    auto lua = rate("BM_LuaLoop");
    auto instructions = rate("BM_EngineLoopInstructions");
    if (instructions != reporter.rates.end() && lua != reporter.rates.end())
        std::printf("BM_EngineLoopInstructions: loop iterations per second: engine %.3g, Lua %.3g; engine/Lua = %.3f\n",
                    instructions->second, lua->second, instructions->second / lua->second);
    for (const auto& [name, type] : {std::pair<const char*, std::uint32_t>{"BM_EngineLoop", KTE_TYPE_S32},
                                     std::pair<const char*, std::uint32_t>{"BM_EngineLoop64", kTypeS64}}) {
        const bench::RatioFigure f = EngineOverLua(type);
        if (g_failed) break;
        std::printf("%s: loop iterations per second: engine %.3g, Lua %.3g; engine/Lua = %.3f (%s)\n", name,
                    f.oursMedian * 1000.0, f.referenceMedian * 1000.0, f.median, bench::SpreadText(f).c_str());
        bench::RatioAtLeast(std::string("bench_engine: ") + name + " engine/Lua", f, 2);
    }
    if (g_failed) std::fprintf(stderr, "bench_engine: a benchmark gave a wrong result\n");
    return Goals().Status(g_failed);
}
