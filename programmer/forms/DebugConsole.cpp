#include "programmer/forms/DebugConsole.h"

#include <chrono>

#include "programmer/data/Qlpregistry.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPMainForm.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/DeviceManager.h"
#include "programmer/transports/KtQLPComms_LPT.h"
#include "programmer/transports/KtQLPComms_USB.h"
#include "programmer/transports/KtQLPComms_usb2.h"
#include "programmer/transports/UpgradeFirmware.h"

namespace {

constexpr const char* kNoUsb = "Could not initiate the USB device";

std::string Hex(int value, int digits) {
    return vcl::IntToHex(value, digits);
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::string> SfrItems() {
    static const std::pair<int, const char*> kNames[] = {
        {0x80, "PORTA"},    {0x81, "PORTB"},    {0x82, "PORTC"},    {0x83, "PORTD"},    {0x84, "PORTE"},
        {0x89, "LATA"},     {0x8A, "LATB"},     {0x8B, "LATC"},     {0x8C, "LATD"},     {0x8D, "LATE"},
        {0x92, "TRISA"},    {0x93, "TRISB"},    {0x94, "TRISC"},    {0x95, "TRISD"},    {0x96, "TRISE"},
        {0x9D, "PIE1"},     {0x9E, "PIR1"},     {0x9F, "IPR1"},     {0xA0, "PIE2"},     {0xA1, "PIR2"},
        {0xA2, "IPR2"},     {0xA6, "EECON1"},   {0xA7, "EECON2"},   {0xA8, "EEDATA"},   {0xA9, "EEADR"},
        {0xAB, "RCSTA"},    {0xAC, "TXSTA"},    {0xAD, "TXREG"},    {0xAE, "RCREG"},    {0xAF, "SPBRG"},
        {0xB1, "T3CON"},    {0xB2, "TMR3L"},    {0xB3, "TMR3H"},    {0xBA, "CCP2CON"},  {0xBB, "CCPR2L"},
        {0xBC, "CCPR2H"},   {0xBD, "CCP1CON"},  {0xBE, "CCPR1L"},   {0xBF, "CCPR1H"},   {0xC1, "ADCON1"},
        {0xC2, "ADCON0"},   {0xC3, "ADRESL"},   {0xC4, "ADRESH"},   {0xC5, "SSPCON2"},  {0xC6, "SSPCON1"},
        {0xC7, "SSPSTAT"},  {0xC8, "SSPADD"},   {0xC9, "SSPBUF"},   {0xCA, "T2CON"},    {0xCB, "PR2"},
        {0xCC, "TMR2"},     {0xCD, "T1CON"},    {0xCE, "TMR1L"},    {0xCF, "TMR1H"},    {0xD0, "RCON"},
        {0xD1, "WDTCON"},   {0xD2, "LVDCON"},   {0xD3, "OSCCON"},   {0xD5, "T0CON"},    {0xD6, "TMR0L"},
        {0xD7, "TMR0H"},    {0xD8, "STATUS"},   {0xD9, "FSR2L"},    {0xDA, "FSR2H"},    {0xDB, "PLUSW2"},
        {0xDC, "PREINC2"},  {0xDD, "POSTDEC2"}, {0xDE, "POSTINC2"}, {0xDF, "INDF2"},    {0xE0, "BSR"},
        {0xE1, "FSR1L"},    {0xE2, "FSR1H"},    {0xE3, "PLUSW1"},   {0xE4, "PREINC1"},  {0xE5, "POSTDEC1"},
        {0xE6, "POSTINC1"}, {0xE7, "INDF1"},    {0xE8, "WREG"},     {0xE9, "FSR0L"},    {0xEA, "FSR0H"},
        {0xEB, "PLUSW0"},   {0xEC, "PREINC0"},  {0xED, "POSTDEC0"}, {0xEE, "POSTINC0"}, {0xEF, "INDF0"},
        {0xF0, "INTCON3"},  {0xF1, "INTCON2"},  {0xF2, "INTCON"},   {0xF3, "PRODL"},    {0xF4, "PRODH"},
        {0xF5, "TABLAT"},   {0xF6, "TBLPTRL"},  {0xF7, "TBLPTRH"},  {0xF8, "TBLPTRU"},  {0xF9, "PCL"},
        {0xFA, "PCLATH"},   {0xFB, "PCLATU"},   {0xFC, "STKPTR"},   {0xFD, "TOSL"},     {0xFE, "TOSH"},
        {0xFF, "TOSU"}};
    std::vector<std::string> items;
    for (int a = 0x80; a <= 0xFF; ++a) items.push_back("0x" + Hex(a, 2) + " ");
    for (const auto& [address, name] : kNames) items[static_cast<size_t>(address - 0x80)] += name;
    return items;
}

}  // namespace

const std::vector<ConsoleFamilyInfo>& ConsoleFamilies() {
    static const std::vector<ConsoleFamilyInfo> kFamilies = {
        {ConsoleFamily::Vantrel,
         "rdoCmdVantrel",
         "Vantrel",
         "cbxCmdVantrel",
         0x00,
         {"0x31 {mclr=0}", "0x32 {mclr=5}", "0x34 {mclr=13}", "0x28 {rb3=0}", "0x29 {rb3=1}", "0x20 {rb6&7=0}",
          "0x00 {NULL}", "0x10 {delay=0}", "0x16 {delay=6}", ""}},
        {ConsoleFamily::Other,
         "rdoCmdOther",
         "Other",
         "cbxCmdOther",
         0x40,
         {"0x01 {Bulk Erase Setup 1}", "0x06 {Inc Address}", "0x07 {Bulk Erase Setup 2}",
          "0x08 {Begin Erase/Prog Cycle}", "0x09 {Bulk Erase Prog Mem}", "0x0B {Bulk Erase Data Mem}",
          "0x17 {End Programming}", "0x18 {Begin Prog Only Cycle}", "0x1F {Chip Erase}"}},
        {ConsoleFamily::Read,
         "rdoCmdRead",
         "Read",
         "cbxCmdRead",
         0x80,
         {"0x04 {Read data for prog mem}", "0x05 {Read data for data mem}"}},
        {ConsoleFamily::Load,
         "rdoCmdLoad",
         "Load",
         "cbxCmdLoad",
         0xC0,
         {"0x00 {Load Config}", "0x02 {Load data for prog mem}", "0x03 {Load data for data mem}"}},
        {ConsoleFamily::Ktile,
         "rdoCmdKtile",
         "Ktile",
         "cbxCmdKtile",
         0x00,
         {"0x00 {slave rb6&7 -> 0}",
          "0x01 {slave rb3 -> 0}",
          "0x02 {slave rb3 -> 1}",
          "0x03 {slave mclr -> 0}",
          "0x04 {slave mclr -> 5}",
          "0x05 {slave mclr -> 13}",
          "0x06 {access slave = true}",
          "0x07 {access slave = false}",
          "0x08 {adc on}",
          "0x09 {adc off}",
          "0x0A {multiread?}",
          "0x0B {multiread?}",
          "0x0C {read adc}",
          "0x0D {read brd id / firmware version}",
          "0x0E {read porta}",
          "0x0F {read portc}",
          "0x18 {load: inc x}",
          "0x19 {multiread: prog4}",
          "0x1A {multiread: data8}",
          "0x1B {readprog8_18F}",
          "0x1C {readdata8_18F}",
          "0x1D {sckhigh_18F}",
          "0x1E {vdd -> 0}",
          "0x1F {vdd -> 5}",
          "0x20 {b0 off}",
          "0x21 {b1 off}",
          "0x22 {b2 off}",
          "0x23 {b3 off}",
          "0x24 {c0 off}",
          "0x25 {c1 off}",
          "0x26 {c2 off}",
          "0x27 {a5 off}",
          "0x28 {b0 on}",
          "0x29 {b1 on}",
          "0x2A {b2 on}",
          "0x2B {b3 on}",
          "0x2C {c0 on}",
          "0x2D {c1 on}",
          "0x2E {c2 on}",
          "0x2F {a5 on}",
          ""}},
    };
    return kFamilies;
}

const ConsoleFamilyInfo& ConsoleFamilyOf(ConsoleFamily family) {
    for (const ConsoleFamilyInfo& info : ConsoleFamilies())
        if (info.family == family) return info;
    return ConsoleFamilies().front();
}

const std::vector<std::string>& ConsoleSfrItems() {
    static const std::vector<std::string> kItems = SfrItems();
    return kItems;
}

const std::vector<std::string>& ConsoleProgCmdItems() {
    static const std::vector<std::string> kItems = {
        "0x0 Core Instruction",      "0x2 Shift out TABLAT register", "0x8 Table Read",
        "0x9 Table Read post-inc",   "0xA Table Read post-dec",       "0xB Table Read pre-inc",
        "0xC Table Write",           "0xD Table Write post-inc by 2", "0xE Table Write post-dec by 2",
        "0xF Table Write start prog"};
    return kItems;
}

DebugConsole::DebugConsole(TQLPMainForm& form) : m_form(form), m_state(form.State()) {}

KtQLPComms& DebugConsole::Engine() {
    return m_form.Engine();
}

void DebugConsole::Log(const std::string& text, bool force) {
    m_state.AddDebugLine(text, force);
}

std::string DebugConsole::Ask(const std::string& caption, const std::string& prompt, const std::string& defaultText) {
    // A cancelled box answers its default, as the runtime's input box does.
    return m_state.InputBox(caption, prompt, defaultText).value_or(defaultText);
}

// --- Console state ---------------------------------------------------------------------------

void DebugConsole::Shown() {
    m_latch = 0;
    m_saved18F = 0;
    m_selected = Engine().GetTransport() ? Engine().GetTransport() : Engine().HidTransport();
}

void DebugConsole::Closed() {
    if (m_saved18F == 1) Engine().Is18F = true;
    if (m_saved18F == 2) Engine().Is18F = false;
    m_saved18F = 0;
}

std::string DebugConsole::TimeoutCaption() const {
    auto* hid = dynamic_cast<KtQLPComms_USB*>(m_form.Engine().HidTransport());
    return "USB timeout = " + std::to_string(hid ? hid->ScriptData().nUSBTimeout : 100) + " ms";
}

bool DebugConsole::NewFirmwareSelected() const {
    return m_selected != nullptr && m_selected == m_form.Engine().PipeTransport();
}

void DebugConsole::SelectNewFirmware(bool on) {
    m_selected = on ? static_cast<TKtQLPCommsBase*>(Engine().PipeTransport()) : Engine().HidTransport();
}

// --- "USB comms" -----------------------------------------------------------------------------

namespace {

// What a family's item sends and reads back: data from the box, and 0, 1 or 8 answers.
struct ItemExchange {
    bool sendsData = false;
    int answers = 0;
};

ItemExchange ExchangeOf(ConsoleFamily family, const std::string& item) {
    switch (family) {
        case ConsoleFamily::Read:
            return {false, 1};
        case ConsoleFamily::Load:
            return {true, 0};
        case ConsoleFamily::Ktile:
            return {Contains(item, "load"), Contains(item, "multiread") ? 8 : Contains(item, "read") ? 1 : 0};
        default:
            return {};
    }
}

}  // namespace

void DebugConsole::Send(ConsoleFamily family, const std::string& item, const std::string& data) {
    const int code = KtQLPComms::ParseLeadingInt(item) + ConsoleFamilyOf(family).offset;
    Log("");
    if (!m_selected || !m_selected->USBCommsOK()) return Log(kNoUsb);
    const ItemExchange exchange = ExchangeOf(family, item);
    const int value = exchange.sendsData ? vcl::StrToInt(data) : 0;
    m_selected->SendCommand(code, static_cast<std::int16_t>(value));
    if (exchange.answers == 1) {
        Log(Hex(m_selected->ReadCommand(), 4));
    } else if (exchange.answers == 8) {
        int values[8] = {};
        m_selected->MultiReadCommand(values);
        for (int v : values) Log(Hex(v, 2));
    }
}

void DebugConsole::ProgMode(bool on) {
    if (!m_selected || !m_selected->USBCommsOK()) return Log(kNoUsb);
    if (on) {
        m_selected->SetProgramMode();
    } else {
        m_selected->ClearProgramMode();
    }
}

std::string DebugConsole::ChangeUsbTimeout() {
    if (NewFirmwareSelected()) {
        m_state.ShowMessage("USBTimeout can only be changed when using the old firmware");
        return {};
    }
    auto* hid = dynamic_cast<KtQLPComms_USB*>(Engine().HidTransport());
    if (!hid) return {};
    int& timeout = hid->ScriptData().nUSBTimeout;
    int answer = vcl::StrToInt(Ask("", "Enter new timeout value:", std::to_string(timeout)));
    if (answer >= 0 && answer != timeout) timeout = answer;
    answer = vcl::StrToInt(Ask("", "Enter new read repeat value:", std::to_string(hid->ReadAttempts)));
    if (answer > 0 && answer != hid->ReadAttempts) hid->ReadAttempts = answer;
    return "timeout=" + std::to_string(timeout) + " ms;  rpt=" + std::to_string(hid->ReadAttempts);
}

void DebugConsole::GetVpp() {
    if (!m_selected || !m_selected->USBCommsOK()) {
        Log(kNoUsb);
    } else if (auto* pipe = dynamic_cast<KtQLPComms_usb2*>(m_selected)) {
        int power = -1, version = -1, board = -1;
        pipe->ReadStatusValues(power, version, board);
        Log("nPowerID = " + std::to_string(power));
        Log("nVersion = " + std::to_string(version));
        Log("nBoardId = " + std::to_string(board));
        Log(power != 0 ? "Powered via external PSU" : "Powered via USB");
        double volts = -1.0;
        pipe->ReadVolts(volts);
        Log("Vpp = " + vcl::FormatFloat("#0.00", volts) + "V");
    } else if (auto* hid = dynamic_cast<KtQLPComms_USB*>(m_selected)) {
        // The older board's identity and supply are read by its board check.
        std::string reason;
        hid->CheckBoard(reason);
        Log(hid->BoardIdentityText());
        Log(hid->SupplyVoltageText());
    }
    Log("");
}

void DebugConsole::ReadUsbRegistry(const std::function<void(const std::string&)>& appendToMemo) {
    Log("", false);
    // The answer chose between two system layouts; this system has one.
    (void)Ask("", "Select your Windows version:\n\n  1 - Windows 98 / Me\n  2 - Windows 2k / XP", "2");
    std::vector<std::string> lines;
    if (m_form.Registry().ListUsbKeys(lines, TKtQLPregistry::UsbIdsOf(Engine()))) {
        Log("USB keys...", false);
        for (const std::string& line : lines) appendToMemo(line);
    } else {
        Log("Could not detect the USB keys.", false);
    }
    Log("", false);
}

// --- "LPT comms" -----------------------------------------------------------------------------

namespace {

KtQLPComms_LPT* ParallelPort(KtQLPComms& engine) {
    return dynamic_cast<KtQLPComms_LPT*>(engine.LptTransport());
}

}  // namespace

void DebugConsole::LatchBit(int bit, bool on) {
    if (bit < 0 || bit > 4) return;
    if (on) {
        m_latch |= 1 << bit;
    } else {
        m_latch &= ~(1 << bit);
    }
    if (KtQLPComms_LPT* lpt = ParallelPort(Engine())) lpt->Out(static_cast<std::uint8_t>(m_latch));
}

void DebugConsole::LptProgMode(bool on) {
    TKtQLPCommsBase* lpt = Engine().LptTransport();
    if (!lpt) return;
    if (on) {
        lpt->SetProgramMode();
    } else {
        lpt->ClearProgramMode();
    }
}

void DebugConsole::SendByte() {
    const int value = vcl::StrToIntDef(Ask("Send Value to LPT", "Enter decimal value to send:", "0"), -1);
    if (value < 0 || value > 255) return m_state.ShowMessage("Byte must be between 0 and 255");
    if (KtQLPComms_LPT* lpt = ParallelPort(Engine())) lpt->Out(static_cast<std::uint8_t>(value));
}

void DebugConsole::ReadByte() {
    KtQLPComms_LPT* lpt = ParallelPort(Engine());
    const int status = lpt ? lpt->InStatus() : 0;
    Log("", false);
    Log("LPT inval = " + Hex(status, 2), false);
}

// --- "PIC-18" --------------------------------------------------------------------------------

TKtQLPCommsBase& DebugConsole::EngineTransport() {
    if (!Engine().GetTransport()) throw EVantrel("No transport is selected", "TfrmDebugScreen");
    return *Engine().GetTransport();
}

void DebugConsole::Core(int operand) {
    EngineTransport().SendCommand(0x1C0, static_cast<std::int16_t>(operand));
}

void DebugConsole::KTiles(bool on) {
    Engine().SelectTransport(on);
}

void DebugConsole::Use18F(bool on) {
    if (m_saved18F == 0) m_saved18F = Engine().Is18F ? 1 : 2;
    Engine().Is18F = on;
}

void DebugConsole::ReadId() {
    EngineTransport();
    int values[2] = {};
    Engine().ReadTableRange(0x3FFFFE, 0x3FFFFF, values);
    Log("DEVID2   = 0x" + Hex(values[1], 2), false);
    Log("DEVID1   = 0x" + Hex(values[0] & 0xE0, 2), false);
    Log("REVISION = 0x" + Hex(values[0] & 0x1F, 2), false);
    Log("", false);
}

void DebugConsole::ReadRange(int start, int end) {
    EngineTransport();
    std::vector<int> values(static_cast<size_t>(end >= start ? end - start + 1 : 0));
    if (!values.empty()) Engine().ReadTableRange(start, end, values.data());
    for (size_t i = 0; i < values.size(); ++i)
        Log("0x" + Hex(start + static_cast<int>(i), 6) + " = 0x" + Hex(values[i], 2), false);
    Log("", false);
}

void DebugConsole::ReadMem() {
    const int start = vcl::StrToInt(Ask("Input Box", "Please enter the start address", "0x300000"));
    const int count = vcl::StrToInt(Ask("Input Box", "Please enter the byte count", "16"));
    if (count > 256 || count < 0) throw EVantrel("Byte count is too high", "TfrmDebugScreen::Button1Click");
    ReadRange(start, start + count - 1);
}

std::string DebugConsole::ReadSfr(const std::string& sfrItem) {
    const int a = vcl::StrToInt(sfrItem.substr(0, 4));
    TKtQLPCommsBase& t = EngineTransport();
    t.SendCommand(0x1C0, static_cast<std::int16_t>(0x5000 + (a & 0xFF)));
    t.SendCommand(0x1C0, 0x6EF5);
    t.SendCommand(0x182, 0);
    return "0x" + Hex(t.ReadCommand(), 2);
}

void DebugConsole::WriteSfr(const std::string& sfrItem, const std::string& data) {
    const int a = vcl::StrToInt(sfrItem.substr(0, 4));
    const int d = vcl::StrToInt(data);
    EngineTransport();
    Core(0x0E00 + (d & 0xFF));
    Core(0x6E00 + (a & 0xFF));
    Core(0);
    Core(0);
}

std::string DebugConsole::ProgCmd(const std::string& item, const std::string& byte1, const std::string& byte2) {
    const int n = vcl::StrToInt(item.substr(0, 3));
    const bool writes = n == 0 || (n >= 0xC && n <= 0xF);
    const bool reads = n == 2 || (n >= 8 && n <= 0xB);
    if (!writes && !reads) throw EVantrel("Unrecognised command", "TfrmDebugScreen::btnProgCmdClick");
    const int operand = writes ? vcl::StrToInt(byte1) + 256 * vcl::StrToInt(byte2) : 0;
    TKtQLPCommsBase& t = EngineTransport();
    t.SendCommand(0x1C0 + n, static_cast<std::int16_t>(operand));
    if (writes) return {};
    return "0x" + Hex(t.ReadCommand(), 2);
}

void DebugConsole::LedFlash() {
    EngineTransport();
    for (int op : {0x5093, 0x0BFC, 0x6E93}) Core(op);
    for (int i = 0; i < 4; ++i) {
        for (int op : {0x0E00 + i, 0x6E81, 0x0000, 0x0000}) Core(op);
        Engine().DelayMs(500);
    }
}

// --- The new-firmware link -------------------------------------------------------------------

KtQLPComms_usb2& DebugConsole::NewFirmware() {
    auto* pipe = dynamic_cast<KtQLPComms_usb2*>(Engine().PipeTransport());
    if (!pipe) throw EVantrel("The new-firmware transport is not available", "TfrmDebugScreen");
    return *pipe;
}

void DebugConsole::CheckForDevices() {
    m_state.ShowMessage(m_form.Upgrade().AnyDeviceAttached() ? "A device has been found" : "No devices found");
}

void DebugConsole::OpenDevice() {
    DeviceManager& manager = m_form.Upgrade().Manager();
    manager.Close();
    const bool opened = m_form.Upgrade().SelectDevice(kProgramMode) && manager.Open();
    Log(opened ? "Device has been successfully opened" : "Failed to open the device", false);
}

void DebugConsole::CloseDevice() {
    m_form.Upgrade().Manager().Close();
}

void DebugConsole::EnterPM() {
    NewFirmware().SetProgramMode();
}

void DebugConsole::LeavePM() {
    NewFirmware().ClearProgramMode();
}

void DebugConsole::EraseChip() {
    NewFirmware().EraseChip();
}

void DebugConsole::ProgramTest18F() {
    NewFirmware().ProgTest18F(m_form.LoadedImage());
}

void DebugConsole::LoadScheme(int slot, const std::vector<std::uint8_t>& bytes) {
    NewFirmware().SetScheme(slot, static_cast<int>(bytes.size()), bytes.data());
}

void DebugConsole::SetSchemes() {
    LoadScheme(4, {0x09, 0x06, 0x09, 0x00, 0x09, 0x03, 0x09, 0x05});
    LoadScheme(5, {0x09, 0x00, 0x09, 0x03, 0x09, 0x04, 0x09, 0x07});
    LoadScheme(0, {0x09, 0x40, 0x09, 0x15, 0x01, 0x00, 0xFF, 0x3F, 0x00, 0x1F, 0x09, 0x15, 0x09, 0x41});
}

void DebugConsole::SchemeChipId() {
    std::vector<std::uint8_t> scheme = {0x09, 0x06, 0x09, 0x00, 0x09, 0x03, 0x09, 0x05, 0x01, 0x00, 0xFF, 0x3F};
    for (int i = 0; i < 6; ++i) scheme.insert(scheme.end(), {0x00, 0x06});
    scheme.insert(scheme.end(), {0x02, 0x04, 0x09, 0x00, 0x09, 0x03, 0x09, 0x04, 0x09, 0x07});
    LoadScheme(3, scheme);
    std::uint8_t bytes[8] = {};
    NewFirmware().ReadDataBlock(2, bytes);
    m_state.ShowMessage("Chip ID = 0x" + Hex(bytes[1] * 256 + bytes[0], 4));
}

void DebugConsole::ReadIdByCommands() {
    KtQLPComms_usb2& pipe = NewFirmware();
    // Target types 1, 0 and 2 are the 16F load, command and read words.
    pipe.SendCommand(0x0C0, 0x3FFF);
    for (int i = 0; i < 6; ++i) pipe.SendCommand(0x046, 0);
    pipe.SendCommand(0x084, 0);
    m_state.ShowMessage("Chip ID = 0x" + Hex(pipe.ReadCommand() & 0xFFFF, 4));
}

void DebugConsole::SendNew(ConsoleFamily family, const std::string& item, const std::string& data) {
    // The family's offset picks the target type: 9 board, 0 command, 2 read, 1 load.
    const int code = KtQLPComms::ParseLeadingInt(item) + ConsoleFamilyOf(family).offset;
    Log("");
    const ItemExchange exchange = ExchangeOf(family, item);
    const int value = exchange.sendsData ? vcl::StrToInt(data) : 0;
    KtQLPComms_usb2& pipe = NewFirmware();
    pipe.SendCommand(code & 0x1FF, static_cast<std::int16_t>(value));
    if (exchange.answers == 1) {
        Log(Hex(pipe.ReadCommand() & 0xFFFF, 4));
    } else if (exchange.answers == 8) {
        int values[8] = {};
        pipe.MultiReadCommand(values);
        for (int v : values) Log(Hex(v & 0xFF, 2));
    }
}

void DebugConsole::SetPins() {
    static const char* const kPorts = "ABCDE";
    static const char* const kMaskDefaults[] = {"0", "0x0F", "-1", "-1", "-1"};
    static const char* const kValueDefaults[] = {"0", "9", "0", "0", "0"};
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 5; ++i) {
        const std::string port(1, kPorts[i]);
        const int mask = vcl::StrToInt(Ask("Set Pins...", "Mask " + port + "? (-1 to quit)", kMaskDefaults[i]));
        if (mask == -1) break;
        const int value = vcl::StrToInt(Ask("Set Pins...", port + " Value?", kValueDefaults[i]));
        bytes.push_back(static_cast<std::uint8_t>(mask));
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    if (bytes.empty()) return m_state.ShowMessage("Something went wrong!");
    KtQLPComms_usb2& pipe = NewFirmware();
    if (bytes.size() <= 8) {
        pipe.SetPins(static_cast<int>(bytes.size() / 2), bytes.data());
    } else if (m_form.Upgrade().Manager().SetPins(static_cast<int>(bytes.size()), bytes.data()) != 1) {
        m_form.Upgrade().Warning("Failed to set pins");
    }
}

void DebugConsole::ReadAdc() {
    double volts = -1.0;
    m_state.ShowMessage("ADC val = " + std::to_string(NewFirmware().ReadVolts(volts)));
}

void DebugConsole::ReadStatus() {
    int power = -1, version = -1, board = -1;
    NewFirmware().ReadStatusValues(power, version, board);
    m_state.ShowMessage("nPowerID = " + std::to_string(power) + "\nnVersion = " + std::to_string(version) +
                        "\nnBoardId = " + std::to_string(board));
}

void DebugConsole::ThroughputTest() {
    const int n = vcl::StrToInt(Ask("Program Test...", "Scheme delay (x100us)", "5"));
    const int total = vcl::StrToInt(Ask("Program Test...", "How many bytes to program?", "0x4000"));
    int per = vcl::StrToInt(Ask("Program Test...", "How many bytes per transaction?", "32"));
    // The exchange buffers hold 64 bytes; a transaction of no bytes would never end.
    per = per < 1 ? 1 : per > 64 ? 64 : per;
    const bool showErrors = m_state.AskYesNo("Force and display errors?");
    std::vector<std::uint8_t> scheme = {0x09, 0x43, 0x09, 0x44, 0x02, 0x00, 0x18};
    for (int i = 0; i < n; ++i) scheme.insert(scheme.end(), {0x09, 0x12});
    scheme.insert(scheme.end(), {0x00, 0x17, 0x09, 0x45, 0x04, 0x00, 0x06});
    LoadScheme(1, scheme);
    KtQLPComms_usb2& pipe = NewFirmware();
    pipe.SetProgramMode();
    const auto started = std::chrono::steady_clock::now();
    int errors = 0;
    const unsigned limit = showErrors ? 69 : 64;
    for (int written = 0; written < total; written += per) {
        std::uint8_t sent[64] = {}, echo[64] = {};
        for (int i = 0; i < per; ++i) {
            m_random ^= m_random << 13;
            m_random ^= m_random >> 17;
            m_random ^= m_random << 5;
            sent[i] = static_cast<std::uint8_t>(m_random % limit);
        }
        pipe.WriteProgramMemory(per, sent, echo);
        for (int i = 0; i < per; ++i) {
            if (sent[i] == echo[i]) continue;
            ++errors;
            if (showErrors)
                Log(std::to_string(written + i) + ": 0x" + Hex(sent[i], 2) + " ... 0x" + Hex(echo[i], 2), false);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    m_state.ShowMessage("That took " + vcl::FormatFloat("0.0##", seconds) + " seconds" +
                        "\nError count = " + std::to_string(errors));
    pipe.ClearProgramMode();
}
