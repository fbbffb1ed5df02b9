// The quad seven-segment display QV5_AVR_7seg4.so through its interfaces: its twelve pins and
// its macro, SHOW_DIGIT's levels for every kind of value, the placeholders, sizes and colours
// (drawn into a bitmap), repaints, and its property bag with damaged values.
#include "controls/7seg4/7seg4Texts.h"
#include "controls/framework/segments/SegmentCode.h"
#include "tests/controls/framework/segments/SegmentFixture.h"

namespace {

using segtest::Arguments;

class Seg4ControlTest : public segtest::SegmentFixture {
protected:
    Seg4ControlTest() : SegmentFixture(L"QV5_AVR_7seg4.so", sevenseg4::kClsidled7seg4) {}

    // The colour drawn at the middle of segment j of digit cell i (anode pin i) at size 85.
    static COLORREF SegmentColourAt(const plat::Bitmap& b, int anode, int segment) {
        const POINT m = segtest::SegmentMiddle(segment);
        return ColourAt(b, (3 - anode) * 68 + m.x * 68 / 70, m.y * 85 / 87);
    }
    qvtest::TempDir dir;
};

TEST_F(Seg4ControlTest, ANewDisplayHasTwelvePinsAndItsMacroOnceTheVersionIsSet) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    ASSERT_EQ(c.PinCount(), 12);
    const wchar_t* names[] = {L"Anode 3",   L"Anode 2",   L"Anode 1",   L"Anode 0",   L"Segment A", L"Segment B",
                              L"Segment C", L"Segment D", L"Segment E", L"Segment F", L"Segment G", L"Segment DP"};
    for (LONG i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.PinName(i), names[i]);
        EXPECT_EQ(c.Direction(i), 1);
        EXPECT_TRUE(c.PortMandatory(i));
        EXPECT_FALSE(c.BitMandatory(i));
        EXPECT_EQ(c.DesiredPort(i), i < 4 ? 0 : 1);
        EXPECT_EQ(c.DesiredBit(i), i < 4 ? 3 - i : i - 4);
        EXPECT_EQ(c.SamePortAsID(i), i == 0 || i == 4 ? -1 : (i < 4 ? 0 : 4));
        EXPECT_EQ(c.GetPort(i), -1);
        EXPECT_EQ(c.GetBit(i), -1);
    }
    EXPECT_EQ(c.DesiredPort(12), 0);
    EXPECT_FALSE(c.ConnectedOK());
    EXPECT_TRUE(c.MultipleAllowed());
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.Description(), L"");
    EXPECT_TRUE(c.MacroNames().empty());
    c.PutQuorVaneVersion(5 * 256 + 1);
    EXPECT_EQ(c.MacroNames(), std::vector<std::wstring>{L"ShowDigit|SHOW_DIGIT|void"});
    EXPECT_EQ(c.MacroParameters(0),
              (std::vector<std::wstring>{L"Digit|DIGIT|int", L"Value|VALUE|int", L"DecimalPoint|DECIMAL_PT|int"}));
    EXPECT_EQ(c.Description(), L"LED7SEG4");
    const SIZE e = Extent(o.Get());
    EXPECT_EQ(e.cx, 160);
    EXPECT_EQ(e.cy, 50);
    EXPECT_FALSE(Redraw(c));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Seg4ControlTest, ShowDigitSetsTheDigitsAnodeAndTheValuesSegments) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    c.StartSimulation();
    // DIGIT 0, VALUE 7, point lit: anode 0 high, A B C and the point low (lit).
    const Call seven = MacroCall(c, 0, Arguments({0, 7, 1}));
    ASSERT_EQ(seven.hr, S_OK);
    EXPECT_EQ(seven.cycles, 32);
    EXPECT_EQ(seven.affected, (std::vector<LONG>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(Levels(c),
              (std::vector<bool>{true, false, false, false, false, false, false, true, true, true, true, false}));
    // Every value: the segment pins carry its pattern (a high pin a dark segment).
    struct Case {
        int value;
        std::uint8_t pattern;  // A = bit 0 .. G = bit 6
    };
    for (const Case& k :
         {Case{0, 0xC0}, Case{1, 0xF9}, Case{2, 0xA4}, Case{3, 0xB0}, Case{4, 0x99}, Case{5, 0x92}, Case{6, 0x82},
          Case{7, 0xF8}, Case{8, 0x80}, Case{9, 0x98}, Case{10, 0x00}, Case{12, 0x00}, Case{255, 0x00}}) {
        SCOPED_TRACE(k.value);
        EXPECT_EQ(segments::DigitPattern(static_cast<std::uint8_t>(k.value)), k.pattern);
        ASSERT_EQ(MacroCall(c, 0, Arguments({1, k.value, 0})).hr, S_OK);
        const std::vector<bool> v = Levels(c);
        EXPECT_EQ(v[1], true) << "anode 1 chosen";
        EXPECT_EQ(v[0] || v[2] || v[3], false);
        for (int j = 0; j < 7; ++j) EXPECT_EQ(v[static_cast<size_t>(4 + j)], ((k.pattern >> j) & 1) != 0) << j;
        EXPECT_TRUE(v[11]) << "no point";
    }
    // A digit that is none of the four leaves every anode low.
    ASSERT_EQ(MacroCall(c, 0, Arguments({5, 8, 1})).hr, S_OK);
    const std::vector<bool> dark = Levels(c);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(dark[static_cast<size_t>(i)]);
    // A value beyond a byte, or a missing argument: the call fails and no pin moves.
    for (const std::vector<BYTE>& bad : {Arguments({1, 256, 0}), Arguments({1, -1, 0}), Arguments({1, 3})}) {
        const Call failed = MacroCall(c, 0, bad);
        EXPECT_TRUE(FAILED(failed.hr));
        EXPECT_EQ(failed.cycles, 32);
        EXPECT_EQ(Levels(c), dark);
    }
    // Any other macro id does nothing.
    for (LONG id : {1, 2, -1}) {
        const Call none = MacroCall(c, id, Arguments({1, 1, 1}));
        EXPECT_EQ(none.hr, S_OK);
        EXPECT_EQ(none.cycles, 999);
        EXPECT_EQ(Levels(c), dark);
    }
    EXPECT_FALSE(Redraw(c));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Seg4ControlTest, PlaceholdersGiveNamesPortsAndBits) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, DeviceFile(dir, 8, false));
    SetInstance(c, 3);
    // Unconnected: no port letter, bit -1.
    EXPECT_EQ(c.MacroCodeOverride(L"%a %b %c %d %l %o %p"), L"SEVENSEG4_3 0 0 -1 -1 -1 0");
    // The anodes on port 0 from bit 3 down, the segments on port 1 bits 0 to 7.
    Connect(c, 0, 4, 0, 3, -1);
    Connect(c, 4, 8, 1, 0, 1);
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_EQ(c.MacroCodeOverride(L"%a %b%l"), L"SEVENSEG4_3 b3");
    EXPECT_EQ(c.MacroCodeOverride(L"%c%d%e%f%g%h%i%j%k %l%m%n%o"), L"a01234567 3210");
    Put(o.Get(), L"CommonAnode", 1);
    EXPECT_EQ(c.MacroCodeOverride(L"%p%p"), L"11");
    // 16-bit ports: an unconnected pin's bit is -9.
    plat::ComPtr<IUnknown> wide = Create();
    IQuorvaneComponentV5Ptr w(wide.Get());
    SetTarget(w, DeviceFile(dir, 16, false));
    EXPECT_EQ(w.MacroCodeOverride(L"%b%l"), L"0-9");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Seg4ControlTest, SizeAndColourAreKeptInRangeAndTheSizeFollowsTheDigitHeight) {
    plat::ComPtr<IUnknown> o = Create();
    segtest::Site site;
    ASSERT_EQ(View(o.Get())->SetViewSite(&site), S_OK);
    for (LONG ignored : {19, 86}) Put(o.Get(), L"LEDSize", ignored);
    EXPECT_EQ(Long(o.Get(), L"LEDSize"), 50);
    EXPECT_EQ(site.resizes, 0);
    Put(o.Get(), L"LEDSize", 85);
    EXPECT_EQ(Extent(o.Get()).cx, 272);
    EXPECT_EQ(Extent(o.Get()).cy, 85);
    EXPECT_EQ(site.resizes, 1);
    Put(o.Get(), L"LEDSize", 85);
    EXPECT_EQ(site.resizes, 1) << "the same size again";
    Put(o.Get(), L"LEDSize", 20);
    EXPECT_EQ(Extent(o.Get()).cx, 64);
    Put(o.Get(), L"LEDColour", 4);
    Put(o.Get(), L"LEDColour", -1);
    EXPECT_EQ(Long(o.Get(), L"LEDColour"), 0);
    Put(o.Get(), L"LEDColour", 3);
    EXPECT_EQ(Long(o.Get(), L"LEDColour"), 3);
    Put(o.Get(), L"CommonAnode", -1);
    EXPECT_EQ(Long(o.Get(), L"CommonAnode"), -1);
    View(o.Get())->SetViewSite(nullptr);
}

