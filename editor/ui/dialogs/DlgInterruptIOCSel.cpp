/*
 * Draws the chip's package with a colour legend below it and turns clicks on pins into edge
 * settings. The picture class measures and paints, and decides which pins can be chosen; the
 * pop-up turns mouse positions into pins and changes the settings. Both hold the same interrupt
 * and settings pointers, handed over by SetTarget and not owned, so a click shows at the next
 * repaint. The picture has to be measured before it is drawn, because the legend is placed from
 * the package rectangle kept by Measure.
 */
#include "editor/ui/dialogs/DlgInterruptIOCSel.h"

#include <wx/settings.h>

#include "editor/InterruptDialogRules.h"
#include "platform/gfx/CairoDC.h"
#include "platform/ui/PaintPicture.h"
#include "support/LanguageText.h"
#include "targets/BVPICDevice.h"

namespace icondlg {

namespace {

COLORREF SystemColour(wxSystemColour which) {
    // wxColour keeps its channels separately, while the drawing code wants them packed into one
    // COLORREF.
    const wxColour c = wxSystemSettings::GetColour(which);
    return RGB(c.Red(), c.Green(), c.Blue());
}

// A 3-D frame: light top and left edges, dark bottom and right ones.
void Frame3d(plat::DC& dc, const RECT& r, COLORREF light, COLORREF dark) {
    // Right and bottom are exclusive, so each edge is one pixel wide. The light edges stop one
    // pixel short, which leaves the top right and bottom left corners dark.
    dc.FillSolidRect(RECT{r.left, r.top, r.right - 1, r.top + 1}, light);
    dc.FillSolidRect(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, light);
    dc.FillSolidRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, dark);
    dc.FillSolidRect(RECT{r.right - 1, r.top, r.right, r.bottom}, dark);
}

constexpr UINT kTextRising = 33577;
constexpr UINT kTextFalling = 33576;
constexpr UINT kTextBoth = 33578;

}  // namespace

// --- The picture ---------------------------------------------------------------------------

plat::Font DlgInterruptIOCImg::LegendFont() const {
    plat::LogFont lf;
    lf.lfHeight = -12;
    lf.lfFaceName = L"Tahoma";
    return plat::Font(lf);
}

RECT DlgInterruptIOCImg::Measure(plat::DC& dc) {
    RECT r = BVPICImage::Measure(dc);
    m_picture = r;
    const plat::Font font = LegendFont();
    const plat::Font* old = dc.SelectObject(&font);
    m_lineHeight = std::max<int>(1, dc.GetTextExtent(L"ABC").cy);
    dc.SelectObject(old);
    // Room for three legend lines and 8 pixels of margin: with a line height of 14 the picture
    // grows by 3 * 14 + 8 = 50. m_picture keeps the rectangle without the legend, since SwatchRect
    // counts from its bottom.
    r.bottom += 3 * m_lineHeight + 8;
    return r;
}

RECT DlgInterruptIOCImg::SwatchRect(int i) const {
    const int h = m_lineHeight, b = m_picture.bottom;
    // With h = 14 and b = 200, swatch 0 spans 204 to 218 and swatch 2 spans 232 to 246, both from
    // x = 2 to 16. The frame in Draw, from (1, 203) to (17, 247), encloses them by one pixel.
    return RECT{2, b + 4 + i * h, h + 2, b + 4 + (i + 1) * h};
}

void DlgInterruptIOCImg::Draw(plat::DC& dc) {
    BVPICImage::Draw(dc);
    const plat::Font font = LegendFont();
    const plat::Font* old = dc.SelectObject(&font);
    m_lineHeight = std::max<int>(1, dc.GetTextExtent(L"ABC").cy);
    const int h = m_lineHeight, b = m_picture.bottom;
    const UINT align = dc.SetTextAlign(plat::TA_LEFT | plat::TA_TOP);
    const COLORREF text = dc.SetTextColor(SystemColour(wxSYS_COLOUR_WINDOWTEXT));
    const UINT texts[3] = {kTextRising, kTextFalling, kTextBoth};
    for (int i = 0; i < 3; ++i) {
        dc.TextOut(h + 6, b + 4 + i * h, LanguageText(texts[i]));
        dc.FillSolidRect(SwatchRect(i), LegendColour(i));
    }
    const COLORREF background = dc.GetBkColor();
    Frame3d(dc, RECT{1, b + 3, h + 3, b + 3 * h + 5}, LightenColour(background), DarkenColour(background));
    dc.SetBkColor(background);
    dc.SetTextColor(text);
    dc.SetTextAlign(align);
    dc.SelectObject(old);
}

// The pin must lead to a valid port that is not a register, and the interrupt must accept that
// port and bit. The port and bit are meant for use only when the result is true; bit may have been
// written even when it is false.
bool DlgInterruptIOCImg::SelectablePin(int pin, int& port, int& bit) const {
    BVPICDevice* chip = GetDevice();
    if (!chip || !m_interrupt || !IsPinSelection(*m_interrupt)) return false;
    const PortRef ref = chip->GetPinPortRef(pin, &bit);
    if (!ref.IsValid(chip->GetPortCount()) || ref.IsRegister() || bit < 0) return false;
    port = ref.GetIndex();
    return PinCanBeChosen(*m_interrupt, port, bit);
}

