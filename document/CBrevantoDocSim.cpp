// The simulation run: the checks before it, starting, the run and step commands, pacing by
// ticks taken from idle passes, time slices, and the stop with its report.
#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "components/host/BVComponent.h"
#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "document/ProjectRun.h"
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

// Takes a simulation from its checks to its closing report, with m_run holding the state of the
// run and RunInUse() giving the object that starts, runs, pauses, steps and ends it.
// StartSimulation goes on only if CheckLabels and CheckExpressions both return true; it then
// starts the ProjectRun, prepares the context, starts the components and calls Begin last. During
// the run, OnIdle and RunTimeSlice reach m_run through a DocumentRunHost built for that one call.
// StopSimulation asks BeginStop first, because its answer decides whether there is anything to
// take down.
bool CBrevantoDoc::CheckLabels() {
    for (auto& m : m_p->macros) {
        std::wstring doubled, missing;
        m->CheckConnectionPoints(doubled, missing);
        if (!doubled.empty() || !missing.empty()) {
            DocMessage(doubled.empty() ? 249 : 248, {doubled.empty() ? missing : doubled, m->GetName()}, MB_OK);
            if (m_roles) m_roles->views.SelectCommandInView(m.get(), nullptr, 0, true);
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
        // An error that comes without an icon is passed over too, since both the message and the
        // jump need one.
        if (m->FindExpressionError(icon, error) == 0 || !icon) continue;
        const std::wstring text =
            DocText(404, {icon->GetDescription(), m->GetName()}) + L"\n\n" + error + L"\n\n" + DocText(405);
        // Yes ends the check for the whole project, so macros after this one are not looked at.
        // Any other answer shows the faulty icon and refuses the start.
        if (ShowMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES) return true;
        GoToCommand(m.get(), icon);
        return false;
    }
    return true;
}

bool CBrevantoDoc::StartSimulation(bool pausedAtStart) {
    m_run.ResetContext();
    m_runPinsTaken = false;
    // The check and the run's compile share one scope: each expression is compiled once.
    struct Scope {
        explicit Scope(BVProject* document) { BeginParseScope(document); }
        ~Scope() { End(); }
        // Runs by hand after Prepare and again from the destructor, which covers the early
        // returns; open makes the second call do nothing, so each BeginParseScope is paired with
        // one EndParseScope.
        void End() {
            if (open) EndParseScope();
            open = false;
        }
        bool open = true;
    } scope(this);
    if (!CheckLabels() || !CheckExpressions()) return false;
    std::wstring text;
    // Connection trouble is only shown: unlike the two checks above, it does not hold back the
    // start.
    if (!CheckComponentConnections(text)) ShowMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    ClearSelections();
    ProjectRun& run = RunInUse();
    if (!run.Start()) return false;
    BVCommand* failed = m_run.Prepare(
        std::make_unique<BVExecContext>(this, run.OnTarget(), m_roles ? m_roles->run.GetSimulationViews() : nullptr));
    // Ended here and not at the return, so that the message box, the jump to an icon and the start
    // of the components run outside the parse scope.
    scope.End();
    if (failed) {
        if (m_roles) m_roles->explorer.ShowExplorerList(1, 0);
        if (ShowMessageBox(DocText(33367) + L"\n\n" + DocText(33368), MB_YESNO | MB_ICONQUESTION) == IDYES)
            GoToCommand(failed->GetTopFlowline(), failed);
        return false;
    }
    if (m_roles) m_roles->explorer.InvalidateExplorer();
    m_run.Arm(pausedAtStart, Now());
    if (m_p->chip) m_p->chip->ResetSimState();
    try {
        SetupComponentsForTarget();
        for (auto& c : m_p->components) c->StartSimulation();
    } catch (const plat::ComError& e) {
        // The first component that throws ends the loop: those after it are not started, and Begin
        // is not reached.
        m_run.ResetContext();
        ShowMessageBox(e.ErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (m_roles) m_roles->run.SetPanelSimulationMode(1);
    m_run.Begin();
    return true;
}

void CBrevantoDoc::RunSimulation(bool fromRunCommand) {
    m_run.ChooseSliceBudget(static_cast<DWORD>(GetSimMillisecSetting()));
    RunInUse().Run(fromRunCommand);
}

void CBrevantoDoc::PauseSimulation() {
    RunInUse().Pause();
}

void CBrevantoDoc::OnIdle() {
    DocumentRunHost host(*this, m_tick);
    m_run.IdlePass(host, m_p->speed);
    // Out of a run: a slice of the next start's work, done ahead.
    constexpr double kPreparationSliceMs = 8;
    if (!m_run.IsRunning() && m_preparation.Pending()) m_preparation.Step(*this, kPreparationSliceMs);
}

long CBrevantoDoc::NextTickIn() const {
    return m_tick ? m_run.NextTickIn(m_tick()) : -1;
}

void CBrevantoDoc::SimulationTick() {
    RunInUse().Tick();
}

bool CBrevantoDoc::RunTimeSlice(DWORD budgetMs) {
    DocumentRunHost host(*this, m_tick);
    return m_run.RunSlice(host, budgetMs);
}

void CBrevantoDoc::StopSimulation() {
    const SimulationRun::StopKind kind = m_run.BeginStop();
    // For InSlice this call leaves the context, the components and the local variables as they
    // are.
    if (kind == SimulationRun::StopKind::InSlice) return;
    // A link to the board that a failed start left open is closed.
    if (kind == SimulationRun::StopKind::Idle) {
        if (m_icd.IsOpen()) RunInUse().End();
        return;
    }
    m_run.StopClock(Now());
    m_runPinsTaken = false;
    m_runPins.clear();
    for (auto& c : m_p->components) {
        try {
            c->StopSimulation();
        } catch (const plat::ComError&) {
            // The run ends for every other component all the same.
        }
    }
    if (m_roles) m_roles->run.SetPanelSimulationMode(0);
    if (m_p->chip) m_p->chip->ClearPortsChanged();
    // The step count is handed out as the context ends, so it is kept here for the report, which
    // is made only after RunInUse().End().
    const std::uint32_t steps = m_run.EndContext();
    m_p->globals->RemoveLocals();
    RunInUse().End();
    const std::wstring& report = m_run.Report(steps);
    if (m_roles) m_roles->alerts.ShowDesktopAlert(report);
}

void CBrevantoDoc::OnSimStepInto() {
    RunInUse().Step(false);
}

void CBrevantoDoc::OnSimStepOver() {
    RunInUse().Step(true);
}

bool CBrevantoDoc::IsSimulationPaused() const {
    return RunInUse().IsPaused();
}

BVCommand* CBrevantoDoc::GetCurrentSimCommand() {
    return m_run.CurrentCommand();
}
