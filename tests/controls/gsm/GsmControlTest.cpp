// The GSM control: its code file's pins and macros, the pins the host sees by UART mode and
// target, its placeholders (the scripts as literals that nothing else substitutes into), its
// bag, and its C built for the chip with the defaults and with scripts that hold quotes,
// backslashes and placeholders.
#include "controls/gsm/GSMTexts.h"
#include "controls/harness/ControlCode.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class GsmControlTest : public controltest::ControlFixture {
protected:
    GsmControlTest() : ControlFixture(L"QV5_AVR_GSM.so", gsm::kClsidGSM) {}

    static void Put(IUnknown* o, const std::wstring& name, std::int16_t v) {
        vb::PutIntegerProperty(Dispatch(o).Get(), name, v);
    }
    static void Script(IUnknown* o, int n, const std::wstring& text) {
        vb::PutStringProperty(Dispatch(o).Get(), L"BLU_SCRIPT_" + std::to_wstring(n), text);
    }

    qvtest::TempDir dir;
};

TEST_F(GsmControlTest, ANewControlAndItsPlaceholders) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    EXPECT_EQ(c.Description(), L"GSM modem");
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.PinName(0), L"RTS");
    EXPECT_EQ(c.PinName(3), L"RX");
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.MacroNames(), (std::vector<std::wstring>{L"SendScript|SendScript|void", L"SendByte|SendByte|void",
                                                         L"ReceiveByte|ReceiveByte|KT_UINT8"}));
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_EQ(c.MacroCodeOverride(L"%a"), L"GSM_");
    SetInstance(c, 3);
    c.PutPort(0, 1);
    c.PutBit(0, 4);
    // The scripts stand in literals, as in the code file.
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%c|%d|%g|%h|%i|%j|%k|%l|%m|\"%n|%o|%q\"|%x|%y|%r|%N"),
              L"GSM_3|1|-1|0|1|4|b|-1|0|0|4|\"\\r|\\r|\\r\"|dummy|dummy|%r|%N");
    EXPECT_TRUE(boxes.empty());
}

// On the software UART each of the four pins gives its own bit and port letter.
TEST_F(GsmControlTest, EachPinGivesItsOwnPlaceholders) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    Put(o.Get(), L"prop_bSW", 1);
    ASSERT_EQ(c.PinCount(), 4);
    for (int pin = 0; pin < 4; ++pin) {
        c.PutPort(pin, pin);
        c.PutBit(pin, pin + 4);
    }
    // Pin 0 on a4, pin 1 on b5, pin 2 on c6, pin 3 on d7.
    EXPECT_EQ(c.MacroCodeOverride(L"%h%i|%j%k|%c%d|%e%f"), L"4a|5b|6c|7d");
}

// A new control saves the flow-control settings it starts with.
TEST_F(GsmControlTest, ANewControlSavesItsFlowControlDefaults) {
    plat::ComPtr<IUnknown> o = Create();
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    auto saved = [&](const wchar_t* key) {
        plat::ComVariant v;
        plat::ComBstr k(key);
        EXPECT_EQ(bag->Read(k.Get(), &v, nullptr), S_OK) << plat::ToUtf8(key);
        return v.vt == VT_I2 ? LONG{v.iVal} : v.lVal;
    };
    EXPECT_EQ(saved(L"BLU_232_RTS"), 2);
    EXPECT_EQ(saved(L"BLU_232_CTS"), 5);
    EXPECT_EQ(saved(L"BLU_232_CTS_MASK"), 32);
}

