/*
 * Drives the debug board through one CICD link that the commands share. Start connects, resets the
 * target, sends breakpoints and delay, then compares program ids. Run or Step lets the target go,
 * and Tick polls it and, once it has halted, shows its call stack, variables and icon. The link
 * also remembers the highlighted icon: Highlight sets it, and Step reads it to learn whether the
 * target stands on a macro call.
 */
#include "document/IcdSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "document/BVDocumentFrame.h"
#include "document/CICD.h"
#include "document/DocumentTexts.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVProject.h"
#include "model/BVSimulationViews.h"
#include "model/VarManager.h"
#include "support/MessageBox.h"

IcdSession::IcdSession(CBrevantoDoc& document) : m_document(document) {}

IcdSession::~IcdSession() = default;

CICD& IcdSession::Link() {
    if (!m_link) m_link = std::make_unique<CICD>(&m_document);
    return *m_link;
}

bool IcdSession::IsOpen() const {
    return m_link && m_link->IsOpen();
}

// False also covers a link that is closed or not yet made, so it does not mean that the target is
// running.
bool IcdSession::IsHalted() const {
    return IsOpen() && !m_link->IsRunning();
}

void IcdSession::SetBreakpointWhileOpen(int marker, bool on) {
    // IsOpen also proves that m_link exists, so this call never makes a link just to set a
    // breakpoint.
    if (!IsOpen() || marker < 0) return;
    m_link->EnableBreakpoints(true);
    m_link->SetBreakpoint(marker, on);
}

