/*
 * Lets the user edit the I2C master's settings and converts between a bus rate in Hz and the
 * position of the custom rate slider. SelectionChanged loads the control's properties and the
 * device file's counts into the widgets, the handlers set up in the constructor keep the widgets
 * consistent and mark the page edited, and ApplyChanges writes everything back. The software check
 * box governs the rest: SoftwareRule enables or disables the other groups and calls RateChoiceRule
 * and ChannelRule. The clock, the channel count and the chosen channel are kept in members between
 * these calls, so they must be loaded before the rules run.
 */
#include "controls/i2c_master/ui/I2CPropertyPage.h"

#include <wx/settings.h>

#include <algorithm>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/DeviceFile.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/i2c_master/I2C_MasterTexts.h"

using pagekit::At;
using pagekit::Size;

namespace i2c_master {

namespace {

// num / den (den > 0) rounded to the nearest whole number, halves to even.
long long DivideHalfEven(long long num, long long den) {
    // The sign is taken off first because C++ division truncates toward zero; rounding is then the
    // same on both sides of zero.
    const bool negative = num < 0;
    const long long n = negative ? -num : num;
    long long q = n / den;
    const long long r = n % den;
    // A tie goes up only when the quotient is odd: 5 / 2 stays 2, while 7 / 2 becomes 4.
    if (2 * r > den || (2 * r == den && (q & 1))) ++q;
    return negative ? -q : q;
}

// A count of hundredths or thousandths as its shortest decimal.
std::wstring Decimal(long long units, int places) {
    const bool negative = units < 0;
    long long n = negative ? -units : units;
    long long scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    std::wstring text = std::to_wstring(n / scale);
    std::wstring fraction = std::to_wstring(n % scale);
    // Restores the leading zeros lost in the conversion: 1005 hundredths has the remainder 5,
    // which must read 05 to give 10.05 and not 10.5.
    fraction.insert(0, static_cast<size_t>(places) - fraction.size(), L'0');
    while (!fraction.empty() && fraction.back() == L'0') fraction.pop_back();
    if (!fraction.empty()) text += L"." + fraction;
    return (negative ? L"-" : L"") + text;
}

// The entries pair by position with kPresetRates, and SelectionChanged names positions 1 and 2
// directly; keep all three in step.
const wchar_t* const kPresets[] = {L"100 kHz", L"400 kHz", L"1 MHz"};
constexpr LONG kPresetRates[] = {100000, 400000, 1000000};

}  // namespace

int SliderOf(long long clock, long long rate) {
    // Also keeps the division below from a zero or negative divisor.
    if (rate < 1) return 25;
    // The slider position is clock / (2 * rate): 16 MHz at 100000 Hz gives 80. A very slow rate
    // stops at 127, the slider's end.
    return static_cast<int>(std::clamp<long long>(DivideHalfEven(clock, 2 * rate), 0, 127));
}

// The inverse of SliderOf: 16 MHz at position 80 gives 100000. Position 0 counts as 1, so both
// ends of that step give the same rate.
long long RateOf(long long clock, int divider) {
    return DivideHalfEven(clock, 2LL * std::max(divider, 1));
}

std::wstring RateText(long long clock, int divider) {
    const long long v = std::max(divider, 1);
    const long long magnitude = clock < 0 ? -clock : clock;
    // The rate is clock / (2 * v), so this tests for 1 MHz or more without dividing. At 16 MHz,
    // position 3 gives 2667 thousandths, shown as 2.667 MHz, and position 80 gives 10000
    // hundredths, shown as 100 kHz.
    if (magnitude >= 2000000LL * v) return Decimal(DivideHalfEven(clock, 2000LL * v), 3) + L" MHz";
    return Decimal(DivideHalfEven(clock, 20LL * v), 2) + L" kHz";
}

}  // namespace i2c_master

namespace {

pagewidgets::CheckBox* I2CCheck(wxWindow* page, const wchar_t* caption, int left, int top) {
    auto* box = new pagewidgets::CheckBox(page, wxID_ANY, At(left, top));
    box->SetLabel(caption);
    box->SetInitialSize();  // as wide as its caption
    return box;
}

pagewidgets::ComboBox* I2CList(wxWindow* page, int left, int top, int width) {
    auto* list = new pagewidgets::ComboBox(page, wxID_ANY, At(left, top), Size(width, 405), false);
    list->Clear();
    return list;
}

}  // namespace

