// The main frame as the project document and its flowchart views see it: its file choosers,
// the name dialog of a new macro, the macro windows, the frame's caption, alerts and reports,
// builds in the compiler-messages window, the document's menu and the wait cursor.
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>

#include "app/CBrevantoApp.h"
#include "app/ui/CBrevantoDocManager.h"
#include "app/ui/CBrevantoView.h"
#include "app/ui/CChildFrame.h"
#include "app/ui/CCompMsgFrm.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/ExplorerPanes.h"
#include "components/host/CPanelHost.h"
#include "model/BVFlowline.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/DesktopAlert.h"

namespace {

// Serves the project document and the flowchart views from the main frame: it asks for files,
// finds and manages the macro windows in the notebook, starts builds and passes texts to the
// caption and alerts. A view is tied to its tab by PageOfView, which the methods that rename or
// select a tab go through. The text dialog runner is one static object, made at first use and
// shared by every frame; it is empty until one is set. The wait cursor and the document menu keep
// their state in the frame between calls.
CMainFrame::TextDialogRunner& TextRunner() {
    static CMainFrame::TextDialogRunner runner;
    return runner;
}

// A filter text "Name (*.x)|*.x||" as the dialog's wildcard.
wxString WildcardOf(UINT filterText) {
    // The closing bars are cut because a wxWidgets wildcard separates its parts with single bars
    // and has no end mark: "Name (*.x)|*.x||" becomes "Name (*.x)|*.x". A filter number of 0, or a
    // text with nothing left, gives the all-files wildcard.
    std::wstring text = filterText ? LanguageText(filterText) : std::wstring();
    while (!text.empty() && text.back() == L'|') text.pop_back();
    return text.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wxString(text);
}

// A negative viewKind matches every kind; a null view matches nothing.
bool ShowsMacro(CBrevantoView* view, BVFlowline* macro, int viewKind) {
    return view && view->GetMacro() == macro && (viewKind < 0 || view->GetViewKind() == viewKind);
}

}  // namespace

CPanelHost* CMainFrame::GetPanelHost() {
    // Made at the first call, with the client height of that moment, and connected before a caller
    // can see it. The frame keeps ownership, so callers must not delete the pointer.
    if (!m_panelHost) {
        m_panelHost = std::make_unique<CPanelHost>(GetClientSize().GetHeight());
        ConnectPanelHost(*m_panelHost);
    }
    return m_panelHost.get();
}

// Static, so the runner set here serves the project options and the compiler options of every
// frame.
void CMainFrame::SetTextDialogRunner(TextDialogRunner runner) {
    TextRunner() = std::move(runner);
}

const CMainFrame::TextDialogRunner& CMainFrame::GetTextDialogRunner() {
    return TextRunner();
}

bool CMainFrame::RunProjectOptions(CBrevantoDoc& document, ProjectOptionsData& data) {
    return RunProjectOptionsDialog(this, document, data, TextRunner());
}

bool CMainFrame::AskFile(bool open, const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                         std::wstring& path) {
    CloseDesktopAlert();
    // An open must name an existing file; a save asks before it replaces one.
    const long style = open ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    // "*.qvp" as the initial name is the filter, not a file.
    const wxString name = initialName.find_first_of(L"*?") == std::wstring::npos ? wxString(initialName) : wxString();
    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxString(), name, WildcardOf(filterText), style);
    wxString chosen;
    const int answer = CBrevantoDocManager::RunDialog(dialog, chosen);
    // On cancel the caller's path is left as it was.
    if (answer != wxID_OK) return false;
    std::wstring ext = defaultExt;
    // The extension may come with or without its dot, as one is added again below.
    if (!ext.empty() && ext[0] == L'.') ext.erase(0, 1);
    // Applies to a save whose name has no extension: "lamp" with ".QVP" becomes "lamp.qvp". A name
    // that has another extension keeps it.
    if (!open && !ext.empty() && wxFileName(chosen).GetExt().empty()) chosen += L"." + wxString(ext).Lower();
    path = chosen.ToStdWstring();
    return true;
}

