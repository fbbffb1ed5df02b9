// The flowchart view: the macro shown, drawing, zoom and scroll sizes, visibility, the
// deferred update, the BVFlowView hit tests and the drop target.
#include "editor/ui/CBrevantoView.h"

#include <wx/tooltip.h>

#include <algorithm>
#include <cmath>

#ifdef __WXGTK3__
#include <cairo.h>
#endif

#include "document/CBrevantoDoc.h"
#include "editor/DCState.h"
#include "editor/FlowPainter.h"
#include "editor/FlowPainterParts.h"
#include "editor/TextBlock.h"
#include "editor/ui/FlowViewCommands.h"
#include "editor/ui/FlowViewHost.h"
#include "editor/ui/ViewClipboard.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/BVTreeWalk.h"
#include "model/CodeBuffer.h"
#include "model/ModelHooks.h"
#include "platform/gfx/CairoDC.h"
#include "platform/ui/PaintPicture.h"
#include "platform/ui/ResourceModule.h"
#include "support/ApplicationOptions.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"
#include "support/ui/CSyntaxControl.h"

namespace {

// The insert marker's image; when it cannot be loaded, OnInitialUpdate draws a default image in
// its place.
constexpr UINT kMarkerBitmap = 357;

// Logical y falls going down the sheet, so a rectangle there usually has top above bottom in
// value. Ordering the sides lets IsCommandVisible intersect with plain min and max: {0, -100, 50,
// -300} becomes {0, -300, 50, -100}.
RECT Normalised(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// The C code viewer's coloured runs into the source kind's text block; the viewer's margins
// are its own (the source view draws its text at the drawing origin).
class TextBlockFiller : public TextBlockWriter {
public:
    // Keeps a reference, so the block must outlive the filler; ShowCodeView makes the filler on
    // the stack for one copy.
    explicit TextBlockFiller(TextBlock& block) : m_block(block) {}
    void Clear() override { m_block.Clear(); }
    void AddText(COLORREF colour, int flags, const std::wstring& text) override {
        m_block.AddText(colour, flags, text);
    }
    // Ignored on purpose: each run brings its own colour through AddText.
    void SetColour(int, int) override {}

private:
    TextBlock& m_block;
};

// One viewer shared by the flow views. It is null until the first view is initialised and again
// once its window is destroyed, so callers must test it.
CSyntaxControl* g_codeViewer = nullptr;

// Made once, hidden, as a child of the main window: it colours the code of source views.
void CreateCodeViewerControl(wxWindow* mainWindow) {
    if (g_codeViewer || !mainWindow) return;
    auto* viewer = new CSyntaxControl;
    viewer->CreateCodeViewer(mainWindow, wxID_ANY, nullptr, false);
    // A viewer without a window is deleted by hand and the global stays null; ShowCodeView then
    // falls back to uncoloured text, and the next view to be initialised tries again.
    if (!viewer->IsCreated()) {
        delete viewer;
        return;
    }
    viewer->SetMarginWidth(2, 16);
    viewer->SetTwoPhaseDraw(true);
    viewer->SetTabIndents(false);
    viewer->SetTabWidth(4);
    viewer->SetText(std::wstring());
    // The main window destroys its child, so the pointer is cleared here. Destroy events of child
    // windows travel up to their parents, hence the check that the event is the viewer's own.
    viewer->Bind(wxEVT_DESTROY, [viewer](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == viewer && g_codeViewer == viewer) g_codeViewer = nullptr;
        event.Skip();
    });
    g_codeViewer = viewer;
}

}  // namespace

// Reads the options at each call, so a changed chart font is picked up the next time. The caller
// owns the font and must keep it as long as a TextBlock uses the pointer.
std::unique_ptr<plat::Font> CreateChartFont(int weight) {
    return std::make_unique<plat::Font>(ChartLogFont(GetModelOptions(), weight));
}

// Null when there is no resource module, no such image, or an empty one. Pixels are packed as
// opaque 0xAARRGGBB, so red 255, green 128, blue 0 gives 0xFFFF8000; transparency in the source
// image is not carried over.
std::unique_ptr<plat::Bitmap> LoadResourceBitmap(std::uint32_t id) {
    auto module = plat::ui::GetResourceModule();
    const wxImage image = module ? module->LoadImage(id) : wxImage();
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return nullptr;
    auto bitmap = std::make_unique<plat::Bitmap>(image.GetWidth(), image.GetHeight());
    if (bitmap->IsNull()) return nullptr;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            bitmap->SetPixel(x, y,
                             0xFF000000u | (static_cast<std::uint32_t>(image.GetRed(x, y)) << 16) |
                                 (static_cast<std::uint32_t>(image.GetGreen(x, y)) << 8) | image.GetBlue(x, y));
    bitmap->MarkDirty();
    return bitmap;
}

CSyntaxControl* GetCodeViewerControl() {
    return g_codeViewer;
}

// Takes screen coordinates and returns the first match in list order; views that are hidden, for
// instance on a page behind another, are passed over.
CBrevantoView* FindFlowViewAtPoint(const std::vector<CBrevantoView*>& views, const wxPoint& screen) {
    for (CBrevantoView* view : views)
        if (view->IsShownOnScreen() && view->GetScreenRect().Contains(screen)) return view;
    return nullptr;
}

// --- Free drawing functions --------------------------------------------------------------------

