/*
 * Hosts the panel in a scrolled wx window that a wxAUI manager docks or floats, and passes
 * painting, mouse, keys and menu commands to the CPanelCreatorPane base. CreatePaneWindow has to
 * succeed first; DockInto then gives wxAUI the stored docking record, and from then on idle events
 * copy wxAUI's placement back into that record. Items live in panel coordinates, so mouse
 * positions are unscrolled on the way in and rectangles are scrolled on the way out. Simulation
 * mode decides in the input handlers whether an event drives the controls or the editing.
 */
#include "components/host/ui/CPanelCreatorPaneWnd.h"

#include <cairo.h>
#include <wx/dcclient.h>
#include <wx/menu.h>

#include "components/host/ui/CPanelTrackerWndLoop.h"
#include "components/host/ui/CPropertiesPane.h"
#include "components/host/ui/ComponentDialogHelp.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "platform/gfx/CairoDC.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/ui/Commands.h"
#include "platform/ui/PaintPicture.h"
#include "platform/ui/ResourceModule.h"
#include "support/ui/DesktopAlert.h"

namespace {

// One runner shared by all panes. It starts empty, which makes ShowContextMenu open a real popup.
CPanelCreatorPaneWnd::MenuRunner& Runner() {
    static CPanelCreatorPaneWnd::MenuRunner runner;
    return runner;
}

// The floating frame's borders and caption around the pane.
constexpr int kFrameExtraWidth = 8;
// Both extras are added when a floating size goes to wxAUI and subtracted when it is read back: a
// 200 by 100 record becomes a 208 by 126 frame and returns as 200 by 100. Change them in one
// direction only and the pane grows or shrinks at every round trip.
constexpr int kFrameExtraHeight = 26;

POINT ToPoint(const wxPoint& p) {
    return POINT{p.x, p.y};
}

// Packs buttons and modifiers into the bit mask that OnSimulationMouse takes; the left button held
// with Shift gives 0x0005.
DWORD MouseKeys(const wxMouseState& state) {
    DWORD keys = 0;
    if (state.LeftIsDown()) keys |= 0x0001;
    if (state.RightIsDown()) keys |= 0x0002;
    if (state.ShiftDown()) keys |= 0x0004;
    if (state.ControlDown()) keys |= 0x0008;
    return keys;
}

// A wx key code as the platform's virtual key a control expects.
DWORD VirtualKey(int code) {
    // Virtual keys have one code per letter, the upper-case one, so 'a' (97) becomes 65.
    if (code >= 'a' && code <= 'z') return static_cast<DWORD>(code - 'a' + 'A');
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code == ' ') return static_cast<DWORD>(code);
    switch (code) {
        case WXK_LEFT:
            return 0x25;
        case WXK_UP:
            return 0x26;
        case WXK_RIGHT:
            return 0x27;
        case WXK_DOWN:
            return 0x28;
        case WXK_RETURN:
            return 0x0D;
        case WXK_TAB:
            return 0x09;
        case WXK_BACK:
            return 0x08;
        case WXK_ESCAPE:
            return 0x1B;
        case WXK_SHIFT:
            return 0x10;
        case WXK_CONTROL:
            return 0x11;
        case WXK_PAGEUP:
            return 0x21;
        case WXK_PAGEDOWN:
            return 0x22;
        case WXK_END:
            return 0x23;
        case WXK_HOME:
            return 0x24;
        case WXK_INSERT:
            return 0x2D;
        case WXK_DELETE:
            return 0x2E;
        default:
            // Both ranges are consecutive in wx and in the virtual keys, so an offset is enough:
            // F3 gives 0x72, and 7 on the number pad gives 0x67.
            if (code >= WXK_F1 && code <= WXK_F12) return static_cast<DWORD>(0x70 + code - WXK_F1);
            if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) return static_cast<DWORD>(0x60 + code - WXK_NUMPAD0);
            // Cut to the low byte, which keeps the result in the one-byte range of virtual keys.
            return static_cast<DWORD>(code & 0xFF);
    }
}

