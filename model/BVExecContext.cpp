/*
 * Simulates a flowchart project on the PC. The constructor declares the project in the engine
 * core, compiles its icons and calls the first macro; Step then resumes a suspended frame, runs
 * one icon or, in a fast run, performs a block of icons. Icons call back into Execute, Evaluate,
 * JumpTo and CallMacro, which steer the run through the core's next command and call stack. Pins
 * are read from the components before a step and written back after it, with interrupts checked in
 * between against the port image the chip still holds from before.
 */
#include "model/BVExecContext.h"

#include <algorithm>

#include "engine/KTE_Exception.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVIconRuns.h"
#include "model/BVProject.h"
#include "model/BVSimulationViews.h"
#include "model/BVTreeWalk.h"
#include "model/Calculation.h"
#include "model/CommandRefList.h"
#include "platform/text/Text.h"
#include "support/TextUtilities.h"
#include "targets/BVPICDevice.h"
#include "targets/PortState.h"

namespace {

constexpr std::uint32_t kTextDivisionByZero = 33287;
constexpr std::uint32_t kTextUnreadable = 33622;
constexpr std::uint32_t kTextIndex = 33286;
constexpr std::uint32_t kTextRuntimeError = 33574;

// The compile (or reset) walk over every icon of the document.
class BVExecContext_Init : public BVCmdTreeMan {
public:
    BVExecContext_Init(BVProject* document, BVPICDevice* chip, BVExecContext& context, bool compile)
        : document(document), chip(chip), context(context), compile(compile) {}

    // Resets or compiles one icon, depending on the compile flag. An inactive or disabled icon
    // returns 1 without being compiled. A failure raises errors and goes to the error list, while
    // failed keeps the first icon that failed.
    int VisitCommand(BVCommand* icon) override {
        if (!compile) {
            icon->ResetSimulation(context, chip, document);
            return 0;
        }
        if (!icon->IsActive(0) || icon->GetFlag(kFlagDisabled, 0)) return 1;
        std::wstring error;
        if (!icon->Compile(context, chip, document, error)) {
            ++errors;
            if (!failed) failed = icon;
            if (CommandRefList* list = document ? document->GetCommandRefList(0) : nullptr)
                list->SetForCommand(icon, error);
        }
        return 0;
    }
    // Counts as an error too, so WalkIcons returns false even when no Compile call failed.
    void OnStopAtCommand(BVCommand* icon) override {
        ++errors;
        if (!failed) failed = icon;
    }

    BVProject* document;
    BVPICDevice* chip;
    BVExecContext& context;
    bool compile;
    BVCommand* failed = nullptr;
    int errors = 0;
};

BVCommand* NextSibling(const BVCommand* icon) {
    return icon->link.next ? AsCommand(icon->link.next->owner) : nullptr;
}

}  // namespace

// --- Run-time errors and interrupt trackers ---------------------------------------------------

bool BVExecCore::OnRuntimeError(std::int32_t code, std::uint32_t, const KTE_VarRef& ref) {
    // Without a current frame there is no icon to enter the error against, so the fault is
    // reported as not handled.
    KTE_Frame* frame = GetCurrentFrame();
    if (!frame) return false;
    BVCommand* icon = frame->GetOwner();
    // In a block of icons the frame's owner is the icon the block started at, so the icon that
    // really faulted is looked up from the instruction index.
    if (iconRunner) icon = iconRunner->IconOfFrame(*frame);
    std::wstring text;
    switch (code) {
        case 5:
            text = ModelText(kTextDivisionByZero);
            break;
        case 6:
            text = ModelText(kTextUnreadable);
            if (ref.var && !ref.var->GetName().empty()) text += L" : " + ref.var->GetName();
            break;
        case 14:
            text = ModelText(kTextIndex);
            // The index is cut to 32 bits and shown as signed, so 0xFFFFFFFF reads as -1.
            if (ref.var)
                text += plat::Format(L" : %d", static_cast<std::int32_t>(static_cast<std::uint32_t>(ref.GetUInt64())));
            break;
        default:
            text = FormatMessageText(ModelText(kTextRuntimeError), {std::to_wstring(code)});
            break;
    }
    if (CommandRefList* list = document ? document->GetCommandRefList(0) : nullptr) {
        const int count = list->GetCount();
        // An index equal to the count taken before the call means the entry was added at the end.
        // The list is brought up just for such a new entry, so a fault repeating in a loop does
        // not raise it again and again.
        if (list->SetForCommand(icon, text) == count && views) views->ShowExplorerList(1, 1, 0, 0);
    }
    return true;
}

