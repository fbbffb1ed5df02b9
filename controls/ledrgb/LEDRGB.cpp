// The RGB LED control: one three-colour LED whose pins and macros come from its code file;
// the simulated macros switch it on and off and set its colour, drawn as a filled circle or
// square under a black frame.
#include <algorithm>

#include "controls/framework/ComponentControl.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlServer.h"
#include "controls/framework/ImageElement.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/lamps/LampPictures.h"
#include "controls/ledrgb/LedRgbModule.h"
#include "controls/ledrgb/LedRgbTexts.h"
#include "platform/com/ComError.h"
#include "platform/com/ComServer.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/registry/Registry.h"

namespace {

plat::ModuleLockCount g_locks;

std::wstring ThisLibraryPath() {
    return plat::ModulePathOf(reinterpret_cast<const void*>(&ThisLibraryPath));
}

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"LED";
    id.clsid = ledrgb::kClsidLEDRGB;
    id.multipleAllowed = true;
    id.versionMajor = ledrgb::kVersionMajor;
    id.versionMinor = ledrgb::kVersionMinor;
    id.propertyPages = {ledrgb::kClsidRGBppg};
    id.reportsUnloadedMacroTable = true;
    id.loadsMacrosOnVersion = true;
    id.refreshesOnStart = false;
    id.desiredPortOutsideIsZero = true;
    return id;
}

LONG ReadLong(IPropertyBag* bag, const wchar_t* name, LONG fallback) {
    plat::ComVariant v = plat::ComVariant::Long(0);
    plat::ComBstr key(name);
    return SUCCEEDED(bag->Read(key.Get(), &v, nullptr)) ? v.lVal : fallback;
}

void Write(IPropertyBag* bag, const wchar_t* name, plat::ComVariant value) {
    plat::ComBstr key(name);
    plat::ComCheck(bag->Write(key.Get(), &value));
}

class LEDRGB final : public ComponentControl {
public:
    LEDRGB() : ComponentControl(g_locks, ThisLibraryPath(), Identity(), ledrgb::StringTable) {
        m_frame.LoadFile(lamps::PicturePath(LibraryPath(), lamps::kRoundFrameFile));
        m_frameSquare.LoadFile(lamps::PicturePath(LibraryPath(), lamps::kSquareFrameFile));
        AddProperties();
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
        if (m_pinCount <= 0) return v ? S_OK : E_POINTER;
        return AnswerSimValues(v);
    }
    HRESULT SimWritePins(VARIANT values) override {
        // The picture never depends on the pins: their values are only kept.
        const std::vector<bool> v = PinValuesOf(values);
        for (size_t i = 0; i < static_cast<size_t>(std::max<LONG>(m_pinCount, 0)) && i < v.size(); ++i)
            Pin(i).SimValue = v[i];
        return S_OK;
    }
    HRESULT put_WriteCustomImages(LONG, BSTR) override { return S_OK; }

    bool IsOn() const { return m_on; }

protected:
    void NewInstance() override {
        m_shape = 0;
        m_sizeX = m_sizeY = 24;
        m_polarity = 1;
        m_colour = 255;
        m_on = false;
        const LONG n = CodeFileNumber(Code().GetIniKeyValue(L"Pins", L"Count", L"0"));
        m_pinCount = n;
        if (n > 0) {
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
            setupAPin(0, L"XX", 0, false, -1, 0, false, 2, false);
        }
        RaiseRedraw();
    }

    void SaveProperties(IPropertyBag* bag) override {
        Write(bag, L"LEDShape", plat::ComVariant::Long(m_shape));
        Write(bag, L"LEDSizeX", plat::ComVariant::Long(m_sizeX));
        Write(bag, L"LEDSizeY", plat::ComVariant::Long(m_sizeY));
        Write(bag, L"LEDPolarity", plat::ComVariant::Long(m_polarity));
    }

    void LoadProperties(IPropertyBag* bag) override {
        // A shape the control never writes (a damaged file) loads as the circle it is drawn
        // as, so that the page can show it.
        m_shape = ReadLong(bag, L"LEDShape", 0);
        if (m_shape < 0 || m_shape > 3) m_shape = 0;
        m_sizeX = std::clamp<LONG>(ReadLong(bag, L"LEDSizeX", 24), 10, 40);
        m_sizeY = std::clamp<LONG>(ReadLong(bag, L"LEDSizeY", 24), 10, 40);
        if (m_shape == 0 || m_shape == 2) m_sizeY = m_sizeX;
        m_polarity = ReadLong(bag, L"LEDPolarity", 1);
    }

    void StateLoaded() override {
        ResizeStep();
        PaintStep();
    }

