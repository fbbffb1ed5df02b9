// Scaling of the expression compiler with the length of a flat expression: g1 + g2 + ... + gN
// over N globals, for N from 1 to 10,000, parsed and compiled to instructions, translated to
// C, and run. Prints microseconds per term at each size and the ratio of the largest size's
// figure to that of 100 terms (1 for a linear cost). Goal: translation to C linear, that ratio
// within 1.5.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchRatio.h"
#include "bench/EngineCode.h"
#include "engine/KTE_CodeRules.h"
#include "engine/KTE_Compile.h"

namespace {

using Clock = std::chrono::steady_clock;

std::wstring Chain(int n) {
    std::wstring text = L"@exp g1";
    for (int k = 2; k <= n; ++k) text += L" + g" + std::to_wstring(k);
    return text;
}

// The fastest of a few repetitions of f, in microseconds, repeated enough to last a while.
template <typename F>
double Micros(F f) {
    double best = 1e300;
    for (int rep = 0; rep < 5; ++rep) {
        int runs = 0;
        const auto start = Clock::now();
        auto now = start;
        do {
            f();
            ++runs;
            now = Clock::now();
        } while (now - start < std::chrono::milliseconds(40));
        best = std::min(best, std::chrono::duration<double, std::micro>(now - start).count() / runs);
    }
    return best;
}

}  // namespace

// With arguments "translate N": translations of N terms for a few seconds (a run for a
// profiler).
int main(int argc, char** argv) {
    constexpr int kMax = 10000;
    KTE_Core core;
    enginecode::DeclareTerms(core, kMax);
    if (argc > 2 && std::string(argv[1]) == "translate") {
        const std::wstring text = Chain(std::min(kMax, std::max(1, std::atoi(argv[2]))));
        const auto start = Clock::now();
        int runs = 0;
        while (Clock::now() - start < std::chrono::seconds(3)) {
            KTE_Compile compiler;
            compiler.TranslateWithCore(text, 0, nullptr, &core);
            ++runs;
        }
        std::printf("%d translations\n", runs);
        return 0;
    }
    std::printf("%8s %18s %18s %18s\n", "terms", "compile us/term", "translate us/term", "run us/term");
    double at100[3] = {0, 0, 0}, atMax[3] = {0, 0, 0};
    for (int n : {1, 10, 100, 1000, 10000}) {
        const std::wstring text = Chain(n);
        const double compile = Micros([&] {
            KTE_Code code;
            KTE_Compile compiler;
            compiler.CompileWithCore(code, text, 0, nullptr, &core);
        });
        const double translate = Micros([&] {
            KTE_Compile compiler;
            compiler.TranslateWithCore(text, 0, nullptr, &core);
        });
        KTE_Code code;
        KTE_Compile compiler;
        compiler.CompileWithCore(code, text, 0, nullptr, &core);
        KTE_Var out;
        const double run = Micros([&] { core.Evaluate(code, out); });
        const double per[3] = {compile / n, translate / n, run / n};
        std::printf("%8d %18.3f %18.3f %18.3f\n", n, per[0], per[1], per[2]);
        for (int k = 0; k < 3; ++k) {
            if (n == 100) at100[k] = per[k];
            if (n == kMax) atMax[k] = per[k];
        }
    }
    std::printf("per-term cost at %d terms / at 100 terms: compile %.2f, translate %.2f, run %.2f\n", kMax,
                atMax[0] / at100[0], atMax[1] / at100[1], atMax[2] / at100[2]);
    // The goal's figure: interleaved rounds of translations at 10,000 terms and at 100, each
    // side's time per term over runs of about 40 ms of the thread's processor time.
    const std::wstring large = Chain(kMax), small = Chain(100);
    auto translate = [&](const std::wstring& text) {
        KTE_Compile compiler;
        compiler.TranslateWithCore(text, 0, nullptr, &core);
    };
    auto runsFor = [&](const std::wstring& text) {
        const double ms = bench::ThreadCpuMsOf([&] { translate(text); })();
        return std::max(1, static_cast<int>(40.0 / std::max(ms, 1e-3)));
    };
    const int largeRuns = runsFor(large), smallRuns = runsFor(small);
    auto perTerm = [&](const std::wstring& text, int runs, int terms) {
        return bench::ThreadCpuMsOf([&] {
                   for (int i = 0; i < runs; ++i) translate(text);
               })() /
               (static_cast<double>(runs) * terms);
    };
    const bench::RatioFigure f = bench::InterleavedRatio([&] { return perTerm(large, largeRuns, kMax); },
                                                         [&] { return perTerm(small, smallRuns, 100); }, 1.5);
    std::printf("translation per term at %d terms / at 100 terms: %.3f (%s)\n", kMax, f.median,
                bench::SpreadText(f).c_str());
    bench::RatioAtMost("bench_long: translation to C, time per term at 10,000 terms over that at 100", f, 1.5);
    return Goals().Status();
}
