/*
 * Keeps a shape's kind, pen and brush, draws the shape from them and shows them as a tree of
 * property entries. Values travel both ways: a setter called with update true also writes the
 * entry, while OnPropertyChanged takes the edited value from the entry and calls the setter with
 * update false. Line and fill settings have no fields of their own but are read from the pen and
 * brush. BuildProperties creates the entries from the current values, so it has to run before
 * OnPropertyChanged handles a shape entry, and it runs again after loading and copying.
 */
#include "components/host/CPanelShape.h"

#include <algorithm>

#include "support/FileFunctions.h"

QV_IMPLEMENT_SERIAL(CPanelShape, CPanelItem, 1)

namespace {

LOGPEN DefaultPen() {
    return MakeLogPen(kPanelPenStyle, 1, RGB(0, 0, 0));
}

LOGBRUSH DefaultBrush() {
    LOGBRUSH brush;
    brush.lbStyle = plat::BS_SOLID;
    brush.lbColor = RGB(255, 255, 255);
    return brush;
}

}  // namespace

// Sets defaults only and builds no entries. For an object that is then loaded, Serialize builds
// them once the stored pen and brush are in place.
CPanelShape::CPanelShape()
    : CPanelItem(), m_kind(PanelText(kTextShapeSquare)), m_pen(DefaultPen()), m_brush(DefaultBrush()) {}

CPanelShape::CPanelShape(CPanelOwnerWnd* owner, POINT position, int width, int height)
    : CPanelItem(owner, position, width, height),
      m_kind(PanelText(kTextShapeSquare)),
      m_pen(DefaultPen()),
      m_brush(DefaultBrush()) {
    SetName(MakeUniqueName(PanelText(kPropShapeGroup)));
    BuildProperties();
}

// The copy gets a unique name and entries of its own, because the entry pointers of the source
// belong to the source. The entries are built first so that the setters, called with update true,
// have something to write to.
CPanelShape::CPanelShape(const CPanelShape& source)
    : CPanelItem(source), m_kind(PanelText(kTextShapeSquare)), m_pen(DefaultPen()), m_brush(DefaultBrush()) {
    SetName(MakeUniqueName(PanelText(kPropShapeGroup)));
    BuildProperties();
    SetShapeKind(source.GetShapeKind(), true);
    SetLineStyleText(source.GetLineStyleText(), true);
    SetLineColour(source.GetLineColour(), true);
    SetLineWidth(source.GetLineWidth(), true);
    SetFillStyleText(source.GetFillStyleText(), true);
    SetFillColour(source.GetFillColour(), true);
}

CPanelShape::~CPanelShape() = default;

// The stored order is the base item, pen, brush, then kind. Both branches must keep to it, or
// existing data would be read into the wrong fields.
void CPanelShape::Serialize(plat::Archive& ar) {
    CPanelItem::Serialize(ar);
    if (ar.IsStoring()) {
        SerializeLogPen(ar, m_pen);
        SerializeLogBrush(ar, m_brush);
        ar << m_kind;
        return;
    }
    LOGPEN pen;
    LOGBRUSH brush;
    SerializeLogPen(ar, pen);
    SerializeLogBrush(ar, brush);
    SetPen(pen);
    SetBrush(brush);
    // Pen and brush are already set, so their entries start with the loaded values. The kind is
    // read afterwards, and update true brings its entry into line.
    BuildProperties();
    SetShapeKind(ar.ReadString(), true);
}

// Odd numbers mean the line and even ones the fill: 1 gives the line colour, 0 and 2 the fill
// colour. The test is against 0 and not 1 because a negative odd number leaves a remainder of -1.
COLORREF CPanelShape::GetColour(int number) const {
    return number % 2 != 0 ? GetLineColour() : GetFillColour();
}

COLORREF CPanelShape::SetColour(int number, COLORREF colour) {
    return number % 2 != 0 ? SetLineColour(colour, true) : SetFillColour(colour, true);
}

