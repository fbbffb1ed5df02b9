// The GPS receiver control: its pin count from the software mode and the target, its
// placeholders, its four reading macros in a run, its bag and its C built for the chip.
#include "cgen/AvrRun.h"
#include "controls/gps/GPSTexts.h"
#include "controls/harness/ChipRun.h"
#include "controls/harness/ControlCode.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

// Drives the GPS receiver control through its COM wrapper: create it, hand over a device file, set
// properties and pins, then check what the percent placeholders turn into. The later tests compile
// the C that comes out of this, or run it on a simulated chip with sentences fed into its UART.
// Placed supplies a control whose target and instance number are already set, because substitution
// fails without a target. Message boxes the control raises collect in boxes, so an empty list
// means it reported nothing. Tests that need the HRESULT itself call the raw interface instead of
// the wrapper.
const wchar_t* const kAll = L"%a|%b|%c|%d|%e|%f|%g|%h|%i|%j|%k|%l|%m|%n|%o|%p|%q|%r|%s|%t|%u|%v|%w|%x|%y";

class GPSControlTest : public controltest::ControlFixture {
protected:
    GPSControlTest() : ControlFixture(L"QV5_AVR_GPS.so", gps::kClsidGPS) {}

    // Hands over the target first and then instance number 1, which is what makes %a read GPS_1.
    // The wrapper is local, so the returned pointer is what keeps the control alive for the
    // caller.
    plat::ComPtr<IUnknown> Placed(int bits = 8, bool dorn = false) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, DeviceFile(dir, bits, dorn));
        SetInstance(c, 1);
        return o;
    }
    static void Put(IUnknown* o, const wchar_t* name, std::int16_t v) {
        vb::PutIntegerProperty(Dispatch(o).Get(), name, v);
    }
    static std::wstring Built(IQuorvaneComponentV5Ptr& c, std::string& log, bool& ok) {
        const std::string source = "#pragma GCC diagnostic ignored \"-Wunused-function\"\n" + avrrun::IncludeLines() +
                                   controlcode::ComponentProgram(c, L"GPS1") + "void GPS1_Start(void)\n{\n" +
                                   plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) + "}\n";
        ok = avrrun::CompileOnly(source, log);
        return plat::FromUtf8(source);
    }

    // Holds the device files the controls are pointed at, so it has to last as long as the test
    // that uses them.
    qvtest::TempDir dir;
};

TEST_F(GPSControlTest, ANewControlIsOnAHardwareUartWithNoPins) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.Description(), L"GPS receiver");
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.PinCount(), 0);
    EXPECT_EQ(c.PinName(0), L"TX");
    EXPECT_EQ(c.PinName(1), L"RX");
    // Latitude, longitude and time (%j, %k, %l) start on and the other field flags off. An
    // unconnected pin gives bit -1 and port 0. %v and %w are not placeholders of this control and
    // stay as typed, while %x and %y give dummy away from a DORN target.
    EXPECT_EQ(c.MacroCodeOverride(kAll), L"GPS_1|1|-1|0|-1|0|9600|0|80|1|1|1|0|0|0|0|0|0|0|0|0|%v|%w|dummy|dummy");
    // A placeholder is replaced at each place it occurs, not just the first.
    EXPECT_EQ(c.MacroCodeOverride(L"%a%a"), L"GPS_1GPS_1");
    // No pin is offered on a hardware UART: nothing is left to connect.
    EXPECT_TRUE(c.ConnectedOK());
    // Software mode brings in two pins that have no port yet, so the same control now counts as
    // unconnected.
    vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"prop_bSW", 1);
    EXPECT_FALSE(c.ConnectedOK());
    vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"prop_bSW", 0);
    EXPECT_EQ(vb::GetStringProperty(Dispatch(o.Get()).Get(), L"QvdFile"), plat::FromUtf8((dir / "chip.qvd").string()));
    EXPECT_TRUE(boxes.empty());
}

