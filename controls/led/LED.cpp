// The LED control: one LED on one output pin, lit from the pin the simulated program drives
// or from its LED_ON and LED_OFF macros, in one of four colours and four shapes or as two
// pictures of the user's own.
#include <algorithm>
#include <array>

#include "controls/framework/ComponentControl.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlServer.h"
#include "controls/framework/ImageElement.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/lamps/LampPictures.h"
#include "controls/led/LedModule.h"
#include "controls/led/LedTexts.h"
#include "platform/com/ComError.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"

namespace {

plat::ModuleLockCount g_locks;

std::wstring ThisLibraryPath() {
    return plat::ModulePathOf(reinterpret_cast<const void*>(&ThisLibraryPath));
}

constexpr int kCustomOff = 16, kCustomOn = 17, kElements = 18;

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"LED";
    id.clsid = led::kClsidLED;
    id.multipleAllowed = true;
    id.versionMajor = led::kVersionMajor;
    id.versionMinor = led::kVersionMinor;
    id.descriptionResource = 56;
    id.macroDisplayResources = {64, 63};
    id.parameterDisplayResources = {0};
    id.customImageSlots = 2;  // 0 the OFF picture, 1 the ON picture
    id.propertyPages = {led::kClsidPpgLED};
    id.reportsUnloadedMacroTable = true;
    id.loadsMacrosOnVersion = true;
    id.refreshesOnStart = false;
    id.desiredPortOutsideIsZero = true;
    id.unnumberedPinKeys = true;
    return id;
}

LONG ReadLong(IPropertyBag* bag, const wchar_t* name, LONG fallback) {
    plat::ComVariant v = plat::ComVariant::Long(0);
    plat::ComBstr key(name);
    return SUCCEEDED(bag->Read(key.Get(), &v, nullptr)) ? v.lVal : fallback;
}

bool ReadFlag(IPropertyBag* bag, const wchar_t* name, bool fallback) {
    plat::ComVariant v = plat::ComVariant::Bool(false);
    plat::ComBstr key(name);
    return SUCCEEDED(bag->Read(key.Get(), &v, nullptr)) ? v.boolVal != 0 : fallback;
}

void Write(IPropertyBag* bag, const wchar_t* name, plat::ComVariant value) {
    plat::ComBstr key(name);
    plat::ComCheck(bag->Write(key.Get(), &value));
}

class LED final : public ComponentControl {
public:
    LED() : ComponentControl(g_locks, ThisLibraryPath(), Identity(), led::StringTable) {
        for (int c = 0; c < lamps::kColourCount; ++c) {
            LoadBuiltIn(2 * c, lamps::RoundLampFile(c));
            LoadBuiltIn(8 + 2 * c, lamps::SquareLampFile(c));
        }
        AddProperties();
        Initialise();
    }

    HRESULT get_PinCount(LONG* v) override {
        if (!v) return E_POINTER;
        *v = 1;
        return S_OK;
    }
    HRESULT SimReadPins(VARIANT* v) override { return AnswerSimValues(v); }
    HRESULT SimWritePins(VARIANT values) override {
        return plat::ComBoundary([&] {
            const std::vector<bool> v = PinValuesOf(values);
            if (v.empty() || v[0] == Pin(0).SimValue) return S_OK;
            Pin(0).SimValue = v[0];
            return Refresh();
        });
    }

protected:
    void NewInstance() override {
        m_colour = m_shape = 0;
        m_sizeX = m_sizeY = 24;
        m_polarity = 1;
        m_keepSize = false;
        SetCustomImagePath(0, L"");
        SetCustomImagePath(1, L"");
        std::wstring name = Text(56, false);
        if (name.empty()) name = L"LED";
        setupAPin(0, name, 0, true, -1, 0, true, 1, false);
        RaiseRedraw();
    }

