/*
 * Shows the display's settings on a property page and writes them back when applied.
 * SelectionChanged reads the control's properties into the widgets and m_colour, user actions
 * change those and call Edited, and ApplyChanges puts the values back and clears the changed mark.
 * Colours live in m_colour, index 0 for the foreground and 1 for the background, and the lists and
 * text boxes are views of it. The board choice limits the software switch, and that switch in turn
 * limits the channel list.
 */
#include "controls/glcd/ui/GlcdPropertyPage.h"

#include <cwchar>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/glcd/GlcdPixels.h"
#include "controls/glcd/GlcdTexts.h"
#include "support/MessageBox.h"

using pagekit::At;
using pagekit::Size;

namespace {

constexpr const wchar_t* kColourNames[] = {L"Black",      L"White",      L"Red",          L"Green",       L"Blue",
                                           L"Yellow",     L"Bright Red", L"Bright Green", L"Bright Blue", L"Dark Red",
                                           L"Dark Green", L"Dark Blue",  L"Orange",       L"Custom"};
// Matches kColourNames by position. A code is red * 32 + green * 4 + blue: Orange is 7 * 32 + 6 *
// 4 + 0 = 248. The -1 stands for Custom and is no colour; the search in SelectColourEntries stops
// before it.
constexpr int kColourValues[] = {0, 255, 224, 28, 3, 252, 229, 61, 31, 160, 20, 2, 248, -1};
constexpr int kCustom = 13;
constexpr const wchar_t* kBoards[] = {L"TK712", L"TK713", L"TK712 v2", L"TK715", L"TK716", L"TK714", L"TKM-717"};
// The option buttons' tops in the frame, by board.
constexpr int kBoardTops[] = {375, 1095, 735, 1455, 1815, 2175, 2520};

}  // namespace

// Rebuilds the font text as 95 lines, one per character 32 to 126, of five hex pairs. Blank lines
// are skipped, anything past ten digits is ignored, and bad pairs become 00. If a pair was bad the
// user is asked, and any answer but Yes returns nullopt, so the caller can fall back to the
// default font.
std::optional<std::wstring> GlcdPropertyPage::ValidateCustomFont(const std::wstring& text) {
    bool ok = true;
    std::wstring out;
    size_t at = 0;
    for (int code = 32; code <= 126; ++code) {
        while (at < text.size() && (text[at] == L'\r' || text[at] == L'\n' || text[at] == L' ' || text[at] == L'\t'))
            ++at;
        size_t end = at;
        while (end < text.size() && text[end] != L'\r' && text[end] != L'\n') ++end;
        std::wstring line = text.substr(at, end - at);
        at = end;
        while (line.size() < 10) line += L"XX";
        // A short or missing line was filled with XX, which is no hex: 7E11 becomes 7E11XXXXXX and
        // then 7E 11 00 00 00. An odd last digit pairs with an X and is lost too.
        for (size_t p = 0; p < 5; ++p) {
            const std::wstring pair = line.substr(2 * p, 2);
            if (glcd::IsHexPair(pair)) {
                out += pair;
            } else {
                out += L"00";
                ok = false;
            }
        }
        out += L"\r\n";
    }
    if (!ok && ControlMessageBox(L"There were errors in the custom font data.  Use anyway?\r\n(the errors will be "
                                 L"converted to '00')",
                                 MB_YESNO | MB_ICONQUESTION) != IDYES)
        return std::nullopt;
    return out;
}

// Reads 0x hex or a decimal number and returns nothing for bad text or a value outside 0 to
// maximum. The prefix is matched in lower case only; 0XFF reaches the decimal branch and fails at
// the X.
std::optional<double> GlcdPropertyPage::ParseColourValue(const std::wstring& text, double maximum) {
    double value = 0;
    if (text.rfind(L"0x", 0) == 0) {
        const std::wstring digits = text.substr(2);
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        for (wchar_t c : digits) {
            const bool hex = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
            if (!hex) return std::nullopt;
        }
        value = static_cast<double>(std::wcstoul(digits.c_str(), nullptr, 16));
    } else {
        // A decimal number (a sign, digits, a fraction), in the C locale.
        size_t at = text.empty() || (text[0] != L'-' && text[0] != L'+') ? 0 : 1;
        size_t digits = 0, points = 0;
        for (size_t i = at; i < text.size(); ++i) {
            // The first point is let through; a second one falls to the digit test and is refused,
            // so 12.5 passes and 1.2.3 does not.
            if (text[i] == L'.' && points++ == 0) continue;
            if (text[i] < L'0' || text[i] > L'9') return std::nullopt;
            ++digits;
        }
        if (digits == 0 || points > 1) return std::nullopt;
        value = std::wcstod(text.c_str(), nullptr);
    }
    if (value < 0 || value > maximum) return std::nullopt;
    return value;
}