// One test for software mode: the pin count and the channel's placeholder agree for any
// non-zero prop_bSW.
TEST_F(GPSControlTest, TheSoftwareModeSetsThePinsAndTheChannelAlike) {
    struct Case {
        std::int16_t software, channel;
        LONG pins;
        const wchar_t* b;
    };
    // The channel only shows in hardware mode: {-1, 3} gives two pins and %b 0, while {0, 3} gives
    // no pins and %b 3.
    const Case cases[] = {{1, 1, 2, L"0"}, {2, 1, 2, L"0"}, {-1, 3, 2, L"0"}, {0, 3, 0, L"3"}, {0, 7, 0, L"7"}};
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Placed();
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), L"prop_bSW", k.software);
        Put(o.Get(), L"prop_iHW_Channel", k.channel);
        EXPECT_EQ(c.PinCount(), k.pins) << k.software;
        EXPECT_EQ(c.MacroCodeOverride(L"%b"), k.b) << k.software;
    }
}

TEST_F(GPSControlTest, RatesFlagsAndPinsMakeThePlaceholders) {
    struct Case {
        int bits;
        const wchar_t* property;
        LONG value;
        const wchar_t* text;
        const wchar_t* expected;
    };
    // A rate index outside the list, such as 4 or -1, falls back to 9600. The flags differ in what
    // counts as on: echo needs -1 and reads 0 for 1, whereas the field flags need 1 and read 0 for
    // -1. With 16-bit ports an unconnected pin's %c is -9 rather than -1.
    const Case cases[] = {
        {8, L"BaudSelect", 0, L"%g", L"4800"},         {8, L"BaudSelect", 2, L"%g", L"19200"},
        {8, L"BaudSelect", 3, L"%g", L"38400"},        {8, L"BaudSelect", 4, L"%g", L"9600"},
        {8, L"BaudSelect", -1, L"%g", L"9600"},        {8, L"prop_EchoEnable", 1, L"%h", L"0"},
        {8, L"prop_EchoEnable", -1, L"%h", L"1"},      {8, L"prop_en_lat", -1, L"%j", L"0"},
        {8, L"prop_en_vdop", 1, L"%u|%t", L"1|0"},     {8, L"prop_buffersize", 120, L"%i", L"120"},
        {16, L"prop_buffer_ov", 1, L"%q|%c", L"1|-9"},
    };
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Placed(k.bits);
        IQuorvaneComponentV5Ptr c(o.Get());
        // BaudSelect is a Long property and the others are 16-bit integers, so the value is
        // written through the matching setter.
        if (std::wstring(k.property) == L"BaudSelect")
            vb::PutLongProperty(Dispatch(o.Get()).Get(), k.property, k.value);
        else
            Put(o.Get(), k.property, static_cast<std::int16_t>(k.value));
        EXPECT_EQ(c.MacroCodeOverride(k.text), k.expected) << k.property << " " << k.value;
    }
    // Port 1, bit 3 is b3 on 8-bit ports. On 16-bit ports, ports 0 and 1 are the two halves of
    // port a, so the bit becomes 8 + 3 = 11.
    for (const int bits : {8, 16}) {
        plat::ComPtr<IUnknown> o = Placed(bits);
        IQuorvaneComponentV5Ptr c(o.Get());
        c.PutPort(0, 1);
        c.PutBit(0, 3);
        EXPECT_EQ(c.MacroCodeOverride(L"%d%c"), bits == 8 ? L"b3" : L"a11");
    }
    // Before the device file the port width is 0: the pass fails, the text unchanged.
    plat::ComPtr<IUnknown> fresh = Create();
    IQuorvaneComponentV5Ptr f(fresh.Get());
    BSTR text = plat::ToBstr(L"%a %c");
    // The text is passed in and out, so the raw call shows both the error and what is left in the
    // buffer. Even %a, which needs no port width, stays: a failed pass leaves nothing half
    // replaced.
    EXPECT_TRUE(FAILED(f.Get()->MacroCodeOverride(&text)));
    EXPECT_EQ(plat::FromBstr(text), L"%a %c");
    SysFreeString(text);
}

