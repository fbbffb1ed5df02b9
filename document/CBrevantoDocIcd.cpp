// The document's side of in-circuit debugging: the run, step and pause commands drive the
// target board through the debug link, the tick follows the target's position, and the
// COFF symbol file gives the variables their target addresses.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/CICD.h"
#include "document/DocumentTexts.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVSimulationViews.h"
#include "model/VarManager.h"
#include "support/MessageBox.h"

namespace {

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The icon after this one in its flowline; null for the last.
BVCommand* FollowingCommand(BVCommand* icon) {
    for (BVTreeLink* l = icon ? icon->link.next : nullptr; l; l = l->next) {
        if (auto* next = dynamic_cast<BVCommand*>(l->owner)) return next;
    }
    return nullptr;
}

}  // namespace

CICD& CBrevantoDoc::GetIcd() {
    return m_icd.Link();
}

bool CBrevantoDoc::ReadCoffSymbols() {
    std::wstring path = GetCFilePath();
    if (path.size() >= 2 && path.compare(path.size() - 2, 2, L".c") == 0) path.resize(path.size() - 2);
    return GetIcd().ReadCoffFile(path + L".cof", *m_p->globals);
}

void CBrevantoDoc::SendBreakpointsToTarget() {
    if (!m_p->icdMode) return;
    std::vector<int> markers;
    for (auto& m : m_p->macros) m->CollectBreakpoints(markers);
    CICD& icd = GetIcd();
    icd.QueryStatus();
    icd.EnableBreakpoints(true);
    for (int marker : markers) {
        if (marker >= 0) icd.SetBreakpoint(marker, true);
    }
}

void CBrevantoDoc::SetTargetBreakpoint(int marker, bool on) {
    if (!m_p->icdMode || !m_run.IsRunning()) return;
    m_icd.SetBreakpointWhileOpen(marker, on);
}

void CBrevantoDoc::HighlightMarker(int marker) {
    CICD& icd = GetIcd();
    if (marker < 0 || marker == icd.GetHighlightedMarker()) return;
    for (auto& m : m_p->macros) {
        BVCommand* icon = m->FindByMarker(marker);
        if (!icon) continue;
        icon->SetFlag(kFlagHighlighted, true, 0);
        icd.SetTargetHighlight(icon, marker);
        SelectCommandInView(icon, -1, m.get(), true);
        return;
    }
}

bool CBrevantoDoc::StartInCircuit() {
    CICD& icd = GetIcd();
    if (!icd.Connect()) {
        DocMessage(33425, {}, MB_OK);
        return false;
    }
    icd.ResetTarget();
    SendBreakpointsToTarget();
    icd.SetDelay(m_p->icd.delay);
    std::array<BYTE, 8> id{};
    const bool read = m_icd.ReadProgramId(id);
    if (read && id == m_p->programId) {
        m_run.SetTickInterval(100);
        return true;
    }
    std::wstring text =
        read ? DocText(633) : DocText(33426) + L"\n\n" + (icd.GetKind() == 2 ? DocText(33426) : DocText(33428));
    text += L"\n\n" + DocText(33429);
    if (ShowMessageBox(text, MB_YESNO | MB_ICONHAND) == IDYES) {
        if (!read) id.fill(0);
        ShowMessageBox(DocText(33430) + L"\n\n" + IcdSession::IdText(m_p->programId) + L"\n" + IcdSession::IdText(id) +
                           L"\n\n" + DocText(33431),
                       MB_OK);
    }
    icd.ResetTarget();
    icd.Close();
    return false;
}

void CBrevantoDoc::RunInCircuit() {
    const bool started = !m_run.IsRunning();
    if (started && !StartSimulation(true)) return;
    CICD& icd = GetIcd();
    icd.QueryStatus();
    icd.SetStepMode(false);
    if (m_frame) m_frame->ApplySettings(false);
    icd.Go();
    if (BVSimulationViews* views = m_frame ? m_frame->GetSimulationViews() : nullptr) {
        views->SetCallStackViewActive(false);
        views->SetVariableViewActive(false);
    }
    if (started) {
        m_run.SetTickInterval(0);
        m_run.OweTick();
    }
    RefreshComponents();
}

void CBrevantoDoc::StepInCircuit(bool over) {
    const bool started = !m_run.IsRunning();
    if (started && !StartSimulation(true)) return;
    CICD& icd = GetIcd();
    BVSimulationViews* views = m_frame ? m_frame->GetSimulationViews() : nullptr;
    icd.QueryStatus();
    auto* call = over ? dynamic_cast<BVMacroCallCmd*>(icd.GetHighlightedCommand()) : nullptr;
    if (views) views->RefreshActiveFlowView();
    if (call && !call->IsComponentCall() && FindMacro(call->GetMacroName())) {
        // Over a call of one of the program's macros: run freely to the icon after it.
        BVCommand* next = FollowingCommand(call);
        if (next && !next->HasBreakpoint(0, nullptr)) {
            icd.EnableBreakpoints(true);
            icd.SetTemporaryBreakpoint(next->GetMarker(0));
        }
        icd.SetStepMode(false);
    } else {
        icd.SetStepMode(true);
        SleepMs(20);
    }
    icd.Go();
    if (started) m_run.SetPendingTicks(1);
    if (views) {
        views->SetCallStackViewActive(true);
        views->SetVariableViewActive(true);
    }
    RefreshComponents();
}

void CBrevantoDoc::PauseInCircuit() {
    if (!m_run.IsRunning()) return;
    GetIcd().QueryStatus();
    if (BVSimulationViews* views = m_frame ? m_frame->GetSimulationViews() : nullptr) {
        views->RefreshActiveFlowView();
        views->SetCallStackViewActive(true);
        views->SetVariableViewActive(true);
    }
}

void CBrevantoDoc::InCircuitTick() {
    CICD& icd = GetIcd();
    if (!m_run.IsRunning() || !icd.IsOpen()) return;
    const bool polled = icd.Poll();
    BVSimulationViews* views = m_frame ? m_frame->GetSimulationViews() : nullptr;
    if (polled && !icd.IsRunning() && icd.HasChanged()) {
        BVFlowline* registered = nullptr;
        IcdCallStack stack;
        if (icd.ReadCallStack(stack)) {
            if (m_frame) m_frame->ShowTargetCallStack(stack);
            const int depth = IcdSession::UsableStackDepth(m_p->icd.stackSize, stack);
            if (depth > 0) {
                registered = FindMacroByNumber(stack.macros[static_cast<size_t>(depth - 1)]);
                if (registered) registered->RegisterVariables(*m_p->globals, true);
            }
        }
        if (icd.ReadVariables(*m_p->globals) && views) views->UpdateVariableView(*m_p->globals);
        if (views) {
            views->SetCallStackViewActive(true);
            views->SetVariableViewActive(true);
        }
        HighlightMarker(icd.GetMarker());
        icd.ClearChanged();
        if (registered) registered->UnregisterVariables(*m_p->globals);
    }
    if (polled && icd.GetMarker() == CICD::kEndMarker) {
        // The target program has ended: one stop, one message.
        StopSimulation();
        DocMessage(634, {}, MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_run.OweTick();
}

void CBrevantoDoc::StopInCircuit() {
    if (!m_p->icdMode && !m_icd.IsOpen()) return;
    GetIcd().Close();
    if (m_frame) m_frame->ApplySettings(false);
}

bool CBrevantoDoc::IsIcdLinkOpen() const {
    return m_icd.IsOpen();
}

bool CBrevantoDoc::IsInCircuitPaused() const {
    return m_run.IsRunning() && m_icd.IsHalted();
}
