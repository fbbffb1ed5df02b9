// Saving and opening a generated project file of 1,000, 10,000 and 100,000 icons in the
// main macro (ten icons a round: seven calculations, a decision with a calculation in each
// branch, a count loop around one), with a few globals and the real panel. The figures are
// medians of seven rounds at every size (the first rounds of an open also fault in fresh
// memory, as the project being replaced stays until the new one has read: the first open
// is shown apart); the growth columns give the time per 1,000 icons. The open keeps the
// file's bytes as its first undo step: the snapshot it no longer writes (one written after
// the open, timed in the same run) and the undo that reads the program back from the
// file's bytes are shown beside it.
//
// Growth is measured apart, in rounds that each open the 1,000-icon file a hundred times
// (timed together) and the 100,000-icon file once, one after the other, so that both see
// the same machine: the median of one over the median of the other is the growth (1.00 is
// linear). The goals: that growth, in processor time, within kGrowthLimit, an open of 10,000
// icons within 100 ms of processor time, and its save within kSaveLimit of the reference:
// the file's bytes written as the one stream of a compound file through the same durable path
// (temporary file, flush to disk, rename), in rounds interleaved with the saves so both see
// the same machine and disk; a missed one fails the program.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "BenchGoal.h"
#include "BenchProjectFile.h"
#include "BenchRatio.h"
#include "BenchTiming.h"
#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "model/BVFlowline.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "platform/storage/Storage.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

using bench::BuildProject;
using bench::ChipFrame;

// One piece of work timed over several rounds: medians of wall-clock time, processor
// time (user and system) and minor page faults.
struct Timing {
    double wallMs = 0, cpuMs = 0, faults = 0;
    double firstWallMs = 0, firstFaults = 0;  // the first round
};

double CpuMs() {
    return ClockMs(CLOCK_PROCESS_CPUTIME_ID);
}

long MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

double SystemMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_stime.tv_sec * 1000.0 + u.ru_stime.tv_usec / 1000.0;
}

Timing TimeRounds(int rounds, const std::function<void()>& work, bool verbose, const char* what) {
    std::vector<double> wall, cpu, faults;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = CpuMs();
        const long faults0 = MinorFaults();
        const double system0 = SystemMs();
        work();
        const double systemMs = SystemMs() - system0;
        faults.push_back(static_cast<double>(MinorFaults() - faults0));
        cpu.push_back(CpuMs() - cpu0);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (verbose)
            std::printf("bench_project:   %s round %d: %.2f ms, processor %.2f ms (system %.2f), %.0f page faults\n",
                        what, i + 1, wall.back(), cpu.back(), systemMs, faults.back());
    }
    return {Median(wall), Median(cpu), Median(faults), wall.front(), faults.front()};
}

constexpr double kGrowthLimit = 1.25;
constexpr double kTenThousandLimitMs = 100.0;
// The earlier goal of 100 ms, against the 15 ms the reference takes on this machine's disk
// (x6.7), made a little stricter.
constexpr double kSaveLimit = 6.0;

// A new project on the frame and panel, holding the generated icons.
void StartGenerated(CBrevantoDoc& doc, ChipFrame& frame, CPanelHost& panel, int icons) {
    doc.SetRoles(frame.Roles());
    doc.SetPanelHost(&panel);
    if (!doc.OnNewDocument()) {
        std::printf("bench_project: the new project has no chip\n");
        std::exit(1);
    }
    BuildProject(doc, icons);
}

// The durable write of a file of the given bytes as one compound-file stream.
bool WriteOneStream(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    constexpr DWORD mode = plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE;
    plat::IStorage* root = nullptr;
    if (plat::StgCreateDocfile(path, mode, &root) != S_OK || !root) return false;
    plat::IStream* stream = nullptr;
    bool ok = root->CreateStream(L"MAIN", mode, &stream) == S_OK && stream;
    ULONG written = 0;
    ok = ok && stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written) == S_OK &&
         written == bytes.size();
    if (stream) stream->Release();
    ok = ok && root->Commit(plat::STGC_DEFAULT) == S_OK;
    root->Release();
    return ok;
}

