/*
 * Works through the idle hooks in a fixed order, skipping empty ones, and reports whether to call
 * again.
 */
#include "app/AppIdle.h"

bool AppIdle::OnIdle(long count, std::uint32_t now) {
    // Unsigned difference: the tick count may wrap.
    if (static_cast<std::uint32_t>(now - m_lastRefresh) > 100) {
        if (m_hooks.refreshPanes) m_hooks.refreshPanes();
        m_lastRefresh = now;
    }
    m_moreIdle = false;
    if (m_hooks.documentIdle) m_moreIdle = m_hooks.documentIdle();
    if (!m_moreIdle && m_hooks.scriptRunning && m_hooks.scriptRunning()) {
        // A successful step returns true without setting m_moreIdle, so GetMoreIdle still reads
        // false while the script goes on.
        if (m_hooks.scriptStep && m_hooks.scriptStep()) return true;
        if (m_hooks.closeMainWindow) m_hooks.closeMainWindow();
        return false;
    }
    m_moreIdle = count < 1 || m_moreIdle;
    return m_moreIdle;
}