TEST_F(Seg4ControlTest, PinWritesRepaintOnlyWhenALevelChanges) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    segtest::Site site;
    ASSERT_EQ(View(o.Get())->SetViewSite(&site), S_OK);
    c.StartSimulation();
    const std::vector<bool> levels = {true, false, false, false, false, false, false, false, false, false, false, true};
    c.SimWritePins(levels);
    const int after = site.repaints;
    EXPECT_GE(after, 1);
    c.SimWritePins(levels);
    EXPECT_EQ(site.repaints, after);
    EXPECT_EQ(Levels(c), levels);
    c.SimWritePins(std::vector<bool>(12, false));
    EXPECT_EQ(site.repaints, after + 1);
    EXPECT_FALSE(Redraw(c));
    View(o.Get())->SetViewSite(nullptr);
}

TEST_F(Seg4ControlTest, TheDigitsAreDrawnLitAndDarkInEachColour) {
    for (LONG colour = 0; colour < 4; ++colour) {
        SCOPED_TRACE(colour);
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        Put(o.Get(), L"LEDSize", 85);
        Put(o.Get(), L"LEDColour", colour);
        // A new display: every segment dark.
        const auto before = Render(o.Get());
        const COLORREF lit = segments::QuadColour(colour);
        for (int s = 0; s < 8; ++s)
            EXPECT_LT(Red(SegmentColourAt(*before, 0, s)) + Green(SegmentColourAt(*before, 0, s)), 150);
        // The rightmost digit an 8 without its point: A..G lit, the point dark, the others dark.
        c.StartSimulation();
        ASSERT_EQ(MacroCall(c, 0, Arguments({0, 8, 0})).hr, S_OK);
        const auto b = Render(o.Get());
        for (int s = 0; s < 7; ++s) EXPECT_TRUE(segtest::SegmentFixture::Near(SegmentColourAt(*b, 0, s), lit, 24)) << s;
        const COLORREF point = SegmentColourAt(*b, 0, 7);
        EXPECT_LT(Red(point) + Green(point) + Blue(point), (Red(lit) + Green(lit) + Blue(lit)) / 3);
        for (int anode = 1; anode < 4; ++anode) {
            const COLORREF other = SegmentColourAt(*b, anode, 0);
            EXPECT_LT(Red(other) + Green(other) + Blue(other), (Red(lit) + Green(lit) + Blue(lit)) / 3) << anode;
        }
        // With the point.
        ASSERT_EQ(MacroCall(c, 0, Arguments({0, 8, 1})).hr, S_OK);
        EXPECT_TRUE(segtest::SegmentFixture::Near(SegmentColourAt(*Render(o.Get()), 0, 7), lit, 40));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Seg4ControlTest, TheBagKeepsPinsColourAndSizeAndDamagedValuesLoadInRange) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    // The keys in their order: each pin's port and bit, then colour and size.
    segtest::RecordingBag keys;
    Control(o.Get())->SaveToBag(&keys);
    std::vector<std::wstring> want;
    for (int i = 0; i < 12; ++i) {
        want.push_back(L"Port" + std::to_wstring(i));
        want.push_back(L"Bit" + std::to_wstring(i));
    }
    want.push_back(L"LEDColour");
    want.push_back(L"LEDSize");
    EXPECT_EQ(keys.keys, want);

    Put(o.Get(), L"LEDColour", 2);
    Put(o.Get(), L"LEDSize", 33);
    Put(o.Get(), L"CommonAnode", 1);
    c.PutPort(11, 1);
    c.PutBit(11, 7);
    plat::ComPtr<IUnknown> r = Reloaded(o.Get());
    IQuorvaneComponentV5Ptr rc(r.Get());
    EXPECT_EQ(Long(r.Get(), L"LEDColour"), 2);
    EXPECT_EQ(Long(r.Get(), L"LEDSize"), 33);
    EXPECT_EQ(Long(r.Get(), L"CommonAnode"), 0) << "not kept";
    EXPECT_EQ(rc.GetPort(11), 1);
    EXPECT_EQ(rc.GetBit(11), 7);
    EXPECT_EQ(Extent(r.Get()).cy, 33);
    // A damaged bag: a colour without pictures and an oversized digit.
    plat::ComPtr<IUnknown> d = LoadedFrom({{L"LEDColour", 4}, {L"LEDSize", 500}});
    EXPECT_EQ(Long(d.Get(), L"LEDColour"), 0);
    EXPECT_EQ(Long(d.Get(), L"LEDSize"), 85);
    EXPECT_EQ(Extent(d.Get()).cx, 272);
    Render(d.Get());
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