void BVInterruptTracker::OnEnter(KTE_Core&) {
    ++record->nesting;
}

// The test for zero keeps the unsigned count from wrapping. A timer restarts here, so its period
// is measured from the end of the handler: with period 100 and a handler that ends at step 150, it
// is next due at step 250.
void BVInterruptTracker::OnLeave(KTE_Core& core) {
    if (record->nesting > 0) --record->nesting;
    if (record->period) record->lastFire = core.GetStepCount();
}

// Tests the sources in a fixed order and returns at the first that is due, so the later ones wait
// for another check. A new record has maxNesting 0 and is never due until that is raised.
bool BVInterruptRecord::Check(const PortState& run, const PortState* chip, std::uint32_t stepCount) {
    if (nesting >= maxNesting) return false;
    if (pendingTriggers) {
        // Clears the lowest set bit, using up one trigger per check: 6 (binary 110) becomes 4
        // (100), then 0.
        pendingTriggers &= pendingTriggers - 1;
        return true;
    }
    if (portMask) {
        bool fired = false;
        // Goes through the watched ports from the lowest and ends early once no higher mask bits
        // remain. The edge count is shared by all ports and rises by at most one per check, since
        // the first port with an edge ends the loop. With a threshold of 3, the third check that
        // sees an edge fires and sets the count back to 0.
        for (int i = 0; i < 32 && (portMask >> i) != 0; ++i) {
            if (!(portMask & (1u << i))) continue;
            const std::uint32_t now = run.GetPortValue(i);
            const std::uint32_t before = chip ? chip->GetPortValue(i) : 0;
            // A falling edge was 1 and is now 0, a rising edge the reverse. With before 0b01 and
            // now 0b10, bit 0 fell and bit 1 rose; either counts only if its mask has that bit.
            const bool edge = ((fallingMasks[i] & before & ~now) | (risingMasks[i] & ~before & now)) != 0;
            if (edge) ++edgeCount;
            if (edgeCount >= edgeThreshold) {
                edgeCount = 0;
                fired = true;
            }
            if (edge) break;
        }
        if (fired) return true;
    }
    // The unsigned difference stays right when the step counter wraps. Adding the period, not
    // taking the current count, keeps the rhythm when the check comes late: with period 100 and
    // lastFire 0, a check at step 130 sets lastFire to 100.
    if (period && stepCount - lastFire >= period) {
        lastFire += period;
        return true;
    }
    return false;
}

// --- Construction --------------------------------------------------------------------------------

namespace {

// The first run gets 1, so 0 is never the number of a run. RunIcons compares the number to tell
// whether a macro's kept blocks were already checked in this run.
std::uint64_t NextRunSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}

}  // namespace

