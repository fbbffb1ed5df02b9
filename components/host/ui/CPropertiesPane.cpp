/*
 * Builds a dockable wxAUI pane from a combo box, a toolbar and a property grid, and keeps it
 * showing one panel item or the background. An item given to ShowItem before CreatePane is only
 * remembered, and CreateChildren shows it once the grid exists. A pick in the list runs through
 * Select to the installed handler, or directly to ShowItem when there is none. The docking record
 * m_state is refreshed from the manager whenever GetDockState is asked for it. A pane docked into
 * a frame that is too narrow listens to the frame's size events until it can take its first width.
 */
#include "components/host/ui/CPropertiesPane.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "components/host/ui/CPanelPropertyGrid.h"
#include "support/LanguageText.h"

namespace {

// Shared by all panes and empty until SetHelpHandler is called; OnHelp does nothing while it is
// empty.
CPropertiesPane::HelpHandler g_help;

// The toolbar's pictures: drawn here, so the pane needs no image resource.
wxBitmap ToolPicture(int command) {
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    switch (command) {
        case CPropertiesPane::kCmdExpand:  // a box with a plus
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(3, 3, 10, 10);
            dc.DrawLine(5, 8, 11, 8);
            dc.DrawLine(8, 5, 8, 11);
            break;
        case CPropertiesPane::kCmdAlphabetic:  // lines of falling length
            // The right ends are 14, 11, 8 and 5 at heights 3, 6, 9 and 12.
            for (int i = 0; i < 4; ++i) dc.DrawLine(2, 3 + 3 * i, 14 - 3 * i, 3 + 3 * i);
            break;
        default:  // a dot
            dc.SetBrush(*wxBLACK_BRUSH);
            dc.DrawCircle(8, 8, 2);
            break;
    }
    // The bitmap has to leave the memory DC before it is used elsewhere, such as in the toolbar.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// The mask drops bits that do not name a side; a value with no known side docks right.
int AuiDirection(DWORD alignment) {
    switch (alignment & PanelDockState::kAlignMask) {
        case PanelDockState::kAlignLeft:
            return wxAUI_DOCK_LEFT;
        case PanelDockState::kAlignTop:
            return wxAUI_DOCK_TOP;
        case PanelDockState::kAlignBottom:
            return wxAUI_DOCK_BOTTOM;
        default:
            return wxAUI_DOCK_RIGHT;
    }
}

// Reverse of AuiDirection; a direction that is not left, top or bottom, the centre included, is
// recorded as right.
DWORD AlignmentOf(int direction) {
    switch (direction) {
        case wxAUI_DOCK_LEFT:
            return PanelDockState::kAlignLeft;
        case wxAUI_DOCK_TOP:
            return PanelDockState::kAlignTop;
        case wxAUI_DOCK_BOTTOM:
            return PanelDockState::kAlignBottom;
        default:
            return PanelDockState::kAlignRight;
    }
}

// Turns position and size into edges: (10, 20) with 200 by 500 becomes 10, 20, 210, 520.
RECT RectOf(const wxPoint& at, const wxSize& size) {
    return RECT{at.x, at.y, at.x + size.x, at.y + size.y};
}

}  // namespace

CPropertiesPane::CPropertiesPane(CPanelCreatorPane* panel) : m_panel(panel) {
    // The first place of a new panel's properties pane.
    m_state.alignment = PanelDockState::kAlignRight;
    m_state.visible = true;
    m_state.floatingRect = RECT{0, 0, 200, 500};
    m_state.dockedRect = RECT{0, 0, 200, 500};
}

// Whoever destroys the window detaches it from the manager first (the manager may be gone
// by the time the frame's children are destroyed).
CPropertiesPane::~CPropertiesPane() {
    // m_sizeSource is set only while the pane still waits for the frame to grow, so otherwise
    // there is no binding left to remove.
    if (m_sizeSource) m_sizeSource->Unbind(wxEVT_SIZE, &CPropertiesPane::OnFrameSize, this);
}

void CPropertiesPane::SetHelpHandler(HelpHandler help) {
    g_help = std::move(help);
}

bool CPropertiesPane::HasHelpHandler() {
    return static_cast<bool>(g_help);
}

// --- Docking -------------------------------------------------------------------------------------

bool CPropertiesPane::CreatePane(wxAuiManager& manager, const RECT& rect, bool floating, bool visible, DWORD alignment,
                                 const wxString& caption) {
    wxWindow* frame = manager.GetManagedWindow();
    // A pane is created once; a second call returns false and leaves the first window as it is.
    if (!frame || IsCreated()) return false;
    // wx ids end below 32767: the pane's own id cannot be the window's.
    if (!wxPanel::Create(frame, wxID_ANY, wxDefaultPosition, wxSize(rect.right - rect.left, rect.bottom - rect.top),
                         wxTAB_TRAVERSAL | wxCLIP_CHILDREN))
        return false;
    if (!CreateChildren()) {
        Destroy();
        return false;
    }
    // An empty or tiny rectangle is raised to 100 by 150, so the pane never asks for a size of
    // nothing.
    const wxSize size(std::max<LONG>(rect.right - rect.left, 100), std::max<LONG>(rect.bottom - rect.top, 150));
    const int direction = AuiDirection(alignment);
    // The last pane of its side: after every pane docked there.
    int position = 0;
    const wxAuiPaneInfoArray& panes = manager.GetAllPanes();
    // Positions 0 and 2 already taken on this side give 3: gaps are not filled.
    for (size_t i = 0; i < panes.GetCount(); ++i)
        if (panes[i].dock_direction == direction) position = std::max(position, panes[i].dock_pos + 1);
    wxAuiPaneInfo info;
    info.Name(kPaneName)
        .Caption(caption)
        .Gripper(true)
        .CloseButton(true)
        .PinButton(true)
        .Floatable(true)
        .Dockable(true)
        .MinSize(wxSize(100, 200))
        .BestSize(size)
        .Direction(direction)
        .Position(position);
    if (floating) info.Float().FloatingPosition(wxPoint(rect.left, rect.top)).FloatingSize(size);
    info.Show(visible);
    if (!manager.AddPane(this, info)) {
        Destroy();
        return false;
    }
    // Set only after the manager accepted the pane; until then GetDockState returns the stored
    // record without asking a manager.
    m_manager = &manager;
    manager.Update();
    if (!floating) {
        m_firstWidth = size.x;
        // m_sizeSource is still null here, so this call only checks whether the frame has room and
        // changes no size. When it has none, the binding below repeats the attempt at each resize.
        if (WidenToFirstWidth()) {
            m_firstWidth = 0;
        } else {
            m_sizeSource = frame;
            frame->Bind(wxEVT_SIZE, &CPropertiesPane::OnFrameSize, this);
        }
    }
    if (visible) SetFocus();
    return true;
}

// True means the waiting is over, because the width is reached or no longer applies (floating, or
// gone from the manager); false means try again at the next frame size.
bool CPropertiesPane::WidenToFirstWidth() {
    if (!m_manager || m_firstWidth <= 0) return true;
    wxAuiPaneInfo& info = m_manager->GetPane(this);
    if (!info.IsOk() || info.IsFloating()) return true;
    // A hidden pane takes no dock space, so it goes on waiting until a resize finds it shown.
    if (!info.IsShown()) return false;
    double share = 0, unused = 0;
    m_manager->GetDockSizeConstraint(&share, &unused);
    wxWindow* frame = m_manager->GetManagedWindow();
    // The share is the part of the frame's width a new dock may take. With a share of 0.3 and a
    // first width of 200, a frame 600 wide allows 180 and the pane waits; 700 allows 210 and it
    // goes on.
    if (!frame || frame->GetClientSize().x * share < m_firstWidth) return false;
    // Docked with room for it, the pane has its width already.
    if (!m_sizeSource) return true;
    // The dock grows to its panes' least width and keeps what it has after that.
    const wxSize least = info.min_size;
    // The raised minimum must last for one Update, which makes the dock grow. It is put back
    // straight after, or the user could not drag the pane narrower than its first width.
    info.MinSize(wxSize(m_firstWidth, least.y));
    m_manager->Update();
    m_manager->GetPane(this).MinSize(least);
    m_manager->Update();
    return true;
}

void CPropertiesPane::OnFrameSize(wxSizeEvent& event) {
    event.Skip();
    // After the frame's own layout for the new size.
    CallAfter([this] {
        // Several resizes may queue several of these calls; the first that succeeds clears
        // m_sizeSource, and the later ones stop here.
        if (!m_sizeSource || !WidenToFirstWidth()) return;
        m_sizeSource->Unbind(wxEVT_SIZE, &CPropertiesPane::OnFrameSize, this);
        m_sizeSource = nullptr;
        m_firstWidth = 0;
    });
}

bool CPropertiesPane::CreateFromState(wxAuiManager& manager) {
    // CreatePane takes the rectangle by reference, so it is given one from a copy that later
    // changes to m_state cannot touch.
    const PanelDockState state = m_state;
    return CreatePane(manager, state.floating ? state.floatingRect : state.dockedRect, state.floating, state.visible,
                      state.alignment, LoadNumberedText(kCaptionText));
}

// Updates m_state from the manager's pane info and returns it; without a manager or a known pane,
// the record comes back as it was last set or read.
const PanelDockState& CPropertiesPane::GetDockState() {
    if (!m_manager) return m_state;
    const wxAuiPaneInfo& info = m_manager->GetPane(this);
    if (!info.IsOk()) return m_state;
    m_state.visible = info.IsShown();
    m_state.floating = info.IsFloating();
    m_state.alignment = AlignmentOf(info.dock_direction);
    // Just one of the two rectangles is renewed, so a floating pane remembers its docked place and
    // the other way round. A floating pane without a frame window uses the position kept in the
    // pane info, and a hidden docked pane keeps its last rectangle.
    if (info.IsFloating() && info.frame)
        m_state.floatingRect = RectOf(info.frame->GetPosition(), info.frame->GetSize());
    else if (info.IsFloating())
        m_state.floatingRect = RectOf(info.floating_pos, info.floating_size);
    else if (IsShown())
        m_state.dockedRect = RectOf(GetPosition(), GetSize());
    return m_state;
}

void CPropertiesPane::Serialize(plat::Archive& ar) {
    // Storing needs the live state first. Loading only fills m_state; the window follows when
    // CreateFromState is called.
    if (ar.IsStoring()) GetDockState();
    m_state.Serialize(ar);
}

// --- Children ------------------------------------------------------------------------------------

bool CPropertiesPane::CreateChildren() {
    m_list = new wxComboBox(this, kListId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxCB_DROPDOWN | wxCB_READONLY);
    m_list->Append(m_panel->GetBackground().GetName());
    m_list->SetSelection(0);

    // From here on IsCreated is true, which the ShowItem call at the end of this method depends
    // on.
    m_grid = new CPanelPropertyGridCtrl(this, kGridId);
    SetGridFont();
    m_grid->SetFlatLook(true);
    m_grid->ExpandAllGroups(m_expanded);

    m_toolbar =
        new wxToolBar(this, kToolBarId, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
    m_toolbar->SetToolBitmapSize(wxSize(16, 16));
    m_toolbar->AddCheckTool(kCmdExpand, "Expand", ToolPicture(kCmdExpand), wxNullBitmap, "Expand all");
    m_toolbar->AddCheckTool(kCmdAlphabetic, "Alphabetical", ToolPicture(kCmdAlphabetic), wxNullBitmap, "Alphabetical");
    m_toolbar->AddTool(kCmdUnused1, "", ToolPicture(kCmdUnused1));
    m_toolbar->AddTool(kCmdUnused2, "", ToolPicture(kCmdUnused2));
    m_toolbar->Realize();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 0, wxEXPAND);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);
    SetMinSize(wxSize(100, 200));