// The old value is copied before the assignment, since it is the return value. Pass update false
// when the new value came from the entry itself.
std::wstring CPanelShape::SetShapeKind(const std::wstring& kind, bool update) {
    std::wstring previous = m_kind;
    m_kind = kind;
    if (update) SetEntryValue(m_pKindProperty, kind);
    return previous;
}

std::wstring CPanelShape::GetLineStyleText() const {
    // Judged by the style bits alone, so the geometric default pen reads as solid.
    switch (m_pen.lopnStyle & plat::PS_STYLE_MASK) {
        case plat::PS_SOLID:
            return PanelText(kTextLineSolid);
        case plat::PS_DASH:
            return PanelText(kTextLineDashed);
        case plat::PS_NULL:
            return PanelText(kTextLineNone);
        // Another pen style has no text. The empty result is then also what the entry shows.
        default:
            return {};
    }
}

// Changes a copy of the pen and puts it back whole, so width and colour survive. A text that
// matches none of the three leaves the pen's style as it was.
std::wstring CPanelShape::SetLineStyleText(const std::wstring& text, bool update) {
    std::wstring previous = GetLineStyleText();
    LOGPEN pen = m_pen;
    if (text == PanelText(kTextLineSolid))
        pen.lopnStyle = plat::PS_SOLID;
    else if (text == PanelText(kTextLineDashed))
        pen.lopnStyle = plat::PS_DASH;
    else if (text == PanelText(kTextLineNone))
        pen.lopnStyle = plat::PS_NULL;
    SetPen(pen);
    if (update) SetEntryValue(m_pLineStyleProperty, text);
    return previous;
}

LONG CPanelShape::SetLineWidth(LONG width, bool update) {
    const LONG previous = GetLineWidth();
    LOGPEN pen = m_pen;
    // The width of a LOGPEN is held in the x member of a POINT; y is left alone.
    pen.lopnWidth.x = width;
    SetPen(pen);
    if (update) SetEntryValue(m_pLineWidthProperty, width);
    return previous;
}

COLORREF CPanelShape::SetLineColour(COLORREF colour, bool update) {
    const COLORREF previous = GetLineColour();
    LOGPEN pen = m_pen;
    pen.lopnColor = colour;
    SetPen(pen);
    // The pointer is null until BuildProperties has run, so the pen can be changed before there is
    // an entry.
    if (update && m_pLineColourProperty) m_pLineColourProperty->SetColor(colour);
    return previous;
}

std::wstring CPanelShape::GetFillStyleText() const {
    switch (m_brush.lbStyle) {
        case plat::BS_SOLID:
            return PanelText(kTextFillSolid);
        case plat::BS_NULL:
            return PanelText(kTextFillNone);
        default:
            return {};
    }
}

// Works like SetLineStyleText: the colour is kept, and an unrecognised text does not alter the
// brush's style.
std::wstring CPanelShape::SetFillStyleText(const std::wstring& text, bool update) {
    std::wstring previous = GetFillStyleText();
    LOGBRUSH brush = m_brush;
    if (text == PanelText(kTextFillSolid))
        brush.lbStyle = plat::BS_SOLID;
    else if (text == PanelText(kTextFillNone))
        brush.lbStyle = plat::BS_NULL;
    SetBrush(brush);
    if (update) SetEntryValue(m_pFillStyleProperty, text);
    return previous;
}

COLORREF CPanelShape::SetFillColour(COLORREF colour, bool update) {
    const COLORREF previous = GetFillColour();
    LOGBRUSH brush = m_brush;
    brush.lbColor = colour;
    SetBrush(brush);
    if (update && m_pFillColourProperty) m_pFillColourProperty->SetColor(colour);
    return previous;
}

// Replaces the brush without touching the entries. A caller that has entries on display must
// update them or call BuildProperties, as CopyFrom does.
LOGBRUSH CPanelShape::SetBrush(const LOGBRUSH& brush) {
    const LOGBRUSH previous = m_brush;
    m_brush = brush;
    return previous;
}

