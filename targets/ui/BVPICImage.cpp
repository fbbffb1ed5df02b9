/*
 * Draws a chip package and answers where its pins lie and what state they show. SetDevice copies
 * the sides, pin count, name and labels out of the chip, and drawing and measuring work from these
 * copies, while GetPinState asks the chip and the port and analogue states afresh at each call. No
 * layout is kept: MakeLayout builds one per call from label widths measured in the font selected
 * in the dc, so the label font has to be selected first or boxes and hit tests no longer agree
 * with the picture. A state number becomes a colour in two steps, through BrushOf and then
 * kColours or the matching brush in m_brushes.
 */
#include "targets/ui/BVPICImage.h"

#include "platform/gfx/CairoDC.h"
#include "targets/BVPICDevice.h"
#include "targets/PortState.h"

namespace {

constexpr COLORREF kBody = RGB(220, 220, 220);
// Indexed by the result of BrushOf, not by the state itself. m_brushes holds one brush per entry
// in the same order, so both arrays must keep the same length.
constexpr COLORREF kColours[6] = {RGB(255, 255, 255), RGB(255, 0, 0),   RGB(80, 80, 80),
                                  RGB(128, 255, 80),  RGB(224, 224, 0), RGB(224, 224, 224)};

// The brush of a pin state.
int BrushOf(int state) {
    // State 3 gives index 1, which is red, and state 4 gives index 2, the dark grey. Any number
    // outside 1 to 5 is drawn white like state 0.
    switch (state) {
        case 1:
            return 5;
        case 2:
            return 4;
        case 3:
            return 1;
        case 4:
            return 2;
        case 5:
            return 3;
        default:
            return 0;
    }
}

// The escapement counts tenths of a degree, so 900 turns the text by 90 degrees.
plat::LogFont ArialFont(int height, int weight, int escapement) {
    plat::LogFont lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfEscapement = escapement;
    lf.lfFaceName = L"Arial";
    return lf;
}

}  // namespace

BVPICImage::BVPICImage() {
    // Even without a chip this call is needed, because it creates the brushes that DrawPins
    // dereferences.
    SetDevice(nullptr, nullptr, nullptr);
}

BVPICImage::BVPICImage(BVPICDevice* chip) {
    SetDevice(chip);
}

BVPICImage::~BVPICImage() = default;

COLORREF BVPICImage::StateColour(int state) {
    return kColours[BrushOf(state)];
}

void BVPICImage::SetDevice(BVPICDevice* chip) {
    SetDevice(chip, chip ? chip->GetPortState() : nullptr, chip ? chip->GetAnalogState() : nullptr);
}

// The chip and both states are kept as plain pointers and must stay alive while GetPinState can be
// called. A later change to the chip's labels or pin count shows only after another SetDevice.
void BVPICImage::SetDevice(BVPICDevice* chip, PortState* ports, AnalogState* analog) {
    m_chip = chip;
    m_ports = ports;
    m_analog = analog;
    m_labels.clear();
    if (chip) {
        m_sides = chip->GetPackageSides();
        m_pinCount = chip->GetPinCount();
        m_chipName = chip->GetChipName();
        // Pins count from 1 and the vector from 0, so the label of pin n is at index n - 1.
        for (int pin = 1; pin <= m_pinCount; ++pin) m_labels.push_back(chip->GetPinLabel(pin));
    } else {
        m_sides = 2;
        m_pinCount = 0;
        m_chipName.clear();
    }
    for (size_t i = 0; i < m_brushes.size(); ++i)
        m_brushes[i] = std::make_unique<plat::Brush>(plat::Brush::Solid(kColours[i]));
}

// The font is made at first use and then shared. It stays selected in the dc, so callers that must
// leave the dc unchanged wrap this in SaveDC and RestoreDC.
void BVPICImage::SelectLabelFont(plat::DC& dc) {
    if (!m_labelFont) m_labelFont = std::make_unique<plat::Font>(ArialFont(10, plat::FW_NORMAL, 0));
    dc.SelectObject(m_labelFont.get());
}

chippicture::Layout BVPICImage::MakeLayout(plat::DC& dc) {
    return chippicture::Layout(m_sides, m_pinCount, [&](int pin) {
        // A pin without a stored label counts as having width 0.
        if (pin < 1 || pin > static_cast<int>(m_labels.size())) return 0;
        return static_cast<int>(dc.GetTextExtent(m_labels[static_cast<size_t>(pin - 1)]).cx);
    });
}

