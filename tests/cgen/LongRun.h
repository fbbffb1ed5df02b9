#pragma once
// The long runs of the differential checkers (make diffcheck): QV_DIFF_SECONDS says for how
// long, QV_DIFF_FIRST_SEED from which seed (1000 unless given).
#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace difftest {

struct LongRun {
    bool asked = false;
    std::uint32_t firstSeed = 1000;
    std::chrono::steady_clock::time_point end;
    bool TimeLeft() const { return std::chrono::steady_clock::now() < end; }
};

inline LongRun LongRunFromEnvironment() {
    LongRun run;
    const char* seconds = std::getenv("QV_DIFF_SECONDS");
    if (!seconds) return run;
    run.asked = true;
    if (const char* first = std::getenv("QV_DIFF_FIRST_SEED"))
        run.firstSeed = static_cast<std::uint32_t>(std::strtoul(first, nullptr, 10));
    run.end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(seconds));
    return run;
}

}  // namespace difftest
