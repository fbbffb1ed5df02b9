#pragma once
// Property, the custom component's page: its ten rows, each the placeholder ("%a" to "%j"),
// the user's label and the value that replaces the placeholder. Each plug-in gives its own
// version text and form sizes. Its widgets carry their names as window names ("txtValue0").
#include <wx/stattext.h>

#include <array>
#include <string>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class CustomComponentPage : public ControlPropertyPage {
public:
    // The library's version, the page's height and the version label's width (twips).
    struct Form {
        int major, minor, revision;
        int height, versionWidth;
    };
    CustomComponentPage(wxWindow* parent, const Form& form);
    std::wstring Caption() const override { return L"Properties"; }

    static constexpr int kRows = 10;
    wxStaticText *lblVersion, *Label2, *Label3, *Label4;
    std::array<wxStaticText*, kRows> Label1{};
    std::array<pagewidgets::TextBox*, kRows> txtLabel{}, txtValue{};
};
