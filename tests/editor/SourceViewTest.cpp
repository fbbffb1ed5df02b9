// The source view: one band per span of generated code, placed by the span's lines; spans
// of deleted icons skipped; the disabled colour; marks from each span's own record; the
// insert point between bands.
#include "editor/PainterFixture.h"
#include "model/CodeBuffer.h"

namespace {

using namespace paintertest;

std::vector<plat::RecordedCall> Named(const plat::RecordingDC& dc, const std::string& name) {
    std::vector<plat::RecordedCall> out;
    for (const auto& c : dc.Calls())
        if (c.name == name) out.push_back(c);
    return out;
}

class SourceTest : public PainterTest {
protected:
    SourceTest() {
        macro = MakeMacro({a, b, c});
        for (int i = 1; i <= 9; ++i) code.Append(L"// line " + std::to_wstring(i) + L"\n");
        Span(a, L"x = 1;\ny = 2;\nz = 3;\n");  // lines 10-12
        code.Append(L"\n");
        Span(b, L"\tb = 1;\n\t\tb = 2;\n");  // lines 14-15, one tab of indent
        code.Append(L"\n");
        Span(c, L"c = 1;\n");  // line 17
        code.Finish();
        text.SetMetrics(&metrics);
        text.AddText(0, 0, code.GetText());
    }
    void Span(BVCommand* icon, const std::wstring& lines) {
        code.BeginSpan(icon, 0, icon->GetKind(), icon == b ? 1 : 0, 0);
        code.Append(lines);
        code.EndSpan();
    }
    void LayoutSource() { painter.LayoutSource(&code, macro.get(), &text, kFlowViewSource, POINT{0, 0}, &dc); }

