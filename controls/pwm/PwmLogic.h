#pragma once
// The PWM control's arithmetic and its graph: the simulated period, the duty percentage, the
// prescaler list of the target's [Defines] and the drawing of the waveform, all in twips of the
// graph (15 to a pixel).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {
class DC;
}

namespace pwm {

inline constexpr int kPrescalerSlots = 16;
// The clock period when none was given: that of a 19.6608 MHz clock.
inline constexpr float kDefaultClockPeriod = 5.086263f / 100000000.0f;

// (Pr2 + 1) x divider counts of the clock period, times the prescaler, in microseconds (single
// precision). The count beyond 16 bits fails (ComError CTL_E_OVERFLOW).
float PeriodMicroseconds(std::int16_t pr2, std::int16_t divider, float clockPeriod, std::int16_t prescaler);
// duty / (Pr2 + 1) x 100, rounded half to even.
std::int16_t DutyPercent(std::int16_t duty, std::int16_t pr2);
// The 10-bit duty's top eight bits.
std::int16_t TenBitDuty(BYTE high, BYTE low);

// The dividers the device file's "#define KT_PWM_PSCA<n>" lines name, in order, at most 16.
std::array<std::wstring, kPrescalerSlots> PrescalerList(const std::wstring& deviceFile);

// The period text under the graph's top: "Period =  13.02 us" or "Period =  03.33 ms".
std::wstring PeriodText(float microseconds);
std::wstring DutyText(std::int16_t percent);

// The graph's picture in twips: width W and height H.
struct Graph {
    LONG width = 2505, height = 1425;
    // One line in twips, yellow or white.
    struct Line {
        LONG x1, y1, x2, y2;
        bool yellow;
    };
    std::vector<Line> lines;
    struct Text {
        LONG x, y;
        std::wstring text;
    };
    std::vector<Text> texts;
};
// The frame alone, and the text at its place (the disabled graph).
Graph DisabledGraph(const std::wstring& text);
// The waveform of the duty over Pr2 + 1 with its period and duty texts.
Graph Waveform(std::int16_t duty, std::int16_t pr2, float periodMicroseconds);
// Draws the graph with its top-left corner at origin (pixels).
void DrawGraph(plat::DC& dc, const Graph& graph, POINT origin);

}  // namespace pwm
