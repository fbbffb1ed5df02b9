#pragma once
// The state of one simulation run: whether it runs, its execution context, the ticks owed to
// it and their pacing, the time budget of its full-speed slices, and the report of the last
// stop. The document drives the run through it; views and dialogs ask the document.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/types.h"

class BVExecContext;

class SimulationRun {
public:
    SimulationRun();
    ~SimulationRun();
    SimulationRun(const SimulationRun&) = delete;
    SimulationRun& operator=(const SimulationRun&) = delete;

    // --- The run and its execution context
    bool IsRunning() const { return m_running; }
    void SetRunning(bool running) { m_running = running; }
    BVExecContext* GetContext() const { return m_context.get(); }
    void SetContext(std::unique_ptr<BVExecContext> context);
    void ResetContext();
    // Set while a time slice steps: a stop asked for meanwhile only ends the run, the slice
    // finishes it.
    bool IsInSlice() const { return m_inSlice; }
    void SetInSlice(bool inSlice) { m_inSlice = inSlice; }
    // Set while a watch or debug dialog is open (the simulation keys then do nothing).
    bool IsWatchBusy() const { return m_watchBusy; }
    void SetWatchBusy(bool busy) { m_watchBusy = busy; }

    // --- Ticks owed to the run, taken by idle passes at the tick interval (0: at once)
    DWORD GetTickInterval() const { return m_tickInterval; }
    void SetTickInterval(DWORD ms) { m_tickInterval = ms; }
    // Ticks every intervalMs from now on.
    void PaceFrom(DWORD intervalMs, DWORD now) {
        m_tickInterval = intervalMs;
        m_lastTick = now;
    }
    DWORD GetPendingTicks() const { return m_pendingTicks; }
    void SetPendingTicks(DWORD ticks) { m_pendingTicks = ticks; }
    void OweTick() { ++m_pendingTicks; }
    // Takes one owed tick when one is due at now.
    bool TakeDueTick(DWORD now);
    // Whether the chip and analogue views' periodic refresh of a full-speed run is due at now
    // (taken when it is).
    bool TakeFullRefresh(DWORD now);

    // --- The idle pass
    // An idle pass starts: the application's more-idle flag is cleared.
    void BeginIdlePass() { m_moreIdle = false; }
    // After the idle pass's tick: whether the components are redrawn. While ticks are still
    // owed and no window message waits, the application idles again at once and the
    // components are redrawn at most every 20 ms.
    bool TakeComponentRedraw(DWORD now);
    bool WantsMoreIdle() const { return m_moreIdle; }
    // Whether window messages wait (the idle pass's empty-queue test); none by default.
    void SetMessageQueueProbe(std::function<bool()> probe) { m_messagesWaiting = std::move(probe); }

    // --- The full-speed time budget of one slice
    // A budget that replaces the setting (0: the setting).
    void SetSliceBudgetOverride(DWORD ms) { m_sliceBudgetOverride = ms; }
    // Fixes the budget at a run command: the override when one is set, else settingMs.
    void ChooseSliceBudget(DWORD settingMs) {
        m_sliceBudget = m_sliceBudgetOverride ? m_sliceBudgetOverride : settingMs;
    }
    DWORD GetSliceBudget() const { return m_sliceBudget; }
    // Steps between two reads of the clock in a time slice (see SliceClock); kept across slices.
    std::uint32_t& ClockStride() { return m_clockStride; }

    // --- The run's time and the report of its stop
    void MarkStart(DWORD now) { m_elapsed = now; }
    // Milliseconds the last run took (from the start to the stop; while running the start).
    DWORD GetElapsed() const { return m_elapsed; }
    std::uint32_t GetLastStepCount() const { return m_lastSteps; }
    const std::wstring& GetStopReport() const { return m_stopReport; }
    // The run stops at now: its time is measured, no tick is owed any more.
    void StopClock(DWORD now) {
        m_elapsed = now - m_elapsed;
        m_pendingTicks = 0;
    }
    // The stopped run's step count and its report.
    const std::wstring& Report(std::uint32_t steps);
    // Text 218, the time (text 33370) and, when steps ran in a measurable time, the icons
    // per second, on lines of their own.
    static std::wstring FormatStopReport(DWORD elapsedMs, std::uint32_t steps);

private:
    bool m_running = false;
    bool m_watchBusy = false;
    bool m_inSlice = false;
    std::uint32_t m_clockStride = 1;
    std::unique_ptr<BVExecContext> m_context;
    DWORD m_tickInterval = 0;
    DWORD m_lastTick = 0;
    DWORD m_pendingTicks = 0;
    DWORD m_elapsed = 0;
    DWORD m_sliceBudget = 30;
    DWORD m_sliceBudgetOverride = 0;
    DWORD m_lastFullRefresh = 0;
    DWORD m_lastEmptyQueue = 0;
    bool m_moreIdle = false;
    std::uint32_t m_lastSteps = 0;
    std::wstring m_stopReport;
    std::function<bool()> m_messagesWaiting;
};
