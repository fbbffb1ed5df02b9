// Generation of the whole C program for a project of 10,000 icons (100 macros of 100 icons:
// calculations, decisions, loops and port outputs), into the C file beside the project.
// Goal: under 200 ms a generation in the Release build; "goal_ratio" is the measured time
// over that goal (below 1 meets it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "BenchDocument.h"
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
        document.SetFrame(&frame);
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
            std::fprintf(stderr, "saving failed: %s\n", plat::ToUtf8(document.GetLastError()).c_str());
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
    CodeBuffer& out = project.document.GetCodeBuffer();
    for (auto _ : state) {
        if (!project.document.GenerateCCode(false, false, &out)) state.SkipWithError("generation failed");
        benchmark::DoNotOptimize(out.GetText().size());
    }
    state.counters["icons"] = project.CountIcons();
    state.counters["lines"] = static_cast<double>(std::count(out.GetText().begin(), out.GetText().end(), L'\n'));
    state.counters["errors"] = out.GetErrorCount();
    // Seconds per iteration over the goal's seconds.
    state.counters["goal_ratio"] = benchmark::Counter(
        kGoalMs / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_GenerateTenThousandIcons)->Unit(benchmark::kMillisecond)->MinTime(2.0);