// Saves of the project against durable one-stream writes of as many bytes, interleaved.
bench::RatioFigure SaveAgainstReference(int icons, const std::wstring& folder, int rounds) {
    ChipFrame frame;
    CPanelHost panel;
    CBrevantoDoc doc;
    StartGenerated(doc, frame, panel, icons);
    const std::wstring path = folder + L"ratio" + std::to_wstring(icons) + L".qvf";
    const std::wstring reference = folder + L"reference.qvf";
    if (!doc.OnSaveDocument(path)) {
        std::printf("bench_project: the %d-icon project did not save\n", icons);
        std::exit(1);
    }
    std::error_code ec;
    const std::vector<std::uint8_t> bytes(std::filesystem::file_size(plat::ToUtf8(path), ec), 0x5A);
    bool ok = true;
    auto wallMs = [](const std::function<void()>& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    bench::RatioRounds how;
    how.least = rounds;
    how.failed = [&] { return !ok; };
    const bench::RatioFigure f = bench::InterleavedRatio(
        [&] { return wallMs([&] { ok = doc.OnSaveDocument(path) && ok; }); },
        [&] { return wallMs([&] { ok = WriteOneStream(reference, bytes) && ok; }); }, kSaveLimit, how);
    if (!ok) {
        std::printf("bench_project: a save or the reference write failed\n");
        std::exit(1);
    }
    return f;
}

struct Figures {
    int icons = 0;
    Timing save, open;
    double snapshotMs = 0, undoMs = 0;     // medians
    double deleteMs = 0, deleteCpuMs = 0;  // the opened document's
    std::uintmax_t bytes = 0;
};

Figures Measure(int icons, const std::wstring& folder, int roundsWanted, bool verbose) {
    ChipFrame frame;
    CPanelHost panel;
    CBrevantoDoc doc;
    StartGenerated(doc, frame, panel, icons);
    const std::wstring path = folder + L"bench" + std::to_wstring(icons) + L".qvf";
    const int rounds = roundsWanted > 0 ? roundsWanted : 7;
    Figures f;
    f.icons = icons;
    bool ok = true;
    f.save = TimeRounds(
        rounds, [&] { ok = doc.OnSaveDocument(path) && ok; }, verbose, "save");
    auto loaded = std::make_unique<CBrevantoDoc>();
    loaded->SetRoles(frame.Roles());
    loaded->SetPanelHost(&panel);
    f.open = TimeRounds(
        rounds, [&] { ok = loaded->OnOpenDocument(path) && ok; }, verbose, "open");
    if (!ok || loaded->GetFirstMacro()->GetCommands().size() != doc.GetFirstMacro()->GetCommands().size()) {
        std::printf("bench_project: the %d-icon project did not save and open again\n", icons);
        std::exit(1);
    }
    if (!loaded->HasLoadedFileStep()) {
        std::printf("bench_project: the opened %d-icon project wrote its first undo step\n", icons);
        std::exit(1);
    }
    // Each round writes a snapshot of the opened program and undoes back to the opened state.
    std::vector<double> snapshot, undo;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        loaded->SaveUndoStep();
        const auto t1 = std::chrono::steady_clock::now();
        loaded->OnEditUndo();
        const auto t2 = std::chrono::steady_clock::now();
        snapshot.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        undo.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        if (loaded->CanEditUndo() ||
            loaded->GetFirstMacro()->GetCommands().size() != doc.GetFirstMacro()->GetCommands().size()) {
            std::printf("bench_project: undo did not go back to the opened %d-icon project\n", icons);
            std::exit(1);
        }
        if (verbose)
            std::printf("bench_project:   snapshot round %d: %.2f ms, undo to the opened program %.2f ms\n", i + 1,
                        snapshot.back(), undo.back());
    }
    f.snapshotMs = Median(snapshot);
    f.undoMs = Median(undo);
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = CpuMs();
    loaded.reset();
    f.deleteCpuMs = CpuMs() - cpu0;
    f.deleteMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (verbose) std::printf("bench_project:   delete: %.2f ms, processor %.2f ms\n", f.deleteMs, f.deleteCpuMs);
    std::error_code ec;
    f.bytes = std::filesystem::file_size(plat::ToUtf8(path), ec);
    return f;
}

// Opens of the two files, interleaved: each round a hundred opens of 1,000 icons timed
// together and one open of 100,000 icons, each into a document of its own (so that every
// open replaces a project of its own size, as the rounds above do).
struct Growth {
    double smallWallMs = 0, smallCpuMs = 0, largeWallMs = 0, largeCpuMs = 0;  // medians
    double smallCpuLow = 0, smallCpuHigh = 0, largeCpuLow = 0, largeCpuHigh = 0;
    int rounds = 0;
    bench::RatioFigure cpu;  // the rounds' ratios of processor time, large over small
};

