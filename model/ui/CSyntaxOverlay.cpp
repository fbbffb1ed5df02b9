#include "model/ui/CSyntaxOverlay.h"

#include <cairo.h>

#include "model/BVCommandRef.h"
#include "platform/gfx/CairoDC.h"
#include "platform/gfx/GdiObjects.h"
#include "support/ui/ScintillaMessages.h"

using namespace sci;

CSyntaxOverlay::CSyntaxOverlay(std::unique_ptr<CodeOverlayPainter> painter, CodeOverlayDocument* document)
    : m_painter(std::move(painter)), m_document(document) {}

CSyntaxOverlay::~CSyntaxOverlay() = default;

bool CSyntaxOverlay::CreateCodeViewer(wxWindow* parent, int id, wxWindow* placeholder, bool visible) {
    const bool result = CSyntaxControl::CreateCodeViewer(parent, id, placeholder, visible);
    // Bound before the component's own handler, so the picture goes on after the text.
    if (IsCreated()) Bind(wxEVT_PAINT, &CSyntaxOverlay::OnPaintEvent, this);
    return result;
}

void CSyntaxOverlay::ShowCode(const CodeBuffer* code) {
    if (!code && m_document) code = m_document->GetCodeBuffer();
    m_code = code ? *code : CodeBuffer();
    std::unique_ptr<TextBlockWriter> block = m_painter->NewTextBlock();
    if (!block) return;
    CopyToTextBlock(*block);
    const wxSize size = GetClientSize();
    plat::ImageDC dc(std::max(size.x, 1), std::max(size.y, 1));
    m_painter->PaintSource(m_code, *block, POINT{8, 0}, dc);
    Refresh();
}

bool CSyntaxOverlay::OnMarginClick(wxStyledTextEvent& event) {
    const int line = static_cast<int>(SendEditor(SCI_LINEFROMPOSITION, event.GetPosition()));
    const CodeSpan span = m_code.FindSpanAt(line + 1);
    if (span.command.IsSet() && m_document) {
        if (BVCommand* icon = span.command.Resolve(m_document->GetProject())) {
            m_document->GoToCommand(icon);
            Refresh();
        }
    }
    return false;
}

bool CSyntaxOverlay::OnPainted(wxStyledTextEvent&) {
    return true;
}

POINT CSyntaxOverlay::SourceOffset() const {
    const auto lineHeight = SendEditor(SCI_TEXTHEIGHT, 0);
    const auto first = SendEditor(SCI_GETFIRSTVISIBLELINE);
    return POINT{static_cast<LONG>(24 - SendEditor(SCI_GETXOFFSET)), static_cast<LONG>(-(first * lineHeight))};
}

void CSyntaxOverlay::OnPaintEvent(wxPaintEvent& event) {
    if (m_inPaint) {
        event.Skip();  // the component paints its text
        return;
    }
    m_inPaint = true;
    GetEventHandler()->ProcessEvent(event);
    m_inPaint = false;
    PaintBehindText();
}

// After the component has painted: the painted window is saved, the flowchart drawn over it,
// and the saved picture put back with white as the transparent colour, so the text and every
// non-white pixel lie on top of the flowchart.
void CSyntaxOverlay::PaintBehindText() {
#ifdef __WXGTK3__
    cairo_t* cr = GTKPaintContext();
    if (!cr) return;
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) return;
    auto saved = std::make_shared<plat::Bitmap>(size.x, size.y);
    if (saved->IsNull()) return;
    double ox = 0, oy = 0;
    cairo_user_to_device(cr, &ox, &oy);
    cairo_surface_flush(cairo_get_target(cr));
    cairo_t* copy = cairo_create(saved->Surface());
    cairo_set_source_surface(copy, cairo_get_target(cr), -ox, -oy);
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    cairo_paint(copy);
    cairo_destroy(copy);
    saved->Flush();

    cairo_save(cr);
    {
        plat::CairoContextDC window(cr, size.x, size.y);
        // The layout's line pitch stretched to the editor's, so each icon stays beside its lines.
        const int layoutLine = m_painter->GetLayoutLineHeight();
        const auto editorLine = SendEditor(SCI_TEXTHEIGHT, 0);
        const double pitch = layoutLine > 0 && editorLine > 0 ? static_cast<double>(editorLine) / layoutLine : 1.0;
        m_painter->SetSourceTransform(SourceOffset(), 1.0, -pitch, 0.0);
        m_painter->Paint(POINT{0, 0}, window);
        plat::BitmapDC picture(saved);
        window.TransparentBlt(0, 0, size.x, size.y, picture, 0, 0, size.x, size.y, 0xFFFFFF);
    }
    cairo_restore(cr);
#endif
}
