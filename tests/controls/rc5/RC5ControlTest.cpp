// The RC-5 infrared control: its three pins named after the options, its timer and carrier
// values from the clock, its placeholders, its bag and its C built for the chip.
#include "cgen/AvrRun.h"
#include "controls/harness/ControlCode.h"
#include "controls/rc5/RC5Texts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

// Most tests let Placed build a control with device file, clock, instance 1 and options, then
// expand placeholders with MacroCodeOverride and compare the text. Expanding is not a pure read:
// the control keeps timings it worked out, so the order of option changes and expansions matters.
// Program joins the control's C and its initialisation into one source, which is compiled but not
// run. The list here runs one letter past the control's last placeholder, so %v has to stay as it
// is.
const wchar_t* const kAll = L"%a|%b|%c|%d|%e|%f|%g|%h|%i|%j|%k|%l|%m|%n|%o|%p|%q|%r|%s|%t|%u|%v";

class RC5ControlTest : public controltest::ControlFixture {
protected:
    RC5ControlTest() : ControlFixture(L"QV5_AVR_RC5.so", rc5::kClsidRC5) {}

    // Sets the target before the options and leaves prop_iPinsUsed alone, so the control still
    // offers one pin; tests needing more set it themselves.
    plat::ComPtr<IUnknown> Placed(LONG clock, std::int16_t rx = 0, std::int16_t tx = 0, std::int16_t modulation = 0) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, DeviceFile(dir, 8, false), clock);
        SetInstance(c, 1);
        Put(o.Get(), L"prop_iRXopt", rx);
        Put(o.Get(), L"prop_iTXopt", tx);
        Put(o.Get(), L"prop_iModulation", modulation);
        return o;
    }
    static void Put(IUnknown* o, const wchar_t* name, std::int16_t v) {
        vb::PutIntegerProperty(Dispatch(o).Get(), name, v);
    }
    static std::string Program(IQuorvaneComponentV5Ptr& c) {
        return "#pragma GCC diagnostic ignored \"-Wunused-function\"\n" + avrrun::IncludeLines() +
               controlcode::ComponentProgram(c, L"RC51") + "void RC51_Start(void)\n{\n" +
               plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) + "}\n";
    }

    qvtest::TempDir dir;
};

TEST_F(RC5ControlTest, ANewControlAtClockZero) {
    plat::ComPtr<IUnknown> o = Placed(0);
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.Description(), L"RC-5 infrared");
    EXPECT_EQ(c.ComponentVersion(), 5 * 256 + 1);
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.PinName(0), L"PWM");
    // Names are given for all three pin records, even those beyond PinCount; index 3 is past the
    // table and gives an empty name.
    EXPECT_EQ(c.PinName(2), L"PWM");
    EXPECT_EQ(c.PinName(3), L"");
    EXPECT_EQ(c.SamePortAsID(1), -1);
    // Clock 0 must not fail: the timings and carrier values read 0. %f reads 7 when neither
    // receiver nor transmitter is enabled.
    EXPECT_EQ(c.MacroCodeOverride(kAll), L"RC5_1|0|0|0|0|7|a|0|a|0|a|0|0|0|0|1|0|0|0|0|0|%v");
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_RC5.c"));
    c.PutQvdFilename(DeviceFile(dir, 8, true));
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_RC5.c"));
    EXPECT_TRUE(boxes.empty());
}

