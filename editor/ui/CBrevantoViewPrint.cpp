// Printing over a grid of pages, print preview, the whole-macro picture and its export.
#include <cairo-pdf.h>
#include <cairo.h>
#include <wx/dcgraph.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/weakref.h>

#include <algorithm>

#include "document/CBrevantoDoc.h"
#include "editor/FlowPainter.h"
#include "editor/ui/CBrevantoView.h"
#include "editor/ui/FlowViewCommands.h"
#include "editor/ui/FlowViewHost.h"
#include "model/BVFlowline.h"
#include "model/ModelHooks.h"
#include "platform/gfx/CairoDC.h"
#include "platform/text/Text.h"
#include "support/ApplicationOptions.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/DesktopAlert.h"
#include "support/ui/FileDialogs.h"

namespace {

// The pages of one print job: the page size in printer pixels, the printer-to-screen scale
// and the drawing size the pages cover.
struct PrintLayout {
    // The sides start at 1, so a layout that has not been filled in yet describes a one-pixel page
    // and not an empty one.
    SIZE pagePixels{1, 1};
    int scale = 1;
    // The same page measured in drawing units. Both sides are kept positive, although y grows
    // upwards in the drawing.
    SIZE logicalPage{1, 1};
    PageGrid grid;
};

// One drawing size serves both the page count and the placement of each page (the drawing
// with its margins), so no strip of it falls outside the pages counted.
PrintLayout MakePrintLayout(const CBrevantoView& view, SIZE drawing, SIZE pagePixels, int scale) {
    PrintLayout layout;
    layout.pagePixels = {std::max<LONG>(1, pagePixels.cx), std::max<LONG>(1, pagePixels.cy)};
    layout.scale = std::max(1, scale);
    // This context only supplies the coordinate mapping; nothing is drawn on it. PrepareDC gets
    // the same scale here as in PrintPage, and the two must stay alike or the pages counted would
    // not match the pages drawn.
    auto dc = view.GetPreparedDC();
    view.PrepareDC(*dc, layout.scale, layout.scale);
    // Both corners of the page are converted and then subtracted, so an origin offset in the
    // context cancels out of the page size.
    const POINT corner = dc->DPtoLP(POINT{layout.pagePixels.cx, layout.pagePixels.cy});
    const POINT origin = dc->DPtoLP(POINT{0, 0});
    // The bottom of the page has the smaller y, hence origin minus corner for the height: an
    // origin of (0, 0) and a corner of (800, -1100) give a page of 800 by 1100 units.
    layout.logicalPage = {std::max<LONG>(1, corner.x - origin.x), std::max<LONG>(1, origin.y - corner.y)};
    layout.grid = ComputePageGrid(drawing, layout.logicalPage);
    return layout;
}

// The longest side of a page's picture: a printer's page at its full resolution would take
// hundreds of megabytes, this is about 200 dots an inch on A4.
constexpr int kMaxPageSide = 2400;

// Draws the page into a picture of its own, as the screen and the image export draw (a
// memory DC over a bitmap), then puts the picture onto the target (a printer's, the
// preview's or a PDF page's context whose user space is the page in printer pixels).
void PrintPage(CBrevantoView& view, cairo_t* target, const PrintLayout& layout, int page) {
    const int side = static_cast<int>(std::max(layout.pagePixels.cx, layout.pagePixels.cy));
    // Rounds up, so the longer side of the picture never exceeds kMaxPageSide. A page of 4960 by
    // 7016 pixels gives (7016 + 2399) / 2400 = 3 and a picture of 1653 by 2338; a page of 2400
    // pixels or less keeps its full size.
    const int reduce = std::max(1, (side + kMaxPageSide - 1) / kMaxPageSide);
    const int w = std::max<int>(1, static_cast<int>(layout.pagePixels.cx) / reduce);
    const int h = std::max<int>(1, static_cast<int>(layout.pagePixels.cy) / reduce);
    auto picture = std::make_shared<plat::Bitmap>(w, h);
    if (picture->IsNull()) return;
    {
        // The context lives only in this block, so the drawing is finished before the picture is
        // used as a source below.
        plat::BitmapDC dc(picture);
        dc.FillSolidRect(RECT{0, 0, w, h}, 0xFFFFFF);
        view.PrepareDC(dc, layout.scale, layout.scale);
        const SIZE window = dc.GetWindowExt();
        // A window extent grown by the reduction makes each drawing unit cover that many times
        // fewer pixels, so the smaller picture still shows exactly one page's worth of the
        // drawing. The scale given to PrepareDC stays that of the full page.
        dc.SetWindowExt(static_cast<int>(window.cx) * reduce, static_cast<int>(window.cy) * reduce);
        const int column = PageColumn(page, layout.grid.across), row = PageRow(page, layout.grid.across);
        // Moves the drawing left and up so that this page's cell lands on the picture. Multiplying
        // before dividing keeps the rounding from adding up over the columns: 4960 pixels, column
        // 3 and a reduction of 3 give -4960, while three widths of 1653 would give -4959.
        dc.SetViewportOrg(-static_cast<int>(layout.pagePixels.cx * column) / reduce,
                          -static_cast<int>(layout.pagePixels.cy * row) / reduce);
        const ApplicationOptions& options = GetModelOptions();
        // With the black-and-white option set, the white fill above remains the background.
        // Otherwise the chart's own colour is used, but only in the flowchart view and with a back
        // style set; other views get white.
        if (options.GetPrintBW() == 0) {
            const bool chart = view.GetViewKind() == kViewFlowchart && options.GetBackStyle() != 0;
            const COLORREF fill = chart ? static_cast<COLORREF>(options.GetBackColor()) & 0xFFFFFF : 0xFFFFFF;
            // The rectangle covers the whole grid in drawing units, not just this page; the
            // viewport origin selects the part that shows. Its bottom is negative because y grows
            // upwards.
            dc.FillSolidRect(
                RECT{0, 0, layout.grid.across * layout.logicalPage.cx, -(layout.grid.down * layout.logicalPage.cy)},
                fill);
        }
        view.OnDraw(dc, true, SIZE{0, 0});
        dc.Flush();
    }
    // The saved state confines the scale and the source to this page, since PrintToPdf passes the
    // same context again for the next one.
    cairo_save(target);
    // The scale has to be set before the source: cairo fixes a source to the user space in force
    // when it is set. Each pixel of the picture then covers reduce by reduce printer pixels.
    cairo_scale(target, reduce, reduce);
    cairo_set_source_surface(target, picture->Surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(target), reduce > 1 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_rectangle(target, 0, 0, w, h);
    cairo_fill(target);
    cairo_restore(target);
}

// Gives null when the context has no implementation or its backend has no cairo context;
// OnPrintPage then returns false, which cancels the job.
cairo_t* CairoOf(wxDC& dc) {
    return static_cast<cairo_t*>(dc.GetImpl() ? dc.GetImpl()->GetCairoContext() : nullptr);
}

}  // namespace

// The framework's print job over the view.
class FlowchartPrintout : public wxPrintout {
public:
    explicit FlowchartPrintout(CBrevantoView& view) : wxPrintout("Flowchart"), m_view(view) {}

