/*
 * Builds the page once, in its constructor: a version line, three bold column headings, and ten
 * rows of placeholder, label box and value box. Each box first gets a handler that reports edits
 * through Edited, then is bound to a property name, which is how its text reaches the control and
 * comes back.
 */
#include "controls/framework/custom/ui/CustomComponentPage.h"

#include "controls/framework/ui/PageKit.h"

using pagekit::At;
using pagekit::Size;

CustomComponentPage::CustomComponentPage(wxWindow* parent, const Form& form)
    : ControlPropertyPage(parent, Size(5940, form.height)) {
    const std::wstring version =
        L"v" + std::to_wstring(form.major) + L"." + std::to_wstring(form.minor) + L"." + std::to_wstring(form.revision);
    // Like the other widgets here it is owned by its parent window, which deletes its children
    // with itself; the members only refer to them.
    lblVersion = new wxStaticText(this, wxID_ANY, version, At(120, 120), Size(form.versionWidth, 255));
    lblVersion->SetName("lblVersion");
    // A copy of the page's font, so the bold 10 points reach only the three headings.
    wxFont heading = GetFont();
    heading.SetPointSize(10);
    heading.SetWeight(wxFONTWEIGHT_BOLD);
    auto title = [&](int left, int width, const wchar_t* text, const char* name) {
        auto* label = new wxStaticText(this, wxID_ANY, text, At(left, 465), Size(width, 255),
                                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
        label->SetFont(heading);
        label->SetName(name);
        return label;
    };
    Label2 = title(645, 690, L"ID", "Label2");
    Label3 = title(1455, 1125, L"Label", "Label3");
    Label4 = title(2835, 2325, L"Value", "Label4");
    for (int n = 0; n < kRows; ++n) {
        const size_t i = static_cast<size_t>(n);
        const std::string number = std::to_string(n);
        // Row 0 gives "%a" and row 9 "%j"; this relies on the letters having consecutive codes.
        const std::wstring placeholder = std::wstring(L"%") + static_cast<wchar_t>(L'a' + n);
        Label1[i] = new wxStaticText(this, wxID_ANY, placeholder, At(705, 795 + 285 * n), Size(600, 255));
        Label1[i]->SetName("Label1_" + number);
        txtLabel[i] = new pagewidgets::TextBox(this, wxID_ANY, At(1365, 765 + 285 * n), Size(1260, 285));
        txtLabel[i]->SetName("txtLabel" + number);
        txtValue[i] = new pagewidgets::TextBox(this, wxID_ANY, At(2820, 765 + 285 * n), Size(2340, 300));
        txtValue[i]->SetName("txtValue" + number);
        txtLabel[i]->Change = [this] { Edited(); };
        txtValue[i]->Change = [this] { Edited(); };
    }
    // Labels 1 to 10, then values 1 to 10: read when the page is given the control, all
    // twenty written at every apply.
    for (int n = 0; n < kRows; ++n) Bind(txtLabel[static_cast<size_t>(n)], L"sLabel" + std::to_wstring(n + 1));
    // Rows count from 0, property names from 1: txtValue[0] goes with sValue1, txtValue[9] with
    // sValue10.
    for (int n = 0; n < kRows; ++n) Bind(txtValue[static_cast<size_t>(n)], L"sValue" + std::to_wstring(n + 1));
}
