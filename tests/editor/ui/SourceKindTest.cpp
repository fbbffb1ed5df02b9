// The view's source kind over a real project: the macro's own C code with a band per icon
// part, spans of icons deleted since the code was made skipped, the text painted, a click on
// a band selecting its icon.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <set>

#include "components/host/CPanelHost.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/FlowPainter.h"
#include "editor/TextBlock.h"
#include "editor/ui/FlowViewMath.h"
#include "editor/ui/ViewFixture.h"
#include "model/BVTreeWalk.h"
#include "model/CodeBuffer.h"
#include "platform/file/File.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "ui/UiTestSupport.h"

namespace viewtest {
namespace {

using uitest::Pump;
using uitest::PumpUntil;

// Every icon of the macro in tree order.
template <class Visit>
void WalkIcons(BVFlowline* macro, Visit visit) {
    for (BVCommand* c = macro->GetFirstCommand(); c; c = GetNextCommand(c, nullptr, kWalkAll)) visit(c);
}

class SourceKindTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            messages.push_back(text);
            return IDOK;
        });
        frame = new ViewFrame;
        frame->doc = CreateProjectDocument();
        frame->doc->SetRoles(frame->Roles());
        frame->doc->SetPanelHost(&panel);
        ASSERT_TRUE(frame->doc->OnOpenDocument(plat::ProgramPath(L"examples/Decisions.qvf")))
            << plat::ToUtf8(frame->doc->GetFileIO().GetLastError());
        main = frame->doc->GetFirstMacro();
        ASSERT_NE(main, nullptr);
        frame->Show();
        view()->SetFlowline(main);
        frame->right->SetFlowline(main);
        ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen() && view()->GetClientSize().x > 100; }));
        frame->Raise();
        view()->SetViewKind(kViewSource);
        Pump(50);
    }
    void TearDown() override {
        if (!frame) return;
        frame->doc->ClearRoles();
        frame->doc->SetPanelHost(nullptr);
        frame->left->SetFlowline(nullptr);
        frame->right->SetFlowline(nullptr);
        std::unique_ptr<CBrevantoDoc> doc = std::move(frame->doc);
        frame->Destroy();
        Pump(20);
        doc.reset();
        SetMessageBoxHook(nullptr);
    }
    CBrevantoView* view() const { return frame->left; }
    const std::vector<SourceSpanRecord>& Records() const { return view()->GetPainter()->GetSourceSpans(); }
    // Lays the source out again from the code as it is (nothing regenerated).
    void Relayout() { view()->GetExtent(*main); }
    // The spans a band is laid out for: a line, and an icon that still exists.
    std::vector<CodeSpan> LiveSpans() const {
        std::vector<CodeSpan> out;
        for (const CodeSpan& s : main->GetCodeBuffer().GetSpans())
            if (s.startLine != 0 && s.command.IsSet() && s.command.Resolve(frame->doc.get())) out.push_back(s);
        return out;
    }

    CPanelHost panel;
    ViewFrame* frame = nullptr;
    BVFlowline* main = nullptr;
    std::vector<std::wstring> messages;
};

