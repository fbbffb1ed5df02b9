/*
 * Implements a drop-down arrow button with hover and press tracking, and a variant that opens a
 * window hosting a dialog. OnMouse turns a press and release into DropDown, which either posts the
 * command to the parent or calls the virtual ShowDropDown. The base version shows a menu filled by
 * FillMenu and hands the choice to OnMenuItem; CDlgDDown uses FillMenu to copy linked texts into
 * its dialog and OnPopupClosed to copy them back.
 */
#include "support/ui/CMenuDDown.h"

#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/textentry.h>
#include <wx/utils.h>

#include "platform/ui/WindowTools.h"
#include "support/ui/CSyntaxControl.h"
#include "support/ui/CWndMenu.h"
#include "support/ui/DialogKeys.h"

CMenuDDown::CMenuDDown() = default;
// Defined here, where MouseCapture is a complete type, because the header only declares it and the
// unique_ptr member needs the full type to delete it.
CMenuDDown::~CMenuDDown() = default;

bool CMenuDDown::Create(wxWindow* parent, int id, long style, const wxRect& rect) {
    m_commandId = id;
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), style | wxCLIP_CHILDREN | wxBORDER_NONE))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The callback clears the hover, press and capture flags together and repaints only if the
    // look changes.
    m_capture = std::make_unique<plat::ui::MouseCapture>(*this, [this] {
        m_captured = false;
        if (m_hot || m_pressed) {
            m_hot = m_pressed = false;
            Refresh();
        }
    });
    Bind(wxEVT_PAINT, &CMenuDDown::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Refresh();
        event.Skip();
    });
    Bind(wxEVT_MOTION, &CMenuDDown::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &CMenuDDown::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &CMenuDDown::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CMenuDDown::OnMouse, this);
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        const wxPoint p = event.GetPosition();
        ShowDropDown(this, p.x, p.y);
    });
    return true;
}

bool CMenuDDown::Enable(bool enable) {
    // Keeps the button's own setting, which painting and mouse handling read instead of asking wx.
    m_enabled = enable;
    const bool changed = wxWindow::Enable(enable);
    Refresh();
    Update();
    return changed;
}

wxPoint CMenuDDown::BottomLeft() const {
    const wxRect r = GetScreenRect();
    return wxPoint(r.x, r.y + r.height);
}

void CMenuDDown::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    int flags = 0;
    if (m_pressed) flags |= wxCONTROL_PRESSED;
    if (!m_enabled) flags |= wxCONTROL_DISABLED;
    if (m_hot) flags |= wxCONTROL_CURRENT;
    dc.SetBackground(GetParent() ? GetParent()->GetBackgroundColour() : *wxWHITE);
    dc.Clear();
    wxRendererNative::Get().DrawComboBoxDropButton(this, dc, wxRect(GetClientSize()), flags);
}

// Holding the capture while hovering lets the button see the pointer move off it, which ends the
// hover. A press sets m_pressed, and the release opens the drop-down only if that flag is still
// set.
void CMenuDDown::OnMouse(wxMouseEvent& event) {
    event.Skip();
    const bool wasHot = m_hot;
    if (event.Moving() || event.Dragging()) {
        const bool over = GetScreenRect().Contains(wxGetMousePosition()) && IsShownOnScreen();
        if (over) {
            if (!m_captured) {
                m_captured = true;
                m_capture->Capture();
            }
            m_hot = true;
        } else {
            if (m_captured) {
                m_captured = false;
                m_capture->Release();
            }
            m_hot = false;
        }
        if (m_hot != wasHot) {
            // Leaving while holding the button cancels the press.
            m_pressed = false;
            Refresh();
        }
    } else if ((event.LeftDown() || event.LeftDClick()) && m_enabled) {
        m_pressed = true;
        Refresh();
    } else if (event.LeftUp() && m_enabled) {
        const bool wasPressed = m_pressed;
        m_pressed = false;
        Refresh();
        if (wasPressed) DropDown();
    }
}

void CMenuDDown::DropDown() {
    // The hot-tracking capture ends before a menu or pop-up takes the mouse.
    if (m_captured) {
        m_captured = false;
        m_capture->Release();
    }
    if (m_hot) {
        m_hot = false;
        Refresh();
    }
    // A command id of 0 cannot be posted, so such a button opens its own drop-down even when set
    // to notify.
    if (m_notifyParent && GetParent() && m_commandId != 0) {
        PostCommand(GetParent(), m_commandId, this);
        return;
    }
    const wxPoint p = BottomLeft();
    ShowDropDown(this, p.x, p.y);
}

