/*
 * Lets the test engine drive the running program: documents go through the application's template,
 * message boxes become wx dialogs or lines on the standard error, and waits pump events. BeginWait
 * and EndWait must be paired, since their count decides whether HoldClose defers a close of the
 * main window.
 */
#include "app/AteAppHost.h"

#include <wx/msgdlg.h>

#include <cstdio>

#include "app/CBrevantoApp.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "document/CBrevantoDoc.h"
#include "platform/text/Text.h"
#include "platform/ui/EventPump.h"
#include "support/MessageBox.h"

CBrevantoDoc* AteAppHost::GetDocument() {
    return CBrevantoApp::GetDocument();
}

CBrevantoDoc* AteAppHost::OpenDocument(const std::wstring& path) {
    CMultiViewSingleDocTemplate* tmpl = m_app.GetDocTemplate();
    return tmpl ? tmpl->OpenDocumentFile(path) : nullptr;
}

void AteAppHost::CloseAllDocuments() {
    if (CMultiViewSingleDocTemplate* tmpl = m_app.GetDocTemplate()) tmpl->CloseDocument();
}

int AteAppHost::ShowPlainMessageBox(const std::wstring& text, UINT type) {
    const bool asks = (type & MB_TYPEMASK) == MB_YESNO;
    if (m_boxesToStandardError) {
        std::fprintf(stderr, "%s\n", plat::ToUtf8(text).c_str());
        return asks ? IDNO : IDOK;
    }
    wxMessageDialog box(m_app.GetMainFrame(), text, wxT("Quorvane"), asks ? wxYES_NO : wxOK);
    const int answer = box.ShowModal();
    if (!asks) return IDOK;
    return answer == wxID_YES ? IDYES : IDNO;
}

void AteAppHost::BeginWait() {
    ++m_waits;
}

void AteAppHost::EndWait() {
    if (m_waits > 0) --m_waits;
    if (m_waits == 0 && m_closeHeld) {
        m_closeHeld = false;
        // The close is queued rather than run inside EndWait, and the frame is fetched only when
        // the call runs because it may be gone by then.
        m_app.CallAfter([this] {
            if (CMainFrame* frame = m_app.GetMainFrame()) frame->Close();
        });
    }
}

void AteAppHost::DispatchPending() {
    // A slice at most: a timer due again by the time the events before it have run (a
    // simulation on a loaded machine) keeps the queue pending, and the wait must go on.
    plat::ui::DispatchPending(50);
    m_app.ProcessPendingEvents();
}

bool AteAppHost::HoldClose() {
    if (m_waits == 0) return false;
    // Several requests during one wait share this flag, so the window is asked to close once.
    m_closeHeld = true;
    return true;
}