// The tracker cursor table: 0 and 2 the first diagonal, 1 and 3 the second, 4 and 6
// vertical, 5 and 7 horizontal, 8 four-way, 9 four-way move.
wxStockCursor TrackerCursor(int index) {
    switch (index) {
        case 0:
        case 2:
            return wxCURSOR_SIZENWSE;
        case 1:
        case 3:
            return wxCURSOR_SIZENESW;
        case 4:
        case 6:
            return wxCURSOR_SIZENS;
        case 5:
        case 7:
            return wxCURSOR_SIZEWE;
        case 8:
        case 9:
            return wxCURSOR_SIZING;
        // Negative indexes do not get here from ShowCursorAt, which handles them itself.
        default:
            return wxCURSOR_ARROW;
    }
}

}  // namespace

// --- Docking record --------------------------------------------------------------------------------

void ApplyPanelDockState(const PanelDockState& state, const std::wstring& caption, wxAuiPaneInfo& info) {
    info.Caption(wxString(caption)).CaptionVisible(true).Gripper(false).CloseButton(true).MinSize(100, 50);
    info.Floatable(true).Dockable(true).Movable(true).Resizable(true);
    const RECT& docked = state.dockedRect;
    // The floor equals MinSize, so an empty or tiny docked rectangle still yields a usable pane: 0
    // by 200 becomes 100 by 200.
    info.BestSize(std::max<LONG>(docked.Width(), 100), std::max<LONG>(docked.Height(), 50));
    // The mask drops the other bits of the alignment. A value that is not left, top or right docks
    // at the bottom.
    switch (state.alignment & PanelDockState::kAlignMask) {
        case PanelDockState::kAlignLeft:
            info.Left();
            break;
        case PanelDockState::kAlignTop:
            info.Top();
            break;
        case PanelDockState::kAlignRight:
            info.Right();
            break;
        default:
            info.Bottom();
            break;
    }
    // Docked as the last pane of its side.
    info.Layer(0).Row(0).Position(100);
    // The side chosen above stays in the pane information while the pane floats, so wxAUI still
    // knows it and ReadPanelDockState can report it.
    if (state.floating) {
        const RECT& r = state.floatingRect;
        info.Float()
            .FloatingPosition(r.left, r.top)
            .FloatingSize(r.Width() + kFrameExtraWidth, r.Height() + kFrameExtraHeight);
    } else {
        info.Dock();
    }
    info.Show(state.visible);
}

// Changes just the parts of the record that wxAUI can answer for in the pane's present condition.
// Pass a copy of the current record, because the rectangle of the other condition (docked while
// floating, floating while docked) is left as it came in.
void ReadPanelDockState(const wxAuiPaneInfo& info, const wxWindow& window, PanelDockState& state) {
    state.visible = info.IsShown();
    state.floating = info.IsFloating();
    switch (info.dock_direction) {
        case wxAUI_DOCK_LEFT:
            state.alignment = PanelDockState::kAlignLeft;
            break;
        case wxAUI_DOCK_TOP:
            state.alignment = PanelDockState::kAlignTop;
            break;
        case wxAUI_DOCK_RIGHT:
            state.alignment = PanelDockState::kAlignRight;
            break;
        case wxAUI_DOCK_BOTTOM:
            state.alignment = PanelDockState::kAlignBottom;
            break;
        // Any other wxAUI direction has no counterpart in the record, which then keeps its side.
        default:
            break;
    }
    if (state.floating) {
        const wxPoint at = info.floating_pos;
        const wxSize size = info.floating_size;
        // wxAUI holds -1 for a size that was not set, and such a size must not replace a good
        // rectangle. Otherwise the frame extras come off again: a frame at 300,200 of 208 by 126
        // is stored as 300,200 to 500,300.
        if (size.x > 0 && size.y > 0)
            state.floatingRect =
                BoundedPanelRect(RECT{at.x, at.y, at.x + size.x - kFrameExtraWidth, at.y + size.y - kFrameExtraHeight},
                                 kPaneCoordinateLimit);
        return;
    }
    // The size of a hidden window says nothing reliable about its docked place, so the last
    // visible one is kept.
    if (!state.visible) return;
    // The docked size across its side: the height at the top or bottom, the width at a side.
    const wxSize size = window.GetSize();
    RECT& r = state.dockedRect;
    if (state.alignment == PanelDockState::kAlignTop || state.alignment == PanelDockState::kAlignBottom) {
        if (size.y > 0) r.bottom = PanelAdd(r.top, size.y);
    } else if (size.x > 0) {
        r.right = PanelAdd(r.left, size.x);
    }
    r = BoundedPanelRect(r, kPaneCoordinateLimit);
}

