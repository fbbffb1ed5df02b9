#pragma once
// The widgets of the controls' property pages. Like the controls' own widgets they run
// their change or click handler whenever their value changes, also when code sets it, and
// only when it really changes; what the user does runs the same handler. Each such change
// (and each click on an option button) then sends EVT_VALUE_CHANGED up to the page, which
// marks itself changed unless it is reading its control.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/framework/Language.h"
#include "controls/framework/ui/FrameworkUiApi.h"

QV_FRAMEWORK_UI_API_BEGIN
namespace pagewidgets {

using Handler = std::function<void()>;

// A widget's value changed: sent to the widget's window and on up through its parents.
wxDECLARE_EXPORTED_EVENT(QV_FRAMEWORK_UI_API, EVT_VALUE_CHANGED, wxCommandEvent);
void SendValueChanged(wxWindow* widget);

// An option button whose clicks are changes too (its own click handlers run as bound).
class OptionButton : public wxRadioButton {
public:
    OptionButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                 const wxSize& size = wxDefaultSize, long style = 0);

protected:
    bool TryBefore(wxEvent& event) override;
};

// A scroll bar with a value range (Min to Max); Change runs when the value changes.
class ScrollBar : public wxScrollBar {
public:
    ScrollBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style, int min, int max);
    int Value() const { return m_value; }
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    // Values outside the range fail as the controls' scroll bars do (invalid property value).
    void SetValue(int value);
    Handler Change;

private:
    void OnScroll(wxScrollEvent& event);
    int m_min, m_max, m_value;
};

// A check box whose Click runs when its state changes.
class CheckBox : public wxCheckBox {
public:
    CheckBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size = wxDefaultSize);
    bool Value() const { return m_value; }
    void SetValue(bool value) override;
    Handler Click;

private:
    void OnClick(wxCommandEvent& event);
    bool m_value = false;
};

// A check box drawn as a button that stays down while set; Click runs when its state changes.
class ToggleButton : public wxToggleButton {
public:
    ToggleButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                 const wxSize& size = wxDefaultSize);
    bool Value() const { return m_value; }
    void SetValue(bool value) override;
    Handler Click;

private:
    void OnClick(wxCommandEvent& event);
    bool m_value = false;
};

// A text box: Change runs when its text changes (typing or code), LostFocus when the
// focus leaves it. style: the text control's (wxTE_MULTILINE for a box of lines).
class TextBox : public wxTextCtrl {
public:
    TextBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style = 0);
    std::wstring Text() const { return m_text; }
    void SetText(const std::wstring& text);
    Handler Change;
    Handler LostFocus;

private:
    void OnText(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    std::wstring m_text;
    bool m_setting = false;
};

// A drop-down list of texts (a list, or with an edit field); Click runs when the chosen
// entry changes; the edit field's text is read as a window's text.
class ComboBox : public wxComboBox, public ComboTextSource {
public:
    ComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool editable);
    void Clear() override;
    void AddItem(const std::wstring& text);
    int ListCount() const { return static_cast<int>(GetCount()); }
    int ListIndex() const { return m_index; }
    // -1 chooses nothing; beyond the list fails (invalid property value).
    void SetListIndex(int index);
    Handler Click;

    int GetWindowTextLength() override;
    std::wstring GetWindowText(int maxChars) override;

private:
    void OnSelect(wxCommandEvent& event);
    int m_index = -1;
};

}  // namespace pagewidgets
QV_FRAMEWORK_UI_API_END