// Each field flag alone on turns only its own placeholder to "1".
TEST_F(GPSControlTest, EachFieldFlagTurnsOnItsOwnPlaceholderOnly) {
    const std::pair<const wchar_t*, const wchar_t*> flags[] = {
        {L"prop_en_lat", L"%j"}, {L"prop_en_lon", L"%k"}, {L"prop_en_time", L"%l"}, {L"prop_en_date", L"%m"},
        {L"prop_en_spd", L"%n"}, {L"prop_en_alt", L"%o"}, {L"prop_en_cnt", L"%p"},  {L"prop_buffer_ov", L"%q"},
        {L"prop_en_cog", L"%r"}, {L"prop_en_dop", L"%s"}, {L"prop_en_hdop", L"%t"}, {L"prop_en_vdop", L"%u"}};
    // Joined in table order, the placeholders let one call return twelve digits, one for each
    // flag.
    std::wstring all;
    for (const auto& [name, placeholder] : flags) all += placeholder;
    for (const auto& [on, onPlaceholder] : flags) {
        plat::ComPtr<IUnknown> o = Placed(8);
        IQuorvaneComponentV5Ptr c(o.Get());
        std::wstring expected;
        for (const auto& [name, placeholder] : flags) {
            // Off flags are written too, because latitude, longitude and time start on. Comparing
            // pointers is enough, as both names come from the same table. With prop_en_lon on, the
            // expected text is 010000000000.
            Put(o.Get(), name, name == on ? 1 : 0);
            expected += name == on ? L"1" : L"0";
        }
        EXPECT_EQ(c.MacroCodeOverride(all), expected) << plat::ToUtf8(on);
    }
}

// A DORN target offers the module's one pin; handing over an ordinary chip again gives the
// mode's pins back.
TEST_F(GPSControlTest, ADornTargetOffersOnePinUntilTheTargetChanges) {
    plat::ComPtr<IUnknown> o = Placed(8, true);
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_GPS_MS.c"));
    EXPECT_EQ(c.PinCount(), 1);
    // Until the pin is connected, %x carries an #error line into the C, so the program cannot be
    // built by mistake.
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y"), L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n|dummy");
    // A module's wide port holds two numbers: 258 = 1 * 256 + 2, so %x gives 1 and %y gives 2.
    c.PutPort(0, 258);
    c.PutBit(0, 0);
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y"), L"1|2");
    // The mode does not change the pin count while the target is DORN, but it is remembered: the
    // ordinary chip handed over next gets the two software pins.
    Put(o.Get(), L"prop_bSW", 1);
    EXPECT_EQ(c.PinCount(), 1);
    c.PutQvdFilename(DeviceFile(dir, 8, false));
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_GPS.c"));
    Put(o.Get(), L"prop_bSW", 0);
    // The same round trip in hardware mode must end with no pins, not with the module's one.
    c.PutQvdFilename(DeviceFile(dir, 8, true));
    c.PutQvdFilename(DeviceFile(dir, 8, false));
    EXPECT_EQ(c.PinCount(), 0);
}

TEST_F(GPSControlTest, TheFourReadingMacrosAnswerZeroInARun) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    ASSERT_EQ(c.MacroNames().size(), 10u);
    // Only ids 4 to 7 answer in a run. Their neighbours 3 and 8, called below, each raise a
    // message box instead, in the order of the calls.
    for (LONG id = 4; id <= 7; ++id) {
        const IQuorvaneComponentV5Ptr::MacroCallResult r = c.SimMacroCall2(id, {});
        EXPECT_EQ(r.value.Type(), VT_R4) << id;
        EXPECT_EQ(r.value.fltVal, 0.0f) << id;
    }
    EXPECT_TRUE(boxes.empty());
    c.SimMacroCall2(8, {});
    c.SimMacroCall2(3, {});
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Error in <SimMacroCall2>8", L"Error in <SimMacroCall2>3"}));
}