// The order matters: the chip and the port image come first, then the core is reset and the
// project declared, and only then are icons compiled. If compiling fails, no macro is called and
// GetFirstFailed names the icon.
BVExecContext::BVExecContext(BVProject* document, bool icdMode, BVSimulationViews* views)
    : m_document(document), m_views(views), m_serial(NextRunSerial()) {
    m_core.document = document;
    m_core.views = views;
    m_chip = document ? document->GetDevice() : nullptr;
    m_ports =
        std::make_unique<PortState>(m_chip ? m_chip->GetPortCount() : 0, m_chip && m_chip->IsIndustrialController());
    if (m_chip) m_chip->CopyPortStateIfChanged(*m_ports);
    // Without ADC channels m_analogues stays null, which is why Step tests it before reading the
    // components.
    if (m_chip && m_chip->GetADCCount() > 0) {
        m_analogues = std::make_unique<AnalogState>(m_chip->GetADCCount());
        if (document) document->MarkComponentAnalogues(*m_analogues);
        m_chip->SetAnalogState(*m_analogues);
    }
    RefreshChipView();
    m_core.Reset();
    if (!document) return;
    document->DeclareProject(m_core);
    if (icdMode) return;
    if (CommandRefList* list = document->GetCommandRefList(0)) list->Clear();
    if (!WalkIcons(true)) return;
    // What the macros kept of their runs from the last simulation run is checked against
    // the program as it stands now.
    for (int i = 0; i < document->GetMacroCount(); ++i) {
        const BVFlowline* macro = document->GetMacro(i);
        if (BVIconRuns* runs = macro ? macro->GetKeptIconRuns() : nullptr) runs->Revalidate(*macro, m_serial);
    }
    CallMacro(document->GetFirstMacro(), nullptr);
    // Copied again because the icons were handed the chip while compiling and may have changed its
    // ports since the first copy.
    if (m_chip && m_chip->GetPortState()) *m_ports = *m_chip->GetPortState();
}

bool BVExecContext::WalkIcons(bool compile) {
    BVExecContext_Init walker(m_document, m_chip, *this, compile);
    // Resetting compiles nothing: no parse scope (whose declarations would also differ
    // from the next start's, which then compiled everything again).
    if (!compile) {
        walker.WalkDocument(m_document);
        return true;
    }
    BeginParseScope(m_document);
    // Closes the parse scope on both returns below, and also if the walk throws.
    struct End {
        ~End() { EndParseScope(); }
    } end;
    const bool complete = walker.WalkDocument(m_document);
    if (!complete || walker.errors > 0) {
        m_firstFailed = walker.failed;
        return false;
    }
    return true;
}

// The icons are reset while the core and ports still exist. The interrupt records go last, because
// calls in the core may hold pointers to the trackers inside them.
BVExecContext::~BVExecContext() {
    WalkIcons(false);
    m_core.Reset();
    UpdateHighlight(true);
    m_active.clear();
    m_free.clear();
}

// --- Run control ------------------------------------------------------------------------------

bool BVExecContext::Step() {
    // A Step called from within a running step does nothing and reports that the run goes on. The
    // guard object clears the flag on every way out.
    if (m_inStep) return true;
    m_inStep = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inStep};

    if (m_document) {
        m_document->ReadComponentPins(*m_ports);
        if (m_analogues) m_document->ReadComponentAnalogues(*m_analogues);
    }
    std::uint8_t flag = 0;
    // An owner at call level 0 means an icon's frame is still suspended, for example in a wait,
    // and has to be resumed. Otherwise the step starts afresh with the next command.
    BVCommand* current = m_core.GetCallFrameOwner(0);
    const bool fresh = current == nullptr;
    if (fresh) current = m_core.GetNextCommand(&flag);

    std::uint32_t icons = 0;
    const bool lowered = fresh && current && m_stepBatch > 1 && RunIcons(current, flag, icons);
    if (!lowered) {
        icons = 1;
        int part = 0;
        // The following icon is set before the current one runs, so that a jump, macro call or
        // branch made by the icon can replace it.
        BVCommand* next = current ? FindNextCommandToRun(current->GetFlowline(), NextSibling(current), part) : nullptr;
        m_core.SetNextCommand(next, static_cast<std::uint8_t>(part));
    }

    if (lowered) {
        // The icons ran as one block, which chose the next command.
    } else if (fresh) {
        m_core.AddSteps(1);
        if (current) current->Execute(*this, m_chip, m_document, flag);
    } else {
        std::int32_t state = KTE_STATE_IDLE;
        try {
            state = m_core.Run(m_core.GetCurrentFrame());
        } catch (const KTE_Exception&) {
            // A failed frame is treated like a finished one: it is dropped below and the run goes
            // on with the next command chosen above.
            state = KTE_STATE_IDLE;
        }
        if (state == KTE_STATE_FINISHED || state == KTE_STATE_IDLE) m_core.ResetTopFrame();
    }
    // The icon may have stopped the simulation, in which case the views, ports and step count are
    // left as they are.
    if (m_document && !m_document->IsSimulationRunning()) return false;
    m_stepOverRequested = false;

    bool result = true;
    if (!m_core.PeekNextCommand() && !m_core.GetCallFrameOwner(0)) {
        result = false;
    } else if (CommandHasBreakpoint(m_core.PeekNextCommand(), 1)) {
        PauseAll();
        if (m_views) {
            m_views->SetCallStackViewActive(true);
            m_views->SetVariableViewActive(true);
        }
    }
    // Read after a breakpoint may have paused the run and before interrupt handlers are called.
    // Fast alone is 2; fast and paused together give 3, which counts as not fast, so the views are
    // refreshed.
    const std::uint32_t flags = m_core.GetCallFlags();
    UpdateHighlight(false);
    // Must come before the chip takes over the new port image, since edges are found by comparing
    // the two. The other way round both would be equal and no edge would show.
    CheckInterrupts();
    if (m_chip) m_chip->SetPortStateIfChanged(*m_ports);
    if ((flags & 3) != kCallFlagFast) {
        RefreshChipView();
        RefreshAnalogueView();
    }
    if (m_document) m_document->WriteComponentPins(*m_ports);
    m_stepCount += icons;
    return result && (!m_document || m_document->IsSimulationRunning());
}