// Writes the generated project of that many icons under the name Measure gives it.
void SaveGenerated(int icons, const std::wstring& folder) {
    ChipFrame frame;
    CPanelHost panel;
    CBrevantoDoc doc;
    StartGenerated(doc, frame, panel, icons);
    if (!doc.OnSaveDocument(folder + L"bench" + std::to_wstring(icons) + L".qvf")) {
        std::printf("bench_project: the %d-icon project was not saved\n", icons);
        std::exit(1);
    }
}

Growth MeasureGrowth(const std::wstring& folder, int rounds, bool verbose) {
    ChipFrame frame;
    CPanelHost panel;
    const std::wstring small = folder + L"bench1000.qvf", large = folder + L"bench100000.qvf";
    auto open = [&](CBrevantoDoc& doc, const std::wstring& path) {
        if (!doc.OnOpenDocument(path)) {
            std::printf("bench_project: %s did not open\n", plat::ToUtf8(path).c_str());
            std::exit(1);
        }
    };
    CBrevantoDoc smallDoc, largeDoc;
    for (CBrevantoDoc* doc : {&smallDoc, &largeDoc}) {
        doc->SetRoles(frame.Roles());
        doc->SetPanelHost(&panel);
    }
    // Once each first: the memory the rounds reuse is faulted in.
    open(smallDoc, small);
    open(largeDoc, large);
    std::vector<double> smallWall, smallCpu, largeWall, largeCpu;
    auto openSmall = [&] {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = CpuMs();
        for (int i = 0; i < 100; ++i) open(smallDoc, small);
        smallCpu.push_back(CpuMs() - cpu0);
        smallWall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        return smallCpu.back();
    };
    auto openLarge = [&] {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = CpuMs();
        open(largeDoc, large);
        largeCpu.push_back(CpuMs() - cpu0);
        largeWall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (verbose)
            std::printf(
                "bench_project:   growth round %zu: 100 x 1,000 icons %.2f ms (processor %.2f), 100,000 icons %.2f ms "
                "(processor %.2f)\n",
                largeCpu.size(), smallWall.back(), smallCpu.back(), largeWall.back(), largeCpu.back());
        return largeCpu.back();
    };
    bench::RatioRounds how;
    how.least = rounds;
    if (verbose) how.most = rounds;
    const bench::RatioFigure cpuFigure = bench::InterleavedRatio(openLarge, openSmall, kGrowthLimit, how);
    // Every icon once in the id map, the macro's start and end icons besides.
    const int smallMapped = smallDoc.GetFirstMacro()->GetIdMapCount() - 2;
    const int largeMapped = largeDoc.GetFirstMacro()->GetIdMapCount() - 2;
    if (smallMapped <= 0 || largeMapped != 100 * smallMapped) {
        std::printf("bench_project: the two files do not hold 1,000 and 100,000 icons of one kind\n");
        std::exit(1);
    }
    Growth g;
    g.rounds = cpuFigure.rounds;
    g.cpu = cpuFigure;
    g.smallWallMs = Median(smallWall);
    g.smallCpuMs = Median(smallCpu);
    g.largeWallMs = Median(largeWall);
    g.largeCpuMs = Median(largeCpu);
    g.smallCpuLow = *std::min_element(smallCpu.begin(), smallCpu.end());
    g.smallCpuHigh = *std::max_element(smallCpu.begin(), smallCpu.end());
    g.largeCpuLow = *std::min_element(largeCpu.begin(), largeCpu.end());
    g.largeCpuHigh = *std::max_element(largeCpu.begin(), largeCpu.end());
    return g;
}

}  // namespace