// --- The window --------------------------------------------------------------------------------------

CPanelCreatorPaneWnd::CPanelCreatorPaneWnd(wxWindow* ownerFrame) : m_owner(ownerFrame) {}

// The order matters: GetManager answers only while m_created is true, so the flag is cleared last.
// Both windows are detached before they go, or the manager would keep pointers to dead windows.
// The destroyed hook still sees IsWindow() as true.
CPanelCreatorPaneWnd::~CPanelCreatorPaneWnd() {
    if (HasCapture()) ReleaseMouse();
    if (wxAuiManager* manager = GetManager()) {
        if (manager->GetPane(this).IsOk()) manager->DetachPane(this);
        if (m_properties && manager->GetPane(m_properties).IsOk()) manager->DetachPane(m_properties);
    }
    // The weak reference is already empty when the frame destroyed the properties pane first, so
    // it is not destroyed twice.
    if (m_properties) {
        m_properties->Destroy();
        m_properties = nullptr;
    }
    if (m_destroyed) m_destroyed(this);
    m_created = false;
}

// Replaces the runner for all panes; an empty one brings the real popup back.
void CPanelCreatorPaneWnd::SetMenuRunner(MenuRunner runner) {
    Runner() = std::move(runner);
}

// wx finds the manager by sending an event from the window up through its parents, which needs a
// created window; before that the answer is null.
wxAuiManager* CPanelCreatorPaneWnd::GetManager() const {
    return m_created ? wxAuiManager::GetManager(const_cast<CPanelCreatorPaneWnd*>(this)) : nullptr;
}

// Calling it again after success changes nothing and returns true. It fails without an owner frame
// or when wx cannot make the window. The style argument is ignored, as the window styles are fixed
// below.
bool CPanelCreatorPaneWnd::CreatePaneWindow(const std::wstring& caption, const RECT& rect, DWORD) {
    if (m_created) return true;
    if (!m_owner) return false;
    // Tells wx that the paint handler fills the whole window. Together with the empty erase
    // handler below it prevents flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // wxWANTS_CHARS lets keys such as Tab, Enter and the arrows arrive here instead of moving the
    // focus. The full repaint on resize is needed because the background item changes size with
    // the client area.
    if (!wxScrolled<wxWindow>::Create(
            m_owner, wxID_ANY, wxPoint(rect.left, rect.top),
            wxSize(std::max<LONG>(rect.Width(), 100), std::max<LONG>(rect.Height(), 50)),
            wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxCLIP_CHILDREN | wxHSCROLL | wxVSCROLL,
            wxString::FromUTF8(kPaneName)))
        return false;
    // The overrides that test m_created act from here on; until now they returned early, so the
    // base could call them without a window.
    m_created = true;
    // The keys belong to the panel's items and controls; the bars and the wheel scroll.
    DisableKeyboardScrolling();
    // One scroll step is 10 pixels: after three steps down, client y 5 is panel y 35.
    SetScrollRate(10, 10);
    ShowScrollbars(wxSHOW_SB_DEFAULT, wxSHOW_SB_DEFAULT);
    // Changes the window's name alone; wxAUI knows the pane by kPaneName, which DockInto sets.
    SetName(wxString(caption));
    SetMinSize(wxSize(100, 50));
    // Stays hidden until wxAUI lays it out, otherwise it would show at a provisional place in the
    // frame.
    Hide();
    Bind(wxEVT_PAINT, &CPanelCreatorPaneWnd::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_LEFT_DOWN, &CPanelCreatorPaneWnd::OnLeftDown, this);
    // wx sends a double click in place of the second press, so without this binding a quick second
    // click would be lost.
    Bind(wxEVT_LEFT_DCLICK, &CPanelCreatorPaneWnd::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CPanelCreatorPaneWnd::OnLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &CPanelCreatorPaneWnd::OnRightDown, this);
    Bind(wxEVT_MOTION, &CPanelCreatorPaneWnd::OnMotion, this);
    Bind(wxEVT_KEY_DOWN, &CPanelCreatorPaneWnd::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CPanelCreatorPaneWnd::OnKeyUp, this);
    Bind(wxEVT_SIZE, &CPanelCreatorPaneWnd::OnSize, this);
    Bind(wxEVT_MENU, &CPanelCreatorPaneWnd::OnMenu, this);
    // Empty but needed: wx asserts when a window that captured the mouse loses it without handling
    // this event.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    // Placement and item changes are picked up by polling here. The three calls compare before
    // they write, so an idle pass without a change neither lays out nor repaints.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        FollowDocking();
        FollowFloatingFrame();
        FitScrollRange();
        event.Skip();
    });
    // Runs last, so the hook gets a window with its handlers bound.
    if (m_createdHook) m_createdHook(*this);
    return true;
}