    // The framework calls this before it asks for the page range, so the layout must be complete
    // when it returns: GetPageInfo, HasPage and OnPrintPage all read it. The selection and the
    // drag feedback are cleared first to keep them off the paper.
    void OnPreparePrinting() override {
        if (BVFlowline* macro = m_view.GetMacro()) macro->ClearSelection();
        m_view.DragOver(false, 0, 0);
        m_view.m_printedSize = {0, 0};
        int w = 0, h = 0;
        GetPageSizePixels(&w, &h);
        int px = 0, py = 0, sx = 0, sy = 0;
        GetPPIPrinter(&px, &py);
        GetPPIScreen(&sx, &sy);
        // Whole steps only: a 600 dpi printer and a 96 dpi screen give 6, not 6.25. An unknown
        // screen resolution, or a printer coarser than the screen, gives 1.
        const int scale = sx > 0 && px >= sx ? px / sx : 1;
        BVPoint size = m_view.GetMacro() ? m_view.GetMacro()->GetExtent(&m_view, true) : BVPoint{1, 1};
        m_view.m_printedSize = {size.x, size.y};
        m_layout = MakePrintLayout(m_view, SIZE{size.x, size.y}, SIZE{w, h}, scale);
    }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override {
        *minPage = *pageFrom = 1;
        *maxPage = *pageTo = m_layout.grid.Count();
    }
    // Pages count from 1, and the grid alone decides where they end.
    bool HasPage(int page) override { return page >= 1 && page <= m_layout.grid.Count(); }
    bool OnPrintPage(int page) override {
        wxDC* dc = GetDC();
        if (!dc) return false;
        int w = 0, h = 0;
        GetPageSizePixels(&w, &h);
        // Draw in printer pixels whatever the preview's scale.
        FitThisSizeToPage(wxSize(w, h));
        cairo_t* cr = CairoOf(*dc);
        if (!cr) return false;
        PrintPage(m_view, cr, m_layout, page);
        return true;
    }

private:
    // Held by reference, so the view has to outlive the printout.
    CBrevantoView& m_view;
    PrintLayout m_layout;
};

namespace {

// The preview window; its closing is the end of the preview for the view (when it still lives).
class FlowPreviewFrame : public wxPreviewFrame {
public:
    FlowPreviewFrame(wxPrintPreview* preview, wxWindow* parent, CBrevantoView& view)
        : wxPreviewFrame(preview, parent, "Print Preview", wxDefaultPosition, wxSize(800, 600)), m_view(&view) {
        // This handler runs ahead of the base frame's own. Skip passes the event on to that one,
        // which gives the disabled windows back and destroys the frame. Clearing the reference
        // keeps a repeated close event from ending the preview twice.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            if (CBrevantoView* v = m_view.get()) v->OnEndPrintPreview();
            m_view = nullptr;
            event.Skip();
        });
    }
    // Destroyed without being closed (with its parent, at the program's end), the frame's
    // closing never ran: the windows it disabled are given back here.
    ~FlowPreviewFrame() override {
        delete m_windowDisabler;
        m_windowDisabler = nullptr;
    }

private:
    // Becomes null by itself when the view is destroyed first, which is why the close handler
    // tests it.
    wxWeakRef<CBrevantoView> m_view;
};

}  // namespace