std::wstring GlcdPropertyPage::FormatHex(std::int16_t value, size_t width) {
    wchar_t digits[16];
    // The cast to 16 bits first keeps a negative value to four digits: -1 prints as FFFF, not
    // FFFFFFFF.
    std::swprintf(digits, 16, L"%X", static_cast<unsigned>(static_cast<std::uint16_t>(value)));
    std::wstring text = digits;
    // Longer text returns here, because width - text.size() is unsigned and would wrap to a huge
    // count below. With width 2, 5 gives 05, while 256 gives a message and 100.
    if (text.size() > width) {
        ControlMessageBox(L"Error: " + std::to_wstring(value) + L" creates too long a string: " + text);
        return text;
    }
    return std::wstring(width - text.size(), L'0') + text;
}

GlcdPropertyPage::GlcdPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(7320, 4590)) {
    auto label = [this](int left, int top, int width, const wchar_t* text, long style = 0) {
        return new wxStaticText(this, wxID_ANY, text, At(left, top), Size(width, 255), style | wxST_NO_AUTORESIZE);
    };
    lblVersion = label(120, 120, 1935,
                       (L"v" + std::to_wstring(glcd::kVersionMajor) + L"." + std::to_wstring(glcd::kVersionMinor) +
                        L"." + std::to_wstring(glcd::kVersionRevision))
                           .c_str());
    lblDefForeColour = label(315, 570, 2070, L"Default Foreground Color:", wxALIGN_RIGHT);
    lblDefBackColour = label(300, 1050, 2070, L"Default Background Color:", wxALIGN_RIGHT);
    const int tops[2] = {525, 1005};
    for (int which = 0; which < 2; ++which) {
        auto* list = new pagewidgets::ComboBox(this, wxID_ANY, At(2460, tops[which]), Size(1410, 315 + 90), false);
        for (const wchar_t* name : kColourNames) list->AddItem(name);
        list->Click = [this, which] { ColourPicked(which); };
        cboColour[static_cast<size_t>(which)] = list;
        auto* box = new pagewidgets::TextBox(this, wxID_ANY, At(3945, tops[which] + 15), Size(660, 330));
        box->SetEditable(false);
        box->LostFocus = [this, which] { ColourLeft(which); };
        txtColour[static_cast<size_t>(which)] = box;
    }
    lblSimSize = label(480, 1545, 1905, L"Simulation Size:", wxALIGN_RIGHT);
    cboSimSize = new pagewidgets::ComboBox(this, wxID_ANY, At(2460, 1500), Size(1410, 315 + 90), false);
    cboSimSize->AddItem(L"Normal");
    cboSimSize->AddItem(L"Double");
    cboSimSize->Click = [this] { Edited(); };

    new wxStaticBox(this, wxID_ANY, L"Font", At(360, 1965), Size(4440, 1650));
    optFont[0] = new wxRadioButton(this, wxID_ANY, L"Use default font", At(660, 2220), wxDefaultSize, wxRB_GROUP);
    optFont[1] = new wxRadioButton(this, wxID_ANY, L"Use custom font:", At(660, 2565));
    for (int i = 0; i < 2; ++i)
        optFont[static_cast<size_t>(i)]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            ChooseFont(i);
            Edited();
        });
    txtCustomFont =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, At(2535, 2175), Size(2115, 1305), wxTE_MULTILINE | wxVSCROLL);
    txtCustomFont->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        Edited();
        e.Skip();
    });

    new wxStaticBox(this, wxID_ANY, L"UART/SPI", At(4875, 120), Size(2310, 1305));
    chkSW = new pagewidgets::CheckBox(this, wxID_ANY, At(4995, 480), Size(255, 255));
    label(5280, 480, 1700, L"Software mode");
    chkSW->Click = [this] {
        SoftwareClicked();
        Edited();
    };
    lblHwChannel = label(4995, 915, 1000, L"HW Channel:");
    // A pick from the list only: a typed channel could not be told from software mode.
    cboHwChannel = new pagewidgets::ComboBox(this, wxID_ANY, At(6090, 870), Size(1005, 315 + 90), false);
    for (const wchar_t* channel : {L"1", L"2", L"3", L"4"}) cboHwChannel->AddItem(channel);
    cboHwChannel->Click = [this] { Edited(); };

    lblBoardType = label(6195, 1215, 615, L"K-Tile");
    new wxStaticBox(this, wxID_ANY, L"K-Tile", At(5475, 1575), Size(1335, 2925));
    // Button order is the board number stored in prop_iBoardType. Just the first carries
    // wxRB_GROUP, so the seven exclude one another but not the font buttons.
    for (int b = 0; b < 7; ++b) {
        auto* option = new wxRadioButton(this, wxID_ANY, kBoards[b], At(5595, 1575 + kBoardTops[b]), wxDefaultSize,
                                         b == 0 ? wxRB_GROUP : 0);
        option->Bind(wxEVT_RADIOBUTTON, [this, b](wxCommandEvent&) {
            ChooseBoard(b);
            Edited();
        });
        optBoardType[static_cast<size_t>(b)] = option;
    }
    lblGridSize = label(630, 3810, 1710, L"LCD Size:");
    cboLcdSize = new pagewidgets::ComboBox(this, wxID_ANY, At(2415, 3750), Size(1875, 315 + 90), false);
    cboLcdSize->AddItem(L"130 x 130");
    cboLcdSize->Click = [this] { Edited(); };
    // The size choice is built but kept hidden, and ApplyChanges writes 0 for it whatever is
    // selected.
    lblGridSize->Hide();
    cboLcdSize->Hide();

    pagekit::NameWindows({
        {lblVersion, "lblVersion"},
        {cboColour[0], "cboForeColour"},
        {cboColour[1], "cboBackColour"},
        {txtColour[0], "txtForeColour"},
        {txtColour[1], "txtBackColour"},
        {cboSimSize, "cboSimSize"},
        {optFont[0], "optFont0"},
        {optFont[1], "optFont1"},
        {txtCustomFont, "txtCustomFont"},
        {chkSW, "chkSW"},
        {lblHwChannel, "lblHwChannel"},
        {cboHwChannel, "cboHwChannel"},
        {cboLcdSize, "cboLcdSize"},
    });
    for (int b = 0; b < 7; ++b) optBoardType[static_cast<size_t>(b)]->SetName("optBoardType" + std::to_string(b));
}

