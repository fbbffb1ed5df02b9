// The Zigbee control: its settings held in their ranges with their warnings (put by name and
// read from a damaged bag), the 26 placeholders from the settings, the pins and the target,
// the device name kept inside its literal, and its C built for the chip.
#include "controls/harness/ControlCode.h"
#include "controls/zigbee/ZigbeeTexts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class ZigbeeControlTest : public controltest::ControlFixture {
protected:
    ZigbeeControlTest() : ControlFixture(L"QV5_AVR_Zigbee.so", zigbee::kClsidZigbee) {}

    static std::wstring All() {
        std::wstring text;
        for (wchar_t c = L'a'; c <= L'z'; ++c) text += std::wstring(L"%") + c + L"|";
        return text;
    }

    qvtest::TempDir dir;
};

TEST_F(ZigbeeControlTest, ANewControlsPlaceholders) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    EXPECT_EQ(c.PinCount(), 3);
    EXPECT_EQ(c.PinName(2), L"Sleep");
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.MacroCodeOverride(L"%a"), L"ZIGBEE_");
    SetInstance(c, 2);
    const std::wstring error = L"\r\n#error \"Error: Pin and Port for Zigbee sleep must be connected\"\r\n";
    EXPECT_EQ(c.MacroCodeOverride(All()),
              L"ZIGBEE_2|Device|0|0234|0|FF|4|0|1FFE|3|7D0|11|0|0|0|0|0|" + error + L"|0|0|0|0|0|1|dummy|dummy|");
    // The pins: RTS and CTS connected make %m 1; the sleep pin on bit 5 of the first port.
    c.PutPort(0, 1);
    c.PutBit(0, 3);
    c.PutPort(1, 1);
    c.PutBit(1, 4);
    c.PutPort(2, 0);
    c.PutBit(2, 5);
    EXPECT_EQ(c.MacroCodeOverride(L"%m|%n|%o|%p|%q|%r|%s|%A|%"), L"1|3|b|4|b|5|a|%A|%");
    EXPECT_TRUE(boxes.empty());
}

// Each setting's accepted values, and what a rejected one shows and holds.
TEST_F(ZigbeeControlTest, SettingsAreHeldInRangeWithTheirWarnings) {
    struct Case {
        const wchar_t* property;
        LONG value;
        const wchar_t* placeholder;
        const wchar_t* expected;
        const wchar_t* warning;  // null: none
    };
    const Case cases[] = {
        {L"prop_iPanId", 0x3FFF, L"%d", L"3FFF", nullptr},
        {L"prop_iPanId", 0x4000, L"%d", L"FFFF", L"Warning: illegal value for <iPanId>; defaulting to -1"},
        {L"prop_iPanId", -1, L"%d", L"FFFF", nullptr},
        {L"prop_iNodeJoinTime", 64, L"%f", L"40", nullptr},
        {L"prop_iNodeJoinTime", 65, L"%f", L"FF", L"Warning: illegal value for <iNodeJoinTime>; defaulting to 0xFF"},
        {L"prop_iScanChannels", 0, L"%i", L"1FFE", L"Warning: illegal value for <iScanChannels>; defaulting to 0x1FFE"},
        {L"prop_iScanChannels", 0x10000, L"%i", L"1FFE",
         L"Warning: illegal value for <iScanChannels>; defaulting to 0x1FFE"},
        {L"prop_iScanChannels", 0xFFFF, L"%i", L"FFFF", nullptr},
        {L"prop_iScanDuration", 8, L"%j", L"3", L"Warning: illegal value for <iScanDuration>; defaulting to 3"},
        {L"prop_iSleepNodeBufferTime", 2800, L"%k", L"AF0", nullptr},
        {L"prop_iSleepNodeBufferTime", 31, L"%k", L"7D0",
         L"Warning: illegal value for <iSleepNodeBufferTime>; defaulting to -1"},
        {L"prop_iMaximumHops", 9, L"%g", L"4", L"Warning: illegal value for <iMaximumHops>; defaulting to 4"},
        {L"prop_iFunction", 3, L"%c", L"0", L"Warning: illegal value for <iFunction>; defaulting to 0"},
        {L"prop_iJoinNotification", 2, L"%e", L"2", nullptr},
    };
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        boxes.clear();
        vb::PutLongProperty(Dispatch(o.Get()).Get(), k.property, k.value);
        EXPECT_EQ(c.MacroCodeOverride(k.placeholder), k.expected) << k.property << " " << k.value;
        EXPECT_EQ(boxes, k.warning ? std::vector<std::wstring>{k.warning} : std::vector<std::wstring>{})
            << k.property << " " << k.value;
    }
}