PreviewRecord PutAwayFrameBars(FlowViewHost& host) {
    // All states are read before the first bar is hidden, so the record holds the frame as the
    // user had it. The slots of the array have no names: RestoreFrameBars must use the same index
    // for the same bar.
    PreviewRecord record;
    record.shown[0] = host.components.IsComponentsToolBarVisible();
    record.shown[1] = host.bars.IsIconToolBarVisible();
    record.shown[2] = host.bars.IsMainToolBarVisible();
    record.shown[3] = host.chip.IsChipViewVisible();
    record.shown[4] = host.panel.IsPanelVisible();
    record.panelPropertiesShown = host.panel.IsPanelPropertiesVisible();
    record.shown[5] = host.explorer.IsExplorerPaneVisible(0);
    record.shown[6] = host.explorer.IsExplorerPaneVisible(1);
    record.webLinksShown = host.explorer.IsExplorerPaneVisible(2);
    host.components.ShowComponentsToolBar(false);
    host.bars.ShowIconToolBar(false);
    host.bars.ShowMainToolBar(false);
    host.chip.ShowChipView(false);
    host.panel.ShowPanel(false);
    for (int pane = 0; pane < 3; ++pane) host.explorer.ShowExplorerPane(pane, false);
    // The menu bar's state is not recorded; RestoreFrameBars enables it in every case.
    host.bars.EnableMenuBar(false);
    return record;
}

