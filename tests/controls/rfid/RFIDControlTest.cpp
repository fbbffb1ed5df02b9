// The RFID reader control: its pin count from the software mode, its placeholders from the
// pins, the port width and the DORN target, its bag and its C built for the chip.
#include "cgen/AvrRun.h"
#include "controls/harness/ControlCode.h"
#include "controls/rfid/RFIDTexts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

// Checks the control mostly by passing it texts with placeholders and comparing what
// MacroCodeOverride makes of them for given settings, pins and device files. A control has to be
// given its device file before port placeholders can be worked out, and its instance before its
// name is complete; Placed does both in that order. Further tests take the settings and pins
// through a property bag into a second control, and compile the finished C for the chip.
const wchar_t* const kAll = L"%a|%b|%c|%d|%e|%f|%g|%h|%i|%j|%k|%x|%y|%A";

class RFIDControlTest : public controltest::ControlFixture {
protected:
    RFIDControlTest() : ControlFixture(L"QV5_AVR_RFID.so", rfid::kClsidRFID) {}

    // The returned pointer keeps the control alive after the local wrapper is gone. The width and
    // the DORN flag both go into the device file, from which the control learns them.
    plat::ComPtr<IUnknown> Placed(int bits = 8, bool dorn = false) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, DeviceFile(dir, bits, dorn));
        SetInstance(c, 1);
        return o;
    }
    // Takes the control as an argument because a test may hold several at once.
    static void Put(IUnknown* o, const wchar_t* name, std::int16_t v) {
        vb::PutIntegerProperty(Dispatch(o).Get(), name, v);
    }

    // GoogleTest builds a new fixture object for each test, so each has a directory of its own for
    // its device files.
    qvtest::TempDir dir;
};

TEST_F(RFIDControlTest, ANewControlOffersOnePinAndItsCodeBeforeTheTarget) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    // The start-up code is there before the device file is given.
    EXPECT_TRUE(c.HasInitialisation());
    // The code is handed out with its placeholder still in it; the name is filled in by a later
    // MacroCodeOverride.
    EXPECT_NE(c.InitialisationCode().find(L"%a_Setup();"), std::wstring::npos);
    EXPECT_EQ(c.PinCount(), 1);
    SetTarget(c, DeviceFile(dir, 8, false));
    // Without an instance the number is simply left off; the full list below gives RFID_1.
    EXPECT_EQ(c.MacroCodeOverride(L"%a"), L"RFID_");
    SetInstance(c, 1);
    EXPECT_EQ(c.Description(), L"RFID reader");
    EXPECT_EQ(c.ComponentVersion(), 1280);
    // %b is the default hardware channel 1. Each unconnected pin gives bit -1 and port 0, and %x
    // and %y are fillers without a DORN target. %j, %k and %A are not replaced and must come
    // through as they are.
    EXPECT_EQ(c.MacroCodeOverride(kAll), L"RFID_1|1|-1|0|-1|0|-1|0|0|%j|%k|dummy|dummy|%A");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RFIDControlTest, TheSoftwareModeSetsThePinsAndTheChannelAlike) {
    struct Case {
        std::int16_t software, channel;
        LONG pins;
        const wchar_t* b;
    };
    // Any value but 0 means software mode, including -1, the Visual Basic True: three pins, and
    // channel 0 whatever is stored. In hardware mode the one pin remains and the channel passes
    // through unchecked, even 7.
    const Case cases[] = {{1, 2, 3, L"0"}, {2, 2, 3, L"0"}, {-1, 2, 3, L"0"}, {0, 0, 1, L"0"}, {0, 7, 1, L"7"}};
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Placed();
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), L"prop_bSW", k.software);
        Put(o.Get(), L"prop_iHW_Channel", k.channel);
        EXPECT_EQ(c.PinCount(), k.pins) << k.software;
        EXPECT_EQ(c.MacroCodeOverride(L"%b"), k.b) << k.software;
    }
}

