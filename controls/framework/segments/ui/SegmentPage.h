#pragma once
// The page of a seven-segment display: the colour list and the size bar with the size shown
// beside it, both bound to the display's LEDColour and LEDSize, and a preview of one lit digit
// in the chosen colour at the size of one digit cell. Every edit marks the page changed, the
// colour's too, so an edit made after an Apply is applied again. Its widgets carry their names
// as window names.
#include <wx/settings.h>
#include <wx/stattext.h>

#include <array>
#include <string>

#include "controls/framework/lamps/LampPictures.h"
#include "controls/framework/segments/SegmentDisplay.h"
#include "controls/framework/segments/SegmentPictures.h"
#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/framework/ui/PageWidgets.h"

namespace segments {

// What differs between the two displays' pages: the library and its texts, the page caption
// (text and fallback), the version label's width and the size text box's place.
struct PageLook {
    std::wstring libraryPath;
    Language::StringTable strings;
    int captionText;
    const wchar_t* captionFallback;
    std::wstring version;
    int versionWidth;
    wxPoint sizeBoxAt;   // twips
    wxSize sizeBoxSize;  // twips
};

class SegmentPage : public ControlPropertyPage {
public:
    SegmentPage(wxWindow* parent, const PageLook& look)
        : ControlPropertyPage(parent, pagekit::Size(4800, 3600)), m_language(look.libraryPath, look.strings) {
        using pagekit::At;
        using pagekit::Size;
        lblVersion = new wxStaticText(this, wxID_ANY, look.version, At(120, 120), Size(look.versionWidth, 255));
        lblColour = new wxStaticText(this, wxID_ANY, L"Color:", At(0, 585), Size(2175, 255), wxALIGN_RIGHT);
        ucComboLedCol = new pagewidgets::ComboBox(this, wxID_ANY, At(2280, 480), Size(2295, 330 + 90), false);
        lblSize = new wxStaticText(this, wxID_ANY, L"Size:", At(120, 1080), Size(2055, 255), wxALIGN_RIGHT);
        txtSize = new pagewidgets::TextBox(this, wxID_ANY, At(look.sizeBoxAt.x, look.sizeBoxAt.y),
                                           Size(look.sizeBoxSize.x, look.sizeBoxSize.y));
        txtSize->SetEditable(false);
        txtSize->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        txtSize->SetText(L"50");
        scrollSize = new pagewidgets::ScrollBar(this, wxID_ANY, At(2265, 1455), Size(255, 1455), wxSB_VERTICAL,
                                                kMinSize, kMaxSize);
        for (int c = 0; c < kColourCount; ++c) {
            pagekit::PictureBox*& box = aicAlphaImage1[static_cast<size_t>(c)];
            box = new pagekit::PictureBox(this, At(2610, 1455), Size(1050, 1305));
            box->SetName("aicAlphaImage1_" + std::to_string(c));
            box->LoadFile(lamps::PicturePath(look.libraryPath, PreviewFile(c)));
        }
        pagekit::NameWindows({
            {lblVersion, "lblVersion"},
            {lblColour, "lblColour"},
            {ucComboLedCol, "ucComboLedCol"},
            {lblSize, "lblSize"},
            {txtSize, "txtSize"},
            {scrollSize, "scrollSize"},
        });

        // Initialised: caption, fonts and the colour list, whose index is the colour.
        m_caption = m_language.Caption(look.captionText, look.captionFallback);
        m_language.SetCaptions({{lblColour, {27, L"Colour"}}, {lblSize, {116, L"Size"}}});
        for (int offset : {98, 45, 148, 18}) ucComboLedCol->AddItem(m_language.Item(offset));
        ucComboLedCol->Click = [this] {
            if (Reading()) return;
            UpdatePreview();
            Edited();
        };
        scrollSize->Change = [this] {
            txtSize->SetText(std::to_wstring(scrollSize->Value()));
            UpdatePreview();
            Edited();
        };
        Bind(ucComboLedCol, L"LEDColour");
        Bind(scrollSize, L"LEDSize");
        UpdatePreview();
    }
    std::wstring Caption() const override { return m_caption; }

    wxStaticText *lblVersion, *lblColour, *lblSize;
    pagewidgets::ComboBox* ucComboLedCol;
    pagewidgets::TextBox* txtSize;
    pagewidgets::ScrollBar* scrollSize;
    std::array<pagekit::PictureBox*, kColourCount> aicAlphaImage1{};

protected:
    // The bound widgets are read: the size shown and the preview.
    void SelectionChanged() override {
        txtSize->SetText(std::to_wstring(scrollSize->Value()));
        UpdatePreview();
    }
    void ApplyChanges() override { SetChanged(false); }

    // The chosen colour's digit, four fifths of the size wide and the size high.
    void UpdatePreview() {
        const int k = ucComboLedCol->ListIndex(), v = scrollSize->Value();
        for (int c = 0; c < kColourCount; ++c) {
            pagekit::PictureBox* box = aicAlphaImage1[static_cast<size_t>(c)];
            if (c == k) box->SetSize(wxSize(v * 4 / 5, v));
            box->Show(c == k);
        }
    }

    pagekit::PageLanguage m_language;

private:
    std::wstring m_caption;
};

}  // namespace segments