void RestoreFrameBars(FlowViewHost& host, const PreviewRecord& record) {
    host.components.ShowComponentsToolBar(record.shown[0]);
    host.bars.ShowIconToolBar(record.shown[1]);
    host.bars.ShowMainToolBar(record.shown[2]);
    host.chip.ShowChipView(record.shown[3]);
    host.panel.ShowPanel(record.shown[4]);
    // Showing the panel shows its properties too: they come back only when they were shown.
    if (record.shown[4] && !record.panelPropertiesShown) host.panel.ShowPanelProperties(false);
    host.explorer.ShowExplorerPane(0, record.shown[5]);
    host.explorer.ShowExplorerList(1, record.shown[6], -1, true);
    host.explorer.ShowExplorerPane(2, record.webLinksShown);
    host.bars.EnableMenuBar(true);
}

// Uses the same layout function as a real job, so the count agrees with what is printed for the
// same page size and scale. Without a macro the drawing counts as 1 by 1.
int CBrevantoView::CountPages(SIZE pagePixels, int printScale) {
    BVPoint size = m_flowline ? m_flowline->GetExtent(this, true) : BVPoint{1, 1};
    return MakePrintLayout(*this, SIZE{size.x, size.y}, pagePixels, printScale).grid.Count();
}

void CBrevantoView::Print(bool withDialog) {
    wxPrinter printer;
    FlowchartPrintout printout(*this);
    printer.Print(this, &printout, withDialog);
}

void CBrevantoView::PrintPreview() {
    // One preview at a time for a view; OnEndPrintPreview clears the flag.
    if (m_preview) return;
    FlowViewHost* host = GetHost();
    // Has to be read before the next line maximizes the frame, or the earlier state would be lost.
    m_frameWasMaximized = host && host->frames.IsViewFrameMaximized(*this);
    if (host) host->frames.MaximizeViewFrame(*this);
    // The first printout feeds the preview pages, the second prints from the preview window. The
    // preview object owns both, so deleting it on failure frees them too.
    auto* preview = new wxPrintPreview(new FlowchartPrintout(*this), new FlowchartPrintout(*this));
    if (!preview->IsOk()) {
        delete preview;
        // At this point only the maximizing has to be undone: the bars are still in place and the
        // preview flag is not set.
        if (host && !m_frameWasMaximized) host->frames.RestoreViewFrame(*this);
        return;
    }
    m_preview = true;
    if (host) {
        m_previewRecord = std::make_unique<PreviewRecord>(PutAwayFrameBars(*host));
        host->frames.ReshowMainWindow();
    }
    auto* frame = new FlowPreviewFrame(preview, wxGetTopLevelParent(this), *this);
    // Initialize creates the canvas and the control bar, so it must come before Show. The frame is
    // not deleted here: it destroys itself on closing and takes the preview object with it.
    frame->Initialize();
    frame->Show();
    // In front of the main window, which putting the bars away has just shown again.
    frame->Raise();
}

void CBrevantoView::OnEndPrintPreview() {
    // Makes a call without a running preview, or a second call, do nothing.
    if (!m_preview) return;
    if (FlowViewHost* host = GetHost()) {
        if (!m_frameWasMaximized) host->frames.RestoreViewFrame(*this);
        // The record exists only if there was a host when the preview began.
        if (m_previewRecord) RestoreFrameBars(*host, *m_previewRecord);
        host->frames.ReshowMainWindow();
    }
    m_previewRecord.reset();
    m_preview = false;
}

