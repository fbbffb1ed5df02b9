#pragma once
// Property, the graphical LCD's page: the default colours (a list of names or a typed
// value), the simulation size, the board, the font (built in, or a custom font edited as
// text and checked before it is applied) and the serial channel. Its widgets carry their
// names as window names.
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <optional>
#include <string>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class GlcdPropertyPage : public ControlPropertyPage {
public:
    explicit GlcdPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"gLCD Properties"; }

    // A custom font text as 95 lines of ten digits, each ending CR LF; pairs that are not
    // hexadecimal become 00. Errors ask whether to use it anyway: none when it is refused.
    static std::optional<std::wstring> ValidateCustomFont(const std::wstring& text);
    // "0x" and hexadecimal, or a decimal number; none when it is no number in 0..maximum.
    static std::optional<double> ParseColourValue(const std::wstring& text, double maximum);
    static std::wstring FormatHex(std::int16_t value, size_t width);

    std::int16_t PageForeColour() const { return m_colour[0]; }
    std::int16_t PageBackColour() const { return m_colour[1]; }
    int PageBoardType() const { return m_board; }

    // Board option i chosen (as a user's click or the page's reading).
    void ChooseBoard(int board);
    // Font option 0 (default) or 1 (custom) chosen.
    void ChooseFont(int option);

    wxStaticText *lblVersion, *lblDefForeColour, *lblDefBackColour, *lblSimSize, *lblHwChannel, *lblBoardType,
        *lblGridSize;
    std::array<pagewidgets::ComboBox*, 2> cboColour{};  // foreground, background
    std::array<pagewidgets::TextBox*, 2> txtColour{};
    pagewidgets::ComboBox *cboSimSize, *cboHwChannel, *cboLcdSize;
    pagewidgets::CheckBox* chkSW;
    std::array<wxRadioButton*, 2> optFont{};
    std::array<wxRadioButton*, 7> optBoardType{};
    wxTextCtrl* txtCustomFont;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void ColourPicked(int which);
    void ColourLeft(int which);
    void SelectColourEntries();
    void SoftwareClicked();

    std::array<std::int16_t, 2> m_colour{};
    int m_board = 0;
};
