// The simulation run: the checks before it, starting, the run and step commands, pacing by
// ticks taken from idle passes, time slices, and the stop with its report.
#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "components/host/BVComponent.h"
#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "engine/KTE_Core.h"
#include "model/BVCommand.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "platform/com/ComError.h"
#include "support/ApplicationOptions.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"

bool CBrevantoDoc::CheckLabels() {
    for (auto& m : m_p->macros) {
        std::wstring doubled, missing;
        m->CheckConnectionPoints(doubled, missing);
        if (!doubled.empty() || !missing.empty()) {
            DocMessage(doubled.empty() ? 249 : 248, {doubled.empty() ? missing : doubled, m->GetName()}, MB_OK);
            if (m_frame) m_frame->SelectCommandInView(m.get(), nullptr, 0, true);
            return false;
        }
    }
    return true;
}

bool CBrevantoDoc::CheckExpressions() {
    for (auto& m : m_p->macros) {
        BVMacroScope scope(m_p->globals.get(), m.get());
        BVCommand* icon = nullptr;
        std::wstring error;
        if (m->FindExpressionError(icon, error) == 0 || !icon) continue;
        const std::wstring text =
            DocText(404, {icon->GetDescription(), m->GetName()}) + L"\n\n" + error + L"\n\n" + DocText(405);
        if (ShowMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES) return true;
        GoToCommand(m.get(), icon);
        return false;
    }
    return true;
}

namespace {

// The document as its run sees it.
class DocumentRunHost final : public SimulationRun::Host {
public:
    DocumentRunHost(CBrevantoDoc& document, const std::function<DWORD()>& clock)
        : m_document(document), m_clock(clock) {}
    const std::function<DWORD()>& Clock() override { return m_clock; }
    bool HasComponents() override { return m_document.GetComponentCount() > 0; }
    void RedrawComponents() override { m_document.RefreshComponents(); }
    void ShowRunError(const std::wstring& text) override { ShowMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }
    void StopRun() override { m_document.StopSimulation(); }
    void Tick() override { m_document.SimulationTick(); }
    void DeliverNetMessages() override {
        if (BVDocumentFrame* frame = m_document.GetFrame()) frame->DeliverNetMessages(m_document);
    }

private:
    CBrevantoDoc& m_document;
    const std::function<DWORD()>& m_clock;
};

}  // namespace

bool CBrevantoDoc::StartSimulation(bool pausedAtStart) {
    m_run.ResetContext();
    // The check and the run's compile share one scope: each expression is compiled once.
    struct Scope {
        explicit Scope(BVProject* document) { BeginParseScope(document); }
        ~Scope() { End(); }
        void End() {
            if (open) EndParseScope();
            open = false;
        }
        bool open = true;
    } scope(this);
    if (!CheckLabels() || !CheckExpressions()) return false;
    std::wstring text;
    if (!CheckComponentConnections(text)) ShowMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    ClearSelections();
    if (m_p->icdMode && !StartInCircuit()) return false;
    BVCommand* failed = m_run.Prepare(
        std::make_unique<BVExecContext>(this, m_p->icdMode, m_frame ? m_frame->GetSimulationViews() : nullptr));
    scope.End();
    if (failed) {
        if (m_frame) m_frame->ShowExplorerList(1, 0);
        if (ShowMessageBox(DocText(33367) + L"\n\n" + DocText(33368), MB_YESNO | MB_ICONQUESTION) == IDYES)
            GoToCommand(failed->GetTopFlowline(), failed);
        return false;
    }
    if (m_frame) m_frame->InvalidateExplorer();
    m_run.Arm(pausedAtStart, Now());
    if (m_p->chip) m_p->chip->ResetSimState();
    try {
        SetupComponentsForTarget();
        for (auto& c : m_p->components) c->StartSimulation();
    } catch (const plat::ComError& e) {
        m_run.ResetContext();
        ShowMessageBox(e.ErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (m_frame) m_frame->SetPanelSimulationMode(1);
    m_run.Begin();
    return true;
}

void CBrevantoDoc::RunSimulation(bool fromRunCommand) {
    m_run.ChooseSliceBudget(static_cast<DWORD>(GetSimMillisecSetting()));
    if (m_p->icdMode) return RunInCircuit();
    if (!m_run.IsRunning() && !StartSimulation(true)) return;
    if (!m_run.Go(m_p->speed, fromRunCommand, m_tick)) return;
    RefreshComponents();
}

void CBrevantoDoc::PauseSimulation() {
    if (m_p->icdMode) return PauseInCircuit();
    m_run.Pause();
}

void CBrevantoDoc::OnIdle() {
    DocumentRunHost host(*this, m_tick);
    m_run.IdlePass(host, m_p->speed);
}

void CBrevantoDoc::SimulationTick() {
    if (m_p->icdMode) return InCircuitTick();
    DocumentRunHost host(*this, m_tick);
    m_run.Tick(host, m_p->speed);
}

bool CBrevantoDoc::RunTimeSlice(DWORD budgetMs) {
    DocumentRunHost host(*this, m_tick);
    return m_run.RunSlice(host, budgetMs);
}

void CBrevantoDoc::StopSimulation() {
    const SimulationRun::StopKind kind = m_run.BeginStop();
    if (kind == SimulationRun::StopKind::InSlice) return;
    // A link to the board that a failed start left open is closed.
    if (kind == SimulationRun::StopKind::Idle) {
        if (IsIcdLinkOpen()) StopInCircuit();
        return;
    }
    m_run.StopClock(Now());
    for (auto& c : m_p->components) {
        try {
            c->StopSimulation();
        } catch (const plat::ComError&) {
            // The run ends for every other component all the same.
        }
    }
    if (m_frame) m_frame->SetPanelSimulationMode(0);
    if (m_p->chip) m_p->chip->ClearPortsChanged();
    const std::uint32_t steps = m_run.EndContext();
    m_p->globals->RemoveLocals();
    StopInCircuit();
    const std::wstring& report = m_run.Report(steps);
    if (m_frame) m_frame->ShowDesktopAlert(report);
}

void CBrevantoDoc::OnSimStepInto() {
    if (m_p->icdMode) return StepInCircuit(false);
    if (m_run.IsActive()) {
        DocumentRunHost host(*this, m_tick);
        if (m_run.StepOnce(host, false)) RunSimulation(false);
    } else if (!StartSimulation(true)) {
        return;
    }
    RefreshComponents();
}

void CBrevantoDoc::OnSimStepOver() {
    if (m_p->icdMode) return StepInCircuit(true);
    if (m_run.IsActive()) {
        DocumentRunHost host(*this, m_tick);
        if (m_run.StepOnce(host, true)) RunSimulation(false);
    } else if (!StartSimulation(true)) {
        return;
    }
    RefreshComponents();
}

bool CBrevantoDoc::IsSimulationPaused() const {
    if (m_p->icdMode) return IsInCircuitPaused();
    return m_run.IsPaused();
}

BVCommand* CBrevantoDoc::GetCurrentSimCommand() {
    return m_run.CurrentCommand();
}
