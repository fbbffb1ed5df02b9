#pragma once
// The application's idle rule: at most every 100 ms the explorer panes and pending flowchart
// re-layouts are refreshed; then the more-idle flag is cleared and the open document's idle
// work runs (a running simulation sets the flag while ticks are owed and no message waits);
// an automated test script takes one step only while the flag stays clear. The handler asks
// for more idle calls on the first call after a message or while the flag is set.
#include <cstdint>
#include <functional>

class AppIdle {
public:
    struct Hooks {
        std::function<void()> refreshPanes;     // explorer panes and view re-layouts
        std::function<bool()> documentIdle;     // the document's idle work: true = ticks owed
        std::function<bool()> scriptRunning;    // an automated test script is loaded
        std::function<bool()> scriptStep;       // one step; false when the script has ended
        std::function<void()> closeMainWindow;  // the script has ended
    };

    explicit AppIdle(Hooks hooks) : m_hooks(std::move(hooks)) {}

    // One idle call (count: idle calls since the last message; now: milliseconds).
    bool OnIdle(long count, std::uint32_t now);

    bool GetMoreIdle() const { return m_moreIdle; }
    void SetMoreIdle(bool more) { m_moreIdle = more; }

private:
    Hooks m_hooks;
    bool m_moreIdle = false;
    std::uint32_t m_lastRefresh = 0;
};
