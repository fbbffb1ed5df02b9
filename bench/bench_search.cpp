// Find All and Replace All over the main macro of a project of 1,000 and of 100,000
// calculation icons, each icon's text matching once: the per-icon cost at 100,000 against
// that at 1,000. Each round runs the small project a hundred times and the large one once,
// one after the other, so both see the same machine; the figure is the median over the
// rounds, in processor time. Goal: the per-icon cost at 100,000 within 1.3 times that at
// 1,000, for Find All and for Replace All. A wrong result fails the program.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "BenchGoal.h"
#include "BenchRatio.h"
#include "BenchTiming.h"
#include "app/SearchReplaceCore.h"
#include "document/CBrevantoDoc.h"
#include "model/BVCalculationCmd.h"
#include "model/BVFlowline.h"
#include "model/Calculation.h"
#include "model/CommandRefList.h"
#include "model/VarManager.h"

namespace {

constexpr double kLimit = 1.3;
constexpr int kFindResults = 1;

struct Project {
    bench::ChipFrame frame;
    bench::EmptyPanel panel;
    CBrevantoDoc doc;
    int icons = 0;
};

// A new project of that many icons "count = count + k", a global "count" and "total".
std::unique_ptr<Project> MakeProject(int icons) {
    auto p = std::make_unique<Project>();
    p->icons = icons;
    p->doc.SetRoles(p->frame.Roles());
    p->doc.SetPanelHost(&p->panel);
    if (!p->doc.OnNewDocument()) {
        std::printf("bench_search: the new project has no chip\n");
        std::exit(kBenchWrongResult);
    }
    p->doc.GetVarManager().AddVariable(L"count", VAR_INT, L"");
    p->doc.GetVarManager().AddVariable(L"total", VAR_INT, L"");
    BVFlowline* main = p->doc.GetFirstMacro();
    BVCommand* after = main->GetFirstCommand();
    for (int i = 0; i < icons; ++i) {
        auto* icon = new BVCalculationCmd();
        icon->AddCalculation(L"count = count + " + std::to_wstring(i));
        main->InsertCommand(icon, after);
        after = icon;
    }
    return p;
}

void Check(bool ok, const char* what, int icons) {
    if (ok) return;
    std::printf("bench_search: %s at %d icons went wrong\n", what, icons);
    std::exit(kBenchWrongResult);
}

// Find All as the dialog runs it: every match into the find results.
void FindAll(Project& p) {
    SearchReplaceCore core;
    core.findText = L"count";
    core.flags = kSearchWholeWord | kSearchExpressions;
    CommandRefList* results = p.doc.GetCommandRefList(kFindResults);
    results->Clear();
    const int found = core.CollectMatches(&p.doc, p.doc.GetFirstMacro(), false, results);
    Check(found == p.icons && results->GetCount() == p.icons, "Find All", p.icons);
}

// Replace All as the dialog runs it, one way and back again (so that every round finds the
// same texts): every match collected, checked and applied.
void ReplaceAll(Project& p, const wchar_t* from, const wchar_t* to) {
    SearchReplaceCore core;
    core.findText = from;
    core.replaceText = to;
    core.flags = kSearchWholeWord | kSearchExpressions | kSearchReplace;
    CommandRefList* results = p.doc.GetCommandRefList(kFindResults);
    results->Clear();
    const int found = core.CollectMatches(&p.doc, p.doc.GetFirstMacro(), false, results);
    BVCommand* failing = nullptr;
    std::wstring text;
    Check(found == p.icons && core.ApplyChanges(p.doc, failing, text), "Replace All", p.icons);
}

void ReplaceBoth(Project& p) {
    ReplaceAll(p, L"count", L"total");
    ReplaceAll(p, L"total", L"count");
}

double CpuMs() {
    return ClockMs(CLOCK_PROCESS_CPUTIME_ID);
}

// Interleaved rounds of the work on the large project once and on the small one a hundred
// times: the median of the rounds' ratios of processor time (the per-icon cost of the large
// project over that of the small one); `rounds` the least number of rounds.
bench::RatioFigure Growth(const char* what, Project& small, Project& large, void (*work)(Project&), int rounds) {
    work(small);
    work(large);
    auto timed = [](const std::function<void()>& run) {
        const double t = CpuMs();
        run();
        return CpuMs() - t;
    };
    bench::RatioRounds how;
    how.least = rounds;
    const bench::RatioFigure f = bench::InterleavedRatio([&] { return timed([&] { work(large); }); },
                                                         [&] {
                                                             return timed([&] {
                                                                 for (int i = 0; i < 100; ++i) work(small);
                                                             });
                                                         },
                                                         kLimit, how);
    std::printf(
        "bench_search: %s: 100 x %d icons %.2f ms, %d icons %.2f ms (processor, medians): %.3f us an icon against "
        "%.3f us, x%.2f (%s)\n",
        what, small.icons, f.referenceMedian, large.icons, f.oursMedian, f.oursMedian * 1000.0 / large.icons,
        f.referenceMedian * 1000.0 / (100.0 * small.icons), f.median, bench::SpreadText(f).c_str());
    return f;
}

}  // namespace

// An argument: the number of rounds (a quick look).
int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 0;
    auto small = MakeProject(1000);
    auto large = MakeProject(100000);
    std::printf("bench_search: load average %.2f\n", LoadAverage());
    const bench::RatioFigure find = Growth("Find All", *small, *large, FindAll, rounds ? rounds : 9);
    const bench::RatioFigure replace =
        Growth("Replace All (there and back)", *small, *large, ReplaceBoth, rounds ? rounds : 9);
    bench::RatioAtMost("bench_search: Find All, per-icon cost at 100,000 icons over that at 1,000", find, kLimit);
    bench::RatioAtMost("bench_search: Replace All, per-icon cost at 100,000 icons over that at 1,000", replace, kLimit);
    return Goals().Status();
}
