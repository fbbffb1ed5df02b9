/*
 * Shows the net as a drawing and lets its owner edit it with mouse, keys, menu and toolbar.
 * Messages from the network change or replace the model m_net; user actions go through OnCommand
 * or the mouse handlers to the same model, and each then asks for a repaint. The selection is a
 * bare pointer into that model, so it has to be cleared before the object it points to is deleted.
 * A wire is built over several clicks, with m_connect telling that a click may place a wire end
 * and m_drawing that a wire has been started. Edits stay local until the send command serializes
 * the net.
 */
#include "vnet/ui/CVNetDiagramPane.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "platform/gfx/DC.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "platform/ui/PaintPicture.h"
#include "platform/ui/ResourceModule.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "vnet/client/CQuorClientManager.h"
#include "vnet/client/VNetPacket.h"
#include "vnet/ui/CVNetDialogs.h"
#include "vnet/ui/CVNetToolBar.h"

namespace {

constexpr UINT kDisconnectNode = 33025;
constexpr UINT kRemoveMember = 33026;
constexpr UINT kResetMember = 33027;
constexpr UINT kDeleteSegment = 33028;
constexpr UINT kSendNet = 33029;
constexpr UINT kGetNet = 33030;
constexpr UINT kRefreshNet = 33032;
constexpr int kToolBarId = 451;
constexpr COLORREF kBackground = RGB(236, 233, 216);

// One runner shared by all panes. While it is empty, ShowContextMenu uses the normal pop-up.
CVNetDiagramPane::MenuRunner& DiagramMenuRunner() {
    static CVNetDiagramPane::MenuRunner runner;
    return runner;
}

POINT DiagramPoint(const wxPoint& p) {
    return POINT{p.x, p.y};
}

// Replaces the first %1 only, and doesn't search the inserted value again, so a name that contains
// %1 stays as it is. A text without the mark comes back unchanged.
std::wstring FormatText(UINT number, const std::wstring& value) {
    std::wstring text = LoadNumberedText(number);
    const size_t at = text.find(L"%1");
    if (at != std::wstring::npos) text.replace(at, 2, value);
    return text;
}

RECT Grown(RECT r, int by) {
    return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

}  // namespace

void CVNetDiagramPane::SetMenuRunner(MenuRunner runner) {
    DiagramMenuRunner() = std::move(runner);
}

CVNetDiagramPane::CVNetDiagramPane() = default;

CVNetDiagramPane::~CVNetDiagramPane() {
    // wxWidgets doesn't allow a window to be destroyed while it still holds the mouse capture.
    if (HasCapture()) ReleaseMouse();
    m_selection = nullptr;
}

bool CVNetDiagramPane::CreatePane(wxWindow* parent) {
    // wxWANTS_CHARS lets the pane get keys that dialog navigation would otherwise take, and the
    // full repaint on resize redraws the whole diagram.
    if (!wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 500),
                         wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE))
        return false;
    SetName("VNetDiagram");
    // The paint handler fills the whole client area itself; together with the empty erase handler
    // below, this avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_title = FormatText(587, std::wstring());
    m_toolbar = new CVNetToolBar;
    if (!m_toolbar->Create(this, kToolBarId)) return false;
    m_toolbar->SetName(wxString(LoadNumberedText(462)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The spacer takes all free height and so pushes the toolbar to the bottom. The diagram is
    // painted on the pane itself, not in a child window.
    sizer->AddStretchSpacer(1);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    SetSizer(sizer);
    AdjustLayout();

    Bind(wxEVT_PAINT, &CVNetDiagramPane::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_MOTION, &CVNetDiagramPane::OnMouseMove, this);
    Bind(wxEVT_LEFT_DOWN, &CVNetDiagramPane::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CVNetDiagramPane::OnLeftUp, this);
    Bind(wxEVT_RIGHT_UP, &CVNetDiagramPane::OnRightUp, this);
    Bind(wxEVT_KEY_UP, &CVNetDiagramPane::OnKeyUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CVNetDiagramPane::OnCaptureLost, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        AdjustLayout();
    });
    Bind(wxEVT_MENU, &CVNetDiagramPane::OnMenu, this);
    Bind(wxEVT_HELP, [](wxHelpEvent&) { ShowVNetHelp(0x20000 + 0x80FE); });
    m_toolbar->Bind(wxEVT_TOOL, &CVNetDiagramPane::OnMenu, this);
    m_toolbar->Bind(wxEVT_UPDATE_UI, &CVNetDiagramPane::OnUpdateUi, this);
    return true;
}