POINT FlowchartOriginFor(plat::DC& dc, BVFlowline* flowline) {
    // The description starts an eighth of the way down to the chart's origin, and the origin moves
    // down only if the text would run into it. With origin.y = -800 the text starts at -100; a
    // height of 900 ends at -1000, so the origin becomes -1000, while a height of 500 ends at -600
    // and leaves it alone.
    POINT origin = GetDrawingOrigin(kViewFlowchart);
    if (!flowline || flowline->GetDescription().empty()) return origin;
    auto font = CreateChartFont(0);
    TextBlock block;
    block.SetFont(font.get());
    block.AddMarkupText(flowline->GetDescription());
    const SIZE size = block.GetExtent(dc);
    const int top = origin.y / 8;
    if (top - size.cy < origin.y) origin.y = top - size.cy;
    return origin;
}

// Draws back to front: description, first backdrop, shadow, chart, second backdrop. Nothing is
// laid out here, so the painter must already hold a layout of the visible flowline, made with the
// origin from FlowchartOriginFor.
void DrawFlowline(plat::DC& dc, BVFlowline* flowline, FlowPainter& painter, bool description, bool shadow,
                  bool clipboardMarks) {
    if (!flowline) return;
    POINT origin = GetDrawingOrigin(kViewFlowchart);
    if (description && !flowline->GetDescription().empty()) {
        auto font = CreateChartFont(0);
        TextBlock block;
        block.SetFont(font.get());
        block.AddMarkupText(flowline->GetDescription());
        // The same reckoning as in FlowchartOriginFor. The two must stay in step, or the backdrop
        // would be painted at another origin than the one the icons were laid out from.
        const SIZE size = block.GetExtent(dc);
        const int top = origin.y / 8;
        block.Draw(dc, origin.x / 2, top, 0, -1);
        if (top - size.cy < origin.y) origin.y = top - size.cy;
    }
    BVFlowline* shown = flowline->GetVisibleFlowline();
    painter.PaintBackdrop(0, origin, &dc);
    if (shadow) {
        const POINT offset = painter.GetShadowOffset();
        // With no offset the shadow would lie exactly under the chart, so the extra pass is saved.
        if (offset.x != 0 || offset.y != 0) painter.Paint(shown, offset, &dc, true);
    }
    // The painter lives as long as its view, so its options are put back after the chart;
    // otherwise the insert markers would still be on for a later painting that asks for none, such
    // as a printout.
    const int previous = painter.GetOptions();
    if (clipboardMarks) painter.SetOptions(kPaintInsertMarker, kPaintInsertMarker);
    painter.Paint(shown, POINT{0, 0}, &dc, false);
    painter.SetOptions(previous, ~0);
    painter.PaintBackdrop(1, origin, &dc);
}

// --- Construction and finding views ------------------------------------------------------------

CBrevantoView::CBrevantoView(wxWindow* parent, FlowViewHost* host)
    : CZoomView(parent),
      m_painter(std::make_unique<FlowPainter>()),
      m_host(host),
      m_clipboard(std::make_unique<ViewClipboard>()) {
    // The painter fetches fonts and bitmaps through these two functions, so it depends on neither
    // the options nor the resource module.
    m_painter->SetChartFontSource([] { return CreateChartFont(0); });
    m_painter->SetBitmapResourceLoader(LoadResourceBitmap);
    SetScrollSizes(2, {0, 0});
    Bind(wxEVT_PAINT, &CBrevantoView::OnPaint, this);
    Bind(wxEVT_IDLE, &CBrevantoView::OnIdleLayout, this);
    // Handling the event without Skip suppresses the default erasing. OnPaint fills the whole
    // background in its buffer, and erasing first would only flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_LEFT_DOWN, &CBrevantoView::OnMouseDown, this);
    Bind(wxEVT_MOTION, &CBrevantoView::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &CBrevantoView::OnMouseUp, this);
    Bind(wxEVT_LEFT_DCLICK, &CBrevantoView::OnDoubleClick, this);
    Bind(wxEVT_MOUSEWHEEL, &CBrevantoView::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &CBrevantoView::OnKeyDown, this);
    Bind(wxEVT_CONTEXT_MENU, &CBrevantoView::OnContextMenuEvent, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CBrevantoView::OnCaptureLost, this);
    // A right click moves the focus here before a menu opens; Skip lets the default handling go
    // on.
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
        SetFocus();
        e.Skip();
    });
    Bind(wxEVT_MENU, &CBrevantoView::OnMenu, this);
    // The clipboard may have changed while another window had the focus.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        UpdateClipboardMarks();
        e.Skip();
    });
}

CBrevantoView::~CBrevantoView() {
    // wxWidgets does not allow a window to be destroyed while it holds the mouse capture. The
    // focus that OnActivateView gave the flowline in this view's name is withdrawn as well.
    if (HasCapture()) ReleaseMouse();
    if (m_flowline) m_flowline->SetFocusPart(nullptr, true);
}

// The result is never empty: this view is appended when there is no host or the host does not list
// it, so RefreshViewsOfSameFlowline reaches at least this one.
std::vector<CBrevantoView*> CBrevantoView::GetDocumentViews() const {
    std::vector<CBrevantoView*> views;
    if (FlowViewHost* host = GetHost()) views = host->list.GetFlowViews();
    auto* self = const_cast<CBrevantoView*>(this);
    if (std::find(views.begin(), views.end(), self) == views.end()) views.push_back(self);
    return views;
}

CBrevantoView* CBrevantoView::GetActiveFlowView(FlowViewHost* host) {
    return host ? host->list.GetActiveFlowView() : nullptr;
}