bool CMainFrame::AskSaveFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                             std::wstring& path) {
    return AskFile(false, defaultExt, initialName, filterText, path);
}

bool CMainFrame::AskOpenFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                             std::wstring& path) {
    return AskFile(true, defaultExt, initialName, filterText, path);
}

BVFlowline* CMainFrame::GetActiveMacro() {
    return CBrevantoApp::GetActiveMacro();
}

// Gives the tab index of the view, or -1 for a null view or one that is in no page. The index
// holds only until tabs are added, moved or closed, so callers ask for it right before use.
int CMainFrame::PageOfView(CBrevantoView* view) const {
    if (!m_notebook || !view) return -1;
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
        auto* child = dynamic_cast<CChildFrame*>(m_notebook->GetPage(i));
        if (child && child->GetActiveView() == view) return static_cast<int>(i);
    }
    return -1;
}

ViewPlacementList CMainFrame::GetViewPlacements() {
    ViewPlacementList list;
    for (CBrevantoView* view : CBrevantoApp::GetFlowViews(false)) {
        // A view without a macro has no name to be recorded under.
        if (!view->GetMacro()) continue;
        ViewPlacement record;
        record.macroName = view->GetMacro()->GetName();
        record.viewKind = view->GetViewKind();
        record.placement.showCmd = 1;  // shown normally: the window is a tab
        const wxRect r = view->GetParent() ? view->GetParent()->GetRect() : view->GetRect();
        // wxRect's right and bottom are the last pixels inside, while the record wants the edges
        // just past them: left 10 and width 100 give GetRight() 109, stored as 110.
        record.placement.normalPosition = {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
        record.zoom = view->GetZoom();
        const POINT scroll = view->GetDeviceScrollPosition();
        record.scrollX = scroll.x;
        record.scrollY = scroll.y;
        list.push_back(record);
    }
    return list;
}

// Brings the macro's window to the front, opening one if none is found and open is set. False
// means a null macro or no window to show.
bool CMainFrame::ShowMacroView(BVFlowline* macro, int viewKind, bool open, const ViewPlacement* placement) {
    if (!macro) return false;
    CBrevantoView* view = CBrevantoApp::FindFlowView(macro, viewKind < 0 ? -1 : viewKind);
    if (view) {
        const int page = PageOfView(view);
        if (page >= 0) {
            // The tab text is written again from the macro, so a changed name shows up here as
            // well.
            m_notebook->SetPageText(static_cast<size_t>(page), wxString(macro->GetName()));
            m_notebook->SetSelection(static_cast<size_t>(page));
        }
    } else if (open) {
        view = CBrevantoApp::OpenMacroWindow(macro);
        // A viewKind of 0 or below leaves the new window in the kind it opened with.
        if (view && viewKind > 0) view->SetViewKind(viewKind);
    }
    if (!view) return false;
    // The stored zoom and scroll position (the tab takes the window's place).
    if (placement) {
        // Zoom goes before scrolling because the position was recorded at that zoom. A zoom of 0
        // or less keeps the view's own.
        if (placement->zoom > 0) view->SetZoom(placement->zoom);
        view->ScrollToDevicePosition({placement->scrollX, placement->scrollY});
    }
    return true;
}

void CMainFrame::CloseMacroViews(BVFlowline* macro, int viewKind) {
    if (!m_notebook) return;
    // Runs from the last page to the first, since deleting a page moves the later ones down by
    // one. With three pages it visits 2, 1, 0; with none the body is not entered.
    for (size_t i = m_notebook->GetPageCount(); i-- > 0;) {
        auto* child = dynamic_cast<CChildFrame*>(m_notebook->GetPage(i));
        if (child && ShowsMacro(child->GetActiveView(), macro, viewKind)) m_notebook->DeletePage(i);
    }
}

void CMainFrame::ReplaceMacroInViews(BVFlowline* from, BVFlowline* to) {
    for (CBrevantoView* view : CBrevantoApp::GetFlowViews(false)) {
        if (view->GetMacro() != from) continue;
        view->SetFlowline(to);
        const int page = PageOfView(view);
        // With a null replacement the view stays open under an empty tab title.
        if (page >= 0) m_notebook->SetPageText(static_cast<size_t>(page), to ? wxString(to->GetName()) : wxString());
    }
}

bool CMainFrame::HasMacroViews(BVFlowline* macro) {
    return CBrevantoApp::FindFlowView(macro, -1) != nullptr;
}

void CMainFrame::RefreshViews(BVFlowline* macro, bool relayout) {
    // Views of other macros are repainted; the macro's own are laid out again when asked.
    for (CBrevantoView* view : GetFlowViews()) {
        // A null macro matches every view, so all of them get the relayout flag.
        if (!macro || view->GetMacro() == macro)
            view->Refresh(relayout);
        else
            view->Refresh(false);
    }
}

bool CMainFrame::SelectCommandInView(BVFlowline* macro, BVCommand* icon, int, bool whole) {
    // Opens a window when the macro has none. With a null icon the window is still shown, yet the
    // result is false.
    if (!ShowMacroView(macro, -1, true, nullptr)) return false;
    CBrevantoView* view = CBrevantoApp::FindFlowView(macro, -1);
    return view && icon && view->EnsureCommandVisible(icon, false, whole);
}

std::vector<CBrevantoView*> CMainFrame::GetFlowViews() {
    return CBrevantoApp::GetFlowViews(false);
}

CBrevantoView* CMainFrame::FindViewAtPoint(const wxPoint& screen) {
    return FindViewAtPoint(screen.x, screen.y);
}

CBrevantoView* CMainFrame::GetActiveFlowView() {
    CChildFrame* child = GetActiveChild();
    return child ? child->GetActiveView() : nullptr;
}

void CMainFrame::SetViewTitle(CBrevantoView& view, const std::wstring& text) {
    const int page = PageOfView(&view);
    if (page >= 0) m_notebook->SetPageText(static_cast<size_t>(page), wxString(text));
}

void CMainFrame::SimulationViews::RefreshActiveFlowView() {
    CBrevantoView* view = m_frame.GetActiveFlowView();
    if (!view) return;
    view->RefreshViewsOfSameFlowline(false);
    // Update paints what is pending at once instead of waiting for the event loop to get to it.
    view->Update();
}

bool CMainFrame::StartBuild(CBrevantoDoc& document, BuildRequest request) {
    CCompMsgFrm* window = GetCompilerMessages();
    // One build at a time: while the window is busy the new request is dropped and false returned.
    // True says the build was handed over, not that it succeeded.
    if (!window || window->GetBuild().IsBusy()) return false;
    window->StartDocumentBuild(document, std::move(request));
    return true;
}

// The :: in the body selects the global function; without it the method would call itself
// endlessly.
void CMainFrame::CloseDesktopAlert() {
    ::CloseDesktopAlert();
}

void CMainFrame::SetDocumentMenu(UINT menu, UINT accelerators) {
    m_documentMenu = menu;
    m_documentAccelerators = accelerators;
    // With no document menu in place the numbers are just kept for later; otherwise the menus are
    // reloaded at once.
    if (m_hasDocumentMenu) ReloadMenus();
}

void CMainFrame::SetWaitCursor(bool on) {
    if (on) {
        // Calls nest: on, on, off leaves a count of 1 and the cursor still busy. The count covers
        // this frame's own calls, so a surplus off does not end a busy cursor begun elsewhere.
        ++m_waitCursors;
        wxBeginBusyCursor();
    } else if (m_waitCursors > 0) {
        --m_waitCursors;
        wxEndBusyCursor();
    }
}

void CMainFrame::ApplySettings(bool initial) {
    if (CBrevantoApp* app = CBrevantoApp::Get()) app->ApplySettings(initial);
}

void CMainFrame::SetCaption(const std::wstring& text) {
    // An empty text leaves the program's name alone; otherwise the text comes first, then a dash
    // and the name.
    SetTitle(text.empty() ? wxString(wxT("Quorvane V5")) : wxString(text) + wxT(" - Quorvane V5"));
}

void CMainFrame::ShowDesktopAlert(const std::wstring& text) {
    ::ShowDesktopAlert(this, wxString(text), 3, 30, 200, false, true, 4, IDI_INFORMATION);
}

void CMainFrame::ShowLoadReport(const std::wstring& text) {
    ShowMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

GUID CMainFrame::MigrateComponentClsid(const GUID& clsid, const std::function<void(const std::wstring&)>& report) {
    return RegistryComponentClasses::Migrate(clsid, report);
}

std::wstring CMainFrame::GetComponentDisplayName(const GUID& clsid) {
    CBrevantoApp* app = CBrevantoApp::Get();
    // Without an application object the name is asked for with an empty language code.
    return RegistryComponentClasses::DisplayName(clsid, app ? app->GetLanguageCode() : std::wstring());
}

std::vector<BVDocumentFrame::RoleHandler> CMainFrame::GetRoleHandlers() const {
    // Each cast picks the base that the name stands for: with several bases their addresses inside
    // one object can differ, so a plain this would not do. The pointers are not owned and must not
    // outlive the frame; those taken from the debug windows and explorer panes are null until
    // these are made. One object may stand under several names, as m_chip does.
    return {{"BVProjectDialogs", static_cast<const BVProjectDialogs*>(this)},
            {"BVMacroExchangeDialogs", static_cast<const BVMacroExchangeDialogs*>(this)},
            {"BVDocumentViews", static_cast<const BVDocumentViews*>(this)},
            {"BVDocumentExplorer", static_cast<const BVDocumentExplorer*>(m_explorerPanes.get())},
            {"BVChipPicture", static_cast<const BVChipPicture*>(&m_chip)},
            {"BVRunWindows", static_cast<const BVRunWindows*>(this)},
            {"BVDebugViews", static_cast<const BVDebugViews*>(m_debugWindows.get())},
            {"BVDocumentAlerts", static_cast<const BVDocumentAlerts*>(this)},
            {"BVComponentLoading", static_cast<const BVComponentLoading*>(this)},
            {"BVNetworkLink", &m_network},
            {"BVBuildWindows", static_cast<const BVBuildWindows*>(this)},
            {"BVCodeViewer", static_cast<const BVCodeViewer*>(m_debugWindows.get())},
            {"BVComponentCommands", static_cast<const BVComponentCommands*>(this)},
            {"FlowViewList", static_cast<const FlowViewList*>(this)},
            {"FlowViewTexts", static_cast<const FlowViewTexts*>(this)},
            {"FlowViewExplorer", static_cast<const FlowViewExplorer*>(m_explorerPanes.get())},
            {"FlowViewDescriptionEditor", static_cast<const FlowViewDescriptionEditor*>(this)},
            {"FlowViewPanel", static_cast<const FlowViewPanel*>(this)},
            {"FlowViewBars", static_cast<const FlowViewBars*>(this)},
            {"FlowViewComponentsBar", static_cast<const FlowViewComponentsBar*>(this)},
            {"FlowViewChipView", static_cast<const FlowViewChipView*>(&m_chip)},
            {"FlowViewFrames", static_cast<const FlowViewFrames*>(this)},
            {"BVRunDebugViews", static_cast<const BVRunDebugViews*>(&m_simulationViews)},
            {"BVRunChipView", static_cast<const BVRunChipView*>(&m_chip)},
            {"BVRunExplorer", static_cast<const BVRunExplorer*>(m_explorerPanes.get())},
            {"BVRunFlowView", static_cast<const BVRunFlowView*>(&m_simulationViews)},
            {"BVRunPanel", static_cast<const BVRunPanel*>(&m_simulationViews)}};
}

bool CMainFrame::RunCompilerOptions(bool programmerLocked, bool configLocked) {
    // Goes through the same shared runner as RunProjectOptions.
    return RunCompilerOptionsDialog(this, programmerLocked, configLocked, TextRunner());
}
