#include "support/ui/CWndMenu.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/settings.h>

#include "platform/ui/WindowTools.h"
#include "support/ui/CChildDialog.h"
#include "support/ui/CSyntaxControl.h"
#include "support/ui/DialogKeys.h"

wxRect ClampRectToWorkArea(const wxRect& rect, const wxRect& area) {
    wxRect r = rect;
    if (r.GetLeft() < area.GetLeft())
        r.x = area.x;
    else if (r.GetRight() > area.GetRight())
        r.x -= r.GetRight() - area.GetRight();
    if (r.GetTop() < area.GetTop())
        r.y = area.y;
    else if (r.GetBottom() > area.GetBottom())
        r.y -= r.GetBottom() - area.GetBottom();
    if (r.GetRight() > area.GetRight()) r.SetRight(area.GetRight());
    if (r.GetBottom() > area.GetBottom()) r.SetBottom(area.GetBottom());
    return r;
}

// Presses of the mouse in another of the program's windows close the open pop-up: without a
// window manager a click activates nothing, so the activation alone would miss them.
class CWndMenu::OutsideClickFilter : public wxEventFilter {
public:
    explicit OutsideClickFilter(CWndMenu& popup) : m_popup(popup) { wxEvtHandler::AddFilter(this); }
    ~OutsideClickFilter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override { return m_popup.FilterEvent(event); }

private:
    CWndMenu& m_popup;
};

CWndMenu::CWndMenu() = default;

CWndMenu::~CWndMenu() {
    delete m_filter;
    delete m_capture;
}

bool CWndMenu::Create(wxWindow* parent, int commandId, const wxRect& rect, bool resizable) {
    if (m_created) return true;
    m_rect = rect;
    m_resizable = resizable;
    long style = wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN | wxTAB_TRAVERSAL;
    style |= resizable ? wxRESIZE_BORDER : wxBORDER_SIMPLE;
    if (!wxFrame::Create(parent, wxID_ANY, wxString(), rect.GetPosition(), rect.GetSize(), style)) return false;
    m_created = true;
    m_commandId = commandId;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_capture = new plat::ui::MouseCapture(*this, [this] { m_dragging = false; });
    Bind(wxEVT_SIZE, &CWndMenu::OnSizeEvent, this);
    Bind(wxEVT_ACTIVATE, &CWndMenu::OnActivateEvent, this);
    Bind(wxEVT_CHAR_HOOK, &CWndMenu::OnCharHook, this);
    Bind(wxEVT_LEFT_DOWN, &CWndMenu::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CWndMenu::OnMouse, this);
    Bind(wxEVT_MOTION, &CWndMenu::OnMouse, this);
    // IDOK and IDCANCEL, also those an embedded dialog posts.
    BindDialogCommands(
        *this, [this] { OnOK(); }, [this] { OnCancel(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (event.CanVeto()) {
            event.Veto();
            Close(kResultCancel);
        } else {
            event.Skip();
        }
    });
    CreateContent(wxRect(GetClientSize()));
    m_contentCreated = true;
    return true;
}

bool CWndMenu::CreateWithChild(wxWindow* parent, int commandId, UINT templateId, wxWindow* child, bool resizable) {
    if (m_child) return false;
    if (!Create(parent, commandId, wxRect(0, 0, 256, 256), resizable)) return false;
    if (!child) child = CreateChildDialog(templateId);
    auto* dialog = dynamic_cast<CChildDialog*>(child);
    if (!child->GetHandle()) {
        if (!dialog) return false;
        dialog->popup = false;
        if (!dialog->CreateFromTemplate(this)) {
            delete dialog;
            return false;
        }
    } else if (child->GetParent() != this) {
        child->Reparent(this);
    }
    m_child = child;
    wxSize size = child->GetSize();
    const wxSize best = child->GetBestSize();
    if (size.x < best.x || size.y < best.y) size.IncTo(best);
    child->SetSize(size);
    ClampToMonitor(wxRect(child->GetScreenPosition(), size));
    child->Move(0, 0);
    child->Show();
    return true;
}

bool CWndMenu::Recreate(wxWindow* parent, int commandId, bool resizable) {
    return Create(parent, commandId, m_rect, resizable);
}

void CWndMenu::ShowAt(const wxPoint& point) {
    MoveTo(point);
    Show();
}

void CWndMenu::MoveTo(const wxPoint& point) {
    ClampToMonitor(wxRect(point, m_rect.GetSize()));
}

void CWndMenu::ClampToMonitor(const wxRect& rect) {
    if (!m_created) return;
    wxRect placed = rect;
    if (m_keepOnMonitor) {
        int index = wxDisplay::GetFromPoint(rect.GetPosition() + rect.GetSize() / 2);
        if (index == wxNOT_FOUND) index = wxDisplay::GetFromPoint(rect.GetPosition());
        if (index == wxNOT_FOUND) index = 0;
        placed = ClampRectToWorkArea(rect, wxDisplay(static_cast<unsigned>(index)).GetClientArea());
    }
    SetSize(placed);
    m_rect = rect;
}

void CWndMenu::Show() {
    if (!m_created) return;
    wxFrame::Show(true);
    Raise();
    SetFocus();
    m_result = kResultOpen;
    m_open = true;
    if (!m_filter) m_filter = new OutsideClickFilter(*this);
    FocusContent();
}

void CWndMenu::Close(int result) {
    m_result = result;
    if (m_created) wxFrame::Show(false);
    delete m_filter;
    m_filter = nullptr;
    if (!m_open) return;
    m_open = false;
    if (m_callback) m_callback(this, result, m_user);
    OnClosed(result);
}

void CWndMenu::OnClosed(int result) {
    if (m_commandId != 0 && GetParent()) PostCommand(GetParent(), m_commandId);
}

void CWndMenu::SetMinSize(int width, int height) {
    m_min = wxSize(width, height);
    SetSizeHints(ClientToWindowSize(m_min), m_max.x > 0 || m_max.y > 0 ? ClientToWindowSize(m_max) : wxDefaultSize);
}

void CWndMenu::SetMaxSize(int width, int height) {
    m_max = wxSize(width, height);
    SetMinSize(m_min.x, m_min.y);
}

wxSize CWndMenu::ClampClientSize(wxSize size) const {
    size.x = std::max(size.x, m_min.x);
    size.y = std::max(size.y, m_min.y);
    if (m_max.x > 0) size.x = std::min(size.x, m_max.x);
    if (m_max.y > 0) size.y = std::min(size.y, m_max.y);
    return size;
}

void CWndMenu::OnSizeEvent(wxSizeEvent& event) {
    event.Skip();
    if (!m_contentCreated) return;
    const wxRect client(ClampClientSize(GetClientSize()));
    if (m_child) m_child->SetSize(client.GetSize());
    LayoutContent(client);
}

bool CWndMenu::Owns(const wxWindow* window) const {
    for (const wxWindow* w = window; w; w = w->GetParent())
        if (w == this) return true;
    return false;
}

void CWndMenu::OnActivateEvent(wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive() || !m_open || m_result != kResultOpen) return;
    // A modal dialog opened from inside the pop-up disables it: the pop-up stays open.
    if (!IsEnabled()) return;
    CallAfter([this] {
        if (m_open && m_result == kResultOpen && IsEnabled() && !IsActive()) Close(kResultLostActivation);
    });
}

