/*
 * Shows an LCD control's settings in lists and puts the choices back through its IDispatch
 * properties. The constructor builds the widgets, sets the captions from the language table and
 * fills the lists. SelectionChanged then turns property values into list positions, and
 * ApplyChanges turns positions back into values. The size goes through a code table, the text size
 * through a value table, and a colour's position is its code. m_textSize carries an unlisted text
 * size from reading to writing.
 */
#include "controls/lcddisplay/ui/LcdPropertyPage.h"

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/lcddisplay/LcdTexts.h"
#include "platform/sys/Sys.h"

using pagekit::At;
using pagekit::Size;

namespace {

// The position is the list row and the value is the stored code, so this table and kSizeTexts must
// keep the same order. Row 0, 8x1, is code 6, and row 3, 16x1, is code 0.
constexpr int kSizeCodes[] = {6, 7, 8, 0, 1, 5, 9, 2, 3, 10, 4};
constexpr const wchar_t* kSizeTexts[] = {L"8x1",  L"8x2",  L"8x4",  L"16x1", L"16x2", L"16x4",
                                         L"20x1", L"20x2", L"20x4", L"40x1", L"40x2"};
constexpr int kTextSizes[] = {10, 15, 20, 25, 30};
// The colour entries' texts, in colour-code order.
constexpr int kColourTexts[] = {46, 17, 145, 98, 76, 148, 45, 18};

}  // namespace

int LcdPropertyPage::LcdSizeToListIndex(int code) {
    // The table is searched backwards from code to row: code 9 is found at row 6, which reads
    // 20x1.
    for (int i = 0; i < 11; ++i)
        if (kSizeCodes[i] == code) return i;
    return 4;
}

int LcdPropertyPage::ListIndexToLcdSize(int index) {
    // The range test also catches -1, the position of a list with nothing chosen, before it can
    // index the table.
    return index >= 0 && index < 11 ? kSizeCodes[index] : 1;
}

LcdPropertyPage::LcdPropertyPage(wxWindow* parent)
    : ControlPropertyPage(parent, Size(5310, 2640)),
      m_language(plat::ProgramPath(L"QV5_AVR_LCDDisplay.so"), lcd::StringTable) {
    auto label = [this](int left, int top, const wchar_t* text, long style) {
        // A nonzero style marks a right-aligned caption and gets the wider box, 2655 against 1935
        // for the version label. Without automatic resizing the box keeps that width, so the
        // captions stay aligned at their right edge.
        return new wxStaticText(this, wxID_ANY, text, At(left, top), Size(style ? 2655 : 1935, 255),
                                style | wxST_NO_AUTORESIZE);
    };
    auto list = [this](int left, int top) {
        auto* box = new pagewidgets::ComboBox(this, wxID_ANY, At(left, top), Size(2295, 330 + 90), false);
        box->Click = [this] { Edited(); };
        return box;
    };
    lblVersion = label(120, 120,
                       (L"v" + std::to_wstring(lcd::kVersionMajor) + L"." + std::to_wstring(lcd::kVersionMinor) + L"." +
                        std::to_wstring(lcd::kVersionRevision))
                           .c_str(),
                       0);
    lblLcdSize = label(120, 390, L"LCD Size:", wxALIGN_RIGHT);
    ucComboLcdSize = list(2880, 360);
    lblTextSize = label(120, 960, L"Text Size:", wxALIGN_RIGHT);
    ucComboTextSize = list(2880, 960);
    lblTextColour = label(120, 1560, L"Text Color:", wxALIGN_RIGHT);
    ucComboTextCol = list(2880, 1560);
    lblBackColour = label(120, 2160, L"Background Color:", wxALIGN_RIGHT);
    ucComboBackCol = list(2880, 2160);
    // Below the page's lower edge: it only carries the border setting through.
    chkDrawBorder = new pagewidgets::CheckBox(this, wxID_ANY, At(1680, 3480), Size(2715, 360));
    chkDrawBorder->Hide();
    chkDrawBorder->Click = [this] { Edited(); };
    pagekit::NameWindows({
        {ucComboLcdSize, "ucComboLcdSize"},
        {ucComboTextSize, "ucComboTextSize"},
        {ucComboTextCol, "ucComboTextCol"},
        {ucComboBackCol, "ucComboBackCol"},
        {chkDrawBorder, "chkDrawBorder"},
        {lblVersion, "lblVersion"},
        {lblLcdSize, "lblLcdSize"},
        {lblTextSize, "lblTextSize"},
        {lblTextColour, "lblTextColour"},
        {lblBackColour, "lblBackColour"},
    });

    m_caption = m_language.Caption(53, L"LCD");
    m_language.SetCaptions({
        {lblLcdSize, {55, L"LCD Size"}},
        {lblTextSize, {131, L"Text Size"}},
        {lblTextColour, {130, L"Text Color"}},
        {lblBackColour, {16, L"Background Color"}},
    });
    for (const wchar_t* text : kSizeTexts) ucComboLcdSize->AddItem(text);
    for (int size : kTextSizes) ucComboTextSize->AddItem(std::to_wstring(size));
    // Both lists take the same eight texts in code order, so a row number can be stored as the
    // colour without a table.
    for (pagewidgets::ComboBox* colours : {ucComboTextCol, ucComboBackCol})
        for (int text : kColourTexts) colours->AddItem(m_language.Item(text));
}

void LcdPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    // The value is narrowed to 16 bits before the lookup, so 65542 would count as code 6 and show
    // 8x1.
    ucComboLcdSize->SetListIndex(LcdSizeToListIndex(static_cast<std::int16_t>(vb::GetLongProperty(c, L"LCDsize"))));
    m_textSize = vb::GetLongProperty(c, L"TextSize");
    // Stays -1 when the control's size is not in the table: 20 gives row 2, while 12 selects
    // nothing and survives only in m_textSize.
    int sizeIndex = -1;
    for (int i = 0; i < 5; ++i)
        if (kTextSizes[i] == m_textSize) sizeIndex = i;
    ucComboTextSize->SetListIndex(sizeIndex);
    // A colour without an entry leaves its list with none chosen.
    for (auto [box, name] : {std::pair{ucComboTextCol, L"TextColour"}, std::pair{ucComboBackCol, L"BackColour"}}) {
        const LONG code = vb::GetLongProperty(c, name);
        // The code is checked against the list's own length, so codes 0 to 7 select a row.
        box->SetListIndex(code >= 0 && code < box->ListCount() ? static_cast<int>(code) : -1);
    }
    chkDrawBorder->SetValue(vb::GetLongProperty(c, L"DrawBorder") != 0);
}

void LcdPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    vb::PutLongProperty(c, L"LCDsize", ListIndexToLcdSize(ucComboLcdSize->ListIndex()));
    const int sizeIndex = ucComboTextSize->ListIndex();
    vb::PutLongProperty(c, L"TextSize", sizeIndex >= 0 ? kTextSizes[sizeIndex] : m_textSize);
    vb::PutLongProperty(c, L"TextColour", ucComboTextCol->ListIndex());
    vb::PutLongProperty(c, L"BackColour", ucComboBackCol->ListIndex());
    vb::PutLongProperty(c, L"DrawBorder", chkDrawBorder->Value() ? 1 : 0);
    SetChanged(false);
}
