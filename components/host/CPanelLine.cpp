/*
 * A panel item that is a straight line between two points drawn with a pen. The end points, not
 * the base rectangle, decide where it is, so position, hit test and intersection are overridden to
 * use them. Setters update the member and its grid entry; OnPropertyChanged goes the other way,
 * marks the item modified and asks for a repaint. BuildProperties throws away the line's own
 * groups and makes them anew from the current values, so it must run after changes that bypass the
 * setters.
 */
#include "components/host/CPanelLine.h"

#include <algorithm>
#include <cmath>

#include "support/DrawingAids.h"
#include "support/FileFunctions.h"

QV_IMPLEMENT_SERIAL(CPanelLine, CPanelItem, 1)

namespace {

LOGPEN DefaultPen() {
    return MakeLogPen(kPanelPenStyle, 1, RGB(0, 0, 0));
}

// Left and top edges inside, right and bottom outside.
bool InBox(POINT p, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
}

// Wraps at 32 bits, since end points can come from a file.
POINT Moved(POINT p, LONG dx, LONG dy) {
    return POINT{PanelAdd(p.x, dx), PanelAdd(p.y, dy)};
}

}  // namespace

// Leaves the line without a name and without its own entries; Serialize supplies both when the
// line is read from an archive.
CPanelLine::CPanelLine() : CPanelItem(), m_pen(DefaultPen()) {}

CPanelLine::CPanelLine(CPanelOwnerWnd* owner) : CPanelItem(owner, POINT{0, 0}, 10, 10), m_pen(DefaultPen()) {
    // The stem is the text of the line group. SetName must follow, because MakeUniqueName only
    // finds a free name and does not reserve it.
    SetName(MakeUniqueName(PanelText(kPropLineGroup)));
    BuildProperties();
}

// The base copy has a new id and no name, so a fresh one is chosen. Of the pen, only width and
// colour are taken over; the style is the default one.
CPanelLine::CPanelLine(const CPanelLine& source) : CPanelItem(source), m_pen(DefaultPen()) {
    SetName(MakeUniqueName(PanelText(kPropLineGroup)));
    // The entries must exist before the setters below, which then bring them to the copied values.
    BuildProperties();
    SetStart(Moved(source.m_start, 25, 25));
    SetEnd(Moved(source.m_end, 25, 25));
    SetWidth(source.GetWidth());
    SetColour(source.GetColour());
}

CPanelLine::~CPanelLine() = default;

void CPanelLine::Serialize(plat::Archive& ar) {
    // The base part comes first in the record, then the pen, then start and end; reading relies on
    // the same order.
    CPanelItem::Serialize(ar);
    if (ar.IsStoring()) {
        SerializeLogPen(ar, m_pen);
        ar << m_start.x << m_start.y << m_end.x << m_end.y;
        return;
    }
    LOGPEN pen;
    SerializeLogPen(ar, pen);
    POINT start, end;
    ar >> start.x >> start.y >> end.x >> end.y;
    SetPen(pen);
    // SetPen does not touch the entries, so they are rebuilt after it. For a line created by class
    // name this is the first build, and SetStart and SetEnd can then fill the coordinate entries.
    BuildProperties();
    SetStart(start);
    SetEnd(end);
}

POINT CPanelLine::GetPosition() const {
    return m_start;
}

// Moves the whole line: start (10, 10) and end (40, 30) moved to (15, 20) shift by (5, 10), and
// the end becomes (45, 40). The shift must be taken before SetStart overwrites m_start.
POINT CPanelLine::SetPosition(POINT point) {
    const POINT previous = m_start;
    const LONG dx = PanelSub(point.x, m_start.x);
    const LONG dy = PanelSub(point.y, m_start.y);
    SetStart(point);
    SetEnd(Moved(m_end, dx, dy));
    return previous;
}

COLORREF CPanelLine::GetColour(int) const {
    return GetColour();
}

COLORREF CPanelLine::SetColour(int, COLORREF colour) {
    return SetColour(colour);
}

// A line that crosses or lies inside gives 1 alike; the base item's 2 for a partial overlap does
// not occur.
int CPanelLine::IntersectsRect(const RECT& rect) const {
    return SegmentIntersectsRect(rect.left, rect.top, rect.right, rect.bottom, m_start.x, m_start.y, m_end.x, m_end.y)
               ? 1
               : 0;
}