TEST_F(RFIDControlTest, PinsPortWidthAndTheDornTargetMakeThePlaceholders) {
    struct Case {
        int bits;
        bool dorn;
        LONG port0;
        std::wstring text, expected;
    };
    // The line break before #error is needed, since a directive must start its own line and the
    // placeholder may stand in the middle of one.
    const std::wstring error = L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n";
    // Pin 1 is on port 1, bit 5: b5 at 8 bits, but 8 + 5 = 13 on port a at 16. Pin 0 on port 2,
    // bit 2 gives 2 × 8 + 2 = 18 at 32 bits. Pin 2 is never connected and shows -1, or -9 at the
    // wider widths. For DORN the port is split by 256, so 259 becomes 1 and 3, and 5 becomes 0 and
    // 5.
    const Case cases[] = {
        {8, false, -1, L"%d%c %f%e", L"b5 0-1"},
        {16, false, -1, L"%d%c %f%e", L"a13 0-9"},
        {32, false, 2, L"%h%g %e", L"a18 -9"},
        {8, true, 259, L"%x|%y", L"1|3"},
        {8, true, 5, L"%x|%y", L"0|5"},
        {8, true, -1, L"%x|%y", error + L"|dummy"},
        {8, false, 259, L"%x|%y", L"dummy|dummy"},
    };
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Placed(k.bits, k.dorn);
        IQuorvaneComponentV5Ptr c(o.Get());
        c.PutPort(1, 1);
        c.PutBit(1, 5);
        // A port0 of -1 leaves pin 0 untouched, which is the unconnected state the #error row
        // needs.
        if (k.port0 != -1) {
            c.PutPort(0, k.port0);
            c.PutBit(0, 2);
        }
        EXPECT_EQ(c.MacroCodeOverride(k.text), k.expected) << k.bits << " " << k.port0;
    }
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"prop_iProtocol", 5);
    // The same placeholder twice shows that every occurrence is replaced, not just the first.
    EXPECT_EQ(c.MacroCodeOverride(L"%i%i"), L"55");
    // Before the device file the port width is 0: the pass fails, the text unchanged.
    plat::ComPtr<IUnknown> fresh = Create();
    IQuorvaneComponentV5Ptr f(fresh.Get());
    // The interface is called directly to see the result code and the string together. %a stands
    // before the failing %c, so a half-replaced text would show up.
    BSTR text = plat::ToBstr(L"%a %c");
    EXPECT_TRUE(FAILED(f.Get()->MacroCodeOverride(&text)));
    EXPECT_EQ(plat::FromBstr(text), L"%a %c");
    // The string still belongs to the caller after the failed call.
    SysFreeString(text);
}

// The bag keeps every pin of the code file and the three settings; loading prop_bSW sets the
// pin count. The connection check looks at the pins offered.
TEST_F(RFIDControlTest, TheBagAndTheConnectionCheck) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.PutPort(0, 1);
    c.PutBit(0, 2);
    EXPECT_TRUE(c.ConnectedOK());
    // No pin has changed; software mode now offers pins 1 and 2 as well, and they are unconnected.
    Put(o.Get(), L"prop_bSW", 1);
    EXPECT_FALSE(c.ConnectedOK());
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    // Names and order are both compared, so a key added or moved in the saving code fails here.
    EXPECT_EQ(log.keys, (std::vector<std::wstring>{L"Port0", L"Bit0", L"Port1", L"Bit1", L"Port2", L"Bit2",
                                                   L"prop_iProtocol", L"prop_bSW", L"prop_iHW_Channel"}));
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    // This control has no device file, so the count of 3 can come only from the loaded prop_bSW.
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    EXPECT_EQ(l.PinCount(), 3);
    EXPECT_EQ(l.GetPort(0), 1);
    // Loading an empty bag does not keep the earlier values: software mode goes back to off and
    // the channel to 1.
    Control(loaded.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    EXPECT_EQ(l.PinCount(), 1);
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(loaded.Get()).Get(), L"prop_iHW_Channel"), 1);
}

TEST_F(RFIDControlTest, TheCodeBuildsAndAnUnconnectedDornPinStopsTheCompile) {
    for (const std::int16_t software : {0, 1}) {
        plat::ComPtr<IUnknown> o = Placed();
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), L"prop_bSW", software);
        Put(o.Get(), L"prop_iProtocol", 4);
        // All three pins are connected in both modes, although hardware mode offers just the
        // first.
        for (LONG i = 0; i < 3; ++i) {
            c.PutPort(i, 3);
            c.PutBit(i, 2 + i);
        }
        const std::string source = "#pragma GCC diagnostic ignored \"-Wunused-function\"\n" + avrrun::IncludeLines() +
                                   controlcode::ComponentProgram(c, L"RFID1");
        std::string log;
        EXPECT_TRUE(avrrun::CompileOnly(source, log)) << software << "\n" << log;
    }
    // Pin 0 is left unconnected on a DORN target, so the #error text lands in the C code.
    plat::ComPtr<IUnknown> o = Placed(8, true);
    IQuorvaneComponentV5Ptr c(o.Get());
    std::string log;
    EXPECT_FALSE(avrrun::CompileOnly(avrrun::IncludeLines() + controlcode::ComponentProgram(c, L"RFID1"), log));
    // A failed compile alone could have another cause; the message in the log ties it to the
    // substitution.
    EXPECT_NE(log.find("Error: DORN System substitution problem"), std::string::npos) << log;
}

}  // namespace
