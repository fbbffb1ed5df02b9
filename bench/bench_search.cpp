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
#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "BenchGoal.h"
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

// Median over the rounds of (per-icon cost of the large project) / (that of the small one).
double Growth(const char* what, Project& small, Project& large, void (*work)(Project&), int rounds) {
    work(small);
    work(large);
    std::vector<double> smallMs, largeMs, ratios;
    for (int r = 0; r < rounds; ++r) {
        double t = CpuMs();
        for (int i = 0; i < 100; ++i) work(small);
        smallMs.push_back(CpuMs() - t);
        t = CpuMs();
        work(large);
        largeMs.push_back(CpuMs() - t);
        ratios.push_back(largeMs.back() / smallMs.back());
    }
    const double ratio = Median(ratios);
    std::printf(
        "bench_search: %s: 100 x %d icons %.2f ms, %d icons %.2f ms (processor, medians of %d rounds): %.3f us an "
        "icon against %.3f us, x%.2f\n",
        what, small.icons, Median(smallMs), large.icons, Median(largeMs), rounds,
        Median(largeMs) * 1000.0 / large.icons, Median(smallMs) * 1000.0 / (100.0 * small.icons), ratio);
    return ratio;
}

}  // namespace

// An argument: the number of rounds (a quick look).
int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 0;
    auto small = MakeProject(1000);
    auto large = MakeProject(100000);
    std::printf("bench_search: load average %.2f\n", LoadAverage());
    const double find = Growth("Find All", *small, *large, FindAll, rounds ? rounds : 7);
    const double replace = Growth("Replace All (there and back)", *small, *large, ReplaceBoth, rounds ? rounds : 5);
    Goals().AtMost("bench_search: Find All, per-icon cost at 100,000 icons over that at 1,000", find, kLimit);
    Goals().AtMost("bench_search: Replace All, per-icon cost at 100,000 icons over that at 1,000", replace, kLimit);
    return Goals().Status();
}
