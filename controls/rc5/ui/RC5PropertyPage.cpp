/*
 * Builds the RC-5 control's settings page and carries its values between the control and the
 * widgets. SelectionChanged reads the control's properties, sets the widgets and runs the same
 * handlers as the user's clicks; ApplyChanges writes the values back. The transmitter, receiver,
 * modulation and address values live in members that the handlers update, while the PWM channel,
 * the inversion and the address mode are read from the widgets on applying. The receiver and
 * modulation handlers read each other's member to keep the interlocks, so the order in which they
 * run matters.
 */
#include "controls/rc5/ui/RC5PropertyPage.h"

#include <string>

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/rc5/RC5Texts.h"

using pagekit::At;
using pagekit::Size;

namespace {

// A radio button placed in twips inside a frame at (left, top); first starts its group.
wxRadioButton* Option(wxWindow* page, int left, int top, int x, int y, int w, int h, const wchar_t* caption,
                      bool first = false) {
    // The button's parent is the page, not the frame, so the frame's corner is added to its
    // position, and hiding a frame does not hide its buttons. Buttons created after one with
    // wxRB_GROUP join its group until the next such button, which makes the order of creation
    // matter.
    return new wxRadioButton(page, wxID_ANY, caption, At(left + x, top + y), Size(w, h), first ? wxRB_GROUP : 0);
}

}  // namespace