// The name is cut to 8 characters and goes into its literal as one byte a character, a
// placeholder in it kept as typed.
TEST_F(ZigbeeControlTest, TheDeviceNameStaysInsideItsLiteral) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    vb::PutStringProperty(d.Get(), L"prop_sDeviceName", L"ABCDEFGHIJ");
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"prop_sDeviceName"), L"ABCDEFGH");
    EXPECT_EQ(c.MacroCodeOverride(L"%b|%l"), L"ABCDEFGH|13");
    vb::PutStringProperty(d.Get(), L"prop_sDeviceName", L"%b\"\\%c?");
    EXPECT_EQ(c.MacroCodeOverride(L"\"%b\"|%l"), L"\"%b\\\"\\\\%c\\?\"|12");
}

TEST_F(ZigbeeControlTest, ADornTargetsPinAndPlaceholders) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, DeviceFile(dir, 8, true));
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.PinName(0), L"Zigbee");
    EXPECT_EQ(c.PinName(2), L"Zigbee");
    EXPECT_EQ(c.PinName(3), L"");
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_Zigbee_MS.c"));
    EXPECT_EQ(c.MacroCodeOverride(L"%y|%z"), L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n|dummy");
    c.PutPort(0, 65536 + 300);
    c.PutBit(0, 0);
    EXPECT_EQ(c.MacroCodeOverride(L"%m|%n|%o|%p|%q|%r|%s|%x|%y|%z"), L"1|0|0|0|0|0|0|1|1|44");
    // Back on a chip: its three pins.
    c.PutQvdFilename(plat::ProgramPath(L"QVD/ATMEGA328P.qvd"));
    EXPECT_EQ(c.PinCount(), 3);
    EXPECT_EQ(c.PinName(0), L"RTS");
}

// A damaged bag: every value outside its range warned once while loading and held in range.
TEST_F(ZigbeeControlTest, TheBagInOrderAndADamagedOne) {
    plat::ComPtr<IUnknown> o = Create();
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    EXPECT_EQ(log.keys, (std::vector<std::wstring>{
                            L"Port0", L"Bit0", L"Port1", L"Bit1", L"Port2", L"Bit2", L"prop_sDeviceName",
                            L"prop_iFunction", L"prop_iPanId", L"prop_iJoinNotification", L"prop_iNodeJoinTime",
                            L"prop_iMaximumHops", L"prop_bVerboseMode", L"prop_iScanChannels", L"prop_iScanDuration",
                            L"prop_iSleepNodeBufferTime", L"prop_iUartChannel"}));
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    vb::PutStringProperty(d.Get(), L"prop_sDeviceName", L"Node7");
    vb::PutIntegerProperty(d.Get(), L"prop_iFunction", 2);
    Control(o.Get())->SaveToBag(bag.Get());
    framework::WriteBag(bag.Get(), L"prop_iMaximumHops", plat::ComVariant::Short(9));
    framework::WriteBag(bag.Get(), L"prop_iScanDuration", plat::ComVariant::Short(-3));
    plat::ComPtr<IUnknown> loaded = Create();
    boxes.clear();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Warning: illegal value for <iMaximumHops>; defaulting to 4",
                                                L"Warning: illegal value for <iScanDuration>; defaulting to 3"}));
    plat::ComPtr<IDispatch> l = Dispatch(loaded.Get());
    EXPECT_EQ(vb::GetIntegerProperty(l.Get(), L"prop_iMaximumHops"), 4);
    EXPECT_EQ(vb::GetIntegerProperty(l.Get(), L"prop_iScanDuration"), 3);
    EXPECT_EQ(vb::GetStringProperty(l.Get(), L"prop_sDeviceName"), L"Node7");
    EXPECT_EQ(vb::GetIntegerProperty(l.Get(), L"prop_iFunction"), 2);
}

// The C builds with the defaults and the pins connected, and with a name holding quotes,
// backslashes and placeholders (its command's length checked by the C); the sleep pin
// unconnected stops the compile with its #error.
TEST_F(ZigbeeControlTest, TheCodeBuildsAndAnUnconnectedSleepPinStopsIt) {
    for (const std::wstring name : {L"Device", L"a\"\\%b%n?"})
        for (const bool connect : {true, false}) {
            plat::ComPtr<IUnknown> o = Create();
            IQuorvaneComponentV5Ptr c(o.Get());
            SetTarget(c);
            SetInstance(c, 1);
            vb::PutStringProperty(Dispatch(o.Get()).Get(), L"prop_sDeviceName", name);
            if (connect)
                for (LONG pin = 0; pin < 3; ++pin) {
                    c.PutPort(pin, 1);
                    c.PutBit(pin, pin);
                }
            const std::string source = "#pragma GCC diagnostic ignored \"-Wunused-function\"\n" +
                                       avrrun::IncludeLines() + controlcode::ComponentProgram(c, L"ZB1") +
                                       "void qvt_init(void)\n{\n" +
                                       plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) + "}\n";
            std::string log;
            const bool built = avrrun::CompileOnly(source, log);
            if (connect) {
                EXPECT_TRUE(built) << log;
            } else {
                EXPECT_FALSE(built);
                EXPECT_NE(log.find("Error: Pin and Port for Zigbee sleep must be connected"), std::string::npos) << log;
            }
        }
}

}  // namespace
