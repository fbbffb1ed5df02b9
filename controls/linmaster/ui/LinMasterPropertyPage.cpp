/*
 * Shows the control's bit rate as one of four options and writes the chosen one back.
 * SelectionChanged turns the rate into an option and OptionClicked records it in m_option, which
 * ApplyChanges later turns into a rate again. The text box counts only for the custom option,
 * number 3.
 */
#include "controls/linmaster/ui/LinMasterPropertyPage.h"

#include <wx/settings.h>

#include <algorithm>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/linmaster/LinMasterTexts.h"

using pagekit::At;
using pagekit::Size;

namespace {

// The order must match the first three radio buttons, since an index here is also the option
// number.
constexpr int kFixedRates[3] = {2400, 9600, 19200};
constexpr double kLowestRate = 1000, kHighestRate = 20000;

}  // namespace

LinMasterPropertyPage::LinMasterPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(5160, 2745)) {
    lblVersion = pagekit::Label(
        this, 120, 120, 1185, 225,
        pagekit::VersionText(linmaster::kVersionMajor, linmaster::kVersionMinor, linmaster::kVersionRevision));
    Frame1 = new wxStaticBox(this, wxID_ANY, L"Baud Rate", At(660, 420), Size(3405, 1935));
    const wchar_t* captions[4] = {L"Slow: 2400 bps", L"Medium: 9600 bps", L"Fast: 19200 bps", L"Custom Setting"};
    const int widths[4] = {1455, 1635, 1455, 1455};
    for (int i = 0; i < 4; ++i) {
        // Only the first button carries wxRB_GROUP: it starts the group that the next three join,
        // so choosing one clears the others.
        BaudRate[i] = new wxRadioButton(this, wxID_ANY, captions[i], At(660 + 240, 420 + 390 + 330 * i),
                                        Size(widths[i], 345), i == 0 ? wxRB_GROUP : 0);
        BaudRate[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OptionClicked(i); });
    }
    txt_CustomSet = new pagewidgets::TextBox(this, wxID_ANY, At(660 + 1740, 420 + 1400), Size(1005, 345));
    bps = pagekit::Label(this, 660 + 2790, 420 + 1470, 405, 285, L"bps", wxALIGN_CENTRE_HORIZONTAL);
    pagekit::NameWindows({{lblVersion, "lblVersion"},
                          {Frame1, "Frame1"},
                          {BaudRate[0], "BaudRate0"},
                          {BaudRate[1], "BaudRate1"},
                          {BaudRate[2], "BaudRate2"},
                          {BaudRate[3], "BaudRate3"},
                          {txt_CustomSet, "txt_CustomSet"},
                          {bps, "bps"}});
    txt_CustomSet->Change = [this] { Edited(); };
    EnableCustom(false);
    pagekit::FitChoiceBoxes(this);
}

void LinMasterPropertyPage::EnableCustom(bool on) {
    txt_CustomSet->Enable(on);
    txt_CustomSet->SetBackgroundColour(
        wxSystemSettings::GetColour(on ? wxSYS_COLOUR_CAPTIONTEXT : wxSYS_COLOUR_INACTIVEBORDER));
    txt_CustomSet->Refresh();
}

void LinMasterPropertyPage::OptionClicked(int option) {
    Edited();
    EnableCustom(option == 3);
    m_option = option;
}

void LinMasterPropertyPage::SelectionChanged() {
    const std::int32_t rate = vb::GetLongProperty(Object(), L"BaudRate");
    // A rate that is not in the list selects the custom option: 9600 gives option 1, while 4800
    // gives option 3 with "4800" in the box.
    const int* fixed = std::find(std::begin(kFixedRates), std::end(kFixedRates), rate);
    const int option = fixed == std::end(kFixedRates) ? 3 : static_cast<int>(fixed - std::begin(kFixedRates));
    if (option == 3) txt_CustomSet->SetText(std::to_wstring(rate));
    BaudRate[option]->SetValue(true);
    // Setting a wxRadioButton from code sends no event, so the handler is called directly; without
    // it m_option and the text box would keep the state of the previous choice.
    OptionClicked(option);
}

void LinMasterPropertyPage::ApplyChanges() {
    EnableCustom(false);
    double rate = 0;
    if (m_option < 3) {
        rate = kFixedRates[m_option];
    } else {
        EnableCustom(true);
        // Text that does not begin with a number reads as 0, so it falls under the lower limit and
        // is handled like any rate that is too small.
        rate = vb::Val(txt_CustomSet->Text());
        if (rate < kLowestRate || rate > kHighestRate) {
            ControlMessageBox(L" Please enter BaudRate\r\n Data range between 1000 and 20000");
            // The rate is moved to the nearer limit and not refused: 500 becomes 1000 and 30000
            // becomes 20000. The box shows the new value, and the same value still goes to the
            // control below.
            rate = rate < kLowestRate ? kLowestRate : kHighestRate;
            txt_CustomSet->SetText(std::to_wstring(static_cast<int>(rate)));
            txt_CustomSet->SetFocus();
            KeepChanged();
        }
    }
    // The property is a whole number, so a typed fraction is rounded here: 9600.7 is stored as
    // 9601.
    vb::PutLongProperty(Object(), L"BaudRate", vb::CLng(rate));
}
