// Opening a project of 10,000 and of 100,000 global variables (integers, a few with an
// initial value and a description). Each round opens the small project ten times and the
// large one once, one after the other; the growth is the median over the rounds of the large
// open over the ten small ones (1.00 is linear), in processor time. Goals: the open of
// 100,000 globals within 2 s, and the growth within 1.25. A project that does not open again
// whole fails the program.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "BenchGoal.h"
#include "BenchRatio.h"
#include "BenchTiming.h"
#include "document/CBrevantoDoc.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/sys/Sys.h"

namespace {

constexpr double kGrowthLimit = 1.25;
constexpr double kLargeLimitMs = 2000;

struct Host {
    bench::ChipFrame frame;
    bench::EmptyPanel panel;
};

std::wstring SaveProject(Host& host, int globals, const std::wstring& folder) {
    CBrevantoDoc doc;
    doc.SetRoles(host.frame.Roles());
    doc.SetPanelHost(&host.panel);
    if (!doc.OnNewDocument()) {
        std::printf("bench_globals: the new project has no chip\n");
        std::exit(kBenchWrongResult);
    }
    VarManager& variables = doc.GetVarManager();
    for (int i = 0; i < globals; ++i) {
        Variable* v = variables.AddVariable(L"g" + std::to_wstring(i), VAR_INT, L"");
        if (v && i % 10 == 0) v->SetDescription(L"global number " + std::to_wstring(i));
    }
    const std::wstring path = folder + L"globals" + std::to_wstring(globals) + L".qvf";
    if (!doc.OnSaveDocument(path)) {
        std::printf("bench_globals: the project of %d globals was not saved\n", globals);
        std::exit(kBenchWrongResult);
    }
    return path;
}

void Open(CBrevantoDoc& doc, const std::wstring& path, int globals) {
    if (!doc.OnOpenDocument(path) || !doc.GetVarManager().FindVariable(L"g" + std::to_wstring(globals - 1)) ||
        !doc.GetVarManager().FindVariable(L"g0")) {
        std::printf("bench_globals: the project of %d globals did not open whole\n", globals);
        std::exit(kBenchWrongResult);
    }
}

double CpuMs() {
    return ClockMs(CLOCK_PROCESS_CPUTIME_ID);
}

}  // namespace

// An argument: the number of rounds (a quick look).
int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::wstring folder = plat::TempFolder();
    Host host;
    const std::wstring small = SaveProject(host, 10000, folder), large = SaveProject(host, 100000, folder);
    CBrevantoDoc smallDoc, largeDoc;
    for (CBrevantoDoc* doc : {&smallDoc, &largeDoc}) {
        doc->SetRoles(host.frame.Roles());
        doc->SetPanelHost(&host.panel);
    }
    // Once each first: the memory the rounds reuse is faulted in.
    Open(smallDoc, small, 10000);
    Open(largeDoc, large, 100000);
    std::printf("bench_globals: load average %.2f\n", LoadAverage());
    std::vector<double> smallCpu, largeCpu, largeWall;
    auto openSmall = [&] {
        const double t = CpuMs();
        for (int i = 0; i < 10; ++i) Open(smallDoc, small, 10000);
        smallCpu.push_back(CpuMs() - t);
        return smallCpu.back();
    };
    auto openLarge = [&] {
        const double t = CpuMs(), wall = ClockMs(CLOCK_MONOTONIC);
        Open(largeDoc, large, 100000);
        largeCpu.push_back(CpuMs() - t);
        largeWall.push_back(ClockMs(CLOCK_MONOTONIC) - wall);
        return largeCpu.back();
    };
    bench::RatioRounds how;
    how.least = rounds;
    const bench::RatioFigure growth = bench::InterleavedRatio(openLarge, openSmall, kGrowthLimit, how);
    for (size_t r = 0; r < largeCpu.size(); ++r)
        std::printf(
            "bench_globals:   round %zu: 10 opens of 10,000 globals %.1f ms, one of 100,000 %.1f ms (%.1f ms wall)\n",
            r + 1, smallCpu[r], largeCpu[r], largeWall[r]);
    std::printf(
        "bench_globals: open of 10,000 globals %.2f ms, of 100,000 %.2f ms (processor, medians), growth x%.2f (%s)\n",
        Median(smallCpu) / 10, Median(largeCpu), growth.median, bench::SpreadText(growth).c_str());
    Goals().AtMost("bench_globals: open of 100,000 globals, processor time", Median(largeCpu), kLargeLimitMs, " ms");
    bench::RatioAtMost("bench_globals: open of 100,000 globals over 10 opens of 10,000, processor time", growth,
                       kGrowthLimit);
    return Goals().Status();
}
