// The TCP_IP control: a new control, the bag's 37 keys and its missing ones, the pins of each
// wiring, and the placeholders of its settings, pins and target.
#include <algorithm>

#include "controls/framework/PropertyAccess.h"
#include "controls/tcp_ip/TCP_IPTexts.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controltest::ControlFixture;

// Drives the TCP_IP control directly, with no chip simulated: settings go in through its dispatch
// properties, pins and target through IQuorvaneComponentV5Ptr, and the results come back as a code
// file name, a pin list and substituted text. Tests that substitute placeholders start from
// Placed, which gives the control a target and an instance number; the bag tests load or save a
// control that has neither. The board and the software mode together decide the file and the pins,
// so tests set them before they look at either.
class TcpIpControlTest : public ControlFixture {
protected:
    TcpIpControlTest() : ControlFixture(L"QV5_AVR_TCP_IP.so", tcp_ip::kClsidTCP_IP) {}

    // Leaves the pins unconnected, so each test connects those it needs. The instance number shows
    // in the substituted names: 2 gives TCPIP_2.
    plat::ComPtr<IUnknown> Placed(const std::wstring& qvd = plat::ProgramPath(L"QVD/ATMEGA328P.qvd"),
                                  UINT instance = 1) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, qvd);
        SetInstance(c, instance);
        return o;
    }
    static std::wstring Sub(IUnknown* o, const std::wstring& text) {
        return IQuorvaneComponentV5Ptr(o).MacroCodeOverride(text);
    }
    // Compares the name alone, whatever folder the program runs from. A path without a slash comes
    // back whole, as npos + 1 wraps to 0.
    static std::wstring FileOf(IUnknown* o) {
        const std::wstring path = IQuorvaneComponentV5Ptr(o).CodeFilename();
        return path.substr(path.rfind(L'/') + 1);
    }
    // Every value is stored as a 32-bit Long, although the tests read the properties back as
    // 16-bit integers, so a load from this bag also goes through the narrowing.
    static plat::ComPtr<plat::PropertyBag> Bag(const std::vector<std::pair<std::wstring, LONG>>& values) {
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        for (const auto& [key, value] : values) {
            plat::ComBstr name(key);
            plat::ComVariant v = plat::ComVariant::Long(value);
            EXPECT_EQ(bag->Write(name.Get(), &v), S_OK);
        }
        return bag;
    }

    // A member, so that the folder outlives the control whose target file is made in it.
    qvtest::TempDir dir;
};

