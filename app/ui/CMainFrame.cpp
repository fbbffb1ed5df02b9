/*
 * Builds the main window and routes commands from menus, toolbars and keys. LoadFrame makes the
 * bars, the notebook and the panes, then binds the handlers. OnCommand and OnUpdateCommand ask the
 * same parts in the same order: pane toggles, shell commands, the frame's own numbers, network
 * panes, components, the active view and the document; a change to one order belongs in the other
 * too. Opening and closing a document switches the menus, the document panes and the workspace
 * through m_hasDocumentMenu and the two menu numbers. The last methods pass requests on to the
 * application object and cope with its absence.
 */
#include "app/ui/CMainFrame.h"

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <vector>

#include "app/AteAppHost.h"
#include "app/CBrevantoApp.h"
#include "app/ui/CBrevantoDocManager.h"
#include "app/ui/CBrevantoView.h"
#include "app/ui/CChildFrame.h"
#include "app/ui/CCompMsgFrm.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/CodeViewerPainter.h"
#include "app/ui/DlgStartApp.h"
#include "app/ui/FrameLook.h"
#include "app/ui/MainFramePanes.h"
#include "app/ui/NetworkPanes.h"
#include "app/ui/ShellCommands.h"
#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/ui/DebugDialogRunner.h"
#include "documenter/ui/DlgExportWizard.h"
#include "editor/ui/BVCommandsToolBar.h"
#include "editor/ui/FlowViewCommands.h"
#include "editor/ui/IconDrag.h"
#include "model/BVFlowline.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ResourceModule.h"
#include "support/LanguageText.h"
#include "support/ShortcutKeys.h"
#include "support/ui/DesktopAlert.h"

namespace {

// Command numbers of the frame.
constexpr int ID_FILE_NEW = 0xE100;
constexpr int ID_FILE_OPEN = 0xE101;
constexpr int ID_FILE_CLOSE = 0xE102;
constexpr int ID_FILE_SAVE = 0xE103;
constexpr int ID_FILE_SAVE_AS = 0xE104;
constexpr int ID_FILE_MRU_FIRST = 0xE110;
constexpr int ID_FILE_MRU_LAST = 0xE11F;
constexpr int ID_APP_EXIT = 0xE141;
constexpr int ID_HELP_INDEX = 0xE143;
constexpr int ID_HELP_FINDER = 0xE144;
constexpr int ID_HELP_USING = 0xE145;
constexpr int ID_HELP_CONTENTS = 0xE146;
constexpr int ID_HELP_CONTENTS_OWN = 32979;
constexpr int kCompilerOptionsCommand = 32800;
constexpr int ID_APP_ABOUT = 0xE140;
constexpr int ID_VIEW_TOOLBAR = 0xE800;
constexpr int ID_VIEW_STATUS_BAR = 0xE801;
constexpr int ID_MACRO_LIST = 2048;
constexpr int ID_MACRO_LIST2 = 3072;
constexpr int kCmdProjectExplorer = 33225;
constexpr int kCmdMarkers = 33458;
constexpr int kCmdOpenAndRename = 32981;
constexpr int kCmdWebLinks = 33061;
constexpr int kCmdNewHorizontalGroup = 33614;
constexpr int kCmdNewVerticalGroup = 33615;
constexpr int kMainToolBarId = 128;
constexpr const char* kNotebookPane = "macros";
constexpr UINT kIconToolBarTitle = 193;

// The wx key of a virtual-key code; 0 for keys we do not map.
int WxKeyOf(WORD vk) {
    // Letters and digits have the same value in both key sets.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
    // 0x70 to 0x87 are the 24 function keys in a row: 0x74 gives WXK_F1 + 4, which is F5.
    if (vk >= 0x70 && vk <= 0x87) return WXK_F1 + (vk - 0x70);
    switch (vk) {
        case 0x08:
            return WXK_BACK;
        case 0x09:
            return WXK_TAB;
        case 0x0D:
            return WXK_RETURN;
        case 0x1B:
            return WXK_ESCAPE;
        case 0x20:
            return WXK_SPACE;
        case 0x21:
            return WXK_PAGEUP;
        case 0x22:
            return WXK_PAGEDOWN;
        case 0x23:
            return WXK_END;
        case 0x24:
            return WXK_HOME;
        case 0x25:
            return WXK_LEFT;
        case 0x26:
            return WXK_UP;
        case 0x27:
            return WXK_RIGHT;
        case 0x28:
            return WXK_DOWN;
        case 0x2D:
            return WXK_INSERT;
        case 0x2E:
            return WXK_DELETE;
        default:
            return 0;
    }
}

// The frame's accelerator table from the language library's table 128. Keys without Ctrl or
// Alt that edit controls need (Delete, Insert, arrows, digits) stay with the focused window:
// the views handle them themselves.
wxAcceleratorTable FrameAccelerators() {
    std::vector<wxAcceleratorEntry> entries;
    auto library = GetResourceLibrary();
    // Without a library or a table the result is an empty accelerator table, not a failure.
    const AcceleratorTable* table = library ? library->GetAcceleratorTable(128) : nullptr;
    if (table) {
        for (const ACCEL& a : *table) {
            // WxKeyOf knows virtual keys only, so entries that name a character are left out.
            if (!(a.fVirt & FVIRTKEY)) continue;
            const int key = WxKeyOf(a.key);
            if (!key) continue;
            int flags = 0;
            if (a.fVirt & FSHIFT) flags |= wxACCEL_SHIFT;
            if (a.fVirt & FCONTROL) flags |= wxACCEL_CTRL;
            if (a.fVirt & FALT) flags |= wxACCEL_ALT;
            const bool functionKey = key >= WXK_F1 && key <= WXK_F24;
            // Shift alone does not count as a modifier here: Shift+F3 would be kept, Shift+Insert
            // left to the focused window and Ctrl+Insert taken.
            if (!(flags & (wxACCEL_CTRL | wxACCEL_ALT)) && !functionKey) continue;
            entries.emplace_back(flags, key, plat::ui::WxIdOf(a.cmd));
        }
    }
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

// Each menu item of a command in the accelerator table shows its key after a tab.
void AddShortcutTexts(wxMenu& menu, const ShortcutMap& keys) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (wxMenu* sub = item->GetSubMenu()) {
            // An item that opens a submenu gets no key text itself; only the items inside it do.
            AddShortcutTexts(*sub, keys);
            continue;
        }
        if (item->IsSeparator()) continue;
        const auto it = keys.find(plat::ui::CommandOf(item->GetId()));
        if (it == keys.end()) continue;
        // The label is cut at its first tab before the key is added, so text already there is
        // replaced, not doubled: "Save" with an old key behind the tab and "Ctrl+S" in the map
        // ends as "Save", tab, "Ctrl+S".
        const wxString label = item->GetItemLabel().BeforeFirst('\t');
        item->SetItemLabel(label + wxT("\t") + wxString(it->second));
    }
}

