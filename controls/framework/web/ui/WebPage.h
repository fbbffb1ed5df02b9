#pragma once
// WebPage1 to WebPage4, the page tabs of the WLAN and WebServer controls: for page n its name
// (at most 12 typed characters, ".htm" beside it) and its HTML text, read from the first
// selected control by name and written back together on Apply, unchanged.
#include <wx/stattext.h>

#include <string>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class WebPage : public ControlPropertyPage {
public:
    WebPage(wxWindow* parent, int number);
    std::wstring Caption() const override { return L"Web Page " + std::to_wstring(m_number); }

    // The name's property and the text's ("HTML1NAME", "HTML_TEXT"; "HTML2NAME", "HTML_TEXT2").
    static std::wstring NameProperty(int number);
    static std::wstring TextProperty(int number);
    static constexpr int kNameLength = 12;

    wxStaticText *lblPageName, *lblHtm, *lblHTML_TEXT, *Label1, *Label2 = nullptr;
    pagewidgets::TextBox *txtPageName, *txtHTML_TEXT;

private:
    int m_number;
};

// The page class of tab n, as a module definition names it.
template <int N>
class WebPageOf final : public WebPage {
public:
    explicit WebPageOf(wxWindow* parent) : WebPage(parent, N) {}
};
using WebPage1 = WebPageOf<1>;
using WebPage2 = WebPageOf<2>;
using WebPage3 = WebPageOf<3>;
using WebPage4 = WebPageOf<4>;
