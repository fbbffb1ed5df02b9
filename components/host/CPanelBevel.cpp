/*
 * Draws a two-pen bevel and keeps its style and colours in step with the entries of the property
 * list. The setters for style and colour write both the member and its entry, while the pen
 * setters write the member alone and rely on BuildProperties afterwards. An edit in the list comes
 * back through OnPropertyChanged, which passes a changed value to the same setters and then asks
 * for a repaint. Loading and copying end with entries that show the values taken over.
 */
#include "components/host/CPanelBevel.h"

#include "support/FileFunctions.h"

QV_IMPLEMENT_SERIAL(CPanelBevel, CPanelItem, 1)

namespace {

LOGPEN DarkPen() {
    return MakeLogPen(kPanelPenStyle, 1, RGB(128, 128, 128));
}
LOGPEN LightPen() {
    return MakeLogPen(kPanelPenStyle, 1, RGB(255, 255, 255));
}

}  // namespace

// Builds no entries, so the entry pointers stay null until BuildProperties runs, for instance
// while loading.
CPanelBevel::CPanelBevel() : CPanelItem(), m_style(PanelText(kTextBevelFrame)), m_pen1(DarkPen()), m_pen2(LightPen()) {}

CPanelBevel::CPanelBevel(CPanelOwnerWnd* owner, POINT position, int width, int height)
    : CPanelItem(owner, position, width, height),
      m_style(PanelText(kTextBevelFrame)),
      m_pen1(DarkPen()),
      m_pen2(LightPen()) {
    SetName(MakeUniqueName(PanelText(kPropBevelGroup)));
    BuildProperties();
}

// Takes a unique name of its own instead of the source's. The entries are built first so that the
// setters below fill both members and entries; the pens start from the defaults and receive the
// source's colours.
CPanelBevel::CPanelBevel(const CPanelBevel& source)
    : CPanelItem(source), m_style(PanelText(kTextBevelFrame)), m_pen1(DarkPen()), m_pen2(LightPen()) {
    SetName(MakeUniqueName(PanelText(kPropBevelGroup)));
    BuildProperties();
    SetStyle(source.GetStyle());
    SetColour1(source.GetColour1());
    SetColour2(source.GetColour2());
}

CPanelBevel::~CPanelBevel() = default;

void CPanelBevel::Serialize(plat::Archive& ar) {
    CPanelItem::Serialize(ar);
    if (ar.IsStoring()) {
        SerializeLogPen(ar, m_pen1);
        SerializeLogPen(ar, m_pen2);
        ar << m_style;
        return;
    }
    // Reading follows the order of writing: pen, pen, style. The pens are set before the entries
    // are built, because SetPen1 and SetPen2 do not update the colour entries; SetStyle updates
    // its own entry and can therefore come last.
    LOGPEN pen1, pen2;
    SerializeLogPen(ar, pen1);
    SerializeLogPen(ar, pen2);
    SetPen1(pen1);
    SetPen2(pen2);
    BuildProperties();
    SetStyle(ar.ReadString());
}

COLORREF CPanelBevel::GetColour(int number) const {
    // Comparing with 0 rather than 1 also covers negative odd numbers: -3 % 2 is -1, which still
    // selects the first colour.
    return number % 2 != 0 ? GetColour1() : GetColour2();
}

COLORREF CPanelBevel::SetColour(int number, COLORREF colour) {
    return number % 2 != 0 ? SetColour1(colour) : SetColour2(colour);
}

std::wstring CPanelBevel::SetStyle(const std::wstring& style) {
    std::wstring previous = m_style;
    m_style = style;
    SetEntryValue(m_pStyleProperty, style);
    return previous;
}

COLORREF CPanelBevel::SetColour1(COLORREF colour) {
    const COLORREF previous = GetColour1();
    m_pen1.lopnColor = colour;
    if (m_pColour1Property) m_pColour1Property->SetColor(colour);
    return previous;
}

COLORREF CPanelBevel::SetColour2(COLORREF colour) {
    const COLORREF previous = GetColour2();
    m_pen2.lopnColor = colour;
    if (m_pColour2Property) m_pColour2Property->SetColor(colour);
    return previous;
}

LOGPEN CPanelBevel::SetPen1(const LOGPEN& pen) {
    const LOGPEN previous = m_pen1;
    m_pen1 = pen;
    return previous;
}

LOGPEN CPanelBevel::SetPen2(const LOGPEN& pen) {
    const LOGPEN previous = m_pen2;
    m_pen2 = pen;
    return previous;
}

// Members are assigned directly and the rebuild at the end brings the entries into line. From an
// item that is not a bevel, just the base part is taken over.
void CPanelBevel::CopyFrom(const CPanelItem& other) {
    CPanelItem::CopyFrom(other);
    if (const auto* bevel = dynamic_cast<const CPanelBevel*>(&other)) {
        m_style = bevel->m_style;
        SetPen1(bevel->m_pen1);
        SetPen2(bevel->m_pen2);
    }
    BuildProperties();
}

