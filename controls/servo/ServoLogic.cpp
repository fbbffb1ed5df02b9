/*
 * Holds the servo control's arithmetic: the trim behind a setting word, the timer counts for a
 * clock, the wheel angle for a position, and the picture of the wheel. Setting or stepping a
 * channel updates its current and target positions and derives the wanted angle from the current
 * one. Calls with a channel or position out of range change nothing.
 */
#include "controls/servo/ServoLogic.h"

#include <cmath>

#include "controls/framework/VbRuntime.h"
#include "platform/gfx/GdiObjects.h"

namespace servo {

std::int16_t TrimValue(std::int16_t settingWord) {
    static constexpr std::int16_t kTrims[9] = {220, 215, 210, 205, 200, 195, 190, 185, 180};
    // Only the low four bits count: 0 gives 220, 4 gives 200 and 8 gives 180, while 9 to 15 fall
    // back to the middle value.
    const int index = settingWord & 15;
    return index < 9 ? kTrims[index] : 200;
}

TimerCounts CalcTimerCounts(LONG clock) {
    TimerCounts t;
    t.count1600 = static_cast<LONG>(vb::RoundHalfEven(static_cast<double>(clock) / 1600.0));
    t.count3125 = static_cast<LONG>(vb::RoundHalfEven(static_cast<double>(clock) / 3125.0));
    // A clock of 20000000 gives count1600 = 12500, split into high 48 and low 212, and count3125 =
    // 6400. Clearing the low bits first makes the division exact.
    t.low = t.count1600 & 255;
    t.high = (t.count1600 & ~255L) / 256;
    return t;
}

std::int16_t AngleOf(std::int16_t position) {
    // Maps 0 to 255 onto -60 to 60 degrees; 127 and 128 both round to 0.
    return static_cast<std::int16_t>(vb::RoundHalfEven(120.0 * position / 255.0 - 60.0));
}

namespace {

bool InRange(LONG channel, LONG position) {
    return channel >= 0 && channel < kChannels && position >= 0 && position < 256;
}

}  // namespace

LONG Channels::SetPosition(LONG channel, LONG position) {
    if (!InRange(channel, position)) return 0;
    const auto c = static_cast<size_t>(channel);
    // Moving the target along means that the channel has no step left to make.
    current[c] = target[c] = static_cast<std::int16_t>(position);
    wanted[c] = AngleOf(current[c]);
    return 0;
}

LONG Channels::StepPosition(LONG channel, LONG position) {
    if (!InRange(channel, position)) return 0;
    const auto c = static_cast<size_t>(channel);
    target[c] = static_cast<std::int16_t>(position);
    // Moves one unit per call, so the second test cannot undo the first. From 10 towards 12, the
    // first call returns 0 at 11 and the second returns 1 at 12.
    if (target[c] > current[c]) ++current[c];
    if (target[c] < current[c]) --current[c];
    wanted[c] = AngleOf(current[c]);
    return target[c] == current[c] ? 1 : 0;
}

namespace {

// Premultiplied ARGB of an opaque colour.
std::uint32_t Opaque(std::uint32_t rgb) {
    // At full alpha the premultiplied colour equals the plain one.
    return 0xFF000000u | rgb;
}

}  // namespace

std::unique_ptr<plat::Bitmap> DrawWheel() {
    auto wheel = std::make_unique<plat::Bitmap>(kWheelSide, kWheelSide, true);
    const double centre = kWheelSide / 2.0, pi = 3.14159265358979323846;
    for (int y = 0; y < kWheelSide; ++y) {
        for (int x = 0; x < kWheelSide; ++x) {
            // Measures from the middle of the pixel, which keeps the picture symmetrical.
            const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
            const double r = std::sqrt(dx * dx + dy * dy);
            // Angle from the top, clockwise.
            double a = std::atan2(dx, -dy);
            if (a < 0) a += 2 * pi;
            std::uint32_t p = 0;
            // Makes 24 teeth, each filling the first half of a 15 degree step.
            const bool tooth = std::fmod(a * 24 / (2 * pi), 1.0) < 0.5;
            // The radii are fixed pixel numbers and do not scale with kWheelSide; whatever lies
            // outside the shapes stays transparent.
            if (r < 72) {
                const int quarter = static_cast<int>(a / (pi / 2)) % 4;
                p = Opaque(quarter % 2 == 0 ? 0xD02020u : 0xF4F4F4u);
            } else if (r < 86 || (r < 96 && tooth)) {
                p = Opaque(0x808080u);
            }
            // The pointer: a green bar from the centre to the top.
            if (std::fabs(dx) < 7 && dy < 0 && r < 94) p = Opaque(0x10C010u);
            wheel->SetPixel(x, y, p);
        }
    }
    wheel->MarkDirty();
    return wheel;
}

}  // namespace servo
