#pragma once
// A script page of the modem controls: one command script (BLU_SCRIPT_<n>) in a box of lines,
// under its heading, with the note on starting a new line. The script is kept as typed, its
// lines ended by carriage return and line feed; the box shows them as its lines.
#include <wx/stattext.h>

#include <string>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class ScriptPage : public ControlPropertyPage {
public:
    // number: 1 to 4; heading: the text over the box ("AT Command Script 1:").
    ScriptPage(wxWindow* parent, int number, const std::wstring& heading);
    std::wstring Caption() const override { return L"Script_" + std::to_wstring(m_number); }
    // The property the page edits.
    std::wstring Property() const { return L"BLU_SCRIPT_" + std::to_wstring(m_number); }

    wxStaticText *lblScript, *Label1;
    pagewidgets::TextBox* txtScript;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    int m_number;
};

// The script page of one number, a page class of its own for a module's page list.
template <int N>
class NumberedScriptPage : public ScriptPage {
public:
    NumberedScriptPage(wxWindow* parent, const std::wstring& heading) : ScriptPage(parent, N, heading) {}
};
