#pragma once
// The flowchart view: one macro of the project drawn through a painter of its own, zoomed
// and scrolled, edited with mouse and keys, the target of icon drags, printed and exported.
// It is the BVFlowView through which the macro's editing asks for hit tests and layout.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/ui/CTransparentImage.h"
#include "editor/ui/CZoomView.h"
#include "model/BVCommandRef.h"
#include "model/BVFlowView.h"
#include "model/BVFlowline.h"

class BVClipboard;
class BVCommand;
class BVFlowline;
class BVProject;
class CBrevantoDoc;
class CSyntaxControl;
class FlowPainter;
class FlowViewHost;
class TextBlock;
class wxImage;
class wxMenu;
namespace plat {
class Bitmap;
class DC;
class Font;
namespace ui {
class CmdUI;
}
}  // namespace plat

// The seven bars and panes a print preview puts away, in this order: components toolbar,
// icon toolbar, main toolbar, chip view, panel, explorer panes 0 (project) and 1 (markers);
// and whether explorer pane 2 (web links), which the preview hides too, was shown.
struct PreviewRecord {
    bool shown[7] = {};
    bool webLinksShown = false;
    bool panelPropertiesShown = false;
};

class CBrevantoView : public CZoomView, public BVFlowView, public BVFlowline::CodeViewSink {
public:
    explicit CBrevantoView(wxWindow* parent, FlowViewHost* host = nullptr);
    ~CBrevantoView() override;

    // --- Finding views
    static CBrevantoView* GetActiveFlowView(FlowViewHost* host);
    // Refresh of every view of the flowline (every view when null).
    static void RefreshViews(FlowViewHost* host, bool relayout, BVFlowline* flowline);
    // The roles of the frame around the view (null: none).
    void SetHost(FlowViewHost* host) { m_host = host; }
    FlowViewHost* GetHost() const { return m_host; }
    // This view and the other views of the document (just this one without a host).
    std::vector<CBrevantoView*> GetDocumentViews() const;

    // --- The macro shown
    BVFlowline* GetMacro() const { return m_flowline; }
    void SetFlowline(BVFlowline* flowline);
    FlowPainter* GetPainter() const { return m_painter.get(); }
    int GetViewKind() const override { return m_kind; }
    void SetViewKind(int kind);
    int GetZoom() const { return m_zoomValue; }
    void SetZoom(int value);
    void ApplyZoomFactor(double factor);
    void Refresh(bool relayout);
    void RefreshViewsOfSameFlowline(bool relayout);
    // Regenerates the shown macro's C code for the source kind.
    void UpdateCodeView();
    // The styled text the source kind draws (null before the first source layout).
    const TextBlock* GetCodeText() const { return m_codeText.get(); }
    void SetDrawingSize(int cx, int cy);
    // The scroll sizes from the macro's extent with margins.
    void SetDrawingSizeFromExtent();
    POINT GetScrollOrigin() const;
    RECT UnscaleRect(RECT r) const;
    bool IsCommandVisible(BVCommand* icon, bool tail, bool whole);
    bool EnsureCommandVisible(BVCommand* icon, bool tail, bool whole);
    static bool ClipboardHasIcons();
    // Asks the clipboard again whether the insert point is to be marked for a paste.
    void UpdateClipboardMarks();
    void PostDeferredUpdate();
    void OnDeferredUpdate();
    unsigned GetPendingUpdates() const { return m_pendingUpdates; }
    void ShowZoomStatus();
    void OnInitialUpdate();
    void OnActivateView(bool activate);
    // The application shell's idle re-layout.
    void SetRelayoutPending(bool pending) { m_relayoutPending = pending; }
    void RequestRelayout();

    // --- Drag target
    void SetDragStarting() { m_dragStarting = true; }
    bool IsDragStarting() const { return m_dragStarting; }
    void DragOver(bool over, int screenX, int screenY);
    bool DropIconAt(int command, long parameter, int screenX, int screenY);
    const CTransparentImage& GetInsertMarker() const { return m_marker; }