bool CBrevantoView::PrintToPdf(const std::string& path, int pageWidthPx, int pageHeightPx, int dpi) {
    // The resolution is a divisor further down, so zero must be turned away here.
    if (!m_flowline || dpi <= 0) return false;
    const int scale = std::max(1, dpi / 96);
    const BVPoint size = m_flowline->GetExtent(this, true);
    m_flowline->ClearSelection();
    const PrintLayout layout = MakePrintLayout(*this, SIZE{size.x, size.y}, SIZE{pageWidthPx, pageHeightPx}, scale);
    // A PDF is measured in points, 72 to the inch: at 300 dpi a page 2480 pixels wide becomes 2480
    // * 0.24 = 595.2 points.
    const double points = 72.0 / dpi;
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), pageWidthPx * points, pageHeightPx * points);
    // cairo returns a surface object even on failure, so the status tells the outcome, and the
    // failed surface still has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    // Makes one user unit one printer pixel, as PrintPage expects of its target.
    cairo_scale(cr, points, points);
    for (int page = 1; page <= layout.grid.Count(); ++page) {
        PrintPage(*this, cr, layout, page);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes the end of the file, so the status is read only afterwards; a write error
    // would otherwise be missed.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// --- The picture of a whole macro --------------------------------------------------------------

std::unique_ptr<wxImage> RenderFlowchartImage(BVFlowline* flowline, int zoomValue) {
    // Works in two passes: the flowline is laid out on a small scratch bitmap to learn its extent,
    // then drawn with the same painter onto a bitmap of the right size.
    if (!flowline) return nullptr;
    const double scale = zoomValue * kZoomUnit;
    FlowPainter painter;
    painter.SetChartFontSource([] { return CreateChartFont(0); });
    painter.SetBitmapResourceLoader(LoadResourceBitmap);
    LONG width = 0, height = 0;
    {
        plat::BitmapDC measure(std::make_shared<plat::Bitmap>(256, 256));
        measure.SetMapMode(plat::MM_ANISOTROPIC);
        measure.SetWindowExt(256, 256);
        // The negative height turns the y axis upwards, as in the second pass.
        measure.SetViewportExt(static_cast<int>(256 * scale), -static_cast<int>(256 * scale));
        painter.Layout(flowline->GetVisibleFlowline(), kFlowViewIcons, FlowchartOriginFor(measure, flowline), &measure);
        const RECT e = painter.GetExtent();
        // The extent plus a fixed allowance, in drawing units: a chart from 0 to 650 across and
        // from 0 down to -750 becomes 1000 by 1000.
        width = e.right - e.left + 350;
        height = e.top - e.bottom + 250;
    }
    const int w = static_cast<int>(scale * width), h = static_cast<int>(height * scale);
    // A zoom of zero, or one so small that a side rounds down to nothing, ends here with no image.
    if (w <= 0 || h <= 0) return nullptr;
    auto picture = std::make_shared<plat::Bitmap>(w, h);
    if (picture->IsNull()) return nullptr;
    {
        plat::BitmapDC dc(picture);
        dc.SetMapMode(plat::MM_ANISOTROPIC);
        dc.SetWindowExt(width, height);
        dc.SetViewportExt(w, -h);
        flowline->ClearSelection();
        dc.FillSolidRect(RECT{0, 0, width, -height}, 0xFFFFFF);
        DrawFlowline(dc, flowline, painter, true, false, false);
        dc.Flush();
    }
    auto image = std::make_unique<wxImage>(w, h);
    // wxImage keeps three bytes a pixel, row after row without padding, so one pointer can run
    // through it in step with both loops. The image still owns the memory.
    unsigned char* rgb = image->GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, rgb += 3) {
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts drop the
            // rest. 0xFF8000 becomes 255, 128, 0.
            const std::uint32_t p = picture->Pixel(x, y);
            rgb[0] = static_cast<unsigned char>(p >> 16);
            rgb[1] = static_cast<unsigned char>(p >> 8);
            rgb[2] = static_cast<unsigned char>(p);
        }
    return image;
}

