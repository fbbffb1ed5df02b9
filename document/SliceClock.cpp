/*
 * Decides how many steps a time slice may take before the next clock read, adapting the caller's
 * stride to how fast those steps went.
 */
#include "document/SliceClock.h"

#include <algorithm>

SliceClock::SliceClock(std::uint32_t& stride, const std::function<DWORD()>& now, DWORD budgetMs)
    : m_stride(stride), m_now(now), m_start(now()), m_read(m_start), m_budget(budgetMs) {}

std::uint32_t SliceClock::Read() {
    const DWORD now = m_now();
    const DWORD used = now - m_start;
    if (used >= m_budget) {
        m_over = true;
        return 0;
    }
    const std::uint32_t most = m_budget - used >= kFarMs ? kFarStride : kNearStride;
    if (now == m_read)
        m_stride *= 2;
    else if (now - m_read > 1)
        m_stride = m_stride > 1 ? m_stride / 2 : 1;
    // Capped after the doubling, so the kept stride cannot overflow: 40 steps with 2 ms left
    // double to 80 and become 64.
    m_stride = std::min(m_stride, most);
    m_read = now;
    return m_stride;
}

std::uint32_t SliceClock::First() const {
    return std::min(m_stride, m_budget >= kFarMs ? kFarStride : kNearStride);
}

std::uint32_t SliceClock::MoreIcons() {
    const std::uint32_t more = Read();
    m_granted += more;
    return more;
}
