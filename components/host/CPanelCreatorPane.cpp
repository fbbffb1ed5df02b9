/*
 * Stores, rebuilds and paints a simulation panel made of one background item, an item list and
 * docking records. A pane is either set up through CreatePane, or filled by Serialize and then
 * given its window by CreateFromState, which takes text and geometry from the background just
 * read. The item list runs from top to bottom, so searches walk it forwards and painting walks it
 * backwards. Painting also gathers the items' modified flags and passes them to the document, so a
 * changed item is reported at the next Paint.
 */
#include "components/host/CPanelCreatorPane.h"

#include "components/host/CPanelComponent.h"
#include "components/host/CPanelLine.h"
#include "document/CBrevantoDoc.h"
#include "platform/gfx/GdiObjects.h"

QV_IMPLEMENT_SERIAL(CPanelCreatorPane, plat::Object, 1)

void PanelDockState::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        // The record is eleven four-byte values, flags widened to DWORD. The reading half below
        // must keep the same order and widths.
        ar << static_cast<DWORD>(alignment & kAlignMask) << static_cast<DWORD>(visible ? 1 : 0);
        ar << floatingRect.left << floatingRect.top << floatingRect.right << floatingRect.bottom;
        ar << dockedRect.left << dockedRect.top << dockedRect.right << dockedRect.bottom;
        ar << static_cast<DWORD>(floating ? 1 : 0);
        return;
    }
    DWORD align = 0, shown = 0, floats = 0;
    ar >> align >> shown;
    ar >> floatingRect.left >> floatingRect.top >> floatingRect.right >> floatingRect.bottom;
    ar >> dockedRect.left >> dockedRect.top >> dockedRect.right >> dockedRect.bottom;
    ar >> floats;
    // Coordinates from an archive can hold any value, so both rectangles go through the bounding
    // call before anything uses them.
    floatingRect = BoundedPanelRect(floatingRect, kPaneCoordinateLimit);
    dockedRect = BoundedPanelRect(dockedRect, kPaneCoordinateLimit);
    alignment = align & kAlignMask;
    visible = shown != 0;
    floating = floats != 0;
}

CPanelCreatorPane::CPanelCreatorPane() : m_background(this), m_tracker(std::make_unique<CMultiPanelTracker>(this)) {}

CPanelCreatorPane::~CPanelCreatorPane() {
    // The tracker is cleared and the raw m_current pointer dropped while the items still exist.
    // The two static calls at the end reset state shared by the whole process, not just this pane.
    m_tracker->Clear();
    m_current = nullptr;
    m_items.clear();
    CPanelItem::ClearNames();
    ResetPlacementPoint();
}

void CPanelCreatorPane::Serialize(plat::Archive& ar) {
    m_dockState.Serialize(ar);
    m_background.Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(m_items.size());
        for (const auto& item : m_items) ar.WriteObject(item.get());
        return;
    }
    const DWORD count = ar.ReadCount();
    for (DWORD i = 0; i < count; ++i) {
        std::unique_ptr<CPanelItem> item(ar.ReadOwnedObject<CPanelItem>());
        // The background lives in the pane, never in its list.
        if (item->IsKindOf(QV_RUNTIME_CLASS(CPanelCreator)))
            throw plat::ArchiveException(plat::ArchiveException::badClass);
        // Pushing at the tail keeps the stored z-order as it was written; the grouping rule of
        // AddItem is not applied again.
        m_items.push_back(std::move(item));
    }
    for (const auto& item : m_items) item->SetOwnerWnd(this);
    InvalidateAndUpdate();
}

bool CPanelCreatorPane::SerializePropertiesPane(plat::Archive& ar) {
    if (!m_propertiesState) return false;
    m_propertiesState->Serialize(ar);
    return true;
}

void CPanelCreatorPane::CreatePropertiesPaneFromArchive(plat::Archive& ar) {
    // With a state already present nothing is read, so the archive stays positioned before the
    // record.
    if (m_propertiesState) return;
    PanelDockState state;
    // Reading into a local leaves m_propertiesState empty if the archive throws halfway.
    state.Serialize(ar);
    m_propertiesState = state;
}

