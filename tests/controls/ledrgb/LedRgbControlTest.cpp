// The RGB LED control QV5_AVR_LEDRGB.so through its interfaces: pins and macros from its code
// file, placeholders, the simulated macros and the colour they set (drawn into bitmaps),
// shapes and sizes, the bag; and its C code run in simavr against the simulation.
#include "controls/harness/ControlCode.h"
#include "controls/ledrgb/LedRgbTexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using plat::ComVariant;

// Three 16-bit arguments as the host packs them (most significant byte first).
std::vector<BYTE> Colour(int r, int g, int b) {
    std::vector<BYTE> out;
    for (int v : {r, g, b}) {
        // The signed 16-bit step keeps the bit pattern of negative numbers: -1 becomes 0xFFFF,
        // sent as FF FF, and 300 becomes 0x012C, sent as 01 2C.
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        out.push_back(static_cast<BYTE>(u >> 8));
        out.push_back(static_cast<BYTE>(u & 0xFF));
    }
    return out;
}

// Judges the LED by what it draws: a test changes the state through macros or properties, then
// renders the control and reads a pixel. Macros need a target first, because the macro table comes
// with it.
class LedRgbTest : public controltest::ControlFixture {
protected:
    LedRgbTest() : ControlFixture(L"QV5_AVR_LEDRGB.so", ledrgb::kClsidLEDRGB) {}
    LONG Long(IUnknown* o, const wchar_t* name) { return vb::GetLongProperty(Dispatch(o).Get(), name); }
    void Put(IUnknown* o, const wchar_t* name, LONG v) { vb::PutLongProperty(Dispatch(o).Get(), name, v); }
    // The colour in the LED's middle.
    COLORREF Middle(IUnknown* o) {
        // The middle lies inside the LED for each shape tested, so one pixel is enough to tell its
        // colour.
        const SIZE e = Extent(o);
        return ColourAt(*Render(o), e.cx / 2, e.cy / 2);
    }
    qvtest::TempDir dir;
};

TEST_F(LedRgbTest, PinsAndMacrosComeFromTheCodeFile) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    ASSERT_EQ(c.PinCount(), 3);
    EXPECT_EQ(c.PinName(0), L"Red");
    EXPECT_EQ(c.PinName(2), L"Blue");
    EXPECT_EQ(c.DesiredBit(1), 1);
    // Pins 1 and 2 are tied to the port of pin 0, as in the LED array.
    EXPECT_EQ(c.SamePortAsID(2), 0);
    EXPECT_EQ(c.Direction(0), 1);
    // Index 3 is one past the last pin and answers 0.
    EXPECT_EQ(c.DesiredPort(3), 0);
    EXPECT_FALSE(c.ConnectedOK());
    EXPECT_EQ(c.Description(), L"LED");
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_TRUE(Redraw(c));
    // The pins are known without a target, but the macro names are read after it is set.
    SetTarget(c);
    EXPECT_EQ(c.MacroNames(), (std::vector<std::wstring>{L"LED_ON|LED_ON|void", L"LED_OFF|LED_OFF|void",
                                                         L"SET_COLOUR|SET_COLOUR|void", L"REDRAW|REDRAW|void"}));
    EXPECT_EQ(c.MacroParameters(2),
              (std::vector<std::wstring>{L"RED|RED|KT_SINT16", L"GREEN|GREEN|KT_SINT16", L"BLUE|BLUE|KT_SINT16"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LedRgbTest, Placeholders) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 3);
    c.PutPort(0, 1);
    c.PutBit(0, 5);
    // %b to %g are port and bit of the three pins in turn: b and 5 for red, then 0 and -1 for the
    // two unconnected ones. %h is the polarity, 1 on a new LED. Placeholders are case-sensitive,
    // so %A stays as it is.
    EXPECT_EQ(c.MacroCodeOverride(L"%a %b%c %d%e %f%g %h %A"), L"LEDRGB_3 b5 0-1 0-1 1 %A");
    Put(o.Get(), L"LEDPolarity", 0);
    EXPECT_EQ(c.MacroCodeOverride(L"%h"), L"0");
    SetTarget(c, DeviceFile(dir, 16, false));
    // With this device file the bit of the unconnected green pin comes out eight lower, -9 instead
    // of -1.
    EXPECT_EQ(c.MacroCodeOverride(L"%e"), L"-9");
}

