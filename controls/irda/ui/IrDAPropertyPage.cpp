/*
 * Shows the settings of the selected IrDA control and writes them back when the page is applied.
 * SelectionChanged reads the properties into the widgets, the widgets' handlers report edits, and
 * ApplyChanges checks the rate and then stores everything. The chip choice ties the page together:
 * ChipChosen refills the rate list and enables flow control for the MCP2150 alone, both on a click
 * and while reading. The rate travels as a position in the list, so its meaning depends on the
 * chip. Settings without a widget are held in members between reading and writing.
 */
#include "controls/irda/ui/IrDAPropertyPage.h"

#include <wx/statbox.h>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/irda/IrDATexts.h"
#include "platform/com/ComError.h"

using pagekit::At;
using pagekit::Size;

IrDAPropertyPage::IrDAPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(7200, 3840)) {
    lblVersion = pagekit::Label(this, 120, 60, 1500, 255,
                                pagekit::VersionText(irda::kVersionMajor, irda::kVersionMinor, irda::kVersionRevision));
    pagekit::Label(this, 120, 480, 1200, 255, L"BAUD rate:");
    setRate = new pagewidgets::ComboBox(this, wxID_ANY, At(1380, 420), Size(1800, 405), true);
    chkFCHardware = new pagewidgets::CheckBox(this, wxID_ANY, At(120, 1080));
    chkFCHardware->SetLabel(L"Hardware flow control mode");
    chkFCHardware->SetInitialSize();  // as wide as its caption
    pagekit::Label(this, 120, 1440, 3300, 255, L"(Checked for Hardware, blank for None)");
    chkRS_ECHO = new pagewidgets::CheckBox(this, wxID_ANY, At(120, 1920));
    chkRS_ECHO->SetLabel(L"Echo mode");
    chkRS_ECHO->SetInitialSize();

    new wxStaticBox(this, wxID_ANY, L"Chip selection", At(3720, 360), Size(3240, 1080));
    // wxRB_GROUP starts a new set of buttons and the next one without it joins that set. The chip
    // pair and the characters pair stay independent only through this style and the order of
    // creation.
    rdoMCP2120 = new wxRadioButton(this, wxID_ANY, L"MCP2120", At(3840, 660), wxDefaultSize, wxRB_GROUP);
    rdoMCP2150 = new wxRadioButton(this, wxID_ANY, L"MCP2150", At(3840, 960), wxDefaultSize, 0);
    new wxStaticBox(this, wxID_ANY, L"Send Characters or Bytes", At(3720, 1560), Size(3240, 1080));
    optChars = new wxRadioButton(this, wxID_ANY, L"Characters", At(3840, 1860), wxDefaultSize, wxRB_GROUP);
    optBytes = new wxRadioButton(this, wxID_ANY, L"Bytes", At(3840, 2160), wxDefaultSize, 0);
    chkShowSim = new pagewidgets::CheckBox(this, wxID_ANY, At(120, 3000));
    chkShowSim->SetLabel(L"Show Simulation");
    chkShowSim->SetInitialSize();
    pagekit::FitChoiceBoxes(this);

    QV_NAME_WINDOWS(lblVersion, setRate, chkFCHardware, chkRS_ECHO, chkShowSim, rdoMCP2120, rdoMCP2150, optChars,
                    optBytes);

    // Set-up: the MCP2120's rates.
    for (int i = 0; i < irda::kRateCount; ++i) setRate->AddItem(irda::kMcp2120Rates[i]);

    // Handlers are attached after the list has been filled, so setting up the page does not count
    // as an edit.
    setRate->Click = [this] { Edited(); };
    // The box also takes typed text, which must count as an edit too. Skip lets the box's own
    // handling of the event go on.
    setRate->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        Edited();
        e.Skip();
    });
    for (pagewidgets::CheckBox* box : {chkFCHardware, chkRS_ECHO, chkShowSim}) box->Click = [this] { Edited(); };
    rdoMCP2120->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChipChosen(false); });
    rdoMCP2150->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChipChosen(true); });
    for (wxRadioButton* option : {optChars, optBytes})
        option->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { Edited(); });
}

