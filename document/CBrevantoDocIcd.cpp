// The document's side of in-circuit debugging: the breakpoints and the highlight of the
// target's halt through the session (document/IcdSession.h; the run on the board is
// InCircuitRun, document/ProjectRun.h); the COFF symbol file gives the variables their
// target addresses.
#include "document/CBrevantoDoc.h"
#include "document/CICD.h"
#include "document/DocumentTexts.h"
#include "model/VarManager.h"
#include "support/MessageBox.h"

CICD& CBrevantoDoc::GetIcd() {
    return m_icd.Link();
}

bool CBrevantoDoc::ReadCoffSymbols() {
    std::wstring path = ProgramGenerator::CFilePath(GetPathName());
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
    m_icd.Highlight({*this, m_roles.get()}, marker);
}

bool CBrevantoDoc::IsIcdLinkOpen() const {
    return m_icd.IsOpen();
}