    void SaveProperties(IPropertyBag* bag) override {
        Write(bag, L"LEDColour", plat::ComVariant::Long(m_colour));
        Write(bag, L"LEDShape", plat::ComVariant::Long(m_shape));
        Write(bag, L"LEDSizeX", plat::ComVariant::Long(m_sizeX));
        Write(bag, L"LEDSizeY", plat::ComVariant::Long(m_sizeY));
        Write(bag, L"LEDPolarity", plat::ComVariant::Long(m_polarity));
        Write(bag, L"CstmKeepSize", plat::ComVariant::Bool(m_keepSize));
    }

    void LoadProperties(IPropertyBag* bag) override {
        // Colours and shapes the control never writes (a damaged file) load as the defaults.
        m_colour = ReadLong(bag, L"LEDColour", 0);
        if (m_colour < 0 || m_colour > 3) m_colour = 0;
        m_shape = ReadLong(bag, L"LEDShape", 0);
        if (m_shape < 0 || m_shape > 4) m_shape = 0;
        m_sizeX = std::clamp<LONG>(ReadLong(bag, L"LEDSizeX", 24), 10, 40);
        m_sizeY = std::clamp<LONG>(ReadLong(bag, L"LEDSizeY", 24), 10, 40);
        m_polarity = ReadLong(bag, L"LEDPolarity", 1);
        m_keepSize = ReadFlag(bag, L"CstmKeepSize", false);
        if (m_shape == 0 || m_shape == 2) m_sizeY = m_sizeX;
    }

    void StateLoaded() override {
        ResizeStep();
        PaintStep();
    }

    PlaceholderTable Placeholders() override {
        const QVPin& pin = Pins().at(0);
        const auto bits = static_cast<std::int16_t>(Code().GetPortBits());
        const bool connected = pin.Port != -1 && pin.Bit != -1;
        const std::wstring bit =
            connected ? std::to_wstring(Wide().GetWidePortPin(static_cast<std::int16_t>(pin.Bit), pin.Port, bits))
                      : L"0";
        const std::wstring polarity = connected ? std::to_wstring(m_polarity) : L"0";
        if (!Code().IsIndustrialTarget()) {
            const std::wstring port =
                pin.Port == -1 ? L"0"
                               : std::wstring(1, static_cast<wchar_t>(L'a' + Wide().GetWidePortVal(pin.Port, bits)));
            return {{L"%a", L"LED_" + InstanceText() + L"_"}, {L"%b", port}, {L"%c", bit}, {L"%d", polarity}};
        }
        std::wstring module, wide;
        if (pin.Port < 0) {
            module = L"LED\r\n#error \"Error: Module must be defined\"\r\n";
        } else {
            const std::int32_t w = Wide().GetWidePortVal(pin.Port, bits);
            module = std::to_wstring(w - (w / 256) * 256);
            wide = std::to_wstring(w / 256);
        }
        return {{L"%a", module}, {L"%b", wide}, {L"%c", bit}, {L"%d", polarity}};
    }

    HRESULT OnMacroCall(MacroCall& call) override {
        if (!MacroTableLoaded()) {
            ControlMessageBox(L"Error: <MacroArray> has not been initialised");
            ControlMessageBox(L"Error in <SimMacroCall>");
            return S_OK;
        }
        if (call.macro < 0 || call.macro > 1 || static_cast<size_t>(call.macro) >= Macros().size()) {
            ControlMessageBox(L"Error in <SimMacroCall>");
            return S_OK;
        }
        // Every polarity but 0 is active high, as the lit rule reads it.
        const bool high = m_polarity != 0;
        Pin(0).SimValue = call.macro == 0 ? high : !high;
        call.cycles = 28 + 17;
        call.SetAffected({0});
        RaiseRedraw();
        return S_OK;
    }

    void OnRefresh() override {
        ResizeStep();
        PaintStep();
    }

    void PinConnectionChanged(size_t) override { PaintStep(); }