// A null flowline means every view of the host; otherwise just the views showing that macro.
void CBrevantoView::RefreshViews(FlowViewHost* host, bool relayout, BVFlowline* flowline) {
    if (!host) return;
    for (CBrevantoView* view : host->list.GetFlowViews())
        if (!flowline || view->GetMacro() == flowline) view->Refresh(relayout);
}

BVProject* CBrevantoView::GetProject() const {
    return m_flowline ? m_flowline->GetDocument() : nullptr;
}

// Null without a macro, and also when the project is not a CBrevantoDoc.
CBrevantoDoc* CBrevantoView::GetDocument() const {
    return dynamic_cast<CBrevantoDoc*>(GetProject());
}

bool CBrevantoView::IsSimulating() const {
    BVProject* project = GetProject();
    return project && project->IsSimulationRunning();
}

// --- The macro shown ---------------------------------------------------------------------------

void CBrevantoView::SetFlowline(BVFlowline* flowline) {
    // The old macro must lose its focus before the pointer to it is replaced. What follows drops
    // the state that belongs to the old macro: code text, tooltip icon, hit, layout, and any drag
    // or action under way.
    if (m_flowline && m_flowline != flowline) m_flowline->SetFocusPart(nullptr, true);
    m_flowline = flowline;
    m_codeTextOf = nullptr;
    m_lastTooltip = nullptr;
    m_hit.Clear();
    InvalidateLayout();
    m_dragMode = 0;
    m_pendingAction = 0;
    // The first macro set completes the view's set-up. OnInitialUpdate sets the title and the
    // drawing size itself, hence the return.
    if (!m_initialised) {
        OnInitialUpdate();
        return;
    }
    if (FlowViewHost* host = GetHost(); host && m_flowline) host->texts.SetViewTitle(*this, m_flowline->GetName());
    SetDrawingSizeFromExtent();
}

void CBrevantoView::OnInitialUpdate() {
    // Set first, so that a SetFlowline arriving during the set-up does not start it again.
    m_initialised = true;
    if (!m_flowline) {
        if (CBrevantoDoc* doc = GetDocument()) m_flowline = doc->GetFirstMacro();
    }
    CreateCodeViewerControl(wxGetTopLevelParent(this));
    if (std::unique_ptr<plat::Bitmap> marker = LoadResourceBitmap(kMarkerBitmap))
        m_marker.SetImage(std::shared_ptr<plat::Bitmap>(std::move(marker)));
    else
        m_marker.SetImage(MakeDefaultMarkerImage());
    if (FlowViewHost* host = GetHost(); host && m_flowline) host->texts.SetViewTitle(*this, m_flowline->GetName());
    SetDrawingSizeFromExtent();
    ApplyZoomFactor(m_zoomValue * kZoomUnit);
    if (m_flowline) RefreshViewsOfSameFlowline(false);
    // These wxToolTip settings are static and hold for the whole program, in milliseconds: a tip
    // appears after one second, stays for about 33 and follows the last one after 200 ms.
    wxToolTip::SetDelay(1000);
    wxToolTip::SetAutoPop(32767);
    wxToolTip::SetReshow(200);
    ShowZoomStatus();
}

// Activation gives the macro's focus to this view; deactivation clears the selection too. The
// selection belongs to the flowline, not to the view, so every view of the same macro is
// repainted, without a relayout since no icon has moved.
void CBrevantoView::OnActivateView(bool activate) {
    ShowZoomStatus();
    if (activate) UpdateClipboardMarks();
    if (!m_flowline) return;
    if (activate) {
        m_flowline->SetFocusPart(this, true);
    } else {
        m_flowline->ClearSelection();
        m_flowline->SetFocusPart(nullptr, true);
    }
    RefreshViewsOfSameFlowline(false);
}

void CBrevantoView::SetViewKind(int kind) {
    // The kind must be stored before the zoom is applied, because ApplyZoomFactor reads it. The
    // scroll position goes back to the start, as a position in the chart means nothing in the
    // code.
    m_kind = kind;
    ApplyZoomFactor(m_zoomValue * kZoomUnit);
    ScrollToDevicePosition({0, 0});
    RefreshViewsOfSameFlowline(true);
    SetDrawingSizeFromExtent();
}

// The value is kept in a source view too, although it has no effect there, and applies again when
// the view returns to the flowchart. A partial layout is not dropped here; m_partialZoom shows
// later that it was made at another zoom.
void CBrevantoView::SetZoom(int value) {
    m_zoomValue = value;
    ApplyZoomFactor(value * kZoomUnit);
    ShowZoomStatus();
}

// Source text is always drawn at its natural size.
void CBrevantoView::ApplyZoomFactor(double factor) {
    SetZoomFactor(m_kind == kViewSource ? 1.0 : factor);
}

// The argument asks for a relayout, unlike the erase flag of wxWindow::Refresh, so code that wants
// a plain repaint names the base class. With a relayout the code text is renewed before the size
// is measured, as a source view is measured from it.
void CBrevantoView::Refresh(bool relayout) {
    if (relayout) {
        DropTooltipOfRemovedIcon();
        UpdateCodeView();
        if (FlowViewHost* host = GetHost()) host->explorer.InvalidateExplorer();
        InvalidateLayout();
        SetDrawingSizeFromExtent();
    }
    wxWindow::Refresh(true, nullptr);
}

