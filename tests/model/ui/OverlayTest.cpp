// The code viewer overlay with a small painter behind its interface: the source view laid out
// from a copy of the code, the picture following the text's scroll, white text background
// showing the picture, and a margin click reporting the icon that produced the line.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/uiaction.h>

#include "model/BVCCodeCmd.h"
#include "model/DocFixture.h"
#include "model/ui/CSyntaxOverlay.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/GdiObjects.h"
#include "support/ui/ScintillaMessages.h"
#include "ui/UiTestSupport.h"

using namespace sci;

namespace {

// Filled by the painter and read by the tests. It lives outside the painter because the overlay
// takes the painter over. The code, runs and origin are those of the latest layout, while offsets
// and paints grow with each call.
struct PainterLog {
    std::wstring laidOutCode;
    std::vector<std::pair<COLORREF, std::wstring>> blockRuns;
    POINT sourceOrigin{-1, -1};
    std::vector<POINT> offsets;
    int paints = 0;
};

// Keeps the text runs with their colours instead of drawing them, so a test can compare them.
class RecordingBlock : public TextBlockWriter {
public:
    void Clear() override { runs.clear(); }
    void AddText(COLORREF colour, int, const std::wstring& text) override { runs.push_back({colour, text}); }
    void SetColour(int, int) override {}
    std::vector<std::pair<COLORREF, std::wstring>> runs;
};

// Fills the window with one colour: wherever the editor painted white, that colour shows.
class FillPainter : public CodeOverlayPainter {
public:
    explicit FillPainter(PainterLog& log) : m_log(log) {}
    std::unique_ptr<TextBlockWriter> NewTextBlock() override { return std::make_unique<RecordingBlock>(); }
    void PaintSource(const CodeBuffer& code, TextBlockWriter& block, POINT origin, plat::DC&) override {
        m_log.laidOutCode = code.GetText();
        // The cast relies on the overlay handing back a block that NewTextBlock made. The runs are
        // copied because the block belongs to the overlay.
        m_log.blockRuns = static_cast<RecordingBlock&>(block).runs;
        m_log.sourceOrigin = origin;
    }
    void SetSourceTransform(POINT offset, double scaleX, double scaleY, double) override {
        // These checks run on each call in whichever test is active: the picture is not scaled,
        // and its vertical axis is flipped.
        EXPECT_EQ(scaleX, 1.0);
        EXPECT_EQ(scaleY, -1.0);
        m_log.offsets.push_back(offset);
    }
    void Paint(POINT, plat::DC& dc) override {
        ++m_log.paints;
        // A COLORREF holds blue, green, red from high to low, so this is pure green of 0xC0, which
        // the last test looks for on the screen. The rectangle is larger than the window, so
        // nothing is left unpainted.
        dc.FillSolidRect(RECT{0, 0, 4000, 4000}, 0x00C000);
    }

private:
    PainterLog& m_log;
};

class TestDocument : public CodeOverlayDocument {
public:
    const CodeBuffer* GetCodeBuffer() override { return &code; }
    BVProject* GetProject() override { return &doc; }
    // Records the icon instead of opening it, so the order and number of margin clicks can be
    // checked.
    void GoToCommand(BVCommand* icon) override { shown.push_back(icon); }
    qvfix::TestDoc doc;
    CodeBuffer code;
    std::vector<BVCommand*> shown;
};

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_first = new BVCCodeCmd;
        m_second = new BVCCodeCmd;
        m_macro.AppendCommand(m_first);
        m_macro.AppendCommand(m_second);
        m_document.doc.Add(&m_macro);
        CodeBuffer& code = m_document.code;
        code.Append(L"// head\n");
        code.BeginSpan(m_first, 0, 13, 0, 0);
        code.Append(L"a = 1;\n");
        code.EndSpan();
        code.BeginSpan(m_second, 0, 13, 0, 0);
        code.Append(L"b = 2;\nc = 3;\n");
        code.EndSpan();
        for (int i = 0; i < 60; ++i) code.Append(L"// filler line " + std::to_wstring(i) + L"\n");
        code.Finish();

        m_frame = std::make_unique<uitest::TestFrame>(wxSize(500, 320), wxPoint(140, 140));
        // The painter keeps a reference to m_log, so the log must outlive the overlay; it is
        // declared before the frame and therefore destroyed after it.
        m_overlay = new CSyntaxOverlay(std::make_unique<FillPainter>(m_log), &m_document);
        ASSERT_TRUE(m_overlay->CreateCodeViewer(m_frame->get(), 1001, nullptr, true));
        m_overlay->MoveTo(wxRect(0, 0, 480, 280));
        m_overlay->SetText(code.GetText());
        // Styles the whole text now, with -1 meaning up to the end, because the editor otherwise
        // styles text as it comes to be shown.
        m_overlay->SendEditor(SCI_COLOURISE, 0, -1);
        m_overlay->ShowCode();
        uitest::Pump(50);
    }
    // Takes a line counted from 0 that is in view. The height comes from the line's text position,
    // 4 pixels down to be inside the line, and x = 10 lies in the margin.
    void ClickMargin(int line) {
        const int y = m_overlay->PointFromPosition(m_overlay->PositionFromLine(line)).y + 4;
        wxUIActionSimulator sim;
        sim.MouseMove(m_overlay->ClientToScreen(wxPoint(10, y)));
        uitest::Pump(30);
        sim.MouseClick();
        uitest::Pump(80);
    }

    qvfix::TestMacro m_macro{L"Main"};
    BVCommand* m_first = nullptr;
    BVCommand* m_second = nullptr;
    TestDocument m_document;
    PainterLog m_log;
    std::unique_ptr<uitest::TestFrame> m_frame;
    CSyntaxOverlay* m_overlay = nullptr;
};

}  // namespace