void AddShortcutTexts(wxMenuBar& bar, UINT accelerators) {
    ShortcutMap keys;
    auto library = GetResourceLibrary();
    // When the keys cannot be loaded the labels stay as the menu brought them.
    if (!library || !LoadAcceleratorKeyTexts(library.get(), accelerators, keys)) return;
    for (size_t i = 0; i < bar.GetMenuCount(); ++i) AddShortcutTexts(*bar.GetMenu(i), keys);
}

// A command's text holds the long prompt and the tooltip, split at the first line break: "Opens a
// file", break, "Open" gives "Open" as tooltip and "Opens a file" otherwise. Text without a break
// is all prompt, and its tooltip is empty.
wxString PromptOf(int command, bool tooltip) {
    const std::wstring text = LanguageText(static_cast<std::uint32_t>(command));
    const size_t nl = text.find(L'\n');
    if (nl == std::wstring::npos) return tooltip ? wxString() : wxString(text);
    return tooltip ? wxString(text.substr(nl + 1)) : wxString(text.substr(0, nl));
}

}  // namespace

namespace {

// The destructor unregisters by these names, so a pane added to the table in RegisterDebugPanes
// has to be added here as well.
constexpr const char* kDebugPanes[] = {VariableView::kPaneName, CallStackView::kPaneName, BVAnalogueView::kPaneName};

// The debug panes share a column of their own at the right, outside the properties pane and
// the panel: it runs from the toolbars to the status bar.
constexpr int kDebugPaneLayer = 1;
// A pane of a list is high enough for the list's header and both its scroll bars at their least.
constexpr int kListPaneLeastHeight = 90;

// The debug panes, made with the frame by its own debug windows.
void RegisterDebugPanes(DebugWindows& windows) {
    using Make = wxWindow* (DebugWindows::*)(wxWindow*);
    const struct {
        const char* name;
        Make make;
        UINT caption;
        int width, height, leastHeight;
    } panes[] = {{VariableView::kPaneName, &DebugWindows::CreateVariablePane, 222, 280, 180, kListPaneLeastHeight},
                 {CallStackView::kPaneName, &DebugWindows::CreateCallStackPane, 224, 180, 160, kListPaneLeastHeight},
                 {BVAnalogueView::kPaneName, &DebugWindows::CreateAnaloguePane, 263, 220, 120, 60}};
    // Positions count up in table order, which stacks the three panes in their shared column in
    // that order.
    int position = 0;
    for (const auto& p : panes) {
        MainFramePane pane;
        pane.name = p.name;
        pane.lifetime = MainFramePane::Lifetime::Frame;
        // This function is kept after the loop has ended, so the member pointer is copied out of
        // p. The debug windows are held by reference and must live as long as the registration.
        pane.create = [&windows, make = p.make](plat::ui::PaneHost& host, CBrevantoDoc*) -> wxWindow* {
            return (windows.*make)(host.GetPaneParent());
        };
        pane.info = wxAuiPaneInfo()
                        .Caption(wxString(LanguageText(p.caption)))
                        .Right()
                        .Layer(kDebugPaneLayer)
                        .Position(position++)
                        .BestSize(p.width, p.height)
                        .MinSize(100, p.leastHeight)
                        .Hide();
        RegisterMainFramePane(std::move(pane));
    }
}

}  // namespace

CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, wxT("Quorvane V5"), wxDefaultPosition, wxSize(1024, 720),
              wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN),
      m_debugWindows(std::make_unique<DebugWindows>(this, [] { return CBrevantoApp::GetDocument(); })),
      m_explorerPanes(std::make_unique<ExplorerPanes>(*this, m_aui)),
      m_dragRouter(std::make_unique<IconDragRouter>(m_views)) {
    SetDebugWindowHelp([](DWORD context) {
        if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(context, 15);
    });
    // The painter is given a function, not a pointer, so it can ask for the project open at that
    // moment and get null when there is none.
    m_debugWindows->SetPainterFactory([]() -> std::unique_ptr<CodeOverlayPainter> {
        return std::make_unique<CodeViewerPainter>([]() -> BVProject* { return CBrevantoApp::GetDocument(); });
    });
    m_debugWindows->SetPaneHandlers(
        [this](const std::string& name, bool show) {
            wxWindow* window = m_panes.GetPane(name);
            // A pane that has been made is found by its window, another one by its name.
            wxAuiPaneInfo& info = window ? m_aui.GetPane(window) : m_aui.GetPane(wxString(name));
            // An unknown pane, or one already in the wanted state, queues no layout.
            if (!info.IsOk() || info.IsShown() == show) return;
            info.Show(show);
            // A run shows or hides its panes one after the other: one layout once all are set.
            if (m_debugLayoutPending) return;
            // The flag stays set until LayOutDebugPanes runs from the event loop. Showing three
            // panes in a row therefore queues one layout at the first and lets the other two join
            // it.
            m_debugLayoutPending = true;
            CallAfter(&CMainFrame::LayOutDebugPanes);
        },
        [this](const std::string& name, const wxString& caption) {
            wxAuiPaneInfo& info = m_aui.GetPane(wxString(name));
            // An unchanged caption returns here, as Update would lay out the whole frame again for
            // nothing.
            if (!info.IsOk() || info.caption == caption) return;
            info.Caption(caption);
            m_aui.Update();
        });
}

CMainFrame::~CMainFrame() {
    DestroySearchReplace();
    // After a normal close OnClose has called this already, so End has to bear a second call; here
    // it also covers a frame destroyed in another way.
    network_panes::End();
    m_build.DestroyCompilerMessages();
    m_views.EndWaitCursors();
    // The dock manager hooks itself into the frame's event handling and must be taken out before
    // the frame is gone.
    m_aui.UnInit();
    // The registered create functions hold a reference to this frame's debug windows and must not
    // outlast them.
    for (const char* name : kDebugPanes) UnregisterMainFramePane(name);
}

bool CMainFrame::LoadFrame() {
    m_aui.SetManagedWindow(this);
    // The dock manager lays the frame out on each size change before the frame's handlers run;
    // the frame's own layout after them would only do it again (bound first, so it runs last).
    Bind(wxEVT_SIZE, [](wxSizeEvent&) {});
    m_placement.SetWindow(this);
    ReloadMenus();
    BuildMainToolBar();
    BuildStatusBar();
    m_notebook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS |
                                       wxAUI_NB_CLOSE_ON_ACTIVE_TAB | wxAUI_NB_WINDOWLIST_BUTTON);
    m_views.SetNotebook(m_notebook);
    m_views.SetMainWindowReshow([this] { m_bars.ReshowMainWindow(); });
    m_views.SetViewHost(&m_flowViewHost);
    m_aui.AddPane(m_notebook, wxAuiPaneInfo().Name(kNotebookPane).CenterPane().PaneBorder(false));
    m_aui.AddPane(
        m_mainToolBar,
        wxAuiPaneInfo().Name(FrameBars::kMainToolBarPane).Caption("Main toolbar").ToolbarPane().Top().Gripper());
    // The icon toolbar sends its drag messages to the frame, which hands them to the views.
    m_iconToolBar = new BVCommandsToolBar;
    // A false return leaves the frame half built: no panes are made and no commands are bound.
    if (!m_iconToolBar->Create(this, this)) return false;
    std::wstring iconTitle = LanguageText(kIconToolBarTitle);
    if (iconTitle.empty()) iconTitle = L"Icons";
    // Docked at the left, the bar is one column of buttons: its dock is no wider than a button.
    const wxSize column(BVCommandsToolBar::kButtonSize + 4,
                        BVCommandsToolBar::kButtonCount * BVCommandsToolBar::kButtonSize + 4);
    m_iconToolBar->SetMinSize(column);
    m_aui.AddPane(m_iconToolBar, wxAuiPaneInfo()
                                     .Name(FrameBars::kIconToolBarPane)
                                     .Caption(wxString(iconTitle))
                                     .ToolbarPane()
                                     .Left()
                                     .Gripper()
                                     .BestSize(column)
                                     .MinSize(column));
    if (!m_components.CreateToolBar()) return false;
    m_dragRouter->Attach(*this);
    RegisterDebugPanes(*m_debugWindows);
    m_explorerPanes->RegisterPanes();
    network_panes::Start(*this);
    // Creates the panes registered so far with the Frame lifetime, so the registrations above have
    // to come first. Panes of a document wait for OnDocumentOpened.
    m_panes.CreatePanes(static_cast<int>(MainFramePane::Lifetime::Frame), nullptr);
    SetAppLook(CBrevantoApp::Get() ? CBrevantoApp::Get()->GetOptions().GetAppSkin() : 4);
    // The dock manager shows added or changed panes only after Update.
    m_aui.Update();
    // Needs the notebook, since one of the handlers is bound to it.
    BindCommands();
    SetAcceleratorTable(FrameAccelerators());
    m_explorerPanes->StartCatalogue(5000, false);
    if (CBrevantoApp* app = CBrevantoApp::Get()) app->LoadWorkspace(this);
    return true;
}

void CMainFrame::LayOutDebugPanes() {
    // Cleared first, so a change that comes during the layout can queue another one.
    m_debugLayoutPending = false;
    m_aui.Update();
}

void CMainFrame::SavePlacements() {
    m_placement.Save();
}