// Looks the icon up by address alone and does not follow the pointer, since the icon may already
// be deleted.
void CBrevantoView::DropTooltipOfRemovedIcon() {
    if (!m_lastTooltip) return;
    BVFlowline* shown = m_flowline ? m_flowline->GetVisibleFlowline() : nullptr;
    for (BVCommand* icon = shown ? shown->GetFirstCommand() : nullptr; icon;
         icon = GetNextCommand(icon, nullptr, kWalkAll))
        if (icon == m_lastTooltip) return;
    // The tip of an icon that has gone leaves the screen with it.
    m_lastTooltip = nullptr;
    m_tooltipText.clear();
    UnsetToolTip();
}

void CBrevantoView::RefreshViewsOfSameFlowline(bool relayout) {
    for (CBrevantoView* view : GetDocumentViews())
        if (view->m_flowline == m_flowline) view->Refresh(relayout);
}

// Posts the collected updates, then does a waiting relayout at once. The flag is cleared before
// Refresh, so a call made from within does not repeat it.
void CBrevantoView::RequestRelayout() {
    PostDeferredUpdate();
    if (!m_relayoutPending) return;
    m_relayoutPending = false;
    Refresh(true);
}

void CBrevantoView::UpdateCodeView() {
    // Only the source kind draws the code; a flowchart view leaves it to be made when shown.
    if (!m_flowline || m_kind != kViewSource) return;
    m_flowline->GetVisibleFlowline()->GenerateCodeView(this);
}

// Turns a macro's code into this view's own text block. The shared viewer serves just as a
// workshop: it colours the text, the runs are copied out, and the next view may overwrite it.
void CBrevantoView::ShowCodeView(BVFlowline& macro, const CodeBuffer& code) {
    if (!m_codeText) m_codeText = std::make_unique<TextBlock>();
    if (CSyntaxControl* viewer = GetCodeViewerControl()) {
        viewer->SetText(code.GetText());
        // From the start to the end of the text (-1), so that the runs have their styles before
        // they are copied.
        viewer->Colourise(0, -1);
        TextBlockFiller filler(*m_codeText);
        viewer->CopyToTextBlock(filler);
    } else {
        m_codeText->Clear();
        m_codeText->AddText(0, 0, code.GetText());
    }
    // The macro and its stamp let LayoutSource tell whether the block is still current. Dropping
    // the layout here does no harm when LayoutSource is the caller, since EnsureLayout and
    // GetExtent set the flags after it returns.
    m_codeTextOf = &macro;
    m_codeTextStamp = macro.GetCodeViewStamp();
    InvalidateLayout();
}

void CBrevantoView::SetDrawingSize(int cx, int cy) {
    SetScrollSizes(2, {cx, cy});
}

void CBrevantoView::SetDrawingSizeFromExtent() {
    if (!m_flowline) return;
    if (IsLongMacro()) {
        // Laid out anew as below, but only its first screens now and the rest at idle time;
        // the size is reckoned from them until then.
        InvalidateLayout();
        auto dc = GetPreparedDC();
        // Leaves m_layoutPartial set if icons remain; OnIdleLayout goes on from there and corrects
        // the size at the end.
        EnsureShownLayout(*dc, ShownBottom());
        SetDrawingSizeFromPainter();
        return;
    }
    const BVPoint size = m_flowline->GetExtent(this, true);
    SetDrawingSize(size.x, size.y);
}

// Finishes a partial layout at once and replaces the provisional scroll range with the true one.
// It does nothing when the layout is complete or has been dropped altogether.
void CBrevantoView::EnsureWholeDrawingSize() {
    if (!m_layoutPartial || m_layoutValid) return;
    EnsureCompleteLayout();
    SetDrawingSizeFromPainter();
}

void CBrevantoView::SetDrawingSizeFromPainter() {
    const RECT e = m_painter->GetExtent();
    // The bottom is the lower value, so top minus bottom gives a positive height: an extent from 0
    // down to -5000 is 5000 high before the margin is added.
    const BVPoint size = BVFlowline::ExtentWithMargin({e.right - e.left, e.top - e.bottom});
    SetDrawingSize(size.x, size.y);
}

POINT CBrevantoView::GetScrollOrigin() const {
    return GetDrawingOrigin(m_kind);
}

// From zoomed to unzoomed units by dividing by the factor, cutting off fractions: at a factor of
// 0.5 a bottom of -300 becomes -600. Source views are not scaled.
RECT CBrevantoView::UnscaleRect(RECT r) const {
    if (m_kind == kViewSource) return r;
    const double f = m_zoomValue * kZoomUnit;
    return {static_cast<LONG>(r.left / f), static_cast<LONG>(r.top / f), static_cast<LONG>(r.right / f),
            static_cast<LONG>(r.bottom / f)};
}

bool CBrevantoView::IsCommandVisible(BVCommand* icon, bool tail, bool whole) {
    if (!icon || !m_flowline) return false;
    // The icon may lie beyond a partial layout, so the layout is completed before its rectangle is
    // asked for.
    if (!m_layoutValid) {
        auto dc = GetPreparedDC();
        EnsureLayout(*dc, false);
    }
    RECT r = tail ? m_painter->GetTailRect(icon) : m_painter->GetIconRect(icon);
    // A line of code can be wider than any window; judging it by the width of an icon keeps it
    // from counting as cut off.
    if (m_kind == kViewSource) r.right = r.left + GetFlowchartSizes().width;
    const wxSize client = GetClientSize();
    const POINT scroll = GetDeviceScrollPosition();
    // The client area in logical direction. A client 600 high scrolled down by 1000 spans -1000 to
    // -1600, which is then unscaled and ordered like the icon's rectangle.
    RECT window{scroll.x, -scroll.y, client.x + scroll.x, -client.y - scroll.y};
    window = Normalised(UnscaleRect(window));
    r = Normalised(r);
    RECT both{std::max(r.left, window.left), std::max(r.top, window.top), std::min(r.right, window.right),
              std::min(r.bottom, window.bottom)};
    // Rectangles that merely touch do not overlap. For a whole icon the overlap must equal the
    // icon's own rectangle.
    if (both.left >= both.right || both.top >= both.bottom) return false;
    if (!whole) return true;
    return both.left == r.left && both.top == r.top && both.right == r.right && both.bottom == r.bottom;
}

