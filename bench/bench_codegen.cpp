// Generation of the whole C program for a project of 10,000 icons (100 macros of 100 icons:
// calculations, decisions, loops and port outputs), into the C file beside the project.
// Goal: under 200 ms of processor time a generation in the Release build, the median of the
// rounds; "goal_ratio" is that median over the goal (below 1 meets it). A failed generation
// or a program that differs between rounds fails the program, and so does a median over the
// goal (as a missed goal).
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "BenchDocument.h"
#include "BenchGoal.h"
#include "BenchTiming.h"
#include "document/BVPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "model/BVCalculationCmd.h"
#include "model/BVDecisionCmd.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/BVPortCmds.h"
#include "model/CodeBuffer.h"
#include "model/VarManager.h"
#include "platform/archive/Archive.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

using bench::ChipFrame;
using bench::EmptyPanel;

constexpr int kMacros = 100;
constexpr int kIconsPerMacro = 100;
constexpr double kGoalMs = 200.0;
constexpr int kRounds = 9;

double ThreadCpuMs() {
    return ClockMs(CLOCK_THREAD_CPUTIME_ID);
}

double WallMs() {
    return ClockMs(CLOCK_MONOTONIC);
}

// The program without the header's date line, which changes from round to round.
std::wstring Undated(const std::wstring& text) {
    const size_t at = text.find(L"Date:");
    if (at == std::wstring::npos) return text;
    const size_t end = text.find(L'\n', at);
    return text.substr(0, at) + (end == std::wstring::npos ? std::wstring() : text.substr(end));
}

template <class T>
T* Append(BVFlowline* flowline, T* icon) {
    const auto icons = flowline->GetCommands();
    flowline->InsertCommand(icon, icons.size() >= 2 ? icons[icons.size() - 2] : nullptr);
    return icon;
}

// One macro's icons in groups of five: a calculation, a decision, a counted loop with a
// calculation inside and a port output.
void FillMacro(BVFlowline* macro, int n) {
    for (int i = 0; i < kIconsPerMacro; i += 5) {
        auto* calc = new BVCalculationCmd();
        calc->AddCalculation(plat::Format(L"total = total + %d * count", i + n));
        Append(macro, calc);
        auto* decision = new BVDecisionCmd(macro->GetName());
        decision->GetCondition().SetText(L"total > 100", L"@exp");
        Append(macro, decision);
        auto* loop = new BVLoopCmd(macro->GetName());
        loop->SetLoopKind(BVLoopCmd::kCount);
        loop->SetCount(3);
        Append(macro, loop);
        auto* inner = new BVCalculationCmd();
        inner->AddCalculation(L"count = count + 1");
        Append(loop->GetBody(), inner);
        auto* out = new BVOutputCmd();
        out->GetSelection().port.SetPort(1, false);
        out->GetValue().SetText(L"count", L"@exp");
        Append(macro, out);
    }
}

struct Project {
    Project() {
        // A box would be a failed check or a missing file: tell it and go on.
        SetMessageBoxHook([](const std::wstring& text, UINT, UINT) {
            std::fprintf(stderr, "message: %s\n", plat::ToUtf8(text).c_str());
            return IDYES;
        });
        char pattern[] = "/tmp/qv_bench_codegenXXXXXX";
        folder = mkdtemp(pattern);
        document.SetRoles(frame.Roles());
        document.SetPanelHost(&panel);
        document.OnNewDocument();
        document.GetVarManager().AddVariable(L"total", VAR_LONG, L"");
        document.GetVarManager().AddVariable(L"count", VAR_BYTE, L"");
        BVFlowline* main = document.GetMacro(0);
        FillMacro(main, 0);
        for (int m = 1; m < kMacros; ++m) {
            auto macro = std::make_unique<BVFlowline>();
            macro->InitEmpty(plat::Format(L"Part%d", m));
            FillMacro(macro.get(), m);
            document.AppendMacro(std::move(macro));
        }
        if (!document.GetDevice()) std::fprintf(stderr, "the chip ATMEGA328P is not in the program folder\n");
        if (!document.OnSaveDocument(plat::FromUtf8(folder + "/bench.qvf")))
            std::fprintf(stderr, "saving failed: %s\n", plat::ToUtf8(document.GetFileIO().GetLastError()).c_str());
    }
    ~Project() {
        SetMessageBoxHook(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    int CountIcons() {
        int n = 0;
        for (int i = 0; i < document.GetMacroCount(); ++i) n += document.GetMacro(i)->CountIcons();
        return n;
    }
    std::string folder;
    ChipFrame frame;
    EmptyPanel panel;
    CBrevantoDoc document;
};

void BM_GenerateTenThousandIcons(benchmark::State& state) {
    Project project;
    CodeBuffer& out = project.document.GetGenerator().GetCodeBuffer();
    // On a shared machine wall time measures the neighbours too: the goal is checked on the
    // thread's processor time.
    std::vector<double> cpu, wall;
    std::wstring first;
    bool same = true;
    for (auto _ : state) {
        const double c0 = ThreadCpuMs(), w0 = WallMs();
        const bool generated = project.document.GenerateCCode(false, false, &out);
        cpu.push_back(ThreadCpuMs() - c0);
        wall.push_back(WallMs() - w0);
        if (!generated) {
            state.SkipWithError("generation failed");
            return;
        }
        if (first.empty()) first = Undated(out.GetText());
        same = same && Undated(out.GetText()) == first;
    }
    const int icons = project.CountIcons();
    const double cpuMedian = Median(cpu);
    state.counters["icons"] = icons;
    state.counters["lines"] = static_cast<double>(std::count(first.begin(), first.end(), L'\n'));
    state.counters["errors"] = out.GetErrorCount();
    state.counters["cpu_median_ms"] = cpuMedian;
    state.counters["wall_median_ms"] = Median(wall);
    state.counters["goal_ratio"] = cpuMedian / kGoalMs;
    std::fprintf(stderr, "bench_codegen: %d rounds, median %.1f ms of processor time (goal %.0f ms), %.1f ms wall\n",
                 static_cast<int>(cpu.size()), cpuMedian, kGoalMs, Median(wall));
    if (icons < kMacros * kIconsPerMacro || out.GetErrorCount() != 0 || first.empty())
        state.SkipWithError("wrong program");
    else if (!same)
        state.SkipWithError("the program differs between rounds");
    else
        Goals().AtMost("bench_codegen: generation of 10,000 icons, processor time", cpuMedian, kGoalMs, " ms");
}

}  // namespace

BENCHMARK(BM_GenerateTenThousandIcons)->Unit(benchmark::kMillisecond)->Iterations(kRounds);
