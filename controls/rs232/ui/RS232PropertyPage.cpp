/*
 * Builds the settings page of a serial port control and carries its values in both directions. The
 * constructor creates the widgets and ties the inputs to small rule methods and to Edited();
 * SelectionChanged fills widgets and members from the control's properties, and ApplyChanges
 * writes them back. UART, data bits and result type restrict one another, so the Choose methods
 * store an index, select its button and enable or disable the buttons that conflict with it.
 * SelectionChanged has to settle m_dorn and m_uartCount before these rules run, because the pin
 * range and the enabled UARTs depend on them.
 */
#include "controls/rs232/ui/RS232PropertyPage.h"

#include <wx/settings.h>
#include <wx/statbox.h>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/DeviceFile.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/rs232/RS232Texts.h"
#include "platform/com/ComError.h"

using pagekit::At;
using pagekit::Size;

namespace {

// The order is that of the entries in setRate, so a list index is also an index here. The text is
// compared with the stored rate on reading and parsed by std::stol on writing, so the entries
// before the last must be plain decimal numbers.
const wchar_t* const kRates[] = {L"38400", L"19200", L"9600", L"4800", L"2400", L"1200", L"Custom Setting"};
// Index of the last entry of kRates; it has to move along when a rate is added.
constexpr int kCustomEntry = 6;

// wxRB_GROUP opens a new group, and the radio buttons created after it join that group until the
// next one opens. The creation order in the constructor therefore decides which options exclude
// each other.
wxRadioButton* Option(wxWindow* page, const wchar_t* caption, int left, int top, bool first) {
    return new wxRadioButton(page, wxID_ANY, caption, At(left, top), wxDefaultSize, first ? wxRB_GROUP : 0);
}

}  // namespace

