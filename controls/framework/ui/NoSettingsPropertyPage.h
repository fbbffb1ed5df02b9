#pragma once
// Property, the page of a control that has no settings for the user: it shows the library's
// version and "There are no properties for this component", keeps the control's two values
// sValue1 and sValue2 when it is given the control and writes them back on Apply; a click on
// the text marks it changed. Any control with the two values can serve it.
#include <wx/stattext.h>

#include <cstdint>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/FrameworkUiApi.h"

class QV_FRAMEWORK_UI_API NoSettingsPropertyPage : public ControlPropertyPage {
public:
    NoSettingsPropertyPage(wxWindow* parent, int major, int minor, int revision);
    std::wstring Caption() const override { return L"Properties"; }

    wxStaticText *lblVersion, *Label1;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    std::int16_t m_values[2] = {0, 0};
};

// The page of a library of that version (what its ui/<Name>Pages.cpp names).
template <int Major, int Minor, int Revision>
class NoSettingsPropertyPageOf final : public NoSettingsPropertyPage {
public:
    explicit NoSettingsPropertyPageOf(wxWindow* parent) : NoSettingsPropertyPage(parent, Major, Minor, Revision) {}
};
