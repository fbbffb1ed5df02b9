#include "model/ui/CQVSyntaxCombobox.h"

#include <wx/settings.h>

#include <algorithm>

#include "model/ui/CQVSyntaxControl.h"
#include "platform/ui/WindowTools.h"
#include "support/ui/CMenuDDown.h"
#include "support/ui/ScintillaMessages.h"

using namespace sci;

CQVSyntaxCombobox::CQVSyntaxCombobox() = default;
CQVSyntaxCombobox::~CQVSyntaxCombobox() = default;

int CQVSyntaxCombobox::WholeLineHeight(int d, int height) {
    if (d == 0) return height;
    const int n = (d / 2 + height - 7) / d;
    return std::max(d * n, d) + 7;
}

bool CQVSyntaxCombobox::Create(wxWindow* parent, int id, bool visible, const wxRect& r, CQVSyntaxControl* editor,
                               CMenuDDown* button) {
    if (!visible) Hide();
    if (!wxWindow::Create(parent, id, r.GetPosition(), r.GetSize(), wxCLIP_CHILDREN | wxBORDER_NONE)) return false;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_editor = editor ? editor : new CQVSyntaxControl;
    m_button = button ? button : new CMenuDDown;
    // The editor is visible inside the combo; the combo's own visibility decides.
    m_editor->CreateExpressionEditor(this, kEditorId, nullptr, true);
    m_buttonSize = static_cast<int>(m_editor->SendEditor(SCI_TEXTHEIGHT, 0));
    if (m_buttonSize == 0)
        m_buttonSize =
            static_cast<int>(m_editor->SendEditor(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<wxIntPtr>(" ")));
    const int d = m_buttonSize, W = r.width, H = r.height;
    m_editor->SetSize(0, 0, W - d - 7, H);
    const wxRect square(W - d - 7, 0, d + 7, d + 7);
    if (m_button->GetHandle()) {
        if (m_button->GetParent() != this) m_button->Reparent(this);
        m_button->SetSize(square);
    } else {
        m_button->Create(this, kButtonId, 0, square);
    }
    SetSize(r.x, r.y, W, WholeLineHeight(d, H));
    Layout(r.GetSize(), false);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        Layout(event.GetSize(), true);
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { FocusEditor(); });
    m_editor->Bind(wxEVT_KEY_DOWN, &CQVSyntaxCombobox::OnEditorKey, this);
    // Keys the editor hands up, and keys of the combo itself, go on to the parent.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& key) {
        if (key.GetKeyCode() == WXK_WINDOWS_MENU)
            m_button->DropDown();
        else if (!ForwardNavigationKey(GetParent(), key))
            key.Skip();
    });
    return true;
}

bool CQVSyntaxCombobox::CreateOver(wxWindow* parent, int id, bool visible, wxWindow* placeholder,
                                   CQVSyntaxControl* editor, CMenuDDown* button) {
    if (!placeholder) return false;
    if (!Create(parent, id, visible, plat::ui::PlaceholderRect(*placeholder), editor, button)) return false;
    plat::ui::TakePlaceholderPlace(*this, *placeholder);
    placeholder->Disable();
    return true;
}

void CQVSyntaxCombobox::Layout(const wxSize& client, bool repaint) {
    const int d = m_buttonSize;
    if (m_editor && m_editor->GetHandle()) m_editor->SetSize(0, 0, client.x - d - 7, client.y);
    if (m_button && m_button->GetHandle()) m_button->SetSize(client.x - d - 7, 0, d + 7, d + 7);
    if (repaint) {
        Refresh();
        Update();
    }
}

void CQVSyntaxCombobox::OnEditorKey(wxKeyEvent& key) {
    // The editor's own rules come first.
    if (m_editor->PreTranslateKey(key)) return;
    wxWindow* parent = GetParent();
    switch (key.GetKeyCode()) {
        case WXK_TAB:
            if (m_tabStop) break;
            ForwardKey(parent, key);
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            SendDialogCommand(parent, IDOK);
            return;
        case WXK_UP:
        case WXK_DOWN:
            ForwardKey(parent, key);
            return;
        case WXK_WINDOWS_MENU:
            m_button->DropDown();
            return;
        default:
            break;
    }
    key.Skip();
}

void CQVSyntaxCombobox::SetText(const std::wstring& text) {
    if (m_editor) m_editor->SetText(text);
}

std::wstring CQVSyntaxCombobox::GetText() const {
    return m_editor ? m_editor->GetText() : std::wstring();
}

void CQVSyntaxCombobox::FocusEditor() {
    if (m_editor && m_editor->GetHandle()) m_editor->SetFocus();
}

bool CQVSyntaxCombobox::Enable(bool enable) {
    if (m_editor) m_editor->Enable(enable);
    if (m_button) m_button->Enable(enable);
    const bool changed = wxWindow::Enable(enable);
    Refresh();
    Update();
    return changed;
}
