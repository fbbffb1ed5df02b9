// The LED array control QV5_AVR_LEDarray.so through its interfaces: its pin table as it grows
// and shrinks, its macros and placeholders, its layout per direction and orientation (drawn
// into bitmaps), its texts, its simulation and its bag; and its C code run in simavr.
#include "common/SubStorage.h"
#include "controls/harness/ControlCode.h"
#include "controls/ledarray/LedArrayTexts.h"
#include "platform/gfx/RecordingDC.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using plat::ComVariant;

// Reaches the array's properties by name through the object's dispatch interface, with the object
// passed in, because the bag test holds several arrays at once. Long and Boolean values have
// separate writers to match the property types. The tests clear the boxes after an expected
// message, so that a later check sees just the new ones.
class LedArrayTest : public controltest::ControlFixture {
protected:
    LedArrayTest() : ControlFixture(L"QV5_AVR_LEDarray.so", ledarray::kClsidLEDarray) {}
    LONG Long(IUnknown* o, const wchar_t* name) { return vb::GetLongProperty(Dispatch(o).Get(), name); }
    void Put(IUnknown* o, const wchar_t* name, LONG v) { vb::PutLongProperty(Dispatch(o).Get(), name, v); }
    void PutFlag(IUnknown* o, const wchar_t* name, bool v) { vb::PutBooleanProperty(Dispatch(o).Get(), name, v); }
    // Holds the device file that the macro test writes for its target.
    qvtest::TempDir dir;
};

// Walks one array through connecting, shrinking and growing. The steps build on each other: the
// ports set before the shrink are what the check after the growth tells apart.
TEST_F(LedArrayTest, ThePinTableGrowsWithPinsOnThePortOfPinZeroAndShrinks) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    ASSERT_EQ(c.PinCount(), 8);
    for (LONG i = 0; i < 8; ++i) {
        EXPECT_EQ(c.PinName(i), L"LED  " + std::to_wstring(i));
        EXPECT_EQ(c.Direction(i), 1);
        // Pin 0 refers to no other pin and answers -1; the others name pin 0 as the one whose port
        // they share.
        EXPECT_EQ(c.SamePortAsID(i), i == 0 ? -1 : 0);
        EXPECT_EQ(c.DesiredBit(i), i);
        // Port and bit are both -1 while a pin is unconnected, and ConnectedOK turns true once the
        // eight pins have both.
        EXPECT_EQ(c.GetPort(i), -1);
        EXPECT_EQ(c.GetBit(i), -1);
    }
    EXPECT_FALSE(c.ConnectedOK());
    // Index 8 is one past the last pin and answers 0 rather than failing.
    EXPECT_EQ(c.DesiredPort(8), 0);
    for (LONG i = 0; i < 8; ++i) {
        c.PutPort(i, 1);
        c.PutBit(i, i);
    }
    EXPECT_TRUE(c.ConnectedOK());
    // LEDNumber is the count less one, so 3 leaves four LEDs on pins 0 to 3.
    Put(o.Get(), L"LEDNumber", 3);
    EXPECT_EQ(c.PinCount(), 4);
    // Pin 0 moves to port 2 while pins 1 to 3 stay on port 1. This difference shows where the pins
    // added next take their port from.
    c.PutPort(0, 2);
    Put(o.Get(), L"LEDNumber", 7);
    ASSERT_EQ(c.PinCount(), 8);
    for (LONG i = 0; i < 8; ++i) {
        // After growing from four to eight, pin 0 has port 2, pins 1 to 3 keep port 1, and the new
        // pins 4 to 7 take port 2 from pin 0. Their bits are -1 although they had bits 4 to 7
        // before the shrink, so a removed pin's connection is not remembered.
        EXPECT_EQ(c.GetPort(i), i == 0 ? 2 : (i < 4 ? 1 : 2)) << i;
        EXPECT_EQ(c.GetBit(i), i < 4 ? i : -1) << i;
    }
    // One to eight LEDs only.
    for (LONG bad : {-1, 8, 9}) {
        // A refused number leaves the old one in place and raises no message, as the last check of
        // the test confirms.
        Put(o.Get(), L"LEDNumber", bad);
        EXPECT_EQ(Long(o.Get(), L"LEDNumber"), 7);
    }
    EXPECT_TRUE(boxes.empty());
}