bool CPanelLine::HitTest(POINT p) const {
    // On an end point: within the 6 x 6 square around the point.
    for (const POINT q : {m_start, m_end})
        if (InBox(q, std::int64_t{p.x} - 3, std::int64_t{p.y} - 3, std::int64_t{p.x} + 3, std::int64_t{p.y} + 3))
            return true;
    const std::int64_t left = std::min(m_start.x, m_end.x), right = std::max(m_start.x, m_end.x);
    const std::int64_t top = std::min(m_start.y, m_end.y), bottom = std::max(m_start.y, m_end.y);
    // The bounding box is widened by 8 sideways or by 8 up and down, because a level or upright
    // line has a box without area. When both ends are the same point, both boxes stay empty and
    // the method returns here, before the division by the length.
    if (!InBox(p, left - 8, top, right + 8, bottom) && !InBox(p, left, top - 8, right, bottom + 8)) return false;
    // Computed in double, since squares of large coordinates would not fit 32 bits.
    const double dx = static_cast<double>(m_end.x) - m_start.x;
    const double dy = static_cast<double>(m_end.y) - m_start.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double vx = static_cast<double>(p.x) - m_start.x;
    const double vy = static_cast<double>(p.y) - m_start.y;
    // Along is the distance from the start measured on the line, across the signed distance beside
    // it. For a line from (0, 0) to (100, 0) and the point (50, 5), along is 50 and across is 5, a
    // hit.
    const double along = (vy * dy + vx * dx) / length;
    const double across = (vy * dx - vx * dy) / length;
    return along >= 0 && along <= length && across >= -8 && across <= 8;
}

// Does not mark the item modified or repaint it; that is left to the caller, as OnPropertyChanged
// does. The other setters work the same way.
POINT CPanelLine::SetStart(POINT point) {
    const POINT previous = m_start;
    m_start = point;
    SetEntryValue(m_pStartXProperty, point.x);
    SetEntryValue(m_pStartYProperty, point.y);
    return previous;
}

POINT CPanelLine::SetEnd(POINT point) {
    const POINT previous = m_end;
    m_end = point;
    SetEntryValue(m_pEndXProperty, point.x);
    SetEntryValue(m_pEndYProperty, point.y);
    return previous;
}

LONG CPanelLine::SetWidth(LONG width) {
    const LONG previous = GetWidth();
    // Only x of lopnWidth carries the pen width; GDI ignores y.
    m_pen.lopnWidth.x = width;
    SetEntryValue(m_pWidthProperty, width);
    return previous;
}

COLORREF CPanelLine::SetColour(COLORREF colour) {
    const COLORREF previous = GetColour();
    m_pen.lopnColor = colour;
    if (m_pColourProperty) m_pColourProperty->SetColor(colour);
    return previous;
}

// The width and colour entries keep their old values until BuildProperties runs, so callers
// rebuild after it.
LOGPEN CPanelLine::SetPen(const LOGPEN& pen) {
    const LOGPEN previous = m_pen;
    m_pen = pen;
    return previous;
}

// True for classes derived from the line too, and false for null.
bool CPanelLine::IsPanelLine(const plat::Object* object) {
    return object && object->IsKindOf(QV_RUNTIME_CLASS(CPanelLine));
}

CPanelLine* CPanelLine::FromItem(plat::Object* object) {
    return IsPanelLine(object) ? static_cast<CPanelLine*>(object) : nullptr;
}

// From an item that is not a line only the base part is taken; ends and pen stay.
void CPanelLine::CopyFrom(const CPanelItem& other) {
    CPanelItem::CopyFrom(other);
    if (const auto* line = dynamic_cast<const CPanelLine*>(&other)) {
        m_start = line->m_start;
        m_end = line->m_end;
        SetPen(line->m_pen);
    }
    // The base call has already run this rebuild through the virtual method, but with the old ends
    // and pen.
    BuildProperties();
}