std::wstring CBrevantoView::GetDefaultImageName() const {
    CBrevantoDoc* doc = GetDocument();
    const std::wstring title = doc ? doc->GetTitle() : std::wstring();
    const std::wstring name = m_flowline ? m_flowline->GetName() : std::wstring();
    // The macro counts as the main one when it is the document's first, or when there is no
    // document to ask.
    const bool main = !doc || doc->GetFirstMacro() == m_flowline;
    return MakeDefaultImageName(title, name, main, LoadNumberedText(flowtext::kMacros));
}

bool CBrevantoView::SaveExportImage(const wxImage& image, const std::wstring& path) {
    // The extension alone chooses the format, in either case of letters. An unknown or missing one
    // leaves the type invalid, so nothing is written and the failure is reported below.
    const wxString ext = wxFileName(wxString(path)).GetExt().Lower();
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
    if (ext == "bmp") type = wxBITMAP_TYPE_BMP;
    if (ext == "jpg" || ext == "jpeg") type = wxBITMAP_TYPE_JPEG;
    if (ext == "png") type = wxBITMAP_TYPE_PNG;
    // The program loads only the picture handlers it needs.
    if (type == wxBITMAP_TYPE_JPEG && !wxImage::FindHandler(type)) wxImage::AddHandler(new wxJPEGHandler);
    // wxImage takes ownership of the handler, and the lookup keeps a second export from adding it
    // again. Bitmaps need no such step, as wxImage registers that handler itself.
    if (type == wxBITMAP_TYPE_PNG && !wxImage::FindHandler(type)) wxImage::AddHandler(new wxPNGHandler);
    bool saved = false;
    if (type != wxBITMAP_TYPE_INVALID && wxImage::FindHandler(type)) {
        // Silences the library's own error messages while saving, so the user sees only the
        // message below.
        wxLogNull quiet;
        saved = image.SaveFile(wxString(path), type);
    }
    if (saved) {
        m_exportError.clear();
        return true;
    }
    // A failed export is reported: the user would otherwise take the file as written.
    m_exportError = L"The picture could not be written to " + path;
    ShowMessageBox(m_exportError, MB_ICONEXCLAMATION);
    return false;
}

bool CBrevantoView::ExportImage(bool jpeg) {
    CloseDesktopAlert();
    if (!m_flowline || IsSimulating()) return false;
    // JPEG is drawn at four times the zoom: a bitmap of 1000 by 800 would be 4000 by 3200 as a
    // JPEG. The picture is made before the dialog opens, so it shows the chart as it was when the
    // command was given.
    std::unique_ptr<wxImage> image = RenderFlowchartImage(m_flowline, jpeg ? 4 * m_zoomValue : m_zoomValue);
    // Drawing the picture clears the selection and lays the flowline out anew, so its views are
    // refreshed even when no image came back.
    RefreshViewsOfSameFlowline(false);
    if (!image) return false;
    const wxString filter =
        jpeg ? "JPEG (*.JPG;*.JPEG)|*.JPG;*.JPEG|All Files (*.*)|*.*" : "Bitmap (*.BMP)|*.BMP|All Files (*.*)|*.*";
    const wxString defaultExt = jpeg ? "jpg" : "bmp";
    CBrevantoDoc* doc = GetDocument();
    const std::wstring folder = SaveDialogFolder(doc ? doc->GetDocumentFolder() : std::wstring());
    FileDialogRequest dialog(this, wxString(), wxString(folder), wxString(GetDefaultImageName()) + "." + defaultExt,
                             filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    wxString chosen;
    if (RunFileDialog(dialog, chosen) != wxID_OK) return false;
    wxFileName name(chosen);
    // Only a name without an extension gets the default one. A typed extension wins over the
    // command, so a name ending in .png saves a PNG from either.
    if (!name.HasExt()) name.SetExt(defaultExt);
    return SaveExportImage(*image, name.GetFullPath().ToStdWstring());
}
