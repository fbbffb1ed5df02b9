#include "programmer/forms/DebugLog.h"

void DebugLog::AddDebugLine(const std::string& text, bool force) {
    if (!m_shown && !force) return;
    m_lines.push_back(text);
    if (m_listener) m_listener(text);
}
