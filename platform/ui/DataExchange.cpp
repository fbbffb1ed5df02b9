#include "platform/ui/DataExchange.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <limits>

#include "platform/text/Text.h"
#include "platform/ui/MessageDialog.h"

namespace plat::ui {

namespace {

ValidationPrompt& Prompt() {
    static ValidationPrompt prompt;
    return prompt;
}

// The text of a control that shows one.
bool GetControlText(wxWindow* control, wxString& text) {
    if (auto* t = dynamic_cast<wxTextCtrl*>(control)) {
        text = t->GetValue();
    } else if (auto* c = dynamic_cast<wxComboBox*>(control)) {
        text = c->GetValue();
    } else if (auto* s = dynamic_cast<wxSpinCtrl*>(control)) {
        text = s->GetTextValue();
    } else if (auto* ch = dynamic_cast<wxChoice*>(control)) {
        text = ch->GetStringSelection();
    } else if (control) {
        text = control->GetLabel();
    } else {
        return false;
    }
    return true;
}

void SetControlText(wxWindow* control, const wxString& text) {
    if (auto* t = dynamic_cast<wxTextCtrl*>(control))
        t->ChangeValue(text);
    else if (auto* c = dynamic_cast<wxComboBox*>(control))
        c->ChangeValue(text);
    else if (auto* s = dynamic_cast<wxSpinCtrl*>(control))
        s->SetValue(text);
    else if (control)
        control->SetLabel(text);
}

std::wstring Trimmed(const wxString& text) {
    std::wstring s = text.ToStdWstring();
    return plat::Trim(s);
}

}  // namespace

std::wstring FormatValidationText(std::wstring text, const ValidationFailure& failure) {
    for (auto [mark, value] :
         {std::pair<const wchar_t*, const std::wstring*>{L"%1", &failure.low}, {L"%2", &failure.high}}) {
        const auto at = text.find(mark);
        if (at != std::wstring::npos) text.replace(at, 2, *value);
    }
    return text;
}

std::wstring DefaultValidationText(const ValidationFailure& failure) {
    switch (failure.kind) {
        case ValidationFailure::NotInteger:
            return L"Please enter an integer.";
        case ValidationFailure::NotNumber:
            return L"Please enter a number.";
        case ValidationFailure::IntRange:
            return FormatValidationText(L"Please enter an integer between %1 and %2.", failure);
        case ValidationFailure::NumberRange:
            return FormatValidationText(L"Please enter a number between %1 and %2.", failure);
        case ValidationFailure::TooLong:
            return FormatValidationText(L"Please enter no more than %1 characters.", failure);
    }
    return {};
}

void SetValidationPrompt(ValidationPrompt prompt) {
    Prompt() = std::move(prompt);
}

bool HasValidationPrompt() {
    return static_cast<bool>(Prompt());
}

void ShowValidationFailure(const ValidationFailure& failure) {
    if (Prompt()) {
        Prompt()(failure);
        return;
    }
    ShowMessageDialog(nullptr, DefaultValidationText(failure), MessageIcon::Warning, {{kIdOk, "OK"}}, 0, kIdOk);
}

wxWindow* DataExchange::PrepareCtrl(int id) {
    m_lastControl = m_pDlgWnd->FindWindow(id);
    return m_lastControl;
}

void DataExchange::Fail(const ValidationFailure& failure) {
    ShowValidationFailure(failure);
    Fail();
}

void DataExchange::Fail() {
    if (m_lastControl) {
        m_lastControl->SetFocus();
        if (auto* t = dynamic_cast<wxTextCtrl*>(m_lastControl)) t->SelectAll();
    }
    throw DataExchangeFailed{};
}

bool ExchangeData(wxWindow& window, bool saveAndValidate, const std::function<void(DataExchange&)>& exchange) {
    DataExchange dx(window, saveAndValidate);
    try {
        exchange(dx);
    } catch (const DataExchangeFailed&) {
        return false;
    }
    return true;
}

void DDX_Text(DataExchange& dx, int id, std::wstring& value) {
    wxWindow* control = dx.PrepareCtrl(id);
    if (!control) return;
    if (dx.m_bSaveAndValidate) {
        wxString text;
        GetControlText(control, text);
        value = text.ToStdWstring();
    } else {
        SetControlText(control, wxString(value));
    }
}

namespace {

// Reads a whole decimal integer (blanks around it allowed) within [lo, hi].
bool ParseInteger(const std::wstring& text, long long lo, long long hi, long long& out) {
    if (text.empty()) return false;
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long long v = std::wcstoll(start, &end, 10);
    if (errno || end == start || *end != L'\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

namespace {

// Integers of any width: shown in decimal, read as a whole decimal number within the type.
template <class T>
void ExchangeInteger(DataExchange& dx, int id, T& value) {
    wxWindow* control = dx.PrepareCtrl(id);
    if (!control) return;
    if (!dx.m_bSaveAndValidate) {
        SetControlText(control, wxString(std::to_wstring(value)));
        return;
    }
    wxString text;
    GetControlText(control, text);
    long long v = 0;
    if (!ParseInteger(Trimmed(text), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v))
        dx.Fail({ValidationFailure::NotInteger, {}, {}});
    value = static_cast<T>(v);
}

}  // namespace

void DDX_Text(DataExchange& dx, int id, int& value) {
    ExchangeInteger(dx, id, value);
}

void DDX_Text(DataExchange& dx, int id, UINT& value) {
    ExchangeInteger(dx, id, value);
}

void DDX_Text(DataExchange& dx, int id, double& value) {
    wxWindow* control = dx.PrepareCtrl(id);
    if (!control) return;
    if (!dx.m_bSaveAndValidate) {
        // Shortest text that reads back as the same value.
        SetControlText(control, wxString::FromCDouble(value, -1));
        return;
    }
    wxString text;
    GetControlText(control, text);
    const wxString trimmed(Trimmed(text));
    double v = 0;
    if (trimmed.empty() || !trimmed.ToCDouble(&v) || !std::isfinite(v)) dx.Fail({ValidationFailure::NotNumber, {}, {}});
    value = v;
}

void DDX_Check(DataExchange& dx, int id, int& value) {
    auto* box = dynamic_cast<wxCheckBox*>(dx.PrepareCtrl(id));
    if (!box) return;
    if (dx.m_bSaveAndValidate) {
        value = box->Is3State() ? static_cast<int>(box->Get3StateValue()) : (box->GetValue() ? 1 : 0);
    } else if (box->Is3State()) {
        box->Set3StateValue(value == 2 ? wxCHK_UNDETERMINED : value ? wxCHK_CHECKED : wxCHK_UNCHECKED);
    } else {
        box->SetValue(value != 0);
    }
}

void DDX_Radio(DataExchange& dx, int id, int& value) {
    wxWindow* first = dx.PrepareCtrl(id);
    if (auto* box = dynamic_cast<wxRadioBox*>(first)) {
        if (dx.m_bSaveAndValidate)
            value = box->GetSelection();
        else if (value >= 0 && static_cast<unsigned>(value) < box->GetCount())
            box->SetSelection(value);
        return;
    }
    if (!dynamic_cast<wxRadioButton*>(first)) return;
    // The group: the first button and the radio buttons after it up to the next group start.
    const wxWindowList& siblings = first->GetParent()->GetChildren();
    auto it = siblings.Find(first);
    int index = 0;
    if (dx.m_bSaveAndValidate) value = -1;
    for (; it; it = it->GetNext(), ++index) {
        auto* radio = dynamic_cast<wxRadioButton*>(it->GetData());
        if (!radio || (index > 0 && radio->HasFlag(wxRB_GROUP))) break;
        if (dx.m_bSaveAndValidate) {
            if (radio->GetValue()) value = index;
        } else {
            radio->SetValue(index == value);
        }
    }
}

void DDX_CBIndex(DataExchange& dx, int id, int& index) {
    auto* items = dynamic_cast<wxItemContainer*>(dx.PrepareCtrl(id));
    if (!items) return;
    if (dx.m_bSaveAndValidate)
        index = items->GetSelection();
    else
        items->SetSelection(index >= 0 && static_cast<unsigned>(index) < items->GetCount() ? index : wxNOT_FOUND);
}

void DDX_LBIndex(DataExchange& dx, int id, int& index) {
    DDX_CBIndex(dx, id, index);
}

void DDX_CBString(DataExchange& dx, int id, std::wstring& value) {
    wxWindow* control = dx.PrepareCtrl(id);
    if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
        if (dx.m_bSaveAndValidate) {
            value = combo->GetValue().ToStdWstring();
        } else {
            // The first item that begins with the text is chosen; otherwise the text itself.
            const wxString text(value);
            for (unsigned i = 0; i < combo->GetCount(); ++i)
                if (combo->GetString(i).Lower().StartsWith(text.Lower())) {
                    combo->SetSelection(i);
                    return;
                }
            combo->ChangeValue(text);
        }
        return;
    }
    if (auto* choice = dynamic_cast<wxChoice*>(control)) {
        if (dx.m_bSaveAndValidate)
            value = choice->GetStringSelection().ToStdWstring();
        else
            choice->SetStringSelection(wxString(value));
    }
}

void DDV_MinMaxInt(DataExchange& dx, int value, int minValue, int maxValue) {
    if (dx.m_bSaveAndValidate && (value < minValue || value > maxValue))
        dx.Fail({ValidationFailure::IntRange, std::to_wstring(minValue), std::to_wstring(maxValue)});
}

void DDV_MinMaxUInt(DataExchange& dx, UINT value, UINT minValue, UINT maxValue) {
    if (dx.m_bSaveAndValidate && (value < minValue || value > maxValue))
        dx.Fail({ValidationFailure::IntRange, std::to_wstring(minValue), std::to_wstring(maxValue)});
}

void DDV_MinMaxDouble(DataExchange& dx, double value, double minValue, double maxValue) {
    if (dx.m_bSaveAndValidate && (value < minValue || value > maxValue))
        dx.Fail({ValidationFailure::NumberRange, wxString::FromCDouble(minValue, -1).ToStdWstring(),
                 wxString::FromCDouble(maxValue, -1).ToStdWstring()});
}

void DDV_MaxChars(DataExchange& dx, const std::wstring& value, int count) {
    if (dx.m_bSaveAndValidate && plat::Utf16Length(value) > static_cast<size_t>(std::max(count, 0)))
        dx.Fail({ValidationFailure::TooLong, std::to_wstring(count), {}});
}

}  // namespace plat::ui