void CVNetDiagramPane::AdjustLayout() {
    if (m_toolbar) Layout();
}

bool CVNetDiagramPane::IsOwner() const {
    const CQuorClientManager* client = CQuorClientManager::GetInstance();
    return client && client->IsNetOwner();
}

// --- what the network reports -------------------------------------------------------------

bool CVNetDiagramPane::AddMember(const std::wstring& instance) {
    if (!m_net) return false;
    bool added = false;
    // A member that is already known isn't added twice; the call then returns false, but the
    // buttons are still rebuilt.
    if (!m_net->FindMember(instance)) added = m_net->AddMember(new VQVInstance(instance));
    RefreshMemberButtons();
    return added;
}

bool CVNetDiagramPane::RemoveMember(const std::wstring& instance) {
    if (!m_net) return false;
    VQVInstance* member = m_net->FindMember(instance);
    if (!member) {
        RefreshMemberButtons();
        return false;
    }
    // The selection may be the member or one of its nodes. It must be dropped before the delete
    // below, because Select reads the old object's rectangle to repaint its place.
    if (m_selection) {
        bool inside = m_selection == member;
        for (VNode* node : member->Nodes()) inside |= m_selection == node;
        if (inside) Select(nullptr);
    }
    // The net hands the removed member back, and it is deleted here.
    delete m_net->RemoveMember(instance);
    RefreshMemberButtons();
    Refresh();
    return true;
}

bool CVNetDiagramPane::UpdateMemberNodes(const std::wstring& instance, const std::wstring& nodeList) {
    if (!m_net) return false;
    const bool done = m_net->UpdateMemberNodes(instance, nodeList);
    Refresh();
    return done;
}

void CVNetDiagramPane::ClearNet() {
    // Comes before Clear, while the selected object can still be asked for its rectangle.
    Select(nullptr);
    m_drawing = false;
    m_connect = false;
    if (m_net) m_net->Clear();
    Refresh();
}

bool CVNetDiagramPane::LoadNet(size_t length, const BYTE* bytes) {
    bool loaded = false;
    if (length != 0) {
        // The bytes are read into a separate net, so data that can't be read leaves the current
        // net, selection and toolbar untouched.
        auto net = std::make_unique<VNet>();
        try {
            net->SerializeBuffer(bytes, length);
        } catch (const plat::ArchiveException&) {
            return false;
        }
        // The selection points into the old net, which the move below destroys.
        Select(nullptr);
        m_drawing = false;
        m_connect = false;
        m_net = std::move(net);
        loaded = true;
    }
    // Also reached with length 0: the net is then kept and only the buttons are set up again for
    // the current role, owner or member, and the result is false.
    m_toolbar->RemoveAllItems();
    if (IsOwner()) {
        m_toolbar->AddItem(LoadNumberedText(kSendNet), kSendNet);
        m_toolbar->AddItem(LoadNumberedText(kGetNet), kGetNet);
    } else {
        m_toolbar->AddItem(LoadNumberedText(kRefreshNet), kRefreshNet);
    }
    RefreshMemberButtons();
    Select(nullptr);
    Refresh();
    Update();
    return loaded;
}

void CVNetDiagramPane::SetTitle(const std::wstring& title) {
    m_title = title;
    SetLabel(wxString(title));
}

// --- internal operations ------------------------------------------------------------------

RECT CVNetDiagramPane::TrackerRect() const {
    // During a drag this is the moving outline; the object itself keeps its old rectangle until
    // the button is released.
    return m_tracking ? m_trackRect : (m_selection ? m_selection->GetRect() : RECT{});
}

void CVNetDiagramPane::InvalidateRect(RECT r) {
    // The right and bottom edges are included: left 10 and right 20 give a width of 11.
    RefreshRect(wxRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1), false);
}

void CVNetDiagramPane::Select(VObject* object) {
    // Must run before m_tracking is reset, since TrackerRect would otherwise give the object's
    // place and leave the dragged outline on the screen. The margin covers the corner handles,
    // which reach 5 pixels outside.
    if (m_selection) InvalidateRect(Grown(TrackerRect(), 8));
    m_tracking = false;
    m_selection = object;
    if (object) InvalidateRect(Grown(object->GetRect(), 5));
}