RS232PropertyPage::RS232PropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(8400, 5400)) {
    lblVersion =
        pagekit::Label(this, 120, 60, 1500, 255,
                       pagekit::VersionText(rs232::kVersionMajor, rs232::kVersionMinor, rs232::kVersionRevision));

    // The static boxes are siblings of the controls they surround, so each is created ahead of its
    // contents to stay behind them.
    new wxStaticBox(this, wxID_ANY, L"BAUD rate", At(120, 360), Size(3480, 1800));
    setRate = new pagewidgets::ComboBox(this, wxID_ANY, At(240, 660), Size(1800, 405), false);
    for (const wchar_t* rate : kRates) setRate->AddItem(rate);
    pagekit::Label(this, 240, 1140, 1500, 255, L"Custom Setting:");
    txt_CustomSet = new pagewidgets::TextBox(this, wxID_ANY, At(1800, 1110), Size(1200, 315));
    pagekit::Label(this, 3060, 1140, 450, 255, L"bps");
    pagekit::Label(this, 240, 1620, 600, 255, L"XTAL:");
    lblXtal = pagekit::Label(this, 900, 1620, 2400, 255, L"");

    new wxStaticBox(this, wxID_ANY, L"Flow control", At(120, 2280), Size(3480, 2880));
    pagekit::Label(this, 240, 2580, 600, 255, L"RTS");
    setPORT_RTS = new pagewidgets::ComboBox(this, wxID_ANY, At(840, 2520), Size(1200, 405), true);
    pagekit::Label(this, 2100, 2580, 450, 255, L"Pin");
    setRTS = new pagewidgets::ComboBox(this, wxID_ANY, At(2550, 2520), Size(900, 405), true);
    pagekit::Label(this, 240, 3060, 600, 255, L"CTS");
    setPORT_CTS = new pagewidgets::ComboBox(this, wxID_ANY, At(840, 3000), Size(1200, 405), true);
    pagekit::Label(this, 2100, 3060, 450, 255, L"Pin");
    setCTS = new pagewidgets::ComboBox(this, wxID_ANY, At(2550, 3000), Size(900, 405), true);
    chkFCHardware = new pagewidgets::CheckBox(this, wxID_ANY, At(240, 3600));
    chkFCHardware->SetLabel(L"Hardware flow control mode");
    chkFCHardware->SetInitialSize();  // as wide as its caption
    pagekit::Label(this, 240, 3960, 3200, 255, L"(Checked for Hardware, blank for None)");

    new wxStaticBox(this, wxID_ANY, L"Tx/Rx", At(3720, 360), Size(2100, 1920));
    const wchar_t* const uarts[] = {L"Software", L"UART1", L"UART2", L"UART3", L"UART4"};
    // The array index is the value of UART_SELECT: 0 for the software UART, 1 to 4 for the
    // hardware ones.
    for (int i = 0; i < 5; ++i) optUART[static_cast<size_t>(i)] = Option(this, uarts[i], 3840, 660 + 300 * i, i == 0);
    new wxStaticBox(this, wxID_ANY, L"Data bits", At(5940, 360), Size(2100, 1920));
    // The buttons are created in display order but stored by their DATA_BITS value. "7" is created
    // first and so opens the group, although its index is 2.
    optDataBits[2] = Option(this, L"7", 6060, 660, true);
    optDataBits[0] = Option(this, L"8", 6060, 960, false);
    optDataBits[1] = Option(this, L"9", 6060, 1260, false);
    new wxStaticBox(this, wxID_ANY, L"Char receive type", At(3720, 2400), Size(2100, 960));
    optRetType[0] = Option(this, L"Byte (Legacy)", 3840, 2700, true);
    optRetType[1] = Option(this, L"Int (extended data)", 3840, 3000, false);
    new wxStaticBox(this, wxID_ANY, L"RX timeout units", At(5940, 2400), Size(2100, 960));
    optTimeout[0] = Option(this, L"Legacy", 6060, 2700, true);
    optTimeout[1] = Option(this, L"Milliseconds", 6060, 3000, false);
    chkRS_ECHO = new pagewidgets::CheckBox(this, wxID_ANY, At(3840, 3480));
    chkRS_ECHO->SetLabel(L"Echo mode");
    chkRS_ECHO->SetInitialSize();  // as wide as its caption
    new wxStaticBox(this, wxID_ANY, L"Simulation", At(3720, 3840), Size(4320, 1320));
    new wxStaticBox(this, wxID_ANY, L"Display Characters or Bytes", At(3840, 4080), Size(2100, 960));
    optChars = Option(this, L"Characters", 3960, 4380, true);
    optBytes = Option(this, L"Bytes", 3960, 4680, false);
    cboShowSim = new pagewidgets::CheckBox(this, wxID_ANY, At(6060, 4380));
    cboShowSim->SetLabel(L"Show simulation");
    cboShowSim->SetInitialSize();  // as wide as its caption

    QV_NAME_WINDOWS(lblVersion, lblXtal, setRate, setPORT_RTS, setRTS, setPORT_CTS, setCTS, txt_CustomSet, chkRS_ECHO,
                    chkFCHardware, cboShowSim, optChars, optBytes);
    // Array elements get their index appended, so optUART[3] is named "optUART3".
    for (int i = 0; i < 5; ++i) optUART[static_cast<size_t>(i)]->SetName("optUART" + std::to_string(i));
    for (int i = 0; i < 3; ++i) optDataBits[static_cast<size_t>(i)]->SetName("optDataBits" + std::to_string(i));
    for (int i = 0; i < 2; ++i) {
        optRetType[static_cast<size_t>(i)]->SetName("optRetType" + std::to_string(i));
        optTimeout[static_cast<size_t>(i)]->SetName("optTimeout" + std::to_string(i));
    }

    // Set-up: the fixed lists and the custom box disabled.
    for (pagewidgets::ComboBox* list : {setPORT_RTS, setPORT_CTS})
        for (const wchar_t* port : {L"Port A", L"Port B", L"Port C", L"Port D", L"Port E"}) list->AddItem(port);
    txt_CustomSet->Enable(false);
    txt_CustomSet->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

    // The handler outlives the constructor, so it holds its own copy of chosen. The choice is
    // stored before Edited() reports it. Setting a radio button from code raises no
    // wxEVT_RADIOBUTTON, so the Choose methods can select buttons during loading without coming
    // through here.
    auto onOption = [this](wxRadioButton* option, std::function<void()> chosen) {
        option->Bind(wxEVT_RADIOBUTTON, [this, chosen](wxCommandEvent&) {
            chosen();
            Edited();
        });
    };
    for (int i = 0; i < 5; ++i) onOption(optUART[static_cast<size_t>(i)], [this, i] { ChooseUart(i); });
    for (int i = 0; i < 3; ++i) onOption(optDataBits[static_cast<size_t>(i)], [this, i] { ChooseDataBits(i); });
    for (int i = 0; i < 2; ++i) {
        onOption(optRetType[static_cast<size_t>(i)], [this, i] { ChooseRetType(i); });
        // No other option depends on the time-out unit, so storing the index is enough.
        onOption(optTimeout[static_cast<size_t>(i)], [this, i] { m_timeout = i; });
    }
    // These two need no member: ApplyChanges reads optBytes directly.
    onOption(optChars, [] {});
    onOption(optBytes, [] {});
    setRate->Click = [this] {
        RateChosen();
        Edited();
    };
    txt_CustomSet->Change = [this] { Edited(); };
    chkRS_ECHO->Click = [this] { Edited(); };
    cboShowSim->Click = [this] {
        optChars->Enable(cboShowSim->Value());
        optBytes->Enable(cboShowSim->Value());
        Edited();
    };
    chkFCHardware->Click = [this] {
        // Only a click made while Reading() is false may move the ports to the first entry;
        // otherwise the values being loaded would be overwritten.
        FlowClicked(!Reading());
        Edited();
    };
    for (pagewidgets::ComboBox* list : {setPORT_RTS, setPORT_CTS})
        list->Click = [this, list] {
            PortChosen(list);
            Edited();
        };
    for (pagewidgets::ComboBox* list : {setRTS, setCTS}) {
        list->Click = [this] { Edited(); };
        // A pin text can change without a Click, so text events count as edits too. Skip() lets
        // the event go on to the widget's other handlers.
        list->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
            Edited();
            e.Skip();
        });
    }
}