void IrDAPropertyPage::ChipChosen(bool mcp2150) {
    (mcp2150 ? rdoMCP2150 : rdoMCP2120)->SetValue(true);
    // Clear loses the choice, so its position is saved and set again in the new list. The position
    // is kept, not the rate: entry 2 changes from 38400 to 57600 when the MCP2150 is chosen.
    const int entry = setRate->ListIndex();
    setRate->Clear();
    const wchar_t* const* rates = irda::RatesOf(mcp2150 ? 1 : 0);
    for (int i = 0; i < irda::kRateCount; ++i) setRate->AddItem(rates[i]);
    setRate->SetListIndex(entry);
    // Disabling the box leaves its tick as it is.
    chkFCHardware->Enable(mcp2150);
    Edited();
}

int IrDAPropertyPage::RateEntry() const {
    const std::wstring shown = setRate->GetValue().ToStdWstring();
    const int chosen = setRate->ListIndex();
    // The chosen entry counts only while the box still shows its text, since the user may have
    // typed over it. Otherwise the text is looked up: a typed "57600" is entry 3 for the MCP2120
    // and 2 for the MCP2150. The match is exact, and -1 means no such rate.
    if (chosen >= 0 && setRate->GetString(static_cast<unsigned>(chosen)).ToStdWstring() == shown) return chosen;
    for (int i = 0; i < setRate->ListCount(); ++i)
        if (setRate->GetString(static_cast<unsigned>(i)).ToStdWstring() == shown) return i;
    return -1;
}

void IrDAPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    const int rate = vb::GetIntegerProperty(c, L"BAUD_RATE");
    const int chip = vb::GetIntegerProperty(c, L"ChipSelect");
    // Has to come before ChipChosen, which carries the position set here over to the chip's own
    // list. A stored rate outside the list is shown as the first entry.
    setRate->SetListIndex(rate >= 0 && rate < irda::kRateCount ? rate : 0);
    chkFCHardware->SetValue(vb::GetIntegerProperty(c, L"FCHardware") != 0);
    chkRS_ECHO->SetValue(vb::GetIntegerProperty(c, L"RS_ECHO") != 0);
    // Neither this nor m_showHex has a widget; they are remembered so that ApplyChanges writes
    // back what was read.
    m_debug = vb::GetIntegerProperty(c, L"RS_DEBUG") != 0;
    ChipChosen(chip != 0);
    (vb::GetIntegerProperty(c, L"CharMode") != 0 ? optChars : optBytes)->SetValue(true);
    m_showHex = vb::GetIntegerProperty(c, L"ShowHex") != 0;
    chkShowSim->SetValue(vb::GetIntegerProperty(c, L"ShowSim") != 0);
    // A value outside the page's choices is written back as the choice shown.
    if (rate < 0 || rate >= irda::kRateCount || (chip != 0 && chip != 1)) ChangedByReading();
}

void IrDAPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    // Checked before the first write, so a refused rate leaves no property half changed.
    const int entry = RateEntry();
    if (entry < 0) {
        // A typed rate the chip does not offer: refused, nothing written, the frame stays open.
        ControlMessageBox(L"Invalid baud rate. Please choose one of the rates of the list.");
        plat::ComIssueError(CTL_E_TYPEMISMATCH);
    }
    // On is -1 and off is 0, the form in which the control itself keeps its flags.
    auto flag = [](bool on) { return static_cast<std::int16_t>(on ? -1 : 0); };
    vb::PutIntegerProperty(c, L"BAUD_RATE", static_cast<std::int16_t>(entry));
    vb::PutIntegerProperty(c, L"FCHardware", flag(chkFCHardware->Value()));
    vb::PutIntegerProperty(c, L"RS_DEBUG", flag(m_debug));
    vb::PutIntegerProperty(c, L"RS_ECHO", flag(chkRS_ECHO->Value()));
    vb::PutIntegerProperty(c, L"ChipSelect", static_cast<std::int16_t>(rdoMCP2120->GetValue() ? 0 : 1));
    vb::PutIntegerProperty(c, L"CharMode", flag(!optBytes->GetValue()));
    vb::PutIntegerProperty(c, L"ShowHex", flag(m_showHex));
    vb::PutIntegerProperty(c, L"ShowSim", flag(chkShowSim->Value()));
    // Comes last, so that the page counts as unchanged only once every property has been written.
    SetChanged(false);
}