void CMenuDDown::ShowDropDown(wxWindow*, int x, int y) {
    if (x == -1 && y == -1) {
        const wxPoint cursor = wxGetMousePosition();
        x = cursor.x;
        y = cursor.y;
    }
    // Each opening starts with an empty menu, so FillMenu must add every item again; returning
    // false there cancels the opening.
    m_menu = std::make_unique<wxMenu>();
    if (!FillMenu()) return;
    const int chosen = GetPopupMenuSelectionFromUser(*m_menu, ScreenToClient(BottomLeft()));
    if (chosen == wxID_NONE) return;
    const wxMenuItem* item = m_menu->FindItem(chosen);
    // The label is passed without mnemonic and accelerator marks.
    OnMenuItem(chosen, item ? item->GetItemLabelText().ToStdWstring() : std::wstring());
}

// The control must not be null. The casts go from the most specific kind to the plain label;
// wxTextEntry is a mix-in outside the wxWindow hierarchy, hence the dynamic_cast.
std::wstring GetControlText(wxWindow* control) {
    if (auto* editor = dynamic_cast<CSyntaxControl*>(control)) return editor->GetText();
    if (auto* entry = dynamic_cast<wxTextEntry*>(control)) return entry->GetValue().ToStdWstring();
    return control->GetLabel().ToStdWstring();
}

// Tests the kinds in the same order as GetControlText. For text entries, ChangeValue sets the text
// without sending a text-changed event.
void SetControlText(wxWindow* control, const std::wstring& text) {
    if (auto* editor = dynamic_cast<CSyntaxControl*>(control))
        editor->SetText(text);
    else if (auto* entry = dynamic_cast<wxTextEntry*>(control))
        entry->ChangeValue(text);
    else
        control->SetLabel(text);
}

CDlgDDown::CDlgDDown() : m_popup(new CWndMenu), m_popupAlive(m_popup) {}

CDlgDDown::~CDlgDDown() {
    // The weak reference is null once the owner has destroyed the pop-up, and m_popup then
    // dangles. Otherwise a created window goes through Destroy, while an object that never got a
    // window is deleted directly.
    if (!m_popupAlive) return;
    if (m_popup->IsCreated())
        m_popup->Destroy();
    else
        delete m_popup;
}

bool CDlgDDown::Create(wxWindow* parent, int buttonId, long style, const wxRect& rect, UINT templateId, wxWindow* child,
                       bool resizable) {
    if (!CMenuDDown::Create(parent, buttonId, style, rect)) return false;
    // The pop-up's parent is the button's owner, not the button. A failure here returns false with
    // the button window already in place.
    if (!m_popup->CreateWithChild(parent, buttonId, templateId, child, resizable)) return false;
    m_popup->SetCloseCallback([this](CWndMenu*, int result, void*) { OnPopupClosed(result); }, nullptr);
    return true;
}

bool CDlgDDown::CreateNextTo(wxWindow* parent, int buttonId, long style, wxWindow* edit, UINT templateId,
                             wxWindow* child, bool resizable) {
    if (!edit) return false;
    const wxRect r = plat::ui::PlaceholderRect(*edit);
    // An edit at (10, 20) sized 100 by 22 gives a 22 pixel square at x = 10 + 100 - 22 = 88, and
    // the edit shrinks to 78. The edit is resized only after creation succeeds.
    const wxRect square(r.x + r.width - r.height, r.y, r.height, r.height);
    if (!Create(parent, buttonId, style, square, templateId, child, resizable)) return false;
    MoveAfterInTabOrder(edit);
    edit->SetSize(r.x, r.y, r.width - square.width, r.height);
    m_linkedEdit = edit;
    return true;
}

// Centres the pop-up under the edit and button together, ignoring the position passed in. With the
// left edge at 100, the right at 280 and a 120 pixel pop-up, x = 100 + (180 - 120) / 2 = 130. A
// wider pop-up sticks out on both sides.
void CDlgDDown::ShowDropDown(wxWindow*, int, int) {
    const wxRect b = GetScreenRect();
    const wxRect p = m_popup->GetRect();
    const int left = m_linkedEdit ? m_linkedEdit->GetScreenRect().x : b.x;
    const int x = left + (b.x + b.width - left - p.width) / 2;
    const int y = b.y + b.height;
    FillMenu();
    m_popup->ShowAt(wxPoint(x, y));
}

// Links hold raw pointers, so the owner's strings must outlive their use here and in
// OnPopupClosed. An id of -1 or a control not found is skipped.
bool CDlgDDown::FillMenu() {
    wxWindow* dialog = m_popup->GetChild();
    for (const Link& link : m_links) {
        if (link.controlId == -1 || !dialog) continue;
        if (wxWindow* control = dialog->FindWindow(link.controlId)) SetControlText(control, *link.text);
    }
    return true;
}

void CDlgDDown::OnPopupClosed(int result) {
    // Cancelling leaves the owner's texts as they were; any other result copies the controls back,
    // in the order the links were added.
    if (result == CWndMenu::kResultCancel) return;
    wxWindow* dialog = m_popup->GetChild();
    for (const Link& link : m_links) {
        if (link.controlId == -1 || !dialog) continue;
        if (wxWindow* control = dialog->FindWindow(link.controlId)) *link.text = GetControlText(control);
    }
}
