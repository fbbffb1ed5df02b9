// Flowchart layout with the built-in skin and fixed text cells (10 x 20 units), so every
// number is exact: the flowline's minimum size, the branches' places, annotations that
// push their icon down, descriptions, gaps, and the layout batches.
#include <cstdlib>

#include "editor/FlowPainterParts.h"
#include "editor/PainterFixture.h"
#include "model/BVTreeWalk.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"

namespace {

using namespace paintertest;

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Str(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}
#define EXPECT_RECT(actual, l, t, r, b) EXPECT_TRUE(SameRect(actual, RECT{l, t, r, b})) << Str(actual)

TEST_F(PainterTest, StartAndEndOnlyIsAtLeastOneIconWideAndTwoGapsTall) {
    auto macro = MakeMacro({});
    Layout(*macro);
    const FlowchartSizes sz = GetFlowchartSizes();
    EXPECT_EQ(sz.width, 250);
    EXPECT_EQ(sz.height, 100);
    EXPECT_EQ(sz.gap, 60);
    const RECT extent = painter.GetExtent();
    // The start icon's rounded ends reach 16 units past W/2; the width rule adds W to the
    // left edge before the first icon widens it.
    EXPECT_RECT(extent, -141, 0, 250, -320);
    EXPECT_GE(extent.right - extent.left, sz.width);
    EXPECT_LE(extent.bottom - extent.top, -2 * sz.gap);
    const BVCommand* start = macro->GetFirstCommand();
    const BVCommand* end = macro->GetLastCommand();
    EXPECT_EQ(L(start).origin.y, 0);
    EXPECT_EQ(L(end).origin.y, -160);  // icon height and one gap below
    EXPECT_RECT(L(start).head, -141, 0, 141, -100);
}

TEST_F(PainterTest, BranchesSitSideBySideOneGapApart) {
    auto* decision = new TestBranchIcon(2);
    auto macro = MakeMacro({decision});
    auto* inner = new TestIcon();
    AddToBranch(decision->GetBranch(1), {inner});
    Layout(*macro);
    const IconLayout& d = L(decision);
    // The diamond's top point lies 8 above its anchor line: the icon is lowered so that its
    // top touches the place it was given.
    EXPECT_EQ(d.origin.x, 0);
    EXPECT_EQ(d.origin.y, -160 - 8);
    EXPECT_RECT(d.head, -125, 8, 125, -200);
    const FlowlineLayout& b0 = F(decision->GetBranch(0));
    const FlowlineLayout& b1 = F(decision->GetBranch(1));
    EXPECT_EQ(b0.origin.x, d.origin.x);
    EXPECT_EQ(b0.origin.y, d.origin.y + d.icon.bottom);
    EXPECT_EQ(b1.origin.x, d.origin.x + (b0.rect.right - b0.rect.left) + 60);
    // An empty branch: hidden start (a gap), hidden end (half a gap), then the two-gap minimum.
    EXPECT_RECT(b0.rect, -125, 0, 250, -120);
    EXPECT_EQ(b1.origin.x, 435);
    // The icon inside the second branch is centred on that branch's line.
    EXPECT_EQ(L(inner).origin.x, 435);
    EXPECT_EQ(L(inner).origin.y, b1.origin.y - 60);
    // The branch area runs from the left of the first branch to past the last, and the
    // joint sits below the deeper branch.
    EXPECT_EQ(d.branch.left, -125);
    EXPECT_EQ(d.branch.right, 375 + 60 + (b1.rect.right - b1.rect.left) + 60);
    EXPECT_EQ(d.branch.bottom, std::min(b0.rect.bottom, b1.rect.bottom));
    EXPECT_EQ(d.TailOrigin().y, d.origin.y + d.icon.bottom + d.branch.bottom);
    // The flowline below continues under the joint.
    const BVCommand* end = macro->GetLastCommand();
    EXPECT_EQ(L(end).origin.y, d.TailOrigin().y + d.tail.bottom - d.tail.top - 60);
    // Later-branch texts were asked for with the branch's index.
    EXPECT_NE(std::find(decision->seenParts.begin(), decision->seenParts.end(), -1), decision->seenParts.end());
}

TEST_F(PainterTest, ATallAnnotationPushesTheIconDown) {
    auto* icon = new TestIcon(L"BVCalculationCmd", L"note");
    icon->SetAnnotationPos({36, 50});
    auto macro = MakeMacro({icon});
    Layout(*macro);
    const IconLayout& l = L(icon);
    // "note" is 4 cells (40) wide, one line of 20 plus 8 high; the box adds 1 on each side.
    EXPECT_RECT(l.annotationBox, 35, 0, 77, -28);
    // The annotation's top is level with the top the icon was given; the icon moved down.
    EXPECT_EQ(l.shift.y, -50);
    EXPECT_EQ(l.origin.y, -160);
    EXPECT_EQ(l.annotation.top, 0);
    EXPECT_RECT(l.head, -125, -50, 125, -150);
    // The skin sees the move as a negative "Iy" in the icon's snapshot.
    Render& skin = *painter.GetSkin(kFlowViewIcons);
    painter.SetIconVariables(icon, l.snapshot, nullptr);
    Render::Value iy;
    bool constant = false;
    ASSERT_TRUE(skin.GetVariable(L"Iy", iy, constant));
    EXPECT_EQ(iy.number, -50);
    // The icon rectangle covers head and annotation.
    EXPECT_EQ(l.icon.top, 0);
    EXPECT_EQ(l.icon.bottom, -150);
    EXPECT_EQ(l.icon.left, -125);
    EXPECT_GT(l.icon.right, 125);
}

// Icons read from a file whose annotation offsets and sizes are anything: laying them out and
// painting them stays inside 32 bits and gives a drawing of sane extent.
TEST_F(PainterTest, AnnotationsReadFromADamagedFileLayOutAndPaint) {
    const BVPoint values[] = {{0x40000000, 0x40000000},
                              {0x7FFFFFFF, 0x7FFFFFFF},
                              {-0x7FFFFFFF - 1, -0x7FFFFFFF - 1},
                              {0x7FFFFFFF, -0x7FFFFFFF - 1}};
    plat::DocumentVersionScope version(42);
    std::vector<BVCommand*> icons;
    for (const BVPoint& v : values) {
        TestIcon written(L"BVCalculationCmd", L"note");
        written.SetAnnotationPos(v);
        written.SetAnnotationSize(v);
        plat::MemFile file(256);
        {
            plat::Archive ar(file, plat::Archive::store);
            written.Serialize(ar);
            ar.Close();
        }
        auto* icon = new TestIcon(L"BVCalculationCmd", L"note");
        plat::MemFile back(file.Detach());
        plat::Archive ar(back, plat::Archive::load);
        icon->Serialize(ar);
        icon->SetFlag(kFlagAnnotationShown, true, 0);
        icons.push_back(icon);
    }
    auto macro = MakeMacro(icons);
    Layout(*macro);
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    const RECT extent = painter.GetExtent();
    const std::int64_t limit = 16LL * kAnnotationGeometryLimit;
    EXPECT_LT(std::abs(static_cast<std::int64_t>(extent.right) - extent.left), limit) << Str(extent);
    EXPECT_LT(std::abs(static_cast<std::int64_t>(extent.bottom) - extent.top), limit) << Str(extent);
}

TEST_F(PainterTest, DescriptionAndAnnotationBoxSizes) {
    struct Case {
        const char* what;
        int descriptionIcons;
        std::wstring description, text;
        BVPoint size;  // the icon's annotation limits
        SIZE expectedDescription;
        RECT expectedBox;
    };
    const Case cases[] = {
        {"no description shown", 0, L"Counts", L"", {0, 0}, {0, 0}, {35, 0, 67, -28}},
        {"text narrower than ABC gets ABC", 0, L"", L"x", {0, 0}, {0, 0}, {35, 0, 67, -28}},
        {"description with blanks round it", 1, L"Counts", L"", {0, 0}, {80, -28}, {35, 0, 67, -28}},
        {"two lines", 0, L"", L"first line\nsecond", {0, 0}, {0, 0}, {35, 0, 137, -48}},
        {"limited by the icon", 0, L"", L"first line\nsecond", {40, 32}, {0, 0}, {35, 0, 77, -32}},
        {"ampersands count twice", 0, L"", L"a&b&c", {0, 0}, {0, 0}, {35, 0, 107, -28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.SetDescriptionIcons(c.descriptionIcons);
        FlowPainter fresh(&options);
        fresh.SetTextMetrics(&metrics);
        auto* icon = new TestIcon(L"BVCalculationCmd", c.text);
        icon->SetDescription(c.description);
        icon->SetAnnotationSize(c.size);
        auto macro = MakeMacro({icon});
        fresh.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
        const IconLayout* l = fresh.GetIconLayout(icon, kFlowViewIcons);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->description.cx, c.expectedDescription.cx);
        EXPECT_EQ(l->description.cy, c.expectedDescription.cy);
        EXPECT_RECT(l->annotationBox, c.expectedBox.left, c.expectedBox.top, c.expectedBox.right, c.expectedBox.bottom);
    }
}

TEST_F(PainterTest, AnEmptyIconAddsHalfAGapOnlyAsTheLastOne) {
    // An icon the skin does not know measures empty.
    auto middle = MakeMacro({new TestIcon(L"NoSuchIcon")});
    Layout(*middle);
    const LONG withMiddle = painter.GetExtent().bottom;
    auto plain = MakeMacro({});
    Layout(*plain);
    EXPECT_EQ(withMiddle, painter.GetExtent().bottom);

    auto last = MakeMacro({});
    auto* empty = new TestIcon(L"NoSuchIcon");
    last->InsertCommand(empty, last->GetLastCommand());
    Layout(*last);
    EXPECT_EQ(L(empty).origin.y, -320);
    EXPECT_EQ(painter.GetExtent().bottom, -320 - 30);
}

TEST_F(PainterTest, ALoopWithItsTextAtTheTailLowersTheFlowUnderItsAnnotation) {
    auto* loop = new TestBranchIcon(1, L"BVLoopCmd", kKindLoop);
    loop->textAtTail = true;
    auto macro = MakeMacro({loop});
    Layout(*macro);
    const IconLayout& l = L(loop);
    EXPECT_FALSE(l.textAtHead);
    // No text: the annotation is not measured, the icon rectangle is the head alone.
    EXPECT_TRUE(IsEmptyRect(l.annotation));
    EXPECT_RECT(l.icon, -125, 0, 125, -100);
    EXPECT_RECT(l.tail, -125, 0, 125, -100);
    const BVCommand* end = macro->GetLastCommand();
    EXPECT_EQ(L(end).origin.y, l.TailOrigin().y - 100 - 60);
}

TEST_F(PainterTest, ABatchRemeasuresOnlyStampedIcons) {
    options.SetDescriptionIcons(1);
    FlowPainter batch(&options);
    batch.SetTextMetrics(&metrics);
    auto* a = new TestIcon();
    auto* b = new TestIcon();
    a->SetDescription(L"aa");
    b->SetDescription(L"bb");
    auto macro = MakeMacro({a, b});
    batch.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
    EXPECT_EQ(batch.GetIconLayout(a, 1)->description.cx, 40);

    const std::uint32_t generation = batch.BeginLayoutBatch(true);
    EXPECT_EQ(generation, 2u);
    a->SetDescription(L"aaaa");
    b->SetDescription(L"bbbb");
    SetLayoutStamp(b, generation);
    batch.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
    EXPECT_EQ(batch.GetIconLayout(a, 1)->description.cx, 40);  // kept
    EXPECT_EQ(batch.GetIconLayout(b, 1)->description.cx, 60);  // re-measured
    const int snapshots = batch.GetSnapshotCount();
    batch.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
    EXPECT_EQ(batch.GetSnapshotCount(), snapshots);  // overwritten in place, not appended
    batch.BeginLayoutBatch(false);
    batch.BeginLayoutBatch(false);  // an extra end does nothing
    batch.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
    EXPECT_EQ(batch.GetIconLayout(a, 1)->description.cx, 60);
}

// A drag that goes on for long re-measures the same icons again and again inside its
// batches: every icon's variables replay as a fresh painter records them, the dragged
// icons' and the others' alike.
TEST_F(PainterTest, ALongDragKeepsEveryIconsVariables) {
    std::vector<BVCommand*> icons;
    for (int i = 0; i < 6; ++i) {
        auto* icon = i % 3 == 2 ? static_cast<BVCommand*>(new TestBranchIcon(2))
                                : new TestIcon(L"BVCalculationCmd", std::wstring(120, static_cast<wchar_t>(L'a' + i)));
        icons.push_back(icon);
    }
    auto macro = MakeMacro(icons);
    Layout(*macro);
    const auto variables = [](FlowPainter& p, const BVCommand* c) {
        p.SetIconVariables(c, p.GetIconLayout(c, kFlowViewIcons)->snapshot, nullptr);
        std::wstring seen;
        for (const wchar_t* name : {L"As", L"Ds", L"if", L"else", L"Ay0", L"Ax1"}) {
            Render::Value value;
            bool constant = false;
            seen += p.GetSkin(kFlowViewIcons)->GetVariable(name, value, constant)
                        ? value.text + L"/" + std::to_wstring(value.number) + L";"
                        : L"-;";
        }
        return seen;
    };
    // Both dragged icons together, then the first alone, so that the second's variables
    // are kept from long before while the others are replaced.
    for (int move = 0; move < 400; ++move) {
        const std::uint32_t generation = painter.BeginLayoutBatch(true);
        BVCommand* dragged = icons[static_cast<std::size_t>(move < 200 && move % 2 == 1 ? 2 : 0)];
        dragged->SetAnnotationPos({36, move % 7});
        SetLayoutStamp(dragged, generation);
        Layout(*macro);
        painter.BeginLayoutBatch(false);
    }
    FlowPainter fresh(&options);
    fresh.SetTextMetrics(&metrics);
    fresh.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(variables(painter, icons[i]), variables(fresh, icons[i]));
    }
}

// An annotation's measured size is kept from one layout to the next only while its text,
// the font, the mapping and the text measurement stay the same.
TEST_F(PainterTest, AnAnnotationIsMeasuredAgainWhenTheFontMappingOrMeasurementChanges) {
    // Cells that grow with the font's height and the window extent.
    class FontCells : public TextMetricsSource {
    public:
        SIZE Extent(const plat::DC& dc, std::wstring_view line) const override {
            const LONG cell = dc.GetDeviceFont().pixelHeight + dc.GetWindowExt().cx;
            return {static_cast<LONG>(line.size()) * cell, 20};
        }
        int FontHeight(const plat::DC&) const override { return 20; }
    } fontCells;
    painter.SetTextMetrics(&fontCells);
    auto* icon = new TestIcon(L"BVCalculationCmd", L"count = count + 1");
    icon->SetAnnotationSize({0, 0});  // no limit
    auto macro = MakeMacro({icon});
    const auto expectAsFresh = [&](const TextMetricsSource& source) {
        Layout(*macro);
        FlowPainter fresh(&options);
        fresh.SetTextMetrics(&source);
        fresh.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
        EXPECT_TRUE(SameRect(L(icon).annotationBox, fresh.GetIconLayout(icon, kFlowViewIcons)->annotationBox))
            << Str(L(icon).annotationBox) << " " << Str(fresh.GetIconLayout(icon, kFlowViewIcons)->annotationBox);
        return L(icon).annotationBox.right - L(icon).annotationBox.left;
    };
    const LONG first = expectAsFresh(fontCells);
    EXPECT_EQ(expectAsFresh(fontCells), first);
    {
        SCOPED_TRACE("a larger font");
        options.SetFontSize(options.GetFontSize() * 2);
        EXPECT_GT(expectAsFresh(fontCells), first);
    }
    {
        SCOPED_TRACE("zoomed out");
        dc.SetWindowExt(2, 2);
        const LONG zoomed = expectAsFresh(fontCells);
        dc.SetWindowExt(1, 1);
        EXPECT_NE(zoomed, expectAsFresh(fontCells));
    }
    {
        SCOPED_TRACE("another measurement");
        painter.SetTextMetrics(&metrics);
        expectAsFresh(metrics);
    }
}

TEST_F(PainterTest, LockedLayoutAndPaintDoNothing) {
    auto macro = MakeMacro({new TestIcon()});
    Layout(*macro);
    const RECT before = painter.GetExtent();
    LockFlowPainting(true);
    LockFlowPainting(true);
    EXPECT_EQ(GetFlowPaintingLock(), 2);
    auto other = MakeMacro({new TestIcon(), new TestIcon()});
    Layout(*other);
    EXPECT_TRUE(SameRect(painter.GetExtent(), before));
    dc.Recorder().Clear();
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    painter.PaintBackdrop(0, POINT{0, 0}, &dc);
    EXPECT_TRUE(dc.Calls().empty());
    LockFlowPainting(false);
    LockFlowPainting(false);
    LockFlowPainting(false);
    EXPECT_EQ(GetFlowPaintingLock(), 0);
    Layout(*other);
    EXPECT_FALSE(SameRect(painter.GetExtent(), before));
    painter.Paint(other.get(), POINT{0, 0}, &dc, false);
    EXPECT_FALSE(dc.Calls().empty());
}

}  // namespace