TEST_F(SourceKindTest, TheMacrosCodeGetsOneBandPerSpanAtItsLines) {
    ASSERT_TRUE(main->IsCodeViewBuilt());
    const std::wstring& code = main->GetCodeBuffer().GetText();
    EXPECT_NE(code.find(L"QVM_Main()"), std::wstring::npos) << code;
    EXPECT_NE(code.find(L"switch"), std::wstring::npos);
    // The view's text is the generated code, line for line.
    const TextBlock* text = view()->GetCodeText();
    ASSERT_NE(text, nullptr);
    const int newlines = static_cast<int>(std::count(code.begin(), code.end(), L'\n'));
    EXPECT_GE(text->GetLineCount(), newlines);
    EXPECT_LE(text->GetLineCount(), newlines + 1);

    const std::vector<CodeSpan> spans = LiveSpans();
    const auto& records = Records();
    ASSERT_EQ(records.size(), spans.size());
    ASSERT_GT(records.size(), 10u);
    const POINT origin = GetDrawingOrigin(kViewSource);
    EXPECT_EQ(origin.x, (250 / 2 + 175) / 8);
    // The skin draws (and measured) its own copy of the view's text.
    const TextBlock* drawn = view()->GetPainter()->GetStyledText();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->GetLineCount(), text->GetLineCount());
    const int lineHeight = drawn->GetMeasuredLineHeight();
    ASSERT_GT(lineHeight, 0);
    std::set<BVCommand*> banded;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SourceSpanRecord& r = records[i];
        const CodeSpan& s = spans[i];
        SCOPED_TRACE(i);
        BVCommand* icon = s.command.Resolve(frame->doc.get());
        EXPECT_EQ(r.name, icon->GetTypeName());
        EXPECT_EQ(r.kind, icon->GetKind());
        EXPECT_EQ(r.partName, s.part == 0 ? L"main0" : s.part == 1 ? L"main1" : L"sub0");
        // The band starts (first line - 1) line heights below the text's top and is as tall
        // as its lines.
        EXPECT_EQ(r.origin.x, origin.x);
        EXPECT_EQ(r.origin.y, origin.y - (s.startLine - 1) * lineHeight);
        EXPECT_EQ(r.textBox.bottom - r.textBox.top, -s.lineCount * lineHeight);
        if (s.part == 0) banded.insert(icon);
    }
    // Every icon of the macro but its start and end icons has its first band.
    int icons = 0;
    WalkIcons(main, [&](BVCommand* c) {
        if (c->GetKind() == kKindStartStop) return;
        ++icons;
        EXPECT_TRUE(banded.count(c)) << plat::ToUtf8(c->GetTypeName());
    });
    EXPECT_GT(icons, 10);
    // The view's extent is the text's, not scaled whatever the zoom value.
    EXPECT_EQ(view()->GetZoomFactor(), 1.0);
    const RECT extent = view()->GetPainter()->GetExtent();
    EXPECT_EQ(extent.top - extent.bottom, drawn->GetLinesExtent(0, -1).cy);
    EXPECT_GE(extent.top - extent.bottom, newlines * lineHeight);
}

TEST_F(SourceKindTest, AnIconDeletedAfterTheCodeWasMadeLosesItsBands) {
    const std::size_t before = Records().size();
    // The output icon of the loop body: one span of its own.
    BVCommand* output = nullptr;
    WalkIcons(main, [&](BVCommand* c) {
        if (c->GetKind() == kKindOutput) output = c;
    });
    ASSERT_NE(output, nullptr);
    const BVCommandRef ref = CodeBuffer::MakeRef(output);
    int spansOfOutput = 0;
    std::wstring outputCode;
    for (const CodeSpan& s : main->GetCodeBuffer().GetSpans()) {
        if (!(s.command == ref) || s.startLine == 0) continue;
        ++spansOfOutput;
        outputCode += main->GetCodeBuffer().GetSpanText(s);
    }
    ASSERT_GT(spansOfOutput, 0);
    ASSERT_FALSE(outputCode.empty());
    const std::wstring code = main->GetCodeBuffer().GetText();

    output->GetFlowline()->RemoveCommand(output);
    delete output;
    Relayout();
    EXPECT_EQ(main->GetCodeBuffer().GetText(), code);  // not regenerated
    EXPECT_EQ(Records().size(), before - static_cast<std::size_t>(spansOfOutput));
    for (const SourceSpanRecord& r : Records()) EXPECT_FALSE(r.command == ref);
    // Painting skips them as well.
    {
        plat::RecordingDC dc(2000, 4000);
        view()->PrepareDC(dc);
        view()->OnDraw(dc, false, SIZE{2000, -4000});
    }
    // A relayout regenerates: the output's code is gone.
    view()->Refresh(true);
    EXPECT_NE(code.find(outputCode), std::wstring::npos);
    EXPECT_EQ(main->GetCodeBuffer().GetText().find(outputCode), std::wstring::npos);
    for (const CodeSpan& s : main->GetCodeBuffer().GetSpans()) EXPECT_FALSE(s.command == ref);
}