// Runs the macros on one array whose state carries from step to step: first without a macro table,
// then with four LEDs, then with three LEDs and a target for the placeholders.
TEST_F(LedArrayTest, MacrosPlaceholdersAndTheRedrawFlag) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    // Before the version is set there is no macro table. The parameter list then holds one empty
    // string, and this call and the next leave two messages between them.
    EXPECT_EQ(c.MacroParameters(0), std::vector<std::wstring>{L""});
    c.SimMacroCall(0, {3});
    EXPECT_EQ(boxes, std::vector<std::wstring>(2, L"Error: <MacroArray> has not been initialised"));
    boxes.clear();
    // Fills the macro table, so it has to come before the macro names, parameters and calls below.
    c.PutQuorVaneVersion(0x0502);
    EXPECT_EQ(c.MacroNames(), (std::vector<std::wstring>{L"LEDOn|LED_ON|void", L"LEDOff|LED_OFF|void"}));
    EXPECT_EQ(c.MacroParameters(1), std::vector<std::wstring>{L"WhichLED|WHICH_LED|char"});
    // Index 2 is past the two macros and gives an empty list, unlike the single empty string given
    // before the table exists.
    EXPECT_TRUE(c.MacroParameters(2).empty());
    EXPECT_EQ(c.Description(), L"LEDarray");
    Put(o.Get(), L"LEDNumber", 3);
    // Reading the redraw flag also clears it. This read uses up what the set-up raised, so that
    // the check after the macro call sees that call's own flag.
    Redraw(c);
    auto r = c.SimMacroCall(0, {3});
    EXPECT_EQ(r.cycles, 45);
    EXPECT_EQ(r.AffectedPins(), std::vector<LONG>{3});
    std::vector<bool> pins;
    plat::ReadBoolArray(c.SimReadPins().parray, pins);
    // There is one value per pin: four LEDs, with number 3 lit.
    EXPECT_EQ(pins, (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(Redraw(c));
    EXPECT_FALSE(Redraw(c));
    // LED 9 does not exist among four. The call still costs its 28 cycles and raises the redraw
    // flag, but it reports no affected pin.
    r = c.SimMacroCall(1, {9});
    EXPECT_EQ(r.cycles, 28);
    EXPECT_TRUE(r.AffectedPins().empty());
    EXPECT_TRUE(Redraw(c));
    c.SimMacroCall2(0, {});
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Error in <SimMacroCall2>"});
    boxes.clear();

    SetTarget(c, DeviceFile(dir, 8, false));
    SetInstance(c, 3);
    Put(o.Get(), L"LEDNumber", 2);
    for (LONG i = 0; i < 3; ++i) {
        c.PutPort(i, 0);
        c.PutBit(i, i);
    }
    // %a is the name with instance 3, %b the letter of port 0 and %c the LEDNumber 2. %d to %k are
    // the bits of LEDs 0 to 7: 0, 1 and 2 for the three there are, then 0 for the five there are
    // not.
    EXPECT_EQ(c.MacroCodeOverride(L"%a %b %c %d %e %f %g %h %i %j %k %l"), L"LEDs_3 a 2 0 1 2 0 0 0 0 0 1");
    c.PutPort(0, 1);
    EXPECT_EQ(c.MacroCodeOverride(L"%b%b"), L"bb");
    // Only LED 0's port gives the letter; an unconnected array has none.
    c.PutPort(0, -1);
    EXPECT_EQ(c.MacroCodeOverride(L"%b %d"), L"0 0");
    c.WriteCustomImages(4, L"x.png");
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"id=4  and filename = \r\nx.png"});
    EXPECT_EQ(c.ReadCustomImages(0), L"");
}

// The LED's number as an Integer or a Long argument, its high byte first, lights that LED.
TEST_F(LedArrayTest, TheLedNumberComesAsAByteAnIntegerOrALong) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.PutQuorVaneVersion(0x0502);
    Put(o.Get(), L"LEDNumber", 3);
    // Each case gives the argument bytes and the LED they mean: {0, 2} reads as 0x0002, LED 2, and
    // {0, 0, 0, 3} as LED 3.
    const struct {
        std::vector<BYTE> argument;
        LONG led;
    } cases[] = {{{2}, 2}, {{0, 2}, 2}, {{0, 1}, 1}, {{0, 0, 0, 3}, 3}};
    for (const auto& k : cases) {
        // Switches the four LEDs off first, because a lit LED stays lit between cases and would
        // show up in the next comparison.
        c.SimMacroCall(1, {0});
        c.SimMacroCall(1, {1});
        c.SimMacroCall(1, {2});
        c.SimMacroCall(1, {3});
        const auto r = c.SimMacroCall(0, k.argument);
        EXPECT_EQ(r.AffectedPins(), std::vector<LONG>{k.led}) << k.led;
        std::vector<bool> pins;
        plat::ReadBoolArray(c.SimReadPins().parray, pins);
        std::vector<bool> lit(4, false);
        lit[static_cast<size_t>(k.led)] = true;
        EXPECT_EQ(pins, lit) << k.led;
    }
    // 0x0100 is no LED of four.
    EXPECT_TRUE(c.SimMacroCall(0, {1, 0}).AffectedPins().empty());
    EXPECT_TRUE(boxes.empty());
}