// An icon part whose macros overwrite the icon's own variables when the annotation is
// worked out: the anchors and the snapshot still see the variables the painter set.
const wchar_t* const kMeddlingSkin =
    LR"(<root>
    <icon name="annotation"><rectangle x0="Ax0" y0="Ay0" x1="Ax1" y1="Ay1"/></icon>
    <icon name="boxed"><rectangle x0="Ax0-5" y0="Ay0" x1="Ax1" y1="Ay1"/></icon>
    <icon name="Plain" part="main0">
      <rectangle x0="-W/2" y0="Iy" x1="W/2" y1="Iy-H"/>
      <anchor name="in" x="Ix" y="Iy"/>
      <anchor name="out" x="Ix+Ay0" y="Iy-H"/>
    </icon>
    <icon name="Meddles" part="main0">
      <macro name="Iy" value="Iy-40"/>
      <macro name="Ax0" value="999"/>
      <macro name="anno_i" value="'boxed'"/>
      <rectangle x0="-W/2" y0="Iy" x1="W/2" y1="Iy-H"/>
      <anchor name="in" x="Ix" y="Iy"/>
      <anchor name="out" x="Ix+Ay0" y="Iy-H"/>
    </icon>
  </root>)";

TEST_F(PainterTest, MacrosOfAnIconLeaveItsOwnVariablesToItsAnchors) {
    Render& skin = *painter.GetSkin(kFlowViewIcons);
    ASSERT_TRUE(skin.LoadText(kMeddlingSkin));
    painter.SetConstants(skin);
    struct Case {
        const char* what;
        BVPoint offset;
        LONG iy;  // the icon's "Iy" after the layout
    };
    const Case cases[] = {{"not pushed", {36, 0}, 0}, {"pushed down by its annotation", {36, 50}, -50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* plain = new TestIcon(L"Plain", L"note");
        auto* meddles = new TestIcon(L"Meddles", L"note");
        plain->SetAnnotationPos(c.offset);
        meddles->SetAnnotationPos(c.offset);
        auto macro = MakeMacro({plain, meddles});
        Layout(*macro);
        const IconLayout& p = L(plain);
        const IconLayout& m = L(meddles);
        EXPECT_EQ(p.shift.y, c.iy);
        EXPECT_EQ(m.shift.y, c.iy);
        for (const IconLayout* l : {&p, &m}) {
            EXPECT_EQ(l->anchors[kAnchorMain0][kAnchorIn].x, 0);
            EXPECT_EQ(l->anchors[kAnchorMain0][kAnchorIn].y, c.iy);
            EXPECT_EQ(l->anchors[kAnchorMain0][kAnchorOut].x, l->annotationBox.top);
            EXPECT_EQ(l->anchors[kAnchorMain0][kAnchorOut].y, c.iy - 100);
            EXPECT_RECT(l->head, -125, c.iy, 125, c.iy - 100);
        }
        // The annotation itself is measured after the macros ran, with the icon they name.
        EXPECT_EQ(p.annotation.left, p.annotationBox.left);
        EXPECT_EQ(m.annotation.right, 994);  // Ax0 - 5 from the macro, the rightmost x
        for (const BVCommand* icon : {static_cast<BVCommand*>(plain), static_cast<BVCommand*>(meddles)}) {
            painter.SetIconVariables(icon, L(icon).snapshot, nullptr);
            Render::Value v;
            bool constant = false;
            ASSERT_TRUE(skin.GetVariable(L"Iy", v, constant));
            EXPECT_EQ(v.number, c.iy);
            ASSERT_TRUE(skin.GetVariable(L"Ax0", v, constant));
            EXPECT_EQ(v.number, L(icon).annotationBox.left);
            EXPECT_FALSE(skin.GetVariable(L"anno_i", v, constant));
        }
    }
}

TEST_F(PainterTest, IconsInARowWithOneDescriptionEachMeasureTheirOwn) {
    options.SetDescriptionIcons(1);
    FlowPainter fresh(&options);
    fresh.SetTextMetrics(&metrics);
    const std::wstring descriptions[] = {L"aa", L"aa", L"bbb", L"", L"", L"aa", L"a\nbbbbb"};
    const SIZE expected[] = {{40, -28}, {40, -28}, {50, -28}, {20, -28}, {20, -28}, {40, -28}, {60, -48}};
    std::vector<BVCommand*> icons;
    for (const std::wstring& d : descriptions) {
        auto* icon = new TestIcon();
        icon->SetDescription(d);
        icons.push_back(icon);
    }
    auto macro = MakeMacro(icons);
    for (int round = 0; round < 2; ++round) {
        fresh.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
        for (std::size_t i = 0; i < icons.size(); ++i) {
            SCOPED_TRACE(i);
            const IconLayout* l = fresh.GetIconLayout(icons[i], kFlowViewIcons);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->description.cx, expected[i].cx);
            EXPECT_EQ(l->description.cy, expected[i].cy);
        }
        // The limits take part: a layout with them cuts the same texts.
        options.SetLimitDescriptionSize(1);
        options.SetMaxDisplayName(45);
        options.SetMaxAnnotationY(30);
        fresh.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
        EXPECT_EQ(fresh.GetIconLayout(icons[2], kFlowViewIcons)->description.cx, 45);
        EXPECT_EQ(fresh.GetIconLayout(icons[6], kFlowViewIcons)->description.cy, -30);
        EXPECT_EQ(fresh.GetIconLayout(icons[0], kFlowViewIcons)->description.cx, 40);
        options.SetLimitDescriptionSize(0);
    }
}