    void CustomImageChanged(int slot) override {
        m_paintedPath[static_cast<size_t>(slot)].clear();
        m_pathsPainted[static_cast<size_t>(slot)] = false;
        PaintStep();
    }

    SIZE Extent() override {
        if (m_shape == 4 && m_keepSize) {
            const ImageElement &off = m_elements[kCustomOff], &on = m_elements[kCustomOn];
            const LONG ow = TwipsToPixels(off.Width()), oh = TwipsToPixels(off.Height());
            const LONG nw = TwipsToPixels(on.Width()), nh = TwipsToPixels(on.Height());
            if (ow < 1 || oh < 1 || nw < 1 || nh < 1) return {20, 20};
            return {std::max(ow, nw), std::max(oh, nh)};
        }
        return {m_sizeX, m_sizeY};
    }

    void Paint(plat::DC& dc, POINT origin) override {
        // The first drawing of a control that nothing has painted yet lays it out.
        if (!m_painted) PaintStep(false);
        for (const ImageElement& e : m_elements) e.Draw(dc, origin);
    }

private:
    // The pair of a built-in picture: the OFF element darkened, the ON element as drawn.
    void LoadBuiltIn(int off, const std::string& file) {
        const std::wstring path = lamps::PicturePath(LibraryPath(), file);
        m_elements[static_cast<size_t>(off)].LoadFile(path);
        m_elements[static_cast<size_t>(off)].SetLightness(-50);
        m_elements[static_cast<size_t>(off + 1)].LoadFile(path);
    }