TEST_F(TcpIpControlTest, ANewControlAndItsBag) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    EXPECT_EQ(FileOf(o.Get()), L"QV5_AVR_TCP_IP_2.c");
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.PinName(0), L"CS");
    EXPECT_EQ(c.PinName(1), L"Reset");
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"HTML_TEXT4"), L"<html>\r\n</html>");
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"MAX_NON_LISTEN"), 5);
    EXPECT_EQ(c.Description(), L"Ethernet TCP/IP module");

    // 37 property keys and two for each of the five pin entries, always.
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    ASSERT_EQ(log.keys.size(), 10u + 37u);
    const std::vector<std::wstring> after{L"WR_A8", L"WR_A9", L"WR_A10", L"I2C_INT", L"I2C_BAUD", L"VAR_1"};
    // The ten pin keys come first, so the settings start at index 10; this pins the order of the
    // first six as well as their names.
    EXPECT_EQ(std::vector<std::wstring>(log.keys.begin() + 10, log.keys.begin() + 16), after);
    EXPECT_EQ(log.keys.back(), L"prop_iHW_Channel");
    for (const wchar_t* absent : {L"SPI_CS", L"CommsOpt", L"HTML1NAME"})
        EXPECT_EQ(std::count(log.keys.begin(), log.keys.end(), absent), 0) << absent;

    // Values outside the page's range round-trip unchanged.
    vb::PutIntegerProperty(d.Get(), L"GAR_0", 300);
    // Software mode takes the second board from two pins to five, which is what makes pin 4, MISO,
    // part of the list checked after the reload.
    vb::PutIntegerProperty(d.Get(), L"prop_bSW", 1);
    vb::PutBooleanProperty(d.Get(), L"WR_A9", false);
    c.PutPort(4, 2);
    c.PutBit(4, 6);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    // A fresh control, so that the values found below can only have come from the bag.
    plat::ComPtr<IUnknown> again = Create();
    Control(again.Get())->LoadFromBag(bag.Get());
    plat::ComPtr<IDispatch> e = Dispatch(again.Get());
    IQuorvaneComponentV5Ptr a(again.Get());
    EXPECT_EQ(vb::GetIntegerProperty(e.Get(), L"GAR_0"), 300);
    EXPECT_FALSE(vb::GetBooleanProperty(e.Get(), L"WR_A9"));
    EXPECT_EQ(a.PinCount(), 5);
    EXPECT_EQ(a.PinName(4), L"MISO");
    EXPECT_EQ(a.GetPort(4), 2);
    EXPECT_EQ(a.GetBit(4), 6);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TcpIpControlTest, ABagWithoutTheBoard) {
    struct Case {
        std::vector<std::pair<std::wstring, LONG>> values;
        const wchar_t* file;
        LONG pins;
    };
    // Without HW_VERSION the load gives the first board, not the second one a new control starts
    // with: an empty bag ends at file 1 with one pin, and prop_bSW alone raises that to three.
    const Case cases[] = {
        {{}, L"QV5_AVR_TCP_IP_1.c", 1},
        {{{L"prop_bSW", 1}}, L"QV5_AVR_TCP_IP_1.c", 3},
        {{{L"HW_VERSION", 1}, {L"prop_bSW", 1}}, L"QV5_AVR_TCP_IP_2.c", 5},
        {{{L"HW_VERSION", 1}, {L"prop_bSW", 0}}, L"QV5_AVR_TCP_IP_2.c", 2},
    };
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Create();
        Control(o.Get())->LoadFromBag(Bag(k.values).Get());
        EXPECT_EQ(FileOf(o.Get()), k.file);
        EXPECT_EQ(IQuorvaneComponentV5Ptr(o.Get()).PinCount(), k.pins);
        // Pins without keys are not connected.
        EXPECT_EQ(IQuorvaneComponentV5Ptr(o.Get()).GetPort(0), -1);
        // A missing address key leaves the default in place.
        EXPECT_EQ(vb::GetIntegerProperty(Dispatch(o.Get()).Get(), L"SIPR_0"), 192);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TcpIpControlTest, Placeholders) {
    plat::ComPtr<IUnknown> o = Placed(plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), 2);
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    c.PutPort(0, 1);
    c.PutBit(0, 5);
    // Pin 0 on port 1, bit 5 shows as b in %i and 5 in %k. Unknown placeholders stay as they are:
    // the letter case counts, so %A is not %a, and the a in %za is not taken for one either.
    EXPECT_EQ(Sub(o.Get(), L"%a %b %c %h %i %j %k %x %y %t %za %A"), L"TCPIP_2 1 9600 14 b 0 5 dummy dummy %t %za %A");
    vb::PutIntegerProperty(d.Get(), L"SIPR_3", 2);
    const std::wstring sipr = Sub(o.Get(), L"%o");
    // Only the last line of the block is compared, the one that carries the value just set.
    EXPECT_EQ(sipr.substr(sipr.rfind(L'\n') + 1), L"#define TCPIP_2_SIPR_3         2");
    EXPECT_EQ(Sub(o.Get(), L"%l").substr(0, 33), L"#define TCPIP_2_GAR_0         192");
    // Each pin gets its own index as its bit, so a digit in the results below names the pin it
    // came from. Pins 2 to 4 are set while the wiring has only two pins, and must keep their
    // values until software mode uses them.
    for (LONG p = 1; p < 5; ++p) {
        c.PutPort(p, 2);
        c.PutBit(p, p);
    }
    struct Case {
        std::int16_t hw, sw;
        const wchar_t* expected;  // %d%e %f%g %p%q %r%s
    };
    // With both values 1, %d%e gives c3, which is pin 3 on port 2; on the first board in software
    // mode the same pair gives c1, pin 1. A pair the wiring does not use gives 00.
    const Case cases[] = {
        {1, 1, L"c3 c2 c4 c1"},
        {1, 0, L"00 00 00 c1"},
        {0, 1, L"c1 c2 00 00"},
        {0, 0, L"00 00 00 00"},
    };
    for (const Case& k : cases) {
        vb::PutIntegerProperty(d.Get(), L"prop_iHWVersion", k.hw);
        vb::PutIntegerProperty(d.Get(), L"prop_bSW", k.sw);
        EXPECT_EQ(Sub(o.Get(), L"%d%e %f%g %p%q %r%s"), k.expected) << k.hw << "/" << k.sw;
    }
    vb::PutIntegerProperty(d.Get(), L"prop_iHW_Channel", 3);
    EXPECT_EQ(Sub(o.Get(), L"%b"), L"3");
    // A placeholder past the first 32,767 characters is replaced like any other.
    const std::wstring far = Sub(o.Get(), std::wstring(40000, L'x') + L"%a");
    EXPECT_EQ(far, std::wstring(40000, L'x') + L"TCPIP_2");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TcpIpControlTest, AnIndustrialTarget) {
    plat::ComPtr<IUnknown> o = Placed(DeviceFile(dir, 8, true));
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(FileOf(o.Get()), L"QV5_AVR_TCP_IP_MS.c");
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.PinName(0), L"Ethernet");
    EXPECT_EQ(Sub(o.Get(), L"%x/%y"), L"dummy\r\n#pragma error \"Error: DORN System substitution problem\"\r\n/dummy");
    c.PutPort(0, 65794);
    c.PutBit(0, 1);
    // Once connected, %x and %y carry the numbers, and the port and bit placeholders fall back to
    // zeros.
    EXPECT_EQ(Sub(o.Get(), L"%x/%y %i%j%k %r%s"), L"1/2 000 00");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