I2CPropertyPage::I2CPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(8400, 4800)) {
    lblVersion = pagekit::Label(
        this, 120, 60, 1500, 255,
        pagekit::VersionText(i2c_master::kVersionMajor, i2c_master::kVersionMinor, i2c_master::kVersionRevision));
    chkSlew = I2CCheck(this, L"Enable Slew Rate Control", 120, 420);
    chkSMBus = I2CCheck(this, L"Enable SMBus Inputs", 120, 780);

    new wxStaticBox(this, wxID_ANY, L"I2C Hardware", At(120, 1200), Size(3600, 1080));
    const wchar_t* const channels[] = {L"I2C 1", L"I2C 2", L"I2C 3", L"I2C 4"};
    // Two columns of two, filled downwards: i = 3 lands at left 1980, top 1860. Only the first
    // button carries wxRB_GROUP, which makes the four exclusive among themselves.
    for (int i = 0; i < 4; ++i)
        optI2Cselect[static_cast<size_t>(i)] =
            new wxRadioButton(this, wxID_ANY, channels[i], At(240 + 1740 * (i / 2), 1500 + 360 * (i % 2)),
                              wxDefaultSize, i == 0 ? wxRB_GROUP : 0);

    new wxStaticBox(this, wxID_ANY, L"Software Settings", At(120, 2400), Size(3600, 2160));
    chkSoftware = I2CCheck(this, L"Use Software Settings", 240, 2700);
    lblPort = pagekit::Label(this, 240, 3180, 1000, 255, L"Port:");
    cboPort = I2CList(this, 1320, 3120, 1200);
    lblSCL = pagekit::Label(this, 240, 3660, 1000, 255, L"SCL bit:");
    cboSCL = I2CList(this, 1320, 3600, 1200);
    lblSDA = pagekit::Label(this, 240, 4140, 1000, 255, L"SDA bit:");
    cboSDA = I2CList(this, 1320, 4080, 1200);

    fraBaud = new wxStaticBox(this, wxID_ANY, L"Baud Rate", At(3960, 360), Size(4200, 2400));
    // wxRB_GROUP starts a new group here, so choosing a rate option does not clear the channel
    // choice.
    optPreset = new wxRadioButton(this, wxID_ANY, L"Preset Value:", At(4080, 660), wxDefaultSize, wxRB_GROUP);
    cboBaud = I2CList(this, 4320, 1000, 2400);
    optCustom = new wxRadioButton(this, wxID_ANY, L"Custom value:", At(4080, 1560), wxDefaultSize, 0);
    scrollBaud = new pagewidgets::ScrollBar(this, wxID_ANY, At(4320, 1920), Size(2400, 255), wxSB_HORIZONTAL, 0, 127);
    // A range of 128 with a thumb of 1 gives positions 0 to 127, the limits SliderOf clamps to.
    scrollBaud->SetScrollbar(0, 1, 128, 16);
    wxSize least = scrollBaud->GetSize();  // the toolkit's least size for its arrows
    // Grows either dimension that is below the toolkit's best size and never shrinks one.
    least.IncTo(scrollBaud->GetBestSize());
    scrollBaud->SetSize(least);
    txtBaud = new pagewidgets::TextBox(this, wxID_ANY, At(6840, 1890), Size(1200, 315), wxTE_READONLY);
    txtBaud->SetText(L"0 kHz");
    chkShowSim = I2CCheck(this, L"Show Simulation", 3960, 3000);

    QV_NAME_WINDOWS(lblVersion, lblPort, lblSCL, lblSDA, chkSlew, chkSMBus, chkSoftware, chkShowSim, cboPort, cboSCL,
                    cboSDA, cboBaud, fraBaud, optPreset, optCustom, scrollBaud, txtBaud);
    for (int i = 0; i < 4; ++i) optI2Cselect[static_cast<size_t>(i)]->SetName("optI2Cselect" + std::to_string(i));
    pagekit::FitChoiceBoxes(this);

    for (const wchar_t* preset : i2c_master::kPresets) cboBaud->AddItem(preset);
    for (pagewidgets::ComboBox* list : {cboSCL, cboSDA})
        for (int bit = 0; bit < 8; ++bit) list->AddItem(std::to_wstring(bit));

    for (pagewidgets::CheckBox* box : {chkSlew, chkSMBus, chkShowSim}) box->Click = [this] { Edited(); };
    // The rules run first, so the page is already consistent when it is marked edited.
    chkSoftware->Click = [this] {
        SoftwareRule();
        Edited();
    };
    for (int i = 0; i < 4; ++i)
        optI2Cselect[static_cast<size_t>(i)]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            m_channel = i;
            Edited();
        });
    for (wxRadioButton* option : {optPreset, optCustom})
        option->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            RateChoiceRule();
            Edited();
        });
    cboPort->Click = [this] {
        PortChosen();
        Edited();
    };
    for (pagewidgets::ComboBox* list : {cboSCL, cboSDA, cboBaud}) list->Click = [this] { Edited(); };
    scrollBaud->Change = [this] {
        ShowRate();
        Edited();
    };
}