// Builds a new array per case and looks at the centres of its first and last LED, which shows at
// which end LED 0 sits.
TEST_F(LedArrayTest, LayoutPerDirectionAndOrientation) {
    struct Case {
        LONG number, orient, dir, sizeX, sizeY;
        SIZE extent;
        POINT led0, ledLast;  // centres of LED 0 and of the last LED
    };
    // Eight LEDs 24 wide make a row of 192. Direction 0 puts LED 0 at the right, centre 7 * 24 +
    // 12 = 180, and direction 1 at the left, centre 12. Three LEDs 20 high make a column of 60.
    // Direction 0 puts LED 0 at the bottom, centre 2 * 20 + 10 = 50, and direction 1 at the top,
    // centre 10.
    const Case cases[] = {
        {7, 0, 0, 24, 24, {192, 24}, {7 * 24 + 12, 12}, {12, 12}},
        {7, 0, 1, 24, 24, {192, 24}, {12, 12}, {7 * 24 + 12, 12}},
        {2, 1, 0, 24, 20, {24, 60}, {12, 50}, {12, 10}},
        {2, 1, 1, 24, 20, {24, 60}, {12, 10}, {12, 50}},
    };
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        // With both texts off, the expected extent is that of the LEDs alone.
        PutFlag(o.Get(), L"ShowConnect", false);
        PutFlag(o.Get(), L"ShowLabels", false);
        Put(o.Get(), L"LEDNumber", k.number);
        // Shape 1 lets height and width differ, which the 24 by 20 cases need; with shape 0 the
        // height would follow the width.
        Put(o.Get(), L"LEDShape", 1);
        Put(o.Get(), L"LEDOrient", k.orient);
        Put(o.Get(), L"LEDDir", k.dir);
        Put(o.Get(), L"LEDSizeX", k.sizeX);
        Put(o.Get(), L"LEDSizeY", k.sizeY);
        const SIZE e = Extent(o.Get());
        EXPECT_EQ(e.cx, k.extent.cx);
        EXPECT_EQ(e.cy, k.extent.cy);
        // Pin values before the first run light nothing.
        std::vector<bool> values(static_cast<size_t>(k.number + 1), false);
        values[0] = true;
        c.SimWritePins(values);
        auto b = Render(o.Get());
        // Lit means a red part above 240 and unlit one below 200; the gap keeps the check free of
        // exact shades.
        EXPECT_LT(Red(ColourAt(*b, k.led0.x, k.led0.y)), 200);
        // The pins are not written again: the values from before the start are kept, and starting
        // the run makes them show.
        c.StartSimulation();
        c.Refresh();
        b = Render(o.Get());
        EXPECT_GT(Red(ColourAt(*b, k.led0.x, k.led0.y)), 240) << k.orient << "/" << k.dir;
        EXPECT_LT(Red(ColourAt(*b, k.ledLast.x, k.ledLast.y)), 200) << k.orient << "/" << k.dir;
        c.StopSimulation();
        b = Render(o.Get());
        EXPECT_GT(Red(ColourAt(*b, k.led0.x, k.led0.y)), 240) << "the last values stay lit";
    }
}

