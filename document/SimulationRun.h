#pragma once
// The state of one simulation run: whether it runs, its execution context, the ticks owed to
// it and their pacing, the time budget of its full-speed slices, and the report of the last
// stop, with the run's own steps: the idle pass, the tick, the time slice, pause and step.
// What a run needs beyond that (the clock, the placed components, the whole stop) it asks of
// a Host, which the document gives; views and dialogs ask the document.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/types.h"

class BVCommand;
class BVExecContext;

class SimulationRun {
public:
    // What the run asks of the document that drives it.
    class Host {
    public:
        virtual ~Host() = default;
        // The millisecond tick count the run paces and times itself with.
        virtual const std::function<DWORD()>& Clock() = 0;
        // The components redrawn where their controls ask for it.
        virtual void RedrawComponents() = 0;
        // A component call failed during a slice: its text is shown.
        virtual void ShowRunError(const std::wstring& text) = 0;
        // The whole run stopped (components, panel, report).
        virtual void StopRun() = 0;
        // One tick of the project's run (on the board in in-circuit mode).
        virtual void Tick() = 0;
        // The messages that came from the simulated net go to their components.
        virtual void DeliverNetMessages() {}
    };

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
    // Running with an execution context.
    bool IsActive() const { return m_running && m_context; }
    // Running and halted in the context (a pause, a breakpoint, a step's end).
    bool IsPaused() const;
    // The icon of the innermost call frame; null without a context.
    BVCommand* CurrentCommand() const;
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
    // While the run goes with a tick owed: the milliseconds from now until that tick is due
    // (0: due now), by which the run's own timer wakes the next idle pass; -1 otherwise.
    long NextTickIn(DWORD now) const;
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

    // --- The run's steps
    // A start: the context taken and its highlight shown; the first icon that failed to
    // compile, if one did (the context stays for the explorer to show it).
    BVCommand* Prepare(std::unique_ptr<BVExecContext> context);
    // Paused or going from the start, timed from now.
    void Arm(bool paused, DWORD now);
    // The run goes: no tick owed yet.
    void Begin() {
        m_pendingTicks = 0;
        m_running = true;
    }
    // The run command after the start, at the speed setting (0 or outside 1 to 12: full
    // speed, else the speed list's entry, paced from the clock's now): the pacing chosen and
    // one tick owed. False when there is no context to run.
    bool Go(LONG speed, bool fromRunCommand, const std::function<DWORD()>& clock);
    // Halts the context and refreshes the debug views.
    void Pause();
    // An idle pass: the due tick taken, the full-speed views refreshed every 750 ms, the
    // components redrawn by the idle rule.
    void IdlePass(Host& host, LONG speed);
    // One tick: a slice (full speed: the budget; else one step), and the views refreshed
    // when it halted, or the next tick owed.
    void Tick(Host& host, LONG speed);
    // Steps for up to budgetMs (0: one step); false when the run ended. A slice asked for
    // while one runs only ends the run; the running slice stops it.
    bool RunSlice(Host& host, DWORD budgetMs);
    // A step into (or over) the icon at the halt; true when the run goes on from there
    // (the step did not halt it).
    bool StepOnce(Host& host, bool over);
    // How a stop asked for at now goes on.
    enum class StopKind {
        InSlice,  // the running slice finishes it
        Idle,     // nothing ran: no report
        Report,   // the run ended: its clock to be stopped, its report due
    };
    // The run flag cleared.
    StopKind BeginStop();
    // The context's step count, and the context gone.
    std::uint32_t EndContext();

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

// The text of speed-list entry i + 1 ("1000" ... "0.25"; entry 0 stands for full speed).
std::wstring GetSpeedText(int i);