void BVExecContext::PauseAll() {
    m_stepOverRequested = false;
    m_core.SetFrameFlagsRange(kCallFlagPaused, 0, 0, -1);
    m_core.SetCallFlagsRange(kCallFlagPaused, 0, 0, -1);
}

void BVExecContext::ResumeAll() {
    m_stepOverRequested = false;
    m_core.SetFrameFlagsRange(0, kCallFlagPaused, 0, -1);
    m_core.SetCallFlagsRange(0, kCallFlagPaused, 0, -1);
}

void BVExecContext::SetFastRun(bool fast) {
    if (fast)
        m_core.SetCallFlags(kCallFlagFast, 0);
    else
        m_core.SetCallFlags(0, kCallFlagFast);
}

// Pauses the outer levels, then lets the innermost ones run fast with their pause cleared. The
// called macro thus runs through and the run stops again on return to its caller. Clearing the
// request limits it to one call.
void BVExecContext::StepOverCall() {
    m_stepOverRequested = false;
    m_core.SetFrameFlagsRange(kCallFlagPaused, 0, 2, -1);
    m_core.SetCallFlagsRange(kCallFlagPaused, 0, 1, -1);
    m_core.SetFrameFlagsRange(kCallFlagFast, kCallFlagPaused, 0, 2);
    m_core.SetCallFlagsRange(kCallFlagFast, kCallFlagPaused, 0, 1);
}

// A fast run skips all of this unless forced. The old highlight is taken away before the new one
// is set; when no next command exists, the owner of a suspended frame is shown with part 0.
void BVExecContext::UpdateHighlight(bool force) {
    const std::uint32_t flags = m_core.GetCallFlags();
    const bool fast = (flags & 3) == kCallFlagFast;
    if (!force && fast) return;
    RefreshVariableView();
    RefreshCallStack();
    std::uint8_t part = 0;
    BVCommand* icon = m_core.GetNextCommand(&part);
    if (!icon) {
        icon = m_core.GetCallFrameOwner(0);
        part = 0;
    }
    m_currentMacro = m_core.GetCallMacro(0);
    if (m_highlighted) m_highlighted->SetHighlighted(false, 0);
    if (!fast) {
        m_highlighted = icon;
        if (icon) {
            icon->SetHighlighted(true, part);
            if (m_document) m_document->SelectCommandInView(icon, part, m_currentMacro, true);
        }
    }
    if (m_views) m_views->RefreshActiveFlowView();
}

void BVExecContext::RefreshVariableView() {
    if (m_views && m_document) m_views->UpdateVariableView(m_document->GetVarManager());
}

void BVExecContext::RefreshCallStack() {
    if (m_views) m_views->UpdateCallStack(m_core);
}

