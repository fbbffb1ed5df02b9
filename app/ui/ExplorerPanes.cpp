/*
 * Creates and steers the main frame's three explorer panes and keeps the web-link catalogue that
 * the third one shows. RegisterPanes hands the frame a factory for each pane; CreatePane later
 * builds the pane and remembers it through a weak reference, so the other methods must expect
 * null. Changes mostly just mark a pane, and IdleUpdate lets it rebuild later. The catalogue takes
 * its own path: StartCatalogue issues the request, a queued menu command reports its arrival, and
 * OnCatalogueArrived updates the status and the links.
 */
#include "app/ui/ExplorerPanes.h"

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "app/AppTables.h"
#include "app/CBrevantoApp.h"
#include "app/WebContent.h"
#include "app/ui/MainFramePanes.h"
#include "app/ui/WebPortal.h"
#include "document/CBrevantoDoc.h"
#include "editor/ui/IconDrag.h"
#include "explorer/MacroTreeMarkers.h"
#include "explorer/MacroTreePaneStyles.h"
#include "explorer/ui/MacroTreeCursors.h"
#include "explorer/ui/MacroTreePane.h"
#include "platform/ui/Commands.h"
#include "support/LanguageText.h"

namespace {

constexpr std::uint32_t kPaneTitles[ExplorerPanes::kPaneCount] = {33363, 33380, 33548};

}  // namespace

ExplorerPanes::ExplorerPanes(wxFrame& frame, wxAuiManager& aui)
    : m_frame(frame), m_aui(aui), m_status(LoadNumberedText(33631)) {
    SetMacroTreeProgram(this);
    wxFrame* target = &m_frame;
    GetWebContent().SetWindow(
        {[] { return true; },
         [target] {
             // The event is queued rather than processed on the spot, so a worker thread may call
             // this; the frame handles it later in the main event loop.
             wxQueueEvent(target, new wxCommandEvent(wxEVT_MENU, plat::ui::WxIdOf(kCatalogueArrivedCommand)));
         }});
    CBrevantoApp* app = CBrevantoApp::Get();
    m_catalogue.program = WebLinkProgramInfo::FromPacked(static_cast<int>(GetStartupGlobals().programVersion),
                                                         app ? app->GetLanguageCode() : std::wstring(L"ENGB"));
    m_catalogue.site = WebServerSetting();
}

// The callbacks are removed before the queue is cleared and the request cancelled, because they
// hold a plain pointer to the frame.
ExplorerPanes::~ExplorerPanes() {
    // Nothing is posted to the frame once it goes.
    GetWebContent().SetWindow({});
    GetWebContent().ClearQueue();
    GetWebContent().Cancel();
    // Another object may have taken the program role meanwhile, and its registration must stay.
    if (&GetMacroTreeProgram() == this) SetMacroTreeProgram(nullptr);
    for (const char* name : kPaneNames) UnregisterMainFramePane(name);
}

// Address, language and web access are read afresh on each call, so changed options take effect
// with the next request. Without an application object, access counts as off and the language as
// ENGB.
void ExplorerPanes::StartCatalogue(unsigned delay, bool resetFailures) {
    CBrevantoApp* app = CBrevantoApp::Get();
    const bool access = app ? app->GetOptions().GetWebAccess() != 0 : false;
    const std::wstring language = app ? app->GetLanguageCode() : std::wstring(L"ENGB");
    const int version = static_cast<int>(GetStartupGlobals().programVersion);
    m_catalogue.site = WebServerSetting();
    m_catalogue.program = WebLinkProgramInfo::FromPacked(version, language);
    GetWebContent().Restart(CatalogueAddress(WebServerSetting(), version, language), kWebAgent, access, delay,
                            resetFailures);
}

// An error replaces the status text even when the content is unchanged, and the pane is refreshed
// to show it. Unchanged content without an error ends early. New text is parsed only when there is
// no error, and text that fails to parse is forgotten by the fetcher.
void ExplorerPanes::OnCatalogueArrived() {
    ++m_arrivals;
    CWebContent::Arrival arrival = GetWebContent().TakeArrival();
    m_status = arrival.error;
    if (arrival.changed) {
        if (m_status.empty() && !m_catalogue.LoadText(arrival.text)) GetWebContent().ForgetCurrent();
    } else if (m_status.empty()) {
        return;
    }
    // The pane is already visible here, so this call changes no layout and only marks it for a
    // rebuild.
    if (IsExplorerPaneVisible(2)) ShowExplorerPane(2, true);
}

bool ExplorerPanes::ShowOptions(int page) {
    CBrevantoApp* app = CBrevantoApp::Get();
    return app && app->ShowOptions(page);
}

