// The LED control QV5_AVR_LED.so through its interfaces: its pin, macros and placeholders
// (industrial targets too), its simulation, which picture it shows at which size (drawn into
// a bitmap), its custom pictures and their exchange with the host, its properties and its
// property bag.
#include <cstring>

#include "common/SubStorage.h"
#include "controls/led/LedTexts.h"
#include "platform/gfx/GdiObjects.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using plat::ComVariant;

// Gives the tests of this file a fresh LED control per Create() call, driven from two sides: the
// component interface, through IQuorvaneComponentV5Ptr, for pins, macros and simulation, and
// properties by name, through Long and Put, for the look. Texts of message boxes collect in boxes,
// so a test that expects one compares the whole list and clears it before the next step; a
// leftover text would fail the next comparison.
class LedControlTest : public controltest::ControlFixture {
protected:
    LedControlTest() : ControlFixture(L"QV5_AVR_LED.so", led::kClsidLED) {}

    LONG Long(IUnknown* o, const wchar_t* name) { return vb::GetLongProperty(Dispatch(o).Get(), name); }
    void Put(IUnknown* o, const wchar_t* name, LONG v) { vb::PutLongProperty(Dispatch(o).Get(), name, v); }

    // A picture file of that size in one colour.
    std::wstring Picture(const char* name, int width, int height, COLORREF colour) {
        // COLORREF holds its bytes as blue, green, red from the top, so 0x00C000 is green and
        // 0xC00000 is blue. The save is checked with EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        plat::ImageDC image(width, height, colour);
        const std::string path = (dir / name).string();
        EXPECT_TRUE(image.SavePng(path));
        return plat::FromUtf8(path);
    }

    // Holds the files a test writes: pictures, the device file and the project file.
    qvtest::TempDir dir;
};