void CPanelCreatorPaneWnd::DockInto(wxAuiManager& manager) {
    const bool managed = manager.GetPane(this).IsOk();
    if (!managed) {
        wxAuiPaneInfo info;
        info.Name(wxString::FromUTF8(kPaneName));
        ApplyPanelDockState(GetDockState(), GetBackground().GetText(), info);
        manager.AddPane(this, info);
    } else {
        // GetPane returns a reference into the manager, so this changes the managed pane itself;
        // it takes effect at the Update below.
        ApplyPanelDockState(GetDockState(), GetBackground().GetText(), manager.GetPane(this));
    }
    // Comes before the Update, so that one layout covers both panes.
    MakePropertiesPane(manager);
    manager.Update();
    // Docked, the background's geometry follows the frame; floating, the user may set it.
    GetBackground().EnableGeometryProperties(GetDockState().floating);
    // Lets FollowDocking start to copy from wxAUI.
    m_recordApplied = true;
}

// Does nothing when the pane exists or the panel has none. m_properties is set only after success,
// so a failed attempt leaves it empty and the next DockInto tries again.
void CPanelCreatorPaneWnd::MakePropertiesPane(wxAuiManager& manager) {
    if (m_properties || !HasPropertiesPane()) return;
    auto* pane = new CPropertiesPane(this);
    pane->SetDockState(*GetPropertiesPaneState());
    pane->SetSelectHandler([this](CPanelItem* item) {
        Select(item);
        InvalidateAndUpdate();
    });
    if (!pane->CreateFromState(manager)) {
        delete pane;
        return;
    }
    m_properties = pane;
    m_properties->ShowItem(GetCurrentItem());
}

// ShowItem takes null for the background, which is also what GetCurrentItem gives when no item is
// current.
void CPanelCreatorPaneWnd::ShowItemProperties(CPanelItem* item) {
    if (m_properties) m_properties->ShowItem(item == &GetBackground() ? nullptr : item);
}

void CPanelCreatorPaneWnd::ShowPropertiesPane(bool show) {
    // The base records the wish first, so it is kept even when there is no pane or manager to
    // carry it out.
    CPanelCreatorPane::ShowPropertiesPane(show);
    wxAuiManager* manager = GetManager();
    if (!m_properties || !manager) return;
    wxAuiPaneInfo& info = manager->GetPane(m_properties);
    if (!info.IsOk()) return;
    info.Show(show);
    manager->Update();
}

bool CPanelCreatorPaneWnd::IsPropertiesPaneVisible() const {
    wxAuiManager* manager = GetManager();
    if (m_properties && manager) {
        const wxAuiPaneInfo& info = manager->GetPane(m_properties);
        // wxAUI's answer comes before the base's, because the user can close the pane without
        // passing through ShowPropertiesPane.
        if (info.IsOk()) return info.IsShown();
    }
    return CPanelCreatorPane::IsPropertiesPaneVisible();
}