// A painter lays a macro out again from the records of its last layout; after edits in
// place (icons deleted, inserted where they were, moved into a branch, texts changed, an
// annotation added) it gives what a painter laying the macro out for the first time gives.
namespace {

// Every icon of the macro laid out by mine as theirs lays it out.
void ExpectSameIconLayouts(const FlowPainter& mine, const FlowPainter& theirs, BVFlowline& macro) {
    for (BVCommand* c = macro.GetFirstCommand(); c; c = GetNextCommand(c, nullptr, kWalkAll)) {
        const IconLayout* a = mine.GetIconLayout(c, kFlowViewIcons);
        const IconLayout* b = theirs.GetIconLayout(c, kFlowViewIcons);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->origin.x, b->origin.x);
        EXPECT_EQ(a->origin.y, b->origin.y);
        EXPECT_TRUE(SameRect(a->bounds, b->bounds)) << Str(a->bounds) << " " << Str(b->bounds);
        EXPECT_TRUE(SameRect(a->head, b->head)) << Str(a->head) << " " << Str(b->head);
        EXPECT_TRUE(SameRect(a->annotationBox, b->annotationBox));
        EXPECT_EQ(a->description.cx, b->description.cx);
        EXPECT_EQ(a->annotationText, b->annotationText);
    }
}

}  // namespace