void I2CPropertyPage::ShowRate() {
    txtBaud->SetText(i2c_master::RateText(m_clock, scrollBaud->Value()));
}

void I2CPropertyPage::RateChoiceRule() {
    // Each rate widget needs both the hardware bus and its own option chosen, so this runs after a
    // change of either.
    const bool software = chkSoftware->Value();
    cboBaud->Enable(!software && optPreset->GetValue());
    scrollBaud->Enable(!software && optCustom->GetValue());
}

void I2CPropertyPage::ChannelRule() {
    // A saved channel the chip does not have falls back to the first one, and ApplyChanges then
    // stores that.
    if (m_channel >= m_i2cCount || m_channel < 0) m_channel = 0;
    const bool software = chkSoftware->Value();
    for (int i = 0; i < 4; ++i) {
        wxRadioButton* option = optI2Cselect[static_cast<size_t>(i)];
        option->Show();
        option->Enable(i < m_i2cCount && !software);
    }
    // wxWidgets sends no event for SetValue, so the handler that sets m_channel does not run here;
    // the member has to be right already.
    optI2Cselect[static_cast<size_t>(m_channel)]->SetValue(true);
}

void I2CPropertyPage::SoftwareRule() {
    const bool software = chkSoftware->Value();
    for (wxWindow* w : std::initializer_list<wxWindow*>{lblPort, cboPort, lblSCL, cboSCL, lblSDA, cboSDA})
        w->Enable(software);
    // The rate is locked but not cleared: ApplyChanges still writes it, and the code file times
    // the software bus from it.
    for (wxWindow* w : std::initializer_list<wxWindow*>{fraBaud, optPreset, optCustom}) w->Enable(!software);
    RateChoiceRule();
    ChannelRule();
    const int chosen = cboPort->ListIndex();
    // With no usable port selected, the first entry that has a name is taken.
    if (chosen < 0 || cboPort->GetString(static_cast<unsigned>(chosen)).empty()) {
        for (int i = 0; i < cboPort->ListCount(); ++i)
            if (!cboPort->GetString(static_cast<unsigned>(i)).empty()) {
                cboPort->SetListIndex(i);
                break;
            }
    }
}

void I2CPropertyPage::PortChosen() {
    // The port matters only to the software bus, so nothing is checked while the hardware is in
    // use.
    if (!chkSoftware->Value() || cboPort->ListIndex() < 0) return;
    if (!cboPort->GetString(static_cast<unsigned>(cboPort->ListIndex())).empty()) return;
    ControlMessageBox(L"Selected port unavailable");
    for (int i = 0; i < cboPort->ListCount(); ++i)
        if (!cboPort->GetString(static_cast<unsigned>(i)).empty()) {
            cboPort->SetListIndex(i);
            return;
        }
}