// Offers pins 1 to 18 when m_dorn is set and 0 to 7 otherwise. It clears both lists first, so the
// caller sets the RTS and CTS values afterwards.
void RS232PropertyPage::FillPinLists() {
    for (pagewidgets::ComboBox* list : {setRTS, setCTS}) {
        list->Clear();
        for (int pin = m_dorn ? 1 : 0; pin <= (m_dorn ? 18 : 7); ++pin) list->AddItem(std::to_wstring(pin));
    }
}

// Expects an index from 0 to 4, as it goes straight into the button array.
void RS232PropertyPage::ChooseUart(int index) {
    m_uart = index;
    optUART[static_cast<size_t>(index)]->SetValue(true);
    // Seven data bits only with the software UART.
    optDataBits[2]->Enable(index == 0);
}

void RS232PropertyPage::ChooseDataBits(int index) {
    m_dataBits = index;
    optDataBits[static_cast<size_t>(index)]->SetValue(true);
    // Seven data bits (index 2) rule out the hardware UARTs. For the other sizes those up to
    // m_uartCount come back: with a count of 2, UART1 and UART2 are enabled while UART3 and UART4
    // stay disabled. The software UART is left as it is.
    for (int n = 1; n <= 4; ++n) optUART[static_cast<size_t>(n)]->Enable(index != 2 && n <= m_uartCount);
    // Nine data bits only with the integer result.
    optRetType[0]->Enable(index != 1);
}

void RS232PropertyPage::ChooseRetType(int index) {
    m_retType = index;
    optRetType[static_cast<size_t>(index)]->SetValue(true);
    // The counterpart of the rule in ChooseDataBits: nine data bits can be picked only while the
    // integer result is chosen.
    optDataBits[1]->Enable(index == 1);
}