// Boards 3 to 5 leave the software switch to the user. Boards 0 to 2 force it off, and board 6
// forces it on, which also shuts the channel list.
void GlcdPropertyPage::ChooseBoard(int board) {
    m_board = board;
    optBoardType[static_cast<size_t>(board)]->SetValue(true);
    if (board >= 3 && board <= 5) {
        chkSW->Enable(true);
        return;
    }
    chkSW->Enable(false);
    chkSW->SetValue(board == 6);
    cboHwChannel->Enable(board != 6);
    lblHwChannel->Enable(board != 6);
}

void GlcdPropertyPage::ChooseFont(int option) {
    optFont[static_cast<size_t>(option)]->SetValue(true);
    txtCustomFont->Enable(option == 1);
}

void GlcdPropertyPage::SoftwareClicked() {
    cboHwChannel->Enable(!chkSW->Value());
    lblHwChannel->Enable(!chkSW->Value());
}

void GlcdPropertyPage::ColourPicked(int which) {
    const size_t w = static_cast<size_t>(which);
    const int index = cboColour[w]->ListIndex();
    if (index < 0) return;
    // Picking Custom leaves m_colour alone until ColourLeft reads the box; a named colour is
    // stored at once, so Orange gives 248 and the text 0xF8.
    if (index == kCustom) {
        txtColour[w]->SetEditable(true);
    } else {
        txtColour[w]->SetEditable(false);
        m_colour[w] = static_cast<std::int16_t>(kColourValues[index]);
        txtColour[w]->SetText(L"0x" + FormatHex(m_colour[w], 2));
    }
    Edited();
}