// With arguments (icons, then rounds), one size only with the figures of each round: a
// run for a profiler; "growth [rounds]" only the growth rounds, with the figures of each
// round.
int main(int argc, char** argv) {
    const std::wstring folder = plat::TempFolder();
    if (argc > 1 && std::string(argv[1]) == "growth") {
        SaveGenerated(1000, folder);
        SaveGenerated(100000, folder);
        const Growth g = MeasureGrowth(folder, argc > 2 ? std::max(1, std::atoi(argv[2])) : 7, true);
        std::printf("bench_project: growth x%.2f (processor time x%.2f)\n", g.largeWallMs / g.smallWallMs,
                    g.largeCpuMs / g.smallCpuMs);
        return 0;
    }
    if (argc > 1) {
        const Figures f = Measure(std::atoi(argv[1]), folder, argc > 2 ? std::atoi(argv[2]) : 1, true);
        std::printf("bench_project: %d icons: save %.2f ms (processor %.2f), open %.2f ms (processor %.2f)\n", f.icons,
                    f.save.wallMs, f.save.cpuMs, f.open.wallMs, f.open.cpuMs);
        return 0;
    }
    std::vector<Figures> all;
    for (int icons : {1000, 10000, 100000}) all.push_back(Measure(icons, folder, 0, false));
    std::printf(
        "bench_project: icons      file bytes   save ms (processor)   open ms (processor)  open ms/1k "
        "(processor)  first open ms (faults)  delete ms (processor)\n");
    for (const Figures& f : all)
        std::printf("bench_project: %7d %14ju %9.2f %11.2f %9.2f %11.2f %11.3f %11.3f %14.2f %8.0f %11.2f %9.2f\n",
                    f.icons, f.bytes, f.save.wallMs, f.save.cpuMs, f.open.wallMs, f.open.cpuMs,
                    f.open.wallMs * 1000.0 / f.icons, f.open.cpuMs * 1000.0 / f.icons, f.open.firstWallMs,
                    f.open.firstFaults, f.deleteMs, f.deleteCpuMs);
    for (const Figures& f : all)
        std::printf(
            "bench_project: %7d icons: the snapshot the open no longer writes %.2f ms (open %.2f ms is x%.2f of open "
            "and snapshot); undo back to the opened program %.2f ms\n",
            f.icons, f.snapshotMs, f.open.wallMs, f.open.wallMs / (f.open.wallMs + f.snapshotMs), f.undoMs);
    const Figures& ten = all[1];
    std::printf(
        "bench_project: 10,000 icons: save %.2f ms (goal 100 ms: %.0f%% of it), open %.2f ms (%.0f%%); "
        "processor time save %.2f ms, open %.2f ms\n",
        ten.save.wallMs, ten.save.wallMs, ten.open.wallMs, ten.open.wallMs, ten.save.cpuMs, ten.open.cpuMs);
    std::printf(
        "bench_project: 100,000 icons against 100 x 1,000 in the rounds above: save x%.2f, open x%.2f (processor "
        "time x%.2f), first open x%.2f\n",
        all[2].save.wallMs / (100.0 * all[0].save.wallMs), all[2].open.wallMs / (100.0 * all[0].open.wallMs),
        all[2].open.cpuMs / (100.0 * all[0].open.cpuMs), all[2].open.firstWallMs / (100.0 * all[0].open.firstWallMs));
    const double loadBefore = LoadAverage();
    const Growth g = MeasureGrowth(folder, 11, false);
    const double growth = g.cpu.median;
    std::printf(
        "bench_project: growth in %d interleaved rounds (load average %.2f): 100 opens of 1,000 icons %.2f ms "
        "(processor %.2f, %.2f-%.2f), one open of 100,000 icons %.2f ms (processor %.2f, %.2f-%.2f)\n",
        g.rounds, loadBefore, g.smallWallMs, g.smallCpuMs, g.smallCpuLow, g.smallCpuHigh, g.largeWallMs, g.largeCpuMs,
        g.largeCpuLow, g.largeCpuHigh);
    std::printf(
        "bench_project: open of 100,000 icons against 100 opens of 1,000: x%.2f in processor time (limit x%.2f; "
        "1.00 is linear; %s), x%.2f wall clock\n",
        growth, kGrowthLimit, bench::SpreadText(g.cpu).c_str(), g.largeWallMs / g.smallWallMs);
    bench::RatioAtMost("bench_project: open of 100,000 icons over 100 opens of 1,000, processor time", g.cpu,
                       kGrowthLimit);
    Goals().AtMost("bench_project: open of 10,000 icons, processor time", ten.open.cpuMs, kTenThousandLimitMs, " ms");
    const bench::RatioFigure ratio = SaveAgainstReference(10000, folder, 15);
    std::printf(
        "bench_project: save of 10,000 icons %.2f ms against a durable one-stream write of its bytes %.2f ms: x%.2f "
        "(limit x%.2f; %s)\n",
        ratio.oursMedian, ratio.referenceMedian, ratio.median, kSaveLimit, bench::SpreadText(ratio).c_str());
    bench::RatioAtMost("bench_project: save of 10,000 icons over a durable one-stream write of its bytes", ratio,
                       kSaveLimit);
    return Goals().Status();
}