// True if the icon was in view already or the view has scrolled towards it; false without an icon
// or when centring moved nothing. The rectangles can be read here because IsCommandVisible has
// completed the layout.
bool CBrevantoView::EnsureCommandVisible(BVCommand* icon, bool tail, bool whole) {
    if (IsCommandVisible(icon, tail, whole)) return true;
    if (!icon) return false;
    const RECT r = tail ? m_painter->GetTailRect(icon) : m_painter->GetIconRect(icon);
    const POINT before = GetDeviceScrollPosition();
    CentreOn({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    const POINT after = GetDeviceScrollPosition();
    return before.x != after.x || before.y != after.y;
}

bool CBrevantoView::ClipboardHasIcons() {
    return ViewClipboard::HasIcons();
}

// Called on each focus and activation, so it repaints only when the answer has changed.
void CBrevantoView::UpdateClipboardMarks() {
    const bool marks = ClipboardHasIcons();
    if (marks == m_clipboardMarks) return;
    m_clipboardMarks = marks;
    wxWindow::Refresh(false, nullptr);
}

// Keeps at most one event in the queue, however many updates gather in m_pendingUpdates meanwhile.
// It arrives through OnMenu like any command, and wxQueueEvent takes ownership of the event.
void CBrevantoView::PostDeferredUpdate() {
    if (m_deferredPosted > 0 || m_pendingUpdates == 0) return;
    m_deferredPosted = 1;
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, static_cast<int>(flowcmd::kDeferredUpdate)));
}

void CBrevantoView::OnDeferredUpdate() {
    // The bits are taken and cleared before the work, so an update requested during it is kept and
    // can post a new event. Bit 1 asks for the drawing size to be reckoned again.
    const unsigned pending = m_pendingUpdates;
    m_pendingUpdates = 0;
    if (m_deferredPosted > 0) --m_deferredPosted;
    if (pending & 1) SetDrawingSizeFromExtent();
}

void CBrevantoView::ShowZoomStatus() {
    FlowViewHost* host = GetHost();
    if (!host) return;
    host->texts.SetStatusText(
        FormatMessageText(LoadNumberedText(flowtext::kZoomStatus), {std::to_wstring(m_zoomValue)}));
}

// --- Layout and drawing ---------------------------------------------------------------------------

void CBrevantoView::EnsureLayout(plat::DC& dc, bool force) {
    // After this the layout is complete, whichever way it was made. A partial one is continued if
    // it was made at the present zoom; with force, or after a zoom change, the chart is laid out
    // from the start. With no macro nothing happens, and the flags stay as they are.
    if (!m_flowline || (m_layoutValid && !force)) return;
    if (m_kind == kViewSource)
        LayoutSource(*m_flowline->GetVisibleFlowline(), dc);
    else if (m_layoutPartial && !force && m_partialZoom == m_zoomValue)
        m_painter->ContinueLayout(&dc, FlowPainter::kNoLayoutLimit);
    else
        m_painter->Layout(m_flowline->GetVisibleFlowline(), kFlowViewIcons, FlowchartOriginFor(dc, m_flowline), &dc);
    m_layoutValid = true;
    m_layoutPartial = false;
}

void CBrevantoView::EnsureCompleteLayout() {
    if (m_layoutValid || !m_flowline) return;
    auto dc = GetPreparedDC();
    EnsureLayout(*dc, false);
}

namespace {
// A macro of more top-level icons than this is laid out a screen at a time.
constexpr int kLongMacroIcons = 400;
// The top-level icons an idle call lays out of a long macro.
constexpr std::size_t kIdleLayoutIcons = 1000;
}  // namespace

// Stops at the 401st icon, so the test stays cheap for huge macros; exactly 400 is not long. Icons
// nested inside others are not counted.
bool CBrevantoView::IsLongMacro() const {
    if (!m_flowline || m_kind != kViewFlowchart) return false;
    int n = 0;
    for (const BVCommand* c = m_flowline->GetVisibleFlowline()->GetFirstCommand(); c; c = flowpaint::NextInFlowline(c))
        if (++n > kLongMacroIcons) return true;
    return false;
}

LONG CBrevantoView::ShownBottom() const {
    const wxSize client = GetClientSize();
    const POINT scroll = GetDeviceScrollPosition();
    // A screen more than is shown, so that a scroll by a page finds it laid out.
    const RECT window = UnscaleRect(RECT{0, 0, 0, -scroll.y - 2 * std::max(client.y, 1)});
    return window.bottom;
}

