#include "controls/framework/ui/PageWidgets.h"

#include "platform/com/ComError.h"

namespace pagewidgets {
namespace {
// The controls' "invalid property value" run-time error.
constexpr HRESULT kInvalidPropertyValue = static_cast<HRESULT>(0x800A017Cu);
}  // namespace

wxDEFINE_EVENT(EVT_VALUE_CHANGED, wxCommandEvent);

void SendValueChanged(wxWindow* widget) {
    wxCommandEvent changed(EVT_VALUE_CHANGED, widget->GetId());
    changed.SetEventObject(widget);
    widget->ProcessWindowEvent(changed);
}

OptionButton::OptionButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                           const wxSize& size, long style)
    : wxRadioButton(parent, id, label, pos, size, style) {}

bool OptionButton::TryBefore(wxEvent& event) {
    if (event.GetEventType() == wxEVT_RADIOBUTTON && event.GetEventObject() == this) SendValueChanged(this);
    return wxRadioButton::TryBefore(event);
}

ScrollBar::ScrollBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style, int min,
                     int max)
    : wxScrollBar(parent, id, pos, size, style), m_min(min), m_max(max), m_value(min) {
    SetScrollbar(0, 1, max - min + 1, 10);
    Bind(wxEVT_SCROLL_CHANGED, &ScrollBar::OnScroll, this);
    Bind(wxEVT_SCROLL_THUMBTRACK, &ScrollBar::OnScroll, this);
    Bind(wxEVT_SCROLL_LINEUP, &ScrollBar::OnScroll, this);
    Bind(wxEVT_SCROLL_LINEDOWN, &ScrollBar::OnScroll, this);
    Bind(wxEVT_SCROLL_PAGEUP, &ScrollBar::OnScroll, this);
    Bind(wxEVT_SCROLL_PAGEDOWN, &ScrollBar::OnScroll, this);
    Bind(wxEVT_SCROLL_TOP, &ScrollBar::OnScroll, this);
    Bind(wxEVT_SCROLL_BOTTOM, &ScrollBar::OnScroll, this);
}

void ScrollBar::SetValue(int value) {
    if (value < m_min || value > m_max) plat::ComIssueError(kInvalidPropertyValue);
    if (value == m_value) return;
    m_value = value;
    SetThumbPosition(value - m_min);
    if (Change) Change();
    SendValueChanged(this);
}

void ScrollBar::OnScroll(wxScrollEvent& event) {
    const int value = m_min + event.GetPosition();
    if (value != m_value && value >= m_min && value <= m_max) {
        m_value = value;
        if (Change) Change();
        SendValueChanged(this);
    }
    event.Skip();
}

CheckBox::CheckBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxCheckBox(parent, id, wxEmptyString, pos, size) {
    Bind(wxEVT_CHECKBOX, &CheckBox::OnClick, this);
}

void CheckBox::SetValue(bool value) {
    wxCheckBox::SetValue(value);
    if (value == m_value) return;
    m_value = value;
    if (Click) Click();
    SendValueChanged(this);
}

void CheckBox::OnClick(wxCommandEvent& event) {
    const bool value = wxCheckBox::GetValue();
    if (value != m_value) {
        m_value = value;
        if (Click) Click();
        SendValueChanged(this);
    }
    event.Skip();
}

TextBox::TextBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(parent, id, wxEmptyString, pos, size, style) {
    Bind(wxEVT_TEXT, &TextBox::OnText, this);
    Bind(wxEVT_KILL_FOCUS, &TextBox::OnKillFocus, this);
}

void TextBox::SetText(const std::wstring& text) {
    if (text == m_text) return;
    m_text = text;
    m_setting = true;
    ChangeValue(text);
    m_setting = false;
    if (Change) Change();
    SendValueChanged(this);
}

void TextBox::OnText(wxCommandEvent& event) {
    if (!m_setting) {
        const std::wstring text = GetValue().ToStdWstring();
        if (text != m_text) {
            m_text = text;
            if (Change) Change();
            SendValueChanged(this);
        }
    }
    event.Skip();
}

void TextBox::OnKillFocus(wxFocusEvent& event) {
    if (LostFocus) LostFocus();
    event.Skip();
}

ComboBox::ComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool editable)
    : wxComboBox(parent, id, wxEmptyString, pos, size, 0, nullptr, editable ? 0 : wxCB_READONLY) {
    Bind(wxEVT_COMBOBOX, &ComboBox::OnSelect, this);
}

void ComboBox::Clear() {
    wxComboBox::Clear();
    m_index = -1;
}

void ComboBox::AddItem(const std::wstring& text) {
    Append(text);
}

void ComboBox::SetListIndex(int index) {
    if (index < -1 || index >= ListCount()) plat::ComIssueError(kInvalidPropertyValue);
    SetSelection(index);
    if (index == m_index) return;
    m_index = index;
    if (Click) Click();
    SendValueChanged(this);
}

void ComboBox::OnSelect(wxCommandEvent& event) {
    const int index = GetSelection();
    if (index != m_index) {
        m_index = index;
        if (Click) Click();
        SendValueChanged(this);
    }
    event.Skip();
}

int ComboBox::GetWindowTextLength() {
    return static_cast<int>(GetValue().length());
}

std::wstring ComboBox::GetWindowText(int maxChars) {
    std::wstring text = GetValue().ToStdWstring();
    if (maxChars <= 0) return L"";
    if (static_cast<int>(text.size()) > maxChars - 1) text.resize(static_cast<size_t>(maxChars - 1));
    return text;
}

}  // namespace pagewidgets