    m_list->Bind(wxEVT_COMBOBOX_DROPDOWN, &CPropertiesPane::OnListDropDown, this);
    m_list->Bind(wxEVT_COMBOBOX, &CPropertiesPane::OnListSelected, this);
    m_list->Bind(wxEVT_COMBOBOX_CLOSEUP, &CPropertiesPane::OnListCloseUp, this);
    // Both bindings cover the id range 32988 to 32991, so the four command ids must stay
    // consecutive.
    Bind(wxEVT_TOOL, &CPropertiesPane::OnCommand, this, kCmdExpand, kCmdUnused2);
    Bind(wxEVT_UPDATE_UI, &CPropertiesPane::OnUpdateCommand, this, kCmdExpand, kCmdUnused2);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_grid->SetFocus(); });
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        SetGridFont();
        event.Skip();
    });
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { OnHelp(); });

    // Shows the item set before the window existed, or the background when m_item is null.
    ShowItem(m_item);
    return true;
}

void CPropertiesPane::SetGridFont() {
    m_grid->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
}

// --- Contents ------------------------------------------------------------------------------------

void CPropertiesPane::ShowItem(CPanelItem* item) {
    // Stored before the check, so that a call made too early still takes effect on creation.
    m_item = item;
    if (!IsCreated()) return;
    CPanelItem& shown = item ? *item : m_panel->GetBackground();
    m_list->Clear();
    m_list->Append(shown.GetName());
    m_list->SetSelection(0);
    m_grid->Freeze();
    // The grid holds plain pointers to the entries of the item shown. Before that item is
    // destroyed, ShowItem must be called with another item or null, or the grid would keep
    // pointers to deleted entries.
    m_grid->RemoveAll();
    for (const auto& entry : shown.GetProperties()) m_grid->AddEntry(entry.get());
    m_grid->Thaw();
}