TEST_F(PainterTest, ALayoutAfterEditsGivesWhatAFreshPainterGives) {
    options.SetDescriptionIcons(1);
    auto* first = new TestIcon(L"BVCalculationCmd", L"x = 1");
    auto* second = new TestIcon(L"BVDelayCmd", L"10");
    auto* decision = new TestBranchIcon(2);
    auto* loop = new TestBranchIcon(1, L"BVLoopCmd", kKindLoop);
    auto* last = new TestIcon(L"BVOutputCmd", L"PORTB");
    auto macro = MakeMacro({first, second, decision, loop, last});
    AddToBranch(decision->GetBranch(0), {new TestIcon(L"BVCalculationCmd", L"a = 0")});
    auto* inner = new TestIcon(L"BVCalculationCmd", L"i = i + 1");
    AddToBranch(loop->GetBranch(0), {inner});
    Layout(*macro);
    Layout(*macro);

    auto expectAsFresh = [&](const char* step) {
        SCOPED_TRACE(step);
        Layout(*macro);
        FlowPainter fresh(&options);
        fresh.SetTextMetrics(&metrics);
        fresh.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
        EXPECT_TRUE(SameRect(painter.GetExtent(), fresh.GetExtent()))
            << Str(painter.GetExtent()) << " " << Str(fresh.GetExtent());
        ExpectSameIconLayouts(painter, fresh, *macro);
    };
    // The second icon goes and a new one takes its place (often at its address).
    macro->RemoveCommand(second);
    delete second;
    auto* replacement = new TestIcon(L"BVInputCmd", L"PORTA");
    macro->InsertCommand(replacement, first);
    expectAsFresh("replaced");
    // The first icon moves into the decision's empty branch; texts change.
    macro->RemoveCommand(first);
    AddToBranch(decision->GetBranch(1), {first});
    first->SetText(L"a much longer text = 1 + 2 + 3");
    inner->SetDescription(L"counts");
    expectAsFresh("moved");
    // A taller annotation pushed down, and the loop emptied.
    last->SetText(L"two\nlines");
    last->SetAnnotationPos({36, 50});
    loop->GetBranch(0)->RemoveCommand(inner);
    delete inner;
    expectAsFresh("emptied");
}