    PlaceholderTable Placeholders() override {
        if (Pins().size() < 3) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
        const auto bits = static_cast<std::int16_t>(Code().GetPortBits());
        auto letter = [&](size_t i) {
            const LONG port = Pins()[i].Port;
            return port == -1 ? std::wstring(L"0")
                              : std::wstring(1, static_cast<wchar_t>(L'a' + Wide().GetWidePortVal(port, bits)));
        };
        auto bit = [&](size_t i) {
            return std::to_wstring(
                Wide().GetWidePortPin(static_cast<std::int16_t>(Pins()[i].Bit), Pins()[i].Port, bits));
        };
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
        if (!MacroTableLoaded()) {
            ControlMessageBox(L"Error: <MacroArray> has not been initialised");
            ControlMessageBox(L"Error in <SimMacroCall>");
            return S_OK;
        }
        if (call.macro < 0 || static_cast<size_t>(call.macro) >= Macros().size() || call.macro > 3) {
            ControlMessageBox(L"Error in <SimMacroCall>");
            return S_OK;
        }
        if (call.macro == 0) {
            m_on = true;
        } else if (call.macro == 1) {
            m_on = false;
        } else if (call.macro == 2) {
            MacroArgumentReader args(call.arguments);
            const LONG r = static_cast<LONG>(args.Read(1).integer), g = static_cast<LONG>(args.Read(1).integer),
                       b = static_cast<LONG>(args.Read(1).integer);
            m_colour = ledrgb::ColourOf(r, g, b);
        }
        call.cycles = 45;
        call.SetAffected({0, 0, 0});
        RaiseRedraw();
        return S_OK;
    }

    void OnRefresh() override {
        ResizeStep();
        PaintStep();
    }

    void PinConnectionChanged(size_t) override { InvalidateView(); }

    SIZE Extent() override { return {m_sizeX, m_sizeY}; }

    void Paint(plat::DC& dc, POINT origin) override {
        // The first drawing of a control that nothing has painted yet lays it out.
        if (!m_painted) PaintStep(false);
        const bool square = m_shape == 2 || m_shape == 3;
        const SIZE s = square ? m_squareSize : m_roundSize;
        const COLORREF fill = m_on ? static_cast<COLORREF>(m_colour) : 0;
        plat::Brush brush = plat::Brush::Solid(fill);
        plat::Pen pen(plat::PS_NULL, 0, fill);
        const plat::Brush* oldBrush = dc.SelectObject(&brush);
        const plat::Pen* oldPen = dc.SelectObject(&pen);
        if (square)
            dc.FillSolidRect(RECT{origin.x, origin.y, origin.x + s.cx, origin.y + s.cy}, fill);
        else
            dc.Ellipse(origin.x, origin.y, origin.x + s.cx + 1, origin.y + s.cy + 1);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        (square ? m_frameSquare : m_frame).Draw(dc, origin);
    }

private:
    void AddProperties() {
        plat::DispatchMap& map = DispatchTable();
        vb::AddLongProperty(
            map, L"LEDShape", 100, [this] { return m_shape; },
            [this](std::int32_t v) {
                if (v < 0 || v > 3) return;
                const bool changed = v != m_shape;
                m_shape = v;
                MarkDirty();
                if (changed) ResizeStep();
                PaintStep();
            });
        auto size = [this](LONG& field) {
            return [this, &field](std::int32_t v) {
                if (v < 10 || v > 40) return;
                const bool changed = v != field;
                field = v;
                MarkDirty();
                if (changed) ResizeStep();
                PaintStep();
            };
        };
        vb::AddLongProperty(
            map, L"LEDSizeX", 101, [this] { return m_sizeX; }, size(m_sizeX));
        vb::AddLongProperty(
            map, L"LEDSizeY", 102, [this] { return m_sizeY; }, size(m_sizeY));
        vb::AddLongProperty(
            map, L"LEDPolarity", 103, [this] { return m_polarity; },
            [this](std::int32_t v) {
                m_polarity = v;
                MarkDirty();
            });
    }

    void PaintStep(bool invalidate = true) {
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
        if (invalidate) InvalidateView();
    }

    void ResizeStep() { ExtentChangedView(); }

    LONG m_shape = 0, m_sizeX = 24, m_sizeY = 24, m_polarity = 1, m_colour = 255, m_pinCount = 0;
    bool m_on = false, m_painted = false;
    LONG m_paintedShape = 0, m_paintedSizeX = 0, m_paintedSizeY = 0, m_paintedPolarity = 0;
    SIZE m_roundSize{0, 0}, m_squareSize{0, 0};
    ImageElement m_frame, m_frameSquare;
};

plat::ClassFactory<LEDRGB> g_factory(g_locks);

}  // namespace

plat::ModuleLockCount& ledrgb::ModuleLocks() {
    return g_locks;
}

QV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (clsid == ledrgb::kClsidLEDRGB) return g_factory.QueryInterface(riid, ppv);
    if (clsid == ledrgb::kClsidRGBppg) return ledrgb::GetPageClassObject(riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

QV_COM_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.CanUnloadNow();
}

QV_COM_EXPORT HRESULT DllRegisterServer() {
    return framework::RegisterControlServer(ThisLibraryPath(), {ledrgb::kClsidLEDRGB, L"LEDRGB"},
                                            L"QV5_AVR_LEDRGB.LEDRGB", {{ledrgb::kClsidRGBppg, L"RGBppg"}});
}

QV_COM_EXPORT HRESULT DllUnregisterServer() {
    return framework::UnregisterControlServer(ledrgb::kClsidLEDRGB, {ledrgb::kClsidRGBppg});
}
