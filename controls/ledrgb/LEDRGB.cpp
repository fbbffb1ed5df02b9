// The RGB LED control: one three-colour LED whose pins and macros come from its code file;
// the simulated macros switch it on and off and set its colour, drawn as a filled circle or
// square under a black frame.
#include <algorithm>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/ImageElement.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/lamps/LampCode.h"
#include "controls/framework/lamps/LampControl.h"
#include "controls/framework/lamps/LampPictures.h"
#include "controls/ledrgb/LedRgbTexts.h"
#include "platform/com/ComError.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/GdiObjects.h"

namespace {

ControlIdentity Identity() {
    return lamps::LampIdentity(L"LED");
}

// The macros set m_on and m_colour, and Paint fills the LED from these two. PaintStep keeps the
// size of the fill and of the frame in step with the properties. The pins serve the connections
// and the generated code, not the picture.
class LEDRGB final : public lamps::LampControl {
public:
    LEDRGB() : LampControl(Identity()) {
        m_frame.LoadFile(lamps::PicturePath(LibraryPath(), lamps::kRoundFrameFile));
        m_frameSquare.LoadFile(lamps::PicturePath(LibraryPath(), lamps::kSquareFrameFile));
        SetProperties(Properties());
        Initialise();
    }

    HRESULT get_PinCount(LONG* v) override {
        if (!v) return E_POINTER;
        *v = m_pinCount;
        return S_OK;
    }
    HRESULT get_Description(BSTR* v) override {
        if (!v) return E_POINTER;
        *v = plat::ToBstr(L"LED");
        return S_OK;
    }
    HRESULT SimReadPins(VARIANT* v) override {
        // With no pins of its own the control reports success and leaves *v as it was; a null
        // pointer is still refused.
        if (m_pinCount <= 0) return v ? S_OK : E_POINTER;
        return AnswerSimValues(v);
    }
    HRESULT SimWritePins(VARIANT values) override {
        // The picture never depends on the pins: their values are only kept.
        const std::vector<bool> v = PinValuesOf(values);
        // The lower bound of 0 keeps a negative count from becoming a huge size_t. Values beyond
        // the count are dropped.
        for (size_t i = 0; i < static_cast<size_t>(std::max<LONG>(m_pinCount, 0)) && i < v.size(); ++i)
            Pin(i).SimValue = v[i];
        return S_OK;
    }
    HRESULT put_WriteCustomImages(LONG, BSTR) override { return S_OK; }

    bool IsOn() const { return m_on; }

protected:
    void NewInstance() override {
        // A COLORREF holds red in its lowest byte, so 255 is full red. It shows once the LED is
        // switched on.
        m_colour = 255;
        m_on = false;
        const LONG n = CodeFileNumber(Code().GetIniKeyValue(L"Pins", L"Count", L"0"));
        m_pinCount = n;
        if (n > 0) {
            // The code file numbers its pins from 1 and the table from 0, so key "1" describes pin
            // 0. Each key that is absent takes the default given in its call, such as 3 for the
            // direction.
            for (LONG i = 1; i <= n; ++i) {
                const std::wstring k = std::to_wstring(i);
                setupAPin(i - 1, Code().GetIniKeyValue(L"Pins", k, L""),
                          CodeFileNumber(Code().GetIniKeyValue(L"PinPort", k, L"0")),
                          CodeFileFlag(Code().GetIniKeyValue(L"PinMustUsePort", k, L"False")),
                          CodeFileNumber(Code().GetIniKeyValue(L"SamePortAsPinX", k, L"0")),
                          CodeFileNumber(Code().GetIniKeyValue(L"PinDesiredBit", k, L"0")),
                          CodeFileFlag(Code().GetIniKeyValue(L"PinMustUsePin", k, L"0")),
                          CodeFileNumber(Code().GetIniKeyValue(L"PinDirection", k, L"3")),
                          CodeFileFlag(Code().GetIniKeyValue(L"PinValue", k, L"0")));
            }
        } else {
            // Keeps one pin in the table when the code file names none; m_pinCount stays as read,
            // so this pin is not counted.
            setupAPin(0, L"XX", 0, false, -1, 0, false, 2, false);
        }
        RaiseRedraw();
    }

    // A shape the control never writes (a damaged file) loads as the circle it is drawn as,
    // so that the page can show it.
    static framework::PropertyTable Properties() {
        using namespace framework;
        const unsigned sized = kModified | kResize | kRepaint;
        return {
            lamps::ShapeRow(100, &LEDRGB::m_shape, 3, sized),
            lamps::SizeRow(L"LEDSizeX", 101, &LEDRGB::m_sizeX, sized),
            lamps::SizeRow(L"LEDSizeY", 102, &LEDRGB::m_sizeY, sized),
            Long(L"LEDPolarity", 103, &LEDRGB::m_polarity).Key(L"LEDPolarity").Initial(1),
        };
    }

    void LoadProperties(IPropertyBag*) override { lamps::KeepEqualSides(m_shape, m_sizeX, m_sizeY); }