    // --- Editing
    bool EditCommand(BVCommand* icon, const BVPoint* point, int part);
    int GetDragMode() const { return m_dragMode; }
    bool IsRubberBandTracking() const { return m_banding; }
    // Runs a command of the view by its number; false when the view has none of that number.
    bool ExecuteCommand(UINT command);
    // Enables and checks what shows the command; false when the view has none of that number.
    bool UpdateCommand(UINT command, plat::ui::CmdUI& ui);
    // The context menu of the point (screen; (-1, -1) for the keyboard's), built and shown.
    void ShowContextMenu(wxPoint screen);
    // The current tooltip text (what the tooltip shows for the last icon under the mouse).
    const std::wstring& GetTooltipText() const { return m_tooltipText; }
    BVCommand* GetTooltipIcon() const { return m_lastTooltip; }
    // With a hook the context menu is handed to it instead of being shown (0: the icon pop-up,
    // 1: the one for empty space, as GetLastContextMenuPopup says).
    void SetContextMenuHook(std::function<void(wxMenu&)> hook) { m_menuShowHook = std::move(hook); }
    int GetLastContextMenuPopup() const { return m_lastMenuPopup; }
    const BVHitInfo& GetHitRecord() const { return m_hit; }

    // --- Drawing, printing and export
    // Draws the macro as OnDraw does into a DC prepared by PrepareDC.
    void OnDraw(plat::DC& dc, bool printing, SIZE clientLogicalCorner);
    void Print(bool withDialog);
    // Puts the frame's bars and panes away and shows the preview; they come back when it ends.
    void PrintPreview();
    // The end of a preview: the frame as it was before.
    void OnEndPrintPreview();
    bool IsPrintPreview() const { return m_preview; }
    // Prints every page into a PDF file of the page size (points); false when it cannot be written.
    bool PrintToPdf(const std::string& path, int pageWidthPx, int pageHeightPx, int dpi);
    int CountPages(SIZE pagePixels, int printScale);
    std::wstring GetDefaultImageName() const;
    bool ExportImage(bool jpeg);
    // The save half of the export: false (and reported) when the file was not written.
    bool SaveExportImage(const wxImage& image, const std::wstring& path);
    // The last export failure shown (empty after success).
    const std::wstring& GetLastExportError() const { return m_exportError; }

    // --- BVFlowView
    BVCommand* CommandAt(BVFlowline& flowline, std::int32_t x, std::int32_t y, int& part) override;
    BVCommand* InsertPointAt(BVFlowline& flowline, BVPoint point, BVPoint& anchor) override;
    std::vector<BVCommand*> CommandsInRect(BVFlowline& flowline, const BVRect& rect) override;
    BVPoint GetExtent(BVFlowline& flowline) override;
    // --- BVFlowline::CodeViewSink
    void ShowCodeView(BVFlowline& macro, const CodeBuffer& code) override;