// Walks one control from its state right after creation to the state after the version is put; the
// order matters, because the macro names and the description differ before and after that step.
TEST_F(LedControlTest, ANewLedHasOneUnconnectedOutputAndTwoMacrosOnceTheTargetIsSet) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.PinName(0), L"LED ");
    EXPECT_EQ(c.Direction(0), 1);
    EXPECT_TRUE(c.PortMandatory(0));
    EXPECT_TRUE(c.BitMandatory(0));
    EXPECT_EQ(c.GetPort(0), -1);
    EXPECT_EQ(c.GetBit(0), -1);
    // Pin 5 does not exist on a control with one pin; the answer is 0 and no message.
    EXPECT_EQ(c.DesiredPort(5), 0);
    EXPECT_FALSE(c.ConnectedOK());
    EXPECT_TRUE(c.MultipleAllowed());
    EXPECT_EQ(c.ComponentVersion(), 1281);
    EXPECT_EQ(c.Description(), L"LED");
    // Reading the redraw flag clears it: a new control has it raised, and a second read straight
    // after finds it down.
    EXPECT_TRUE(Redraw(c));
    EXPECT_FALSE(Redraw(c));
    // Before the target: the message and one empty name.
    EXPECT_EQ(c.MacroNames(), std::vector<std::wstring>{L""});
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Error: <MacroArray> has not been initialised"});
    boxes.clear();
    // The version packs major and minor into two bytes: 1282 is 5 * 256 + 2, which the two
    // properties below give back as 5 and 2.
    c.PutQuorVaneVersion(1282);
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(o.Get()).Get(), L"iVersionMajor"), 5);
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(o.Get()).Get(), L"iVersionMinor"), 2);
    EXPECT_EQ(c.MacroNames(), (std::vector<std::wstring>{L"LEDOn|LED_ON|void", L"LEDOff|LED_OFF|void"}));
    // The description gains a trailing space once the version is put; before, it was "LED" without
    // one.
    EXPECT_EQ(c.Description(), L"LED ");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LedControlTest, PlaceholdersForPlainAndIndustrialTargets) {
    struct Case {
        bool industrial;
        LONG port, bit, polarity;
        const wchar_t* expected;
    };
    // The plain texts end in port letter, bit and polarity: port 1, bit 5, polarity 1 gives "b51".
    // With the bit unset, polarity 1 still comes out as 0, as in "c00". An industrial target
    // without a port gets an #error line in its text, so compiling that code stops with the
    // message.
    const Case cases[] = {
        {false, -1, -1, 1, L"LED_3_000"},
        {false, 1, 5, 1, L"LED_3_b51"},
        {false, 1, 5, 0, L"LED_3_b50"},
        {false, 2, -1, 1, L"LED_3_c00"},
        {true, -1, -1, 1, L"LED\r\n#error \"Error: Module must be defined\"\r\n00"},
        {true, 1, 5, 1, L"1051"},
    };
    for (const Case& k : cases) {
        // A new control for each row keeps the port, bit and polarity of one row out of the next.
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, DeviceFile(dir, 8, k.industrial));
        SetInstance(c, 3);
        c.PutPort(0, k.port);
        c.PutBit(0, k.bit);
        Put(o.Get(), L"LEDPolarity", k.polarity);
        EXPECT_EQ(c.MacroCodeOverride(L"%a%b%c%d"), k.expected) << k.port << " " << k.bit;
        // The industrial code file is the "_MS" one.
        EXPECT_EQ(plat::ToPath(c.CodeFilename()).filename().string(),
                  k.industrial ? "QV5_AVR_LED_MS.c" : "QV5_AVR_LED.c");
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LedControlTest, MacrosAndPinWritesDriveThePin) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    // Before the target: both messages.
    c.SimMacroCall(0, {});
    EXPECT_EQ(boxes,
              (std::vector<std::wstring>{L"Error: <MacroArray> has not been initialised", L"Error in <SimMacroCall>"}));
    boxes.clear();
    SetTarget(c);
    // Clears the flag that a new control starts with.
    Redraw(c);
    // Polarity, macro and the pin's value after it; the cycles replace what was passed in.
    struct Case {
        LONG polarity, macro;
        bool pin;
    };
    // Macro 0 turns the LED on and macro 1 off, and polarity 0 inverts the pin: on with polarity 0
    // leaves it low. Polarity 7 follows a row with polarity 0, so the high pin shows that 7 was
    // taken as active high and not ignored.
    for (const Case& k : {Case{1, 0, true}, Case{1, 1, false}, Case{0, 0, false}, Case{0, 1, true}, Case{7, 0, true}}) {
        Put(o.Get(), L"LEDPolarity", k.polarity);
        // Both start with values the call would not produce itself: 9 has to survive, since these
        // macros return void, and 100 has to become 45, not 145.
        LONG result = 9, cycles = 100;
        ComVariant affected, params = ComVariant::Array(VT_UI1, plat::MakeByteArray({}));
        // Calls the raw interface method to see the HRESULT and all three output arguments.
        ASSERT_EQ(c.Get()->SimMacroCall(k.macro, params, &result, &affected, &cycles), S_OK);
        EXPECT_EQ(cycles, 45);
        EXPECT_EQ(result, 9);
        std::vector<LONG> pins;
        ASSERT_TRUE(affected.IsArrayOf(VT_I4));
        plat::ReadLongArray(affected.parray, pins);
        // The affected pins come back as a list of pin indexes, here the single pin 0.
        EXPECT_EQ(pins, std::vector<LONG>{0});
        std::vector<bool> read;
        plat::ReadBoolArray(c.SimReadPins().parray, read);
        EXPECT_EQ(read, std::vector<bool>{k.pin}) << k.polarity << " " << k.macro;
        EXPECT_TRUE(Redraw(c));
        EXPECT_FALSE(Redraw(c));
    }
    // Valid macro numbers are 0 and 1, so these are the nearest ones outside at either end; each
    // gives one message.
    for (LONG bad : {2, -1}) c.SimMacroCall(bad, {});
    EXPECT_EQ(boxes, (std::vector<std::wstring>(2, L"Error in <SimMacroCall>")));
    boxes.clear();
    c.SimMacroCall2(0, {});
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Error in <SimMacroCall2>"});
    // A written value: any non-zero is true; pin writes raise no redraw flag.
    c.SimWritePins({false});
    // The last row left the pin high, so writing false and then true changes it twice, and still
    // the flag stays down below.
    c.SimWritePins({true});
    std::vector<bool> read;
    plat::ReadBoolArray(c.SimReadPins().parray, read);
    EXPECT_EQ(read, std::vector<bool>{true});
    EXPECT_FALSE(Redraw(c));
}

