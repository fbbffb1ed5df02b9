// The simulation run: the checks before it, starting, the run and step commands, pacing by
// ticks taken from idle passes, time slices, and the stop with its report.
#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "components/host/BVComponent.h"
#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "document/SliceClock.h"
#include "engine/KTE_Core.h"
#include "model/BVCommand.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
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

bool CBrevantoDoc::StartSimulation(bool pausedAtStart) {
    m_run.ResetContext();
    if (!CheckLabels() || !CheckExpressions()) return false;
    std::wstring text;
    if (!CheckComponentConnections(text)) ShowMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    ClearSelections();
    if (m_p->icdMode && !StartInCircuit()) return false;
    m_run.SetContext(
        std::make_unique<BVExecContext>(this, m_p->icdMode, m_frame ? m_frame->GetSimulationViews() : nullptr));
    m_run.GetContext()->UpdateHighlight(true);
    if (BVCommand* failed = m_run.GetContext()->GetFirstFailed()) {
        if (m_frame) m_frame->ShowExplorerList(1, 0);
        if (ShowMessageBox(DocText(33367) + L"\n\n" + DocText(33368), MB_YESNO | MB_ICONQUESTION) == IDYES)
            GoToCommand(failed->GetTopFlowline(), failed);
        return false;
    }
    if (m_frame) m_frame->InvalidateExplorer();
    if (pausedAtStart)
        m_run.GetContext()->PauseAll();
    else
        m_run.GetContext()->ResumeAll();
    m_run.MarkStart(Now());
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
    m_run.SetPendingTicks(0);
    m_run.SetRunning(true);
    return true;
}

void CBrevantoDoc::RunSimulation(bool fromRunCommand) {
    m_run.ChooseSliceBudget(static_cast<DWORD>(GetSimMillisecSetting()));
    if (m_p->icdMode) return RunInCircuit();
    if (!m_run.IsRunning() && !StartSimulation(true)) return;
    if (!m_run.GetContext()) return;
    const bool fullSpeed = m_p->speed <= 0 || m_p->speed > 12;
    m_run.GetContext()->SetFastRun(fullSpeed);
    if (fullSpeed) {
        // Resumed before the forced update: in fast mode it takes the start's highlight away,
        // so no icon stays marked as the next one for the whole unseen run.
        if (fromRunCommand) m_run.GetContext()->ResumeAll();
        if (m_run.GetContext()->GetStepCount() == 0) m_run.GetContext()->UpdateHighlight(true);
        m_run.SetTickInterval(0);
    } else {
        m_run.GetContext()->ResumeAll();
        const double rate = std::wcstod(GetSpeedText(m_p->speed - 1).c_str(), nullptr);
        m_run.PaceFrom(static_cast<DWORD>(1000.0 / rate), Now());
    }
    m_run.OweTick();
    RefreshComponents();
}

void CBrevantoDoc::PauseSimulation() {
    if (m_p->icdMode) return PauseInCircuit();
    if (!m_run.IsRunning() || !m_run.GetContext()) return;
    m_run.SetPendingTicks(0);
    m_run.GetContext()->PauseAll();
    m_run.GetContext()->UpdateHighlight(true);
    m_run.GetContext()->RefreshVariableView();
    m_run.GetContext()->RefreshCallStack();
    m_run.GetContext()->RefreshChipView();
    m_run.GetContext()->RefreshAnalogueView();
}

void CBrevantoDoc::OnIdle() {
    m_run.BeginIdlePass();
    if (!m_run.IsRunning() || m_run.GetPendingTicks() == 0) return;
    DWORD now = Now();
    if (m_run.TakeDueTick(now)) {
        SimulationTick();
        now = Now();
        if (m_p->speed == 0 && m_run.GetContext() && m_run.TakeFullRefresh(now)) {
            m_run.GetContext()->RefreshChipView();
            m_run.GetContext()->RefreshAnalogueView();
        }
    }
    if (!m_run.TakeComponentRedraw(now)) return;
    RefreshComponents();
}

void CBrevantoDoc::SimulationTick() {
    if (m_p->icdMode) return InCircuitTick();
    if (!m_run.IsRunning() || !m_run.GetContext()) return;
    const DWORD budget = m_p->speed != 0 ? 0 : m_run.GetSliceBudget();
    if (!RunTimeSlice(budget)) return;
    if (m_run.GetContext()->GetCore().GetCallFlags() & kCallFlagPaused) {
        m_run.GetContext()->RefreshVariableView();
        m_run.GetContext()->RefreshCallStack();
        m_run.GetContext()->RefreshChipView();
        m_run.GetContext()->RefreshAnalogueView();
        RefreshComponents();
        return;
    }
    m_run.OweTick();
}

