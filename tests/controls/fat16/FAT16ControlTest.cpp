// The FAT16 control: its four pins and the count that follows the SPI mode and the target (one
// rule for the count and for "%b"; a DORN target's one pin given back when the target leaves),
// its fifteen placeholders with the FAT date and time of the moment or of SOURCE_DATE_EPOCH,
// the DORN pair, the failures that leave the text as it was, and the bag.
#include <cstdlib>
#include <ctime>

#include "controls/fat16/FAT16Texts.h"
#include "controls/fat16/FatStamp.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

// SOURCE_DATE_EPOCH set for one scope, put back as it was after it.
class EpochScope {
public:
    explicit EpochScope(const char* value) {
        if (const char* old = std::getenv("SOURCE_DATE_EPOCH")) m_old = old, m_had = true;
        if (value)
            setenv("SOURCE_DATE_EPOCH", value, 1);
        else
            unsetenv("SOURCE_DATE_EPOCH");
    }
    ~EpochScope() {
        if (m_had)
            setenv("SOURCE_DATE_EPOCH", m_old.c_str(), 1);
        else
            unsetenv("SOURCE_DATE_EPOCH");
    }

private:
    std::string m_old;
    bool m_had = false;
};

class FAT16ControlTest : public controltest::ControlFixture {
protected:
    FAT16ControlTest() : ControlFixture(L"QV5_AVR_FAT16.so", fat16::kClsidFAT16) {}

    static void Put(IUnknown* o, const std::wstring& name, std::int16_t v) {
        vb::PutIntegerProperty(Dispatch(o).Get(), name, v);
    }
    static std::int16_t Get(IUnknown* o, const std::wstring& name) {
        return vb::GetIntegerProperty(Dispatch(o).Get(), name);
    }
    plat::ComPtr<IUnknown> Placed(const std::wstring& qvd = plat::ProgramPath(L"QVD/ATMEGA328P.qvd")) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, qvd);
        SetInstance(c, 1);
        return o;
    }
    // The pass on the text: S_OK and the text handed back, or the failure with the text as left.
    static std::pair<HRESULT, std::wstring> Pass(IQuorvaneComponentV5Ptr& c, const std::wstring& text) {
        BSTR b = plat::ToBstr(text);
        const HRESULT hr = c.Get()->MacroCodeOverride(&b);
        std::wstring out = plat::FromBstr(b);
        SysFreeString(b);
        return {hr, out};
    }

    qvtest::TempDir dir;
};

TEST_F(FAT16ControlTest, ANewInstanceIsHardwareSpiOnChannelOneWithOnePin) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.PinCount(), 1);
    const wchar_t* names[] = {L"CS", L"SCK", L"SDO", L"SDI"};
    for (LONG i = 0; i < 4; ++i) EXPECT_EQ(c.PinName(i), names[i]);
    EXPECT_EQ(Get(o.Get(), L"prop_iHW_Channel"), 1);
    // Before the host numbers it the prefix stands alone; keys beyond the table stay.
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%m|%x|%y|%A|%n|%z|%a"), L"FAT_|1|0|dummy|dummy|%A|%n|%z|FAT_");
    SetInstance(c, 3);
    EXPECT_EQ(c.MacroCodeOverride(L"%a_Buf"), L"FAT_3_Buf");
    EXPECT_EQ(c.MacroCodeOverride(L"no keys here"), L"no keys here");
    EXPECT_EQ(c.MacroNames().size(), 9u);
    EXPECT_EQ(Extent(o.Get()).cx, 560 / 15);
    EXPECT_TRUE(boxes.empty());
}

// One rule for the pin count and for "%b": any value but 0 is software SPI.
TEST_F(FAT16ControlTest, TheSpiModeSetsThePinCountAndTheChannel) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    struct Case {
        std::int16_t software, channel;
        LONG pins;
        const wchar_t* b;
    };
    const Case cases[] = {{1, 1, 4, L"0"}, {0, 1, 1, L"1"},  {2, 3, 4, L"0"}, {0, 4, 1, L"4"},
                          {1, 3, 4, L"0"}, {-1, 2, 4, L"0"}, {0, 2, 1, L"2"}};
    for (const Case& k : cases) {
        Put(o.Get(), L"prop_bSW", k.software);
        Put(o.Get(), L"prop_iHW_Channel", k.channel);
        EXPECT_EQ(c.PinCount(), k.pins) << k.software;
        EXPECT_EQ(c.MacroCodeOverride(L"%b"), k.b) << k.software << "/" << k.channel;
    }
    // Only the pins the host sees must be connected: hardware mode needs pin 0 alone.
    Put(o.Get(), L"prop_bSW", 0);
    EXPECT_FALSE(c.ConnectedOK());
    c.PutPort(0, 1);
    c.PutBit(0, 2);
    EXPECT_TRUE(c.ConnectedOK());
    Put(o.Get(), L"prop_bSW", 1);
    EXPECT_FALSE(c.ConnectedOK());
    for (LONG i = 1; i < 4; ++i) {
        c.PutPort(i, 3);
        c.PutBit(i, i);
    }
    EXPECT_TRUE(c.ConnectedOK());
}