void BVExecContext::RefreshChipView() {
    if (m_views) m_views->UpdateChipView();
}

void BVExecContext::RefreshAnalogueView() {
    if (m_views) m_views->UpdateAnalogueView(m_analogues.get());
}

namespace {

// The icons a block performs through its instructions before it ends to try its flat form
// again: at first a few (the variables it writes may just lack a value), twice as many each
// time the form did not start, up to the most.
constexpr std::uint32_t kFirstUnflatIcons = 4;
constexpr std::uint32_t kUnflatIcons = 64;

}  // namespace

// Adds the used-up grant to the step count before asking, because the budget relies on that count
// being current. Returning 0 ends the block.
std::uint32_t BVExecContext::MoreIcons(void* context) {
    auto& self = *static_cast<BVExecContext*>(context);
    self.m_stepCount += self.m_granted;
    self.m_granted = self.m_stepBudget->MoreIcons();
    return self.m_granted;
}

bool BVExecContext::RunIcons(BVCommand* current, std::uint8_t part, std::uint32_t& performed) {
    // A block needs a run that is fast and not paused, with no step-over pending. Active
    // interrupts rule it out because they are checked between steps, which a block would skip
    // over.
    if ((m_core.GetCallFlags() & 3) != kCallFlagFast || m_stepOverRequested || !m_active.empty()) return false;
    BVFlowline* macro = current->GetTopFlowline();
    if (!macro) return false;
    BVIconRuns& runs = macro->GetIconRuns();
    if (runs.CheckedFor() != m_serial) runs.Revalidate(*macro, m_serial);
    const BVIconRuns::Start start = runs.Find(current, part);
    if (!start.run) return false;
    BVIconRuns::Run& run = *start.run;
    FrameLease lease(*this);
    KTE_Frame& frame = lease.frame;
    frame.Rebind(current, &run.code, m_core.GetCallFlags());
    frame.SetIndex(run.nodes[start.node].label);
    KTE_IconRun& icons = runs.GetIconRun();
    icons = KTE_IconRun{};
    icons.left = m_stepBatch;
    const bool flat = m_core.GetFlatExecution();
    if (flat) icons.unflat = run.unflat = run.unflat ? run.unflat : kFirstUnflatIcons;
    m_granted = m_stepBatch;
    if (m_stepBudget) {
        icons.more = &BVExecContext::MoreIcons;
        icons.moreContext = this;
    }
    // Clears both pointers even when the run throws; otherwise later faults would be looked up in
    // a block that is no longer running.
    struct Running {
        BVExecContext& context;
        ~Running() {
            context.m_core.iconRunner = nullptr;
            context.m_runningBlock = nullptr;
        }
    } running{*this};
    m_core.iconRunner = this;
    m_runningBlock = &run;
    try {
        m_core.Run(&frame);
    } catch (const KTE_Exception&) {
        // As when an icon's own run fails: the flowchart goes on after that icon.
        const BVIconRuns::Node& failed = run.NodeAt(frame.GetIndex() ? frame.GetIndex() - 1 : 0);
        m_core.SetNextCommand(failed.next, failed.nextPart);
    }
    // Earlier grants were already counted by MoreIcons, so just the last one is reported. With a
    // batch of 100, a further grant of 50 and 20 left over, 100 were counted before and 30 are
    // returned.
    performed = m_granted - icons.left;
    // An untouched counter sets the allowance back to 4. One used up entirely doubles it: 4, 8,
    // 16, 32, 64, then it stays at 64. Anything in between leaves it unchanged.
    if (flat) {
        if (icons.unflat == run.unflat)
            run.unflat = kFirstUnflatIcons;
        else if (icons.unflat == 0)
            run.unflat = std::min(run.unflat * 2, kUnflatIcons);
    }
    return true;
}

// The frame's index is taken to be one past the instruction being performed, hence the step back,
// with 0 kept from wrapping. A frame running other code, such as an icon's own, falls back to its
// owner.
BVCommand* BVExecContext::IconOfFrame(const KTE_Frame& frame) const {
    const auto* run = static_cast<const BVIconRuns::Run*>(m_runningBlock);
    if (!run || frame.GetCode() != &run->code) return frame.GetOwner();
    return run->NodeAt(frame.GetIndex() ? frame.GetIndex() - 1 : 0).icon;
}