// A half rounds to the even number, so 12.5 is stored as 12. Edited is called for a real change
// only, so passing through the box does not mark the page. Bad text brings a message and then the
// old value back.
void GlcdPropertyPage::ColourLeft(int which) {
    const size_t w = static_cast<size_t>(which);
    if (const auto value = ParseColourValue(txtColour[w]->Text(), 255)) {
        const auto v = static_cast<std::int16_t>(vb::RoundHalfEven(*value));
        if (v != m_colour[w]) {
            m_colour[w] = v;
            Edited();
        }
        return;
    }
    ControlMessageBox(L"Invalid value. Please enter a number between 0 and 255, or between 0x0 and 0xFF.",
                      MB_OK | MB_ICONEXCLAMATION);
    txtColour[w]->SetText(L"0x" + FormatHex(m_colour[w], 2));
}

void GlcdPropertyPage::SelectColourEntries() {
    for (size_t w = 0; w < 2; ++w) {
        int found = -1;
        for (int i = 0; i < kCustom; ++i)
            if (kColourValues[i] == m_colour[w]) found = i;
        const std::int16_t keep = m_colour[w];
        cboColour[w]->SetListIndex(found >= 0 ? found : kCustom);
        m_colour[w] = keep;
        txtColour[w]->SetText(L"0x" + FormatHex(keep, 2));
        txtColour[w]->SetEditable(found < 0);
    }
}

void GlcdPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    m_colour[0] = vb::GetIntegerProperty(c, L"prop_iForeColour");
    m_colour[1] = vb::GetIntegerProperty(c, L"prop_iBackColour");
    const int sim = vb::GetIntegerProperty(c, L"prop_iSimSize");
    cboSimSize->SetListIndex(sim >= 0 && sim <= 1 ? sim : -1);
    const int board = vb::GetIntegerProperty(c, L"prop_iBoardType");
    // A stored number outside the board list falls back to board 0, which keeps the button index
    // valid.
    ChooseBoard(board >= 0 && board < 7 ? board : 0);
    cboLcdSize->SetListIndex(vb::GetIntegerProperty(c, L"prop_iLcdSize") == 0 ? 0 : -1);
    // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so loading the text does not mark the
    // page as edited.
    txtCustomFont->ChangeValue(vb::GetStringProperty(c, L"prop_sCustomFont"));
    ChooseFont(vb::GetBooleanProperty(c, L"prop_bCustomFont") ? 1 : 0);
    SelectColourEntries();
    // Comes after ChooseBoard, which may set the switch itself; the stored value wins, and
    // SoftwareClicked then brings the channel list into line.
    chkSW->SetValue(vb::GetIntegerProperty(c, L"prop_bSW") != 0);
    SoftwareClicked();
    const int channel = vb::GetIntegerProperty(c, L"prop_iHW_Channel");
    cboHwChannel->SetListIndex(channel >= 1 && channel <= 4 ? channel - 1 : 0);
}

void GlcdPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    vb::PutIntegerProperty(c, L"prop_iForeColour", m_colour[0]);
    vb::PutIntegerProperty(c, L"prop_iBackColour", m_colour[1]);
    vb::PutIntegerProperty(c, L"prop_iSimSize", static_cast<std::int16_t>(cboSimSize->ListIndex()));
    // The board goes in before the software switch, since a board change sets the pins up again
    // and the switch then sets flags on the first two.
    vb::PutIntegerProperty(c, L"prop_iBoardType", static_cast<std::int16_t>(m_board));
    vb::PutIntegerProperty(c, L"prop_iLcdSize", 0);
    std::optional<std::wstring> font;
    // With the default font chosen, or the question declined, font stays empty: the custom switch
    // is turned off and the stored custom text is left as it was.
    if (optFont[1]->GetValue()) font = ValidateCustomFont(txtCustomFont->GetValue().ToStdWstring());
    if (font) {
        txtCustomFont->ChangeValue(*font);
        // The text goes in before the switch, because the control loads its glyphs when the switch
        // is put.
        vb::PutStringProperty(c, L"prop_sCustomFont", *font);
        vb::PutBooleanProperty(c, L"prop_bCustomFont", true);
    } else {
        vb::PutBooleanProperty(c, L"prop_bCustomFont", false);
    }
    vb::PutIntegerProperty(c, L"prop_bSW", chkSW->Value() ? 1 : 0);
    vb::PutIntegerProperty(c, L"prop_iHW_Channel", static_cast<std::int16_t>(cboHwChannel->ListIndex() + 1));
    SetChanged(false);
}