TEST_F(OverlayTest, ShowCodeLaysOutACopyOfTheDocumentsCode) {
    EXPECT_EQ(m_log.laidOutCode, m_document.code.GetText());
    EXPECT_EQ(m_log.sourceOrigin, (POINT{8, 0}));
    ASSERT_FALSE(m_log.blockRuns.empty());
    EXPECT_EQ(m_log.blockRuns[0].first, 0x008000u) << "the comment's colour";
    // The copy is the overlay's own: a later change of the document's code does not reach it.
    m_document.code.Clear();
    // Two spans, one for each icon, survive although the document's buffer has just been emptied.
    EXPECT_EQ(m_overlay->GetCode().GetSpanCount(), 2);
    CodeBuffer other;
    other.Append(L"x;\n");
    m_overlay->ShowCode(&other);
    EXPECT_EQ(m_log.laidOutCode, L"x;\n");
}

TEST_F(OverlayTest, AMarginClickShowsTheIconThatProducedTheLine) {
    ClickMargin(2);
    ASSERT_EQ(m_document.shown.size(), 1u);
    EXPECT_EQ(m_document.shown[0], m_second);
    ClickMargin(1);
    ASSERT_EQ(m_document.shown.size(), 2u);
    EXPECT_EQ(m_document.shown[1], m_first);
    ClickMargin(0);
    ClickMargin(10);
    EXPECT_EQ(m_document.shown.size(), 2u) << "lines no icon produced change nothing";
}

TEST_F(OverlayTest, ThePictureScrollsWithTheText) {
    ASSERT_TRUE(uitest::PumpUntil([&] { return m_log.paints > 0; }, 3000)) << "the picture is painted behind the text";
    const int lineHeight = static_cast<int>(m_overlay->SendEditor(SCI_TEXTHEIGHT, 0));
    EXPECT_EQ(m_log.offsets.back(), (POINT{24, 0}));
    m_overlay->ScrollToLine(10);
    m_overlay->SendEditor(SCI_SETXOFFSET, 30);
    // The offset is logged when the overlay paints, so the scroll shows up with a later paint.
    // Scrolling 30 pixels right gives x = 24 - 30 = -6; ten lines of, say, 16 pixels give y =
    // -160.
    EXPECT_TRUE(uitest::PumpUntil(
        [&] {
            return m_log.offsets.back() == POINT{24 - 30, -10 * lineHeight};
        },
        3000))
        << m_log.offsets.back().x << "," << m_log.offsets.back().y;
    EXPECT_EQ(m_overlay->SourceOffset(), (POINT{24 - 30, -10 * lineHeight}));
}

TEST_F(OverlayTest, WhiteShowsThePictureAndTextStaysOnTop) {
    ASSERT_TRUE(uitest::PumpUntil([&] { return m_log.paints > 0; }, 3000));
    uitest::Pump(100);
    // Read the screen where the overlay is: right of the text, white in the editor.
    const wxRect screen = m_overlay->GetScreenRect();
    // Copies from the screen and not from a window, since the mix of picture and text exists only
    // after both are drawn.
    wxBitmap grab(screen.width, screen.height);
    {
        wxMemoryDC mem(grab);
        wxScreenDC dc;
        mem.Blit(0, 0, screen.width, screen.height, &dc, screen.x, screen.y);
    }
    const wxImage image = grab.ConvertToImage();
    const int y = m_overlay->PointFromPosition(m_overlay->PositionFromLine(1)).y + 3;
    const int blankX = screen.width - 40;
    EXPECT_EQ(image.GetGreen(blankX, y), 0xC0);
    EXPECT_EQ(image.GetRed(blankX, y), 0);
    int dark = 0;
    const int textX = m_overlay->PointFromPosition(m_overlay->PositionFromLine(1)).x;
    // Looks through the first 40 pixels of the line, from its top to 8 pixels below. The picture's
    // green is 0xC0, so a green below 0x60 can come only from the text. A count is used because
    // the exact pixels depend on the font.
    for (int x = textX; x < textX + 40; ++x)
        for (int dy = -3; dy < 6; ++dy)
            if (image.GetGreen(x, y + dy) < 0x60) ++dark;
    EXPECT_GT(dark, 3) << "the text's pixels lie on top of the picture";
}
