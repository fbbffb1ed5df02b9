#pragma once
// The part the seven-segment displays share: colour and size (digit height in pixels) as
// properties, the picture laid out again only when one of them changed since the last paint,
// the size following the digit height, pin levels written by the host (a repaint only when
// one changed), the macro table loaded with the host's version, and the description the
// display has until then. The displays repaint themselves at once and never ask the host for
// a redraw. A display derives from it with its pictures (Layout, Show, DrawPictures), its
// pins and its macros.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "controls/framework/ControlModule.h"
#include "controls/framework/ImageElement.h"
#include "controls/framework/segments/SegmentCode.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/gfx/DC.h"

namespace segments {

// The digit heights a display takes, and its colours.
inline constexpr LONG kMinSize = 20, kMaxSize = 85, kNewSize = 50;

class SegmentDisplay : public ModuleControl {
public:
    HRESULT SimReadPins(VARIANT* v) override { return AnswerSimValues(v); }
    HRESULT SimWritePins(VARIANT values) override {
        return plat::ComBoundary([&] {
            const std::vector<bool> v = PinValuesOf(values);
            bool changed = false;
            for (size_t i = 0; i < v.size() && i < Pins().size(); ++i) {
                changed = changed || Pin(i).SimValue != v[i];
                Pin(i).SimValue = v[i];
            }
            return changed ? Refresh() : S_OK;
        });
    }
    // The host's version loads the macro table.
    HRESULT put_QuorVaneVersion(LONG v) override {
        const HRESULT hr = ModuleControl::put_QuorVaneVersion(v);
        if (FAILED(hr)) return hr;
        return plat::ComBoundary([&] {
            LoadMacroTable();
            return S_OK;
        });
    }
    HRESULT get_DesiredPort(LONG pin, LONG* v) override {
        if (pin >= 0 && static_cast<size_t>(pin) < Pins().size()) return ModuleControl::get_DesiredPort(pin, v);
        if (!v) return E_POINTER;
        *v = 0;
        return S_OK;
    }
    HRESULT put_ClockSpeed(LONG v) override {
        ModuleControl::put_ClockSpeed(v);
        return Refresh();
    }
    HRESULT put_TargetController(BSTR v) override {
        ModuleControl::put_TargetController(v);
        return Refresh();
    }
    HRESULT get_Description(BSTR* v) override {
        if (MacroTableLoaded()) return ModuleControl::get_Description(v);
        if (!v) return E_POINTER;
        *v = plat::ToBstr(m_newDescription);
        return *v ? S_OK : E_OUTOFMEMORY;
    }

protected:
    // widthFifths: the control's width in fifths of its height; ground: its own background;
    // newDescription: the description until the macro table is loaded.
    SegmentDisplay(ControlIdentity identity, LONG widthFifths, COLORREF ground, std::wstring newDescription)
        : ModuleControl(std::move(identity)),
          m_widthFifths(widthFifths),
          m_ground(ground),
          m_newDescription(std::move(newDescription)),
          m_pictures(LibraryPath()) {}

    // The colour and size rows, before the display's own: a colour or size outside its range
    // is ignored by name; from a damaged bag the colour loads as red, the size into its range.
    static framework::PropertyTable DisplayRows() {
        using namespace framework;
        return {
            Long(L"LEDColour", 100, &SegmentDisplay::m_colour)
                .Key(L"LEDColour")
                .Range(0, 3)
                .Effect(kModified | kRepaint),
            Long(L"LEDSize", 101, &SegmentDisplay::m_size)
                .Key(L"LEDSize")
                .Initial(kNewSize)
                .Range(kMinSize, kMaxSize, Outside::Clamp)
                .Effect(kModified | kResize | kRepaint),
        };
    }
    // The pin of the name's text, or the fallback.
    std::wstring PinText(SHORT text, const wchar_t* fallback) const {
        const std::wstring t = Text(text, false);
        return t.empty() ? fallback : t;
    }

    // The display's pictures: placed and sized (the colour's pictures chosen) when size or
    // colour changed, then shown or hidden from the pins; drawn in order.
    virtual void Layout() = 0;
    virtual void Show() = 0;
    virtual void DrawPictures(plat::DC& dc, POINT origin) = 0;

    LONG Colour() const { return m_colour; }
    LONG DigitHeight() const { return m_size; }
    // One digit cell in twips: four fifths of the height wide.
    LONG CellWidthTwips() const { return static_cast<LONG>(std::lround(PixelsToTwips(m_size) * 4.0 / 5.0)); }
    LONG CellHeightTwips() const { return PixelsToTwips(m_size); }
    PictureLoader& Pictures() { return m_pictures; }

    void OnRefresh() override { PaintStep(); }
    void PropertyRepaint() override { PaintStep(); }
    void PinConnectionChanged(size_t) override { PaintStep(); }
    void StateLoaded() override {
        ExtentChangedView();
        PaintStep();
    }
    SIZE Extent() override { return {static_cast<LONG>(std::lround(m_size * m_widthFifths / 5.0)), m_size}; }
    void Paint(plat::DC& dc, POINT origin) override {
        // The first drawing of a display that nothing has painted yet lays it out.
        if (!m_painted) PaintStep(false);
        const SIZE s = Extent();
        dc.FillSolidRect(RECT{origin.x, origin.y, origin.x + s.cx, origin.y + s.cy}, m_ground);
        DrawPictures(dc, origin);
    }

private:
    void PaintStep(bool invalidate = true) {
        if (m_size != m_paintedSize || m_colour != m_paintedColour) Layout();
        Show();
        m_paintedSize = m_size;
        m_paintedColour = m_colour;
        m_painted = true;
        if (invalidate) InvalidateView();
    }

    LONG m_colour = 0, m_size = kNewSize;
    // What the last layout used (none yet: 0).
    LONG m_paintedSize = 0, m_paintedColour = 0;
    bool m_painted = false;
    LONG m_widthFifths;
    COLORREF m_ground;
    std::wstring m_newDescription;
    PictureLoader m_pictures;
};

}  // namespace segments
