// The painter object: its settings and colours, the built-in skin when a named one does
// not load, the constants the skin sees, the options, the shadow offset and the chart font.
#include "editor/PainterFixture.h"
#include "support/XMLTag.h"

namespace {

using namespace paintertest;

// The result of GetVariable is dropped, so a name the skin lacks shows up as a default Value
// failing the caller's comparison. The constant flag is only there because the call needs
// somewhere to put it.
Render::Value Var(Render& skin, const wchar_t* name) {
    Render::Value v;
    bool constant = false;
    skin.GetVariable(name, v, constant);
    return v;
}

TEST_F(PainterTest, ColoursFromTheSettings) {
    struct Case {
        const char* what;
        // For selected and disabled, -1 asks for a derived colour; any other value is taken as
        // given.
        LONG icon, selected, disabled, back, backStyle;
        COLORREF slots[4];
    };
    // COLORREF keeps red in the low byte, so 0xFF2020 is a blue. The derived disabled colour
    // halves each byte of the icon colour and of slot 3, then adds them, so both halves round
    // down: 0xAA with 0xFF gives 0x55 + 0x7F = 0xD4. Slot 3 is white under back style 1 and
    // BackColor under style 0, where 0xAA with 0x20 gives 0x55 + 0x10 = 0x65.
    const Case cases[] = {
        {"defaults", 0xAAFFFF, -1, -1, 0xFFD7BB, 1, {0xAAFFFF, 0xFFFFC0, 0xD4FEFE, 0xFFFFFF}},
        {"green nibble not below red, red below blue",
         0xFF2020,
         -1,
         -1,
         0xFFD7BB,
         1,
         {0xFF2020, 0xC0FFFF, 0xFE8F8F, 0xFFFFFF}},
        {"green below red", 0x0030F0, -1, -1, 0xFFD7BB, 1, {0x0030F0, 0xFFFFC0, 0x7F97F7, 0xFFFFFF}},
        {"back colour used without the back style",
         0xAAFFFF,
         -1,
         -1,
         0x204060,
         0,
         {0xAAFFFF, 0xFFFFC0, 0x659FAF, 0x204060}},
        {"colours given", 0xAAFFFF, 0x123456, 0x654321, 0xFFD7BB, 1, {0xAAFFFF, 0x123456, 0x654321, 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.SetIconColor(c.icon);
        options.SetSelectedColor(c.selected);
        options.SetDisabledColor(c.disabled);
        options.SetBackColor(c.back);
        options.SetBackStyle(c.backStyle);
        // Built anew for each row, after the options are set, so no skin or colour carries over
        // from the row before. The layout must precede GetSkin, since it loads the skin.
        FlowPainter fresh(&options);
        auto macro = MakeMacro({});
        fresh.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
        Render& skin = *fresh.GetSkin(kFlowViewIcons);
        for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(skin.GetColour(slot), c.slots[slot]) << "slot " << slot;
        EXPECT_EQ(static_cast<COLORREF>(Var(skin, L"Srgb").number), c.slots[1]);
    }
}

TEST_F(PainterTest, AMissingSkinFileFallsBackToTheBuiltInOne) {
    options.SetIconViewStyle(L"no-such-skin.xml");
    options.SetDescriptionIcons(1);
    options.SetTextInsideIcons(1);
    FlowPainter fresh(&options);
    auto macro = MakeMacro({});
    fresh.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
    Render& skin = *fresh.GetSkin(kFlowViewIcons);
    ASSERT_TRUE(skin.IsLoaded());
    // The name inside the loaded document shows that the built-in skin stands in for the missing
    // file.
    EXPECT_EQ(skin.GetRoot()->FindChild(L"info")->GetAttribute(L"name", L""), L"Flowchart icons");
    EXPECT_EQ(Var(skin, L"W").number, 250);
    EXPECT_EQ(Var(skin, L"H").number, 100);
    EXPECT_EQ(Var(skin, L"G").number, 60);
    EXPECT_EQ(Var(skin, L"L").number, 12);
    EXPECT_EQ(Var(skin, L"Dview").number, 1);
    EXPECT_EQ(Var(skin, L"Tview").number, 1);
    // Logical y grows upwards, so the negative y puts the shadow below the icon, to its right.
    const POINT shadow = fresh.GetShadowOffset();
    EXPECT_EQ(shadow.x, 8);
    EXPECT_EQ(shadow.y, -8);
    EXPECT_EQ(fresh.GetSkin(4), nullptr);
    EXPECT_NE(fresh.GetSkin(0), nullptr);
    // Cleared skins load again on the next layout.
    fresh.ClearSkins();
    // The reference taken before ClearSkins is still used here and after the next layout: clearing
    // unloads the Render object in place, and the layout fills the same object again.
    EXPECT_FALSE(skin.IsLoaded());
    fresh.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
    EXPECT_TRUE(skin.IsLoaded());
}

TEST_F(PainterTest, OptionsAndSizesFromTheSettings) {
    EXPECT_EQ(painter.GetOptions(), 13);
    // The second argument is the mask of bits to change, and the return value is the old set: 13
    // with its low two bits replaced by 2 is 12 + 2 = 14.
    EXPECT_EQ(painter.SetOptions(2, 3), 13);
    EXPECT_EQ(painter.GetOptions(), 14);
    EXPECT_EQ(painter.GetShadowOffset().x, 0);  // no skin yet
    options.SetCmdWidth(300);
    options.SetCmdGap(40);
    FlowPainter sized(&options);
    auto macro = MakeMacro({});
    sized.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
    // The sizes come from free functions that take no painter, so they are shared state that a
    // layout updates.
    EXPECT_EQ(GetFlowchartSizes().width, 300);
    EXPECT_EQ(GetFlowchartSizes().gap, 40);
    EXPECT_EQ(GetIconAreaSize().width, 300);
    // Puts the shared sizes back to 250 and 60 through another layout, as tests run later in the
    // same process expect them.
    options.SetCmdWidth(250);
    options.SetCmdGap(60);
    FlowPainter back(&options);
    back.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
    EXPECT_EQ(GetFlowchartSizes().width, 250);
}

// The chart font's quality is the low byte of FontQuality, passed on as it is: the text engine
// draws each quality with its own glyph edges.
TEST_F(PainterTest, TheChartFontHasTheOptionsSizeFaceAndQuality) {
    const plat::LogFont standard = ChartLogFont(options);
    // A negative lfHeight asks for a character height rather than a cell height, so size 40
    // becomes -40.
    EXPECT_EQ(standard.lfHeight, -40);
    EXPECT_EQ(standard.lfWeight, plat::FW_NORMAL);
    EXPECT_EQ(standard.lfQuality, plat::CLEARTYPE_QUALITY);
    EXPECT_EQ(ChartLogFont(options, plat::FW_BOLD).lfWeight, plat::FW_BOLD);
    // Option 0x103 has a bit above the low byte; masking leaves 3, so it must match the plain 3
    // row.
    const struct {
        LONG option;
        BYTE quality;
        plat::GlyphEdges edges;
    } cases[] = {
        {4, plat::ANTIALIASED_QUALITY, plat::GlyphEdges::Grey},
        {3, plat::NONANTIALIASED_QUALITY, plat::GlyphEdges::Sharp},
        {0x103, plat::NONANTIALIASED_QUALITY, plat::GlyphEdges::Sharp},
        {6, plat::CLEARTYPE_NATURAL_QUALITY, plat::GlyphEdges::Subpixel},
        {0, plat::DEFAULT_QUALITY, plat::GlyphEdges::Grey},
    };
    for (const auto& c : cases) {
        options.SetFontQuality(c.option);
        options.SetFontSize(30);
        options.SetFontFace(L"Courier New");
        const plat::LogFont lf = ChartLogFont(options);
        EXPECT_EQ(lf.lfQuality, c.quality) << c.option;
        EXPECT_EQ(lf.lfHeight, -30);
        EXPECT_EQ(lf.lfFaceName, L"Courier New");
        EXPECT_EQ(plat::GlyphEdgesFor(lf.lfQuality), c.edges) << c.option;
    }
}

}  // namespace