RC5PropertyPage::RC5PropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(7815, 5055)) {
    lblVersion = pagekit::Label(this, 120, 120, 1455, 255,
                                pagekit::VersionText(rc5::kVersionMajor, rc5::kVersionMinor, rc5::kVersionRevision));
    Label1 = pagekit::Label(this, 2400, 120, 855, 375, L"RC-5");
    Label1->SetFont(wxFont(wxFontInfo(13.5).FaceName("MS Sans Serif")));

    frmReceive = new wxStaticBox(this, wxID_ANY, L"Receiver", At(360, 720), Size(1815, 2175));
    // The array index is the value stored in the control, not the place on the page: 2 is Timer
    // although it is created second.
    optRX[0] = Option(this, 360, 720, 360, 360, 1095, 375, L"Disable", true);
    optRX[2] = Option(this, 360, 720, 360, 720, 1095, 375, L"Timer");
    optRX[3] = Option(this, 360, 720, 360, 1080, 1095, 375, L"Interrupt");
    optRX[1] = Option(this, 360, 720, 1440, 720, 1095, 375, L"Software");
    // Value 1 still gets a button, so that indexes match values and the loops over optRX find a
    // valid pointer, but the user can neither see nor choose it.
    optRX[1]->Enable(false);
    optRX[1]->Show(false);
    Line1 = new wxStaticLine(this, wxID_ANY, At(360 + 120, 720 + 1560), Size(1560, 15));
    chkInvert = new pagewidgets::CheckBox(this, wxID_ANY, At(360 + 240, 720 + 1680), Size(1215, 255));
    chkInvert->SetLabel(L"Invert signal");

    frmTX = new wxStaticBox(this, wxID_ANY, L"Transmitter", At(3000, 720), Size(1815, 1695));
    optTX[0] = Option(this, 3000, 720, 360, 360, 1095, 375, L"Disable", true);
    optTX[2] = Option(this, 3000, 720, 360, 720, 1095, 375, L"Timer");
    optTX[1] = Option(this, 3000, 720, 360, 1080, 1095, 375, L"Software");

    frmModulation = new wxStaticBox(this, wxID_ANY, L"Modulation", At(5520, 720), Size(1815, 1695));
    optModulation[0] = Option(this, 5520, 720, 360, 480, 1095, 255, L"Software", true);
    optModulation[1] = Option(this, 5520, 720, 360, 840, 1095, 255, L"PWM");
    optModulation[2] = Option(this, 5520, 720, 360, 1200, 1095, 255, L"K-tile");

    frmPWM = new wxStaticBox(this, wxID_ANY, L"PWM channel", At(5520, 2880), Size(1815, 1215));
    optPWM[0] = Option(this, 5520, 2880, 480, 360, 735, 255, L"1", true);
    optPWM[1] = Option(this, 5520, 2880, 480, 720, 615, 255, L"2");

    frmAddress = new wxStaticBox(this, wxID_ANY, L"Address", At(360, 3120), Size(1815, 1215));
    optAddrSel[0] = Option(this, 360, 3120, 240, 360, 1455, 255, L"Receive all", true);
    optAddrSel[1] = Option(this, 360, 3120, 240, 720, 1455, 255, L"Select address");
    lblAddr = pagekit::Label(this, 3000, 3360, 735, 255, L"Address = ");
    lblAddrVal = pagekit::Label(this, 3840, 3360, 615, 255, L"0");
    // The index is the address bit's number: A4 stands leftmost at 2520 and A0 rightmost at 2520 +
    // 480 * 4 = 4440.
    for (int n = 4; n >= 0; --n) {
        const int left = 2520 + 480 * (4 - n);
        lblAddrBit[static_cast<size_t>(n)] = pagekit::Label(this, left, 3720, 255, 255, L"A" + std::to_wstring(n));
        chkAddrBits[static_cast<size_t>(n)] = new pagewidgets::CheckBox(this, wxID_ANY, At(left, 4080), Size(255, 255));
    }

    QV_NAME_WINDOWS(lblVersion, Label1, lblAddr, lblAddrVal, frmReceive, frmTX, frmModulation, frmPWM, frmAddress,
                    Line1, chkInvert);
    const char* const groups[] = {"optRX",      "optTX",      "optModulation", "optPWM",
                                  "optAddrSel", "lblAddrBit", "chkAddrBits"};
    auto name = [](wxWindow* w, const char* group, size_t i) { w->SetName(group + std::to_string(i)); };
    for (size_t i = 0; i < optRX.size(); ++i) name(optRX[i], groups[0], i);
    for (size_t i = 0; i < optTX.size(); ++i) name(optTX[i], groups[1], i);
    for (size_t i = 0; i < optModulation.size(); ++i) name(optModulation[i], groups[2], i);
    for (size_t i = 0; i < optPWM.size(); ++i) name(optPWM[i], groups[3], i);
    for (size_t i = 0; i < optAddrSel.size(); ++i) name(optAddrSel[i], groups[4], i);
    for (size_t i = 0; i < lblAddrBit.size(); ++i) name(lblAddrBit[i], groups[5], i);
    for (size_t i = 0; i < chkAddrBits.size(); ++i) name(chkAddrBits[i], groups[6], i);

    // Every click of the user marks the page changed; the page's own showing does not.
    auto clicked = [this](wxRadioButton* option, std::function<void()> handle) {
        // The handler runs before Edited, so the members already hold the new choice when the page
        // is marked changed.
        option->Bind(wxEVT_RADIOBUTTON, [this, handle](wxCommandEvent&) {
            handle();
            Edited();
        });
    };
    for (int i = 0; i < 3; ++i) {
        clicked(optTX[static_cast<size_t>(i)], [this, i] { TxClicked(i); });
        clicked(optModulation[static_cast<size_t>(i)], [this, i] { ModulationClicked(i); });
    }
    for (int i = 0; i < 4; ++i) clicked(optRX[static_cast<size_t>(i)], [this, i] { RxClicked(i); });
    for (int i = 0; i < 2; ++i) {
        // The channel needs no handling of its own because ApplyChanges reads the button, but a
        // click must still mark the page changed.
        clicked(optPWM[static_cast<size_t>(i)], [] {});
        clicked(optAddrSel[static_cast<size_t>(i)], [this, i] { AddressBitsShown(i == 1); });
    }
    pagekit::FitChoiceBoxes(this);
    chkInvert->Click = [this] { Edited(); };
    for (pagewidgets::CheckBox* box : chkAddrBits)
        box->Click = [this] {
            AddressBoxClicked();
            Edited();
        };
}

// The timer transmitter (2) bars the interrupt receiver and software modulation. Only the enabling
// changes here: the receiver and modulation members keep their values.
void RC5PropertyPage::TxClicked(int i) {
    m_tx = static_cast<std::int16_t>(i);
    optRX[3]->Enable(i != 2);
    optModulation[0]->Enable(i != 2);
}

// The interrupt receiver (3) bars the timer transmitter. Leaving it lifts the bar only when
// modulation is not software (0), which bars that transmitter too.
void RC5PropertyPage::RxClicked(int i) {
    m_rx = static_cast<std::int16_t>(i);
    if (i == 3)
        optTX[2]->Enable(false);
    else if (m_modulation != 0)
        optTX[2]->Enable(true);
}

// The counterpart of RxClicked: the timer transmitter comes back only when neither bar holds. With
// m_rx at 3, a change from software to PWM leaves it disabled.
void RC5PropertyPage::ModulationClicked(int i) {
    m_modulation = static_cast<std::int16_t>(i);
    if (i == 0)
        optTX[2]->Enable(false);
    else if (m_rx != 3)
        optTX[2]->Enable(true);
    frmPWM->Show(i == 1);
    for (wxRadioButton* option : optPWM) option->Show(i == 1);
}

