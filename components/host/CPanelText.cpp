/*
 * Keeps a line of text, its font and its colour in step with the item's rectangle and its property
 * entries. Text and font changes go through FitToText, which measures with m_font and resizes the
 * item, while SetRect works the other way and turns a dragged size into a new font height. Edits
 * in the property list come back through OnPropertyChanged, which compares the entries with the
 * members. SetFont and SetTextColour leave the entries alone, so the copy constructor, loading and
 * CopyFrom rebuild them afterwards with BuildFontProperty.
 */
#include "components/host/CPanelText.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "support/FileFunctions.h"

QV_IMPLEMENT_SERIAL(CPanelText, CPanelItem, 1)

namespace {

// Saturates instead of wrapping, because SetRect computes sizes and font heights in 64 bits and a
// LONG may be too narrow for the result.
LONG ClampToLong(std::int64_t value) {
    return static_cast<LONG>(
        std::clamp<std::int64_t>(value, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

}  // namespace

LOGFONT DefaultGuiLogFont() {
    LOGFONT font;
    font.lfHeight = -11;
    font.lfWeight = 400;
    const wchar_t face[] = L"MS Shell Dlg";
    // std::end(face) lies past the terminating null, so the copied name is already terminated.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return font;
}

CPanelText::CPanelText() : CPanelItem(), m_font(DefaultGuiLogFont()) {}

CPanelText::CPanelText(CPanelOwnerWnd* owner, POINT position)
    : CPanelItem(owner, position, 10, 10), m_font(DefaultGuiLogFont()) {
    SetName(MakeUniqueName(PanelText(kTextTextStem)));
    BuildFontProperty(m_font, m_colour);
    SetSizable(false);
}

CPanelText::CPanelText(const CPanelText& source) : CPanelItem(source), m_font(DefaultGuiLogFont()) {
    SetName(MakeUniqueName(PanelText(kTextTextStem)));
    // The font must be in place before SetText below, which measures the text with m_font.
    SetFont(source.m_font);
    m_colour = source.m_colour;
    BuildFontProperty(m_font, m_colour);
    SetText(source.GetText());
    SetSizable(false);
}

CPanelText::~CPanelText() = default;

void CPanelText::Serialize(plat::Archive& ar) {
    CPanelItem::Serialize(ar);
    if (ar.IsStoring()) {
        SerializeLogFont(ar, m_font);
        ar << m_colour;
        return;
    }
    // Reads in the same order as the storing branch writes: base item, font, colour. Changing one
    // side alone makes existing records unreadable.
    LOGFONT font;
    SerializeLogFont(ar, font);
    COLORREF colour = 0;
    ar >> colour;
    m_font = font;  // the item keeps the rectangle of its record: no measuring
    SetTextColour(colour);
    BuildFontProperty(m_font, m_colour);
}

std::wstring CPanelText::SetText(const std::wstring& text) {
    // The new text is passed in because the base class still holds the old one at this point.
    FitToText(text);
    return CPanelItem::SetText(text);
}

RECT CPanelText::SetRect(const RECT& rect) {
    const RECT previous = GetRect();
    // Widening before the subtraction keeps rectangles with extreme coordinates from overflowing.
    const std::int64_t newWidth = std::int64_t{rect.right} - rect.left;
    const std::int64_t newHeight = std::int64_t{rect.bottom} - rect.top;
    const std::int64_t oldWidth = std::int64_t{previous.right} - previous.left;
    const std::int64_t oldHeight = std::int64_t{previous.bottom} - previous.top;
    const std::int64_t dw = std::llabs(newWidth - oldWidth);
    const std::int64_t dh = std::llabs(newHeight - oldHeight);
    // Without snapping, a change of one pixel already scales. With an 8 by 8 grid, a change of 7
    // in both directions still counts as a move.
    SIZE threshold{1, 1};
    if (CPanelOwnerWnd* owner = GetOwnerWnd(); owner && owner->IsSnapToGrid()) threshold = owner->GetGridSize();
    CPanelItem::SetPosition(POINT{rect.left, rect.top});
    // A pure move; also when the item has no extent to scale from (an empty text).
    if ((dw < threshold.cx && dh < threshold.cy) || oldWidth == 0 || oldHeight == 0) {
        CPanelItem::SetSize(SIZE{ClampToLong(newWidth), ClampToLong(newHeight)});
        return previous;
    }
    const std::int64_t height = m_font.lfHeight;
    LOGFONT font = m_font;
    // The side that grew less sets the font, so the text stays within the dragged frame. From 100
    // x 20 to 300 x 40 the quotients are 3 and 2, so the height decides and -11 becomes 40 * -11 /
    // 20 = -22. Equal quotients use the width.
    if (newWidth / oldWidth > newHeight / oldHeight)
        font.lfHeight = ClampToLong(newHeight * height / oldHeight);
    else
        font.lfHeight = ClampToLong(newWidth * height / oldWidth);
    // SetFont measures again, so with an owner window the final size comes from the text and not
    // from the dragged rectangle.
    SetFont(font);
    return previous;
}

COLORREF CPanelText::GetColour(int) const {
    return m_colour;
}

COLORREF CPanelText::SetColour(int, COLORREF colour) {
    const COLORREF previous = SetTextColour(colour);
    // The entry does not exist until BuildFontProperty has run, as after the default constructor.
    if (m_pColourProperty) m_pColourProperty->SetColor(colour);
    return previous;
}

COLORREF CPanelText::SetTextColour(COLORREF colour) {
    const COLORREF previous = m_colour;
    m_colour = colour;
    return previous;
}

LOGFONT CPanelText::SetFont(const LOGFONT& font) {
    const LOGFONT previous = m_font;
    m_font = font;
    FitToText(GetText());
    return previous;
}

void CPanelText::FitToText(const std::wstring& text) {
    CPanelOwnerWnd* owner = GetOwnerWnd();
    // Without a window there is nothing to measure with, and the item keeps its present size.
    if (!owner || !owner->IsWindow()) return;
    std::unique_ptr<plat::DC> dc = owner->GetMeasureDC();
    if (!dc) return;
    const int saved = dc->SaveDC();
    const plat::Font font(DrawFontFromLog(m_font));
    dc->SelectObject(&font);
    const SIZE extent = dc->GetTextExtent(text);
    // SetSizable returns the earlier setting, which is put back after the resize, so fitting the
    // text does not leave the item sizable for the user.
    const bool sizable = SetSizable(true);
    CPanelItem::SetSize(extent);
    SetSizable(sizable);
    // Takes the local font out of the device context before the font object is destroyed.
    dc->RestoreDC(saved);
}

void CPanelText::BuildFontProperty(const LOGFONT& font, COLORREF colour) {
    RemoveProperty(m_pFontGroup);
    auto group = std::make_unique<CPanelProperty>(this, PanelText(kPropFontGroup), kPropFontGroup, false);
    // The raw pointers only observe. Ownership of the group moves to the item at the end, and all
    // three are replaced together at each rebuild.
    m_pFontGroup = group.get();
    m_pFontProperty = static_cast<CPanelFontProperty*>(m_pFontGroup->AddSubItem(std::make_unique<CPanelFontProperty>(
        this, PanelText(kPropFont), font, CF_SCREENFONTS, PanelText(486), kPropFont)));
    m_pColourProperty =
        static_cast<CPanelColorProperty*>(m_pFontGroup->AddSubItem(MakeColourEntry(kPropTextColour, colour, 488)));
    AppendProperty(std::move(group));
}

void CPanelText::CopyFrom(const CPanelItem& other) {
    CPanelItem::CopyFrom(other);
    // Another kind of item has no font to give, so this item keeps its own font and colour.
    if (const auto* text = dynamic_cast<const CPanelText*>(&other)) {
        SetFont(text->m_font);
        m_colour = text->m_colour;
    }
    BuildFontProperty(m_font, m_colour);
}

bool CPanelText::OnPropertyChanged(DWORD id) {
    switch (id) {
        case kPropFont:
            // An unchanged font neither measures the text again nor marks the item modified.
            if (!IsSameLogFont(m_pFontProperty->GetLogFont(), m_font)) {
                SetFont(m_pFontProperty->GetLogFont());
                SetModified(true);
            }
            break;
        case kPropTextColour:
            ApplyIfChanged(m_colour, m_pColourProperty->GetColor(),
                           [this](const auto& value) { SetTextColour(value); });
            break;
        default:
            return CPanelItem::OnPropertyChanged(id);
    }
    RepaintIfModified();
    return true;
}

bool CPanelText::Draw(plat::DC& dc) {
    const int saved = dc.SaveDC();
    if (saved == 0) return false;
    const plat::Font font(DrawFontFromLog(m_font));
    // A hidden item draws nothing but still reaches RestoreDC, so each successful SaveDC is
    // paired.
    if (!IsHidden()) {
        dc.SetBkMode(plat::TRANSPARENT);
        dc.SetTextColor(m_colour);
        dc.SelectObject(&font);
        const POINT at = GetPosition();
        dc.TextOut(at.x, at.y, GetText());
    }
    return dc.RestoreDC(saved);
}