TEST_F(TcpIpControlTest, TheComponentVersionIsTheLibrarysFiveOne) {
    plat::ComPtr<IUnknown> o = Create();
    // The major number is in the high byte and the minor in the low one: 5 * 256 + 1 = 1281.
    EXPECT_EQ(IQuorvaneComponentV5Ptr(o.Get()).ComponentVersion(), 5 * 256 + 1);
}

}  // namespace

namespace {

// A stored value that does not convert to its property's type ends the load at its key with
// the conversion's error: the keys before it are loaded, the later ones keep their values.
TEST_F(TcpIpControlTest, AStoredValueThatDoesNotConvertEndsTheLoad) {
    struct Case {
        const char* what;
        plat::ComVariant bad;
        HRESULT error;
    };
    // 70000 is above 32767, the most a 16-bit property holds, so it fails as an overflow and the
    // text as a type mismatch.
    for (const Case& k : {Case{"text", plat::ComVariant::String(L"abc"), CTL_E_TYPEMISMATCH},
                          Case{"beyond 16 bits", plat::ComVariant::Long(70000), CTL_E_OVERFLOW}}) {
        SCOPED_TRACE(k.what);
        plat::ComPtr<plat::PropertyBag> bag = Bag({{L"GAR_0", 10}, {L"SMR_0", 7}, {L"prop_iHW_Channel", 3}});
        plat::ComBstr key(L"SMR_0");
        // Write takes a pointer to a variant it may change, and k is const, so a copy is passed.
        plat::ComVariant bad = k.bad;
        // Replaces the valid 7 stored under the same key, leaving good values for GAR_0 and
        // prop_iHW_Channel around the bad one.
        ASSERT_EQ(bag->Write(key.Get(), &bad), S_OK);
        plat::ComPtr<IUnknown> o = Create();
        plat::ComPtr<IDispatch> d = Dispatch(o.Get());
        try {
            Control(o.Get())->LoadFromBag(bag.Get());
            ADD_FAILURE() << "loaded";
        } catch (const plat::ComError& e) {
            EXPECT_EQ(e.Error(), k.error);
        }
        EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"GAR_0"), 10);
        // Still the default 255: the failed conversion stores nothing. The channel, read later,
        // keeps its 1 although the bag holds 3.
        EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"SMR_0"), 255);
        EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"prop_iHW_Channel"), 1);
    }
    // Either width of a number is read.
    plat::ComPtr<plat::PropertyBag> bag = Bag({{L"GAR_0", 10}});
    plat::ComBstr key(L"SMR_1");
    // Bag writes Long values only, so the 16-bit one is written by hand.
    plat::ComVariant narrow = plat::ComVariant::Short(12);
    ASSERT_EQ(bag->Write(key.Get(), &narrow), S_OK);
    plat::ComPtr<IUnknown> o = Create();
    Control(o.Get())->LoadFromBag(bag.Get());
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(o.Get()).Get(), L"SMR_1"), 12);
}

}  // namespace