TEST_F(GPSControlTest, TheBagKeepsPinsRateAndSettings) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    // The order counts as well as the names. Both pins are saved although hardware mode offers
    // none.
    const std::vector<std::wstring> keys = {L"Port0",           L"Bit0",
                                            L"Port1",           L"Bit1",
                                            L"BaudSelect",      L"prop_iProtocol",
                                            L"prop_bSW",        L"prop_iHW_Channel",
                                            L"prop_EchoEnable", L"prop_buffersize",
                                            L"prop_en_lat",     L"prop_en_lon",
                                            L"prop_en_time",    L"prop_en_date",
                                            L"prop_en_spd",     L"prop_en_alt",
                                            L"prop_en_cnt",     L"prop_buffer_ov",
                                            L"prop_en_cog",     L"prop_en_dop",
                                            L"prop_en_hdop",    L"prop_en_vdop"};
    EXPECT_EQ(log.keys, keys);
    Put(o.Get(), L"prop_bSW", 1);
    vb::PutLongProperty(Dispatch(o.Get()).Get(), L"BaudSelect", 3);
    c.PutPort(1, 2);
    c.PutBit(1, 0);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    EXPECT_EQ(l.PinCount(), 2);
    EXPECT_EQ(l.GetPort(1), 2);
    EXPECT_EQ(vb::GetLongProperty(Dispatch(loaded.Get()).Get(), L"BaudSelect"), 3);
    // Loading an empty bag resets the control instead of keeping what it had: the pins go from 2
    // to 0 and the rate index from 3 to 1.
    Control(loaded.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    EXPECT_EQ(l.PinCount(), 0);
    EXPECT_EQ(vb::GetLongProperty(Dispatch(loaded.Get()).Get(), L"BaudSelect"), 1);
}

// The C builds on the chip's USART and as a software UART on PORTD; on a DORN target with the
// module's pin unconnected the compile stops at the #error with its text.
TEST_F(GPSControlTest, TheCodeBuildsAndAnUnconnectedDornPinStopsTheCompile) {
    for (const std::int16_t software : {0, 1}) {
        plat::ComPtr<IUnknown> o = Placed();
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), L"prop_bSW", software);
        // Echo counts as on only for -1, so this value brings the echo code into the build.
        Put(o.Get(), L"prop_EchoEnable", -1);
        c.PutPort(0, 3);
        c.PutBit(0, 3);
        c.PutPort(1, 3);
        c.PutBit(1, 2);
        std::string log;
        bool ok = false;
        Built(c, log, ok);
        EXPECT_TRUE(ok) << software << "\n" << log;
    }
    plat::ComPtr<IUnknown> o = Placed(8, true);
    IQuorvaneComponentV5Ptr c(o.Get());
    std::string log;
    // Starts as the opposite of the expected result, so the check below cannot pass on a value
    // that was never written.
    bool ok = true;
    Built(c, log, ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("Error: DORN System substitution problem"), std::string::npos) << log;
}

// On the chip, a sentence fed into the USART sets what the read macros give: signed numbers
// (an altitude below the sea, a southern and western position) keep their sign.
TEST_F(GPSControlTest, TheChipReadsTheFieldsOfTheSentencesWithTheirSigns) {
    // Positions arrive as degrees and minutes: 4807.038 is 48 + 7.038 / 60 = 48.1173, and 3351.000
    // with S is -(33 + 51 / 60) = -33.85. The altitude -0.25 has a whole part of zero, which
    // cannot carry the minus sign by itself.
    const struct {
        const char* sentence;
        float altitude, latitude, longitude;
    } cases[] = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", 545.4f, 48.1173f, 11.5167f},
        {"$GPGGA,123519,3351.000,S,15112.000,W,1,08,0.9,-10.5,M,46.9,M,,*47", -10.5f, -33.85f, -151.2f},
        {"$GPGGA,000001,0000.000,N,00000.000,E,1,03,0.9,-0.25,M,0.0,M,,*47", -0.25f, 0.0f, 0.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sentence);
        plat::ComPtr<IUnknown> o = Placed();
        IQuorvaneComponentV5Ptr c(o.Get());
        for (const wchar_t* flag : {L"prop_en_lat", L"prop_en_lon", L"prop_en_alt"}) Put(o.Get(), flag, 1);
        ASSERT_EQ(c.MacroCodeOverride(L"%j%k%o"), L"111");
        controlcode::ChipRun run;
        // The results go to volatile globals so that the compiler keeps the stores and the harness
        // can read them by name after the run.
        run.Declare("volatile KT_FLOAT altitude, latitude, longitude;\nvolatile KT_UINT8 updated;");
        run.AddComponent(c, L"GPS1");
        run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) +
                 "\tupdated = QVD_GPS1_Update();\n\taltitude = QVD_GPS1_GetAltitude();\n"
                 "\tlatitude = QVD_GPS1_GetLatitude();\n\tlongitude = QVD_GPS1_GetLongitude();\n");
        // Sending starts after a delay, which leaves the start-up code time to set up the UART.
        // The speed matches the control's default rate of 9600.
        run.UartSend(std::string(k.sentence) + "\r\n", run.Cycles(1000), 9600);
        ASSERT_TRUE(run.Run()) << run.Log();
        EXPECT_EQ(run.Unsigned("updated", 1), 1u);
        EXPECT_NEAR(run.Float("altitude"), k.altitude, 1e-4);
        EXPECT_NEAR(run.Float("latitude"), k.latitude, 1e-4);
        EXPECT_NEAR(run.Float("longitude"), k.longitude, 1e-4);
    }
}