bool IcdSession::ReadProgramId(std::array<BYTE, 8>& id) {
    CICD& link = Link();
    // A board that stays silent blocks the calling thread for ten pauses, about 100 ms, besides
    // the time of the reads.
    for (int i = 0; i < 10; ++i) {
        if (link.ReadProgramId(id)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int IcdSession::UsableStackDepth(LONG stackSize, const IcdCallStack& stack) {
    // The depth comes from the board: only entries it actually sent are used.
    const LONG entries = std::min<LONG>(stackSize, static_cast<LONG>(stack.macros.size()));
    // With a stack size of 8 and 16 entries held, a reported depth of 12 gives 8 and a depth of 3
    // gives 3. The result can be 0, so callers must test it before indexing with depth - 1.
    return static_cast<int>(std::min<LONG>(stack.depth, entries));
}

std::wstring IcdSession::IdText(const std::array<BYTE, 8>& id) {
    std::wstring text;
    for (BYTE b : id) {
        wchar_t item[16];
        // Each byte takes five characters, so 10 becomes "0x0a " and the text ends with a blank.
        std::swprintf(item, 16, L"0x%.2x ", b);
        text += item;
    }
    return text;
}

namespace {

void IcdSleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The icon after this one in its flowline; null for the last.
BVCommand* IcdFollowingCommand(BVCommand* icon) {
    // Links whose owner is not a command are passed over, not taken as the end.
    for (BVTreeLink* l = icon ? icon->link.next : nullptr; l; l = l->next) {
        if (auto* next = dynamic_cast<BVCommand*>(l->owner)) return next;
    }
    return nullptr;
}

// Looks for the macro's own number, which need not be its position in the project.
BVFlowline* IcdMacroByNumber(BVProject& project, int number) {
    for (int i = 0; i < project.GetMacroCount(); ++i)
        if (BVFlowline* m = project.GetMacro(i); m->GetNumber() == number) return m;
    return nullptr;
}

BVSimulationViews* IcdViews(const IcdSession::Context& context) {
    // Callers must test for null even when there is a frame, since a frame without simulation
    // views returns null too.
    return context.frame ? context.frame->run.GetSimulationViews() : nullptr;
}

}  // namespace

bool IcdSession::Start(const Context& context, LONG delay, const std::array<BYTE, 8>& programId) {
    CICD& icd = Link();
    if (!icd.Connect()) {
        DocMessage(33425, {}, MB_OK);
        return false;
    }
    icd.ResetTarget();
    SendBreakpoints(context.project);
    icd.SetDelay(delay);
    std::array<BYTE, 8> id{};
    const bool read = ReadProgramId(id);
    // Both tests are needed: an id that was not read is no match, even if its bytes happen to
    // equal the program's.
    if (read && id == programId) return true;
    std::wstring text =
        read ? DocText(633) : DocText(33426) + L"\n\n" + (icd.GetKind() == 2 ? DocText(33426) : DocText(33428));
    text += L"\n\n" + DocText(33429);
    if (ShowMessageBox(text, MB_YESNO | MB_ICONHAND) == IDYES) {
        // A failed read may have left some bytes behind, so the unread id is listed as zeros
        // beneath the expected one.
        if (!read) id.fill(0);
        ShowMessageBox(DocText(33430) + L"\n\n" + IdText(programId) + L"\n" + IdText(id) + L"\n\n" + DocText(33431),
                       MB_OK);
    }
    // Reached whatever the user answers, so a refused start leaves the target reset and the link
    // closed.
    icd.ResetTarget();
    icd.Close();
    return false;
}

void IcdSession::SendBreakpoints(BVProject& project) {
    std::vector<int> markers;
    for (int i = 0; i < project.GetMacroCount(); ++i) project.GetMacro(i)->CollectBreakpoints(markers);
    CICD& icd = Link();
    icd.QueryStatus();
    icd.EnableBreakpoints(true);
    for (int marker : markers) {
        // Negative markers are skipped here just as in SetBreakpointWhileOpen.
        if (marker >= 0) icd.SetBreakpoint(marker, true);
    }
}

void IcdSession::Highlight(const Context& context, int marker) {
    CICD& icd = Link();
    // Halting again on the icon already highlighted changes nothing, so the view does not select
    // it anew.
    if (marker < 0 || marker == icd.GetHighlightedMarker()) return;
    for (int i = 0; i < context.project.GetMacroCount(); ++i) {
        BVFlowline* m = context.project.GetMacro(i);
        BVCommand* icon = m->FindByMarker(marker);
        if (!icon) continue;
        icon->SetFlag(kFlagHighlighted, true, 0);
        icd.SetTargetHighlight(icon, marker);
        context.project.SelectCommandInView(icon, -1, m, true);
        return;
    }
}

void IcdSession::Run(const Context& context) {
    CICD& icd = Link();
    icd.QueryStatus();
    // An earlier Step may have left step mode on, so it has to be off before Go.
    icd.SetStepMode(false);
    if (context.frame) context.frame->views.ApplySettings(false);
    icd.Go();
    if (BVSimulationViews* views = IcdViews(context)) {
        views->SetCallStackViewActive(false);
        views->SetVariableViewActive(false);
    }
}

void IcdSession::Step(const Context& context, bool over) {
    CICD& icd = Link();
    BVSimulationViews* views = IcdViews(context);
    icd.QueryStatus();
    // Null for a plain step and for an icon that is not a macro call; both then take the
    // single-step branch, as do component calls and macros the project does not know.
    auto* call = over ? dynamic_cast<BVMacroCallCmd*>(icd.GetHighlightedCommand()) : nullptr;
    if (views) views->RefreshActiveFlowView();
    if (call && !call->IsComponentCall() && context.project.FindMacro(call->GetMacroName(), true)) {
        // Over a call of one of the program's macros: run freely to the icon after it.
        BVCommand* next = IcdFollowingCommand(call);
        // An icon with a breakpoint of its own halts the target anyway, so it needs no temporary
        // one.
        if (next && !next->HasBreakpoint(0, nullptr)) {
            icd.EnableBreakpoints(true);
            icd.SetTemporaryBreakpoint(next->GetMarker(0));
        }
        icd.SetStepMode(false);
    } else {
        icd.SetStepMode(true);
        IcdSleepMs(20);
    }
    icd.Go();
    if (views) {
        views->SetCallStackViewActive(true);
        views->SetVariableViewActive(true);
    }
}

void IcdSession::Pause(const Context& context) {
    Link().QueryStatus();
    if (BVSimulationViews* views = IcdViews(context)) {
        views->RefreshActiveFlowView();
        views->SetCallStackViewActive(true);
        views->SetVariableViewActive(true);
    }
}

IcdSession::TickResult IcdSession::Tick(const Context& context, bool running, LONG stackSize) {
    CICD& icd = Link();
    if (!running || !icd.IsOpen()) return TickResult::Idle;
    const bool polled = icd.Poll();
    BVSimulationViews* views = IcdViews(context);
    VarManager& globals = context.project.GetVarManager();
    // ClearChanged below ends this condition, so a halt is read and shown once, not on every tick.
    if (polled && !icd.IsRunning() && icd.HasChanged()) {
        BVFlowline* registered = nullptr;
        IcdCallStack stack;
        if (icd.ReadCallStack(stack)) {
            if (context.frame) context.frame->debug.ShowTargetCallStack(stack);
            const int depth = UsableStackDepth(stackSize, stack);
            if (depth > 0) {
                // The last usable entry names the macro: a depth of 3 reads macros[2]. Its
                // variables join the globals before ReadVariables, so that one read and one view
                // update cover both.
                registered = IcdMacroByNumber(context.project, stack.macros[static_cast<size_t>(depth - 1)]);
                if (registered) registered->RegisterVariables(globals, true);
            }
        }
        if (icd.ReadVariables(globals) && views) views->UpdateVariableView(globals);
        if (views) {
            views->SetCallStackViewActive(true);
            views->SetVariableViewActive(true);
        }
        Highlight(context, icd.GetMarker());
        icd.ClearChanged();
        // Only after the view is updated may the macro's variables leave the globals again; left
        // in, they would still be there at the next halt in another macro.
        if (registered) registered->UnregisterVariables(globals);
    }
    // The target program has ended: one stop, one message.
    if (polled && icd.GetMarker() == CICD::kEndMarker) return TickResult::Ended;
    return TickResult::GoOn;
}

void IcdSession::Stop(const Context& context, bool icdMode) {
    // In in-circuit mode the close and the frame's update go ahead even when the link is not open.
    if (!icdMode && !IsOpen()) return;
    Link().Close();
    if (context.frame) context.frame->views.ApplySettings(false);
}
