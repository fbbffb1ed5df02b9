/*
 * Wraps wxWidgets controls so that a change of value is reported once, whether the user or the
 * program made it. The scroll bar, check box, toggle button, text box and combo box remember the
 * last reported value; a setter or a native event that brings the same value again reports
 * nothing. On a real change they store the new value first, then call their callback, then send
 * EVT_VALUE_CHANGED through SendValueChanged. The option button keeps no such copy and turns each
 * of its own radio events into that event.
 */
#include "controls/framework/ui/PageWidgets.h"

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

#include "controls/framework/ui/PageKit.h"
#include "platform/com/ComError.h"

namespace pagewidgets {
namespace {
// The controls' "invalid property value" run-time error.
constexpr HRESULT kInvalidPropertyValue = static_cast<HRESULT>(0x800A017Cu);

// The toolkit's scroll bar slider is at least 40 pixels long: a bar placed shorter (an up and
// down pair beside a text box) gets a slider as short as the bar's own thickness, so that it
// fits where the page puts it.
constexpr int kLeastSliderBar = 50;

void FitShortBar(wxScrollBar& bar, const wxSize& size, bool vertical) {
#ifdef __WXGTK__
    // A bar of 50 pixels or more along its direction keeps the toolkit's slider, and so does one
    // that has no native widget yet to style.
    if ((vertical ? size.y : size.x) >= kLeastSliderBar || !bar.GetHandle()) return;
    // The GTK functions are looked up among the libraries already loaded, so a name that is not
    // found leaves the bar unstyled instead of failing the load.
    auto find = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
    static const auto newProvider = reinterpret_cast<void* (*)()>(find("gtk_css_provider_new"));
    static const auto load =
        reinterpret_cast<int (*)(void*, const char*, long, void**)>(find("gtk_css_provider_load_from_data"));
    static const auto styleOf = reinterpret_cast<void* (*)(void*)>(find("gtk_widget_get_style_context"));
    static const auto add = reinterpret_cast<void (*)(void*, void*, unsigned)>(find("gtk_style_context_add_provider"));
    if (!newProvider || !load || !styleOf || !add) return;
    // One style for every short bar, kept for the program's life.
    static void* const provider = [&] {
        void* made = newProvider();
        static const char css[] = "scrollbar slider { min-width: 4px; min-height: 4px; }";
        // The length passed leaves out the string's terminating null.
        load(made, css, static_cast<long>(sizeof css - 1), nullptr);
        return made;
    }();
    add(styleOf(bar.GetHandle()), provider, 800u);  // above the application's own styles
#else
    (void)bar, (void)size, (void)vertical;
#endif
}
}  // namespace

wxDEFINE_EVENT(EVT_VALUE_CHANGED, wxCommandEvent);

// The handlers run before this returns. The event carries no value, so a handler reads it from the
// event object; as a command event it also travels up to the parent windows.
void SendValueChanged(wxWindow* widget) {
    wxCommandEvent changed(EVT_VALUE_CHANGED, widget->GetId());
    changed.SetEventObject(widget);
    widget->ProcessWindowEvent(changed);
}

OptionButton::OptionButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                           const wxSize& size, long style)
    : wxRadioButton(parent, id, label, pos, size, style) {
    pagekit::CompactChoiceBox(this);
}

// Runs ahead of the handlers bound to the button, so EVT_VALUE_CHANGED arrives before they see the
// radio event, which then takes its normal course.
bool OptionButton::TryBefore(wxEvent& event) {
    if (event.GetEventType() == wxEVT_RADIOBUTTON && event.GetEventObject() == this) SendValueChanged(this);
    return wxRadioButton::TryBefore(event);
}

ScrollBar::ScrollBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style, int min,
                     int max)
    : wxScrollBar(parent, id, pos, size, style), m_min(min), m_max(max), m_value(min) {
    FitShortBar(*this, size, (style & wxSB_VERTICAL) != 0);
    // The toolkit counts thumb positions from 0, so the values are shifted by min. With min 5 and
    // max 20 the range is 16, the positions run from 0 to 15, and position 15 stands for 20.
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

// The range is checked before anything changes. The value is stored before Change runs, so a
// handler that sets the same value again returns at once instead of recursing.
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
    // One drag can deliver several scroll events for the same position; the comparison lets only
    // the first through.
    if (value != m_value && value >= m_min && value <= m_max) {
        m_value = value;
        if (Change) Change();
        SendValueChanged(this);
    }
    event.Skip();
}

CheckBox::CheckBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxCheckBox(parent, id, wxEmptyString, pos, size) {
    pagekit::CompactChoiceBox(this);
    Bind(wxEVT_CHECKBOX, &CheckBox::OnClick, this);
}

// The toolkit sends no click event for a value set by program, so Click and the change event are
// raised here.
void CheckBox::SetValue(bool value) {
    wxCheckBox::SetValue(value);
    if (value == m_value) return;
    m_value = value;
    if (Click) Click();
    SendValueChanged(this);
}

void CheckBox::OnClick(wxCommandEvent& event) {
    // The native box has already switched when its event arrives, so its state is the new value
    // and m_value still the old one.
    const bool value = wxCheckBox::GetValue();
    if (value != m_value) {
        m_value = value;
        if (Click) Click();
        SendValueChanged(this);
    }
    event.Skip();
}

ToggleButton::ToggleButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                           const wxSize& size)
    : wxToggleButton(parent, id, label, pos, size) {
    pagekit::CompactChoiceBox(this);
    Bind(wxEVT_TOGGLEBUTTON, &ToggleButton::OnClick, this);
}

// Works as CheckBox::SetValue does: the native state is set in any case, the reporting depends on
// m_value.
void ToggleButton::SetValue(bool value) {
    wxToggleButton::SetValue(value);
    if (value == m_value) return;
    m_value = value;
    if (Click) Click();
    SendValueChanged(this);
}

void ToggleButton::OnClick(wxCommandEvent& event) {
    const bool value = wxToggleButton::GetValue();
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
    // While this is set, OnText ignores text events, so the change is reported only once, below.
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
    // The native text control needs the focus event for its own handling, so it must be passed on.
    event.Skip();
}

ComboBox::ComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool editable)
    : wxComboBox(parent, id, wxEmptyString, pos, size, 0, nullptr, editable ? 0 : wxCB_READONLY) {
    Bind(wxEVT_COMBOBOX, &ComboBox::OnSelect, this);
}

void ComboBox::Clear() {
    wxComboBox::Clear();
    // Forgetting the index lets a refilled list report its first choice: after Clear, choosing
    // entry 0 counts as a change even if 0 was chosen before. Clearing itself reports nothing.
    m_index = -1;
}

void ComboBox::AddItem(const std::wstring& text) {
    Append(text);
}

void ComboBox::SetListIndex(int index) {
    // -1 means no selection; with three entries, -1 to 2 are accepted.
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

// Returns at most maxChars - 1 characters, leaving one place as for a terminating null: "Hello"
// with 5 gives "Hell", and 1 gives an empty text. Zero and negative counts are answered before the
// subtraction, which would otherwise turn into a huge size.
std::wstring ComboBox::GetWindowText(int maxChars) {
    std::wstring text = GetValue().ToStdWstring();
    if (maxChars <= 0) return L"";
    if (static_cast<int>(text.size()) > maxChars - 1) text.resize(static_cast<size_t>(maxChars - 1));
    return text;
}

}  // namespace pagewidgets
