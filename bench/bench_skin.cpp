// Drawing speed of the built-in flowchart skin: every icon part drawn 1,000 times into a
// picture, with the painter's variables and chart font, as a flowchart view draws them.
// Reports icons per second and what a macro of 500 icons costs against a 60 Hz frame.
#include <chrono>
#include <cstdio>
#include <vector>

#include "editor/SkinFixture.h"

int main() {
    Render skin;
    if (!skin.LoadResource(33461, L"TEXT")) {
        std::fprintf(stderr, "bench_skin: the built-in skin did not load\n");
        return 1;
    }
    qvtest::SetPainterConstants(skin);
    const auto icons = qvtest::SkinIcons(skin);
    plat::ImageDC dc(1200, 800);
    qvtest::MapCell(dc, RECT{500, 300, 680, 420});
    // As the painter does: each icon part's level-0 variables are worked out once at layout
    // and replayed from a snapshot when painting; the chart font is selected once a paint.
    std::vector<Render::VariableMap> snapshots;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        qvtest::SetIconVariables(skin, static_cast<int>(i % 16));
        skin.EvaluateIcon(icons[i].first, icons[i].second, 0);
        snapshots.push_back(skin.GetLevel(0));
    }
    DCState state(&dc);
    qvtest::SelectPainterTools(state, skin);
    auto paint = [&] {
        for (std::size_t i = 0; i < icons.size(); ++i) {
            skin.SetLevel(0, snapshots[i]);
            skin.DrawIcon(icons[i].first, icons[i].second, POINT{0, 0}, &dc);
        }
    };
    paint();  // constant attributes fold into the skin on their first read
    constexpr int kRounds = 1000;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) paint();
    dc.Flush();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double drawn = static_cast<double>(kRounds) * static_cast<double>(icons.size());
    const double perSecond = drawn / seconds;
    const double macroMs = 500.0 / perSecond * 1000.0;
    std::printf("bench_skin: %zu icon parts x %d = %.0f icons in %.2f s: %.0f icons per second\n", icons.size(),
                kRounds, drawn, seconds, perSecond);
    std::printf("bench_skin: a 500-icon macro redraws in %.2f ms (one 60 Hz frame is 16.67 ms: %.1f%% of it)\n",
                macroMs, macroMs / (1000.0 / 60.0) * 100.0);
    return 0;
}