TEST_F(SourceKindTest, PaintingDrawsTheCodeTextAndABandPerSpan) {
    plat::RecordingDC dc(2000, 6000);
    view()->PrepareDC(dc);
    const POINT corner = dc.DPtoLP(POINT{2000, 6000});
    view()->OnDraw(dc, false, SIZE{corner.x, corner.y});
    std::wstring drawn;
    int bands = 0;
    for (const plat::RecordedCall& c : dc.Calls()) {
        if (c.name == "TextLine") drawn += c.text;
        bands += c.name == "Rectangle";
    }
    EXPECT_NE(drawn.find(L"QVM_Main()"), std::wstring::npos) << plat::ToUtf8(drawn.substr(0, 400));
    EXPECT_NE(drawn.find(L"evens = evens + 1"), std::wstring::npos);
    // The built-in source skin: one band rectangle for each record but the later pieces of an
    // icon's code (flag bit 0: no band of their own) and the function's closing brace (the
    // skin has no band for it).
    int painted = 0;
    for (const SourceSpanRecord& r : Records())
        painted += (r.flags & 1) == 0 && !(r.name == L"BVStartCmd" && r.part == 1);
    EXPECT_GT(painted, 10);
    EXPECT_EQ(bands, painted) << [&] {
        std::string out;
        for (const SourceSpanRecord& r : Records())
            out += plat::ToUtf8(r.name + L" " + r.partName) + " " + std::to_string(r.flags) + " " +
                   std::to_string(r.origin.y) + "\n";
        for (const plat::RecordedCall& c : dc.Calls())
            if (c.name == "Rectangle") out += c.ToString() + "\n";
        return out;
    }();
    // The flowchart kind draws icons, not the code.
    view()->SetViewKind(kViewFlowchart);
    plat::RecordingDC chart(2000, 6000);
    view()->PrepareDC(chart);
    view()->OnDraw(chart, false, SIZE{2000, -6000});
    for (const plat::RecordedCall& c : chart.Calls()) EXPECT_EQ(c.text.find(L"QVM_Main"), std::wstring::npos);
}

TEST_F(SourceKindTest, AClickOnABandSelectsItsIcon) {
    // The first band of the first decision, scrolled into the window.
    const SourceSpanRecord* band = nullptr;
    for (const SourceSpanRecord& r : Records())
        if (r.kind == kKindDecision && r.part == 0) {
            band = &r;
            break;
        }
    ASSERT_NE(band, nullptr);
    BVCommand* decision = band->command.Resolve(frame->doc.get());
    ASSERT_NE(decision, nullptr);
    view()->EnsureCommandVisible(decision, false, true);
    Pump(30);
    const RECT box = band->icon;
    const POINT at{band->origin.x + (box.left + box.right) / 2, band->origin.y + (box.top + box.bottom) / 2};
    POINT device = at;
    view()->LogicalToDevice(&device, 1);
    ASSERT_TRUE(view()->GetClientRect().Contains(wxPoint(device.x, device.y)));
    wxUIActionSimulator sim;
    sim.MouseMove(view()->ClientToScreen(wxPoint(device.x, device.y)));
    Pump(30);
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return main->GetFirstSelected() == decision; }, 3000));
    EXPECT_TRUE(main->HasSingleSelection());
    // Down walks to the next icon in tree order: the decision's first branch icon.
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return main->GetFirstSelected() != decision; }, 3000));
    EXPECT_EQ(main->GetFirstSelected()->GetFlowline()->GetOwnerCommand(), decision);
}

}  // namespace
}  // namespace viewtest