    TestIcon* a = new TestIcon();
    TestIcon* b = new TestIcon();
    TestIcon* c = new TestIcon();
    std::unique_ptr<BVFlowline> macro;
    CodeBuffer code;
    TextBlock text;
};

TEST_F(SourceTest, BandsFollowTheirSpansLines) {
    LayoutSource();
    const auto& spans = painter.GetSourceSpans();
    ASSERT_EQ(spans.size(), 3u);
    const SourceSpanRecord& first = spans[0];
    EXPECT_EQ(first.name, L"BVCalculationCmd");
    EXPECT_EQ(first.partName, L"main0");
    // Three lines from line 10: 9 line heights down, 3 tall, as wide as the widest line.
    EXPECT_EQ(first.origin.x, 0);
    EXPECT_EQ(first.origin.y, -9 * 20);
    EXPECT_EQ(first.textBox.right, 60);
    EXPECT_EQ(first.textBox.bottom, -60);
    EXPECT_EQ(spans[1].text, L"b = 1;\n\tb = 2;");  // one leading tab per line taken off
    const RECT lines = painter.GetSourceLinesRect(14, 2);
    EXPECT_EQ(lines.top, -13 * 20);
    EXPECT_EQ(lines.bottom, -15 * 20);
    EXPECT_EQ(painter.GetExtent().bottom, -17 * 20);
    // The band: the whole clip width behind the lines, 2 units beyond them above and below.
    dc.Recorder().Clear();
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    const auto bands = Named(dc, "Rectangle");
    ASSERT_EQ(bands.size(), 3u) << dc.Dump();
    EXPECT_EQ(bands[0].args[1], 40 + 180 - 2);
    EXPECT_EQ(bands[0].args[3], 40 + 240 + 2);
    // The built-in skin draws its bands without an outline.
    EXPECT_EQ(bands[0].detail, "pen null; brush solid #e8ffff");
    // The icon's view-3 records answer GetIconRect.
    const RECT icon = painter.GetIconRect(a);
    EXPECT_EQ(icon.top, -180 + 2);
}

TEST_F(SourceTest, ASpanWhoseIconWasDeletedIsSkipped) {
    macro->RemoveCommand(c);
    delete c;
    LayoutSource();
    EXPECT_EQ(painter.GetSourceSpans().size(), 2u);
    dc.Recorder().Clear();
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    EXPECT_EQ(Named(dc, "Rectangle").size(), 2u);
}

TEST_F(SourceTest, ColoursAndPens) {
    options.SetSourceDisabledColor(-1);
    a->SetFlag(kFlagSelected, true, 0);
    b->SetFlag(kFlagHighlighted, true, 0);
    LayoutSource();
    // Each byte of 0xE8FFFF halved, plus 0x7F: halfway to white.
    EXPECT_EQ(painter.GetSkin(kFlowViewSource)->GetColour(2), 0xF3FEFEu);
    EXPECT_EQ(painter.GetSkin(kFlowViewSource)->GetColour(1), 0xFFE8D0u);
    dc.Recorder().Clear();
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    const auto bands = Named(dc, "Rectangle");
    ASSERT_GE(bands.size(), 3u);
    // The skin's "selected" macro picks the selection colour.
    EXPECT_EQ(bands[0].detail, "pen null; brush solid #ffe8d0");
    EXPECT_EQ(bands[1].detail, "pen null; brush solid #e8ffff");

    // A skin whose bands take the painter's pen shows the pen table of the source view.
    FlowPainter outlined(&options);
    outlined.SetTextMetrics(&metrics);
    ASSERT_TRUE(outlined.GetSkin(kFlowViewSource)
                    ->LoadText(L"<root><icon name=\"BVCalculationCmd\" part=\"main0\">"
                               L"<rectangle x0=\"Ax0\" y0=\"Ay0\" x1=\"Ax1\" y1=\"Ay1\"/></icon></root>"));
    outlined.LayoutSource(&code, macro.get(), &text, kFlowViewSource, POINT{0, 0}, &dc);
    dc.Recorder().Clear();
    outlined.Paint(macro.get(), POINT{0, 0}, &dc, false);
    const auto boxes = Named(dc, "Rectangle");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].detail.substr(0, 20), "pen solid 3 #000000;");  // selected
    EXPECT_EQ(boxes[1].detail.substr(0, 20), "pen solid 2 #1919c0;");  // highlighted: one wider, red
    EXPECT_EQ(boxes[2].detail.substr(0, 20), "pen solid 1 #7f7f7f;");  // normal
}

TEST_F(SourceTest, MarksComeFromTheirOwnRecord) {
    b->SetFlag(kFlagBookmark, true, 0);
    LayoutSource();
    dc.Recorder().Clear();
    painter.Paint(macro.get(), POINT{0, 0}, &dc, false);
    const auto marks = Named(dc, "RoundRect");
    ASSERT_EQ(marks.size(), 1u);
    // At b's record (line 14) with the default offset (-14, -20).
    EXPECT_EQ(marks[0].args[0], 500 - 14);
    EXPECT_EQ(marks[0].args[1], 40 + 13 * 20 + 20);
}

TEST_F(SourceTest, HitsOnBandsAndTheInsertPointBetweenThem) {
    LayoutSource();
    BVHitInfo hit;
    ASSERT_TRUE(painter.HitTestPoint(hit, macro.get(), POINT{5, -200}, false));
    EXPECT_EQ(hit.icon, a);
    EXPECT_EQ(hit.item, 0);
    // Between a's band (down to -242) and b's (from -258).
    EXPECT_FALSE(painter.HitTestPoint(hit, macro.get(), POINT{5, -250}, false));
    ASSERT_TRUE(painter.HitTestPoint(hit, macro.get(), POINT{5, -250}, true));
    EXPECT_EQ(hit.icon, a);
    POINT p{};
    ASSERT_TRUE(painter.AnchorPosition(p, hit, nullptr, 0, 0));
    EXPECT_EQ(p.y, -180 - 60 - 8);  // the skin's "ins" anchor below the band's lines
}

}  // namespace
