/*
 * Builds a page of settings widgets and moves values between them and the selected control through
 * named properties. The constructor lays out the widgets, fills the lists and attaches the
 * handlers; SelectionChanged reads the control into the widgets, and ApplyChanges writes them
 * back. Radio choices live in mode, dhcpChoice, securityChoice and uartChoice, which the click
 * handlers and SelectionChanged set and ApplyChanges writes, so the buttons themselves are not
 * read back. The layout methods show or hide fields from that same state. Both transfers return at
 * once while Object() is null.
 */
#include "controls/wlan/ui/WlanPropertiesPage.h"

#include <cwctype>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/wlan/WLANTexts.h"
#include "platform/com/ComError.h"

using pagekit::At;
using pagekit::Size;

namespace {

// Left edges of a four-box row, 720 apart; boxes 660 wide leave a gap of 60 between neighbours.
const std::array<int, 4> kByteX{240, 960, 1680, 2400};

// Stem GAR and i 2 give GAR_2. Reading, checking and writing all build their names here, which
// ties a box to the same property in each.
std::wstring ByteProperty(const std::wstring& stem, size_t i) {
    return stem + L"_" + std::to_wstring(i);
}

}  // namespace

// Moves two indexes inward past the blanks, then builds the number digit by digit. Both bounds are
// inclusive. On refusal value is left untouched, so a caller must test the result before using it.
// A sign, a decimal point or a blank between digits fails the digit test.
bool WlanPropertiesPage::ParseNumber(const std::wstring& text, long low, long high, long& value) {
    size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    // Nine digits give at most 999999999, which fits a 32-bit long, so the loop below cannot
    // overflow. Leading zeros count as well: 0000000001 has ten digits and is refused although its
    // value is 1.
    if (first == last || last - first > 9) return false;
    long v = 0;
    for (size_t i = first; i < last; ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        v = v * 10 + (text[i] - L'0');
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

WlanPropertiesPage::WlanPropertiesPage(wxWindow* parent) : ControlPropertyPage(parent, Size(9135, 4290)) {
    lblVersion = pagekit::Label(this, 120, 120, 1935, 255,
                                pagekit::VersionText(wlan::kVersionMajor, wlan::kVersionMinor, wlan::kVersionRevision));
    // Fills the caller's array and names the boxes from the stem, txtGAR_0 to txtGAR_3. The page
    // is their parent, and wxWidgets deletes children with their parent, so the member pointers
    // own nothing.
    auto byteRow = [this](std::array<pagewidgets::TextBox*, 4>& boxes, int y, const std::string& stem) {
        for (size_t i = 0; i < 4; ++i) {
            boxes[i] = new pagewidgets::TextBox(this, wxID_ANY, At(kByteX[i], y), Size(660, 330));
            boxes[i]->SetName(stem + "_" + std::to_string(i));
        }
    };
    lblGAR_0 = pagekit::Label(this, 240, 480, 2820, 240, L"Gateway Address:");
    byteRow(txtGAR, 720, "txtGAR");
    lblSMR_0 = pagekit::Label(this, 240, 1200, 2820, 240, L"Subnet Mask :");
    byteRow(txtSMR, 1440, "txtSMR");
    lblSIPR_0 = pagekit::Label(this, 240, 1920, 2820, 240, L"IP Address:");
    byteRow(txtSIPR, 2160, "txtSIPR");
    lblSIPPSR = pagekit::Label(this, 240, 2640, 2820, 240, L"IP Address Pool Start:");
    byteRow(txtSIPPSR, 2880, "txtSIPPSR");
    lblSIPPER = pagekit::Label(this, 240, 3360, 2820, 240, L"IP Address Pool End:");
    byteRow(txtSIPPER, 3600, "txtSIPPER");

    auto group = [this](wxStaticBox*& frame, const wchar_t* caption, int x, int y, int w, int h) {
        frame = new wxStaticBox(this, wxID_ANY, caption, At(x, y), Size(w, h));
    };
    // The buttons are children of the page, not of the frame drawn around them, so only wxRB_GROUP
    // parts one set from the next: a button created without it joins the group before it. The
    // creation order below therefore decides which buttons exclude each other. y counts from the
    // top of the frame.
    auto radio = [this](int frameX, int frameY, int y, const wchar_t* caption, bool first, const std::string& name) {
        auto* b = new pagewidgets::OptionButton(this, wxID_ANY, caption, At(frameX + 120, frameY + y), Size(1300, 255),
                                                first ? wxRB_GROUP : 0);
        b->SetName(name);
        return b;
    };
    group(frmMode, L"Mode", 3360, 240, 1575, 1095);
    optMode[0] = radio(3360, 240, 360, L"Access point", true, "optMode(0)");
    optMode[1] = radio(3360, 240, 720, L"End device", false, "optMode(1)");
    group(frmDHCP, L"DHCP", 5280, 240, 1095, 1095);
    optDHCP[0] = radio(5280, 240, 360, L"On", true, "optDHCP(0)");
    optDHCP[1] = radio(5280, 240, 720, L"Off", false, "optDHCP(1)");
    group(frmSecurity, L"Security", 4680, 1680, 1695, 1095);
    optSecurity[0] = radio(4680, 1680, 360, L"None", true, "optSecurity(0)");
    optSecurity[1] = radio(4680, 1680, 720, L"Current settings", false, "optSecurity(1)");
    group(frmComms, L"UART", 6720, 240, 855, 1815);
    for (size_t i = 0; i < 4; ++i)
        Option1[i] = radio(6720, 240, 360 + 360 * static_cast<int>(i), std::to_wstring(i + 1).c_str(), i == 0,
                           "Option1(" + std::to_string(i) + ")");
    // Must be created after the four UART buttons and before any other wxRB_GROUP button, or it
    // would fall into another group. Selecting it is what clears all four.
    m_noUart = new wxRadioButton(this, wxID_ANY, L"", At(6720, 240), Size(600, 255));
    m_noUart->Hide();
    frmMode->SetName("frmMode");
    frmDHCP->SetName("frmDHCP");
    frmSecurity->SetName("frmSecurity");
    frmComms->SetName("frmComms");

    lblServerPort = pagekit::Label(this, 3360, 1680, 1215, 240, L"Server Port:");
    txtServerPort = new pagewidgets::TextBox(this, wxID_ANY, At(3360, 1920), Size(975, 315));
    lblSSID = pagekit::Label(this, 3360, 2880, 3855, 240, L"SSID: (32 Characters max.)");
    txtSSID = new pagewidgets::TextBox(this, wxID_ANY, At(3360, 3120), Size(3855, 285));
    txtSSID->SetMaxLength(32);
    chkSSID = new pagewidgets::CheckBox(this, wxID_ANY, At(3360, 3480), Size(1935, 255));
    chkSSID->SetLabel(L"Broadcast SSID");
    lblChannel = pagekit::Label(this, 7920, 360, 1095, 240, L"Channel:");
    cboChannel = new pagewidgets::ComboBox(this, wxID_ANY, At(7920, 600), Size(1095, 315), false);
    lblPower = pagekit::Label(this, 7920, 1200, 1095, 240, L"Tx Power:");
    cboPower = new pagewidgets::ComboBox(this, wxID_ANY, At(7920, 1440), Size(1095, 315), false);
    lblDataRate = pagekit::Label(this, 7920, 2040, 1215, 240, L"Data rate (Mbps)");
    cboDataRate = new pagewidgets::ComboBox(this, wxID_ANY, At(7920, 2280), Size(1095, 315), false);
    lblPageTimeout = pagekit::Label(this, 7560, 2880, 1335, 240, L"WebPage Timeout");
    txtPageTimeout = new pagewidgets::TextBox(this, wxID_ANY, At(7560, 3120), Size(615, 285));
    Label1 = pagekit::Label(this, 6720, 3600, 2295, 240, L"Maximum number of Web pages:");
    cmboMAX_PAGES = new pagewidgets::ComboBox(this, wxID_ANY, At(6720, 3840), Size(1815, 315), false);

    // Never shown: carried through a refresh and an apply.
    lblSHAR_0 = pagekit::Label(this, 0, 0, 1500, 240, L"Hardware Address:");
    for (size_t i = 0; i < 6; ++i) {
        txtSHAR[i] = new pagewidgets::TextBox(this, wxID_ANY, At(0, 0), Size(660, 330));
        txtSHAR[i]->SetName("txtSHAR_" + std::to_string(i));
    }
    // These four boxes get no entry in m_checked; their text is first tested in ApplyChanges,
    // against 32767.
    txtI2C_BAUD = new pagewidgets::TextBox(this, wxID_ANY, At(0, 0), Size(660, 330));
    txtI2C_INT = new pagewidgets::TextBox(this, wxID_ANY, At(0, 0), Size(660, 330));
    txtMAX_NON_LISTEN = new pagewidgets::TextBox(this, wxID_ANY, At(0, 0), Size(660, 330));
    txtMAX_BUFFER_CHECKS = new pagewidgets::TextBox(this, wxID_ANY, At(0, 0), Size(660, 330));
    // The four captions added below have no member of their own, so this list is what reaches them
    // for hiding.
    std::vector<wxWindow*> hidden{lblSHAR_0, txtI2C_BAUD, txtI2C_INT, txtMAX_NON_LISTEN, txtMAX_BUFFER_CHECKS};
    for (const char* caption : {"I2C_BAUD:", "Interrupt pin", "MAX_NON_LISTEN:", "MAX_BUFFER_CHECKS:"})
        hidden.push_back(pagekit::Label(this, 0, 0, 1500, 240, wxString(caption).ToStdWstring()));
    for (pagewidgets::TextBox* b : txtSHAR) hidden.push_back(b);
    for (wxWindow* w : hidden) w->Hide();

    QV_NAME_WINDOWS(lblVersion, lblGAR_0, lblSMR_0, lblSIPR_0, lblSIPPSR, lblSIPPER, lblServerPort, lblSSID, lblChannel,
                    lblPower, lblDataRate, lblPageTimeout, Label1, lblSHAR_0, txtI2C_BAUD, txtI2C_INT,
                    txtMAX_NON_LISTEN, txtMAX_BUFFER_CHECKS, txtServerPort, txtSSID, txtPageTimeout, chkSSID,
                    cboChannel, cboPower, cboDataRate, cmboMAX_PAGES);

    // Initialisation: the lists.
    for (int n = 1; n <= 4; ++n) cmboMAX_PAGES->AddItem(std::to_wstring(n) + (n == 1 ? L" page" : L" pages"));
    // Power, channel and data rate are stored as list positions, so the order of items gives the
    // stored numbers their meaning: 0 is Off or Auto, and data rate 7 is 54Mbps. An item inserted
    // in the middle would shift the meaning of values already stored.
    cboPower->AddItem(L"Off");
    for (int n = 1; n <= 16; ++n) cboPower->AddItem(std::to_wstring(n));
    cboChannel->AddItem(L"Auto");
    for (int n = 1; n <= 13; ++n) cboChannel->AddItem(std::to_wstring(n));
    for (const wchar_t* rate : {L"1Mbps", L"2Mbps", L"5Mbps", L"11Mbps", L"24Mbps", L"36Mbps", L"48Mbps", L"54Mbps"})
        cboDataRate->AddItem(rate);

    // The checked boxes.
    const std::wstring byteMessage = L"Invalid value\nPlease enter a value between 0 and 255";
    // The auto parameter lets one lambda take the four-box rows and the six hardware address
    // boxes. Box and property names differ for the pool: txtSIPPSR goes with PSR and txtSIPPER
    // with PER.
    auto checkBytes = [&](auto& boxes, const wchar_t* stem) {
        for (size_t i = 0; i < boxes.size(); ++i)
            m_checked.push_back({boxes[i], ByteProperty(stem, i), 255, byteMessage});
    };
    checkBytes(txtGAR, L"GAR");
    checkBytes(txtSMR, L"SMR");
    checkBytes(txtSIPR, L"SIPR");
    checkBytes(txtSIPPSR, L"PSR");
    checkBytes(txtSIPPER, L"PER");
    checkBytes(txtSHAR, L"SHAR");
    m_checked.push_back({txtPageTimeout, L"Timeout", 60, L"Invalid value\nPlease enter a value between 0 and 60"});
    m_checked.push_back(
        {txtServerPort, L"ServerPort", 65535, L"Invalid value\nPlease enter a value between 0 and 65535"});
    // Each handler holds its own copy of c, so it does not depend on where m_checked keeps its
    // elements.
    for (const Checked& c : m_checked) c.box->Change = [this, c] { Check(c); };

    // A handler stores the choice before it calls a layout method, because the layout reads mode
    // and dhcpChoice, not the buttons. Security affects no layout.
    for (size_t i = 0; i < 2; ++i) {
        const int index = static_cast<int>(i);
        optMode[i]->Bind(wxEVT_RADIOBUTTON, [this, index](wxCommandEvent&) {
            mode = index;
            UpdateModeLayout();
        });
        optDHCP[i]->Bind(wxEVT_RADIOBUTTON, [this, index](wxCommandEvent&) {
            dhcpChoice = index;
            UpdateDhcpLayout();
        });
        optSecurity[i]->Bind(wxEVT_RADIOBUTTON, [this, index](wxCommandEvent&) { securityChoice = index; });
    }
    for (size_t i = 0; i < 4; ++i) {
        // uartChoice counts from 1, like the captions and the CommsOpt property: the button at
        // index 2 stores 3.
        const int index = static_cast<int>(i);
        Option1[i]->Bind(wxEVT_RADIOBUTTON, [this, index](wxCommandEvent&) { uartChoice = index + 1; });
    }
    pagekit::FitChoiceBoxes(this);
}

// A refused text shows the box and puts the control's stored value back (a change again,
// checked again).
void WlanPropertiesPage::Check(const Checked& c) {
    long value = 0;
    // The parsed number is dropped here; the text stays in the box and ApplyChanges parses it
    // again.
    if (ParseNumber(c.box->Text(), 0, c.high, value)) return;
    ControlMessageBox(c.message);
    // With no control there is nothing to restore, and the refused text stays. The value is read
    // as a long because ServerPort can exceed 32767.
    if (Object()) c.box->SetText(std::to_wstring(vb::GetLongProperty(Object(), c.property)));
}

// An index other than 0 or 1 leaves the buttons as they are. For DHCP and security the number read
// stays in the page's own int, and ApplyChanges writes it back unless a button is clicked first.
void WlanPropertiesPage::ChooseRadio(std::array<pagewidgets::OptionButton*, 2>& group, int index) {
    if (index >= 0 && index < 2) group[static_cast<size_t>(index)]->SetValue(true);
}

void WlanPropertiesPage::SelectionChanged() {
    IDispatch* c = Object();
    if (!c) return;
    auto fill = [c](auto& boxes, const wchar_t* stem) {
        // Counts down without the unsigned index being used below zero: four boxes are visited as
        // 3, 2, 1, 0.
        for (size_t i = boxes.size(); i-- > 0;)
            boxes[i]->SetText(std::to_wstring(vb::GetIntegerProperty(c, ByteProperty(stem, i))));
    };
    fill(txtGAR, L"GAR");
    fill(txtSMR, L"SMR");
    fill(txtSHAR, L"SHAR");
    fill(txtSIPR, L"SIPR");
    fill(txtSIPPSR, L"PSR");
    fill(txtSIPPER, L"PER");
    txtI2C_BAUD->SetText(std::to_wstring(vb::GetIntegerProperty(c, L"I2C_BAUD")));
    txtI2C_INT->SetText(std::to_wstring(vb::GetIntegerProperty(c, L"I2C_INT")));
    txtMAX_NON_LISTEN->SetText(std::to_wstring(vb::GetIntegerProperty(c, L"MAX_NON_LISTEN")));
    txtMAX_BUFFER_CHECKS->SetText(std::to_wstring(vb::GetIntegerProperty(c, L"MAX_BUFFER_CHECKS")));
    // A stored value with no matching item clears the selection (-1) instead of passing an index
    // outside the list.
    auto choose = [](pagewidgets::ComboBox* box, int index) {
        box->SetListIndex(index >= 0 && index < box->ListCount() ? index : -1);
    };
    // The property counts pages from 1 and the list from 0: 3 selects position 2, and ApplyChanges
    // adds the 1 back. A stored 0 becomes -1, no selection, and goes back as 0.
    choose(cmboMAX_PAGES, vb::GetIntegerProperty(c, L"MAX_PAGES") - 1);

    uartCount = vb::GetIntegerProperty(c, L"UARTCount");
    uartChoice = vb::GetIntegerProperty(c, L"CommsOpt");
    // CommsOpt 3 with a UARTCount of 2 becomes 1 and calls ChangedByReading. A stored 0 also
    // becomes 1, but without that call.
    if (uartChoice < 1 || uartChoice > uartCount) {
        // A choice beyond the target's UARTs is written as 1 by the next OK or Apply.
        if (uartChoice > uartCount || uartChoice < 0) ChangedByReading();
        uartChoice = 1;
    }
    for (size_t i = 0; i < 4; ++i) Option1[i]->Enable(static_cast<int>(i) < uartCount);
    // There are four buttons, while UARTCount may be higher: choice 5 of 6 stays in uartChoice for
    // the next apply and selects the hidden button. A count of 0 ends there too.
    if (uartCount != 0 && uartChoice <= 4)
        Option1[static_cast<size_t>(uartChoice - 1)]->SetValue(true);
    else
        m_noUart->SetValue(true);

    mode = vb::GetIntegerProperty(c, L"Mode");
    // Any nonzero mode shows as End device, yet mode keeps the number read, so an apply without a
    // click writes that same number.
    ChooseRadio(optMode, mode != 0 ? 1 : 0);
    txtSSID->SetText(vb::GetStringProperty(c, L"SSID"));
    chkSSID->SetValue(vb::GetIntegerProperty(c, L"BroadcastSSID") != 0);
    choose(cboChannel, vb::GetIntegerProperty(c, L"Channel"));
    choose(cboPower, vb::GetIntegerProperty(c, L"Power"));
    txtServerPort->SetText(std::to_wstring(vb::GetLongProperty(c, L"ServerPort")));
    choose(cboDataRate, vb::GetIntegerProperty(c, L"DataRate"));
    dhcpChoice = vb::GetIntegerProperty(c, L"DHCP");
    ChooseRadio(optDHCP, dhcpChoice);
    securityChoice = vb::GetIntegerProperty(c, L"Security");
    ChooseRadio(optSecurity, securityChoice);
    txtPageTimeout->SetText(std::to_wstring(vb::GetIntegerProperty(c, L"Timeout")));
    // Has to follow the reads of Mode and DHCP, since the layout is worked out from both.
    UpdateModeLayout();
}

// Every box is checked before the first value is written: a refused one writes nothing.
void WlanPropertiesPage::ApplyChanges() {
    IDispatch* c = Object();
    if (!c) return;
    std::vector<std::pair<std::wstring, long>> numbers;
    // Collects a number instead of writing it. The upper bounds used here, 255 and 32767, also
    // make sure that the later cast to 16 bits loses nothing.
    auto take = [&](pagewidgets::TextBox* box, const std::wstring& property, long high) {
        long value = 0;
        if (!ParseNumber(box->Text(), 0, high, value)) plat::ComIssueError(CTL_E_ILLEGALFUNCTIONCALL);
        numbers.emplace_back(property, value);
    };
    auto takeBytes = [&](auto& boxes, const wchar_t* stem) {
        for (size_t i = boxes.size(); i-- > 0;) take(boxes[i], ByteProperty(stem, i), 255);
    };
    // Rows hidden by the current layout and the hardware address are taken as well, so a bad text
    // in a box out of sight also stops the apply.
    takeBytes(txtGAR, L"GAR");
    takeBytes(txtSMR, L"SMR");
    takeBytes(txtSHAR, L"SHAR");
    takeBytes(txtSIPR, L"SIPR");
    takeBytes(txtSIPPSR, L"PSR");
    takeBytes(txtSIPPER, L"PER");
    take(txtI2C_BAUD, L"I2C_BAUD", 32767);
    take(txtI2C_INT, L"I2C_INT", 32767);
    take(txtMAX_NON_LISTEN, L"MAX_NON_LISTEN", 32767);
    take(txtMAX_BUFFER_CHECKS, L"MAX_BUFFER_CHECKS", 32767);
    // The port stays out of numbers because that list is written as 16-bit integers, where 40000
    // would turn into -25536; it goes through PutLongProperty instead.
    long port = 0, timeout = 0;
    if (!ParseNumber(txtServerPort->Text(), 0, 65535, port) || !ParseNumber(txtPageTimeout->Text(), 0, 60, timeout))
        plat::ComIssueError(CTL_E_ILLEGALFUNCTIONCALL);

    for (const auto& [property, value] : numbers) vb::PutIntegerProperty(c, property, static_cast<std::int16_t>(value));
    vb::PutIntegerProperty(c, L"MAX_PAGES", static_cast<std::int16_t>(cmboMAX_PAGES->ListIndex() + 1));
    vb::PutIntegerProperty(c, L"CommsOpt", static_cast<std::int16_t>(uartChoice));
    vb::PutIntegerProperty(c, L"Mode", static_cast<std::int16_t>(mode));
    vb::PutStringProperty(c, L"SSID", txtSSID->Text());
    vb::PutIntegerProperty(c, L"BroadcastSSID", chkSSID->Value() ? 1 : 0);
    // A list with no selection is written as -1, which SelectionChanged shows as no selection
    // again.
    vb::PutIntegerProperty(c, L"Channel", static_cast<std::int16_t>(cboChannel->ListIndex()));
    vb::PutIntegerProperty(c, L"Power", static_cast<std::int16_t>(cboPower->ListIndex()));
    vb::PutLongProperty(c, L"ServerPort", static_cast<std::int32_t>(port));
    vb::PutIntegerProperty(c, L"DataRate", static_cast<std::int16_t>(cboDataRate->ListIndex()));
    vb::PutIntegerProperty(c, L"DHCP", static_cast<std::int16_t>(dhcpChoice));
    vb::PutIntegerProperty(c, L"Security", static_cast<std::int16_t>(securityChoice));
    vb::PutIntegerProperty(c, L"Timeout", static_cast<std::int16_t>(timeout));
}

// Mode 0 is the access point, which alone shows the SSID and channel fields. The DHCP layout is
// redone as well because its captions and rows depend on mode too.
void WlanPropertiesPage::UpdateModeLayout() {
    const bool accessPoint = mode == 0;
    for (wxWindow* w : std::initializer_list<wxWindow*>{lblSSID, txtSSID, chkSSID, lblChannel, cboChannel})
        w->Show(accessPoint);
    UpdateDhcpLayout();
}

// The same two buttons read On and Off for an access point, Auto and Static for an end device. An
// access point always shows the addresses, and the pool only with choice 0. An end device never
// shows the pool, and shows the addresses only when the choice is not 0: mode 1 with choice 0
// hides both.
void WlanPropertiesPage::UpdateDhcpLayout() {
    const bool accessPoint = mode == 0;
    optDHCP[0]->SetLabel(accessPoint ? L"On" : L"Auto");
    optDHCP[1]->SetLabel(accessPoint ? L"Off" : L"Static");
    ShowAddressFields(accessPoint || dhcpChoice != 0);
    ShowPoolFields(accessPoint && dhcpChoice == 0);
}

// Changes visibility only; the texts stay in the boxes, and ApplyChanges still reads them.
void WlanPropertiesPage::ShowAddressFields(bool show) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{lblGAR_0, lblSMR_0, lblSIPR_0}) w->Show(show);
    for (auto* boxes : {&txtGAR, &txtSMR, &txtSIPR})
        for (pagewidgets::TextBox* b : *boxes) b->Show(show);
}

// Kept apart from the address rows because the conditions differ: an access point with DHCP off
// shows addresses but no pool.
void WlanPropertiesPage::ShowPoolFields(bool show) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{lblSIPPSR, lblSIPPER}) w->Show(show);
    for (auto* boxes : {&txtSIPPSR, &txtSIPPER})
        for (pagewidgets::TextBox* b : *boxes) b->Show(show);
}