namespace {

// A long macro of plain, branching and looping icons with texts of different lengths.
std::unique_ptr<BVFlowline> LongMacro(int rounds) {
    std::vector<BVCommand*> icons;
    std::vector<std::pair<BVFlowline*, BVCommand*>> inner;
    for (int i = 0; i < rounds; ++i) {
        icons.push_back(
            new TestIcon(L"BVCalculationCmd", L"x = " + std::wstring(static_cast<std::size_t>(i % 7), L'1')));
        auto* decision = new TestBranchIcon(2);
        icons.push_back(decision);
        inner.emplace_back(decision->GetBranch(1), new TestIcon(L"BVCalculationCmd", L"a = 0"));
        auto* loop = new TestBranchIcon(1, L"BVLoopCmd", kKindLoop);
        icons.push_back(loop);
        inner.emplace_back(loop->GetBranch(0), new TestIcon(L"BVDelayCmd", L"10"));
    }
    auto macro = MakeMacro(icons);
    for (auto& [branch, icon] : inner) AddToBranch(branch, {icon});
    return macro;
}

// The calls of two paints are the same, in the same order.
void ExpectSameCalls(const std::vector<plat::RecordedCall>& actual, const std::vector<plat::RecordedCall>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << i;
        EXPECT_EQ(actual[i].args, expected[i].args) << i;
    }
}

}  // namespace