// Checks the text rule by itself first, then that the drawing uses it for each LED.
TEST_F(LedArrayTest, TheTextsBesideTheLeds) {
    struct Case {
        bool connect, labels;
        LONG port0, bit;
        const wchar_t* label;
        const wchar_t* text;
    };
    // A port or bit of -1 gives n/c. Port 1 with bit 5 gives B5, and a label follows after a dash,
    // as in A0-Run. An empty label drops the dash, and with nothing to show even the leading space
    // goes.
    const Case cases[] = {
        {true, false, -1, 3, L"", L" n/c"},   {true, false, 1, -1, L"", L" n/c"},     {true, false, 1, 5, L"", L" B5"},
        {false, true, 0, 0, L"Run", L" Run"}, {true, true, 0, 0, L"Run", L" A0-Run"}, {true, true, 0, 0, L"", L" A0"},
        {false, true, 0, 0, L"", L""},        {false, false, 1, 5, L"Run", L""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ledarray::LabelText(k.connect, k.labels, k.port0, k.bit, k.label), k.text) << k.text;

    // Drawn: one text per LED, rotated in a row; none, and no background, with both off.
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"LEDNumber", 2);
    c.PutPort(0, 1);
    // Just LED 2 gets a bit, so LEDs 0 and 1 read n/c. Its letter B comes from port 1, which was
    // set on pin 0. ShowLabels is not set here, yet Run is drawn, so a new array has it on.
    c.PutBit(2, 5);
    vb::PutStringProperty(Dispatch(o.Get()).Get(), L"Label2", L"Run");
    PutFlag(o.Get(), L"ShowConnect", true);
    c.Refresh();
    // Records the drawing calls, so the texts can be compared as strings instead of pixels.
    plat::RecordingDC dc(400, 400);
    ASSERT_EQ(View(o.Get())->Draw(&dc, 0, 0), S_OK);
    std::vector<std::wstring> texts;
    for (const plat::RecordedCall& call : dc.Calls())
        if (call.name == "Text" || call.name == "TextOut") texts.push_back(call.text);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L" n/c", L" n/c", L" B5-Run"}));
    PutFlag(o.Get(), L"ShowConnect", false);
    PutFlag(o.Get(), L"ShowLabels", false);
    plat::RecordingDC quiet(400, 400);
    ASSERT_EQ(View(o.Get())->Draw(&quiet, 0, 0), S_OK);
    for (const plat::RecordedCall& call : quiet.Calls()) EXPECT_NE(call.name, "TextOut") << call.ToString();
}

// Saves one array and loads it into another, then loads a bag with values out of range and one
// with no values.
TEST_F(LedArrayTest, TheBagKeepsPinsOfTheLedsThereAreAndLoadsDamagedValuesInRange) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"LEDNumber", 2);
    Put(o.Get(), L"LEDColour", 3);
    Put(o.Get(), L"LEDOrient", 1);
    vb::PutStringProperty(Dispatch(o.Get()).Get(), L"Label1", L"Go");
    c.PutPort(0, 3);
    c.PutBit(1, 4);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    // Read fails for a name the bag does not hold, which makes its result a test for presence.
    auto has = [&](const wchar_t* key) {
        ComVariant v;
        plat::ComBstr k(key);
        return SUCCEEDED(bag->Read(k.Get(), &v, nullptr));
    };
    // Some bag names differ from the property names: LEDCount for LEDNumber, LEDDirection for
    // LEDDir. The label of LED 7 is saved although there are three LEDs, whereas ports stop at the
    // last LED.
    for (const wchar_t* key : {L"Port0", L"Bit0", L"Port2", L"Bit2", L"LEDCount", L"sLabelText7", L"LEDDirection"})
        EXPECT_TRUE(has(key)) << key;
    EXPECT_FALSE(has(L"Port3"));
    // Loads into a new array, so that a match can come from the bag alone.
    plat::ComPtr<IUnknown> back = Create();
    Control(back.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr b(back.Get());
    EXPECT_EQ(b.PinCount(), 3);
    EXPECT_EQ(b.GetPort(0), 3);
    EXPECT_EQ(b.GetBit(1), 4);
    EXPECT_EQ(Long(back.Get(), L"LEDColour"), 3);
    EXPECT_EQ(Long(back.Get(), L"LEDOrient"), 1);
    EXPECT_EQ(vb::GetStringProperty(Dispatch(back.Get()).Get(), L"Label1"), L"Go");

    // Counts 0 and 9, an unknown colour and shape, sizes 5 and 50; no colour: green.
    struct Case {
        LONG count, colour, shape, sizeX, sizeY;
        LONG wantNumber, wantColour, wantShape, wantX, wantY;
    };
    // Size 5 is raised to 10 and 50 lowered to 40. In the first case shape 9 becomes the circle 0,
    // whose height follows the width, so height 50 ends as 10 and not 40. Shape 3 in the second
    // case limits its sides separately.
    for (const Case& k : {Case{0, 7, 9, 5, 50, 0, 0, 0, 10, 10}, Case{9, -1, 3, 50, 5, 7, 0, 3, 40, 10}}) {
        plat::ComPtr<plat::PropertyBag> damaged = plat::PropertyBag::Create();
        auto put = [&](const wchar_t* name, LONG v) {
            ComVariant value = ComVariant::Long(v);
            plat::ComBstr key(name);
            // A failed ASSERT leaves the lambda and not the test, which is marked failed but runs
            // on.
            ASSERT_EQ(damaged->Write(key.Get(), &value), S_OK);
        };
        put(L"LEDCount", k.count);
        put(L"LEDColour", k.colour);
        put(L"LEDShape", k.shape);
        put(L"LEDSizeX", k.sizeX);
        put(L"LEDSizeY", k.sizeY);
        plat::ComPtr<IUnknown> f = Create();
        Control(f.Get())->LoadFromBag(damaged.Get());
        EXPECT_EQ(Long(f.Get(), L"LEDNumber"), k.wantNumber);
        EXPECT_EQ(IQuorvaneComponentV5Ptr(f.Get()).PinCount(), k.wantNumber + 1);
        EXPECT_EQ(Long(f.Get(), L"LEDColour"), k.wantColour);
        EXPECT_EQ(Long(f.Get(), L"LEDShape"), k.wantShape);
        EXPECT_EQ(Long(f.Get(), L"LEDSizeX"), k.wantX);
        EXPECT_EQ(Long(f.Get(), L"LEDSizeY"), k.wantY);
        // The bitmap is as wide as the reported extent, so drawing and layout agree on the
        // corrected sizes.
        EXPECT_EQ(Render(f.Get())->Width(), Extent(f.Get()).cx);
    }
    // A bag without values gives colour 1 and eight LEDs, while a colour out of range becomes 0:
    // missing and damaged are handled differently.
    plat::ComPtr<plat::PropertyBag> empty = plat::PropertyBag::Create();
    plat::ComPtr<IUnknown> g = Create();
    Control(g.Get())->LoadFromBag(empty.Get());
    EXPECT_EQ(Long(g.Get(), L"LEDColour"), 1);
    EXPECT_EQ(Long(g.Get(), L"LEDNumber"), 7);
}

