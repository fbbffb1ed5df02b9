// The document's side of in-circuit debugging: the run, step, pause, tick and stop commands
// hand the board's part to the session (document/IcdSession.h) and keep the run's pacing;
// the COFF symbol file gives the variables their target addresses.
#include "document/CBrevantoDoc.h"
#include "document/CICD.h"
#include "document/DocumentTexts.h"
#include "model/VarManager.h"
#include "support/MessageBox.h"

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
    m_icd.SendBreakpoints(*this);
}

void CBrevantoDoc::SetTargetBreakpoint(int marker, bool on) {
    if (!m_p->icdMode || !m_run.IsRunning()) return;
    m_icd.SetBreakpointWhileOpen(marker, on);
}

void CBrevantoDoc::HighlightMarker(int marker) {
    m_icd.Highlight({*this, m_frame}, marker);
}

bool CBrevantoDoc::StartInCircuit() {
    if (!m_icd.Start({*this, m_frame}, m_p->icd.delay, m_p->programId)) return false;
    m_run.SetTickInterval(100);
    return true;
}

void CBrevantoDoc::RunInCircuit() {
    const bool started = !m_run.IsRunning();
    if (started && !StartSimulation(true)) return;
    m_icd.Run({*this, m_frame});
    if (started) {
        m_run.SetTickInterval(0);
        m_run.OweTick();
    }
    RefreshComponents();
}

void CBrevantoDoc::StepInCircuit(bool over) {
    const bool started = !m_run.IsRunning();
    if (started && !StartSimulation(true)) return;
    m_icd.Step({*this, m_frame}, over);
    if (started) m_run.SetPendingTicks(1);
    RefreshComponents();
}

void CBrevantoDoc::PauseInCircuit() {
    if (!m_run.IsRunning()) return;
    m_icd.Pause({*this, m_frame});
}

void CBrevantoDoc::InCircuitTick() {
    switch (m_icd.Tick({*this, m_frame}, m_run.IsRunning(), m_p->icd.stackSize)) {
        case IcdSession::TickResult::Idle:
            return;
        case IcdSession::TickResult::Ended:
            StopSimulation();
            DocMessage(634, {}, MB_OK | MB_ICONINFORMATION);
            return;
        case IcdSession::TickResult::GoOn:
            m_run.OweTick();
            return;
    }
}

void CBrevantoDoc::StopInCircuit() {
    m_icd.Stop({*this, m_frame}, m_p->icdMode);
}

bool CBrevantoDoc::IsIcdLinkOpen() const {
    return m_icd.IsOpen();
}

bool CBrevantoDoc::IsInCircuitPaused() const {
    return m_run.IsRunning() && m_icd.IsHalted();
}
