// The RF transceiver control: its five pins of its own, its 24 placeholders from the settings,
// the pins and the port width, the data-rate divisor, its bag and its C built for the chip in
// either SPI mode.
#include "cgen/AvrRun.h"
#include "controls/harness/ControlCode.h"
#include "controls/rf/RFTexts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

const wchar_t* const kAll = L"%a|%b|%c|%d|%e|%f|%g|%h|%i|%j|%k|%l|%m|%n|%o|%p|%q|%r|%s|%t|%u|%v|%w|%x|%y|%z|%A";

class RFControlTest : public controltest::ControlFixture {
protected:
    RFControlTest() : ControlFixture(L"QV5_AVR_RF.so", rf::kClsidRF) {}

    // A control on a device file of the port width, instance 1.
    plat::ComPtr<IUnknown> Placed(int bits = 8) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, DeviceFile(dir, "chip.qvd", {{"PortBits", std::to_string(bits)}, {"DORNSystem", "0"}}));
        SetInstance(c, 1);
        return o;
    }
    static void Put(IUnknown* o, const wchar_t* name, std::int16_t v) {
        vb::PutIntegerProperty(Dispatch(o).Get(), name, v);
    }
    // The call's result; the text is left as it was.
    static HRESULT FailedOverride(IQuorvaneComponentV5Ptr& c, const std::wstring& text) {
        BSTR b = plat::ToBstr(text);
        const HRESULT hr = c.Get()->MacroCodeOverride(&b);
        EXPECT_EQ(plat::FromBstr(b), text);
        SysFreeString(b);
        return hr;
    }

    qvtest::TempDir dir;
};

TEST_F(RFControlTest, ANewControlHasFivePinsAndItsDefaults) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.Description(), L"RF transceiver");
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(vb::GetStringProperty(Dispatch(o.Get()).Get(), L"VERSION_STRING"), L"v5.0");
    EXPECT_EQ(c.PinCount(), 5);
    const wchar_t* names[] = {L"FSEL", L"CS", L"SDO", L"SDI", L"SCK"};
    for (LONG i = 0; i < 5; ++i) {
        EXPECT_EQ(c.PinName(i), names[i]);
        EXPECT_EQ(c.DesiredBit(i), i + 1);
        EXPECT_EQ(c.Direction(i), 3);
        EXPECT_EQ(c.SamePortAsID(i), 0);
        EXPECT_EQ(c.GetPort(i), -1);
    }
    EXPECT_EQ(c.PinName(5), L"");
    EXPECT_EQ(c.MacroCodeOverride(kAll), L"RF_1|0|-1|0|-1|0|-1|0|-1|0|-1|0|1|2000|71|0|0|0|0|0|100|0|85|0|%y|%z|%A");
    // A DORN target still takes the one code file.
    c.PutQvdFilename(DeviceFile(dir, 8, true));
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_RF.c"));
    EXPECT_EQ(c.MacroCodeOverride(L"%k|%l"), L"-1|0");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RFControlTest, SettingsPinsAndPortWidthMakeThePlaceholders) {
    struct Case {
        int bits;
        const wchar_t* property;
        std::int16_t value;
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {8, L"prop_iBaud", 1, L"%o", L"35"},
        {8, L"prop_iBaud", 2, L"%o", L"17"},
        {8, L"prop_iBaud", 3, L"%o", L"8"},
        {8, L"prop_iBaud", 4, L"%o", L"3"},
        {8, L"prop_iBaud", 5, L"%o", L"2"},
        {8, L"prop_iBaseFreq", 2, L"%m", L"3"},
        {8, L"prop_iSync", 255, L"%w", L"255"},
        {8, L"prop_iCentreFreq", -5, L"%n", L"-5"},
        {8, L"prop_iTxPower", 7, L"%t|%s", L"7|0"},
        {8, L"prop_iSPIMode", 1, L"%b|%c|%d", L"1|-1|0"},
        {16, L"prop_iDataMode", 1, L"%v|%c|%d", L"1|-9|0"},
        {32, L"prop_iDuty", 50, L"%u|%g", L"50|-9"},
    };
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Placed(k.bits);
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), k.property, k.value);
        EXPECT_EQ(c.MacroCodeOverride(k.text), k.expected) << k.property << " " << k.value;
    }
    plat::ComPtr<IUnknown> o = Placed(16);
    IQuorvaneComponentV5Ptr c(o.Get());
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"prop_bSyncEn", true);
    c.PutPort(0, 3);  // FSEL on host port 3, bit 2: port b bit 10 at 16 bits
    c.PutBit(0, 2);
    c.PutPort(2, 1);  // SDO on port 1 bit 3: port a bit 11
    c.PutBit(2, 3);
    EXPECT_EQ(c.MacroCodeOverride(L"%l%k %d%c %x printf(\"%d\")"), L"b10 a11 1 printf(\"a\")");
    EXPECT_TRUE(boxes.empty());
}