// Measures with the font the dc already holds. Call SelectLabelFont first to get the same body
// that Draw uses.
RECT BVPICImage::GetBodyRect(plat::DC& dc) {
    return MakeLayout(dc).Body();
}

RECT BVPICImage::GetPinBox(plat::DC& dc, int pin) {
    const int saved = dc.SaveDC();
    SelectLabelFont(dc);
    RECT box{0, 0, 0, 0};
    const chippicture::Layout layout = MakeLayout(dc);
    for (const chippicture::PinPlace& place : layout.Pins())
        if (place.pin == pin) box = place.box;
    dc.RestoreDC(saved);
    return box;
}

// Leaves the label font selected in the dc, unlike GetPinBox and HitTestPin, which restore it.
RECT BVPICImage::Measure(plat::DC& dc) {
    SelectLabelFont(dc);
    return MakeLayout(dc).Extent();
}

RECT BVPICImage::MeasureScreen() {
    // One pixel is enough, since the picture serves only to measure text and nothing is drawn on
    // it.
    plat::ImageDC dc(1, 1);
    return Measure(dc);
}

RECT BVPICImage::GetFooterRect() {
    const RECT r = MeasureScreen();
    return {0, r.bottom - 100, r.right, r.bottom};
}

int BVPICImage::GetPinState(int pin) {
    // Without a chip, with states switched off, or before the chip reports a state change, pins
    // are drawn neutral.
    if (!m_chip || !m_showStates || !m_chip->HasStateChanged()) return 0;
    // The analogue test comes first: a pin that is both a port bit and an enabled analogue channel
    // shows 2, not its digital level.
    const int channel = m_chip->GetADCChannelOfPin(pin);
    if (channel >= 0 && m_analog && m_analog->IsEnabled(channel)) return 2;
    int bit = -1;
    const PortRef ref = m_chip->GetPinPortRef(pin, &bit);
    if (ref.IsValid(m_chip->GetPortCount()) && m_ports) return m_ports->TestBit(ref, bit) ? 3 : 4;
    return 0;
}