void CPropertiesPane::SetGridLook(bool flat) {
    if (m_grid) m_grid->SetFlatLook(flat);
}

void CPropertiesPane::OnHelp() {
    if (g_help) g_help(kHelpContext);
}

// With a handler installed, m_item does not change here; it changes when the handler calls
// ShowItem in turn.
void CPropertiesPane::Select(CPanelItem* item) {
    if (m_select)
        m_select(item);
    else
        ShowItem(item);
}

// Closed, the list holds just the shown name; the full list is read from the panel at each
// opening, so added and renamed items appear. The background is inserted at index 0, above the
// items.
void CPropertiesPane::OnListDropDown(wxCommandEvent&) {
    m_picked = false;
    m_list->Clear();
    for (const auto& item : m_panel->GetItems()) m_list->Append(item->GetName());
    m_list->Insert(m_panel->GetBackground().GetName(), 0);
}

void CPropertiesPane::OnListSelected(wxCommandEvent&) {
    m_picked = true;
    const std::wstring name = m_list->GetStringSelection().ToStdWstring();
    // Compared first, so the background wins over an item of the same name. Null stands for the
    // background in Select.
    if (name == m_panel->GetBackground().GetName()) {
        Select(nullptr);
        return;
    }
    // The first item in list order with exactly that name; a name no item carries any more
    // selects nothing.
    for (const auto& item : m_panel->GetItems()) {
        if (item->GetName() == name) {
            Select(item.get());
            return;
        }
    }
}