BVPanelCommands* BVExecContext::GetPanelPane() {
    return m_views ? m_views->GetPanelPane() : nullptr;
}

// --- Services for the icons ---------------------------------------------------------------------

BVExecContext::FrameLease::FrameLease(BVExecContext& context)
    : frame(*(context.m_frameDepth < context.m_frames.size()
                  ? context.m_frames[context.m_frameDepth]
                  : context.m_frames.emplace_back(std::make_unique<KTE_Frame>()))),
      m_context(context) {
    // Raised only after the frame is chosen, so a nested lease takes the next one. Frames are held
    // by pointer, so references to outer frames stay valid when the vector grows. Leases must end
    // in reverse order.
    ++context.m_frameDepth;
}

int BVExecContext::Execute(BVCommand* command, KTE_Code& code) {
    FrameLease lease(*this);
    KTE_Frame& frame = lease.frame;
    frame.Rebind(command, &code, m_core.GetCallFlags());
    std::int32_t state = KTE_STATE_IDLE;
    try {
        state = m_core.Run(&frame);
    } catch (const KTE_Exception&) {
        return KTE_STATE_IDLE;
    }
    // Returning here leaves a step-over request standing, so another code block of the same icon
    // can still use it; Step drops it at the end. A macro with a hidden body is stepped over even
    // without a request.
    if (state == KTE_STATE_IDLE || state == KTE_STATE_FINISHED) return state;
    if (state == KTE_STATE_MACRO_CALL) {
        BVFlowline* macro = m_core.GetCallMacro(0);
        if (m_stepOverRequested || (macro && macro->IsBodyHidden())) StepOverCall();
    }
    m_stepOverRequested = false;
    return state;
}

int BVExecContext::ExecuteCalculation(BVCommand* command, Calculation& calculation) {
    KTE_Code* code = calculation.GetProgram(command);
    if (!code) return KTE_STATE_IDLE;
    return Execute(command, *code);
}

int BVExecContext::Evaluate(BVCommand* command, KTE_Code& code, KTE_Var& result) {
    FrameLease lease(*this);
    KTE_Frame& frame = lease.frame;
    // Unlike Execute, this passes no call flags, so neither the paused nor the fast bit reaches
    // the frame. The result is emptied unless the evaluation finished.
    frame.Rebind(command, &code, 0);
    std::int32_t state = KTE_STATE_IDLE;
    try {
        state = m_core.GetFrameResult(&frame, result);
    } catch (const KTE_Exception&) {
        state = KTE_STATE_IDLE;
    }
    if (state == KTE_STATE_FINISHED) return state;
    result = KTE_Var();
    if (state == KTE_STATE_IDLE) return state;
    if (state == KTE_STATE_MACRO_CALL) {
        BVFlowline* macro = m_core.GetCallMacro(0);
        if (m_stepOverRequested || (macro && macro->IsBodyHidden())) StepOverCall();
    }
    m_stepOverRequested = false;
    return state;
}

int BVExecContext::EvaluateToText(BVCommand* command, Calculation& calculation, std::wstring& text) {
    KTE_Code* code = calculation.GetProgram(command);
    KTE_Var value;
    if (!code) return 0;
    const int state = Evaluate(command, *code, value);
    // Any state but finished becomes 0 here, a macro call included, whereas EvaluateToInteger
    // passes such a state on to its caller.
    if (state != KTE_STATE_FINISHED) return 0;
    try {
        text = value.GetString(0);
    } catch (const KTE_Exception&) {
        return 0;
    }
    return state;
}

int BVExecContext::EvaluateToInteger(BVCommand* command, Calculation& calculation, int& value) {
    value = 0;
    KTE_Code* code = calculation.GetProgram(command);
    if (!code) return 0;
    KTE_Var result;
    const int state = Evaluate(command, *code, result);
    if (state != KTE_STATE_FINISHED) return state;
    try {
        // Keeps the low 32 bits: 4294967298 gives 2 and 4294967295 gives -1.
        value = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(result.GetInt64(0))));
    } catch (const KTE_Exception&) {
        return 0;
    }
    return state;
}