void CPanelBevel::BuildProperties() {
    // Removes the group of an earlier call, so a rebuild does not list it twice.
    RemoveProperty(m_pBevelGroup);
    auto group = std::make_unique<CPanelProperty>(this, PanelText(kPropBevelGroup), kPropBevelGroup, false);
    // The raw pointer is taken before the group is moved into the list below; the member pointers
    // refer to entries they do not own.
    m_pBevelGroup = group.get();
    m_pStyleProperty = m_pBevelGroup->AddSubItem(std::make_unique<CPanelProperty>(
        this, PanelText(kPropBevelStyle), CPanelProperty::Value(m_style), PanelText(500), kPropBevelStyle));
    // Relies on the five style texts having consecutive numbers, 490 to 494.
    for (UINT text = kTextBevelSunken; text <= kTextBevelLeftEdge; ++text) m_pStyleProperty->AddOption(PanelText(text));
    auto colourEntry = [this](DWORD id, COLORREF colour) { return MakeColourEntry(id, colour, 501); };
    m_pColour1Group = m_pBevelGroup->AddSubItem(
        std::make_unique<CPanelProperty>(this, PanelText(kPropBevelColour1Group), kPropBevelColour1Group, false));
    m_pColour1Property =
        static_cast<CPanelColorProperty*>(m_pColour1Group->AddSubItem(colourEntry(kPropBevelColour1, GetColour1())));
    m_pColour2Group = m_pBevelGroup->AddSubItem(
        std::make_unique<CPanelProperty>(this, PanelText(kPropBevelColour2Group), kPropBevelColour2Group, false));
    m_pColour2Property =
        static_cast<CPanelColorProperty*>(m_pColour2Group->AddSubItem(colourEntry(kPropBevelColour2, GetColour2())));
    AppendProperty(std::move(group));
    if (m_pTextProperty) m_pTextProperty->Show(false);
}

bool CPanelBevel::OnPropertyChanged(DWORD id) {
    switch (id) {
        case kPropBevelStyle:
            ApplyIfChanged(m_style, m_pStyleProperty->GetText(), [this](const auto& value) { SetStyle(value); });
            break;
        case kPropBevelColour1:
            ApplyIfChanged(GetColour1(), m_pColour1Property->GetColor(),
                           [this](const auto& value) { SetColour1(value); });
            break;
        case kPropBevelColour2:
            ApplyIfChanged(GetColour2(), m_pColour2Property->GetColor(),
                           [this](const auto& value) { SetColour2(value); });
            break;
        default:
            return CPanelItem::OnPropertyChanged(id);
    }
    RepaintIfModified();
    return true;
}

bool CPanelBevel::Draw(plat::DC& dc) {
    const int saved = dc.SaveDC();
    if (saved == 0) return false;
    // Both pens outlive the RestoreDC call in the return statement, so neither is destroyed while
    // still selected.
    const plat::Pen first = PenFromLog(m_pen1);
    const plat::Pen second = PenFromLog(m_pen2);
    if (!IsHidden()) {
        // Without the null brush, Rectangle would fill the interior and cover what lies under the
        // bevel.
        dc.SelectObject(&plat::Brush::NullBrush());
        const RECT item = GetRect();
        // The outline lies one unit outside the item: a rectangle (10, 20, 110, 60) gives l = 9, t
        // = 19, r = 111, b = 61.
        const LONG l = PanelSub(item.left, 1), t = PanelSub(item.top, 1);
        const LONG r = PanelAdd(item.right, 1), b = PanelAdd(item.bottom, 1);
        // Draws one closed path: down the left side, along the bottom, up the right side and back
        // along the top. Changing the pen keeps the current position, so each LineTo starts where
        // the last one stopped.
        auto frame = [&](const plat::Pen& leftTop, const plat::Pen& rightBottom) {
            dc.SelectObject(&leftTop);
            dc.MoveTo(l, t);
            dc.LineTo(l, b);
            dc.SelectObject(&rightBottom);
            dc.LineTo(r, b);
            dc.LineTo(r, t);
            dc.SelectObject(&leftTop);
            dc.LineTo(l, t);
        };
        // Two parallel lines, the second shifted by one unit right and down, make a separator.
        auto doubled = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
            dc.SelectObject(&first);
            dc.MoveTo(x0, y0);
            dc.LineTo(x1, y1);
            dc.SelectObject(&second);
            dc.MoveTo(PanelAdd(x0, 1), PanelAdd(y0, 1));
            dc.LineTo(PanelAdd(x1, 1), PanelAdd(y1, 1));
        };
        // The style is compared as text; one that matches none of the five draws nothing.
        if (m_style == PanelText(kTextBevelSunken)) {
            frame(first, second);
        } else if (m_style == PanelText(kTextBevelRaised)) {
            frame(second, first);
        } else if (m_style == PanelText(kTextBevelFrame)) {
            dc.SelectObject(&first);
            dc.Rectangle(l, t, r, b);
            dc.SelectObject(&second);
            dc.Rectangle(PanelAdd(l, 1), PanelAdd(t, 1), PanelAdd(r, 1), PanelAdd(b, 1));
        } else if (m_style == PanelText(kTextBevelTopEdge)) {
            doubled(l, t, r, t);
        } else if (m_style == PanelText(kTextBevelLeftEdge)) {
            doubled(l, t, l, b);
        }
    }
    // Restoring puts back the pen and brush selected before.
    return dc.RestoreDC(saved);
}