// Lays out no more than is needed down to the logical y downTo, which is lower the further down it
// lies. Afterwards the layout is either partial or valid, not both, and DrawChart can paint the
// part in view.
void CBrevantoView::EnsureShownLayout(plat::DC& dc, LONG downTo) {
    if (m_layoutValid || !m_flowline) return;
    if (m_layoutPartial && m_partialZoom == m_zoomValue) {
        m_painter->ContinueLayout(&dc, downTo);
    } else if (IsLongMacro()) {
        m_painter->LayoutDownTo(m_flowline->GetVisibleFlowline(), kFlowViewIcons, FlowchartOriginFor(dc, m_flowline),
                                &dc, downTo);
        m_partialZoom = m_zoomValue;
    } else {
        // Sets both flags itself, so the lines below are skipped.
        EnsureLayout(dc, false);
        return;
    }
    m_layoutPartial = !m_painter->IsLayoutComplete();
    m_layoutValid = !m_layoutPartial;
}

void CBrevantoView::OnIdleLayout(wxIdleEvent& event) {
    event.Skip();
    // Locked painting waits for the next idle call, when an event has come.
    if (!m_layoutPartial || m_layoutValid || !m_flowline || GetFlowPaintingLock() > 0) return;
    // Icons laid out at different zooms must not be mixed, so the layout starts over with its
    // first screens at the new zoom.
    if (m_partialZoom != m_zoomValue) {
        InvalidateLayout();
        SetDrawingSizeFromExtent();
        event.RequestMore();
        return;
    }
    auto dc = GetPreparedDC();
    // Works in portions so that the window goes on answering: 2500 remaining icons take three idle
    // calls. wxWidgets sends no further idle event by itself until something else happens, hence
    // RequestMore.
    if (!m_painter->ContinueLayout(dc.get(), FlowPainter::kNoLayoutLimit, kIdleLayoutIcons)) {
        event.RequestMore();
        return;
    }
    m_layoutPartial = false;
    m_layoutValid = true;
    // The scroll range has so far been reckoned from the first screens; now the whole extent is
    // known.
    SetDrawingSizeFromPainter();
}

void CBrevantoView::LayoutSource(BVFlowline& shown, plat::DC& dc) {
    // Three cases: code not yet built is generated; a text block that is absent, of another macro
    // or of an older stamp is made again from the existing code; otherwise the block is used as it
    // stands. This must come before the painter reads the buffer and the block.
    if (!shown.IsCodeViewBuilt())
        shown.GenerateCodeView(this);
    else if (!m_codeText || m_codeTextOf != &shown || m_codeTextStamp != shown.GetCodeViewStamp())
        ShowCodeView(shown, shown.GetCodeBuffer());
    m_painter->LayoutSource(&shown.GetCodeBuffer(), &shown, m_codeText.get(), kFlowViewSource,
                            GetDrawingOrigin(kViewSource), &dc);
}

POINT CBrevantoView::ToLogical(wxPoint client) const {
    POINT p{client.x, client.y};
    DeviceToLogical(&p, 1);
    return p;
}

wxPoint CBrevantoView::ToClient(POINT logical) const {
    LogicalToDevice(&logical, 1);
    return {logical.x, logical.y};
}

void CBrevantoView::OnPaint(wxPaintEvent&) {
    plat::ui::PaintBuffered(*this, [this](plat::DC& dc, SIZE client) {
        // Filled before PrepareDC, while coordinates are still pixels. PrepareDC then sets zoom
        // and scroll, and the client's lower right corner is converted to logical units for
        // OnDraw.
        dc.FillSolidRect(RECT{0, 0, client.cx, client.cy}, RGB(236, 233, 216));
        PrepareDC(dc);
        const POINT corner = dc.DPtoLP(POINT{client.cx, client.cy});
        OnDraw(dc, false, SIZE{corner.x, corner.y});
        // Feedback in device pixels: the insert marker and the rubber band.
        dc.SetMapMode(plat::MM_TEXT);
        dc.SetViewportOrg(0, 0);
        dc.SetWindowOrg(0, 0);
        m_marker.Paint(dc);
        if (m_banding) {
            plat::Pen pen(plat::PS_DOT, 0, 0);
            const plat::Pen* oldPen = dc.SelectObject(&pen);
            // The empty brush lets the chart show through the band. The old pen and brush are
            // selected again below, before the local pen goes out of scope.
            const plat::Brush* oldBrush = dc.SelectObject(&plat::Brush::NullBrush());
            const RECT band = Normalised(RECT{m_mouseDown.x, m_mouseDown.y, m_bandCorner.x, m_bandCorner.y});
            dc.Rectangle(band.left, band.top, band.right, band.bottom);
            dc.SelectObject(oldPen);
            dc.SelectObject(oldBrush);
        }
    });
}

void CBrevantoView::OnDraw(plat::DC& dc, bool printing, SIZE corner) {
    if (!m_flowline) return;
    if (!printing) {
        if (FlowViewHost* host = GetHost()) {
            // Renewed with each painting, so the asterisk follows the document's modified state;
            // printing leaves the title alone.
            if (CBrevantoDoc* doc = GetDocument())
                host->texts.SetMainTitle(doc->GetTitle() + (doc->IsModified() ? L" *" : L""));
        }
    }
    if (m_kind == kViewFlowchart) {
        DrawChart(dc, printing, corner);
        return;
    }
    if (m_kind == kViewSource) DrawSource(dc, printing, corner);
}