TEST_F(FAT16ControlTest, PinsGiveTheirPortLettersAndBitsInTableOrder) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, DeviceFile(dir, 8, false));
    Put(o.Get(), L"prop_bSW", 1);
    Put(o.Get(), L"sValue1", 2);
    // Pin 0 B2, pin 1 D5, pin 2 C3, pin 3 unconnected.
    c.PutPort(0, 1);
    c.PutBit(0, 2);
    c.PutPort(1, 3);
    c.PutBit(1, 5);
    c.PutPort(2, 2);
    c.PutBit(2, 3);
    EXPECT_EQ(c.MacroCodeOverride(L"%c%d|%e%f|%g%h|%i%j|%m"), L"-10|3c|5d|2b|2");
    // 16-bit ports: port 3 is the second half of wide port b; unconnected is bit -9.
    c.PutQvdFilename(DeviceFile(dir, 16, false));
    EXPECT_EQ(c.MacroCodeOverride(L"%c%d|%g%h"), L"-90|13b");
    // A port width the chip file does not name: the box, then 8 bits.
    boxes.clear();
    c.PutQvdFilename(DeviceFile(dir, "odd.qvd", {{"PortBits", "12"}}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Internal error: PORT_WIDTH is set wrong. Please report this problem to technical support.");
    EXPECT_EQ(c.MacroCodeOverride(L"%g%h"), L"5d");
}

TEST_F(FAT16ControlTest, TheDateAndTimeAreThoseOfTheMomentInTheDirectoryForm) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    {
        // 22:49:59 on 13 December 2026 (UTC), as a reproducible build gives it.
        EpochScope epoch("1797202199");
        EXPECT_EQ(c.MacroCodeOverride(L"%k|%l"), L"23949|46653");
        EXPECT_EQ(c.MacroCodeOverride(L"#define D %k\n#define T %l\n#define D2 %k"),
                  L"#define D 23949\n#define T 46653\n#define D2 23949");
    }
    {
        // An epoch that is no number of seconds is not taken: the local moment is.
        EpochScope epoch("soon");
        const fat16::FatStamp before = fat16::StampNow();
        const std::wstring got = c.MacroCodeOverride(L"%k|%l");
        const fat16::FatStamp after = fat16::StampNow();
        std::tm local{};
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &local);
        EXPECT_EQ(before.date, fat16::StampOf(local).date);
        EXPECT_TRUE(got == std::to_wstring(before.date) + L"|" + std::to_wstring(before.time) ||
                    got == std::to_wstring(after.date) + L"|" + std::to_wstring(after.time))
            << plat::ToUtf8(got);
    }
}

TEST(FatStamp, TheDirectoryFormOfDatesAndTimes) {
    struct Case {
        int year, month, day, hour, minute, second;
        std::int32_t date, time;
    };
    const Case cases[] = {
        {2026, 12, 13, 22, 49, 59, 23949, 46653},
        {1980, 1, 1, 0, 0, 0, 33, 0},
        {1980, 1, 1, 0, 0, 1, 33, 0},  // two-second steps, rounded down
        {2000, 2, 29, 12, 0, 2, 10333, 24577},
        {2107, 12, 31, 23, 59, 58, 65439, 49021},
    };
    for (const Case& k : cases) {
        std::tm m{};
        m.tm_year = k.year - 1900;
        m.tm_mon = k.month - 1;
        m.tm_mday = k.day;
        m.tm_hour = k.hour;
        m.tm_min = k.minute;
        m.tm_sec = k.second;
        const fat16::FatStamp s = fat16::StampOf(m);
        EXPECT_EQ(s.date, k.date) << k.year;
        EXPECT_EQ(s.time, k.time) << k.year;
    }
}