// Two pins on the hardware UART, four on the software one, one on a DORN target; leaving the
// DORN target gives the UART's pins back.
TEST_F(GsmControlTest, PinsByModeAndTarget) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    Put(o.Get(), L"prop_iHW_Channel", 2);
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.MacroCodeOverride(L"%b"), L"2");
    Put(o.Get(), L"prop_bSW", 1);
    EXPECT_EQ(c.PinCount(), 4);
    EXPECT_EQ(c.MacroCodeOverride(L"%b"), L"0");
    c.PutQvdFilename(DeviceFile(dir, 8, true));
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_GSM_MS.c"));
    Put(o.Get(), L"prop_bSW", 0);
    EXPECT_EQ(c.PinCount(), 1);
    Put(o.Get(), L"prop_bSW", 1);
    c.PutQvdFilename(DeviceFile(dir, 8, false));
    EXPECT_EQ(c.PinCount(), 4);
    Put(o.Get(), L"prop_bSW", 0);
    EXPECT_EQ(c.PinCount(), 2);
}

TEST_F(GsmControlTest, TheScriptsInUseAndTheDornPair) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    for (int n = 1; n <= 4; ++n) Script(o.Get(), n, L"AT" + std::to_wstring(n) + L"\r\n");
    Put(o.Get(), L"BLU_SCRIPT_COUNT", 2);
    EXPECT_EQ(c.MacroCodeOverride(L"%m|\"%n|%o|%p|%q\""), L"2|\"AT1\\r|AT2\\r||\"");
    Put(o.Get(), L"prop_Echo", -1);
    EXPECT_EQ(c.MacroCodeOverride(L"%l"), L"1");
    Put(o.Get(), L"prop_Echo", 1);
    EXPECT_EQ(c.MacroCodeOverride(L"%l"), L"0");
    // A DORN target: pin 0's wide port 259 is bus 1, module 3; unconnected, the #error line.
    c.PutQvdFilename(DeviceFile(dir, 8, true));
    c.PutPort(0, 65536 + 259);
    c.PutBit(0, 0);
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y|%i"), L"1|3|0");
    c.PutPort(0, -1);
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y"), L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n|dummy");
}

// What the user types stays inside its literal: its own placeholder, a later one, an #error
// value of the DORN pair; a script too long fails the request and leaves the text alone.
TEST_F(GsmControlTest, ScriptsKeepTheirPlaceholdersAndTooLongAScriptFails) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, DeviceFile(dir, 8, true));
    Script(o.Get(), 1, L"%n%o \"%x\"");
    Script(o.Get(), 2, L"%a");
    EXPECT_EQ(c.MacroCodeOverride(L"\"%n\" \"%o\" %a"), L"\"%n%o \\\"%x\\\"\\r\" \"%a\\r\" GSM_");
    Script(o.Get(), 3, std::wstring(40000, L'A'));
    BSTR text = plat::ToBstr(L"\"%n\"");
    EXPECT_EQ(c.Get()->MacroCodeOverride(&text), CTL_E_OVERFLOW);
    EXPECT_EQ(plat::FromBstr(text), L"\"%n\"");
    SysFreeString(text);
    // Beyond the count the long script is not converted.
    Put(o.Get(), L"BLU_SCRIPT_COUNT", 2);
    EXPECT_EQ(c.MacroCodeOverride(L"%p"), L"");
}