// Makes the same calls in the simulation and in the C code. The port value builds up from call to
// call, so both sides must take the calls in the same order.
TEST_F(LedArrayTest, ThePortBitsEqualTheSimulatedPinsAfterEveryMacroCall) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 1);
    Put(o.Get(), L"LEDNumber", 3);
    // The bits have gaps, so that an LED's number cannot pass for its bit: LED 1 sits on bit 2,
    // LED 2 on bit 5.
    const LONG bits[] = {0, 2, 5, 7};
    for (LONG i = 0; i < 4; ++i) {
        c.PutPort(i, 3);  // PORTD
        c.PutBit(i, bits[i]);
    }
    c.StartSimulation();
    // The port goes 0x01, 0x21, 0xA1, 0xA0, stays 0xA0 for LED 9, then 0x80, 0x84, 0x04, and stays
    // 0x04 for LED 200. Numbers past the last LED must change nothing on either side.
    const struct {
        LONG macro;
        BYTE led;
    } calls[] = {{0, 0}, {0, 2}, {0, 3}, {1, 0}, {0, 9}, {1, 2}, {0, 1}, {1, 3}, {1, 200}};
    std::vector<avrrun::Row> rows;
    std::vector<int> expected;
    for (const auto& call : calls) {
        c.SimMacroCall(call.macro, {call.led});
        std::vector<bool> pins;
        plat::ReadBoolArray(c.SimReadPins().parray, pins);
        int port = 0;
        for (size_t i = 0; i < pins.size(); ++i)
            if (pins[i]) port |= 1 << bits[i];
        expected.push_back(port);
        // The 1 in the function name is the instance set above; the two must match for the call to
        // find its function.
        rows.push_back(controlcode::CallThenRead(std::string("QVD_LEDarray1_") +
                                                     (call.macro == 0 ? "LED_ON" : "LED_OFF") + "(" +
                                                     std::to_string(call.led) + ");",
                                                 "PORTD"));
    }
    const avrrun::Outcome run = controlcode::Run(c, L"LEDarray1", rows);
    // Stops here with the log if the run failed, before its values are indexed.
    ASSERT_TRUE(run.ok) << run.log;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(run.values[i].Int(), expected[i]) << "call " << i;
}

}  // namespace
