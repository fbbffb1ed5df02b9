#pragma once
// The C code viewer's flowchart overlay: the flowchart painter's source view of the viewer's
// code, laid out beside its lines and drawn behind the text.
#include <functional>
#include <memory>

#include "model/ui/CSyntaxOverlay.h"

class BVProject;
class FlowPainter;
class TextBlock;

class CodeViewerPainter : public CodeOverlayPainter {
public:
    using ProjectSource = std::function<BVProject*()>;
    explicit CodeViewerPainter(ProjectSource project);
    ~CodeViewerPainter() override;

    std::unique_ptr<TextBlockWriter> NewTextBlock() override;
    void PaintSource(const CodeBuffer& code, TextBlockWriter& block, POINT origin, plat::DC& dc) override;
    void SetSourceTransform(POINT offset, double scaleX, double scaleY, double angle) override;
    void Paint(POINT origin, plat::DC& dc) override;
    int GetLayoutLineHeight() const override;

    FlowPainter& GetFlowPainter() { return *m_painter; }
    // The icons the last layout placed beside the code.
    int GetLaidOutIconCount() const;

private:
    ProjectSource m_project;
    std::unique_ptr<FlowPainter> m_painter;
    std::unique_ptr<TextBlock> m_text;
    CodeBuffer m_code;
};