void CPropertiesPane::OnListCloseUp(wxCommandEvent&) {
    // The choice, when there is one, may arrive after the list closed.
    CallAfter([this] {
        // Opening the list replaced its single name with all of them and left none selected.
        // Closing without a choice therefore selects the current item again, which puts the single
        // name back.
        if (!m_picked) Select(m_item);
        m_picked = false;
    });
}

void CPropertiesPane::OnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
        case kCmdExpand:
            // The flag, not the button's own check mark, holds the state; OnUpdateCommand copies
            // it to the button.
            m_expanded = !m_expanded;
            m_grid->ExpandAllGroups(m_expanded);
            break;
        case kCmdAlphabetic:
            m_grid->SetAlphabeticMode(!m_grid->IsAlphabeticMode());
            break;
        default:
            break;
    }
}

// Keeps the buttons in step with the state: both working commands are greyed while the grid is
// empty, yet still show their check marks.
void CPropertiesPane::OnUpdateCommand(wxUpdateUIEvent& event) {
    const bool filled = m_grid && m_grid->GetPropertyCount() > 0;
    switch (event.GetId()) {
        case kCmdExpand:
            event.Enable(filled);
            event.Check(m_expanded);
            break;
        case kCmdAlphabetic:
            event.Enable(filled);
            event.Check(m_grid && m_grid->IsAlphabeticMode());
            break;
        default:
            // The two unused commands stay disabled whatever the grid holds.
            event.Enable(false);
            break;
    }
}
