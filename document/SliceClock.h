#pragma once
// The clock reads of one full-speed time slice. Quick steps share one read: a run of steps
// as long as the clock has not moved doubles, it halves when the clock moved more than 1 ms.
// A run that left the clock where it was took under 1 ms, so twice as many take under 2:
// while 3 ms of the budget are left a run may grow to 4096 steps, in the last ones to 64, so
// a slice ends at most 64 steps past its budget.
#include <cstdint>
#include <functional>

#include "model/BVExecContext.h"
#include "platform/types.h"

class SliceClock final : public BVStepBudget {
public:
    static constexpr std::uint32_t kFarStride = 4096, kNearStride = 64;
    static constexpr DWORD kFarMs = 3;

    // stride is the run's steps between reads, kept from slice to slice; now is read at once.
    SliceClock(std::uint32_t& stride, const std::function<DWORD()>& now, DWORD budgetMs);

    // The steps until the next read; 0 once the budget has passed.
    std::uint32_t Read();
    // The steps a slice starts with, before its first read.
    std::uint32_t First() const;
    // A block of icons that has started all it may reads the clock itself.
    std::uint32_t MoreIcons() override;
    // Whether a read found the budget passed.
    bool IsOver() const { return m_over; }
    // The steps granted to blocks since the last call.
    std::uint32_t TakeGranted() {
        const std::uint32_t granted = m_granted;
        m_granted = 0;
        return granted;
    }

private:
    std::uint32_t& m_stride;
    const std::function<DWORD()>& m_now;
    const DWORD m_start;
    DWORD m_read;
    const DWORD m_budget;
    bool m_over = false;
    std::uint32_t m_granted = 0;
};