void RC5PropertyPage::AddressBitsShown(bool shown) {
    for (size_t n = 0; n < 5; ++n) {
        chkAddrBits[n]->Show(shown);
        lblAddrBit[n]->Show(shown);
    }
    lblAddr->Show(shown);
    lblAddrVal->Show(shown);
}

// Box n weighs 2^n, so the address runs from 0 to 31; A2 and A0 ticked give 4 + 1 = 5.
void RC5PropertyPage::AddressBoxClicked() {
    int value = 0;
    for (size_t n = 0; n < 5; ++n)
        if (chkAddrBits[n]->Value()) value += 1 << n;
    m_address = static_cast<std::int16_t>(value);
    lblAddrVal->SetLabel(std::to_wstring(value));
}

// Takes the weights from 16 down to 1 off the address. For 5, 16 and 8 do not fit, 4 is ticked and
// leaves 1, 2 does not fit and 1 is ticked.
void RC5PropertyPage::SetAddressBoxes() {
    int remainder = m_address;
    for (int n = 4, weight = 16; n >= 0; --n, weight /= 2) {
        const bool ticked = remainder >= weight;
        if (ticked) remainder -= weight;
        chkAddrBits[static_cast<size_t>(n)]->SetValue(ticked);
    }
}

// The control's values, each choice's click handling run as the user's would be.
void RC5PropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    const std::int16_t address = vb::GetIntegerProperty(c, L"prop_iAddrSel");
    // SetValue raises no wxEVT_RADIOBUTTON, so the handler is called directly, without Edited. A
    // value outside the group runs no handler, yet stays in its member and is written back by
    // ApplyChanges unless a click replaces it.
    auto choose = [](auto& options, int value, auto handle) {
        for (size_t i = 0; i < options.size(); ++i)
            if (static_cast<int>(i) == value) options[i]->SetValue(true);
        if (value >= 0 && static_cast<size_t>(value) < options.size()) handle(value);
    };
    m_tx = vb::GetIntegerProperty(c, L"prop_iTXopt");
    choose(optTX, m_tx, [this](int i) { TxClicked(i); });
    m_rx = vb::GetIntegerProperty(c, L"prop_iRXopt");
    choose(optRX, m_rx, [this](int i) { RxClicked(i); });
    // Modulation comes after the receiver because RxClicked above still saw the previous
    // m_modulation; ModulationClicked then settles the timer transmitter's button from both new
    // values.
    m_modulation = vb::GetIntegerProperty(c, L"prop_iModulation");
    choose(optModulation, m_modulation, [this](int i) { ModulationClicked(i); });
    // Repeated here for a modulation value outside the group, for which choose runs no handler.
    frmPWM->Show(m_modulation == 1);
    for (wxRadioButton* option : optPWM) option->Show(m_modulation == 1);
    optPWM[vb::GetIntegerProperty(c, L"prop_iPWMchannel") == 2 ? 1 : 0]->SetValue(true);
    chkInvert->SetValue(vb::GetBooleanProperty(c, L"prop_bSigInvert"));
    // The stored number is the address plus 128 when only one address is received: 133 selects
    // address 5, while 5 means receive all with 5 remembered.
    m_address = static_cast<std::int16_t>(address > 127 ? address - 128 : address);
    lblAddrVal->SetLabel(std::to_wstring(m_address));
    SetAddressBoxes();
    optAddrSel[address > 127 ? 1 : 0]->SetValue(true);
    AddressBitsShown(address > 127);
}

void RC5PropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    vb::PutIntegerProperty(c, L"prop_iTXopt", m_tx);
    vb::PutIntegerProperty(c, L"prop_iRXopt", m_rx);
    vb::PutIntegerProperty(c, L"prop_iModulation", m_modulation);
    vb::PutIntegerProperty(c, L"prop_iPWMchannel", optPWM[1]->GetValue() ? 2 : 1);
    vb::PutBooleanProperty(c, L"prop_bSigInvert", chkInvert->Value());
    // The modulation pin counts as one and drops out for PWM, where the timer's own output pin
    // carries the carrier. Software modulation with both directions on gives 3, PWM gives 2.
    const int pins = 1 + (m_tx > 0 ? 1 : 0) + (m_rx > 0 ? 1 : 0) - (m_modulation == 1 ? 1 : 0);
    vb::PutIntegerProperty(c, L"prop_iPinsUsed", static_cast<std::int16_t>(pins));
    // The address is stored even for "Receive all", just without the 128, so it is there again
    // when the page next loads.
    vb::PutIntegerProperty(c, L"prop_iAddrSel",
                           static_cast<std::int16_t>(m_address + (optAddrSel[1]->GetValue() ? 128 : 0)));
}
