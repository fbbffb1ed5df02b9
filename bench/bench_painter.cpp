// Layout and painting of a 10,000-icon macro with the built-in skin and the drawing layer's
// own text measurement: the whole macro laid out, one annotation drag re-laid out inside a
// batch, a visible screenful painted (shadow, icons, annotations) into a 1280 x 800 picture
// at the view's zoom of 100, and the whole macro painted once. Each figure is the median and
// best processor time of several rounds, with the median wall-clock time. Then layout per
// 1,000 icons from 1,000 to 100,000 icons, and the figure at 100,000 over that at 1,000
// measured side by side in one run. A missed goal (the whole layout within 50 ms of processor
// time, flatness within kFlatnessGoal) fails the run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string_view>
#include <vector>

#include "BenchGoal.h"
#include "BenchRatio.h"
#include "BenchTiming.h"
#include "editor/FlowPainter.h"
#include "editor/PainterIcons.h"
#include "platform/gfx/CairoDC.h"
#include "support/ApplicationOptions.h"

using namespace paintertest;

namespace {

// The goal for layout per 1,000 icons at 100,000 icons over that at 1,000 (flat, with the
// noise of a shared machine).
constexpr double kFlatnessGoal = 1.3;

// The processor time of this thread: on a shared machine the wall clock also counts the
// time other programs held the processor.
double ThreadCpuMs() {
    return ClockMs(CLOCK_THREAD_CPUTIME_ID);
}

// Several rounds of a piece of work: the median and best processor time and the median
// wall-clock time, so that one round slowed by another program does not decide a figure.
struct Rounds {
    double cpuMedian = 0, cpuBest = 0, wallMedian = 0;
    int count = 0;
};

Rounds TimeRounds(int rounds, const std::function<void()>& work) {
    std::vector<double> cpu, wall;
    for (int i = 0; i < rounds; ++i) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuMs();
        work();
        cpu.push_back(ThreadCpuMs() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count());
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    return Rounds{cpu[cpu.size() / 2], cpu.front(), wall[wall.size() / 2], rounds};
}

// Ten icons a round: six plain icons, a decision with one icon in each branch, a loop
// with one icon in its body.
std::unique_ptr<BVFlowline> BigMacro(int icons, BVCommand*& middle) {
    auto macro = std::make_unique<BVFlowline>();
    macro->InitEmpty(L"main");
    BVCommand* after = macro->GetFirstCommand();
    auto add = [&](BVCommand* c) {
        macro->InsertCommand(c, after);
        after = c;
    };
    int made = 0;
    middle = nullptr;
    static const wchar_t* const kPlain[] = {L"BVCalculationCmd", L"BVDelayCmd", L"BVOutputCmd",
                                            L"BVInputCmd",       L"BVMacroCmd", L"BVCalculationCmd"};
    while (made < icons) {
        for (int i = 0; i < 6; ++i) add(new TestIcon(kPlain[i], L"count = count + " + std::to_wstring(made + i)));
        auto* decision = new TestBranchIcon(2);
        add(decision);
        AddToBranch(decision->GetBranch(0), {new TestIcon(L"BVCalculationCmd", L"x = 1")});
        AddToBranch(decision->GetBranch(1), {new TestIcon(L"BVCalculationCmd", L"x = 0")});
        auto* loop = new TestBranchIcon(1, L"BVLoopCmd", kKindLoop);
        add(loop);
        AddToBranch(loop->GetBranch(0), {new TestIcon(L"BVCalculationCmd", L"i = i + 1")});
        made += 10;
        if (!middle && made >= icons / 2) middle = decision;
    }
    return macro;
}

// Flatness: interleaved rounds of one layout of the 100,000-icon macro and a hundred of the
// 1,000-icon macro (timed together), in the thread's processor time; the figure is the median
// of the rounds' ratios, `rounds` the least number of rounds. Whether the goal was met.
bool Flatness(FlowPainter& painter, plat::DC& probe, int rounds) {
    BVCommand* unused = nullptr;
    auto small = BigMacro(1000, unused);
    auto large = BigMacro(100000, unused);
    auto layoutSmall = [&] {
        for (int i = 0; i < 100; ++i) painter.Layout(small.get(), kFlowViewIcons, POINT{0, 0}, &probe);
    };
    auto layoutLarge = [&] { painter.Layout(large.get(), kFlowViewIcons, POINT{0, 0}, &probe); };
    layoutSmall();
    layoutLarge();
    bench::RatioRounds how;
    how.least = rounds;
    const bench::RatioFigure f = bench::InterleavedRatio(bench::ThreadCpuMsOf(layoutLarge),
                                                         bench::ThreadCpuMsOf(layoutSmall), kFlatnessGoal, how);
    std::printf(
        "bench_painter: 100 layouts of 1,000 icons %.2f ms of processor time, one of 100,000 icons %.2f ms (medians)\n",
        f.referenceMedian, f.oursMedian);
    std::printf(
        "bench_painter: layout per 1,000 icons at 100,000 over that at 1,000: x%.2f in processor time (1.00 is "
        "flat; %s)\n",
        f.median, bench::SpreadText(f).c_str());
    return bench::RatioAtMost("bench_painter: layout per 1,000 icons at 100,000 over that at 1,000", f, kFlatnessGoal);
}

}  // namespace