// Reads all the properties before it touches a widget, so nothing the widgets trigger can mix old
// and new values.
void I2CPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    const bool smbus = vb::GetBooleanProperty(c, L"bSMBus");
    const bool slew = vb::GetBooleanProperty(c, L"bSlew");
    const bool custom = vb::GetBooleanProperty(c, L"bCustomBaud");
    const LONG baud = vb::GetLongProperty(c, L"lBaud");
    const bool software = vb::GetBooleanProperty(c, L"bSoftware");
    const bool showSim = vb::GetBooleanProperty(c, L"ShowSim");
    m_channel = vb::GetIntegerProperty(c, L"I2Cselect");
    const DeviceFile device(vb::GetStringProperty(c, L"QvdFile"));
    const int port = vb::GetIntegerProperty(c, L"nPort");
    const int scl = vb::GetIntegerProperty(c, L"nSCL");
    const int sda = vb::GetIntegerProperty(c, L"nSDA");
    // Needed before SliderOf and ShowRate below, which work from m_clock.
    m_clock = vb::GetLongProperty(c, L"lClockSpeed");
    m_i2cCount = device.Number(L"I2CCount");
    m_ports = device.Number(L"Ports");

    chkSoftware->Enable(m_i2cCount >= 0);
    chkSMBus->SetValue(smbus);
    chkSlew->SetValue(slew);
    chkSoftware->SetValue(software);
    chkShowSim->SetValue(showSim);
    cboPort->Clear();
    // The position in the list is the port number, 0 for A, and the letters stop at Z.
    for (int i = 0; i < m_ports && i < 26; ++i) cboPort->AddItem(std::wstring(1, static_cast<wchar_t>(L'A' + i)));
    // A stored port beyond the chip's last one shows as port A.
    if (cboPort->ListCount() > 0) cboPort->SetListIndex(port >= 0 && port < cboPort->ListCount() ? port : 0);
    cboBaud->SetListIndex(0);
    // A bit outside 0 to 7 leaves the list without a selection rather than showing a wrong bit.
    cboSCL->SetListIndex(scl >= 0 && scl < 8 ? scl : -1);
    cboSDA->SetListIndex(sda >= 0 && sda < 8 ? sda : -1);
    if (custom) {
        optCustom->SetValue(true);
        // The slider holds whole steps, so a stored rate can shift: at 16 MHz, 99000 loads as
        // position 81, which is applied as 98765.
        scrollBaud->SetValue(i2c_master::SliderOf(m_clock, baud));
        ShowRate();
    } else {
        optPreset->SetValue(true);
        // A rate that is not a preset shows as 100 kHz when bCustomBaud is off.
        cboBaud->SetListIndex(baud == 400000 ? 1 : (baud == 1000000 ? 2 : 0));
    }
    // Comes last because it reads the check box, the port list, the channel and the channel count
    // set above.
    SoftwareRule();
}

void I2CPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    const bool custom = optCustom->GetValue();
    // Stays in force when no preset is selected.
    LONG rate = 100000;
    if (custom)
        rate = static_cast<LONG>(i2c_master::RateOf(m_clock, scrollBaud->Value()));
    else if (cboBaud->ListIndex() >= 0 && cboBaud->ListIndex() < 3)
        rate = i2c_master::kPresetRates[cboBaud->ListIndex()];
    vb::PutBooleanProperty(c, L"bSMBus", chkSMBus->Value());
    vb::PutBooleanProperty(c, L"bSlew", chkSlew->Value());
    vb::PutBooleanProperty(c, L"bCustomBaud", custom);
    vb::PutLongProperty(c, L"lBaud", rate);
    vb::PutBooleanProperty(c, L"bSoftware", chkSoftware->Value());
    vb::PutIntegerProperty(c, L"nPort", static_cast<std::int16_t>(cboPort->ListIndex()));
    vb::PutIntegerProperty(c, L"nSCL", static_cast<std::int16_t>(cboSCL->ListIndex()));
    vb::PutIntegerProperty(c, L"nSDA", static_cast<std::int16_t>(cboSDA->ListIndex()));
    vb::PutIntegerProperty(c, L"I2Cselect", static_cast<std::int16_t>(m_channel));
    vb::PutBooleanProperty(c, L"ShowSim", chkShowSim->Value());
    // Cleared only after all the properties are written, so the page counts as unchanged once they
    // are stored.
    SetChanged(false);
}
