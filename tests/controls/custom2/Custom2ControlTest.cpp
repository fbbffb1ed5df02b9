// The custom component (QV5_AVR_Custom2): the user's code file through the template, its ten
// labels and values (new instance, bag, properties by name), the values put in for "%a" to
// "%j", the device file kept but not read, and the icon frame.
#include "controls/custom2/Custom2Texts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class Custom2ControlTest : public controltest::ControlFixture {
protected:
    Custom2ControlTest() : ControlFixture(L"QV5_AVR_Custom2.so", custom2::kClsidCustom2) {}

    static std::wstring Get(IUnknown* o, const std::wstring& name) {
        return vb::GetStringProperty(Dispatch(o).Get(), name.c_str());
    }
    static void Put(IUnknown* o, const std::wstring& name, const std::wstring& value) {
        vb::PutStringProperty(Dispatch(o).Get(), name.c_str(), value);
    }
    static std::wstring N(int n) { return std::to_wstring(n); }
};

TEST_F(Custom2ControlTest, ANewInstanceAndABagWithoutTheKeysStartDifferently) {
    plat::ComPtr<IUnknown> o = Create();
    EXPECT_EQ(Get(o.Get(), L"sLabel1"), L"l1");
    EXPECT_EQ(Get(o.Get(), L"sValue1"), L"my value");
    for (int n = 2; n <= 10; ++n) {
        EXPECT_EQ(Get(o.Get(), L"sLabel" + N(n)), L"");
        EXPECT_EQ(Get(o.Get(), L"sValue" + N(n)), L"");
    }
    Control(o.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(Get(o.Get(), L"sLabel" + N(n)), L"lab" + N(n));
        EXPECT_EQ(Get(o.Get(), L"sValue" + N(n)), L"val" + N(n));
    }
}

// Pins first (the filler pin of a code file without pins), then labels 1 to 10, values 1 to 10.
TEST_F(Custom2ControlTest, TheBagKeepsTheTwentyStringsAfterThePin) {
    plat::ComPtr<IUnknown> o = Create();
    for (int n = 1; n <= 10; ++n) {
        Put(o.Get(), L"sLabel" + N(n), L"label " + N(n));
        Put(o.Get(), L"sValue" + N(n), n == 4 ? L"" : L"\"x\" \u00e9 " + N(n));
    }
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    std::vector<std::wstring> expected = {L"Port0", L"Bit0"};
    for (const wchar_t* kind : {L"Label", L"Value"})
        for (int n = 1; n <= 10; ++n) expected.push_back(kind + N(n));
    EXPECT_EQ(log.keys, expected);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(Get(loaded.Get(), L"sLabel" + N(n)), L"label " + N(n));
        EXPECT_EQ(Get(loaded.Get(), L"sValue" + N(n)), n == 4 ? L"" : L"\"x\" \u00e9 " + N(n));
    }
}

TEST_F(Custom2ControlTest, TheValuesTakeThePlacesOfTheirPlaceholders) {
    struct Case {
        std::vector<std::pair<int, std::wstring>> values;
        std::wstring text, replaced;
    };
    const Case cases[] = {
        {{{1, L"1"}, {2, L"PORTB"}}, L"x = %a; y = %b;", L"x = 1; y = PORTB;"},
        {{{1, L"1"}}, L"%A %k % a %%a", L"%A %k % a %1"},
        {{{3, L""}}, L"[%c%c]", L"[]"},
        {{{1, L"%c"}, {3, L"7"}}, L"%a", L"7"},   // a later placeholder brought in is replaced
        {{{1, L"q"}, {2, L"%a"}}, L"%b", L"%a"},  // an earlier one stays
        {{{1, L"x%a"}}, L"%a+%a", L"x%a+x%a"},    // its own placeholder ends the pass
        {{{10, L"ten"}, {9, L"nine"}}, L"%j %i %h", L"ten nine %h"},
    };
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        for (int n = 1; n <= 10; ++n) Put(o.Get(), L"sValue" + N(n), L"%" + std::wstring(1, L'a' + n - 1));
        for (const auto& [n, value] : k.values) Put(o.Get(), L"sValue" + N(n), value);
        // The labels never change the text.
        Put(o.Get(), L"sLabel1", L"%b");
        EXPECT_EQ(c.MacroCodeOverride(k.text), k.replaced) << plat::ToUtf8(k.text);
    }
}

// The device file is kept, never read: no port-width message, no "_MS.c" file; the start-up
// code comes again from the code file.
TEST_F(Custom2ControlTest, TheDeviceFileIsNotRead) {
    qvtest::TempDir dir;
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.InitialisationCode(), L"");
    SetTarget(c, DeviceFile(dir, "dorn.qvd", {{"DORNSystem", "1"}, {"PortBits", "12"}}));
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_Custom2.c"));
    EXPECT_EQ(c.InitialisationCode(), L"\tUSER2_Count = 0;\n");
    c.PutQvdFilename(plat::FromPath(dir / "missing.qvd"));
    EXPECT_TRUE(c.HasInitialisation());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(c.Description(), L"User component 2");
    EXPECT_EQ(c.PinCount(), 0);
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.MacroNames(), (std::vector<std::wstring>{L"Count|Count|void", L"Read|Read|KT_UINT8", L"Add|Add|void"}));
}

// 560 twips a side whatever it is given; the picture and red corners, gone while simulating.
TEST_F(Custom2ControlTest, TheIconFrameIsHiddenWhileSimulating) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    const SIZE s = Extent(o.Get());
    EXPECT_EQ(s.cx, 37);
    EXPECT_EQ(s.cy, 37);
    auto shown = Render(o.Get());
    EXPECT_EQ(ColourAt(*shown, 1, 1), 0x0000FFu);    // top-left bar
    EXPECT_EQ(ColourAt(*shown, 35, 35), 0x0000FFu);  // bottom-right bar
    EXPECT_EQ(ColourAt(*shown, 18, 1), 0xFFFFFFu);   // between the bars
    EXPECT_EQ(ColourAt(*shown, 13, 8), 0x000000u);   // the picture's chip
    EXPECT_EQ(Red(ColourAt(*shown, 14, 10)), 255);   // a question mark
    c.StartSimulation();
    auto blank = Render(o.Get());
    for (int y = 0; y < 37; y += 3)
        for (int x = 0; x < 37; x += 3) EXPECT_EQ(ColourAt(*blank, x, y), 0xFFFFFFu) << x << "," << y;
    c.StopSimulation();
    EXPECT_EQ(ColourAt(*Render(o.Get()), 1, 1), 0x0000FFu);
}

}  // namespace