void CBrevantoView::DrawSource(plat::DC& dc, bool printing, SIZE corner) {
    BVFlowline* shown = m_flowline->GetVisibleFlowline();
    if (!shown->IsCodeViewBuilt()) UpdateCodeView();
    if (!printing) {
        const SIZE ext = dc.GetWindowExt();
        // Filled to the window extent and again to the visible corner, so the white reaches
        // whichever goes further.
        dc.FillSolidRect(RECT{0, 0, ext.cx, -ext.cy}, 0xFFFFFF);
        dc.FillSolidRect(RECT{0, 0, corner.cx, corner.cy}, 0xFFFFFF);
        dc.SetBkColor(0xFFFFFF);
    }
    EnsureLayout(dc, false);
    const POINT origin = GetDrawingOrigin(kViewSource);
    m_painter->PaintBackdrop(0, origin, &dc);
    m_painter->Paint(shown, POINT{0, 0}, &dc, false);
    m_painter->PaintBackdrop(1, origin, &dc);
}

void CBrevantoView::DrawChart(plat::DC& dc, bool printing, SIZE corner) {
    const ApplicationOptions& options = GetModelOptions();
    const COLORREF back = static_cast<COLORREF>(options.GetBackColor()) & 0xFFFFFF;
    const LONG style = options.GetBackStyle();
    if (printing) {
        // A printout needs every icon, so nothing is left for idle time.
        EnsureLayout(dc, false);
    } else {
        const RECT clip = dc.GetClipBox();
        // The lowest value is the furthest down: with a clip ending at -900 and a shown bottom of
        // -2200, layout goes to -2200.
        EnsureShownLayout(dc, std::min({clip.top, clip.bottom, ShownBottom()}));
    }
    if (!printing) {
        const SIZE ext = dc.GetWindowExt();
        LONG w = ext.cx, h = -ext.cy;
        const LONG r = corner.cx, b = corner.cy;
        if (style != 0 && h < 0) {
            // The larger of window extent and visible corner in each direction; h is negative,
            // hence min.
            w = std::max(w, r);
            h = std::min(h, b);
            dc.FillSolidRect(RECT{0, 0, w, h}, 0xFFFFFF);
            DCState state(&dc);
            // Kept at 1 or more because it divides the distances below.
            const int zoom = std::max(1, m_zoomValue);
            // Only the lines and marks that fall in the painted area: the drawing can be far
            // larger than the window.
            const RECT clip = dc.GetClipBox();
            const double left = std::max<double>(0, std::min(clip.left, clip.right));
            const double right = std::min<double>(w, std::max(clip.left, clip.right));
            const double top = std::min<double>(0, std::max(clip.top, clip.bottom));
            const double bottom = std::max<double>(h, std::min(clip.top, clip.bottom));
            if (style == 1) {
                state.SelectPen(1, static_cast<std::int32_t>(back));
                // Divided by the zoom, so the lines keep their distance on the screen: 24 units at
                // zoom 100, 48 at zoom 50, where each unit is drawn half as large.
                const double s = 2400.0 / zoom;
                // Starts at the first line inside the painted area: left = 100 and s = 24 give k =
                // 5, so x = 120. Multiplying k by s each time keeps rounding errors from adding
                // up, and lines stay in place whichever part is repainted.
                for (double k = std::ceil(left / s); k * s < right + 1; ++k) {
                    const int x = static_cast<int>(k * s);
                    if (x >= w) break;
                    dc.MoveTo(x, static_cast<int>(top));
                    dc.LineTo(x, static_cast<int>(bottom));
                }
                for (double k = std::ceil(-top / s); - k * s > bottom - 1; ++k) {
                    const int y = static_cast<int>(-k * s);
                    if (y <= h) break;
                    dc.MoveTo(static_cast<int>(left), y);
                    dc.LineTo(static_cast<int>(right), y);
                }
            } else {
                state.SelectPen(250 / zoom, static_cast<std::int32_t>(back));
                state.SelectBrush(static_cast<std::int32_t>(back), 0);
                const double s = 7500.0 / zoom;
                // At zoom 100 the marks stand 75 apart with m = 10, a = 5 and q = 2; like the
                // grid, they keep about the same size on the screen.
                const int m = 1000 / zoom, a = m / 2, q = a / 2;
                // A mark reaches m beyond its grid point.
                const double x0 = std::max(0.0, std::ceil((left - m) / s)),
                             y0 = std::max(0.0, std::ceil((-top - m) / s));
                // The first index takes in a mark that begins before the area but reaches into it:
                // with s = 75 and m = 10, left = 80 gives 1, the mark at 75, while left = 100
                // gives 2.
                for (double i = x0; i * s < w && i * s <= right + m; ++i)
                    for (double j = y0; - j * s > h && -j * s >= bottom - m; ++j) {
                        const int x = static_cast<int>(i * s), y = static_cast<int>(-j * s);
                        if (style == 2) {
                            dc.Ellipse(x, y, x + m, y + m);
                        } else {
                            dc.MoveTo(x - a, y - a);
                            dc.LineTo(x + a, y + a);
                            // The second stroke sits q lower than the first: at zoom 100 it runs
                            // from y + 3 to y - 7, against y - 5 to y + 5.
                            dc.MoveTo(x - a, y + a - q);
                            dc.LineTo(x + a, y - a - q);
                        }
                    }
            }
        } else {
            dc.FillSolidRect(RECT{0, 0, w, h}, back);
            dc.FillSolidRect(RECT{0, 0, r, b}, back);
        }
        dc.SetBkColor(back);
    } else if (options.GetPrintBW() == 0) {
        // The page grid is filled by the printing code, which knows it.
    }
    // Clipboard marks are an editing aid and stay off the paper.
    DrawFlowline(dc, m_flowline, *m_painter, true, true, !printing && m_clipboardMarks);
}

// --- BVFlowView --------------------------------------------------------------------------------------