void CMainFrame::ReloadMenus() {
    auto module = plat::ui::GetResourceModule();
    wxMenuBar* bar = nullptr;
    if (module && m_hasDocumentMenu) {
        bar = module->LoadMenuBar(m_documentMenu);
        // An open document tries its own menu, then 426, then 128: a document menu 500 that the
        // module lacks ends at 426, or at 128 if that is missing too. Without a document only 128
        // is tried.
        if (!bar && m_documentMenu != 426) bar = module->LoadMenuBar(426);
    }
    if (module && !bar) bar = module->LoadMenuBar(128);
    // The key texts follow the document's accelerator number while its menu is in use.
    // FrameAccelerators reads table 128 in either case.
    if (bar) AddShortcutTexts(*bar, m_hasDocumentMenu ? m_documentAccelerators : 128);
    if (!bar) {
        // Without a language archive: the smallest menu that still opens and ends the program.
        bar = new wxMenuBar;
        auto* file = new wxMenu;
        file->Append(plat::ui::WxIdOf(ID_FILE_NEW), "&New");
        file->Append(plat::ui::WxIdOf(ID_FILE_OPEN), "&Open...");
        file->Append(plat::ui::WxIdOf(ID_APP_EXIT), "E&xit");
        bar->Append(file, "&File");
    }
    wxMenuBar* old = GetMenuBar();
    SetMenuBar(bar);
    // Once the new bar is set the frame no longer owns the old one, so it is deleted here. On the
    // first call it is null and the delete does nothing.
    delete old;
    // The fresh bar carries neither the recent files nor the macro names, so both lists are filled
    // again after each reload.
    UpdateRecentFileMenu();
    UpdateMacroMenus();
    SetAcceleratorTable(FrameAccelerators());
}

void CMainFrame::BuildMainToolBar() {
    m_mainToolBar = new wxAuiToolBar(this, kMainToolBarId, wxDefaultPosition, wxDefaultSize,
                                     wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER);
    m_mainToolBar->SetName("Main toolbar");
    const struct {
        int id;
        const char* art;
    } tools[] = {{ID_FILE_NEW, wxART_NEW}, {ID_FILE_OPEN, wxART_FILE_OPEN}, {ID_FILE_SAVE, wxART_FILE_SAVE}};
    for (const auto& t : tools) {
        m_mainToolBar->AddTool(plat::ui::WxIdOf(t.id), PromptOf(t.id, true),
                               wxArtProvider::GetBitmap(t.art, wxART_TOOLBAR), PromptOf(t.id, true));
    }
    // Has to follow the last AddTool, as it works out the bar's layout from the tools.
    m_mainToolBar->Realize();
}

void CMainFrame::BuildStatusBar() {
    wxStatusBar* bar = CreateStatusBar(5, wxSTB_DEFAULT_STYLE, wxID_ANY);
    // The -1 field takes the width the fixed ones leave. Fields 2 to 4 are the ones
    // OnIdleIndicators fills with the lock keys.
    const int widths[5] = {-1, 150, 50, 50, 50};
    bar->SetStatusWidths(5, widths);
    SetStatusBarPane(0);
    bar->SetStatusText(wxString(), 1);
}

void CMainFrame::OnIdleIndicators(wxIdleEvent& event) {
    event.Skip();
    wxStatusBar* bar = GetStatusBar();
    // Asking the keyboard is a round trip to the display: only after something could have
    // changed the lock keys, never on every idle pass.
    if (!bar || !m_indicatorsStale) return;
    m_indicatorsStale = false;
    const struct {
        int field;
        wxKeyCode key;
        std::uint32_t text;
        const wchar_t* fallback;
    } indicators[] = {
        {2, WXK_CAPITAL, 59137, L"CAP"}, {3, WXK_NUMLOCK, 59138, L"NUM"}, {4, WXK_SCROLL, 59139, L"SCRL"}};
    for (const auto& i : indicators) {
        bool on = false;
        {
            // Keeps log messages of the key query from reaching the user.
            wxLogNull quiet;
            on = wxGetKeyState(i.key);
        }
        std::wstring text = LanguageText(i.text);
        if (text.empty()) text = i.fallback;
        const wxString shown = on ? wxString(text) : wxString();
        // A field is written only when its text differs, which spares a repaint; a key that is off
        // shows an empty field.
        if (bar->GetStatusText(i.field) != shown) bar->SetStatusText(shown, i.field);
    }
}

void CMainFrame::SetAppLook(int look) {
    wxBusyCursor wait;
    ApplyDockLook(m_aui, look);
    // This ends with the dock manager's Update, which also brings the new dock look to the screen.
    ApplyTabSettings();
}

void CMainFrame::ApplyTabSettings() {
    if (!m_notebook) return;
    CBrevantoApp* app = CBrevantoApp::Get();
    long style = m_notebook->GetWindowStyleFlag();
    // The close button stays on the active tab either way.
    if (app && app->GetOptions().GetUseTabs()) style |= wxAUI_NB_CLOSE_ON_ACTIVE_TAB;
    m_notebook->SetWindowStyleFlag(style);
    if (app) ApplyTabLook(*m_notebook, app->GetOptions().GetTabStyle(), app->GetOptions().GetTabColours() != 0);
    m_aui.Update();
}