// A baud index without a rate (a list text typed over) fails the pass with division by zero;
// so does a port index beyond the character set and a port width not yet given.
TEST_F(RFControlTest, AFailedPassLeavesTheTextUnchanged) {
    for (const std::int16_t baud : {-1, 6}) {
        plat::ComPtr<IUnknown> o = Placed();
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), L"prop_iBaud", baud);
        EXPECT_EQ(FailedOverride(c, kAll), CTL_E_DIVISIONBYZERO);
    }
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.PutPort(1, 158);
    c.PutBit(1, 0);
    EXPECT_EQ(c.MacroCodeOverride(L"%j"), L"\u00FF");
    c.PutPort(1, 159);
    EXPECT_TRUE(FAILED(FailedOverride(c, L"%a %j")));
    plat::ComPtr<IUnknown> fresh = Create();
    IQuorvaneComponentV5Ptr f(fresh.Get());
    EXPECT_TRUE(FAILED(FailedOverride(f, L"%a %c")));
    // A device file without a width: the message, then 8 bits.
    f.PutQvdFilename(DeviceFile(dir, "nowidth.qvd", {{"DORNSystem", "0"}}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Internal error: PORT_WIDTH is set wrong. Please report this problem to technical support.");
    EXPECT_EQ(f.MacroCodeOverride(L"%c"), L"-1");
}

// Hardware SPI offers FSEL and CS; the table keeps all five, and the connection check looks at
// the pins offered.
TEST_F(RFControlTest, HardwareSpiOffersTwoPinsAndTheBagKeepsFive) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.PutPort(0, 1);
    c.PutBit(0, 0);
    c.PutPort(1, 1);
    c.PutBit(1, 2);
    EXPECT_FALSE(c.ConnectedOK());
    Put(o.Get(), L"prop_iSPIMode", 1);
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.PinName(4), L"SCK");
    EXPECT_TRUE(c.ConnectedOK());
    c.PutPort(4, 2);
    c.PutBit(4, 7);
    Put(o.Get(), L"prop_iCentreFreq", 3902);
    Put(o.Get(), L"prop_iDuty", 50);
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    const std::vector<std::wstring> keys = {
        L"Port0",          L"Bit0",         L"Port1",         L"Bit1",          L"Port2",          L"Bit2",
        L"Port3",          L"Bit3",         L"Port4",         L"Bit4",          L"prop_iBaseFreq", L"prop_iCentreFreq",
        L"prop_iDataMode", L"prop_iBaud",   L"prop_bSyncEn",  L"prop_iSync",    L"prop_iSPIMode",  L"prop_iBandwidth",
        L"prop_iRxGain",   L"prop_iThresh", L"prop_iFreqDev", L"prop_iTxPower", L"prop_iDuty"};
    EXPECT_EQ(log.keys, keys);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    EXPECT_EQ(l.PinCount(), 2);
    EXPECT_EQ(l.GetPort(4), 2);
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(loaded.Get()).Get(), L"prop_iCentreFreq"), 3902);
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(loaded.Get()).Get(), L"prop_iDuty"), 50);
    // A bag without the keys: the defaults and five unconnected pins.
    Control(loaded.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    EXPECT_EQ(l.PinCount(), 5);
    EXPECT_EQ(l.GetPort(4), -1);
    SetTarget(l);
    SetInstance(l, 1);
    EXPECT_EQ(l.MacroCodeOverride(kAll), L"RF_1|0|-1|0|-1|0|-1|0|-1|0|-1|0|1|2000|71|0|0|0|0|0|100|0|85|0|%y|%z|%A");
}

// The component's C builds for the chip with software SPI on PORTB and PORTD and with the
// chip's hardware SPI.
TEST_F(RFControlTest, TheCodeBuildsInEitherSpiMode) {
    for (const std::int16_t spi : {0, 1}) {
        plat::ComPtr<IUnknown> o = Placed();
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), L"prop_iSPIMode", spi);
        Put(o.Get(), L"prop_iBaud", 5);
        Put(o.Get(), L"prop_iBaseFreq", 1);
        Put(o.Get(), L"prop_iDuty", 40);
        const LONG ports[] = {3, 1, 3, 3, 3};
        const LONG bits[] = {7, 0, 4, 5, 6};
        for (LONG i = 0; i < (spi ? 2 : 5); ++i) {
            c.PutPort(i, ports[i]);
            c.PutBit(i, bits[i]);
        }
        const std::string source = "#pragma GCC diagnostic ignored \"-Wunused-function\"\n" + avrrun::IncludeLines() +
                                   controlcode::ComponentProgram(c, L"RF1") + "void RF1_Start(void)\n{\n" +
                                   plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) + "}\n";
        std::string log;
        EXPECT_TRUE(avrrun::CompileOnly(source, log)) << spi << "\n" << log;
    }
}

}  // namespace

namespace {

// Texts are searched with 16-bit positions: a placeholder starting at character 32,767 is
// replaced, one starting after it fails the call with an overflow and leaves the text.
TEST_F(RFControlTest, APlaceholderBeyondTheSixteenBitPositionsFailsTheCall) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    const std::wstring at = std::wstring(32766, L'x') + L"%a";
    EXPECT_EQ(c.MacroCodeOverride(at).substr(32766), c.MacroCodeOverride(L"%a"));
    const std::wstring after = std::wstring(32767, L'x') + L"%a";
    BSTR text = plat::ToBstr(after);
    EXPECT_EQ(c.Get()->MacroCodeOverride(&text), CTL_E_OVERFLOW);
    EXPECT_EQ(plat::FromBstr(text), after);
    SysFreeString(text);
}

}  // namespace