// The base writes the stored records, so before storing both are brought up to date with wxAUI. On
// loading nothing is applied to wxAUI here; that is left to DockInto.
void CPanelCreatorPaneWnd::Serialize(plat::Archive& ar) {
    if (ar.IsStoring() && m_properties) SetPropertiesPaneState(m_properties->GetDockState());
    if (ar.IsStoring()) {
        if (wxAuiManager* manager = GetManager()) {
            const wxAuiPaneInfo& info = manager->GetPane(this);
            if (info.IsOk()) {
                PanelDockState state = GetDockState();
                ReadPanelDockState(info, *this, state);
                SetDockState(state);
            }
        }
    }
    CPanelCreatorPane::Serialize(ar);
}

// Update paints at once instead of waiting for the event loop, so a change shows even while the
// caller is still busy.
void CPanelCreatorPaneWnd::InvalidateAndUpdate() {
    if (!m_created) return;
    Refresh();
    Update();
}

std::unique_ptr<plat::DC> CPanelCreatorPaneWnd::GetMeasureDC() {
    if (!m_created) return nullptr;
    // A one-pixel image is enough, since this context serves for measuring and not for drawing.
    return std::make_unique<plat::ImageDC>(1, 1);
}

// Asks wxAUI and not the docking record, which follows only at the next idle event or store.
bool CPanelCreatorPaneWnd::IsFloating() const {
    wxAuiManager* manager = GetManager();
    if (!manager) return false;
    const wxAuiPaneInfo& info = manager->GetPane(const_cast<CPanelCreatorPaneWnd*>(this));
    return info.IsOk() && info.IsFloating();
}

// Ignored while docked, when wxAUI's layout decides the place. Setting the position alone moves
// nothing; Update does.
void CPanelCreatorPaneWnd::MoveFloatingFrame(POINT point) {
    wxAuiManager* manager = GetManager();
    if (!manager || !IsFloating()) return;
    manager->GetPane(this).FloatingPosition(point.x, point.y);
    manager->Update();
}

void CPanelCreatorPaneWnd::SizeFloatingFrame(POINT point, SIZE size) {
    wxAuiManager* manager = GetManager();
    if (!manager || !IsFloating()) return;
    manager->GetPane(this)
        .FloatingPosition(point.x, point.y)
        .FloatingSize(size.cx + kFrameExtraWidth, size.cy + kFrameExtraHeight);
    manager->Update();
}

// The rectangle is in panel coordinates: with the view scrolled down by 30, an item at y 50 is
// refreshed at window y 20.
void CPanelCreatorPaneWnd::InvalidateItemRect(const RECT& rect) {
    if (!m_created) return;
    const wxPoint at = CalcScrolledPosition(wxPoint(rect.left, rect.top));
    RefreshRect(wxRect(at.x, at.y, rect.Width(), rect.Height()), true);
}

POINT CPanelCreatorPaneWnd::PanelPoint(const wxPoint& client) const {
    return ToPoint(CalcUnscrolledPosition(client));
}

void CPanelCreatorPaneWnd::FitScrollRange() {
    if (!m_created) return;
    const wxSize client = GetClientSize();
    wxSize extent(0, 0);
    for (const auto& item : GetItems()) {
        if (item->IsHidden()) continue;
        const RECT r = item->GetRect();
        // A rectangle may run backwards, so the larger of its two edges counts: left 300 and right
        // 120 reach to 300.
        extent.IncTo(wxSize(std::max(r.left, r.right), std::max(r.top, r.bottom)));
    }
    // Nothing beyond the view: no bars (the virtual size is never below the client size).
    extent.IncTo(client);
    // Setting the virtual size can bring another size event, and OnSize calls this method, so an
    // unchanged extent is left alone.
    if (GetVirtualSize() != extent) SetVirtualSize(extent);
}

void CPanelCreatorPaneWnd::TakeFocus() {
    if (m_created && FindFocus() != this) SetFocus();
}

void CPanelCreatorPaneWnd::CloseAlerts() {
    CloseDesktopAlert();
}

void CPanelCreatorPaneWnd::ShowHelp(UINT context) {
    ShowComponentDialogHelp(context);
}