// The standard example sentences: GGA gives the time (field 1), the fix (6) and the satellites
// in use (7); RMC the speed over ground in knots (7) and the date (9).
TEST_F(GPSControlTest, TheChipReadsTimeFixSatellitesSpeedAndDate) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    for (const wchar_t* flag : {L"prop_en_time", L"prop_en_cnt", L"prop_en_spd", L"prop_en_date"})
        Put(o.Get(), flag, 1);
    controlcode::ChipRun run;
    run.Declare(
        "volatile KT_UINT32 time, date;\nvolatile KT_FLOAT speed;\nvolatile KT_UINT8 fix, satellites, "
        "updated[2];");
    run.AddComponent(c, L"GPS1");
    // Each Update call takes one sentence, so two are needed before the getters. The values from
    // the first sentence must survive the second.
    run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) +
             "\tupdated[0] = QVD_GPS1_Update();\n\tupdated[1] = QVD_GPS1_Update();\n\ttime = QVD_GPS1_GetTime();\n"
             "\tfix = QVD_GPS1_GetFix();\n\tsatellites = QVD_GPS1_GetSatellites();\n"
             "\tspeed = QVD_GPS1_GetSpeed();\n\tdate = QVD_GPS1_GetDate();\n");
    run.UartSend(
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n",
        run.Cycles(1000), 9600);
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.Bytes("updated"), (std::vector<std::uint8_t>{1, 1}));
    // The time is the sentence's six digits as one number, so it needs 32 bits, and so does the
    // date.
    EXPECT_EQ(run.Unsigned("time", 4), 123519u);
    EXPECT_EQ(run.Unsigned("fix", 1), 1u);
    EXPECT_EQ(run.Unsigned("satellites", 1), 8u);
    EXPECT_NEAR(run.Float("speed"), 22.4f, 1e-4);
    EXPECT_EQ(run.Unsigned("date", 4), 230394u);
}

}  // namespace

namespace {

// Texts are searched with 16-bit positions: a placeholder starting at character 32,767 is
// replaced, one starting after it fails the call with an overflow and leaves the text.
TEST_F(GPSControlTest, APlaceholderBeyondTheSixteenBitPositionsFailsTheCall) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    // After 32,766 filler characters the percent sign is character 32,767, the largest signed
    // 16-bit number. One more filler character below pushes it out of range.
    const std::wstring at = std::wstring(32766, L'x') + L"%a";
    EXPECT_EQ(c.MacroCodeOverride(at).substr(32766), c.MacroCodeOverride(L"%a"));
    const std::wstring after = std::wstring(32767, L'x') + L"%a";
    BSTR text = plat::ToBstr(after);
    EXPECT_EQ(c.Get()->MacroCodeOverride(&text), CTL_E_OVERFLOW);
    EXPECT_EQ(plat::FromBstr(text), after);
    SysFreeString(text);
}

}  // namespace
