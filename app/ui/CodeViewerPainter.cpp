#include "app/ui/CodeViewerPainter.h"

#include "editor/FlowPainter.h"
#include "editor/Render.h"
#include "editor/TextBlock.h"
#include "editor/ui/CBrevantoView.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"

namespace {

// The viewer's coloured runs into a text block of its own.
class OwnedTextBlock : public TextBlockWriter {
public:
    // The size in tenths of a point, as the editor's 10 points.
    OwnedTextBlock() { block.SetFontFace(L"Courier New", 100); }
    void Clear() override { block.Clear(); }
    void AddText(COLORREF colour, int flags, const std::wstring& text) override { block.AddText(colour, flags, text); }
    void SetColour(int, int) override {}
    TextBlock block;
};

}  // namespace

CodeViewerPainter::CodeViewerPainter(ProjectSource project)
    : m_project(std::move(project)), m_painter(std::make_unique<FlowPainter>()) {
    m_painter->SetChartFontSource([] { return CreateChartFont(0); });
    m_painter->SetBitmapResourceLoader(LoadResourceBitmap);
}

CodeViewerPainter::~CodeViewerPainter() = default;

std::unique_ptr<TextBlockWriter> CodeViewerPainter::NewTextBlock() {
    return std::make_unique<OwnedTextBlock>();
}

void CodeViewerPainter::PaintSource(const CodeBuffer& code, TextBlockWriter& block, POINT origin, plat::DC& dc) {
    auto* owned = dynamic_cast<OwnedTextBlock*>(&block);
    if (!owned) return;
    m_text = std::make_unique<TextBlock>(owned->block);
    m_code = code;
    // The spans name their icons by macro and icon id: any macro of the project resolves them.
    BVProject* project = m_project ? m_project() : nullptr;
    BVFlowline* macro = project && !code.GetSpans().empty() ? project->GetFirstMacro() : nullptr;
    m_painter->LayoutSource(&m_code, macro, m_text.get(), kFlowViewSource, origin, &dc);
}

void CodeViewerPainter::SetSourceTransform(POINT offset, double scaleX, double scaleY, double angle) {
    if (Render* skin = m_painter->GetSkin(kFlowViewSource)) skin->SetTransform(offset, scaleX, scaleY, angle);
}

void CodeViewerPainter::Paint(POINT origin, plat::DC& dc) {
    if (m_painter->GetViewKind() != kFlowViewSource) return;
    m_painter->Paint(nullptr, origin, &dc, false);
}

int CodeViewerPainter::GetLayoutLineHeight() const {
    // The second line's top lies one pitch below the first's (the y axis points up).
    return m_text ? static_cast<int>(-m_painter->GetSourceLinesRect(2, 1).top) : 0;
}

int CodeViewerPainter::GetLaidOutIconCount() const {
    return static_cast<int>(m_painter->GetSourceSpans().size());
}