TEST_F(LedControlTest, TheLitPictureShowsOnlyOnceASimulationHasStarted) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    auto centre = [&] {
        // Renders anew on each call, so every comparison sees the control's present state. The
        // point lies inside the lens of the default round LED.
        const auto b = Render(o.Get());
        return ColourAt(*b, 12, 16);
    };
    const COLORREF dark = centre();
    c.SimWritePins({true});
    EXPECT_EQ(centre(), dark) << "lit before any run";
    c.StartSimulation();
    c.Refresh();
    const COLORREF lit = centre();
    EXPECT_GT(Red(lit), 240);
    EXPECT_LT(Green(lit), 40);
    // The unlit picture is a darker red, so the test compares it with the lit one instead of
    // expecting black.
    EXPECT_LT(Red(dark), Red(lit) * 2 / 3);
    c.StopSimulation();
    EXPECT_EQ(centre(), lit) << "the last state stays after the run";
    // The pin stays low from here on; the later change of polarity alone turns the same level from
    // dark to lit.
    c.SimWritePins({false});
    EXPECT_EQ(centre(), dark);
    // Active low: lit while the pin is low.
    Put(o.Get(), L"LEDPolarity", 0);
    c.Refresh();
    EXPECT_EQ(centre(), lit);
}

TEST_F(LedControlTest, ColourShapeAndSizeChooseThePictureAndTheExtent) {
    struct Case {
        LONG colour, shape, sizeX, sizeY;
        SIZE extent;
        bool squareCorner;  // the square pictures' black border reaches the corner
        COLORREF fill;
    };
    // Fills are COLORREF values, so 0x0000FF is red and 0x00FFF6, with red F6 and green FF, is
    // yellow. Shapes 1 and 3 are the ones given unequal sides, because shape 2 forces them equal,
    // as the bag test shows.
    const Case cases[] = {
        {0, 0, 24, 24, {24, 24}, false, 0x0000FF}, {2, 0, 30, 30, {30, 30}, false, 0x00FFF6},
        {2, 3, 40, 20, {40, 20}, true, 0x00FFF6},  {3, 2, 16, 16, {16, 16}, true, 0xFFC4A3},
        {1, 1, 36, 12, {36, 12}, false, 0x21FF00},
    };
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), L"LEDColour", k.colour);
        Put(o.Get(), L"LEDShape", k.shape);
        Put(o.Get(), L"LEDSizeX", k.sizeX);
        Put(o.Get(), L"LEDSizeY", k.sizeY);
        // Needed before the pixels are read: without a started simulation the control draws the
        // dark picture even with the pin high.
        c.StartSimulation();
        c.SimWritePins({true});
        const SIZE e = Extent(o.Get());
        EXPECT_EQ(e.cx, k.extent.cx);
        EXPECT_EQ(e.cy, k.extent.cy);
        const auto b = Render(o.Get());
        // A sixth of the size away from the middle towards the lower right: for 40 by 20 that is
        // 20 + 6 = 26 and 10 + 3 = 13. The tolerance of 40 per channel below allows for shading
        // and scaling.
        const COLORREF middle = ColourAt(*b, e.cx / 2 + e.cx / 6, e.cy / 2 + e.cy / 6);
        EXPECT_NEAR(Red(middle), Red(k.fill), 40) << k.colour << "/" << k.shape;
        EXPECT_NEAR(Green(middle), Green(k.fill), 40) << k.colour << "/" << k.shape;
        EXPECT_NEAR(Blue(middle), Blue(k.fill), 40) << k.colour << "/" << k.shape;
        // A tenth of each side in from the top left: for 40 by 20 the point 4, 2. A square picture
        // has its black border there, a round one does not.
        const COLORREF corner = ColourAt(*b, e.cx * 2 / 20, e.cy * 2 / 20);
        EXPECT_EQ(Red(corner) < 80, k.squareCorner) << k.colour << "/" << k.shape;
    }
    // Values outside the ranges are ignored; LEDSize and LEDSizeX are one value.
    plat::ComPtr<IUnknown> o = Create();
    // Each value is one past its range: sizes run from 10 to 40, colours from 0 to 3 and shapes
    // from 0 to 4, where 4 is the custom picture.
    for (auto [name, value] : {std::pair{L"LEDSizeX", 41}, {L"LEDSize", 9}, {L"LEDColour", 4}, {L"LEDShape", 5}})
        Put(o.Get(), name, value);
    EXPECT_EQ(Long(o.Get(), L"LEDSize"), 24);
    EXPECT_EQ(Long(o.Get(), L"LEDColour"), 0);
    EXPECT_EQ(Long(o.Get(), L"LEDShape"), 0);
    Put(o.Get(), L"LEDSizeX", 30);
    EXPECT_EQ(Long(o.Get(), L"LEDSize"), 30);
    // The value arrives as a Double and reads back as a Long.
    vb::PutProperty(Dispatch(o.Get()).Get(), L"LEDSizeY", ComVariant::Double(24.0));
    EXPECT_EQ(Long(o.Get(), L"LEDSizeY"), 24);
}