int DlgInterruptIOCImg::GetPinState(int pin) {
    int port = 0, bit = 0;
    // State 1 stands for a pin that cannot be chosen, and DrawLabel greys its text. Without
    // settings that applies to each pin.
    if (!m_settings || !SelectablePin(pin, port, bit)) return 1;
    return PickerPinState(*m_interrupt, *m_settings, port, bit, false);
}

void DlgInterruptIOCImg::DrawPins(plat::DC& dc, int highlighted) {
    BVPICImage::DrawPins(dc, highlighted);
    int port = 0, bit = 0;
    int state = -1;
    if (highlighted > 0 && m_settings && SelectablePin(highlighted, port, bit))
        state = PinEdgeState(*m_settings, port, bit);
    m_sunken = SunkenSwatch(state);
    for (int i = 0; i < 3; ++i) {
        const COLORREF colour = LegendColour(i);
        const COLORREF light = LightenColour(colour), dark = DarkenColour(colour);
        if (i == m_sunken)
            Frame3d(dc, SwatchRect(i), dark, light);
        else
            Frame3d(dc, SwatchRect(i), light, dark);
    }
}

void DlgInterruptIOCImg::DrawLabel(int pin, plat::DC& dc, int x, int y, const std::wstring& text) {
    dc.SetTextColor(SystemColour(GetPinState(pin) == 1 ? wxSYS_COLOUR_GRAYTEXT : wxSYS_COLOUR_WINDOWTEXT));
    dc.TextOut(x, y, text);
}

void DlgInterruptIOCImg::DrawLabel(int pin, plat::DC& dc, int x, int y, bool, const std::wstring& text) {
    DrawLabel(pin, dc, x, y, text);
}

// --- The pop-up ----------------------------------------------------------------------------

DlgInterruptIOCSel::~DlgInterruptIOCSel() = default;

void DlgInterruptIOCSel::SetTarget(InterruptDef* interrupt, InterruptSettings* settings) {
    m_interrupt = interrupt;
    m_settings = settings;
    m_picture.SetTarget(interrupt, settings);
    // The target may be set before the window exists; only an existing one needs a repaint.
    if (GetHandle()) Refresh();
}

void DlgInterruptIOCSel::CreateContent(const wxRect&) {
    m_picture.SetDevice(m_chip);
    m_picture.SetShowState(true);
    // The device must be set before measuring, as the window takes its size from the picture.
    // Clamping to the monitor comes after that, when the final size is known.
    const RECT r = m_picture.MeasureScreen();
    const wxSize client(r.right + 1, r.bottom + 1);
    SetClientSize(client);
    ClampToMonitor(wxRect(GetPosition(), GetSize()));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        e.Skip();
        Hover(e.GetPosition(), wxRect(GetClientSize()).Contains(e.GetPosition()));
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        // A click that changes no pin is skipped, so it goes on to the default handling.
        if (Click(e.GetPosition(), +1) < 0) e.Skip();  // the pop-up is dragged
    });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
        if (Click(e.GetPosition(), -1) < 0) e.Skip();
    });
}

int DlgInterruptIOCSel::PinAt(const wxPoint& point) {
    // Nothing is drawn here; the one-pixel image only supplies a context in which the label font
    // can be selected for the hit test.
    plat::ImageDC dc(1, 1);
    m_picture.SelectLabelFont(dc);
    const int pin = m_picture.HitTestPin(dc, point.x, point.y);
    return pin < 1 ? -1 : pin;
}

wxPoint DlgInterruptIOCSel::PinPoint(int pin) {
    plat::ImageDC dc(1, 1);
    const RECT box = m_picture.GetPinBox(dc, pin);
    return wxPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
}

void DlgInterruptIOCSel::Hover(const wxPoint& point, bool over) {
    const int hot = over ? PinAt(point) : -1;
    // The mouse moves far more often than the pin under it changes, so a repaint is asked for only
    // on a change.
    if (hot == m_hot) return;
    m_hot = hot;
    Refresh();
}

int DlgInterruptIOCSel::Click(const wxPoint& point, int step) {
    const int pin = PinAt(point);
    int result = -1, port = 0, bit = 0;
    if (pin > 0 && m_settings && m_picture.SelectablePin(pin, port, bit)) {
        // SelectablePin has already tested the picture's interrupt for null, and SetTarget gives
        // this class the same pointer, so it can be used here.
        const int next = NextEdgeState(PinEdgeState(*m_settings, port, bit), step, m_interrupt->ConfOpt);
        SetPinEdgeState(*m_settings, port, bit, next);
        result = pin;
    }
    // A click on a pin that cannot be chosen, or beside the pins, also clears the highlight.
    m_hot = result;
    Refresh();
    return result;
}

void DlgInterruptIOCSel::Paint() {
    plat::ui::PaintBuffered(*this, [this](plat::DC& dc, SIZE client) {
        dc.FillSolidRect(RECT{0, 0, client.cx, client.cy}, RGB(255, 255, 255));
        m_picture.SetDevice(m_chip);
        m_picture.Draw(dc);
        m_picture.DrawPins(dc, m_hot);
    });
}

}  // namespace icondlg
