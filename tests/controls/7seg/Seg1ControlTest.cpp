// The single seven-segment display QV5_AVR_7seg.so through its interfaces: its nine pins and
// two macros, the levels of SHOW_DIGIT and CLEAR_DIGIT in both polarities, the placeholders,
// the lit rule drawn into bitmaps in each colour, sizes, repaints, its property bag, and a
// missing picture.
#include <unistd.h>

#include <filesystem>

#include "controls/7seg/7segTexts.h"
#include "tests/controls/framework/segments/SegmentFixture.h"

namespace {

using segtest::Arguments;

// Drives the display through its interfaces and compares pin levels, rendered pixels and property
// values with expected ones. The tests share one numbering: pin 0 is the common pin, pins 1 to 7
// are segments A to G and pin 8 is the point, so drawn segment s belongs to pin s + 1. Levels
// reach the pins through a macro call or a direct pin write, and the drawing turns them into lit
// or dark segments once a run has started. Reported messages collect in boxes, which stays empty
// except in the missing-picture test.
class Seg1ControlTest : public segtest::SegmentFixture {
protected:
    Seg1ControlTest() : SegmentFixture(L"QV5_AVR_7seg.so", sevenseg::kClsidled7seg) {}

    // The colour drawn at the middle of the segment at size 85 (68 x 85 pixels).
    static COLORREF SegmentColourAt(const plat::Bitmap& b, int segment) {
        // The middles are given for a picture of 70 x 87 and scaled to 68 x 85, multiplying before
        // dividing so that whole-number division loses less than a pixel. The result fits only a
        // display whose LEDSize is 85; at the default 40 x 50 the points would miss their
        // segments.
        const POINT m = segtest::SegmentMiddle(segment);
        return ColourAt(b, m.x * 68 / 70, m.y * 85 / 87);
    }
    qvtest::TempDir dir;
};

TEST_F(Seg1ControlTest, ANewDisplayHasNinePinsAndTwoMacrosOnceTheVersionIsSet) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    ASSERT_EQ(c.PinCount(), 9);
    const wchar_t* names[] = {L"Common",    L"Segment A", L"Segment B", L"Segment C", L"Segment D",
                              L"Segment E", L"Segment F", L"Segment G", L"Segment DP"};
    for (LONG i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.PinName(i), names[i]);
        EXPECT_EQ(c.Direction(i), 1);
        EXPECT_FALSE(c.PortMandatory(i));
        EXPECT_FALSE(c.BitMandatory(i));
        // The common pin asks for port 0 bit 3 and the segments for port 1 from bit 0 up, so pin
        // 8, the point, asks for bit 7.
        EXPECT_EQ(c.DesiredPort(i), i == 0 ? 0 : 1);
        EXPECT_EQ(c.DesiredBit(i), i == 0 ? 3 : i - 1);
        // Pins 2 to 8 name pin 1, which ties all the segments to segment A's port; the common pin
        // and segment A name no other pin.
        EXPECT_EQ(c.SamePortAsID(i), i <= 1 ? -1 : 1);
        EXPECT_EQ(c.GetPort(i), -1);
        EXPECT_EQ(c.GetBit(i), -1);
    }
    EXPECT_FALSE(c.ConnectedOK());
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(Long(o.Get(), L"CommonAnode"), 1);
    EXPECT_EQ(c.Description(), L"LED7SEG");
    // The version packs major and minor as major * 256 + minor, here 1281. The description is read
    // on both sides of this call because setting the version changes it.
    c.PutQuorVaneVersion(5 * 256 + 1);
    EXPECT_EQ(c.Description(), L"LED7SEG1");
    EXPECT_EQ(c.MacroNames(),
              (std::vector<std::wstring>{L"ShowDigit|SHOW_DIGIT|void", L"ClearDigit|CLEAR_DIGIT|void"}));
    EXPECT_EQ(c.MacroParameters(0), (std::vector<std::wstring>{L"Value|VALUE|int", L"DecimalPoint|DECIMAL_PT|int"}));
    EXPECT_TRUE(c.MacroParameters(1).empty());
    EXPECT_EQ(Extent(o.Get()).cx, 40);
    EXPECT_EQ(Extent(o.Get()).cy, 50);
    EXPECT_EQ(c.ReadCustomImages(0), L"");
    EXPECT_FALSE(Redraw(c));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Seg1ControlTest, ShowAndClearDriveTheCommonPinAndTheSegmentsInBothPolarities) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    c.StartSimulation();
    struct Case {
        LONG anode;
        int value, point;
        std::vector<bool> pins;  // common, A..G, point
    };
    // In the second case all segment pins are low, which lights them against a high common pin; in
    // the fourth the same digit has every level inverted. A 9 on a common anode leaves D and E
    // high, hence dark. A polarity of -1 acts as common anode, and the values 10 and 255 light A
    // to G just as 8 does.
    const Case cases[] = {
        {0, 1, 0, {false, false, true, true, false, false, false, false, false}},
        {1, 8, 1, {true, false, false, false, false, false, false, false, false}},
        {1, 9, 0, {true, false, false, false, true, true, false, false, true}},
        {0, 8, 1, {false, true, true, true, true, true, true, true, true}},
        {-1, 1, 1, {true, true, false, false, true, true, true, true, false}},
        {1, 10, 0, {true, false, false, false, false, false, false, false, true}},
        {0, 255, 0, {false, true, true, true, true, true, true, true, false}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.anode) + " " + std::to_string(k.value));
        Put(o.Get(), L"CommonAnode", k.anode);
        const Call show = MacroCall(c, 0, Arguments({k.value, k.point}));
        ASSERT_EQ(show.hr, S_OK);
        EXPECT_EQ(show.cycles, 32);
        EXPECT_EQ(show.affected, (std::vector<LONG>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(Levels(c), k.pins);
        // CLEAR_DIGIT: the common pin inactive, the segments as they were.
        const Call clear = MacroCall(c, 1, {});
        ASSERT_EQ(clear.hr, S_OK);
        EXPECT_EQ(clear.cycles, 32);
        EXPECT_EQ(clear.affected, std::vector<LONG>{0});
        std::vector<bool> cleared = k.pins;
        // Inactive means high for a common cathode and low for a common anode, -1 included. The
        // other eight levels are copied from the case, so a segment pin that moved would fail the
        // comparison.
        cleared[0] = k.anode == 0;
        EXPECT_EQ(Levels(c), cleared);
    }
    // A value beyond a byte or a missing argument fails the call and moves no pin.
    const std::vector<bool> before = Levels(c);
    // 256 and -1 lie just outside a byte, while 255 passed in the table above; the last call
    // leaves out DecimalPoint. A failed call still reports its 32 cycles.
    for (const std::vector<BYTE>& bad : {Arguments({256, 0}), Arguments({-1, 0}), Arguments({3})}) {
        const Call failed = MacroCall(c, 0, bad);
        EXPECT_TRUE(FAILED(failed.hr));
        EXPECT_EQ(failed.cycles, 32);
        EXPECT_EQ(Levels(c), before);
    }
    for (LONG id : {2, -1}) EXPECT_EQ(MacroCall(c, id, {}).cycles, 999);
    EXPECT_FALSE(Redraw(c));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Seg1ControlTest, PlaceholdersGiveNamesPortsBitsAndThePolarity) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, DeviceFile(dir, 8, false));
    SetInstance(c, 2);
    // With nothing connected the port placeholders %b and %c give 0 and the bit placeholders give
    // -1.
    EXPECT_EQ(c.MacroCodeOverride(L"%b%c %d %k %l"), L"00 -1 -1 -1");
    c.PutPort(0, 0);
    c.PutBit(0, 3);
    c.PutPort(1, 1);
    c.PutBit(1, 0);
    // Traced: %b is the segments' port 1 as the letter b, %d is segment A's bit 0, %l the common
    // pin's bit 3 and %m the polarity 1, which join to b031.
    EXPECT_EQ(c.MacroCodeOverride(L"%a %b%d%l%m"), L"SEVENSEG1_2 b031");
    Put(o.Get(), L"CommonAnode", -1);
    // The polarity is written out as stored, so -1 is not turned into 1.
    EXPECT_EQ(c.MacroCodeOverride(L"%m %c"), L"-1 a");
    plat::ComPtr<IUnknown> wide = Create();
    IQuorvaneComponentV5Ptr w(wide.Get());
    SetTarget(w, DeviceFile(dir, 16, false));
    EXPECT_EQ(w.MacroCodeOverride(L"%l"), L"-9");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Seg1ControlTest, SegmentsAreLitOnlyOnceARunHasStartedInEachColour) {
    for (LONG colour = 0; colour < 4; ++colour) {
        SCOPED_TRACE(colour);
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        Put(o.Get(), L"LEDSize", 85);
        Put(o.Get(), L"LEDColour", colour);
        const COLORREF lit = segments::SegmentColour(colour);
        // A common anode high with the segments low: still dark before a run.
        c.SimWritePins(std::vector<bool>{true, false, false, false, false, false, false, false, false});
        const auto before = Render(o.Get());
        const COLORREF dark = SegmentColourAt(*before, 0);
        // The gap is tested with twice the tolerance of 30 used below, so that one colour can
        // hardly pass for both lit and dark.
        EXPECT_FALSE(segtest::SegmentFixture::Near(dark, lit, 60));
        // A 1 with its point: B, C and the point lit, the others dark (the unlit look).
        c.StartSimulation();
        ASSERT_EQ(MacroCall(c, 0, Arguments({1, 1})).hr, S_OK);
        const auto one = Render(o.Get());
        for (int s = 0; s < 8; ++s) {
            const bool on = s == 1 || s == 2 || s == 7;
            EXPECT_TRUE(segtest::SegmentFixture::Near(SegmentColourAt(*one, s), on ? lit : dark, 30)) << s;
        }
        EXPECT_EQ(ColourAt(*one, 30, 30), 0x000000u) << "black between the segments";
        // After the run the digit stays; CLEAR_DIGIT darkens it.
        c.StopSimulation();
        // Having been started once is enough: the stopped display still draws segment B lit.
        EXPECT_TRUE(segtest::SegmentFixture::Near(SegmentColourAt(*Render(o.Get()), 1), lit, 30));
        // Segment B's own pin stays low here, so it goes dark through the common pin alone.
        MacroCall(c, 1, {});
        EXPECT_TRUE(segtest::SegmentFixture::Near(SegmentColourAt(*Render(o.Get()), 1), dark, 30));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Seg1ControlTest, SizesRepaintsAndTheBag) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    segtest::Site site;
    ASSERT_EQ(View(o.Get())->SetViewSite(&site), S_OK);
    // Sizes out of range are dropped, not clamped, so the default 50 remains; loading a bag
    // differs, as the 500 below becomes 85.
    for (LONG ignored : {19, 86}) Put(o.Get(), L"LEDSize", ignored);
    EXPECT_EQ(Long(o.Get(), L"LEDSize"), 50);
    Put(o.Get(), L"LEDSize", 85);
    EXPECT_EQ(Extent(o.Get()).cx, 68);
    EXPECT_EQ(Extent(o.Get()).cy, 85);
    EXPECT_EQ(site.resizes, 1);
    Put(o.Get(), L"LEDColour", 4);
    EXPECT_EQ(Long(o.Get(), L"LEDColour"), 0);
    // The same nine levels again: no repaint.
    c.SimWritePins(std::vector<bool>(9, true));
    // Counted after the first write, which may itself repaint, so that only the repeated write is
    // measured.
    const int repaints = site.repaints;
    c.SimWritePins(std::vector<bool>(9, true));
    EXPECT_EQ(site.repaints, repaints);
    // CommonAnode repaints nothing.
    Put(o.Get(), L"CommonAnode", 0);
    EXPECT_EQ(site.repaints, repaints);
    // The site is declared after the control and destroyed before it, so the view must let go of
    // it while both exist.
    View(o.Get())->SetViewSite(nullptr);

    segtest::RecordingBag keys;
    Control(o.Get())->SaveToBag(&keys);
    std::vector<std::wstring> want;
    for (int i = 0; i < 9; ++i) {
        // Port and bit alternate pin by pin, Port0, Bit0, Port1 and so on, giving 18 keys before
        // the three properties.
        want.push_back(L"Port" + std::to_wstring(i));
        want.push_back(L"Bit" + std::to_wstring(i));
    }
    for (const wchar_t* k : {L"LEDColour", L"LEDSize", L"CommonAnode"}) want.push_back(k);
    EXPECT_EQ(keys.keys, want);

    Put(o.Get(), L"LEDColour", 1);
    c.PutPort(8, 2);
    c.PutBit(8, 6);
    plat::ComPtr<IUnknown> r = Reloaded(o.Get());
    IQuorvaneComponentV5Ptr rc(r.Get());
    EXPECT_EQ(Long(r.Get(), L"LEDColour"), 1);
    EXPECT_EQ(Long(r.Get(), L"LEDSize"), 85);
    // A new display starts at 1, so a 0 here can only come from the bag.
    EXPECT_EQ(Long(r.Get(), L"CommonAnode"), 0);
    EXPECT_EQ(rc.GetPort(8), 2);
    EXPECT_EQ(rc.GetBit(8), 6);

    // A damaged bag: colour 4 loads as red, size 500 as the largest, a polarity of -1 stays.
    plat::ComPtr<IUnknown> d = LoadedFrom({{L"LEDColour", 4}, {L"LEDSize", 500}, {L"CommonAnode", -1}});
    EXPECT_EQ(Long(d.Get(), L"LEDColour"), 0);
    EXPECT_EQ(Long(d.Get(), L"LEDSize"), 85);
    EXPECT_EQ(Long(d.Get(), L"CommonAnode"), -1);
    Render(d.Get());
    EXPECT_TRUE(boxes.empty());
}

