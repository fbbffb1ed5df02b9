#pragma once
// The servo control's arithmetic: the trim of a setting word, the timer counts of the target's
// clock, and the simulated channels, whose positions 0 to 255 turn the wheels from -60 to +60
// degrees.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/types.h"

namespace plat {
class Bitmap;
}

namespace servo {

inline constexpr int kChannels = 8;
// The wheel picture's side in pixels, and the side it is shown at.
inline constexpr int kWheelSide = 200, kShownSide = 50;

// The pulse trim of a setting word's trim index (bits 0 to 3): 220 for "+100us" down to 180 for
// "-100us" in steps of 5; the indices the page does not offer count as no trim (200).
std::int16_t TrimValue(std::int16_t settingWord);

// The counts of the target's clock: clock / 1600 and clock / 3125 rounded half to even, and the
// 1600-count's high part and low byte.
struct TimerCounts {
    LONG count1600 = 0, high = 0, low = 0, count3125 = 0;
};
TimerCounts CalcTimerCounts(LONG clock);

// The wheel's angle for a position: 120 x position / 255 - 60, rounded half to even.
std::int16_t AngleOf(std::int16_t position);

// The simulated channels.
struct Channels {
    std::array<std::int16_t, kChannels> current{}, target{}, wanted{}, shown{};
    Channels() { wanted.fill(-60); }
    // Macros 2 and 5: the channel at the position at once (out of range: nothing). Result 0.
    LONG SetPosition(LONG channel, LONG position);
    // Macro 4: one position towards the target; 1 once it is there.
    LONG StepPosition(LONG channel, LONG position);
};

// The wheel: a grey toothed ring, its face in red and white quarters, a green pointer at the
// top, on a transparent background.
std::unique_ptr<plat::Bitmap> DrawWheel();

}  // namespace servo
