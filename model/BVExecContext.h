#pragma once
// One simulation run of the project on the PC: its engine core, port image, analogue
// inputs and simulated interrupts. It compiles every icon when it is created, performs one
// flowchart step at a time and offers the icons what their simulated execution needs.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/KTE_Core.h"

class AnalogState;
class BVExecContext;
class BVIconRuns;
class BVCommand;
class BVFlowline;
class BVPICDevice;
class BVSimulationViews;
class BVProject;
class BVPanelCommands;
class Calculation;
class PortState;
struct BVInterruptRecord;

// Grants a fast run's blocks of icons more icons once they have started all they were given.
class BVStepBudget {
public:
    virtual ~BVStepBudget() = default;
    // How many more icons may start (0: the block ends before its next icon). The step count
    // of the run already includes every icon started so far.
    virtual std::uint32_t MoreIcons() = 0;
};

// Call flag bits of a run.
constexpr std::uint32_t kCallFlagPaused = 1;
constexpr std::uint32_t kCallFlagFast = 2;

// The core of a run: run-time faults are entered against the running icon in the
// document's error list, and the run goes on.
class BVExecCore : public KTE_Core {
public:
    bool OnRuntimeError(std::int32_t code, std::uint32_t index, const KTE_VarRef& ref) override;
    BVProject* document = nullptr;
    BVSimulationViews* views = nullptr;
    // While a run of icons performs as one block: the context running it.
    BVExecContext* iconRunner = nullptr;
};

// The call tracker of a simulated interrupt: counts the handler's nesting.
class BVInterruptTracker : public KTE_MacroTracker {
public:
    explicit BVInterruptTracker(BVInterruptRecord* record) : record(record) {}
    void OnEnter(KTE_Core& core) override;
    void OnLeave(KTE_Core& core) override;
    BVInterruptRecord* record;
};

struct BVInterruptRecord {
    BVInterruptRecord() : tracker(this) {}
    BVInterruptRecord(const BVInterruptRecord&) = delete;
    BVInterruptRecord& operator=(const BVInterruptRecord&) = delete;

    // True when the record is due (a pending trigger, a watched edge or the timer).
    bool Check(const PortState& run, const PortState* chip, std::uint32_t stepCount);

    std::wstring name;
    std::uint32_t nesting = 0;
    std::uint32_t maxNesting = 0;
    std::uint32_t portMask = 0;
    std::uint32_t fallingMasks[32] = {};
    std::uint32_t risingMasks[32] = {};
    std::uint32_t edgeCount = 0;
    std::uint32_t edgeThreshold = 0;
    std::uint32_t lastFire = 0;
    std::uint32_t period = 0;
    std::uint32_t pendingTriggers = 0;
    BVFlowline* handler = nullptr;
    BVInterruptTracker tracker;
};

class BVExecContext {
public:
    // With icdMode nothing is compiled (the in-circuit debugger drives the target). views
    // may be null.
    BVExecContext(BVProject* document, bool icdMode, BVSimulationViews* views = nullptr);
    BVExecContext(const BVExecContext&) = delete;
    BVExecContext& operator=(const BVExecContext&) = delete;
    virtual ~BVExecContext();

    // The simulated pins of the run.
    virtual PortState* GetPortState() { return m_ports.get(); }
    AnalogState* GetAnalogState() { return m_analogues.get(); }
    BVExecCore& GetCore() { return m_core; }
    // The first icon that failed to compile; null when all compiled (the run can start).
    BVCommand* GetFirstFailed() const { return m_firstFailed; }
    std::uint32_t GetStepCount() const { return m_stepCount; }
    BVCommand* GetHighlighted() const { return m_highlighted; }
    BVProject* GetDocument() const { return m_document; }