void CPanelCreatorPaneWnd::ShowContextMenu(const PanelContextMenu& menu, POINT clientPoint) {
    auto module = plat::ui::GetResourceModule();
    wxMenuBar* bar = module ? module->LoadMenuBar(kPanelContextMenu) : nullptr;
    if (!bar) return;
    // Remove hands the submenu to this method, so it survives the deletion of the bar and is
    // deleted at the end. An index past the last menu gives null and no popup.
    wxMenu* sub =
        menu.subMenu < static_cast<int>(bar->GetMenuCount()) ? bar->Remove(static_cast<size_t>(menu.subMenu)) : nullptr;
    delete bar;
    if (!sub) return;
    for (wxMenuItem* item : sub->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        const UINT command = plat::ui::CommandOf(item->GetId());
        // The properties command keeps its state from the resource; the others are set by
        // IsCommandEnabled. The list in menu.disabled is applied afterwards and so has the last
        // word.
        if (command != kCmdPanelItemProperties) item->Enable(IsCommandEnabled(command));
    }
    for (UINT command : menu.disabled)
        if (wxMenuItem* item = sub->FindItem(plat::ui::WxIdOf(command))) item->Enable(false);
    // The conversion treats the point as one on the panel, whatever its name says.
    const wxPoint at = CalcScrolledPosition(wxPoint(clientPoint.x, clientPoint.y));
    if (Runner()) {
        const int chosen = Runner()(*this, *sub, at);
        if (chosen) {
            wxMenuItem* item = sub->FindItem(chosen);
            // A disabled choice is dropped, as a real popup would not offer it.
            if (item && item->IsEnabled()) OnCommand(plat::ui::CommandOf(chosen));
        }
    } else {
        // Returns after the menu has closed, so the submenu can be deleted below. The choice
        // arrives through OnMenu.
        PopupMenu(sub, at);
    }
    delete sub;
}

void CPanelCreatorPaneWnd::OnMenu(wxCommandEvent& event) {
    const UINT command = plat::ui::CommandOf(event.GetId());
    // A command the panel does not take goes on to the frame.
    if (!command || !OnCommand(command)) event.Skip();
}

void CPanelCreatorPaneWnd::OnPaint(wxPaintEvent&) {
    const wxPoint origin = CalcUnscrolledPosition(wxPoint(0, 0));
    // The update box is in window coordinates, the items in the panel's.
    const wxRect box = GetUpdateRegion().GetBox();
    // Scrolled down by 30, an update box of 0,0 to 100,50 marks 0,30 to 100,80 on the panel.
    const RECT marked{box.x + origin.x, box.y + origin.y, box.x + origin.x + box.width, box.y + origin.y + box.height};
    plat::ui::PaintBuffered(*this, [&](plat::DC& dc, SIZE client) {
        // Shifts the drawing so that the panel point at the scroll origin lands in the window's
        // corner. The size passed to Paint grows by the same offset to reach the far visible edge:
        // 400 by 300 scrolled by 30 down is 400 by 330.
        dc.SetViewportOrg(-origin.x, -origin.y);
        Paint(dc, SIZE{client.cx + origin.x, client.cy + origin.y}, &marked);
    });
}

void CPanelCreatorPaneWnd::OnLeftDown(wxMouseEvent& event) {
    const POINT point = PanelPoint(event.GetPosition());
    if (GetSimulationMode() != 0) {
        if (!OnLeftButtonDown(point, event.ControlDown(), nullptr)) event.Skip();
        return;
    }
    CPanelTrackerWndLoop loop(this);
    OnLeftButtonDown(point, event.ControlDown(), &loop);
    // A drag may have ended far from where the event began, so the mouse position is read afresh.
    ShowCursorAt(PanelPoint(ScreenToClient(wxGetMousePosition())));
}

void CPanelCreatorPaneWnd::OnLeftUp(wxMouseEvent& event) {
    if (!OnSimulationMouse(QV_WM_LBUTTONUP, PanelPoint(event.GetPosition()), MouseKeys(event))) event.Skip();
}

void CPanelCreatorPaneWnd::OnRightDown(wxMouseEvent& event) {
    if (!OnRightButtonDown(PanelPoint(event.GetPosition()))) event.Skip();
}