TEST_F(FAT16ControlTest, ADornTargetHasOnePinAndGivesItBackWhenLeft) {
    plat::ComPtr<IUnknown> o = Placed(DeviceFile(dir, 8, false));
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"prop_bSW", 1);
    ASSERT_EQ(c.PinCount(), 4);
    c.PutQvdFilename(DeviceFile(dir, 8, true));
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.PinName(0), L"FAT16");
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_FAT16_MS.c"));
    EXPECT_NE(c.DefinesCode().find(L"KT_DORN_SpiTransfer"), std::wstring::npos);
    Put(o.Get(), L"prop_bSW", 0);
    EXPECT_EQ(c.PinCount(), 1);
    // Pin 0 unconnected: the compile stops on the error line.
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y"), L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n|dummy");
    // Wide port 515: module bus 2, module 3; the port letter of such a port is that of none.
    c.PutPort(0, 66051);
    c.PutBit(0, 1);
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y|%j|%i"), L"2|3|0|1");
    // Back on a chip: the four pins of software mode and the pin's own name.
    Put(o.Get(), L"prop_bSW", 1);
    c.PutQvdFilename(DeviceFile(dir, 8, false));
    EXPECT_EQ(c.PinCount(), 4);
    EXPECT_EQ(c.PinName(0), L"CS");
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_FAT16.c"));
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y"), L"dummy|dummy");
    Put(o.Get(), L"prop_bSW", 0);
    c.PutQvdFilename(DeviceFile(dir, 8, false));
    EXPECT_EQ(c.PinCount(), 1);
}

TEST_F(FAT16ControlTest, AFailedPassLeavesTheTextAsItWas) {
    // Before the target's device file the port width is unknown: a division by zero.
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    const auto [hr, text] = Pass(c, L"%a %i %k");
    EXPECT_NE(hr, S_OK);
    EXPECT_EQ(text, L"%a %i %k");
    SetTarget(c);
    EXPECT_EQ(Pass(c, L"%a").first, S_OK);
}

TEST_F(FAT16ControlTest, TheBagKeepsEveryPinAndTheSettings) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"prop_bSW", 1);
    Put(o.Get(), L"prop_iHW_Channel", 3);
    Put(o.Get(), L"sValue1", 1);
    Put(o.Get(), L"sValue2", 1);
    Put(o.Get(), L"sValue4", 9);
    for (LONG i = 0; i < 4; ++i) {
        c.PutPort(i, 3);
        c.PutBit(i, i + 2);
    }
    controltest::KeyLog keys;
    Control(o.Get())->SaveToBag(&keys);
    const std::vector<std::wstring> expected = {L"Port0",  L"Bit0",   L"Port1",  L"Bit1",     L"Port2",
                                                L"Bit2",   L"Port3",  L"Bit3",   L"Value1",   L"Value2",
                                                L"Value3", L"Value4", L"Value5", L"prop_bSW", L"prop_iHW_Channel"};
    EXPECT_EQ(keys.keys, expected);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    EXPECT_EQ(l.PinCount(), 4);
    for (LONG i = 0; i < 4; ++i) {
        EXPECT_EQ(l.GetPort(i), 3);
        EXPECT_EQ(l.GetBit(i), i + 2);
    }
    EXPECT_EQ(Get(loaded.Get(), L"prop_iHW_Channel"), 3);
    EXPECT_EQ(Get(loaded.Get(), L"sValue1"), 1);
    EXPECT_EQ(Get(loaded.Get(), L"sValue4"), 9);
    // An empty bag: the new instance's values.
    plat::ComPtr<IUnknown> fresh = Create();
    Control(fresh.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    EXPECT_EQ(IQuorvaneComponentV5Ptr(fresh.Get()).PinCount(), 1);
    EXPECT_EQ(Get(fresh.Get(), L"prop_iHW_Channel"), 1);
}

// Nothing is simulated: the frame stands blank during a run and macro calls change nothing.
TEST_F(FAT16ControlTest, ARunHidesTheFrameAndSimulatesNothing) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    const auto before = Render(o.Get());
    EXPECT_NE(before->Pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);  // a red corner mark
    c.StartSimulation();
    EXPECT_EQ(Render(o.Get())->Pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    const auto call = c.SimMacroCall(0, {});
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.cycles, 0);
    EXPECT_TRUE(boxes.empty());
    c.StopSimulation();
    EXPECT_EQ(Render(o.Get())->Pixel(1, 1), before->Pixel(1, 1));
}

}  // namespace