BVCommand* CBrevantoView::CommandAt(BVFlowline& flowline, std::int32_t x, std::int32_t y, int& part) {
    // Cleared first, so a miss returns null with part 0. A point may lie below a partial layout,
    // so that is completed before the test.
    part = 0;
    if (!m_layoutValid) {
        auto dc = GetPreparedDC();
        EnsureLayout(*dc, false);
    }
    BVHitInfo hit;
    if (!m_painter->HitTestPoint(hit, &flowline, POINT{x, y}, false) || !hit.icon) return nullptr;
    part = hit.part;
    return hit.icon;
}

// The anchor is written only on success, in logical coordinates; on null the caller's value is
// untouched. The last argument of the hit test asks for insert points instead of icons.
BVCommand* CBrevantoView::InsertPointAt(BVFlowline& flowline, BVPoint point, BVPoint& anchor) {
    if (!m_layoutValid) {
        auto dc = GetPreparedDC();
        EnsureLayout(*dc, false);
    }
    BVHitInfo hit;
    if (!m_painter->HitTestPoint(hit, &flowline, POINT{point.x, point.y}, true) || !hit.icon) return nullptr;
    POINT at{};
    if (!m_painter->AnchorPosition(at, hit, nullptr, 0, 0)) return nullptr;
    anchor = {at.x, at.y};
    return hit.icon;
}

std::vector<BVCommand*> CBrevantoView::CommandsInRect(BVFlowline& flowline, const BVRect& rect) {
    // The rectangle may reach past the icons laid out so far, and those missing would be left out
    // of the list.
    EnsureCompleteLayout();
    std::vector<BVCommand*> list;
    m_painter->GetCommandsInRect(list, &flowline, RECT{rect.left, rect.top, rect.right, rect.bottom});
    return list;
}

// Lays the flowline out afresh even when a valid layout exists, and replaces what the painter
// held. The size is returned without the margin that SetDrawingSizeFromPainter adds.
BVPoint CBrevantoView::GetExtent(BVFlowline& flowline) {
    auto dc = GetPreparedDC();
    if (m_kind == kViewSource)
        LayoutSource(flowline, *dc);
    else
        m_painter->Layout(&flowline, kFlowViewIcons, FlowchartOriginFor(*dc, m_flowline), dc.get());
    // The painter keeps the texts of the flowline laid out last only: after another one (the
    // report measures every macro with the open view) its own is laid out again to be drawn.
    m_layoutValid = m_flowline && &flowline == m_flowline->GetVisibleFlowline();
    m_layoutPartial = false;
    const RECT e = m_painter->GetExtent();
    return {e.right - e.left, e.top - e.bottom};
}

// --- Drop target ---------------------------------------------------------------------------------------

void CBrevantoView::HideMarker() {
    // Leaves out the repaint when there is nothing to remove, as this is called repeatedly during
    // a drag.
    if (!m_marker.IsShown()) return;
    m_marker.Show(false);
    wxWindow::Refresh(false, nullptr);
}

// The flowline picks the insert point nearest to its rules and gives the anchor in logical units;
// without one the marker is hidden.
void CBrevantoView::ShowMarkerAt(wxPoint client, bool redrawNow) {
    const POINT p = ToLogical(client);
    BVPoint anchor;
    if (!m_flowline || !m_flowline->SetInsertPoint({p.x, p.y}, this, anchor)) {
        HideMarker();
        return;
    }
    const wxPoint at = ToClient(POINT{anchor.x, anchor.y});
    // Placed in client pixels, so the marker stays 32 x 32 at any zoom.
    m_marker.SetRectIfChanged(RECT{at.x, at.y, at.x + 32, at.y + 32});
    m_marker.Show(true);
    wxWindow::Refresh(false, nullptr);
    // Paints at once instead of waiting for the next paint event.
    if (redrawNow) Update();
}

void CBrevantoView::DragOver(bool over, int screenX, int screenY) {
    // The drag has ended or left: the focus returns to this view, the marker goes, and the start
    // flag is reset.
    if (!over) {
        if (m_flowline) m_flowline->SetFocusPart(this, true);
        HideMarker();
        m_dragStarting = false;
        return;
    }
    const wxPoint client = ScreenToClient(wxPoint(screenX, screenY));
    if (!GetClientRect().Contains(client) || !m_flowline) return;
    // Done once per drag, at the first move over this view: the macro's focus is taken away and
    // its views repainted. Later moves just shift the marker.
    if (m_dragStarting) {
        m_dragStarting = false;
        m_flowline->SetFocusPart(nullptr, true);
        RefreshViewsOfSameFlowline(false);
    }
    ShowMarkerAt(client, false);
}

// False means only that the point is outside this view. A drop inside counts as handled even if no
// icon was inserted, for instance without a macro; Commit runs only after a real insertion.
bool CBrevantoView::DropIconAt(int command, long parameter, int screenX, int screenY) {
    const wxPoint client = ScreenToClient(wxPoint(screenX, screenY));
    if (!GetClientRect().Contains(client)) return false;
    if (!m_flowline) return true;
    const POINT p = ToLogical(client);
    if (m_flowline->InsertNewCommand(command, parameter, p.x, p.y, this)) Commit();
    return true;
}

// To be called after the change is made: the project is marked as modified and the undo step saved
// before the views of this macro are laid out again.
void CBrevantoView::Commit() {
    BVProject* project = GetProject();
    if (project) {
        project->SetProgramModified(true, false);
        project->SaveUndoStep();
    }
    RefreshViewsOfSameFlowline(true);
    SetDrawingSizeFromExtent();
}