void ExplorerPanes::RegisterPanes() {
    for (int index = 0; index < kPaneCount; ++index) {
        MainFramePane pane;
        pane.name = kPaneNames[index];
        pane.lifetime = MainFramePane::Lifetime::Document;
        // The index is captured by value, since the frame calls this after the loop has ended.
        pane.create = [this, index](plat::ui::PaneHost& host, CBrevantoDoc*) -> wxWindow* {
            return CreatePane(index, host.GetPaneParent());
        };
        wxAuiPaneInfo info;
        info.Caption(wxString(LanguageText(kPaneTitles[index]))).MinSize(100, 80).Hide();
        if (index == 0) info.Left().BestSize(256, 256);
        if (index == 1) info.Bottom().BestSize(256, 256);
        if (index == 2) info.Right().BestSize(256, 512);
        pane.info = info;
        RegisterMainFramePane(std::move(pane));
    }
}

// Styles are added before the window is created, with the first one made current. The web-links
// style receives pointers to m_catalogue and m_status, so this object must outlive the pane's use
// of them.
wxWindow* ExplorerPanes::CreatePane(int index, wxWindow* parent) {
    if (index < 0 || index >= kPaneCount) return nullptr;
    auto* pane = new MacroTree_Pane(LoadNumberedText(kPaneTitles[index]));
    MacroTreeTool& tool = pane->GetTool();
    tool.SetDocumentSource(this);
    if (index == 2) {
        pane->SetWithToolbar(false);
        tool.AddStyle(MacroTreeStyle_WebLinks(&m_catalogue, &m_status), true);
    } else {
        bool first = true;
        for (const auto& style : MakeExplorerPaneStyles(index)) {
            tool.AddStyle(*style, first);
            first = false;
        }
    }
    if (!pane->Create(parent, wxID_ANY)) {
        pane->Destroy();
        return nullptr;
    }
    m_panes[static_cast<size_t>(index)] = pane;
    pane->Invalidate();
    return pane;
}

MacroTree_Pane* ExplorerPanes::GetPane(int index) const {
    if (index < 0 || index >= kPaneCount) return nullptr;
    return m_panes[static_cast<size_t>(index)].get();
}

void ExplorerPanes::IdleUpdate() {
    for (auto& pane : m_panes)
        if (pane) pane->OnIdleUpdate();
}

void ExplorerPanes::InvalidateExplorer() {
    for (auto& pane : m_panes)
        if (pane) pane->Invalidate();
}

bool ExplorerPanes::IsExplorerPaneVisible(int index) {
    MacroTree_Pane* pane = GetPane(index);
    if (!pane) return false;
    const wxAuiPaneInfo& info = m_aui.GetPane(pane);
    // The layout manager returns an invalid entry for a window it does not manage; that counts as
    // hidden.
    return info.IsOk() && info.IsShown();
}

void ExplorerPanes::ShowExplorerPane(int index, bool show) {
    MacroTree_Pane* pane = GetPane(index);
    if (!pane) return;
    wxAuiPaneInfo& info = m_aui.GetPane(pane);
    if (!info.IsOk()) return;
    // The frame is laid out again only when the visibility really changes, but the pane is marked
    // for a rebuild either way.
    if (info.IsShown() != show) {
        info.Show(show);
        m_aui.Update();
    }
    pane->Invalidate();
}

// The first icon list of the wanted kind wins, otherwise the last icon list. With kinds 5, 7 and 7
// at styles 0, 1 and 3, asking for 7 selects style 1 and asking for 9 selects style 3. A tool
// without icon lists keeps its current style.
void ExplorerPanes::ShowList(int index, bool show, int listKind, bool rebuildNow) {
    MacroTree_Pane* pane = GetPane(index);
    if (!pane) return;
    ShowExplorerPane(index, show);
    if (listKind != -1) {
        MacroTreeTool& tool = pane->GetTool();
        int chosen = -1, last = -1;
        for (int i = 0; i < tool.GetStyleCount(); ++i)
            if (auto* list = dynamic_cast<MacroTreeStyle_Iconlist*>(tool.GetStyle(i))) {
                last = i;
                if (chosen < 0 && list->GetListKind() == listKind) chosen = i;
            }
        if (chosen < 0) chosen = last;
        if (chosen >= 0 && chosen != tool.GetCurrentStyle()) tool.SelectStyle(chosen);
    }
    if (rebuildNow)
        pane->RebuildNow();
    else
        pane->Invalidate();
}

void ExplorerPanes::PostMainWindowMessage(int message, long wParam, long lParam) {
    PostIconDragMessage(m_frame, message, wParam, lParam);
}

// Resource 0 ends the drag display and gives the frame its default cursor back.
void ExplorerPanes::SetDragCursor(int resource) {
    m_dragCursor = resource;
    m_frame.SetCursor(resource ? MakeMacroTreeCursor(resource) : wxNullCursor);
}

void ExplorerPanes::OpenAddress(const std::wstring& address) {
    OpenWebAddress(address);
}

CBrevantoDoc* ExplorerPanes::GetDocument() {
    return CBrevantoApp::GetDocument();
}

BVFlowline* ExplorerPanes::GetActiveMacro() {
    return CBrevantoApp::GetActiveMacro();
}

void ExplorerPanes::NewMacro(CBrevantoDoc& document, const std::wstring& from) {
    document.NewMacro(from);
}

void ExplorerPanes::EditCurrentMacro(CBrevantoDoc& document) {
    document.EditCurrentMacro();
}