// Puts the previous pen and brush back because the pens come from DrawPins as locals, and the dc
// must not keep them selected after they are gone.
void BVPICImage::DrawBox(int, plat::DC& dc, const RECT& box, int, const plat::Brush& brush, const plat::Pen& pen) {
    const plat::Pen* oldPen = dc.SelectObject(&pen);
    const plat::Brush* oldBrush = dc.SelectObject(&brush);
    dc.Rectangle(box.left, box.top, box.right, box.bottom);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void BVPICImage::DrawLabel(int, plat::DC& dc, int x, int y, const std::wstring& text) {
    dc.TextOut(x, y, text);
}

// The vertical flag needs no handling here, since Draw has already selected the turned font and
// the alignment.
void BVPICImage::DrawLabel(int, plat::DC& dc, int x, int y, bool, const std::wstring& text) {
    dc.TextOut(x, y, text);
}

void BVPICImage::DrawPins(plat::DC& dc, int highlighted) {
    const int saved = dc.SaveDC();
    SelectLabelFont(dc);
    const chippicture::Layout layout = MakeLayout(dc);
    const plat::Pen black(plat::PS_SOLID, 1, RGB(0, 0, 0));
    const plat::Pen blue(plat::PS_SOLID, 1, RGB(0, 128, 255));
    const plat::Pen grey(plat::PS_SOLID, 1, RGB(128, 128, 128));
    for (const chippicture::PinPlace& place : layout.Pins()) {
        const int state = GetPinState(place.pin);
        // The highlight wins over the grey pen of state 1.
        const plat::Pen& pen = place.pin == highlighted ? blue : state == 1 ? grey : black;
        DrawBox(place.pin, dc, place.box, state, *m_brushes[static_cast<size_t>(BrushOf(state))], pen);
    }
    dc.RestoreDC(saved);
}

int BVPICImage::HitTestPin(plat::DC& dc, int x, int y) {
    const int saved = dc.SaveDC();
    SelectLabelFont(dc);
    const int pin = MakeLayout(dc).HitTest(x, y);
    dc.RestoreDC(saved);
    return pin;
}

void BVPICImage::Draw(plat::DC& dc) {
    const int saved = dc.SaveDC();
    // Remembered because the loop switches between two backgrounds: body grey behind the numbers,
    // the caller's colour behind the labels.
    const COLORREF background = dc.GetBkColor();
    if (!m_turnedFont) m_turnedFont = std::make_unique<plat::Font>(ArialFont(9, plat::FW_NORMAL, 900));
    if (!m_nameFont) m_nameFont = std::make_unique<plat::Font>(ArialFont(12, plat::FW_BOLD, 0));
    SelectLabelFont(dc);
    const chippicture::Layout layout = MakeLayout(dc);
    const RECT b = layout.Body();
    const plat::Brush bodyBrush = plat::Brush::Solid(kBody);
    const plat::Pen black(plat::PS_SOLID, 1, RGB(0, 0, 0));
    dc.SelectObject(&bodyBrush);
    dc.SelectObject(&black);
    dc.RoundRect(b.left, b.top, b.right, b.bottom, 8, 8);

    dc.SelectObject(&plat::Brush::WhiteBrush());
    // Comes after the body so that the boxes lie on top of it. DrawPins restores the dc, so the
    // black pen chosen above is still selected for the connection lines below.
    DrawPins(dc, -1);

    for (const chippicture::PinPlace& p : layout.Pins()) {
        // Selected again for each pin, as the label of the previous one may have left the turned
        // font in place.
        dc.SelectObject(m_labelFont.get());
        dc.SetBkColor(kBody);
        dc.SetTextAlign(p.numberAlign);
        DrawLabel(p.pin, dc, p.number.x, p.number.y, std::to_wstring(p.pin));
        // A connected pin gets a line of 4 units from outside up to its box: a left box starting
        // at x = 20 has it from 16 to 20, at half height.
        if (CountPinConnections(p.pin) > 0) {
            const int midX = (p.box.left + p.box.right) / 2, midY = (p.box.top + p.box.bottom) / 2;
            switch (p.side) {
                case chippicture::Side::Left:
                    dc.MoveTo(p.box.left - 4, midY);
                    dc.LineTo(p.box.left, midY);
                    break;
                case chippicture::Side::Right:
                    dc.MoveTo(p.box.right + 4, midY);
                    dc.LineTo(p.box.right, midY);
                    break;
                case chippicture::Side::Bottom:
                    dc.MoveTo(midX, p.box.bottom + 4);
                    dc.LineTo(midX, p.box.bottom);
                    break;
                case chippicture::Side::Top:
                    dc.MoveTo(midX, p.box.top - 4);
                    dc.LineTo(midX, p.box.top);
                    break;
            }
        }
        dc.SetBkColor(background);
        dc.SelectObject(p.turned ? m_turnedFont.get() : m_labelFont.get());
        dc.SetTextAlign(p.labelAlign);
        const size_t i = static_cast<size_t>(p.pin - 1);
        // The index test also covers pin 0, whose index wraps to a huge value and yields an empty
        // label.
        DrawLabel(p.pin, dc, p.label.x, p.label.y, p.turned, i < m_labels.size() ? m_labels[i] : std::wstring());
    }

    dc.SelectObject(&plat::Brush::BlackBrush());
    if (m_sides == 2) {
        dc.Ellipse(b.left + 13, b.top + 5, b.left + 19, b.top + 11);
        // Half of a circle 16 units across, centred on b.top + 1, which forms the notch in the top
        // edge. The name goes above the body in this form.
        dc.Arc(b.left + 24, b.top - 7, b.left + 40, b.top + 9, b.left + 24, b.top + 1, b.left + 40, b.top + 1);
        dc.SelectObject(m_labelFont.get());
        dc.SetTextAlign(plat::TA_CENTER);
        dc.TextOut((b.left + b.right) / 2, b.top - 24, m_chipName);
    } else {
        dc.Ellipse(b.left + 17, b.top + 21, b.left + 27, b.top + 31);
        dc.SelectObject(m_nameFont.get());
        // Keeps the name, which lies inside the body here, from painting a background block over
        // it.
        dc.SetBkMode(plat::TRANSPARENT);
        RECT box = b;
        dc.DrawText(m_chipName, box, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }
    // The local pen is still selected, so the restore has to happen before the function ends.
    // Afterwards the text colour is set to black, whatever the caller had.
    dc.RestoreDC(saved);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkColor(background);
}