// %f prescale, %e preload, %q %r %s timings, %m %n %o carrier.
TEST_F(RC5ControlTest, TimerAndCarrierValuesFollowTheClock) {
    struct Case {
        LONG clock;
        std::int16_t rx, tx, modulation;
        const wchar_t* expected;
    };
    // %m is the clock over 36000 * 4 * 2^%o, rounded: 20 MHz gives 138.9, so 139, and at 150 MHz
    // 1041.7 is halved to 521 with %o at 1. %n is half of %m with ties going to the even number:
    // 69.5 becomes 70, but 208.5 becomes 208. The second and third rows show that receiver 2 and
    // transmitter 2 share the same timer values.
    const Case cases[] = {
        {20000000, 2, 0, 0, L"1|116|3|23|11|139|70|0"},  {8000000, 2, 0, 0, L"0|144|3|23|11|56|28|0"},
        {8000000, 0, 2, 1, L"0|144|3|23|11|56|28|0"},    {8000000, 3, 1, 0, L"5|185|199|255|227|56|28|0"},
        {60000000, 3, 0, 0, L"3|0|0|255|127|417|208|0"}, {150000000, 0, 0, 0, L"7|0|0|0|0|521|260|1"},
        {2147483647, 0, 0, 0, L"7|0|0|0|0|932|466|4"},
    };
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Placed(k.clock, k.rx, k.tx, k.modulation);
        IQuorvaneComponentV5Ptr c(o.Get());
        EXPECT_EQ(c.MacroCodeOverride(L"%f|%e|%q|%r|%s|%m|%n|%o"), k.expected) << k.clock << " " << k.rx;
    }
    // Options set to Disable keep the last timings of the instance; a new one has none.
    plat::ComPtr<IUnknown> o = Placed(20000000, 2);
    IQuorvaneComponentV5Ptr c(o.Get());
    c.PutPort(0, 1);
    c.PutBit(0, 0);
    // The result is dropped on purpose: this expansion makes the control work out the timings it
    // is then expected to keep.
    c.MacroCodeOverride(L"%e");
    Put(o.Get(), L"prop_iRXopt", 0);
    // %f and %e fall back to 7 and 0, while %q, %r and %s still hold the values from the 20 MHz
    // expansion.
    EXPECT_EQ(c.MacroCodeOverride(L"%f|%e|%q|%r|%s"), L"7|0|3|23|11");
}

// The pins in use take the records from 0 (receiver, transmitter, modulation output); an
// unconnected pin in use stops the compile with its #error line.
TEST_F(RC5ControlTest, PinsFollowTheOptions) {
    struct Case {
        std::int16_t rx, tx, modulation, used;
        std::vector<std::wstring> names;
        std::wstring expected;  // %g%h %i%j %k%l
    };
    // Without a receiver the transmitter moves down to record 0: in the second row TX is b0 and
    // PWM b1, while the receiver's %g%h read a0. A function that has no pin reads a0 as well.
    const Case cases[] = {
        {2, 1, 0, 3, {L"RX", L"TX", L"PWM"}, L"b0 b1 b2"},   {0, 1, 0, 2, {L"TX", L"PWM", L"PWM"}, L"a0 b0 b1"},
        {2, 0, 0, 2, {L"RX", L"PWM", L"PWM"}, L"b0 a0 a0"},  {0, 2, 1, 1, {L"TX", L"PWM", L"PWM"}, L"a0 b0 a0"},
        {0, 0, 0, 1, {L"PWM", L"PWM", L"PWM"}, L"a0 a0 a0"},
    };
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Placed(8000000, k.rx, k.tx, k.modulation);
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), L"prop_iPinsUsed", k.used);
        EXPECT_EQ(c.PinCount(), k.used);
        for (LONG i = 0; i < 3; ++i) EXPECT_EQ(c.PinName(i), k.names[static_cast<size_t>(i)]) << k.rx << k.tx << i;
        // Pin i goes to port 1 (letter b), bit i, so the bit in the result tells which record a
        // function took.
        for (LONG i = 0; i < k.used; ++i) {
            c.PutPort(i, 1);
            c.PutBit(i, i);
        }
        EXPECT_EQ(c.MacroCodeOverride(L"%g%h %i%j %k%l"), k.expected) << k.rx << k.tx;
    }
    plat::ComPtr<IUnknown> o = Placed(8000000, 0, 1, 0);
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"prop_iPinsUsed", 2);
    c.PutPort(1, 1);
    c.PutBit(1, 1);
    // The message is set between line breaks because a preprocessor directive must stand on its
    // own line, even when the placeholder sits in the middle of one.
    EXPECT_EQ(c.MacroCodeOverride(L"%i|%j"), L"a\r\n#error \"Error: RC-5 TX port must be connected\"\r\n|0");
    std::string log;
    EXPECT_FALSE(avrrun::CompileOnly(Program(c), log));
    EXPECT_NE(log.find("Error: RC-5 TX port must be connected"), std::string::npos) << log;
    // More pins than the table holds are three.
    Put(o.Get(), L"prop_iPinsUsed", 5);
    EXPECT_EQ(c.PinCount(), 3);
    // Before the device file a used pin's port cannot be made.
    plat::ComPtr<IUnknown> fresh = Create();
    IQuorvaneComponentV5Ptr f(fresh.Get());
    Put(fresh.Get(), L"prop_iRXopt", 2);
    f.PutPort(0, 1);
    f.PutBit(0, 1);
    // The raw interface is called so that the HRESULT itself can be checked. The string is passed
    // by address and may be replaced; after the failure it must still hold the unexpanded text,
    // and the test frees it.
    BSTR text = plat::ToBstr(L"%a %g");
    EXPECT_EQ(f.Get()->MacroCodeOverride(&text), CTL_E_DIVISIONBYZERO);
    EXPECT_EQ(plat::FromBstr(text), L"%a %g");
    SysFreeString(text);
}