void BVExecContext::JumpTo(BVCommand* command) {
    m_core.SetNextCommand(command, 0);
}

void BVExecContext::ContinueAtMacro(BVFlowline* macro) {
    m_core.SetNextCommand(macro ? macro->GetFirstCommand() : nullptr, 0);
}

void BVExecContext::CallMacro(BVFlowline* macro, KTE_MacroTracker* tracker) {
    std::uint8_t flag = 0;
    // The resume point must be fetched before ContinueAtMacro overwrites the next command with the
    // start of the macro.
    BVCommand* resume = m_core.GetNextCommand(&flag);
    m_core.PushCall(macro, tracker, 0, 0);
    m_core.SetReturnPoint(resume, flag);
    ContinueAtMacro(macro);
    UpdateHighlight(false);
}

void BVExecContext::PopCall() {
    m_core.PopCall();
}

void BVExecContext::ReturnFromMacro(const KTE_Var* value) {
    if (!value) {
        PopCall();
        return;
    }
    // Copied first, since the value may belong to the call that PopCall removes. The copy then
    // goes into the cell on top of the stack, which is pushed back marked as temporary.
    const KTE_Var copy = *value;
    PopCall();
    try {
        KTE_VarRef cell = m_core.Pop();
        if (cell.var) {
            *cell.var = copy;
            cell.var->SetFlags(KTE_FLAG_TEMPORARY, KTE_FLAG_TEMPORARY);
        }
        m_core.Push(cell);
    } catch (const KTE_Exception&) {
    }
}

// --- Interrupts ---------------------------------------------------------------------------------

BVInterruptRecord* BVExecContext::EnableInterrupt(const std::wstring& name, BVFlowline* handler) {
    for (auto& r : m_active) {
        if (r->name == name) {
            r->handler = handler;
            r->name = name;
            return r.get();
        }
    }
    std::unique_ptr<BVInterruptRecord> record;
    for (auto it = m_free.begin(); it != m_free.end(); ++it) {
        if ((*it)->name == name) {
            record = std::move(*it);
            m_free.erase(it);
            break;
        }
    }
    if (!record) record = std::make_unique<BVInterruptRecord>();
    record->handler = handler;
    record->name = name;
    record->lastFire = m_core.GetStepCount();
    m_active.push_front(std::move(record));
    return m_active.front().get();
}

void BVExecContext::DisableInterrupt(const std::wstring& name) {
    for (auto it = m_active.begin(); it != m_active.end(); ++it) {
        if ((*it)->name == name) {
            // Kept, not destroyed, because a handler call still on the stack may point to the
            // record's tracker.
            m_free.push_front(std::move(*it));
            m_active.erase(it);
            return;
        }
    }
}

void BVExecContext::CheckInterrupts() {
    const PortState* chipPorts = m_chip ? m_chip->GetPortState() : nullptr;
    for (auto& r : m_active) {
        // Several records can fire in one pass. Each call stores the previous next command as its
        // return point, so the handler called last runs first and then returns to the start of the
        // one before.
        if (r->Check(*m_ports, chipPorts, m_core.GetStepCount()) && r->nesting < r->maxNesting)
            CallMacro(r->handler, &r->tracker);
    }
}

// --- The next icon to run -----------------------------------------------------------------------

BVCommand* FindNextCommandToRun(BVFlowline* flowline, BVCommand* icon, int& part) {
    for (;;) {
        if (!icon) {
            if (!flowline) return nullptr;
            icon = flowline->GetOwnerCommand();
            if (!icon) return nullptr;
            part = 1;
        }
        while (icon) {
            if (icon->IsActive(part)) return icon;
            // Remembered before moving on, so that the climb starts from the right branch once the
            // siblings run out.
            flowline = icon->GetFlowline();
            icon = NextSibling(icon);
            part = 0;
        }
    }
}