TEST_F(PainterTest, APartialLayoutGoneOnWithInPiecesEndsAsTheWholeLayout) {
    auto macro = LongMacro(40);
    FlowPainter whole(&options);
    whole.SetTextMetrics(&metrics);
    whole.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
    ASSERT_TRUE(whole.IsLayoutComplete());

    painter.LayoutDownTo(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc, -2000);
    ASSERT_FALSE(painter.IsLayoutComplete());
    // Laid out to the first icon past the limit, nothing below it; those laid out sit where
    // the whole layout puts them.
    int laid = 0;
    const BVCommand* firstMissing = nullptr;
    for (const BVCommand* c = macro->GetFirstCommand(); c; c = flowpaint::NextInFlowline(c)) {
        const IconLayout* mine = painter.GetIconLayout(c, kFlowViewIcons);
        if (!mine) {
            if (!firstMissing) firstMissing = c;
            continue;
        }
        EXPECT_EQ(firstMissing, nullptr) << "an icon below one not laid out was laid out";
        ++laid;
        const IconLayout& theirs = *whole.GetIconLayout(c, kFlowViewIcons);
        EXPECT_EQ(mine->origin.y, theirs.origin.y);
        EXPECT_TRUE(SameRect(mine->bounds, theirs.bounds)) << Str(mine->bounds) << " " << Str(theirs.bounds);
    }
    ASSERT_NE(firstMissing, nullptr);
    EXPECT_LT(whole.GetIconLayout(firstMissing, kFlowViewIcons)->bounds.top, -2000);
    EXPECT_GT(laid, 2);
    // The extent is reckoned from the icons laid out: far below them, near the whole one.
    const RECT estimate = painter.GetExtent(), exact = whole.GetExtent();
    EXPECT_LT(estimate.bottom, 4 * -2000);
    EXPECT_GT(estimate.bottom, 2 * exact.bottom);
    EXPECT_LT(estimate.bottom, exact.bottom / 2);

    // Gone on with down to a lower limit, then a few icons at a time.
    EXPECT_FALSE(painter.ContinueLayout(&dc, -6000));
    EXPECT_EQ(painter.GetIconLayout(firstMissing, kFlowViewIcons)->origin.y,
              whole.GetIconLayout(firstMissing, kFlowViewIcons)->origin.y);
    int pieces = 0;
    while (!painter.ContinueLayout(&dc, FlowPainter::kNoLayoutLimit, 7)) ASSERT_LT(++pieces, 100);
    EXPECT_GT(pieces, 3);
    EXPECT_TRUE(SameRect(painter.GetExtent(), exact)) << Str(painter.GetExtent()) << " " << Str(exact);
    ExpectSameIconLayouts(painter, whole, *macro);
    // A paint of the completed layout draws what the whole layout's paint draws.
    dc.Recorder().Clear();
    whole.Paint(macro.get(), POINT{0, 0}, &dc, false);
    const std::vector<plat::RecordedCall> expected = dc.Calls();
    dc.Recorder().Clear();
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    ExpectSameCalls(dc.Calls(), expected);
}