TEST_F(RC5ControlTest, AddressConnectionsAndTheBag) {
    plat::ComPtr<IUnknown> o = Placed(8000000);
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"prop_iAddrSel", 5);
    EXPECT_EQ(c.MacroCodeOverride(L"%u"), L"5");
    Put(o.Get(), L"prop_iAddrSel", 133);
    EXPECT_EQ(c.MacroCodeOverride(L"%u"), L"133");
    // The connection check looks at the pins offered.
    Put(o.Get(), L"prop_iPinsUsed", 2);
    // With two pins offered, connecting the first alone is not enough.
    c.PutPort(0, 1);
    c.PutBit(0, 0);
    EXPECT_FALSE(c.ConnectedOK());
    c.PutPort(1, 1);
    c.PutBit(1, 1);
    EXPECT_TRUE(c.ConnectedOK());
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    // All three pin records are saved although two pins are offered, and the key order is part of
    // the check.
    EXPECT_EQ(log.keys,
              (std::vector<std::wstring>{L"Port0", L"Bit0", L"Port1", L"Bit1", L"Port2", L"Bit2", L"prop_iTXopt",
                                         L"prop_iRXopt", L"prop_iModulation", L"prop_bSigInvert", L"prop_iPinsUsed",
                                         L"prop_iAddrSel", L"prop_iPWMchannel"}));
    Put(o.Get(), L"prop_iRXopt", 3);
    Put(o.Get(), L"prop_iTXopt", 1);
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"prop_bSigInvert", true);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    EXPECT_EQ(l.PinCount(), 2);
    EXPECT_EQ(l.PinName(0), L"RX");
    EXPECT_EQ(l.PinName(1), L"TX");
    EXPECT_EQ(l.GetBit(1), 1);
    // Clock and device file are not among the saved keys, so a loaded control needs its target set
    // before it can expand placeholders.
    SetTarget(l, DeviceFile(dir, 8, false), 8000000);
    // Receiver 3, transmitter 1 and the inverted signal as 1 run together to 311; the address
    // selection 133 follows.
    EXPECT_EQ(l.MacroCodeOverride(L"%b%c%t %u"), L"311 133");
    // A bag without the pin count offers three pins.
    Control(loaded.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    // The empty bag is loaded over a control that already held two pins named RX and TX, so old
    // settings must give way.
    EXPECT_EQ(l.PinCount(), 3);
    EXPECT_EQ(l.PinName(2), L"");
    EXPECT_EQ(l.PinName(0), L"PWM");
}

// The C builds for the option sets the page allows, at 8 and 20 MHz.
TEST_F(RC5ControlTest, TheCodeBuildsForEachOptionSet) {
    struct Case {
        std::int16_t rx, tx, modulation, channel, used;
    };
    // The last column matches the pins each set needs: receiver and transmitter 2 with modulation
    // 1 use two, and adding the PWM output makes three.
    const Case cases[] = {{2, 1, 0, 1, 3}, {3, 1, 2, 1, 3}, {0, 2, 1, 2, 1},
                          {2, 2, 1, 1, 2}, {1, 0, 0, 1, 1}, {0, 0, 0, 1, 1}};
    for (const LONG clock : {8000000, 20000000})
        for (const Case& k : cases) {
            plat::ComPtr<IUnknown> o = Placed(clock, k.rx, k.tx, k.modulation);
            IQuorvaneComponentV5Ptr c(o.Get());
            Put(o.Get(), L"prop_iPWMchannel", k.channel);
            Put(o.Get(), L"prop_iPinsUsed", k.used);
            Put(o.Get(), L"prop_iAddrSel", 133);
            // All three records are connected, whatever the number in use, so the #error line for
            // an unconnected pin cannot stop the build.
            for (LONG i = 0; i < 3; ++i) {
                c.PutPort(i, 3);
                c.PutBit(i, 2 + i);
            }
            std::string log;
            EXPECT_TRUE(avrrun::CompileOnly(Program(c), log)) << clock << " " << k.rx << k.tx << k.modulation << "\n"
                                                              << log;
        }
}

}  // namespace