    void AddProperties() {
        plat::DispatchMap& map = DispatchTable();
        vb::AddLongProperty(
            map, L"LEDColour", 100, [this] { return m_colour; },
            [this](std::int32_t v) {
                if (v < 0 || v > 3) return;
                m_colour = v;
                MarkDirty();
                PaintStep();
            });
        vb::AddLongProperty(
            map, L"LEDShape", 101, [this] { return m_shape; },
            [this](std::int32_t v) {
                if (v < 0 || v > 4) return;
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
            map, L"LEDSize", 102, [this] { return m_sizeX; }, size(m_sizeX));
        vb::AddLongProperty(
            map, L"LEDSizeX", 103, [this] { return m_sizeX; }, size(m_sizeX));
        vb::AddLongProperty(
            map, L"LEDSizeY", 104, [this] { return m_sizeY; }, size(m_sizeY));
        vb::AddLongProperty(
            map, L"LEDPolarity", 105, [this] { return m_polarity; },
            [this](std::int32_t v) {
                m_polarity = v;
                MarkDirty();
            });
        vb::AddBooleanProperty(
            map, L"CstmKeepSize", 106, [this] { return m_keepSize; },
            [this](bool v) {
                const bool changed = v != m_keepSize;
                m_keepSize = v;
                MarkDirty();
                if (changed) {
                    PaintStep();
                    ResizeStep();
                }
                PaintStep();
            });
        vb::AddStringProperty(
            map, L"CstmImgPathOff", 107, [this] { return CustomImagePath(0); },
            [this](const std::wstring& v) {
                SetCustomImagePath(0, v);
                MarkDirty();
            });
        vb::AddStringProperty(
            map, L"CstmImgPathOn", 108, [this] { return CustomImagePath(1); },
            [this](const std::wstring& v) {
                SetCustomImagePath(1, v);
                MarkDirty();
            });
        vb::AddLongProperty(
            map, L"ClockSpeed", 109, [this] { return ClockSpeedValue(); }, [](std::int32_t) {});
        vb::AddStringProperty(
            map, L"VERSION_STRING", 110, [this] { return m_version; },
            [this](const std::wstring& v) { m_version = v; });
    }

    bool Lit() const {
        if (!Simulating() && !HasSimulated()) return false;
        return Pins().at(0).SimValue != (m_polarity == 0);
    }

    // Loads a custom picture when its path or the keep-size choice changed since it was last
    // painted; a file that does not load is told once per change.
    void PaintCustom(int slot) {
        const size_t s = static_cast<size_t>(slot);
        const std::wstring& path = CustomImagePath(slot);
        if (m_pathsPainted[s] && path == m_paintedPath[s] && m_keepSize == m_paintedKeepSize) return;
        ImageElement& e = m_elements[static_cast<size_t>(kCustomOff + slot)];
        e.SetOwnSize(m_keepSize);
        if (path.empty()) {
            e.Clear();
        } else if (!e.LoadFile(path)) {
            ControlMessageBox(
                std::wstring(slot == 0 ? L"Custom image 1 file error : " : L"Custom image 2 file error : ") + path);
        }
    }

    void PaintStep(bool invalidate = true) {
        const int off = m_shape == 4 ? kCustomOff : 2 * m_colour + (m_shape == 2 || m_shape == 3 ? 8 : 0);
        const int on = off + 1;
        const bool changed = CustomImagePath(1) != m_paintedPath[1] || CustomImagePath(0) != m_paintedPath[0] ||
                             m_sizeX != m_paintedSizeX || m_shape != m_paintedShape || m_colour != m_paintedColour ||
                             m_sizeY != m_paintedSizeY || m_polarity != m_paintedPolarity ||
                             m_keepSize != m_paintedKeepSize || !m_painted;
        PaintCustom(0);
        PaintCustom(1);
        if (changed) {
            for (ImageElement& e : m_elements) {
                e.SetVisible(false);
                e.Move(0, 0);
            }
            for (int i : {off, on})
                m_elements[static_cast<size_t>(i)].SetSize(PixelsToTwips(m_sizeX), PixelsToTwips(m_sizeY));
        }
        const bool lit = Lit();
        m_elements[static_cast<size_t>(on)].SetVisible(lit);
        m_elements[static_cast<size_t>(off)].SetVisible(!lit);
        m_paintedShape = m_shape;
        m_paintedColour = m_colour;
        m_paintedSizeX = m_sizeX;
        m_paintedSizeY = m_sizeY;
        m_paintedPath = {CustomImagePath(0), CustomImagePath(1)};
        m_pathsPainted = {true, true};
        m_paintedKeepSize = m_keepSize;
        m_paintedPolarity = m_polarity;
        m_painted = true;
        if (invalidate) InvalidateView();
    }

    void ResizeStep() { ExtentChangedView(); }

    LONG m_colour = 0, m_shape = 0, m_sizeX = 24, m_sizeY = 24, m_polarity = 1;
    bool m_keepSize = false;
    std::wstring m_version = L"v" + std::to_wstring(led::kVersionMajor) + L"." + std::to_wstring(led::kVersionMinor);
    std::array<ImageElement, kElements> m_elements;
    // What the last paint step used.
    LONG m_paintedShape = 0, m_paintedColour = 0, m_paintedSizeX = 0, m_paintedSizeY = 0, m_paintedPolarity = 0;
    std::array<std::wstring, 2> m_paintedPath;
    std::array<bool, 2> m_pathsPainted{};
    bool m_paintedKeepSize = false, m_painted = false;
};

plat::ClassFactory<LED> g_factory(g_locks);

}  // namespace

plat::ModuleLockCount& led::ModuleLocks() {
    return g_locks;
}

QV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (clsid == led::kClsidLED) return g_factory.QueryInterface(riid, ppv);
    if (clsid == led::kClsidPpgLED) return led::GetPageClassObject(riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

QV_COM_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.CanUnloadNow();
}

QV_COM_EXPORT HRESULT DllRegisterServer() {
    return framework::RegisterControlServer(ThisLibraryPath(), {led::kClsidLED, L"LED"}, L"QV5_AVR_LED.LED",
                                            {{led::kClsidPpgLED, L"ppgLED"}});
}

QV_COM_EXPORT HRESULT DllUnregisterServer() {
    return framework::UnregisterControlServer(led::kClsidLED, {led::kClsidPpgLED});
}