TEST_F(PainterTest, APaintOfAPartialLayoutDrawsItsIconsAsTheWholeLayoutDoesAndStopsBelowThem) {
    auto macro = LongMacro(40);
    dc.IntersectClipRect(RECT{-2000, 100, 2000, -1500});
    FlowPainter whole(&options);
    whole.SetTextMetrics(&metrics);
    whole.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
    whole.Paint(macro.get(), POINT{0, 0}, &dc, false);
    const std::vector<plat::RecordedCall> expected = dc.Calls();
    dc.Recorder().Clear();
    painter.LayoutDownTo(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc, -3000);
    ASSERT_FALSE(painter.IsLayoutComplete());
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    ExpectSameCalls(dc.Calls(), expected);
    // Without culling, the paint stops at the first icon not laid out.
    painter.SetOptions(0, kPaintCullToClip);
    whole.SetOptions(0, kPaintCullToClip);
    dc.Recorder().Clear();
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    const std::size_t partial = dc.Calls().size();
    dc.Recorder().Clear();
    whole.Paint(macro.get(), POINT{0, 0}, &dc, false);
    EXPECT_LT(partial, dc.Calls().size() / 2);
    // A new whole layout leaves nothing pending.
    painter.Layout(macro.get(), kFlowViewIcons, POINT{0, 0}, &dc);
    EXPECT_TRUE(painter.IsLayoutComplete());
    EXPECT_TRUE(painter.ContinueLayout(&dc, FlowPainter::kNoLayoutLimit));
}