void CMainFrame::BindCommands() {
    // No id is given, so each menu or tool command that reaches the frame comes to OnCommand,
    // which skips those it does not handle.
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_MENU_OPEN, &CMainFrame::OnMenuOpen, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdleIndicators, this);
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
        // The lock keys may have changed while another window had the keyboard.
        MarkIndicatorsStale();
        e.Skip();
    });
    Bind(EVT_DESKTOP_ALERT_CLOSED, [](wxCommandEvent&) { ClearDesktopAlert(); });
    m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &CMainFrame::OnPageClose, this);
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
    const int id = static_cast<int>(plat::ui::CommandOf(event.GetId()));
    // Ids without a command number are left to other handlers.
    if (!id) {
        event.Skip();
        return;
    }
    CBrevantoApp* app = CBrevantoApp::Get();
    CMultiViewSingleDocTemplate* tmpl = app ? app->GetDocTemplate() : nullptr;
    m_dialogs.CloseDesktopAlert();
    for (const MainFramePane& pane : GetMainFramePanes()) {
        // A toggle command of 0 means the pane has none, so it must not match.
        if (pane.toggleCommand && pane.toggleCommand == id) {
            m_panes.ShowPane(pane.name, !m_panes.IsPaneVisible(pane.name));
            return;
        }
    }
    // Shell commands come before the frame's own switch: a number taken here never reaches the
    // cases below.
    if (ExecuteShellCommand(*this, id)) return;
    if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) {
        // The offset from the first id is the index into the list: 0xE112 opens entry 2, the third
        // file.
        OpenRecent(static_cast<size_t>(id - ID_FILE_MRU_FIRST));
        return;
    }
    // Covers 2048 to 3071, so 2050 opens macro 2. Numbers from ID_MACRO_LIST2 up are not handled
    // here and go on to the parts asked after the switch.
    if (id >= ID_MACRO_LIST && id < ID_MACRO_LIST + 1024) {
        CBrevantoDoc* doc = CBrevantoApp::GetDocument();
        if (doc) {
            if (BVFlowline* macro = doc->GetMacro(id - ID_MACRO_LIST)) CBrevantoApp::OpenMacroWindow(macro);
        }
        return;
    }
    switch (id) {
        case ID_FILE_NEW:
            // New is an open with an empty path.
            if (tmpl) tmpl->OpenDocumentFile({});
            return;
        case ID_FILE_OPEN:
            OpenProject();
            return;
        case ID_FILE_CLOSE:
            // A false SaveModified stops the close, so the project stays open.
            if (tmpl && tmpl->SaveModified()) tmpl->CloseDocument();
            return;
        case ID_FILE_SAVE:
            if (tmpl) tmpl->DoSave({}, false);
            return;
        case ID_FILE_SAVE_AS:
            if (tmpl) tmpl->DoSave({}, true);
            return;
        case ID_APP_EXIT:
            // Goes through OnClose, which can still refuse.
            Close();
            return;
        case ID_VIEW_TOOLBAR:
            m_bars.ShowMainToolBar(!m_bars.IsMainToolBarVisible());
            return;
        case flowcmd::kIconToolbar:
            m_bars.ShowIconToolBar(!m_bars.IsIconToolBarVisible());
            return;
        case ID_VIEW_STATUS_BAR:
            if (GetStatusBar()) {
                GetStatusBar()->Show(!GetStatusBar()->IsShown());
                // Showing or hiding the bar does not lay the frame out by itself; the size event
                // makes the client area take or give up the space.
                SendSizeEvent();
            }
            return;
        case ID_APP_ABOUT:
            if (app) app->OnAppAbout();
            return;
        case kCompilerOptionsCommand:
            if (app) app->OnCompilerOptions();
            return;
        case kCmdOpenAndRename:
            // Checked here too, since a command can arrive without its menu item having been
            // updated, as the one queued by ShowStartDialog does.
            if (app && CanRunWithoutSimulation()) app->OnOpenAndRename();
            return;
        case kCmdWebLinks:
            if (app) app->OnWebLinks();
            return;
        case kCmdProjectExplorer:
            m_explorerPanes->ShowExplorerPane(0, !m_explorerPanes->IsExplorerPaneVisible(0));
            return;
        case kCmdMarkers:
            // The markers pane is rebuilt at once.
            m_explorerPanes->ShowExplorerList(1, !m_explorerPanes->IsExplorerPaneVisible(1), -1, true);
            return;
        case kCmdNewHorizontalGroup:
        case kCmdNewVerticalGroup:
            NewTabGroup(id == kCmdNewVerticalGroup);
            return;
        case ID_HELP_CONTENTS:
        case ID_HELP_CONTENTS_OWN:
            if (app) app->OnHelpContents();
            return;
        case ID_HELP_INDEX:
            if (app) app->OnHelpIndex();
            return;
        case ID_HELP_FINDER:
        case ID_HELP_USING:
            if (app) app->OnHelpSearch();
            return;
        default:
            break;
    }
    // What the switch left over is offered to each part in turn, and the first that answers true
    // ends the search. A command nobody takes is skipped so the toolkit can go on with it.
    if (network_panes::Execute(*this, static_cast<UINT>(id))) return;
    if (m_components.ExecuteCommand(static_cast<UINT>(id))) return;
    CBrevantoView* view = m_views.GetActiveFlowView();
    if (view && view->ExecuteCommand(static_cast<UINT>(id))) return;
    if (ExecuteDocumentCommand(static_cast<UINT>(id))) return;
    event.Skip();
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
    const int id = static_cast<int>(plat::ui::CommandOf(event.GetId()));
    if (!id) {
        event.Skip();
        return;
    }
    for (const MainFramePane& pane : GetMainFramePanes()) {
        if (pane.toggleCommand && pane.toggleCommand == id) {
            // A pane that has not been made leaves its toggle greyed.
            event.Enable(m_panes.HasPane(pane.name));
            event.Check(m_panes.IsPaneVisible(pane.name));
            return;
        }
    }
    if (UpdateShellCommand(*this, event, id)) return;
    const bool hasDoc = CBrevantoApp::GetDocument() != nullptr;
    if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) {
        CBrevantoDoc* doc = CBrevantoApp::GetDocument();
        // The first recent id also stands for the greyed entry of an empty list, so it is disabled
        // when there are no files. The other ids are disabled only by a running simulation.
        event.Enable(!(doc && doc->IsSimulationRunning()) && !(id == ID_FILE_MRU_FIRST && !HasRecentFiles()));
        return;
    }
    switch (id) {
        case ID_VIEW_TOOLBAR:
            event.Check(m_bars.IsMainToolBarVisible());
            return;
        case flowcmd::kIconToolbar:
            event.Check(m_bars.IsIconToolBarVisible());
            return;
        case ID_VIEW_STATUS_BAR:
            event.Check(GetStatusBar() && GetStatusBar()->IsShown());
            return;
        // The project decides these while it is open: not while it simulates or builds.
        case ID_FILE_CLOSE:
        case ID_FILE_SAVE:
        case ID_FILE_SAVE_AS:
            // Needs an open project as well; the commands of the next group do without one, as
            // CanRunWithoutSimulation is true when no document is open.
            event.Enable(hasDoc && CanRunWithoutSimulation());
            return;
        case ID_FILE_NEW:
        case ID_FILE_OPEN:
        case ID_APP_EXIT:
        case ID_APP_ABOUT:
        case kCompilerOptionsCommand:
        case kCmdOpenAndRename:
            event.Enable(CanRunWithoutSimulation());
            return;
        case kCmdWebLinks:
            event.Enable(m_panes.HasPane(ExplorerPanes::kPaneNames[2]));
            return;
        case kCmdProjectExplorer:
        case kCmdMarkers: {
            const int pane = id == kCmdProjectExplorer ? 0 : 1;
            event.Enable(m_panes.HasPane(ExplorerPanes::kPaneNames[pane]));
            event.Check(m_explorerPanes->IsExplorerPaneVisible(pane));
            return;
        }
        case kCmdNewHorizontalGroup:
        case kCmdNewVerticalGroup:
            event.Enable(CanMakeTabGroup());
            return;
        default:
            break;
    }
    if (network_panes::Update(*this, static_cast<UINT>(id), event)) return;
    if (m_components.UpdateCommand(static_cast<UINT>(id), event)) return;
    if (CBrevantoView* view = m_views.GetActiveFlowView()) {
        // The view works on a command-state object, so the wx event is wrapped for it; a view that
        // answers false lets the document have its turn.
        plat::ui::CmdUI ui(id, event);
        if (view->UpdateCommand(static_cast<UINT>(id), ui)) return;
    }
    if (UpdateDocumentCommand(static_cast<UINT>(id), event)) return;
    event.Skip();
}