bool CPanelCreatorPane::CreatePropertiesPane() {
    if (m_propertiesState) return false;
    PanelDockState state;
    state.alignment = PanelDockState::kAlignRight;
    state.visible = true;
    state.floatingRect = RECT{0, 0, 200, 500};
    state.dockedRect = RECT{0, 0, 200, 500};
    m_propertiesState = state;
    return true;
}

void CPanelCreatorPane::InitBackground(const std::wstring& name) {
    m_background.Attach(name, this);
}

bool CPanelCreatorPane::CreatePane(CBrevantoDoc* document, const std::wstring& caption, const RECT& rect, bool floating,
                                   bool visible, DWORD alignment, DWORD style) {
    m_document = document;
    m_background.SetText(caption);
    // Bits outside the mask are dropped: kNewPaneAlignment 0x8200 is kept as 0x8000, which is
    // kAlignBottom.
    m_dockState.alignment = alignment & PanelDockState::kAlignMask;
    m_dockState.visible = visible;
    m_dockState.floating = floating;
    m_dockState.floatingRect = rect;
    m_dockState.dockedRect = rect;
    // The rectangle is copied into the background because CreateFromState rebuilds the window from
    // there, not from the docking record. No window exists yet at this point, hence the false
    // flags.
    m_background.SetPositionEx(POINT{rect.left, rect.top}, false);
    m_background.SetSizeEx(SIZE{rect.Width(), rect.Height()}, false);
    return CreatePaneWindow(caption, rect, style);
}

bool CPanelCreatorPane::CreateFromState(CBrevantoDoc* document) {
    m_document = document;
    const POINT at = m_background.GetPosition();
    const SIZE size = m_background.GetSize();
    const RECT rect{at.x, at.y, PanelAdd(at.x, size.cx), PanelAdd(at.y, size.cy)};
    return CreatePaneWindow(m_background.GetText(), BoundedPanelRect(rect, kPaneCoordinateLimit), kPaneStyle);
}

// The item must not be null. The returned pointer survives later growth of the list, since the
// vector moves only the owning pointers, and it is valid until the item is removed.
CPanelItem* CPanelCreatorPane::AppendItem(std::unique_ptr<CPanelItem> item) {
    item->SetOwnerWnd(this);
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

CPanelItem* CPanelCreatorPane::FindItem(const std::wstring& name) const {
    for (const auto& item : m_items)
        if (item->GetName() == name) return item.get();
    return nullptr;
}

// The background is not in the list, so null also covers a click on the bare panel.
CPanelItem* CPanelCreatorPane::HitTest(POINT point) const {
    for (const auto& item : m_items)
        if (item->HitTest(point)) return item.get();
    return nullptr;
}

void CPanelCreatorPane::Paint(plat::DC& dc, SIZE client, const RECT* marked) {
    const RECT area{0, 0, client.cx, client.cy};
    // The clip is not undone here; the caller's dc still carries it on return.
    if (marked) dc.IntersectClipRect(*marked);
    // A component wholly outside the marked area leaves its pixels as they are.
    const auto outside = [marked](const CPanelItem& item) {
        // Only components are ever skipped. Other items are drawn in full and cut by the clip
        // alone.
        if (!marked || !dynamic_cast<const CPanelComponent*>(&item)) return false;
        const RECT r = item.GetRect();
        // Right and bottom edges are exclusive: an item ending at x = 100 is outside an area
        // starting at x = 100.
        return r.right <= marked->left || r.left >= marked->right || r.bottom <= marked->top || r.top >= marked->bottom;
    };
    dc.SetBkColor(kBufferColour);
    dc.FillSolidRect(area, kBufferColour);
    if (m_background.GetBackColour() != kBufferColour) dc.FillSolidRect(area, m_background.GetBackColour());
    PaintPicture(dc, client);
    // The grid is an editing aid: hidden while simulating, the panel's own setting kept.
    if (m_background.IsGridShown() && m_simulationMode == 0) {
        const SIZE grid = m_background.GetGridSize();
        // Both spacings must be positive or the loops never end. The 64-bit counters keep the last
        // step from overflowing. A client 20 wide with spacing 8 gets dots at 0, 8 and 16.
        for (std::int64_t y = 0; y < client.cy; y += grid.cy)
            for (std::int64_t x = 0; x < client.cx; x += grid.cx)
                dc.SetPixel(static_cast<int>(x), static_cast<int>(y), RGB(0, 0, 0));
    }
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (!outside(**it)) (*it)->Draw(dc);
        // Runs after Draw, so a change made while drawing is caught too, and also for components
        // that were skipped.
        CollectModified(**it);
    }
    CollectModified(m_background);
    // The windowless controls draw themselves over their items.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (auto* component = dynamic_cast<CPanelComponent*>(it->get());
            component && component->IsWindowless() && !outside(*component))
            component->DrawControl(dc);
    if (m_simulationMode == 0) {
        m_tracker->Draw(dc);
        PaintFeedback(dc);
    }
}

