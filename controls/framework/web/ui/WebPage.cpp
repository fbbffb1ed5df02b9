/*
 * Lays out one web page tab and ties its two text boxes to the control's properties for that page
 * number. One constructor serves all four tabs, with small differences in layout, window names and
 * property names chosen by the number. Edits in either box go to Edited, and Bind connects each
 * box with its property.
 */
#include "controls/framework/web/ui/WebPage.h"

#include "controls/framework/ui/PageKit.h"

using pagekit::At;
using pagekit::Size;

std::wstring WebPage::NameProperty(int number) {
    return L"HTML" + std::to_wstring(number) + L"NAME";
}

// Page 1's text property has no number, although its name property does.
std::wstring WebPage::TextProperty(int number) {
    return number == 1 ? std::wstring(L"HTML_TEXT") : L"HTML_TEXT" + std::to_wstring(number);
}

WebPage::WebPage(wxWindow* parent, int number) : ControlPropertyPage(parent, Size(5925, 3495)), m_number(number) {
    const bool first = number == 1, last = number == 4;
    const int nameTop = first ? 120 : 165;
    lblPageName =
        pagekit::Label(this, 120, nameTop, last ? 2445 : 2565, 240, L"Page name (max 12 chars.):", wxALIGN_LEFT);
    txtPageName = new pagewidgets::TextBox(this, wxID_ANY, At(2640, 120), Size(2175, 375), wxTE_RIGHT);
    txtPageName->SetMaxLength(kNameLength);
    lblHtm = pagekit::Label(this, 4920, nameTop, 885, 240, L".htm");
    // Only page 1 has this hint, so Label2 stays null on the others and is tested before it is
    // named.
    if (first) Label2 = pagekit::Label(this, 120, 360, 2565, 240, L"(Usually index.htm for main page)");
    lblHTML_TEXT =
        pagekit::Label(this, 120, first ? 720 : 600, 5685, 240, L"Enter the html code in the text box below:");
    // Page 4's box starts lower but is shorter: 1080 + 2010 and 960 + 2130 both end at 3090, just
    // above the note at 3120.
    txtHTML_TEXT =
        new pagewidgets::TextBox(this, wxID_ANY, last ? At(120, 1080) : At(120, 960),
                                 last ? Size(5685, 2010) : Size(5685, 2130), wxTE_MULTILINE | wxHSCROLL | wxVSCROLL);
    Label1 = pagekit::Label(this, 120, 3120, 5295, 255, L"Note: Use Ctrl+Enter to go to the next line.");
    for (wxStaticText* bold : {lblPageName, lblHtm, lblHTML_TEXT}) {
        wxFont font = bold->GetFont();
        font.SetWeight(wxFONTWEIGHT_BOLD);
        // GetFont returns a copy, so the bold font must be set back on the label.
        bold->SetFont(font);
    }
    // These strings stay in locals because the list below holds pointers into them.
    const std::string nameBox = "txtPageName" + std::to_string(number);
    const std::string textBox = first ? std::string("txtHTML_TEXT") : "txtHTML_TEXT" + std::to_string(number);
    pagekit::NameWindows({{lblPageName, "lblPageName"},
                          {lblHtm, "lblHtm"},
                          {lblHTML_TEXT, "lblHTML_TEXT"},
                          {Label1, "Label1"},
                          {txtPageName, nameBox.c_str()},
                          {txtHTML_TEXT, textBox.c_str()}});
    if (Label2) pagekit::NameWindows({{Label2, "Label2"}});
    txtPageName->Change = [this] { Edited(); };
    txtHTML_TEXT->Change = [this] { Edited(); };
    // Loaded and applied in this order: the text, then the name.
    Bind(txtHTML_TEXT, TextProperty(number));
    Bind(txtPageName, NameProperty(number));
}