bool CMainFrame::HasRecentFiles() const {
    CBrevantoApp* app = CBrevantoApp::Get();
    return app && !app->GetRecentFiles().GetFiles().empty();
}

bool CMainFrame::CanRunWithoutSimulation() {
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    // With no document there is nothing to wait for, and the build windows are not asked.
    if (!doc) return true;
    return !doc->IsSimulationRunning() && !m_build.IsBuilding();
}

bool CMainFrame::CanMakeTabGroup() const {
    if (!m_notebook) return false;
    const int page = m_notebook->GetSelection();
    // Needs a page after the selected one: of three pages, selection 0 or 1 allows a group and 2
    // does not. The test for wxNOT_FOUND must come first, because -1 cast to size_t plus 1 wraps
    // to 0 and would pass.
    return page != wxNOT_FOUND && static_cast<size_t>(page) + 1 < m_notebook->GetPageCount();
}

void CMainFrame::NewTabGroup(bool vertical) {
    if (!CanMakeTabGroup()) return;
    // Split moves the selected page into the new group, at the right or at the bottom.
    m_notebook->Split(static_cast<size_t>(m_notebook->GetSelection()), vertical ? wxRIGHT : wxBOTTOM);
}

void CMainFrame::OpenProject() {
    CBrevantoApp* app = CBrevantoApp::Get();
    if (!app || !app->GetDocManager() || !app->GetDocTemplate()) return;
    std::wstring path;
    // A cancelled dialog returns here, before the open project is touched.
    if (!app->GetDocManager()->DoPromptFileName(path, 0, wxFD_FILE_MUST_EXIST, true, this)) return;
    app->GetDocTemplate()->OpenDocumentFile(path);
}

void CMainFrame::OpenRecent(size_t index) {
    CBrevantoApp* app = CBrevantoApp::Get();
    if (!app || !app->GetDocTemplate()) return;
    const auto& files = app->GetRecentFiles().GetFiles();
    if (index >= files.size()) return;
    // A copy, because opening a project may change the list that files refers to.
    const std::wstring path = files[index];
    app->GetDocTemplate()->OpenDocumentFile(path);
}