    PlaceholderTable Placeholders() override {
        // The red, green and blue connections are read from pins 0, 1 and 2, so fewer than three
        // pins raise an error here instead of an access beyond the table.
        if (Pins().size() < 3) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
        const auto bits = static_cast<std::int16_t>(Code().GetPortBits());
        auto letter = [&](size_t i) { return lamps::PortLetter(Wide(), Pins()[i], bits); };
        auto bit = [&](size_t i) { return lamps::PinBit(Wide(), Pins()[i], bits); };
        // Each pin gives a pair, its port letter and its bit, so the three colours may lie on
        // different ports. A polarity other than 0 is passed on as "1".
        return {{L"%a", L"LEDRGB_" + InstanceText()},
                {L"%b", letter(0)},
                {L"%c", bit(0)},
                {L"%d", letter(1)},
                {L"%e", bit(1)},
                {L"%f", letter(2)},
                {L"%g", bit(2)},
                {L"%h", m_polarity != 0 ? L"1" : L"0"}};
    }

    HRESULT OnMacroCall(MacroCall& call) override {
        if (!MacroTableReady()) {
            ControlMessageBox(L"Error in <SimMacroCall>");
            return S_OK;
        }
        // Macros 0 to 3 are accepted. Of these, 3 changes neither light nor colour and just
        // completes the call.
        if (call.macro < 0 || static_cast<size_t>(call.macro) >= Macros().size() || call.macro > 3) {
            ControlMessageBox(L"Error in <SimMacroCall>");
            return S_OK;
        }
        if (call.macro == 0) {
            m_on = true;
        } else if (call.macro == 1) {
            m_on = false;
        } else if (call.macro == 2) {
            // The reader moves on with each Read, so the order of the three declarations is the
            // order of the arguments: red, green, blue. A colour set while the LED is off is kept
            // and appears when it is switched on.
            MacroArgumentReader args(call.arguments);
            const LONG r = static_cast<LONG>(args.Read(1).integer), g = static_cast<LONG>(args.Read(1).integer),
                       b = static_cast<LONG>(args.Read(1).integer);
            m_colour = ledrgb::ColourOf(r, g, b);
        }
        return MacroCallDone(call, 45, {0, 0, 0});
    }

    void PinConnectionChanged(size_t) override { InvalidateView(); }

    SIZE Extent() override { return {m_sizeX, m_sizeY}; }

    void Paint(plat::DC& dc, POINT origin) override {
        // The first drawing of a control that nothing has painted yet lays it out.
        if (!m_painted) PaintStep(false);
        const bool square = m_shape == 2 || m_shape == 3;
        const SIZE s = square ? m_squareSize : m_roundSize;
        // An LED that is off is filled with black; its colour stays in m_colour.
        const COLORREF fill = m_on ? static_cast<COLORREF>(m_colour) : 0;
        plat::Brush brush = plat::Brush::Solid(fill);
        plat::Pen pen(plat::PS_NULL, 0, fill);
        const plat::Brush* oldBrush = dc.SelectObject(&brush);
        const plat::Pen* oldPen = dc.SelectObject(&pen);
        // With a null pen GDI draws the ellipse one pixel short at the right and the bottom, which
        // the added 1 makes up for. The filled rectangle needs no such correction.
        if (square)
            dc.FillSolidRect(RECT{origin.x, origin.y, origin.x + s.cx, origin.y + s.cy}, fill);
        else
            dc.Ellipse(origin.x, origin.y, origin.x + s.cx + 1, origin.y + s.cy + 1);
        // The old pen and brush go back before the local ones are destroyed. The frame is drawn
        // after the fill so that it lies on top.
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        (square ? m_frameSquare : m_frame).Draw(dc, origin);
    }

private:
    void PaintStep(bool invalidate = true) override {
        // Updates the fill size and the frame of the current shape alone. The other pair may keep
        // an old size, because a change of shape also passes this test and sets it before it is
        // drawn.
        if (m_shape != m_paintedShape || m_sizeX != m_paintedSizeX || m_sizeY != m_paintedSizeY ||
            m_polarity != m_paintedPolarity) {
            const bool square = m_shape == 2 || m_shape == 3;
            (square ? m_squareSize : m_roundSize) = SIZE{m_sizeX, m_sizeY};
            (square ? m_frameSquare : m_frame).SetSize(PixelsToTwips(m_sizeX), PixelsToTwips(m_sizeY));
        }
        m_paintedShape = m_shape;
        m_paintedSizeX = m_sizeX;
        m_paintedSizeY = m_sizeY;
        m_paintedPolarity = m_polarity;
        m_painted = true;
        // Paint passes false, as it is already drawing and needs no further request.
        if (invalidate) InvalidateView();
    }

    LONG m_shape = 0, m_sizeX = 24, m_sizeY = 24, m_polarity = 1, m_colour = 255, m_pinCount = 0;
    bool m_on = false, m_painted = false;
    // The values at the last PaintStep. The zeros differ from the initial size of 24, so the first
    // step sets the frame's size.
    LONG m_paintedShape = 0, m_paintedSizeX = 0, m_paintedSizeY = 0, m_paintedPolarity = 0;
    SIZE m_roundSize{0, 0}, m_squareSize{0, 0};
    ImageElement m_frame, m_frameSquare;
};

}  // namespace

QV_CONTROL_MODULE(ledrgb, LEDRGB, kClsidRGBppg, "RGBppg")
