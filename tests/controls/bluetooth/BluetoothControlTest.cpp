// The Bluetooth control: its flow-control pins placed on the port the device file gives the
// first UART, the pins by flow control and target, the placeholders with the scripts in use,
// the bag (the pins' bits kept, so a reload never half-connects a pin), and its C.
#include "controls/bluetooth/BluetoothTexts.h"
#include "controls/harness/ControlCode.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class BluetoothControlTest : public controltest::ControlFixture {
protected:
    BluetoothControlTest() : ControlFixture(L"QV5_AVR_Bluetooth.so", bluetooth::kClsidBluetooth) {}

    std::wstring UartOnPortD(bool dorn = false) {
        return DeviceFile(dir, dorn ? "dorn.qvd" : "uart.qvd", {{"PortBits", "8"}, {"DORNSystem", dorn ? "1" : "0"}},
                          {"#define KT_UART_1_TX_PORT portd"});
    }
    static plat::ComPtr<IUnknown> Reloaded(IUnknown* o, plat::ComPtr<IUnknown> fresh) {
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        Control(o)->SaveToBag(bag.Get());
        Control(fresh.Get())->LoadFromBag(bag.Get());
        return fresh;
    }

    qvtest::TempDir dir;
};

TEST_F(BluetoothControlTest, TheFlowControlPinsGoOnTheUartsPort) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, UartOnPortD());
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.GetPort(0), 3);
    EXPECT_EQ(c.GetBit(0), 5);
    EXPECT_EQ(c.GetPort(1), 3);
    EXPECT_EQ(c.GetBit(1), 4);
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%c|%f|%g|%h|%i|%j|%k|%l|%m|%x|%y"),
              L"BLU_|1|0|0|1|4|d|5|d|9600|4|dummy|dummy");
    // Pins already connected stay where they are.
    c.PutPort(0, 1);
    c.PutBit(0, 2);
    c.PutQvdFilename(UartOnPortD());
    EXPECT_EQ(c.GetPort(0), 1);
    EXPECT_EQ(c.GetBit(0), 2);
    // No flow control: no pins, the placeholders still filled.
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"BLU_232_HARDWARE", false);
    EXPECT_EQ(c.PinCount(), 0);
    EXPECT_EQ(c.MacroCodeOverride(L"%g|%j|%k"), L"0|2|b");
    // A DORN target: one pin, whatever the flow control.
    c.PutQvdFilename(UartOnPortD(true));
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_Bluetooth_MS.c"));
    c.PutQvdFilename(UartOnPortD());
    EXPECT_EQ(c.PinCount(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BluetoothControlTest, TheScriptsInUse) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, UartOnPortD());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    for (int n = 1; n <= 4; ++n) vb::PutStringProperty(d.Get(), L"BLU_SCRIPT_" + std::to_wstring(n), L"AT+N%n\"");
    vb::PutIntegerProperty(d.Get(), L"BLU_SCRIPT_COUNT", 2);
    // The scripts stand in literals, as in the code file; elsewhere a value goes in as it is.
    EXPECT_EQ(c.MacroCodeOverride(L"%m|\"%n|%o|%p|%q\""), L"2|\"AT+N%n\\\"\\r|AT+N%n\\\"\\r||\"");
    EXPECT_EQ(c.MacroCodeOverride(L"%n"), L"AT+N%n\"\r");
    // A pin with port 2 and no bit: no pin number, the letter of its port.
    c.PutPort(1, 2);
    c.PutBit(1, -1);
    EXPECT_EQ(c.MacroCodeOverride(L"%h|%i"), L"0|c");
}

// The bag keeps the pins' bits: reloaded, pins never connected are placed whole; a bag of an
// older project holding -1 for them, or none, places nothing.
TEST_F(BluetoothControlTest, SavedAndReloadedNoPinIsHalfConnected) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    EXPECT_EQ(log.keys,
              (std::vector<std::wstring>{L"Port0", L"Bit0", L"Port1", L"Bit1", L"BLU_232_HARDWARE", L"BLU_232_RTS",
                                         L"BLU_232_CTS", L"BLU_232_CTS_MASK", L"BLU_SCRIPT_COUNT", L"BLU_SCRIPT_1",
                                         L"BLU_SCRIPT_2", L"BLU_SCRIPT_3", L"BLU_SCRIPT_4", L"UseHex"}));
    plat::ComPtr<IUnknown> loaded = Reloaded(o.Get(), Create());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    SetTarget(l, UartOnPortD());
    EXPECT_EQ(l.MacroCodeOverride(L"%h|%i|%j|%k"), L"4|d|5|d");

    for (const bool missing : {false, true}) {
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        Control(o.Get())->SaveToBag(bag.Get());
        if (!missing) {
            framework::WriteBag(bag.Get(), L"BLU_232_RTS", plat::ComVariant::Short(-1));
            framework::WriteBag(bag.Get(), L"BLU_232_CTS", plat::ComVariant::Short(-1));
        } else {
            bag = plat::PropertyBag::Create();
        }
        plat::ComPtr<IUnknown> old = Create();
        Control(old.Get())->LoadFromBag(bag.Get());
        IQuorvaneComponentV5Ptr p(old.Get());
        SetTarget(p, UartOnPortD());
        EXPECT_EQ(p.GetPort(0), -1) << missing;
        EXPECT_EQ(p.GetBit(0), -1) << missing;
        EXPECT_EQ(p.GetPort(1), -1) << missing;
        EXPECT_EQ(vb::GetIntegerProperty(Dispatch(old.Get()).Get(), L"BLU_232_RTS"), missing ? -2 : -1);
    }
}

TEST_F(BluetoothControlTest, TheCodeBuildsWithTheDefaultsAndWithScriptsOfQuotes) {
    for (const bool flow : {true, false}) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, UartOnPortD());
        SetInstance(c, 1);
        plat::ComPtr<IDispatch> d = Dispatch(o.Get());
        vb::PutBooleanProperty(d.Get(), L"BLU_232_HARDWARE", flow);
        vb::PutStringProperty(d.Get(), L"BLU_SCRIPT_2", L"AT+NAME=\"Q\\V\"\r\n%n%x?\?/\r\n");
        const std::string source = "#pragma GCC diagnostic ignored \"-Wunused-function\"\n" + avrrun::IncludeLines() +
                                   controlcode::ComponentProgram(c, L"BT1") + "void qvt_init(void)\n{\n" +
                                   plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) + "}\n";
        std::string log;
        EXPECT_TRUE(avrrun::CompileOnly(source, log)) << log;
    }
}

}  // namespace

namespace {

// The modem is not simulated: a macro call before the macros were read is reported and goes
// on, after it nothing happens; the pins read as one low flag in either UART mode.
TEST_F(BluetoothControlTest, MacroCallsAndPinsInASimulation) {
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