// The custom rate can be typed only while the last entry is selected; the background colour is
// switched along with it to show the box as locked.
void RS232PropertyPage::RateChosen() {
    const bool custom = setRate->ListIndex() == kCustomEntry;
    txt_CustomSet->Enable(custom);
    txt_CustomSet->SetBackgroundColour(custom ? *wxWHITE : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

// The port and pin lists are usable only with the check box set and m_dorn clear. Loading passes
// false for moveToFirst to keep the stored ports.
void RS232PropertyPage::FlowClicked(bool moveToFirst) {
    const bool on = !m_dorn && chkFCHardware->Value();
    for (pagewidgets::ComboBox* list : {setPORT_RTS, setRTS, setPORT_CTS, setCTS}) list->Enable(on);
    if (chkFCHardware->Value() && moveToFirst) {
        setPORT_RTS->SetListIndex(0);
        setPORT_CTS->SetListIndex(0);
    }
}

void RS232PropertyPage::PortChosen(pagewidgets::ComboBox* list) {
    // An index of -1 means no selection and has to be caught before the cast to unsigned turns it
    // into a huge position.
    if (!chkFCHardware->Value() || list->ListIndex() < 0) return;
    if (!list->GetString(static_cast<unsigned>(list->ListIndex())).empty()) return;
    ControlMessageBox(L"Selected port unavailable");
    list->SetListIndex(0);
}

void RS232PropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    // Comes first because the pin lists, the UART limits and the flow control rule below all read
    // m_dorn.
    m_dorn = DeviceFile(vb::GetStringProperty(c, L"QvdFile")).IsDorn();
    FillPinLists();
    const LONG rate = vb::GetLongProperty(c, L"BAUD_RATE");
    // A rate that matches no entry keeps the custom one: 9600 selects entry 2, whereas 57600
    // selects entry 6 and shows in the text box.
    int entry = kCustomEntry;
    for (int i = 0; i < kCustomEntry; ++i)
        if (std::to_wstring(rate) == kRates[i]) entry = i;
    setRate->SetListIndex(entry);
    txt_CustomSet->SetText(std::to_wstring(rate));
    RateChosen();
    lblXtal->SetLabel(std::to_wstring(vb::GetLongProperty(c, L"ClockSpeed")));
    setRTS->SetValue(std::to_wstring(vb::GetIntegerProperty(c, L"RTS")));
    setCTS->SetValue(std::to_wstring(vb::GetIntegerProperty(c, L"CTS")));
    // Testing bit 0 accepts both 1 and the -1 that ApplyChanges writes for true.
    chkFCHardware->SetValue((vb::GetIntegerProperty(c, L"FCHardware") & 1) != 0);
    chkRS_ECHO->SetValue((vb::GetIntegerProperty(c, L"RS_ECHO") & 1) != 0);
    // The debug flag, the parity and the hex flag have no widget here. They are kept in members so
    // that ApplyChanges writes back what was read.
    m_debug = (vb::GetIntegerProperty(c, L"RS_DEBUG") & 1) != 0;
    m_uartCount = vb::GetIntegerProperty(c, L"UART_COUNT");
    // A selection beyond the available UARTs falls to the highest one: 4 with a count of 2 becomes
    // 2. With m_dorn set only 1 and 2 are accepted, and the final clamp keeps the index within the
    // five buttons.
    int uart = std::min<int>(vb::GetIntegerProperty(c, L"UART_SELECT"), m_uartCount);
    if (m_dorn && (uart < 1 || uart > 2)) uart = 1;
    uart = std::clamp(uart, 0, 4);
    const int portRts = vb::GetIntegerProperty(c, L"PORT_RTS"), portCts = vb::GetIntegerProperty(c, L"PORT_CTS");
    // A port outside 0 to 4 leaves the list without a selection, which ApplyChanges writes as -1.
    setPORT_RTS->SetListIndex(portRts >= 0 && portRts < 5 ? portRts : -1);
    setPORT_CTS->SetListIndex(portCts >= 0 && portCts < 5 ? portCts : -1);
    for (int i = 0; i < 5; ++i) optUART[static_cast<size_t>(i)]->Enable(i <= m_uartCount && !(i == 0 && m_dorn));
    ChooseUart(uart);
    int bits = vb::GetIntegerProperty(c, L"DATA_BITS");
    // Seven bits with a hardware UART fall back to eight; otherwise ChooseDataBits would disable
    // the UART button just selected.
    if (bits == 2 && uart > 0) bits = 0;
    ChooseDataBits(std::clamp(bits, 0, 2));
    for (int i = 0; i < 5; ++i)
        if (i > m_uartCount || (i == 0 && m_dorn)) optUART[static_cast<size_t>(i)]->Enable(false);
    m_parity = vb::GetIntegerProperty(c, L"PARITY_SELECT");
    m_timeout = vb::GetIntegerProperty(c, L"TIMEOUT_SELECT") != 0 ? 1 : 0;
    optTimeout[static_cast<size_t>(m_timeout)]->SetValue(true);
    (vb::GetIntegerProperty(c, L"CharMode") != 0 ? optChars : optBytes)->SetValue(true);
    cboShowSim->SetValue(vb::GetIntegerProperty(c, L"SHOW_SIM") != 0);
    optChars->Enable(cboShowSim->Value());
    optBytes->Enable(cboShowSim->Value());
    ChooseRetType(vb::GetIntegerProperty(c, L"RET_TYPE") != 0 ? 1 : 0);
    m_showHex = (vb::GetIntegerProperty(c, L"ShowHex") & 1) != 0;
    // Runs after the check box and the lists have their loaded values.
    FlowClicked(false);
}

void RS232PropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    LONG rate = 0;
    // Entry 6 and a list without a selection both take the rate from the text box.
    if (setRate->ListIndex() >= 0 && setRate->ListIndex() < kCustomEntry) {
        rate = std::stol(kRates[setRate->ListIndex()]);
    } else {
        // A custom rate that is no number is written as 0; one beyond the 32-bit range fails.
        const std::wstring text = txt_CustomSet->Text();
        if (vb::IsNumeric(text)) {
            // Rounds halves to the even neighbour before the range test, so 9600.5 gives 9600 and
            // 9601.5 gives 9602. The rate is worked out ahead of the first write, so an overflow
            // is raised before any property has changed.
            const double value = vb::RoundHalfEven(vb::CDbl(text));
            if (value < -2147483648.0 || value > 2147483647.0) plat::ComIssueError(CTL_E_OVERFLOW);
            rate = static_cast<LONG>(value);
        }
    }
    auto flag = [](bool on) { return static_cast<std::int16_t>(on ? -1 : 0); };
    auto listIndex = [](pagewidgets::ComboBox* list) { return static_cast<std::int16_t>(list->ListIndex()); };
    vb::PutLongProperty(c, L"BAUD_RATE", rate);
    vb::PutIntegerProperty(c, L"FCHardware", flag(chkFCHardware->Value()));
    vb::PutIntegerProperty(c, L"RS_DEBUG", flag(m_debug));
    vb::PutIntegerProperty(c, L"RS_ECHO", flag(chkRS_ECHO->Value()));
    vb::PutIntegerProperty(c, L"ShowHex", flag(m_showHex));
    // The pins are read as integers but written as the text of their boxes.
    vb::PutStringProperty(c, L"RTS", setRTS->GetValue().ToStdWstring());
    vb::PutStringProperty(c, L"CTS", setCTS->GetValue().ToStdWstring());
    vb::PutIntegerProperty(c, L"PORT_RTS", listIndex(setPORT_RTS));
    vb::PutIntegerProperty(c, L"PORT_CTS", listIndex(setPORT_CTS));
    vb::PutIntegerProperty(c, L"DATA_BITS", static_cast<std::int16_t>(m_dataBits));
    vb::PutIntegerProperty(c, L"UART_SELECT", static_cast<std::int16_t>(m_uart));
    vb::PutIntegerProperty(c, L"PARITY_SELECT", static_cast<std::int16_t>(m_parity));
    vb::PutIntegerProperty(c, L"TIMEOUT_SELECT", static_cast<std::int16_t>(m_timeout));
    vb::PutIntegerProperty(c, L"SHOW_SIM", static_cast<std::int16_t>(cboShowSim->Value() ? 1 : 0));
    vb::PutIntegerProperty(c, L"RET_TYPE", static_cast<std::int16_t>(m_retType));
    // Characters is stored as -1 and bytes as 0; reading takes any nonzero value as characters.
    vb::PutIntegerProperty(c, L"CharMode", flag(!optBytes->GetValue()));
    // The changed mark is cleared after the last write, so a failure that leaves early keeps it
    // set.
    SetChanged(false);
}