TEST_F(LedControlTest, CustomPicturesTheirSizesTheirFailuresAndTheHostsSlots) {
    // The two differ in both directions, 30 by 10 and 16 by 20, so that the extent shows which
    // picture each side came from.
    const std::wstring wide = Picture("wide.png", 30, 10, 0x00C000), tall = Picture("tall.png", 16, 20, 0xC00000);
    const std::wstring broken = plat::FromPath(dir / "broken.png");
    qvtest::WriteAll(plat::ToUtf8(broken), "not a picture");
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"LEDShape", 4);
    vb::PutStringProperty(Dispatch(o.Get()).Get(), L"CstmImgPathOff", wide);
    vb::PutStringProperty(Dispatch(o.Get()).Get(), L"CstmImgPathOn", tall);
    EXPECT_TRUE(boxes.empty()) << "paths are only stored";
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"CstmKeepSize", true);
    // With the size kept, the extent takes the larger width and the larger height: 30 from the OFF
    // picture and 20 from the ON picture.
    SIZE e = Extent(o.Get());
    EXPECT_EQ(e.cx, 30);
    EXPECT_EQ(e.cy, 20);
    // Dark: the OFF picture at its own size, green.
    EXPECT_EQ(ColourAt(*Render(o.Get()), 20, 5), 0x00C000u);
    // The answer is the slot number, a semicolon and the path; slot 0 is OFF and slot 1 is ON. An
    // index past the paths that are set gives an empty text.
    EXPECT_EQ(c.ReadCustomImages(0), L"0;" + wide);
    EXPECT_EQ(c.ReadCustomImages(1), L"1;" + tall);
    EXPECT_EQ(c.ReadCustomImages(2), L"");
    // The host's slots: "slot;path".
    struct Slot {
        const wchar_t* text;
        const wchar_t* box;
    };
    for (const Slot& s :
         {Slot{L"2;x.png", L"Custom image index error"}, Slot{L";x.png", L"Custom image file path not recognised"},
          Slot{L"x.png", L"Custom image file path not recognised"}, Slot{L"0;", nullptr}}) {
        boxes.clear();
        // The slot is taken from the text, not from the first argument, which is 0 even in the
        // later writes to slot 1.
        c.WriteCustomImages(0, s.text);
        EXPECT_EQ(boxes, s.box ? std::vector<std::wstring>{s.box} : std::vector<std::wstring>{}) << s.text;
    }
    // None of the four writes changed the OFF path, including "0;", which has an empty path and
    // gives no message.
    EXPECT_EQ(c.ReadCustomImages(0), L"0;" + wide);
    // A broken ON picture: told once, at the repaint that loads it; the size falls back.
    boxes.clear();
    c.WriteCustomImages(0, L"1;" + broken);
    // The message counts pictures from 1, so slot 1 is reported as image 2.
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Custom image 2 file error : " + broken});
    c.Refresh();
    c.Refresh();
    EXPECT_EQ(boxes.size(), 1u);
    e = Extent(o.Get());
    // One unreadable picture is enough to lose the kept size: the result is 20 by 20, although the
    // OFF picture is still 30 wide.
    EXPECT_EQ(e.cx, 20);
    EXPECT_EQ(e.cy, 20);
    // A missing OFF file, and only the ON path set: the first slot is the ON picture.
    boxes.clear();
    vb::PutStringProperty(Dispatch(o.Get()).Get(), L"CstmImgPathOff", L"");
    c.WriteCustomImages(0, L"1;" + plat::FromPath(dir / "missing.png"));
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Custom image 2 file error : " + plat::FromPath(dir / "missing.png")});
    // The index counts the paths that are set, while the number in the text names the real slot.
    // With OFF empty, index 0 therefore answers "1;" and index 1 is empty.
    EXPECT_EQ(c.ReadCustomImages(0), L"1;" + plat::FromPath(dir / "missing.png"));
    EXPECT_EQ(c.ReadCustomImages(1), L"");
}