void CMainFrame::UpdateRecentFileMenu() {
    wxMenuBar* bar = GetMenuBar();
    CBrevantoApp* app = CBrevantoApp::Get();
    if (!bar || !app) return;
    wxMenu* menu = nullptr;
    wxMenuItem* first = bar->FindItem(plat::ui::WxIdOf(ID_FILE_MRU_FIRST), &menu);
    // The item with the first recent id is the anchor. A menu bar without it is left as it is,
    // which is why the refill below puts that id back even when the list is empty.
    if (!first || !menu) return;
    // The item's place: the first recent-file item, then as many as there are files.
    size_t pos = 0;
    // The place is taken before the items are removed, as it could not be found afterwards.
    for (size_t i = 0; i < menu->GetMenuItemCount(); ++i)
        if (menu->FindItemByPosition(i)->GetId() == plat::ui::WxIdOf(ID_FILE_MRU_FIRST)) pos = i;
    // Removes what an earlier fill left; the while also catches an id that occurs more than once.
    for (int id = ID_FILE_MRU_FIRST; id <= ID_FILE_MRU_LAST; ++id)
        while (menu->FindItem(plat::ui::WxIdOf(id))) menu->Destroy(plat::ui::WxIdOf(id));
    const auto& files = app->GetRecentFiles().GetFiles();
    if (files.empty()) {
        menu->Insert(pos, plat::ui::WxIdOf(ID_FILE_MRU_FIRST), "Recent File")->Enable(false);
        return;
    }
    // Sixteen is the number of ids from ID_FILE_MRU_FIRST to ID_FILE_MRU_LAST. A seventeenth file
    // would get a number outside the range OnCommand tests.
    for (size_t i = 0; i < files.size() && i < 16; ++i) {
        const wxString label = wxString::Format("&%zu %s", i + 1, wxString(files[i]));
        menu->Insert(pos + i, plat::ui::WxIdOf(ID_FILE_MRU_FIRST + static_cast<UINT>(i)), label);
    }
}

namespace {

// The first id of the macro list the menu holds (0 when it holds none).
int MacroListBase(const wxMenu& menu) {
    // Looks at the menu's own items only, not into its submenus.
    for (wxMenuItem* item : menu.GetMenuItems())
        if (item->GetId() == ID_MACRO_LIST || item->GetId() == ID_MACRO_LIST2) return item->GetId();
    return 0;
}

// Puts the document's macro names into the menu, only where they differ from what it shows.
void FillMacroList(wxMenu& menu, int base) {
    std::vector<wxString> names;
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    const int count = doc ? doc->GetMacroCount() : 0;
    for (int n = 0; n < count; ++n)
        if (BVFlowline* macro = doc->GetMacro(n)) names.emplace_back(macro->GetName());
    // An empty list still keeps one item at the base id, with text 141, because MacroListBase
    // recognises the menu by that id the next time.
    const bool placeholder = names.empty();
    if (placeholder) names.emplace_back(LanguageText(141));
    // Count, ids and labels must all match. A list that is up to date is left alone, so the menu
    // is not rebuilt while it opens.
    bool same = menu.GetMenuItemCount() == names.size();
    for (size_t n = 0; same && n < names.size(); ++n) {
        const wxMenuItem* item = menu.FindItemByPosition(n);
        same = item->GetId() == base + static_cast<int>(n) && item->GetItemLabel() == names[n];
    }
    if (same) return;
    while (menu.GetMenuItemCount()) menu.Destroy(menu.FindItemByPosition(0));
    // The id is the base plus the place in the list: with base 2048 the third name gets 2050,
    // which OnCommand turns back into 2.
    for (size_t n = 0; n < names.size(); ++n) menu.Append(base + (placeholder ? 0 : static_cast<int>(n)), names[n]);
}

}  // namespace

void CMainFrame::UpdateMacroMenus() {
    wxMenuBar* bar = GetMenuBar();
    if (!bar) return;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        wxMenu* menu = bar->GetMenu(i);
        // The base is 0 for a menu without a macro list, and such a menu is not touched.
        if (const int base = menu ? MacroListBase(*menu) : 0) FillMacroList(*menu, base);
    }
}

void CMainFrame::OnMenuOpen(wxMenuEvent& event) {
    event.Skip();
    wxMenu* menu = event.GetMenu();
    if (!menu) return;
    UpdateRecentFileMenu();
    // The list is filled before the menu opens (the toolkit sizes a menu before it tells of
    // its opening); here it only follows a change made since.
    if (const int base = MacroListBase(*menu)) FillMacroList(*menu, base);
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    CBrevantoApp* app = CBrevantoApp::Get();
    // A test script's wait holds the close back and asks again when it ends.
    if (app && app->GetTestHost() && event.CanVeto() && app->GetTestHost()->HoldClose()) {
        event.Veto();
        return;
    }
    CMultiViewSingleDocTemplate* tmpl = app ? app->GetDocTemplate() : nullptr;
    // Placements are saved before the questions below, so they are kept even when the close is
    // then refused.
    SavePlacements();
    // A running build or a refused save holds the close back only when the event can be vetoed; a
    // forced close asks as well but goes on whatever the answer.
    if (tmpl && tmpl->GetDocument()) {
        // A build of the project is stopped first; the frame closes once it has ended.
        if (!m_build.CanCloseDocument(*tmpl->GetDocument(), FrameBuildWindows::AfterBuild::closeFrame) &&
            event.CanVeto()) {
            event.Veto();
            return;
        }
        if (!tmpl->SaveModified() && event.CanVeto()) {
            event.Veto();
            return;
        }
    }
    // The frame goes: it is not painted again while the project and the panes close.
    Freeze();
    // The project closes while the frame's panes still exist, and those panes go after it.
    if (tmpl && tmpl->GetDocument()) tmpl->CloseDocument();
    m_panes.DestroyPanes(static_cast<int>(MainFramePane::Lifetime::Frame), false);
    network_panes::End();
    // Pairs with the Freeze above; the two must stay balanced on this path.
    Thaw();
    // The toolkit deletes the frame later, once pending events are done, so this handler can still
    // return normally.
    Destroy();
}

void CMainFrame::OnPageClose(wxAuiNotebookEvent& event) {
    // The page goes; the project stays open.
    event.Skip();
}