    // The document of the macro (null when none).
    BVProject* GetProject() const;
    CBrevantoDoc* GetDocument() const;
    bool IsSimulating() const;

protected:
    void OnZoomChanged() override {}

private:
    friend class FlowchartPrintout;
    void OnPaint(wxPaintEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenuEvent(wxContextMenuEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnMenu(wxCommandEvent& event);

    // Layout of the shown macro when it changed (or relayout is forced), complete.
    void EnsureLayout(plat::DC& dc, bool force);
    // The same with a DC of the view's own, when the layout is not complete.
    void EnsureCompleteLayout();
    // The layout down to y at least: a long macro is laid out a screen at a time, and the
    // rest at idle time (OnIdleLayout).
    void EnsureShownLayout(plat::DC& dc, LONG downTo);
    // The bottom of what the window shows, and a screen below it, in logical units.
    LONG ShownBottom() const;
    void InvalidateLayout() { m_layoutValid = m_layoutPartial = false; }
    // Whether the shown macro is long enough for its layout to be made a part at a time.
    bool IsLongMacro() const;
    void OnIdleLayout(wxIdleEvent& event);
    // The drawing size from the painter's extent (an estimate while the layout is partial).
    void SetDrawingSizeFromPainter();
    // The drawing size of the whole layout, once a partial one is complete.
    void EnsureWholeDrawingSize();
    void LayoutSource(BVFlowline& flowline, plat::DC& dc);
    void DrawSource(plat::DC& dc, bool printing, SIZE clientLogicalCorner);
    POINT ToLogical(wxPoint client) const;
    wxPoint ToClient(POINT logical) const;
    void DrawChart(plat::DC& dc, bool printing, SIZE clientLogicalCorner);
    void Commit();
    // Pastes the clipboard's icons into the macro; a block that cannot be read (any program
    // can put one on the clipboard) is reported and pastes nothing.
    bool PasteInto(BVFlowline* target);
    void ShowMarkerAt(wxPoint client, bool redrawNow);
    void HideMarker();
    void UpdateTooltip(BVCommand* icon);
    // Forgets the tooltip when its icon is no longer in the macro.
    void DropTooltipOfRemovedIcon();
    void FinishIconDrag(wxPoint client, bool copy);
    void FinishRubberBand();
    void AutoScroll(wxPoint client);
    bool NavigateKey(int key);
    void ZoomCommand(UINT command);
    void ResetAnnotationSize(BVCommand* icon, bool commit);
    void SetAnnotationFlags(UINT command);
    bool IsFocusedView() const;
    bool HasSelection() const;

    // Members in the order the view is described.
    bool m_preview = false;
    BVFlowline* m_flowline = nullptr;
    int m_kind = 0;
    std::unique_ptr<FlowPainter> m_painter;
    int m_deferredPosted = 0;
    unsigned m_pendingUpdates = 0;
    CTransparentImage m_marker;
    bool m_dragStarting = false;
    POINT m_mouseDown{};
    int m_dragMode = 0;
    int m_zoomValue = 75;
    BVCommand* m_lastTooltip = nullptr;
    BVHitInfo m_hit;
    SIZE m_printedSize{0, 0};
    bool m_frameWasMaximized = false;
    std::unique_ptr<PreviewRecord> m_previewRecord;

    // Our own: the host, layout state, the drag the mouse-down left pending, the rubber band.
    FlowViewHost* m_host = nullptr;
    bool m_relayoutPending = false;
    bool m_layoutValid = false;
    // The painter holds the shown macro's layout from the top down, not yet to its end, made
    // at the zoom noted.
    bool m_layoutPartial = false;
    int m_partialZoom = 0;
    bool m_initialised = false;
    int m_pendingAction = 0;
    bool m_banding = false;
    wxPoint m_bandCorner;
    bool m_repaintMarked = false;
    std::wstring m_tooltipText;
    std::wstring m_exportError;
    std::unique_ptr<BVClipboard> m_clipboard;
    // Whether the clipboard held icons when last asked: asking the system clipboard is a
    // round trip to its owner, too slow for every paint.
    bool m_clipboardMarks = false;
    int m_lastMenuPopup = -1;
    std::function<void(wxMenu&)> m_menuShowHook;
    // The source kind's styled copy of the macro's C text, and the generation it was made from.
    std::unique_ptr<TextBlock> m_codeText;
    const BVFlowline* m_codeTextOf = nullptr;
    std::uint32_t m_codeTextStamp = 0;
};

// Records what the host shows, then hides those and explorer pane 2 and greys the menu bar.
PreviewRecord PutAwayFrameBars(FlowViewHost& host);
// Shows or hides each as recorded (pane 1 through the explorer list) and enables the menu bar.
void RestoreFrameBars(FlowViewHost& host, const PreviewRecord& record);

// The flowchart font from the options (height FontSize, the face; weight 0 is the default).
std::unique_ptr<plat::Font> CreateChartFont(int weight);
// A picture of the language archive as a bitmap of the drawing layer (null when there is none).
std::unique_ptr<plat::Bitmap> LoadResourceBitmap(std::uint32_t id);
// The program's one C code viewer control (null until a view made it, or after its window went).
CSyntaxControl* GetCodeViewerControl();

// The flowline drawn with its description, backdrop, shadow and insert marker at the
// focused icon (clipboard marks).
void DrawFlowline(plat::DC& dc, BVFlowline* flowline, FlowPainter& painter, bool description, bool shadow,
                  bool clipboardMarks);
// Where the icons start below a macro's description (the origin's y moves down under a long one).
POINT FlowchartOriginFor(plat::DC& dc, BVFlowline* flowline);
// The whole macro drawn into a new picture at the zoom value (the selection is cleared).
std::unique_ptr<wxImage> RenderFlowchartImage(BVFlowline* flowline, int zoomValue);