int main(int argc, char** argv) {
    // "layout [n] [icons]": only the whole-macro layout, n times (21 unless given) of a
    // macro of that many icons (10,000 unless given); "screen": only the screenful's
    // repaint, repeated (both for a profiler: the skin is loaded and every text measured
    // by one layout before); "flat [rounds]": only the flatness rounds (at least 11 unless given).
    const bool layoutOnly = argc > 1 && std::string_view(argv[1]) == "layout";
    const bool screenOnly = argc > 1 && std::string_view(argv[1]) == "screen";
    const bool flatOnly = argc > 1 && std::string_view(argv[1]) == "flat";
    ApplicationOptions options;
    FlowPainter painter(&options);
    BVCommand* middle = nullptr;
    auto macro = BigMacro(layoutOnly && argc > 3 ? std::max(10, std::atoi(argv[3])) : 10000, middle);
    plat::ImageDC probe(1, 1);
    auto layout = [&] { painter.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &probe); };
    layout();  // loads the skin, measures every text once
    if (flatOnly) {
        Flatness(painter, probe, argc > 2 ? std::max(1, std::atoi(argv[2])) : 11);
        return Goals().Status();
    }
    if (layoutOnly) {
        const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
        const Rounds r = TimeRounds(rounds, layout);
        std::printf(
            "bench_painter: layout of the whole macro, %d rounds: median %.2f ms, best %.2f ms of processor "
            "time\n",
            r.count, r.cpuMedian, r.cpuBest);
        return 0;
    }
    const Rounds layoutRounds = TimeRounds(31, layout);
    const RECT extent = painter.GetExtent();

    // An annotation drag: one icon stamped, the rest re-positioned from their measures.
    const Rounds batch = TimeRounds(11, [&] {
        const std::uint32_t generation = painter.BeginLayoutBatch(true);
        SetLayoutStamp(middle, generation);
        layout();
        painter.BeginLayoutBatch(false);
    });
    layout();

    // A screenful around the middle icon, as the view paints it.
    const IconLayout* at = painter.GetIconLayout(middle, kFlowViewIcons);
    plat::ImageDC screen(1280, 800, painter.GetBackColour());
    screen.SetMapMode(plat::MM_ANISOTROPIC);
    screen.SetWindowExt(1000, 1000);
    screen.SetViewportExt(400, -400);
    screen.SetViewportOrg(640, 400 + at->origin.y * 2 / 5);
    const POINT shadow = painter.GetShadowOffset();
    auto paintScreen = [&] {
        painter.PaintBackdrop(0, POINT{0, 0}, &screen);
        painter.Paint(macro.get(), shadow, &screen, true);
        painter.Paint(macro.get(), POINT{0, 0}, &screen, false);
        painter.PaintBackdrop(1, POINT{0, 0}, &screen);
        screen.Flush();
    };
    paintScreen();
    if (screenOnly) {
        const Rounds r = TimeRounds(201, paintScreen);
        std::printf(
            "bench_painter: a 1280 x 800 screenful repaints in %.2f ms of processor time (median, best %.2f ms)\n",
            r.cpuMedian, r.cpuBest);
        return 0;
    }
    const Rounds screenRounds = TimeRounds(41, paintScreen);

    // The whole macro (what an image export of it costs), at a tenth of the zoom.
    const int wholeHeight = (extent.top - extent.bottom) / 25 + 10;
    plat::ImageDC whole((extent.right - extent.left) / 25 + 10, std::min(wholeHeight, 32000), painter.GetBackColour());
    whole.SetMapMode(plat::MM_ANISOTROPIC);
    whole.SetWindowExt(1000, 1000);
    whole.SetViewportExt(40, -40);
    whole.SetViewportOrg(5 - extent.left / 25, 5);
    const Rounds wholeRounds = TimeRounds(5, [&] {
        painter.Paint(macro.get(), POINT{0, 0}, &whole, false);
        whole.Flush();
    });

    const double frameMs = 1000.0 / 60.0;
    std::printf("bench_painter: 10,000 icons, extent %ld x %ld units\n", static_cast<long>(extent.right - extent.left),
                static_cast<long>(extent.top - extent.bottom));
    std::printf(
        "bench_painter: layout of the whole macro %.2f ms of processor time (%.0f%% of the goal of 50 ms; median of "
        "%d rounds, best %.2f ms), %.2f ms wall clock\n",
        layoutRounds.cpuMedian, layoutRounds.cpuMedian / 50.0 * 100.0, layoutRounds.count, layoutRounds.cpuBest,
        layoutRounds.wallMedian);
    std::printf(
        "bench_painter: re-layout during an annotation drag %.2f ms of processor time (median of %d rounds, "
        "best %.2f ms)\n",
        batch.cpuMedian, batch.count, batch.cpuBest);
    std::printf(
        "bench_painter: a 1280 x 800 screenful repaints in %.2f ms of processor time (one 60 Hz frame is %.2f "
        "ms: %.0f%% of it; median of %d rounds, best %.2f ms), %.2f ms wall clock\n",
        screenRounds.cpuMedian, frameMs, screenRounds.cpuMedian / frameMs * 100.0, screenRounds.count,
        screenRounds.cpuBest, screenRounds.wallMedian);
    std::printf(
        "bench_painter: the whole macro painted once in %.1f ms of processor time (median of %d rounds, best "
        "%.1f ms), %.1f ms wall clock\n",
        wholeRounds.cpuMedian, wholeRounds.count, wholeRounds.cpuBest, wholeRounds.wallMedian);

    // Layout per 1,000 icons as the macro grows (six new texts every ten icons, so the
    // larger macros hold many more texts): the first layout of each macro and the median
    // of three more.
    for (int icons : {1000, 10000, 30000, 60000, 100000}) {
        BVCommand* unused = nullptr;
        auto sized = BigMacro(icons, unused);
        auto run = [&] { painter.Layout(sized.get(), kFlowViewIcons, POINT{0, 0}, &probe); };
        const Rounds first = TimeRounds(1, run);
        const Rounds again = TimeRounds(3, run);
        const double k = icons / 1000.0;
        std::printf("bench_painter: %6d icons: first layout %.2f ms per 1,000 icons, again %.2f ms per 1,000 icons\n",
                    icons, first.cpuMedian / k, again.cpuMedian / k);
    }

    Goals().AtMost("bench_painter: layout of 10,000 icons, processor time", layoutRounds.cpuMedian, 50, " ms");
    Flatness(painter, probe, 11);
    return Goals().Status();
}