bool CVNetDiagramPane::RefreshMemberButtons() {
    if (!m_net) return false;
    std::wstring text;
    // GetJoinedMembers fills both the text and the list; the toolbar is built from the text alone.
    std::vector<VQVInstance*> list;
    m_net->GetJoinedMembers(text, list);
    return m_toolbar->Rebuild(text);
}

void CVNetDiagramPane::PlaceMember(const std::wstring& name) {
    if (!m_net) return;
    m_net->PlaceMember(name);
    Refresh();
}

void CVNetDiagramPane::UnplaceMember(const std::wstring& name, bool ask) {
    if (!m_net) return;
    int which = 0;
    VQVInstance* member = m_net->FindMember(name, which);
    if (!member) return;
    // The question comes only when asked for and when wires hang on the member's nodes. Any answer
    // but Yes leaves everything as it was.
    if (ask && member->HasConnectedNodes() &&
        ::ShowMessageBox(FormatText(591, name), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A selected node of this member is deselected before the net takes the member off the
    // diagram.
    if (m_selection && m_selection != member)
        for (VNode* node : member->Nodes())
            if (m_selection == node) Select(nullptr);
    m_net->UnplaceMember(name);
    Refresh();
}

void CVNetDiagramPane::CancelWire() {
    // The drawing flag changes only if the net really had a pending wire, so Escape at other times
    // does nothing.
    if (m_net && m_net->CancelPendingWire()) {
        m_drawing = !m_drawing;
        Refresh();
    }
}

// Called once for each end of a wire. The first call finds m_drawing false, adds the vertex and
// sets it true; the second adds the last vertex, sets it back to false and finishes the wire. The
// caller must have checked m_net.
void CVNetDiagramPane::AddWireVertex(VVertex* vertex) {
    m_net->AddPendingVertex(vertex);
    const bool ending = m_drawing;
    m_drawing = !m_drawing;
    if (ending) {
        m_net->FinishPendingWire();
        m_connect = false;
    }
}

// --- commands -----------------------------------------------------------------------------

bool CVNetDiagramPane::IsCommandEnabled(UINT command) const {
    if (command >= CVNetToolBar::kFirstMemberCommand && command <= CVNetToolBar::kLastMemberCommand) return IsOwner();
    return true;
}

// Returns true for each command of the pane, even when nothing could be done, for example with no
// fitting selection. Only false lets OnMenu pass the event on.
bool CVNetDiagramPane::OnCommand(UINT command) {
    auto* member = dynamic_cast<VQVInstance*>(m_selection);
    if (command >= CVNetToolBar::kFirstMemberCommand && command <= CVNetToolBar::kLastMemberCommand) {
        if (!IsOwner()) return true;
        // The button's text is the member's name; a command without a button text is ignored.
        const std::wstring name = m_toolbar->GetButtonText(command);
        if (!name.empty()) {
            PlaceMember(name);
            RefreshMemberButtons();
        }
        return true;
    }
    switch (command) {
        case kDisconnectNode:
            if (member && m_net && member->GetHoverNode()) {
                m_net->DisconnectNode(member->GetHoverNode());
                Refresh();
            }
            return true;
        case kRemoveMember:
            if (member) {
                // The name is copied first, since it is still needed after the selection is
                // cleared and the member unplaced.
                const std::wstring name = member->GetName();
                Select(nullptr);
                UnplaceMember(name, true);
                RefreshMemberButtons();
            }
            return true;
        case kResetMember:
            if (member && m_net) {
                const std::wstring name = member->GetName();
                // Resetting unplaces the member without a question and places it again. The saved
                // rectangle puts it back where it was, and the member is looked up anew instead of
                // using the old pointer.
                const RECT rect = member->GetRect();
                Select(nullptr);
                UnplaceMember(name, false);
                PlaceMember(name);
                if (VQVInstance* placed = m_net->FindMember(name)) placed->SetRect(rect);
                RefreshMemberButtons();
                Refresh();
            }
            return true;
        case kDeleteSegment:
            if (auto* segment = dynamic_cast<VSegment*>(m_selection); segment && m_net) {
                // The local pointer still names the segment after the selection is cleared, which
                // must happen before the segment is removed.
                Select(nullptr);
                m_net->RemoveSegment(segment);
                Refresh();
            }
            return true;
        case kSendNet:
            if (m_net) {
                if (CQuorClientManager* client = CQuorClientManager::GetInstance()) {
                    // The whole net is sent, not just the changes.
                    const std::vector<std::uint8_t> bytes = m_net->SerializeBuffer();
                    client->SendPacket(vnet::msgDiagram, static_cast<DWORD>(bytes.size()), bytes.data());
                }
            }
            return true;
        // The owner's and the member's command send the same request; they differ only in their
        // toolbar text.
        case kGetNet:
        case kRefreshNet:
            if (CQuorClientManager* client = CQuorClientManager::GetInstance()) client->SendNetRequest();
            return true;
        default:
            return false;
    }
}

void CVNetDiagramPane::OnMenu(wxCommandEvent& event) {
    const UINT command = plat::ui::CommandOf(event.GetId());
    if (!command || !OnCommand(command)) event.Skip();
}

void CVNetDiagramPane::OnUpdateUi(wxUpdateUIEvent& event) {
    const UINT command = plat::ui::CommandOf(event.GetId());
    if (command) event.Enable(IsCommandEnabled(command));
}

// --- painting and the mouse ---------------------------------------------------------------

void CVNetDiagramPane::OnPaint(wxPaintEvent&) {
    plat::ui::PaintBuffered(*this, [this](plat::DC& dc, SIZE client) {
        dc.SetBkColor(kBackground);
        dc.FillSolidRect(RECT{0, 0, client.cx, client.cy}, kBackground);
        if (m_net) m_net->Draw(dc);
        if (m_selection) {
            // Drawn after the net, so that the frame lies on top of it.
            const RECT r = TrackerRect();
            const plat::Pen dotted(plat::PS_DOT, 1, RGB(0, 0, 0));
            const plat::Pen* oldPen = dc.SelectObject(&dotted);
            const plat::Brush* oldBrush = dc.SelectObject(&plat::Brush::NullBrush());
            // For a rectangle from 100,100 to 200,150 the frame is drawn from 99,99 to 201,151,
            // and the top left handle covers 95,95 to 100,100.
            dc.Rectangle(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
            // Outside handles at the corners.
            for (const POINT p : {POINT{r.left - 5, r.top - 5}, POINT{r.right, r.top - 5}, POINT{r.left - 5, r.bottom},
                                  POINT{r.right, r.bottom}})
                dc.FillSolidRect(RECT{p.x, p.y, p.x + 5, p.y + 5}, RGB(0, 0, 0));
            // The old brush and pen go back before the dotted pen is destroyed at the end of the
            // block.
            dc.SelectObject(oldBrush);
            dc.SelectObject(oldPen);
        }
    });
}

void CVNetDiagramPane::OnMouseMove(wxMouseEvent& event) {
    const POINT point = DiagramPoint(event.GetPosition());
    if (m_tracking && event.LeftIsDown()) {
        // The offset is counted from the start of the drag and added to the object's unchanged
        // rectangle, so steps don't add up. A start at 50,50 and a mouse at 60,45 move the outline
        // by 10 and -5.
        const LONG dx = point.x - m_trackStart.x, dy = point.y - m_trackStart.y;
        const RECT from = m_selection ? m_selection->GetRect() : RECT{};
        // Both the old and the new place are repainted, or the old outline would stay visible.
        InvalidateRect(Grown(m_trackRect, 8));
        m_trackRect = RECT{from.left + dx, from.top + dy, from.right + dx, from.bottom + dy};
        InvalidateRect(Grown(m_trackRect, 8));
    } else if (IsOwner() && m_net) {
        // The flag changes only over a member. Once set over a node, it stays set while the mouse
        // crosses empty space, so the wire can end on a vertex or a segment.
        if (auto* member = dynamic_cast<VQVInstance*>(m_net->HitTest(point)))
            m_connect = member->GetHoverNode() != nullptr;
    }
    event.Skip();
}

void CVNetDiagramPane::OnLeftDown(wxMouseEvent& event) {
    // Takes the keyboard focus, so that Escape and Delete reach OnKeyUp.
    SetFocus();
    if (!IsOwner() || !m_net) {
        event.Skip();
        return;
    }
    const POINT point = DiagramPoint(event.GetPosition());
    VObject* hit = m_net->HitTest(point);
    if (hit) {
        Select(hit);
        if (m_connect) {
            // The class name decides which static cast is valid.
            const std::wstring kind = hit->GetClassName();
            if (kind == L"VQVInstance") {
                VNode* node = static_cast<VQVInstance*>(hit)->GetHoverNode();
                // A node that already has a wire can't start or end another.
                if (node && !node->IsConnected()) AddWireVertex(node->ConnectVertex());
            } else if (kind == L"VVertex") {
                auto* vertex = static_cast<VVertex*>(hit);
                // A wire that meets an existing vertex turns it into a junction.
                vertex->SetType(VVertex::junction);
                AddWireVertex(vertex);
            } else if (kind == L"VSegment") {
                // The segment is split at a new junction, which becomes the wire's end; if no
                // junction comes back, nothing is added.
                if (VVertex* junction = m_net->SplitSegmentAt(static_cast<VSegment*>(hit))) AddWireVertex(junction);
            }
        }
    } else {
        Select(nullptr);
        // A click on empty space while drawing adds a bend and leaves the wire open.
        if (m_drawing) m_net->AddPendingVertex(new VVertex(point, VVertex::bend));
    }
    if (m_selection) {
        m_tracking = true;
        m_trackStart = point;
        m_trackRect = m_selection->GetRect();
        // Keeps the mouse events coming when the drag leaves the pane.
        CaptureMouse();
    }
    Refresh();
}

void CVNetDiagramPane::OnLeftUp(wxMouseEvent& event) {
    if (HasCapture()) ReleaseMouse();
    if (m_tracking && m_selection) {
        const RECT moved = m_trackRect;
        const RECT was = m_selection->GetRect();
        // A click that did not move leaves the object where it is.
        if (moved.left != was.left || moved.top != was.top) m_selection->SetRect(moved);
    }
    m_tracking = false;
    Refresh();
    event.Skip();
}

void CVNetDiagramPane::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // The drag is given up without moving the object. wxWidgets expects this handler in a window
    // that captures the mouse.
    m_tracking = false;
}

void CVNetDiagramPane::OnRightUp(wxMouseEvent& event) {
    if (!m_net) return;
    const POINT point = DiagramPoint(event.GetPosition());
    // Menu positions: 0 for a member with a connected node under the mouse, 1 for a member
    // otherwise, 2 for a segment, 3 for empty space, 4 for anyone who isn't the owner. Other
    // objects, such as a vertex, keep -1 and show no menu.
    int subMenu = -1;
    if (!IsOwner()) {
        subMenu = 4;
    } else {
        VObject* hit = m_net->HitTest(point);
        const std::wstring kind = hit ? hit->GetClassName() : std::wstring();
        if (hit) Select(hit);
        if (kind == L"VQVInstance") {
            VNode* node = static_cast<VQVInstance*>(hit)->GetHoverNode();
            subMenu = node && node->IsConnected() ? 0 : 1;
        } else if (kind == L"VSegment") {
            subMenu = 2;
        } else if (!hit) {
            Select(nullptr);
            subMenu = 3;
        }
    }
    Refresh();
    if (subMenu >= 0) ShowContextMenu(subMenu, event.GetPosition());
}

void CVNetDiagramPane::ShowContextMenu(int subMenu, const wxPoint& at) {
    auto module = plat::ui::GetResourceModule();
    wxMenuBar* bar = module ? module->LoadMenuBar(kContextMenu) : nullptr;
    if (!bar) return;
    // Remove takes the menu out of the bar and passes its ownership to this method, so the bar can
    // go at once. A position outside the bar shows nothing.
    wxMenu* sub = subMenu < static_cast<int>(bar->GetMenuCount()) ? bar->Remove(static_cast<size_t>(subMenu)) : nullptr;
    delete bar;
    if (!sub) return;
    if (DiagramMenuRunner()) {
        // The runner's choice goes straight to OnCommand; a choice in the pop-up arrives through
        // OnMenu.
        const int chosen = DiagramMenuRunner()(subMenu, *sub);
        if (chosen) OnCommand(plat::ui::CommandOf(chosen));
    } else {
        PopupMenu(sub, at);
    }
    delete sub;
}

void CVNetDiagramPane::OnKeyUp(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        CancelWire();
    } else if (event.GetKeyCode() == WXK_DELETE) {
        // OnCommand removes something only if a member is selected, so Delete does nothing on a
        // selected segment.
        OnCommand(kRemoveMember);
    } else {
        event.Skip();
    }
}