LOGPEN CPanelShape::SetPen(const LOGPEN& pen) {
    const LOGPEN previous = m_pen;
    m_pen = pen;
    return previous;
}

// An item of another class hands over only what the base class copies, and this shape keeps its
// kind, brush and pen. The entries are rebuilt in either case because the base values may have
// changed too.
void CPanelShape::CopyFrom(const CPanelItem& other) {
    CPanelItem::CopyFrom(other);
    if (const auto* shape = dynamic_cast<const CPanelShape*>(&other)) {
        m_kind = shape->m_kind;
        SetBrush(shape->m_brush);
        SetPen(shape->m_pen);
    }
    BuildProperties();
}

// Drops the previous group and builds a new one from the current values, so repeated calls do not
// pile up groups. Each member pointer is set again here; one kept elsewhere from before the call
// must not be used.
void CPanelShape::BuildProperties() {
    RemoveProperty(m_pShapeGroup);
    auto group = std::make_unique<CPanelProperty>(this, PanelText(kPropShapeGroup), kPropShapeGroup, false);
    m_pShapeGroup = group.get();
    m_pKindProperty = m_pShapeGroup->AddSubItem(std::make_unique<CPanelProperty>(
        this, PanelText(kPropShapeKind), CPanelProperty::Value(m_kind), PanelText(527), kPropShapeKind));
    // The options must be the same texts that Draw compares with, because the chosen text becomes
    // m_kind directly.
    for (UINT text : {kTextShapeCircle, kTextShapeRectangle, kTextShapeRoundRect, kTextShapeEllipse, kTextShapeSquare,
                      kTextShapeRoundSquare})
        m_pKindProperty->AddOption(PanelText(text));

    m_pLineGroup = m_pShapeGroup->AddSubItem(
        std::make_unique<CPanelProperty>(this, PanelText(kPropShapeLineGroup), kPropShapeLineGroup, false));
    m_pLineStyleProperty = m_pLineGroup->AddSubItem(std::make_unique<CPanelProperty>(
        this, PanelText(kPropShapeLineStyle), CPanelProperty::Value(GetLineStyleText()), PanelText(530),
        kPropShapeLineStyle));
    for (UINT text : {kTextLineNone, kTextLineSolid, kTextLineDashed}) m_pLineStyleProperty->AddOption(PanelText(text));
    m_pLineWidthProperty = m_pLineGroup->AddSubItem(MakeSpinEntry(kPropShapeLineWidth, GetLineWidth(), 532, 0, 1000));
    // AddSubItem hands back the general entry type. The cast relies on MakeColourEntry having made
    // a colour entry.
    m_pLineColourProperty = static_cast<CPanelColorProperty*>(
        m_pLineGroup->AddSubItem(MakeColourEntry(kPropShapeLineColour, GetLineColour(), 534)));

    m_pFillGroup = m_pShapeGroup->AddSubItem(
        std::make_unique<CPanelProperty>(this, PanelText(kPropShapeFillGroup), kPropShapeFillGroup, false));
    m_pFillStyleProperty = m_pFillGroup->AddSubItem(std::make_unique<CPanelProperty>(
        this, PanelText(kPropShapeFillStyle), CPanelProperty::Value(GetFillStyleText()), PanelText(537),
        kPropShapeFillStyle));
    for (UINT text : {kTextFillNone, kTextFillSolid}) m_pFillStyleProperty->AddOption(PanelText(text));
    m_pFillColourProperty = static_cast<CPanelColorProperty*>(
        m_pFillGroup->AddSubItem(MakeColourEntry(kPropShapeFillColour, GetFillColour(), 539)));

    // Ownership of the group moves to the item here. m_pShapeGroup was taken earlier and remains
    // as a plain pointer to it.
    AppendProperty(std::move(group));
    // A shape draws no text, so the inherited text entry is hidden.
    if (m_pTextProperty) m_pTextProperty->Show(false);
}