void CPanelCreatorPane::PaintFeedback(plat::DC& dc) {
    // The saved state puts the old pen and brush back before the local pen is destroyed.
    const int saved = dc.SaveDC();
    plat::Pen dotted(plat::PS_DOT, 1, RGB(0, 0, 0));
    dc.SelectObject(&dotted);
    // Without the null brush, Rectangle would fill the frames and hide the items beneath.
    dc.SelectObject(&plat::Brush::NullBrush());
    CMultiPanelTracker& tracker = *m_tracker;
    for (const RECT& r : tracker.GetFeedbackFrames()) dc.Rectangle(r.left, r.top, r.right, r.bottom);
    auto line = [&](POINT a, POINT b) {
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
    };
    for (const tagKLinePos& l : tracker.GetLineFeedback()) line(POINT{l.startX, l.startY}, POINT{l.endX, l.endY});
    if (tracker.IsLineTracking()) {
        POINT a, b;
        tracker.GetLastDrawn(a, b);
        line(a, b);
    }
    dc.RestoreDC(saved);
}

void CPanelCreatorPane::PaintPicture(plat::DC& dc, SIZE client) {
    const std::shared_ptr<plat::Bitmap> picture = m_background.GetDrawBitmap();
    if (!picture) return;
    const LONG w = m_background.GetImage().GetWidth();
    const LONG h = m_background.GetImage().GetHeight();
    const std::wstring& mode = m_background.GetImageMode();
    // The mode is compared with the current language texts; any text matching none of the three
    // draws nothing.
    if (mode == PanelText(kTextPictureStretch)) {
        DrawPanelBitmap(dc, picture, 0, 0, client.cx, client.cy);
    } else if (mode == PanelText(kTextPictureTile)) {
        for (std::int64_t y = 0; y < client.cy; y += h)
            for (std::int64_t x = 0; x < client.cx; x += w)
                DrawPanelBitmap(dc, picture, static_cast<LONG>(x), static_cast<LONG>(y), w, h);
    } else if (mode == PanelText(kTextPictureCentre)) {
        // Each axis is centred by itself: a picture 100 wide in a client of 300 starts at 100. One
        // wider than the client starts at 0 and loses its right side.
        const LONG x = w < client.cx ? (client.cx - w) / 2 : 0;
        const LONG y = h < client.cy ? (client.cy - h) / 2 : 0;
        DrawPanelBitmap(dc, picture, x, y, w, h);
    }
}

void CPanelCreatorPane::CollectModified(CPanelItem& item) {
    if (!item.IsModified()) return;
    if (m_document) m_document->SetProgramModified(true, false);
    // Cleared so that later paints do not mark the document again for the same change, for example
    // after it was saved.
    item.SetModified(false);
}