    // --- Run control
    // One flowchart step; false when the program has ended or the run flag was cleared.
    bool Step();
    void PauseAll();
    void ResumeAll();
    void SetFastRun(bool fast);
    // The most icons one Step may perform (1, the default: one icon a step). Above 1, a fast
    // run with no interrupt enabled performs plain icons (calculations, decisions, condition
    // loops, none with a breakpoint) as one block, counting one step an icon; everything
    // else still takes one icon a step. Only for runs whose steps nothing else takes part in
    // (no placed components reading and writing pins each step). With a budget, a block that
    // has started all the icons it may asks it for more before it ends.
    void SetStepBatch(std::uint32_t icons, BVStepBudget* budget = nullptr) {
        m_stepBatch = icons ? icons : 1;
        m_stepBudget = budget;
    }
    std::uint32_t GetStepBatch() const { return m_stepBatch; }
    void RequestStepOver() { m_stepOverRequested = true; }
    void StepOverCall();
    void UpdateHighlight(bool force);
    void RefreshVariableView();
    void RefreshCallStack();
    void RefreshChipView();
    void RefreshAnalogueView();

    // --- Services for the icons
    // Runs a code block for an icon: the final frame state (0 failed, 2 finished, 3 a
    // macro call...).
    int Execute(BVCommand* command, KTE_Code& code);
    int ExecuteCalculation(BVCommand* command, Calculation& calculation);
    int Evaluate(BVCommand* command, KTE_Code& code, KTE_Var& result);
    int EvaluateToText(BVCommand* command, Calculation& calculation, std::wstring& text);
    int EvaluateToInteger(BVCommand* command, Calculation& calculation, int& value);
    void JumpTo(BVCommand* command);
    void ContinueAtMacro(BVFlowline* macro);
    void CallMacro(BVFlowline* macro, KTE_MacroTracker* tracker);
    void PopCall();
    void ReturnFromMacro(const KTE_Var* value);
    BVInterruptRecord* EnableInterrupt(const std::wstring& name, BVFlowline* handler);
    void DisableInterrupt(const std::wstring& name);
    void CheckInterrupts();
    BVPanelCommands* GetPanelPane();

    const std::list<std::unique_ptr<BVInterruptRecord>>& GetActiveInterrupts() const { return m_active; }
    const std::list<std::unique_ptr<BVInterruptRecord>>& GetFreeInterrupts() const { return m_free; }

private:
    // Compiles (or, resetting, resets) every icon of every macro; false when any failed.
    bool WalkIcons(bool compile);
    friend class BVExecCore;
    // Performs icons from current on as one block when it can; false when it cannot. icons:
    // the number performed and not yet counted in the step count.
    bool RunIcons(BVCommand* current, std::uint8_t part, std::uint32_t& icons);
    static std::uint32_t MoreIcons(void* context);
    // The icon of the running block's instruction (the frame's owner when frame runs no block).
    BVCommand* IconOfFrame(const KTE_Frame& frame) const;
    const void* m_runningBlock = nullptr;  // the BVIconRuns::Run performing

    // The frames icons run their code in, one per nesting depth, reused from step to step.
    class FrameLease {
    public:
        explicit FrameLease(BVExecContext& context);
        ~FrameLease() { --m_context.m_frameDepth; }
        FrameLease(const FrameLease&) = delete;
        FrameLease& operator=(const FrameLease&) = delete;
        KTE_Frame& frame;

    private:
        BVExecContext& m_context;
    };
    std::vector<std::unique_ptr<KTE_Frame>> m_frames;
    std::size_t m_frameDepth = 0;

    BVExecCore m_core;
    std::unique_ptr<PortState> m_ports;
    std::unique_ptr<AnalogState> m_analogues;
    std::list<std::unique_ptr<BVInterruptRecord>> m_active;  // newest first
    std::list<std::unique_ptr<BVInterruptRecord>> m_free;
    BVCommand* m_firstFailed = nullptr;
    BVProject* m_document;
    BVPICDevice* m_chip = nullptr;
    BVSimulationViews* m_views;
    bool m_stepOverRequested = false;
    bool m_inStep = false;
    std::uint32_t m_stepCount = 0;
    std::uint32_t m_stepBatch = 1;
    BVStepBudget* m_stepBudget = nullptr;
    std::uint32_t m_granted = 0;   // icons the running block may start since it last counted
    const std::uint64_t m_serial;  // this run's number among the runs of the process
    BVCommand* m_highlighted = nullptr;
    BVFlowline* m_currentMacro = nullptr;
};

// The next icon to execute from a position: the given icon when it is active for the part,
// else its following siblings with part 0; off the end of a branch, the icon owning it
// with part 1; null at the end of a macro.
BVCommand* FindNextCommandToRun(BVFlowline* flowline, BVCommand* icon, int& part);
