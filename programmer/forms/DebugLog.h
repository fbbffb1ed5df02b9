#pragma once
// The programmer's one diagnostic log, shown by the developer console. A line is kept only
// while the console is shown or when the caller forces it; lines are kept unchanged.
#include <functional>
#include <string>
#include <vector>

class DebugLog {
public:
    void AddDebugLine(const std::string& text, bool force = false);

    // Whether the console window is visible; the console sets it as it is shown and hidden.
    void SetShown(bool shown) { m_shown = shown; }
    bool IsShown() const { return m_shown; }

    const std::vector<std::string>& Lines() const { return m_lines; }
    // The console's "Clear Memo".
    void Clear() { m_lines.clear(); }
    // Told of every appended line (the console's memo follows the log with it).
    void SetListener(std::function<void(const std::string&)> listener) { m_listener = std::move(listener); }

private:
    bool m_shown = false;
    std::vector<std::string> m_lines;
    std::function<void(const std::string&)> m_listener;
};
