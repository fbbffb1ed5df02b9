// Speed of the expression compiler: a few thousand typical expressions of a large project
// (a hundred globals, forty macros with locals, a component), compiled to instructions and
// translated to C text. Reports expressions per second for each form.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/KTE_CodeRules.h"
#include "engine/KTE_Compile.h"
#include "model/PortVariable.h"
#include "model/Variable.h"

namespace {

struct Project {
    KTE_Core core;
    std::vector<std::wstring> texts;

    Project() {
        for (int n = 0; n < 100; ++n) {
            static const int kTypes[] = {VAR_BYTE, VAR_INT, VAR_LONG, VAR_FLOAT, VAR_STRING};
            core.GetGlobals().AddPortVariable(KTE_TABLE_GLOBALS, L"g" + std::to_wstring(n), kTypes[n % 5]);
        }
        core.GetGlobals().AddPortVariable(KTE_TABLE_GLOBALS, L"tbl[16]", VAR_BYTE);
        core.GetGlobals().AddPortVariable(KTE_TABLE_GLOBALS, L"$PORTB", VAR_BYTE);
        for (int m = 0; m < 40; ++m) {
            KTE_MacroEntry e;
            e.name = L"M" + std::to_wstring(m);
            e.parameters.AddPortVariable(KTE_TABLE_PARAMS, L"p", VAR_BYTE);
            e.parameters.AddPortVariable(KTE_TABLE_PARAMS, L"q", VAR_INT);
            for (int l = 0; l < 8; ++l) e.locals.AddPortVariable(KTE_TABLE_LOCALS, L"x" + std::to_wstring(l), VAR_INT);
            e.locals.AddPortVariable(KTE_TABLE_LOCALS, L"Return", VAR_INT);
            core.GetMacros().Append(e);
        }
        KTE_MacroEntry lcd;
        lcd.name = L"LCD1.Print";
        lcd.parameters.AddPortVariable(KTE_TABLE_PARAMS, L"p0", VAR_BYTE);
        core.GetComponents().Append(lcd);

        // Typical flowchart lines; globals g0, g5, g10... are bytes, g1... signed 16, g3... floats, g4... strings.
        const wchar_t* const kShapes[] = {
            L"@set g%a = g%b + 1",
            L"@exp g%a < 10 && g%b != 0",
            L"@set g%a = (g%b * 3 + g%c) / 2",
            L"@set tbl[g%a & 15] = $PORTB.3",
            L"@call g%b = M%m(g%a, -g%b)",
            L"@set g%s = Left$(g%s, 3)",
            L"@set g%f = g%f * 1.5 + g%b",
            L"@call LCD1::Print(\"Hello\")",
            L"@exp g%a >> 2 | g%c << 1 // packed",
            L"@set $PORTB = ~g%a",
            L"@set g%s = g%s + \"ab\" + g%s",
        };
        for (int n = 0; n < 3000; ++n) {
            std::wstring t = kShapes[n % std::size(kShapes)];
            auto put = [&](const wchar_t* key, int v) {
                for (size_t at; (at = t.find(key)) != std::wstring::npos;) t.replace(at, 2, std::to_wstring(v));
            };
            put(L"%a", (n * 5) % 100);
            put(L"%b", (n * 5 + 1) % 100);
            put(L"%c", (n * 5 + 10) % 100);
            put(L"%f", (n * 5 + 3) % 100);
            put(L"%s", (n * 5 + 4) % 100);
            put(L"%m", 1 + n % 39);
            texts.push_back(t);
        }
    }
};

Project& TheProject() {
    static Project project;
    return project;
}

void BM_CompileToInstructions(benchmark::State& state) {
    Project& p = TheProject();
    for (auto _ : state) {
        for (const std::wstring& t : p.texts) {
            KTE_Compile compiler;
            KTE_Code code;
            compiler.CompileWithCore(code, t, 0, nullptr, &p.core);
            benchmark::DoNotOptimize(code.GetSize());
        }
    }
    state.counters["expressions/s"] =
        benchmark::Counter(static_cast<double>(p.texts.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompileToInstructions)->Unit(benchmark::kMillisecond);

void BM_TranslateToC(benchmark::State& state) {
    Project& p = TheProject();
    for (auto _ : state) {
        for (const std::wstring& t : p.texts) {
            KTE_Compile compiler;
            benchmark::DoNotOptimize(compiler.TranslateWithCore(t, 0, nullptr, &p.core));
        }
    }
    state.counters["expressions/s"] =
        benchmark::Counter(static_cast<double>(p.texts.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TranslateToC)->Unit(benchmark::kMillisecond);

}  // namespace