int CWndMenu::FilterEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (!m_open || (type != wxEVT_LEFT_DOWN && type != wxEVT_RIGHT_DOWN && type != wxEVT_MIDDLE_DOWN))
        return wxEventFilter::Event_Skip;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!window || Owns(window) || !IsEnabled()) return wxEventFilter::Event_Skip;
    // Windows of a modal dialog opened from the pop-up do not close it either.
    for (wxWindow* w = wxGetTopLevelParent(window); w; w = w->GetParent())
        if (w == this) return wxEventFilter::Event_Skip;
    CallAfter([this] {
        if (m_open) Close(kResultLostActivation);
    });
    return wxEventFilter::Event_Skip;
}

void CWndMenu::OnCharHook(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (code != WXK_RETURN && code != WXK_NUMPAD_ENTER && code != WXK_ESCAPE && code != WXK_CANCEL) {
        event.Skip();
        return;
    }
    // An editor's own keyboard rules come first, as they would before the pop-up's.
    if (auto* editor = dynamic_cast<CSyntaxControl*>(wxWindow::FindFocus()); editor && Owns(editor))
        if (editor->PreTranslateKey(event)) return;
    SendDialogCommand(this, code == WXK_ESCAPE || code == WXK_CANCEL ? IDCANCEL : IDOK);
}

void CWndMenu::OnMouse(wxMouseEvent& event) {
    event.Skip();
    const wxPoint screen = ClientToScreen(event.GetPosition());
    if (event.LeftDown()) {
        if (m_dragging) {
            m_dragging = false;
            m_capture->Release();
        }
        if (!m_draggable) return;
        m_dragging = true;
        m_lastDrag = screen;
        m_capture->Capture();
        SetCursor(wxCursor(wxCURSOR_SIZING));
    } else if (event.LeftUp() && m_dragging) {
        m_dragging = false;
        SetCursor(wxCursor(wxCURSOR_ARROW));
        m_capture->Release();
    } else if (event.Dragging() && m_dragging) {
        const wxPoint delta = screen - m_lastDrag;
        m_lastDrag = screen;
        Move(GetPosition() + delta);
    }
}
