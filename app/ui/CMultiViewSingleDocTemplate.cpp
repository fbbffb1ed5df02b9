/*
 * Opens, saves and closes the single project, which m_document owns. Opening builds a candidate
 * with the factory and checks its file, then saves and closes the present project, and only after
 * a successful load does the candidate become m_document. Saving before a close runs from
 * SaveModified to DoSave, and closing first asks the frame's build windows. The frame is optional:
 * without it the same steps run with no views, roles or panel host.
 */
#include "app/ui/CMultiViewSingleDocTemplate.h"

#include <filesystem>

#include "app/CBrevantoApp.h"
#include "app/ui/CBrevantoDocManager.h"
#include "app/ui/CBrevantoView.h"
#include "app/ui/CMainFrame.h"
#include "components/host/CPanelHost.h"
#include "components/host/ImageControlRegistration.h"
#include "document/CBrevantoDoc.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

namespace {

// Puts the insert into the numbered text and shows the reason, if there is one, on a line of its
// own.
void Report(UINT text, const std::wstring& insert, const std::wstring& reason = {}) {
    std::wstring message = FormatMessageText(LanguageText(text), {insert});
    if (!reason.empty()) message += L"\n" + reason;
    ShowMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// Ends the document directly, without the save question, the build check or the frame calls that
// CloseDocument makes.
CMultiViewSingleDocTemplate::~CMultiViewSingleDocTemplate() {
    if (m_document) m_document->OnCloseDocument();
}

void CMultiViewSingleDocTemplate::SetFrame(CMainFrame* frame) {
    m_frame = frame;
    // An open document is switched at once, and a null frame takes its roles and panel host away.
    // Documents opened later get the same treatment in OpenDocumentFile.
    if (m_document) {
        if (frame)
            m_document->SetRoles(frame->GetDocumentRoles());
        else
            m_document->ClearRoles();
        m_document->SetPanelHost(frame ? frame->GetPanel().GetPanelHost() : nullptr);
    }
}

CBrevantoDoc* CMultiViewSingleDocTemplate::OpenDocumentFile(const std::wstring& given) {
    // The document keeps its full path: the build's tools run in its folder.
    std::wstring path = given;
    if (!path.empty()) {
        std::error_code ec;
        // The error_code form does not throw for a path that cannot be resolved; the path then
        // stays as given. Normalising turns "/w/a/../b" into "/w/b".
        const std::filesystem::path full = std::filesystem::absolute(plat::ToPath(path), ec);
        if (!ec) path = plat::FromUtf8(full.lexically_normal().string());
    }
    std::unique_ptr<CBrevantoDoc> doc = m_factory ? m_factory() : nullptr;
    // A file that cannot be a project leaves the open one as it is.
    if (doc && !path.empty() && !doc->CheckProjectFile(path)) {
        Report(61697, path, doc->GetFileIO().GetLastError());
        return nullptr;
    }
    if (m_document) {
        // A save of the open project may write the checked file: it is opened again then.
        if (doc && m_document->IsModified()) doc->GetFileIO().ReleaseCheckedFile();
        // A cancelled question, a failed save or a running build keeps the open project. Passing
        // false means that it is not closed later either, once the build has ended.
        if (!SaveModified() || !CloseDocument(false)) return nullptr;
    }
    CBrevantoApp* app = CBrevantoApp::Get();
    bool ok = doc != nullptr;
    if (ok) {
        if (m_frame)
            doc->SetRoles(m_frame->GetDocumentRoles());
        else
            doc->ClearRoles();
        doc->SetPanelHost(m_frame ? m_frame->GetPanel().GetPanelHost() : nullptr);
        // The components' controls show their pictures through the image control.
        if (!path.empty()) RegisterImageControl(CBrevantoApp::GetAppFolder());
        if (app) app->SetOpening(true);
        ok = path.empty() ? doc->OnNewDocument() : doc->OnOpenDocument(path);
        // Reset before the result is looked at, so a failed load does not leave the application
        // marked as opening.
        if (app) app->SetOpening(false);
    }
    // The former project is already closed here, so a failed load leaves no project open.
    if (!ok) {
        if (path.empty())
            Report(61700, {});
        else
            Report(61697, path);
        return nullptr;
    }
    // Stored before the frame is told, so GetDocument already gives the new project while the
    // frame builds its windows. The placements follow, once those windows exist.
    m_document = std::move(doc);
    if (!path.empty() && app) {
        app->GetRecentFiles().Add(path);
        app->GetRecentFiles().WriteList();
    }
    if (m_frame) {
        m_frame->OnDocumentOpened(m_document.get());
        // The project's windows as they were stored; tabs take no window placements.
        const bool tabs = app ? app->GetOptions().GetUseTabs() : true;
        m_document->ApplyViewPlacements(!tabs);
        if (CBrevantoView* view = m_frame->GetMacroViews().GetActiveFlowView()) view->Refresh(true);
    }
    return m_document.get();
}

// True means the caller may go on: nothing to save, saved, or the user chose not to save.
bool CMultiViewSingleDocTemplate::SaveModified() {
    if (!m_document || !m_document->IsModified()) return true;
    std::wstring name = m_document->GetTitle();
    if (name.empty()) name = m_document->GetPathName();
    switch (ShowMessageBox(FormatMessageText(LanguageText(61699), {name}), MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDCANCEL:
            return false;
        case IDYES:
            return DoSave({}, false);
        default:
            return true;
    }
}

bool CMultiViewSingleDocTemplate::DoSave(std::wstring path, bool askForName) {
    if (!m_document) return false;
    if (path.empty()) path = m_document->GetPathName();
    // The prompt starts from the current path and writes the chosen one back into it.
    if (path.empty() || askForName) {
        CBrevantoApp* app = CBrevantoApp::Get();
        if (!app || !app->GetDocManager()) return false;
        if (!app->GetDocManager()->DoPromptFileName(path, 0, 0, false, m_frame)) return false;
    }
    if (!m_document->OnSaveDocument(path)) {
        Report(61698, path);
        return false;
    }
    // Cleared only after a successful write, so a failed save still counts as modified.
    m_document->SetModifiedFlag(false);
    if (CBrevantoApp* app = CBrevantoApp::Get()) {
        app->GetRecentFiles().Add(path);
        app->GetRecentFiles().WriteList();
    }
    if (m_frame) m_frame->OnDocumentTitleChanged();
    return true;
}

bool CMultiViewSingleDocTemplate::CloseDocument(bool closeAfterBuild) {
    if (!m_document) return true;
    if (m_frame && !m_frame->GetBuildWindows().CanCloseDocument(
                       *m_document, closeAfterBuild ? FrameBuildWindows::AfterBuild::closeDocument
                                                    : FrameBuildWindows::AfterBuild::nothing))
        return false;
    // The frame is told while the document still exists and can let go of it before it is
    // destroyed.
    if (m_frame) m_frame->OnDocumentClosing();
    m_document->OnCloseDocument();
    m_document.reset();
    return true;
}