void CPanelLine::BuildProperties() {
    // These base entries do not describe a line, so they are hidden. They stay in the list,
    // because the base setters still write to them.
    for (CPanelProperty* entry : {m_pTextProperty, m_pSizeGroup, m_pPositionGroup})
        if (entry) entry->Show(false);
    // Without the removal each rebuild would add a second set of groups. The pointers to the old
    // groups and their members are invalid from here until they are assigned again below.
    RemoveProperty(m_pStartGroup);
    RemoveProperty(m_pEndGroup);
    RemoveProperty(m_pLineGroup);

    auto coordinate = [this](DWORD id, LONG value, UINT description) {
        return MakeSpinEntry(id, value, description, 0, 2147483647);
    };
    // The start and end groups both have id 0, so they are reached through their pointers and not
    // by id.
    m_pStartGroup = m_pItemGroup->AddSubItem(
        std::make_unique<CPanelProperty>(this, PanelText(kPropLineStartGroup), DWORD{0}, true));
    m_pStartXProperty = m_pStartGroup->AddSubItem(coordinate(kPropLineStartX, m_start.x, 542));
    m_pStartYProperty = m_pStartGroup->AddSubItem(coordinate(kPropLineStartY, m_start.y, 542));
    m_pEndGroup =
        m_pItemGroup->AddSubItem(std::make_unique<CPanelProperty>(this, PanelText(kPropLineEndGroup), DWORD{0}, true));
    m_pEndXProperty = m_pEndGroup->AddSubItem(coordinate(kPropLineEndX, m_end.x, 546));
    m_pEndYProperty = m_pEndGroup->AddSubItem(coordinate(kPropLineEndY, m_end.y, 546));

    auto lineGroup = std::make_unique<CPanelProperty>(this, PanelText(kPropLineGroup), kPropLineGroup, false);
    m_pLineGroup = lineGroup.get();
    m_pPenGroup = m_pLineGroup->AddSubItem(
        std::make_unique<CPanelProperty>(this, PanelText(kPropLinePenGroup), kPropLinePenGroup, false));
    m_pWidthProperty = m_pPenGroup->AddSubItem(MakeSpinEntry(kPropLineWidth, GetWidth(), 551, 0, 1000));
    // The cast holds because MakeColourEntry makes exactly this type.
    m_pColourProperty =
        static_cast<CPanelColorProperty*>(m_pPenGroup->AddSubItem(MakeColourEntry(kPropLineColour, GetColour(), 553)));
    AppendProperty(std::move(lineGroup));
}

bool CPanelLine::OnPropertyChanged(DWORD id) {
    switch (id) {
        case kPropLineStartX:
        case kPropLineStartY:
        case kPropLineEndX:
        case kPropLineEndY: {
            const bool start = id == kPropLineStartX || id == kPropLineStartY;
            const bool x = id == kPropLineStartX || id == kPropLineEndX;
            POINT point = start ? m_start : m_end;
            // Relies on BuildProperties having run, since the entry found is used without a null
            // check.
            const LONG value = FindProperty(id)->GetInteger();
            if ((x ? point.x : point.y) != value) {
                (x ? point.x : point.y) = value;
                if (start)
                    SetStart(point);
                else
                    SetEnd(point);
                SetModified(true);
            }
            break;
        }
        case kPropLineWidth:
            ApplyIfChanged(GetWidth(), m_pWidthProperty->GetInteger(), [this](const auto& value) { SetWidth(value); });
            break;
        case kPropLineColour:
            ApplyIfChanged(GetColour(), m_pColourProperty->GetColor(), [this](const auto& value) { SetColour(value); });
            break;
        default:
            // Name and other base ids are handled there, including the repaint, and false comes
            // back for an unknown id.
            return CPanelItem::OnPropertyChanged(id);
    }
    RepaintIfModified();
    return true;
}

bool CPanelLine::Draw(plat::DC& dc) {
    const int saved = dc.SaveDC();
    // Zero means the state could not be saved, so nothing is drawn.
    if (saved == 0) return false;
    if (!IsHidden()) {
        const plat::Pen pen = PenFromLog(m_pen);
        const plat::Pen* oldPen = dc.SelectObject(&pen);
        dc.MoveTo(m_start.x, m_start.y);
        dc.LineTo(m_end.x, m_end.y);
        // The old pen goes back before the local one is destroyed at the end of the block.
        dc.SelectObject(oldPen);
    }
    // A hidden line also ends here and reports success if the state is restored.
    return dc.RestoreDC(saved);
}