TEST_F(LedRgbTest, TheMacrosSwitchTheLedAndSetItsColour) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    // Without a target the one call leaves two messages: the missing table, then the failed call.
    c.SimMacroCall(0, {});
    EXPECT_EQ(boxes,
              (std::vector<std::wstring>{L"Error: <MacroArray> has not been initialised", L"Error in <SimMacroCall>"}));
    boxes.clear();
    SetTarget(c);
    EXPECT_EQ(Middle(o.Get()), 0x000000u) << "a new LED is dark";
    struct Step {
        LONG macro;
        std::vector<BYTE> args;
        COLORREF shown;
    };
    // A COLORREF holds blue, green and red from high to low, so 0x0080FF is red 255 and green 128.
    // Of each argument the low byte counts: 256 gives 0, 300 gives 44 and -1 gives 255, which is
    // 0xFF2C00. The steps share one LED, and a colour set while it is dark shows at the next
    // switch-on.
    const Step steps[] = {
        {0, {}, 0x0000FF},                    // on, red at first
        {2, Colour(255, 128, 0), 0x0080FF},   // the colour while lit
        {1, {}, 0x000000},                    // off
        {2, Colour(256, 300, -1), 0x000000},  // set while dark: still black
        {0, {}, 0xFF2C00},                    // on: red 0, green 44, blue 255
        {3, {}, 0xFF2C00},                    // redraw: nothing changes
    };
    for (const Step& s : steps) {
        // Starting values that no macro produces: the result must still be 5 after the call, and
        // the cycles must have been replaced by 45.
        LONG result = 5, cycles = 100;
        ComVariant affected, params = ComVariant::Array(VT_UI1, plat::MakeByteArray(s.args));
        ASSERT_EQ(c.Get()->SimMacroCall(s.macro, params, &result, &affected, &cycles), S_OK);
        EXPECT_EQ(cycles, 45);
        EXPECT_EQ(result, 5);
        std::vector<LONG> pins;
        plat::ReadLongArray(affected.parray, pins);
        EXPECT_EQ(pins, (std::vector<LONG>{0, 0, 0}));
        EXPECT_TRUE(Redraw(c));
        c.Refresh();
        EXPECT_EQ(Middle(o.Get()), s.shown) << "macro " << s.macro;
    }
    // The macros are numbered 0 to 3, so 4 is refused with a message.
    c.SimMacroCall(4, {});
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Error in <SimMacroCall>"});
    // Pin writes change nothing that is drawn, and raise no flag.
    c.SimWritePins({true, false, true});
    EXPECT_FALSE(Redraw(c));
    std::vector<bool> pins;
    plat::ReadBoolArray(c.SimReadPins().parray, pins);
    EXPECT_EQ(pins, (std::vector<bool>{true, false, true}));
    // The state outlives the run.
    c.StartSimulation();
    c.StopSimulation();
    EXPECT_EQ(Middle(o.Get()), 0xFF2C00u);
}