void CMainFrame::ShowStartDialog() {
    DlgStartApp dialog(this);
    // The window manager may map and activate the maximised frame after the dialog: whenever
    // the frame comes to the front while the dialog is open, the dialog goes in front of it.
    auto inFront = [&dialog](wxActivateEvent& event) {
        if (event.GetActive() && dialog.IsShown()) dialog.Raise();
        event.Skip();
    };
    Bind(wxEVT_ACTIVATE, inFront);
    const int result = dialog.DoModal();
    // The handler refers to the local dialog and must be gone before the dialog is.
    Unbind(wxEVT_ACTIVATE, inFront);
    if (result != 1) return;
    const int command = dialog.IsOpenChosen() ? dialog.GetCommand() : ID_FILE_NEW;
    // Queued, not run here, so the dialog is gone by the time OnCommand gets the number like a
    // menu choice. The queue takes ownership of the event.
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, plat::ui::WxIdOf(static_cast<UINT>(command))));
}

void CMainFrame::OnDocumentOpened(CBrevantoDoc* doc) {
    // Set before RebuildMenu, because SetDocumentMenu reloads the menus only while this flag is
    // on.
    m_hasDocumentMenu = true;
    // The document chooses its menu (SetDocumentMenu), which reloads the menus.
    doc->RebuildMenu();
    // A number still at 426 may mean the document chose no menu and nothing was reloaded, so the
    // reload is done here.
    if (m_documentMenu == 426) ReloadMenus();
    m_panes.CreatePanes(static_cast<int>(MainFramePane::Lifetime::Document), doc);
    m_components.ReloadToolBar();
    if (CBrevantoApp* app = CBrevantoApp::Get()) app->LoadWorkspace(this);
    // The run's idle pass asks whether window messages wait.
    doc->SetMessageQueueProbe([] {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        return loop && loop->Pending();
    });
    if (BVFlowline* macro = doc->GetFirstMacro()) CBrevantoApp::OpenMacroWindow(macro);
    UpdateMacroMenus();
    OnDocumentTitleChanged();
}

void CMainFrame::OnDocumentClosing() {
    m_build.DestroyCompilerMessages();
    // The code viewer's picture names the closing project's icons.
    if (CDlgCViewer* viewer = m_debugWindows->GetCodeViewerIfMade()) {
        viewer->Hide();
        // An empty buffer replaces the shown code, so a hidden viewer keeps nothing of this
        // project.
        viewer->ShowCode(CodeBuffer());
    }
    DlgExportWizard::ForgetLastChoices();
    // Back to the defaults, so the next document does not start with this one's menu.
    m_documentMenu = 426;
    m_documentAccelerators = 128;
    // The pages show macros of the closing project, so they go before it does.
    if (m_notebook) m_notebook->DeleteAllPages();
    // Saved while the document panes still exist; the next step destroys them.
    if (CBrevantoApp* app = CBrevantoApp::Get()) app->SaveWorkspace(this);
    m_panes.DestroyPanes(static_cast<int>(MainFramePane::Lifetime::Document));
    // Off before the reload, so ReloadMenus goes straight to menu 128.
    m_hasDocumentMenu = false;
    ReloadMenus();
    SetTitle(wxT("Quorvane V5"));
}

void CMainFrame::OnDocumentTitleChanged() {
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    std::wstring title = doc ? doc->GetTitle() : std::wstring();
    // Without a document, or with an empty title, the program's name stands alone.
    SetTitle(title.empty() ? wxString(wxT("Quorvane V5")) : wxString(title) + wxT(" - Quorvane V5"));
}

void CMainFrame::SetDocumentMenu(UINT menu, UINT accelerators) {
    // The numbers are kept even when no document menu is in use; the reload then waits until one
    // is.
    m_documentMenu = menu;
    m_documentAccelerators = accelerators;
    if (m_hasDocumentMenu) ReloadMenus();
}

std::vector<FrameRoleHandler> CMainFrame::GetRoleHandlers() const {
    // The lists are joined in a fixed order, document, flow view, simulation, and a role named in
    // two of them stays in twice.
    std::vector<FrameRoleHandler> roles = m_documentRoles.GetRoleHandlers();
    for (const auto& role : m_flowViewHost.GetRoleHandlers()) roles.push_back(role);
    for (const auto& role : m_simulationViews.GetRoleHandlers()) roles.push_back(role);
    return roles;
}

// --- What the role holders use of the application -------------------------------------------------

CBrevantoDoc* CMainFrame::GetOpenDocument() {
    return CBrevantoApp::GetDocument();
}

void CMainFrame::CloseOpenDocument() {
    CBrevantoApp* app = CBrevantoApp::Get();
    // Calls CloseDocument without SaveModified before it, unlike the File Close command, so asking
    // about unsaved changes is up to the caller.
    if (app && app->GetDocTemplate()) app->GetDocTemplate()->CloseDocument();
}

void CMainFrame::ShowHelp(DWORD context, UINT command) {
    if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(context, command);
}

std::wstring CMainFrame::GetLanguageCode() {
    CBrevantoApp* app = CBrevantoApp::Get();
    // An empty code tells the caller that there is no application object to ask.
    return app ? app->GetLanguageCode() : std::wstring();
}

std::wstring CMainFrame::GetProgramFolder() {
    return CBrevantoApp::GetAppFolder();
}

void CMainFrame::ApplySettings(bool initial) {
    if (CBrevantoApp* app = CBrevantoApp::Get()) app->ApplySettings(initial);
}
