/*
 * Makes the compiler-messages window when it is first needed, starts builds in it and turns a
 * refused close into a postponed one. CanCloseDocument notes what the caller wanted, the window's
 * build-ended hook leads to OnBuildEnded, and that queues the close on the frame.
 */
#include "app/ui/FrameBuildWindows.h"

#include <wx/frame.h>

#include "app/CBrevantoApp.h"
#include "app/ui/CCompMsgFrm.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "document/CBrevantoDoc.h"

FrameBuildWindows::~FrameBuildWindows() {
    DestroyCompilerMessages();
}

CCompMsgFrm* FrameBuildWindows::GetCompilerMessages() {
    if (!m_compilerMessages) {
        auto* window = new CCompMsgFrm(&m_frame);
        if (!window->CreateFromTemplate()) {
            // The member is still null here, so the next call tries again with a new window.
            window->Destroy();
            return nullptr;
        }
        window->SetBuildEndedHook([this] { OnBuildEnded(); });
        window->Hide();
        m_compilerMessages = window;
    }
    return m_compilerMessages;
}

void FrameBuildWindows::DestroyCompilerMessages() {
    if (m_compilerMessages) {
        m_compilerMessages->Destroy();
        m_compilerMessages = nullptr;
    }
}

bool FrameBuildWindows::IsBuilding() const {
    return m_compilerMessages && m_compilerMessages->IsBusy();
}

bool FrameBuildWindows::CanCloseDocument(CBrevantoDoc& doc, AfterBuild then) {
    if (!m_compilerMessages || m_compilerMessages->ForgetDocument(doc)) return true;
    // The enum's order is the rank: closeFrame replaces a waiting closeDocument, but a later
    // closeDocument does not lower a waiting closeFrame.
    if (static_cast<int>(then) > static_cast<int>(m_afterBuild)) m_afterBuild = then;
    return false;
}

void FrameBuildWindows::OnBuildEnded() {
    const AfterBuild then = m_afterBuild;
    // Cleared before acting, so the end of a later build does not repeat this close.
    m_afterBuild = AfterBuild::nothing;
    if (then == AfterBuild::nothing) return;
    // Out of the build's own handler first: the window and the document go after it.
    wxFrame& frame = m_frame;
    FrameOwner& owner = m_owner;
    frame.CallAfter([&frame, &owner, then] {
        if (then == AfterBuild::closeFrame) {
            frame.Close();
            return;
        }
        owner.CloseOpenDocument();
    });
}

bool FrameBuildWindows::StartBuild(CBrevantoDoc& document, BuildRequest request) {
    CCompMsgFrm* window = GetCompilerMessages();
    if (!window || window->IsBusy()) return false;
    window->StartDocumentBuild(document, std::move(request));
    return true;
}