TEST_F(LedControlTest, TheBagHoldsTheLookAndThePinAndDamagedValuesLoadInRange) {
    const std::wstring file = plat::FromPath(dir / "project.qvf");
    {
        // The saving control and its storage live in this inner scope, so both are released before
        // the file is opened again for loading.
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), L"LEDColour", 3);
        // Shape 3 keeps unequal sides; with shape 2 the 30 by 12 set below would load as 30 by 30.
        Put(o.Get(), L"LEDShape", 3);
        Put(o.Get(), L"LEDSizeX", 30);
        Put(o.Get(), L"LEDSizeY", 12);
        Put(o.Get(), L"LEDPolarity", 0);
        vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"CstmKeepSize", true);
        c.PutPort(0, 1);
        c.PutBit(0, 5);
        qvtest::SubStorage storage = qvtest::SubStorage::Create(file, L"LED1");
        plat::ComPtr<IPersistStorage> persist;
        persist.QueryFrom(o.Get());
        ASSERT_EQ(persist->Save(storage.Get(), TRUE), S_OK);
        ASSERT_EQ(storage.Commit(), S_OK);
    }
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    qvtest::SubStorage storage = qvtest::SubStorage::Open(file, L"LED1");
    plat::ComPtr<IPersistStorage> persist;
    persist.QueryFrom(o.Get());
    ASSERT_EQ(persist->Load(storage.Get()), S_OK);
    EXPECT_EQ(Long(o.Get(), L"LEDColour"), 3);
    EXPECT_EQ(Long(o.Get(), L"LEDShape"), 3);
    EXPECT_EQ(Long(o.Get(), L"LEDSizeX"), 30);
    EXPECT_EQ(Long(o.Get(), L"LEDSizeY"), 12);
    EXPECT_EQ(Long(o.Get(), L"LEDPolarity"), 0);
    EXPECT_TRUE(vb::GetBooleanProperty(Dispatch(o.Get()).Get(), L"CstmKeepSize"));
    EXPECT_EQ(c.GetPort(0), 1);
    EXPECT_EQ(c.GetBit(0), 5);

    // Bags from elsewhere: the keys as named, sizes clamped, circles and squares square.
    struct Case {
        LONG shape, sizeX, sizeY, colour;
        LONG wantShape, wantX, wantY, wantColour;
    };
    // Row one: shape 2 makes the height follow the width, 30 by 12 to 30 by 30. Row two: 5 is
    // raised to 10 and 50 lowered to 40. Row three: shape 9 and colour -3 both become 0, so a bad
    // value from a bag is replaced.
    for (const Case& k :
         {Case{2, 30, 12, 1, 2, 30, 30, 1}, Case{3, 5, 50, 2, 3, 10, 40, 2}, Case{9, 24, 24, -3, 0, 24, 24, 0}}) {
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        auto put = [&](const wchar_t* name, ComVariant v) {
            plat::ComBstr key(name);
            // ASSERT in a lambda ends just the lambda; the test itself would run on after a failed
            // write.
            ASSERT_EQ(bag->Write(key.Get(), &v), S_OK);
        };
        put(L"LEDShape", ComVariant::Long(k.shape));
        put(L"LEDSizeX", ComVariant::Long(k.sizeX));
        put(L"LEDSizeY", ComVariant::Long(k.sizeY));
        put(L"LEDColour", ComVariant::Long(k.colour));
        // The polarity and the bit are left out of the bag, so the checks at the end see their
        // defaults, 1 and -1, next to the loaded port.
        put(L"Port", ComVariant::Long(2));
        plat::ComPtr<IUnknown> f = Create();
        Control(f.Get())->LoadFromBag(bag.Get());
        EXPECT_EQ(Long(f.Get(), L"LEDShape"), k.wantShape);
        EXPECT_EQ(Long(f.Get(), L"LEDSizeX"), k.wantX);
        EXPECT_EQ(Long(f.Get(), L"LEDSizeY"), k.wantY);
        EXPECT_EQ(Long(f.Get(), L"LEDColour"), k.wantColour);
        EXPECT_EQ(Long(f.Get(), L"LEDPolarity"), 1);
        IQuorvaneComponentV5Ptr fc(f.Get());
        EXPECT_EQ(fc.GetPort(0), 2);
        EXPECT_EQ(fc.GetBit(0), -1);
    }
}

}  // namespace