TEST_F(GsmControlTest, TheBagInItsOrderAndItsMissingKeys) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    EXPECT_EQ(log.keys, (std::vector<std::wstring>{L"Port0",
                                                   L"Bit0",
                                                   L"Port1",
                                                   L"Bit1",
                                                   L"Port2",
                                                   L"Bit2",
                                                   L"Port3",
                                                   L"Bit3",
                                                   L"BLU_232_HARDWARE",
                                                   L"BLU_232_RTS",
                                                   L"BLU_232_CTS",
                                                   L"BLU_232_CTS_MASK",
                                                   L"BLU_SCRIPT_COUNT",
                                                   L"BLU_SCRIPT_1",
                                                   L"BLU_SCRIPT_2",
                                                   L"BLU_SCRIPT_3",
                                                   L"BLU_SCRIPT_4",
                                                   L"UseHex",
                                                   L"prop_Echo",
                                                   L"prop_bSW",
                                                   L"prop_iHW_Channel"}));
    Script(o.Get(), 2, L"AT+CSQ\r\nAT\r\n");
    Put(o.Get(), L"prop_bSW", 1);
    c.PutPort(3, 2);
    c.PutBit(3, 5);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    EXPECT_EQ(vb::GetStringProperty(Dispatch(loaded.Get()).Get(), L"BLU_SCRIPT_2"), L"AT+CSQ\r\nAT\r\n");
    EXPECT_EQ(l.PinCount(), 4);
    EXPECT_EQ(l.GetPort(3), 2);
    EXPECT_EQ(l.GetBit(3), 5);
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(loaded.Get()).Get(), L"prop_Echo"), 0);
    // A bag without keys: echo on, the hardware UART on channel 1.
    plat::ComPtr<IUnknown> empty = Create();
    Control(empty.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(empty.Get()).Get(), L"prop_Echo"), -1);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(empty.Get()).PinCount(), 2);
}

// The C for the chip: the defaults with the flow-control pins connected, the software UART,
// scripts holding quotes, backslashes and placeholders; unconnected pins stop the compile
// with their #error, and so does a DORN target's unconnected pin.
TEST_F(GsmControlTest, TheCodeBuildsAndMissingPinsStopTheCompile) {
    struct Case {
        bool software, connect, dorn;
        const char* error;
    };
    const Case cases[] = {
        {false, true, false, nullptr},
        {true, true, false, nullptr},
        {false, false, false, "connect the GSM modem's RTS and CTS pins"},
        {true, false, false, "connect the GSM modem"},
        {false, false, true, "Error: DORN System substitution problem"},
    };
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, k.dorn ? DeviceFile(dir, 8, true) : plat::ProgramPath(L"QVD/ATMEGA328P.qvd"));
        SetInstance(c, 1);
        Put(o.Get(), L"prop_bSW", k.software ? 1 : 0);
        Script(o.Get(), 1, L"AT+CMGS=\"+44\\1\"\r\n%n %x ?\?=\r\n");
        Script(o.Get(), 2, L"AT&W");
        if (k.connect)
            for (LONG pin = 0; pin < 4; ++pin) {
                c.PutPort(pin, 1);
                c.PutBit(pin, pin);
            }
        const std::string source = "#pragma GCC diagnostic ignored \"-Wunused-function\"\n" + avrrun::IncludeLines() +
                                   controlcode::ComponentProgram(c, L"GSM1") + "void qvt_init(void)\n{\n" +
                                   plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) + "}\n";
        std::string log;
        const bool built = avrrun::CompileOnly(source, log);
        if (!k.error) {
            EXPECT_TRUE(built) << log;
        } else {
            EXPECT_FALSE(built);
            EXPECT_NE(log.find(k.error), std::string::npos) << log;
        }
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

// The modem is not simulated: a macro call before the macros were read is reported and goes
// on, after it nothing happens; the pins read as one low flag in either UART mode.
TEST_F(GsmControlTest, MacroCallsAndPinsInASimulation) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    const IQuorvaneComponentV5Ptr::MacroCallResult before = c.SimMacroCall(0, {});
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Error: <MacroArray> has not been initialised"}));
    EXPECT_EQ(before.cycles, 0);
    SetTarget(c);
    c.StartSimulation();
    boxes.clear();
    EXPECT_EQ(c.SimMacroCall(1, {1, 2}).cycles, 0);
    for (const bool hardware : {true, false}) {
        vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"BLU_232_HARDWARE", hardware);
        std::vector<bool> pins;
        plat::ComVariant read = c.SimReadPins();
        ASSERT_TRUE(read.IsArrayOf(VT_BOOL)) << hardware;
        plat::ReadBoolArray(read.parray, pins);
        EXPECT_EQ(pins, std::vector<bool>{false}) << hardware;
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