// A copy of the plug-in in a folder of the program folder (where plug-ins must lie) without
// its pictures: one report, and only the black ground is drawn.
TEST_F(Seg1ControlTest, AMissingPictureIsToldOnceAndNothingIsDrawn) {
    namespace fs = std::filesystem;
    // The process id keeps simultaneous runs apart, and the destructor removes the folder even
    // when an ASSERT leaves the test early.
    struct Folder {
        fs::path path = plat::ToPath(plat::ProgramFolder()) / ("seg7-no-pictures-" + std::to_string(::getpid()));
        Folder() { fs::create_directories(path); }
        ~Folder() { fs::remove_all(path); }
    } copy;
    const fs::path library = copy.path / "QV5_AVR_7seg.so";
    fs::copy_file(plat::ToPath(plat::ProgramPath(L"QV5_AVR_7seg.so")), library);
    fs::copy_file(plat::ToPath(plat::ProgramPath(L"QV5_AVR_7seg.c")), copy.path / "QV5_AVR_7seg.c");
    ASSERT_EQ(plat::RegisterServer(plat::FromPath(library)), S_OK);
    {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), L"LEDSize", 85);
        c.StartSimulation();
        // These levels would light all eight segments, so black at each middle shows that no
        // picture was drawn.
        c.SimWritePins(std::vector<bool>{true, false, false, false, false, false, false, false, false});
        const auto b = Render(o.Get());
        for (int s = 0; s < 8; ++s) EXPECT_EQ(SegmentColourAt(*b, s), 0x000000u) << s;
        // Another colour and a second drawing must not add a second report.
        Put(o.Get(), L"LEDColour", 2);
        Render(o.Get());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0],
                  L"Cannot load the picture " + plat::FromPath(copy.path / "QV5_AVR_7seg" / "Segment0_0.png"));
    }
    // The inner block has released the control by now, so the copied library can be unloaded.
    // Registering the usual plug-in again lets later tests create their displays from it, before
    // the folder is removed.
    CoFreeUnusedLibraries();
    ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_7seg.so")), S_OK);
}

}  // namespace
