// The application's commands that need no project, the docking workspace kept in the profile,
// and the outside-tool defaults and chip list read at start-up.
#include <wx/filedlg.h>

#include <filesystem>

#include "app/CBrevantoApp.h"
#include "app/ui/CBrevantoDocManager.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/WindowPlacements.h"
#include "document/CBrevantoDoc.h"
#include "document/ToolDefaults.h"
#include "platform/profile/Profile.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/ui/DesktopAlert.h"

namespace {

constexpr const wchar_t* kWorkspace = L"Workspace";
constexpr const wchar_t* kDockable = L"Dockable";
// Serves as a guard mark as well as a flag: LoadWorkspace writes 0 before it applies a stored
// layout and kWorkspaceComplete after it. If the program ends in between, the 0 stays, and the
// next load passes over the stored layout.
constexpr const wchar_t* kLoading = L"WorkspaceLoading";
constexpr const wchar_t* kProjectExtension = L".qvf";

}  // namespace

void CBrevantoApp::OnOpenAndRename() {
    ::CloseDesktopAlert();
    if (!m_docManager || !m_template) return;
    std::wstring path;
    if (!m_docManager->PromptFileName(path, 0, wxFD_FILE_MUST_EXIST, true, m_mainFrame)) return;
    // Stays set over the read and the renaming; the line that clears it is reached whether or not
    // a document came back.
    m_opening = true;
    CBrevantoDoc* doc = m_template->OpenDocumentFile(path);
    if (doc) {
        // Takes out the front entry, which is where the open is expected to have put the file's
        // own name. WriteList below stores the shortened list.
        if (!m_recentFiles.GetFiles().empty()) m_recentFiles.Remove(0);
        // The extension of the file's own name (a dot in a folder name is no extension).
        const size_t slash = path.find_last_of(L'/');
        const size_t dot = path.find_last_of(L'.');
        // "/a/lamp.old" is cut to "/a/lamp" and becomes "/a/lamp.qvf". In "/proj.v2/lamp" the dot
        // at 5 lies before the slash at 8, so nothing is cut and the result is
        // "/proj.v2/lamp.qvf".
        if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.resize(dot);
        path += kProjectExtension;
        doc->SetPathName(path);
        doc->SetProgramModified(true, false);
        m_recentFiles.WriteList();
        if (m_mainFrame) m_mainFrame->OnDocumentTitleChanged();
    }
    m_opening = false;
}

void CBrevantoApp::OnWebLinks() {
    ::CloseDesktopAlert();
    if (m_mainFrame && m_mainFrame->GetPanes().HasPane(ExplorerPanes::kPaneNames[2]))
        m_mainFrame->GetExplorerPanes().ShowExplorerPane(2, true);
}

// Returns true when the stored layout was applied, false for a null frame or when the default
// layout was built instead.
bool CBrevantoApp::LoadWorkspace(CMainFrame* frame) {
    if (!frame) return false;
    const INT state = AppProfile::GetInt(kWorkspace, kLoading, 0);
    AppProfile::WriteInt(kWorkspace, kLoading, 0);
    bool applied = false;
    // The stored layout belongs to the main frame; another frame gets the default layout, as does
    // a load whose mark is not kWorkspaceComplete.
    if (state == kWorkspaceComplete && frame == m_mainFrame) {
        applied = ApplyWorkspaceXml(frame->GetAuiManager(), AppProfile::GetString(kWorkspace, kDockable, L""));
        if (applied) frame->GetComponents().ReloadToolBar();
    }
    AppProfile::WriteInt(kWorkspace, kLoading, kWorkspaceComplete);
    // ResetWorkspace has to come after the mark was written above: it empties the stored layout
    // and puts the mark back to 0, so later loads build the default layout until SaveWorkspace
    // stores a new one.
    if (!applied) {
        frame->GetExplorerPanes().ShowExplorerPane(1, false);
        frame->GetExplorerPanes().ShowExplorerPane(0, true);
        frame->GetExplorerPanes().ShowExplorerPane(2, true);
        if (!frame->GetPanel().IsPanelVisible()) frame->GetPanel().ShowPanel(true);
        frame->GetPanel().ShowPanelProperties(false);
        frame->GetComponents().ReloadToolBar();
        ResetWorkspace();
    }
    return applied;
}

void CBrevantoApp::SaveWorkspace(CMainFrame* frame) {
    if (!frame) return;
    const std::wstring xml = frame == m_mainFrame ? BuildWorkspaceXml(frame->GetAuiManager()) : std::wstring();
    AppProfile::WriteString(kWorkspace, kDockable, xml);
    AppProfile::WriteInt(kWorkspace, kLoading, kWorkspaceComplete);
}

bool CBrevantoApp::ResetWorkspace() {
    if (!m_mainFrame) return false;
    AppProfile::WriteString(kWorkspace, kDockable, L"");
    AppProfile::WriteInt(kWorkspace, kLoading, 0);
    return true;
}

// The leading :: picks the free function; without it the call would find this method again and
// never end.
void CBrevantoApp::ReadToolDefaults() {
    ::ReadToolDefaults();
}

void CBrevantoApp::BuildChipList() {
    m_avrChips = ListAvrChips(m_appFolder + L"QVD/");
}

// A chip's title is its file name without the extension. A folder that cannot be opened gives an
// empty list, because the error goes into ec and the loop has nothing to visit.
std::vector<std::wstring> CBrevantoApp::ListAvrChips(const std::wstring& folder) {
    std::vector<std::wstring> chips;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(plat::ToPath(folder), ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::wstring ext = plat::FromUtf8(entry.path().extension().string());
        if (!plat::EqualsNoCase(ext, L".qvd")) continue;
        const std::wstring title = plat::FromUtf8(entry.path().stem().string());
        // Read under the name found: the extension may be in any case.
        const std::wstring product =
            plat::ReadProfileString(plat::FromPath(entry.path()), L"Device", L"QuorvaneProduct", L"PIC", 2048);
        // "PIC" is the default passed to the read, so a definition without the key is left out.
        if (plat::EqualsNoCase(product, L"AVR")) chips.push_back(title);
    }
    return chips;
}
