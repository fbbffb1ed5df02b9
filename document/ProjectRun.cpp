/*
 * Carries out the run commands for both kinds of run, which use SimulationRun for their pacing.
 * Run and Step first start a simulation when none is on. After that, owed ticks keep a run going:
 * the simulated Tick executes a slice of steps, the in-circuit Tick asks the board how things
 * stand. DocumentRunHost lives for one call and passes the run state's requests back to the
 * document.
 */
#include "document/ProjectRun.h"

#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "document/IcdSession.h"
#include "document/SimulationRun.h"
#include "support/MessageBox.h"

// Keeps a reference to the clock, not a copy, so the function must outlive the host.
DocumentRunHost::DocumentRunHost(CBrevantoDoc& document, const std::function<DWORD()>& clock)
    : m_document(document), m_clock(clock) {}

void DocumentRunHost::RedrawComponents() {
    m_document.RefreshComponents();
}

void DocumentRunHost::ShowRunError(const std::wstring& text) {
    ShowMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void DocumentRunHost::StopRun() {
    m_document.StopSimulation();
}

void DocumentRunHost::Tick() {
    m_document.SimulationTick();
}

void DocumentRunHost::DeliverNetMessages() {
    if (const DocumentRoles* frame = m_document.GetRoles()) frame->network.DeliverNetMessages(m_document);
}

// --- The simulated run ---------------------------------------------------------------------------

void SimulatedRun::Run(bool fromRunCommand) {
    if (!m_run.IsRunning() && !m_document.StartSimulation(true)) return;
    // From the Run command, speed 3 means "200" steps a second, a tick interval of 1000 / 200 = 5
    // ms; 0 or less, or above 12, is full speed.
    if (!m_run.Go(m_document.GetSimulationSpeed(), fromRunCommand, m_clock)) return;
    m_document.RefreshComponents();
}

void SimulatedRun::Pause() {
    m_run.Pause();
}

void SimulatedRun::Tick() {
    DocumentRunHost host(m_document, m_clock);
    m_run.Tick(host, m_document.GetSimulationSpeed());
}

void SimulatedRun::Step(bool over) {
    if (m_run.IsActive()) {
        DocumentRunHost host(m_document, m_clock);
        // True means the step has not paused yet, as when it steps over a call; the run then goes
        // on without counting as a Run command.
        if (m_run.StepOnce(host, over)) m_document.RunSimulation(false);
    } else if (!m_document.StartSimulation(true)) {
        // Without an active run, Step only starts one; StepOnce is first called by the next Step.
        return;
    }
    m_document.RefreshComponents();
}

bool SimulatedRun::IsPaused() const {
    return m_run.IsPaused();
}

void SimulatedRun::End() {
    // A link to the board that an in-circuit start left open is closed.
    m_board.Stop({m_document, m_document.GetRoles()}, false);
}

// --- The run on the board ------------------------------------------------------------------------

bool InCircuitRun::Start() {
    if (!m_board.Start({m_document, m_document.GetRoles()}, m_document.GetIcdSettings().delay,
                       m_document.GetProgramId()))
        return false;
    // Holds owed ticks back until 100 ms have passed since the last one.
    m_run.SetTickInterval(100);
    return true;
}

void InCircuitRun::Run(bool) {
    // Read before StartSimulation, since afterwards a new run could not be told from one already
    // going.
    const bool started = !m_run.IsRunning();
    if (started && !m_document.StartSimulation(true)) return;
    m_board.Run({m_document, m_document.GetRoles()});
    if (started) {
        // Replaces the 100 from Start, so an owed tick is due at once. A run that was already
        // going keeps its interval.
        m_run.SetTickInterval(0);
        m_run.OweTick();
    }
    m_document.RefreshComponents();
}

void InCircuitRun::Step(bool over) {
    const bool started = !m_run.IsRunning();
    if (started && !m_document.StartSimulation(true)) return;
    m_board.Step({m_document, m_document.GetRoles()}, over);
    // One tick is left pending so that Tick asks the board about the step's outcome.
    if (started) m_run.SetPendingTicks(1);
    m_document.RefreshComponents();
}

void InCircuitRun::Pause() {
    if (!m_run.IsRunning()) return;
    m_board.Pause({m_document, m_document.GetRoles()});
}

void InCircuitRun::Tick() {
    switch (
        m_board.Tick({m_document, m_document.GetRoles()}, m_run.IsRunning(), m_document.GetIcdSettings().stackSize)) {
        case IcdSession::TickResult::Idle:
            // No further tick is owed, so the polling rests until a command asks for one.
            return;
        case IcdSession::TickResult::Ended:
            // Stopped first, so the message appears over a run that has ended.
            m_document.StopSimulation();
            DocMessage(634, {}, MB_OK | MB_ICONINFORMATION);
            return;
        case IcdSession::TickResult::GoOn:
            // Each GoOn owes just the next tick, which keeps the polling alive.
            m_run.OweTick();
            return;
    }
}

bool InCircuitRun::IsPaused() const {
    return m_run.IsRunning() && m_board.IsHalted();
}

void InCircuitRun::End() {
    m_board.Stop({m_document, m_document.GetRoles()}, true);
}