void CPanelCreatorPaneWnd::OnMotion(wxMouseEvent& event) {
    const POINT point = PanelPoint(event.GetPosition());
    // In simulation the controls get the moves and the tracker cursor is not updated.
    if (GetSimulationMode() != 0) {
        if (!OnSimulationMouse(QV_WM_MOUSEMOVE, point, MouseKeys(event))) event.Skip();
        return;
    }
    ShowCursorAt(point);
    event.Skip();
}

void CPanelCreatorPaneWnd::ShowCursorAt(POINT point) {
    const int cursor = GetCursorAt(point);
    // m_cursor starts at -2, so a first answer of -1 also counts as a change. A negative index
    // gives the window its default cursor back.
    if (cursor == m_cursor) return;
    m_cursor = cursor;
    SetCursor(cursor < 0 ? wxNullCursor : wxCursor(TrackerCursor(cursor)));
}

void CPanelCreatorPaneWnd::OnKeyDown(wxKeyEvent& event) {
    if (GetSimulationMode() != 0 && OnSimulationKey(QV_WM_KEYDOWN, VirtualKey(event.GetKeyCode()))) return;
    // The release deletes; the press is kept from the menu's Delete shortcut, which would
    // delete (and ask) a second time.
    if (GetSimulationMode() == 0 && event.GetKeyCode() == WXK_DELETE && HasSelection() && FindFocus() == this) return;
    event.Skip();
}

void CPanelCreatorPaneWnd::OnKeyUp(wxKeyEvent& event) {
    if (GetSimulationMode() != 0) {
        if (!OnSimulationKey(QV_WM_KEYUP, VirtualKey(event.GetKeyCode()))) event.Skip();
        return;
    }
    // The focus test matches the one in OnKeyDown, which held the press back, so one Delete key
    // stroke leads to one deletion.
    if (event.GetKeyCode() == WXK_DELETE && FindFocus() == this && OnDeleteKeyUp()) return;
    event.Skip();
}

void CPanelCreatorPaneWnd::OnSize(wxSizeEvent& event) {
    const wxSize size = GetClientSize();
    // The background item covers the client area, so it gets the new size before the repaint
    // below. Skipping the event lets wxScrolled adjust its bars.
    GetBackground().SetSizeEx(SIZE{size.x, size.y}, false);
    FollowFloatingFrame();
    FitScrollRange();
    Refresh();
    event.Skip();
}

void CPanelCreatorPaneWnd::FollowDocking() {
    // Until the record has its place in wxAUI, wxAUI's own first place is not the user's.
    wxAuiManager* manager = m_recordApplied ? GetManager() : nullptr;
    if (!manager) return;
    const wxAuiPaneInfo& info = manager->GetPane(this);
    if (!info.IsOk()) return;
    const PanelDockState before = GetDockState();
    // Starts as a copy, because ReadPanelDockState leaves some fields untouched.
    PanelDockState state = before;
    ReadPanelDockState(info, *this, state);
    if (state == before) return;
    SetDockState(state);
    // Moving or resizing within the same docking updates just the record; the rest is for a change
    // between docked and floating or to another side.
    if (state.floating == before.floating && state.alignment == before.alignment) return;
    CPanelCreator& background = GetBackground();
    const wxSize size = GetClientSize();
    background.SetSizeEx(SIZE{size.x, size.y}, false);
    // While floating, the position comes from the frame in FollowFloatingFrame instead.
    if (!state.floating) {
        const wxPoint at = GetPosition();
        background.SetPositionEx(POINT{at.x, at.y}, false);
    }
    background.EnableGeometryProperties(state.floating);
    // The grid shows the background's entries enabled or disabled as they are now.
    if (!GetCurrentItem()) ShowItemProperties(&background);
}

void CPanelCreatorPaneWnd::FollowFloatingFrame() {
    if (!IsFloating()) return;
    const wxWindow* frame = wxGetTopLevelParent(this);
    // wxAUI may already call the pane floating while its window still sits in the main frame,
    // whose position must not become the panel's.
    if (!frame || frame == m_owner) return;
    const wxPoint at = frame->GetPosition();
    const POINT position = GetBackground().GetPosition();
    if (position.x != at.x || position.y != at.y) GetBackground().SetPositionEx(POINT{at.x, at.y}, false);
}
