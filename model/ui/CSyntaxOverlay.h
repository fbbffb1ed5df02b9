#pragma once
// The editor of the C code viewer: a code viewer that shows the generated program and draws,
// behind the text, the flowchart's source view (the icons that produced each stretch of
// code, laid out beside the lines by the flowchart painter). A click in the left margin
// shows, in the flowchart, the icon that generated the clicked line.
#include <memory>

#include "model/CodeBuffer.h"
#include "platform/types.h"
#include "support/ui/CSyntaxControl.h"

class BVCommand;
class BVProject;

namespace plat {
class DC;
}

// What the overlay needs of the flowchart painter (FlowPainter) and its source-view skin.
class CodeOverlayPainter {
public:
    virtual ~CodeOverlayPainter() = default;
    // A new empty text block ("Courier New", 10 points) for the viewer's coloured text.
    virtual std::unique_ptr<TextBlockWriter> NewTextBlock() = 0;
    // Lays out the source view of the code beside the block's lines (view kind 3, no macro).
    virtual void PaintSource(const CodeBuffer& code, TextBlockWriter& block, POINT origin, plat::DC& dc) = 0;
    // The transform the source-view skin draws with.
    virtual void SetSourceTransform(POINT offset, double scaleX, double scaleY, double angle) = 0;
    // Draws the laid-out picture (no macro).
    virtual void Paint(POINT origin, plat::DC& dc) = 0;
    // The pitch of the code lines in the layout, in its units (0: none laid out).
    virtual int GetLayoutLineHeight() const { return 0; }
};

// What the overlay needs of the open document.
class CodeOverlayDocument {
public:
    virtual ~CodeOverlayDocument() = default;
    // The document's code buffer (the last generated program), or null.
    virtual const CodeBuffer* GetCodeBuffer() = 0;
    // The project icon references resolve in.
    virtual BVProject* GetProject() = 0;
    // Shows the icon in its macro's view (CBrevantoDoc::GoToCommand with no view).
    virtual void GoToCommand(BVCommand* icon) = 0;
};

class CSyntaxOverlay : public CSyntaxControl {
public:
    CSyntaxOverlay(std::unique_ptr<CodeOverlayPainter> painter, CodeOverlayDocument* document);
    ~CSyntaxOverlay() override;

    bool CreateCodeViewer(wxWindow* parent, int id, wxWindow* placeholder, bool visible);
    // Copies the code (the document's when null) and lays out the source view for it.
    void ShowCode(const CodeBuffer* code = nullptr);
    const CodeBuffer& GetCode() const { return m_code; }
    CodeOverlayPainter& GetPainter() const { return *m_painter; }

    bool OnMarginClick(wxStyledTextEvent& event) override;
    bool OnPainted(wxStyledTextEvent& event) override;
    // The source-view offset for the current scroll position: the flowchart scrolls with the text.
    POINT SourceOffset() const;

private:
    void OnPaintEvent(wxPaintEvent& event);
    void PaintBehindText();

    std::unique_ptr<CodeOverlayPainter> m_painter;
    CodeOverlayDocument* m_document;
    CodeBuffer m_code;
    bool m_inPaint = false;
};