bool CBrevantoDoc::RunTimeSlice(DWORD budgetMs) {
    if (m_run.IsRunning() && !m_run.IsInSlice() && m_run.GetContext()) {
        m_run.SetInSlice(true);
        SliceClock clock(m_run.ClockStride(), m_tick, budgetMs);
        bool more = false;
        try {
            std::uint32_t left = clock.First();
            // A full-speed slice lets a step perform a run of plain icons as one block, as many
            // as are left before the next read of the clock, unless placed components take
            // part in every step.
            const bool batches = budgetMs != 0 && m_p->components.empty();
            for (;;) {
                m_run.GetContext()->SetStepBatch(batches ? left : 1, batches ? &clock : nullptr);
                const std::uint32_t before = m_run.GetContext()->GetStepCount();
                more = m_run.GetContext()->Step();
                if (!more || !m_run.IsRunning() || budgetMs == 0 || clock.IsOver()) break;
                if (m_run.GetContext()->GetCore().GetCallFlags() & kCallFlagPaused) break;
                const std::uint32_t done = m_run.GetContext()->GetStepCount() - before;
                left += clock.TakeGranted();
                if (left > done) {
                    left -= done;
                    continue;
                }
                left = clock.Read();
                if (left == 0) break;
            }
        } catch (const plat::ComError& e) {
            // A component control that failed a call ends the run with the COM error's text.
            more = false;
            ShowMessageBox(e.ErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        }
        if (m_run.GetContext()) m_run.GetContext()->SetStepBatch(1);  // the clock ends with the slice
        m_run.SetInSlice(false);
        if (more && m_run.IsRunning()) return true;
    }
    // A slice asked for while one runs only stops the run; the running slice finishes it.
    if (!m_run.IsInSlice())
        StopSimulation();
    else
        m_run.SetRunning(false);
    return false;
}

void CBrevantoDoc::StopSimulation() {
    const bool wasRunning = m_run.IsRunning();
    m_run.SetRunning(false);
    if (m_run.IsInSlice()) return;
    // Stopping twice (the end of a program and the stop command, say) reports once; a link
    // to the board that a failed start left open is closed.
    if (!wasRunning && !m_run.GetContext()) {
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
    const std::uint32_t steps = m_run.GetContext() ? m_run.GetContext()->GetCore().GetStepCount() : 0;
    m_run.ResetContext();
    m_p->globals->RemoveLocals();
    StopInCircuit();
    const std::wstring& report = m_run.Report(steps);
    if (m_frame) m_frame->ShowDesktopAlert(report);
}

void CBrevantoDoc::OnSimStepInto() {
    if (m_p->icdMode) return StepInCircuit(false);
    if (m_run.IsRunning() && m_run.GetContext()) {
        m_run.GetContext()->PauseAll();
        if (RunTimeSlice(0) && m_run.GetContext() && !(m_run.GetContext()->GetCore().GetCallFlags() & kCallFlagPaused))
            RunSimulation(false);
    } else if (!StartSimulation(true)) {
        return;
    }
    RefreshComponents();
}

void CBrevantoDoc::OnSimStepOver() {
    if (m_p->icdMode) return StepInCircuit(true);
    if (m_run.IsRunning() && m_run.GetContext()) {
        m_run.GetContext()->RequestStepOver();
        if (RunTimeSlice(0) && m_run.GetContext() && !(m_run.GetContext()->GetCore().GetCallFlags() & kCallFlagPaused))
            RunSimulation(false);
    } else if (!StartSimulation(true)) {
        return;
    }
    RefreshComponents();
}

bool CBrevantoDoc::IsSimulationPaused() const {
    if (m_p->icdMode) return IsInCircuitPaused();
    if (!m_run.IsRunning() || !m_run.GetContext()) return false;
    return (m_run.GetContext()->GetCore().GetCallFlags() & kCallFlagPaused) != 0;
}

BVCommand* CBrevantoDoc::GetCurrentSimCommand() {
    return m_run.GetContext() ? m_run.GetContext()->GetCore().GetCallFrameOwner(0) : nullptr;
}