// Each part starts from what the one before left: the last shape and size of the loop are what the
// refused values, the saved bag and the damaged bag are checked against.
TEST_F(LedRgbTest, ShapesSizesAndTheBag) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    c.SimMacroCall(0, {});
    // The shape is set before the sizes, because it decides whether the height may differ from the
    // width. The first entry names the tuple type so that the others can be plain braces.
    for (auto [shape, x, y] : {std::tuple{0, 24, 24}, {3, 40, 16}, {1, 30, 12}}) {
        Put(o.Get(), L"LEDShape", shape);
        Put(o.Get(), L"LEDSizeX", x);
        Put(o.Get(), L"LEDSizeY", y);
        const SIZE e = Extent(o.Get());
        EXPECT_EQ(e.cx, x);
        EXPECT_EQ(e.cy, y);
        // A square's corner is its frame; a circle's is outside it.
        const COLORREF corner = ColourAt(*Render(o.Get()), 1, 1);
        // Shapes 0 and 1 leave the corner white; shape 3 paints its frame there.
        EXPECT_EQ(corner == 0xFFFFFFu, shape < 2) << shape;
    }
    // Four values just outside the ranges 0 to 3 and 10 to 40. Shape 1 and width 30 from the last
    // round of the loop must survive them.
    for (auto [name, value] : {std::pair{L"LEDShape", 4}, {L"LEDShape", -1}, {L"LEDSizeX", 9}, {L"LEDSizeX", 41}})
        Put(o.Get(), name, value);
    EXPECT_EQ(Long(o.Get(), L"LEDShape"), 1);
    EXPECT_EQ(Long(o.Get(), L"LEDSizeX"), 30);

    c.PutPort(2, 1);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    // Overwrites single values in the saved bag, so the rest of it stays as saved. It must not be
    // used before the undamaged load below.
    auto put = [&](const wchar_t* name, LONG v) {
        ComVariant value = ComVariant::Long(v);
        plat::ComBstr key(name);
        ASSERT_EQ(bag->Write(key.Get(), &value), S_OK);
    };
    plat::ComPtr<IUnknown> back = Create();
    Control(back.Get())->LoadFromBag(bag.Get());
    EXPECT_EQ(Long(back.Get(), L"LEDShape"), 1);
    EXPECT_EQ(Long(back.Get(), L"LEDSizeY"), 12);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(back.Get()).GetPort(2), 1);
    // A damaged shape loads as the circle it is drawn as; a circle's height follows its width.
    put(L"LEDShape", 7);
    put(L"LEDSizeX", 5);
    plat::ComPtr<IUnknown> damaged = Create();
    Control(damaged.Get())->LoadFromBag(bag.Get());
    EXPECT_EQ(Long(damaged.Get(), L"LEDShape"), 0);
    EXPECT_EQ(Long(damaged.Get(), L"LEDSizeX"), 10);
    // The bag still holds height 12. Shape 7 became the circle 0 and width 5 became 10, so the
    // height follows to 10.
    EXPECT_EQ(Long(damaged.Get(), L"LEDSizeY"), 10);
}

// Takes the drawn colour as the expected state of the port, so the simulation and the C code are
// checked against each other and not against a fixed table.
TEST_F(LedRgbTest, ThePinsShowTheSimulatedColourAfterEveryMacroCall) {
    for (LONG polarity : {1, 0}) {
        // A new LED per polarity, so that both rounds begin dark and with red as the colour.
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        SetInstance(c, 1);
        for (LONG i = 0; i < 3; ++i) {
            c.PutPort(i, 1);  // PORTB bits 1, 2, 3
            c.PutBit(i, i + 1);
        }
        Put(o.Get(), L"LEDPolarity", polarity);
        struct Step {
            LONG macro;
            int r, g, b;
            const char* call;
        };
        // With polarity 1 the port reads 0x02 for red, 0x0C for green and blue, 0 when off, 0 for
        // the colour set while dark, then 0x04 twice, since 300 counts as 44 and -1 as 255. With
        // polarity 0 the three bits are inverted: 0x0C, 0x02, 0x0E, 0x0E, 0x0A, 0x0A.
        const Step steps[] = {
            {0, 0, 0, 0, "LED_ON()"},  {2, 0, 200, 255, "SET_COLOUR(0, 200, 255)"},
            {1, 0, 0, 0, "LED_OFF()"}, {2, 300, -1, 5, "SET_COLOUR(300, -1, 5)"},
            {0, 0, 0, 0, "LED_ON()"},  {3, 0, 0, 0, "REDRAW()"},
        };
        std::vector<avrrun::Row> rows;
        std::vector<int> expected;
        for (const Step& s : steps) {
            // Passes arguments to macro 2 alone; the other three take none.
            c.SimMacroCall(s.macro, s.macro == 2 ? Colour(s.r, s.g, s.b) : std::vector<BYTE>{});
            c.Refresh();
            // What the simulation shows, as three pins: a component of 128 or more lights.
            const COLORREF shown = Middle(o.Get());
            int port = 0;
            const int components[] = {Red(shown), Green(shown), Blue(shown)};
            for (int i = 0; i < 3; ++i)
                if ((components[i] >= 128) == (polarity != 0)) port |= 1 << (i + 1);
            expected.push_back(port);
            // The mask 0x0E keeps bits 1 to 3, the three LED pins, so the rest of the port cannot
            // disturb the comparison.
            rows.push_back(controlcode::CallThenRead(std::string("QVD_LEDRGB1_") + s.call + ";", "PORTB & 0x0E"));
        }
        const avrrun::Outcome run = controlcode::Run(c, L"LEDRGB1", rows);
        ASSERT_TRUE(run.ok) << run.log;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(run.values[i].Int(), expected[i]) << "polarity " << polarity << " call " << i;
    }
}

}  // namespace