// Copies an edited entry into the shape if the value differs. The setters get update false, as the
// entry already shows the value. Ids that are not the shape's own go to the base class, which then
// decides the result.
bool CPanelShape::OnPropertyChanged(DWORD id) {
    switch (id) {
        case kPropShapeKind:
            ApplyIfChanged(m_kind, m_pKindProperty->GetText(),
                           [this](const auto& value) { SetShapeKind(value, false); });
            break;
        case kPropShapeLineStyle:
            ApplyIfChanged(GetLineStyleText(), m_pLineStyleProperty->GetText(),
                           [this](const auto& value) { SetLineStyleText(value, false); });
            break;
        case kPropShapeLineWidth:
            ApplyIfChanged(GetLineWidth(), m_pLineWidthProperty->GetInteger(),
                           [this](const auto& value) { SetLineWidth(value, false); });
            break;
        case kPropShapeLineColour:
            ApplyIfChanged(GetLineColour(), m_pLineColourProperty->GetColor(),
                           [this](const auto& value) { SetLineColour(value, false); });
            break;
        case kPropShapeFillStyle:
            ApplyIfChanged(GetFillStyleText(), m_pFillStyleProperty->GetText(),
                           [this](const auto& value) { SetFillStyleText(value, false); });
            break;
        case kPropShapeFillColour:
            ApplyIfChanged(GetFillColour(), m_pFillColourProperty->GetColor(),
                           [this](const auto& value) { SetFillColour(value, false); });
            break;
        default:
            return CPanelItem::OnPropertyChanged(id);
    }
    RepaintIfModified();
    return true;
}

// Fails if the device state cannot be saved. A hidden shape draws nothing but still restores the
// state and returns that result.
bool CPanelShape::Draw(plat::DC& dc) {
    const int saved = dc.SaveDC();
    if (saved == 0) return false;
    if (!IsHidden()) {
        const plat::Pen pen = PenFromLog(m_pen);
        const plat::Brush brush = BrushFromLog(m_brush);
        const plat::Brush* oldBrush = dc.SelectObject(&brush);
        const plat::Pen* oldPen = dc.SelectObject(&pen);
        const RECT r = GetRect();
        // Circles and squares use the shorter side and stay at the top left. A rectangle from (10,
        // 20) to (130, 100) is 120 by 80, so the square runs from (10, 20) to (90, 100).
        const LONG side = std::min(PanelSub(r.right, r.left), PanelSub(r.bottom, r.top));
        const RECT square{r.left, r.top, PanelAdd(r.left, side), PanelAdd(r.top, side)};
        // The kind is compared with the current language texts. If it equals none of them, nothing
        // is drawn.
        if (m_kind == PanelText(kTextShapeCircle))
            dc.Ellipse(square.left, square.top, square.right, square.bottom);
        else if (m_kind == PanelText(kTextShapeSquare))
            dc.Rectangle(square.left, square.top, square.right, square.bottom);
        else if (m_kind == PanelText(kTextShapeEllipse))
            dc.Ellipse(r.left, r.top, r.right, r.bottom);
        else if (m_kind == PanelText(kTextShapeRectangle))
            dc.Rectangle(r.left, r.top, r.right, r.bottom);
        else if (m_kind == PanelText(kTextShapeRoundRect))
            dc.RoundRect(r.left, r.top, r.right, r.bottom, 50, 50);
        else if (m_kind == PanelText(kTextShapeRoundSquare))
            dc.RoundRect(square.left, square.top, square.right, square.bottom, 50, 50);
        // The old tools go back in before pen and brush are destroyed at the end of this block; a
        // device must not be left holding a deleted object.
        dc.SelectObject(oldBrush);
        dc.SelectObject(oldPen);
    }
    return dc.RestoreDC(saved);
}
