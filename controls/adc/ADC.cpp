// The analogue-input control ADC: a potentiometer on one analogue input, drawn as a knob
// or a slider whose value (0 to 100) is the input the simulation feeds to the converter.
#include <algorithm>
#include <map>
#include <memory>

#include "controls/adc/AdcGeometry.h"
#include "controls/adc/AdcModule.h"
#include "controls/adc/AdcPictures.h"
#include "controls/adc/AdcTexts.h"
#include "controls/framework/ComponentControl.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlServer.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/com/ComServer.h"
#include "platform/gfx/CairoDC.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"

namespace {

plat::ModuleLockCount g_locks;

std::wstring ThisLibraryPath() {
    return plat::ModulePathOf(reinterpret_cast<const void*>(&ThisLibraryPath));
}

// The control's own background and text colours (the system's highlight colours).
constexpr COLORREF kHighlight = 0xD77800;
constexpr COLORREF kHighlightText = 0xFFFFFF;

// Custom slot s replaces picture kSlotPicture[s].
constexpr int kSlotPicture[4] = {2, 6, 10, 14};

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"ADC";
    id.clsid = adc::kClsidADC;
    id.multipleAllowed = true;
    id.analogue = true;
    id.exclusiveInterrupts = false;
    id.keyElements = 2;
    id.versionMajor = adc::kVersionMajor;
    id.versionMinor = adc::kVersionMinor;
    id.descriptionResource = 5;
    id.macroDisplayResources = {103, 89, 90, 92, 91};
    id.parameterDisplayResources.assign(20, 0);
    id.customImageSlots = 4;
    id.propertyPages = {adc::kClsidPpgADC};
    return id;
}

// A 16-bit value of the bag, or the fallback when it is missing, no number or beyond an
// Integer.
std::int16_t ReadInteger(IPropertyBag* bag, const wchar_t* name, std::int16_t fallback) {
    plat::ComVariant v = plat::ComVariant::Long(0);
    plat::ComBstr key(name);
    if (FAILED(bag->Read(key.Get(), &v, nullptr)) || v.lVal < -32768 || v.lVal > 32767) return fallback;
    return static_cast<std::int16_t>(v.lVal);
}

bool ReadBoolean(IPropertyBag* bag, const wchar_t* name, bool fallback) {
    plat::ComVariant v = plat::ComVariant::Bool(false);
    plat::ComBstr key(name);
    return SUCCEEDED(bag->Read(key.Get(), &v, nullptr)) ? v.boolVal != 0 : fallback;
}

std::wstring ReadString(IPropertyBag* bag, const wchar_t* name) {
    plat::ComVariant v = plat::ComVariant::String(L"");
    plat::ComBstr key(name);
    return SUCCEEDED(bag->Read(key.Get(), &v, nullptr)) ? plat::FromBstr(v.bstrVal) : std::wstring();
}

void Write(IPropertyBag* bag, const wchar_t* name, plat::ComVariant value) {
    plat::ComBstr key(name);
    plat::ComCheck(bag->Write(key.Get(), &value));
}

class ADC final : public ComponentControl {
public:
    ADC() : ComponentControl(g_locks, ThisLibraryPath(), Identity(), adc::StringTable) {
        AddProperties();
        Initialise();
    }

protected:
    void NewInstance() override {
        m_type = m_scaleColour = m_controlColour = 0;
        m_sizeX = m_sizeY = 50;
        m_slideX = m_slideY = 20;
        m_convSpeed = 3;
        m_acqTime = 40;
        m_vrefOpt = 0;
        m_vrefVolts = 500;
        m_showVal = m_fixedRatio = m_showLabel = false;
        m_label.clear();
        m_labelDisplay.clear();
        m_value = 0;
        std::wstring pinName = Text(8);
        if (pinName.empty()) pinName = L"Analog in";
        setupAPin(0, pinName, 0, false, -1, 0, false, 2, false);
    }

    void SaveProperties(IPropertyBag* bag) override {
        Write(bag, L"ADCType", plat::ComVariant::Long(m_type));
        Write(bag, L"ScaleColour", plat::ComVariant::Long(m_scaleColour));
        Write(bag, L"ControlColour", plat::ComVariant::Long(m_controlColour));
        Write(bag, L"ADCSizeX", plat::ComVariant::Long(m_sizeX));
        Write(bag, L"ADCSizeY", plat::ComVariant::Long(m_sizeY));
        Write(bag, L"SlideSizeX", plat::ComVariant::Long(m_slideX));
        Write(bag, L"SlideSizeY", plat::ComVariant::Long(m_slideY));
        Write(bag, L"ConvSpeed", plat::ComVariant::Long(m_convSpeed));
        Write(bag, L"AcqTime", plat::ComVariant::Long(m_acqTime));
        Write(bag, L"VRefOpt", plat::ComVariant::Long(m_vrefOpt));
        Write(bag, L"VRefVolts", plat::ComVariant::Long(m_vrefVolts));
        Write(bag, L"ShowVal", plat::ComVariant::Bool(m_showVal));
        Write(bag, L"KnobName", plat::ComVariant::String(m_label));
        Write(bag, L"FixedRatio", plat::ComVariant::Bool(m_fixedRatio));
    }

    void LoadProperties(IPropertyBag* bag) override {
        m_type = ReadInteger(bag, L"ADCType", 0);
        m_scaleColour = ReadInteger(bag, L"ScaleColour", 0);
        m_controlColour = ReadInteger(bag, L"ControlColour", 0);
        m_sizeX = ReadInteger(bag, L"ADCSizeX", 50);
        m_sizeY = ReadInteger(bag, L"ADCSizeY", 50);
        m_slideX = ReadInteger(bag, L"SlideSizeX", 20);
        m_slideY = ReadInteger(bag, L"SlideSizeY", 20);
        m_convSpeed = ReadInteger(bag, L"ConvSpeed", 3);
        m_acqTime = ReadInteger(bag, L"AcqTime", 40);
        m_vrefOpt = ReadInteger(bag, L"VRefOpt", 0);
        m_vrefVolts = ReadInteger(bag, L"VRefVolts", 500);
        m_showVal = ReadBoolean(bag, L"ShowVal", false);
        m_label = ReadString(bag, L"KnobName");
        m_fixedRatio = ReadBoolean(bag, L"FixedRatio", false);
    }

    void StateLoaded() override {
        m_labelDisplay = Lang().UnicodeConvert(m_label);
        m_showLabel = !m_label.empty();
        Resize();
    }

    PlaceholderTable Placeholders() override {
        const QVPin& pin = Pins().at(0);
        const bool industrial = Code().IsIndustrialTarget();
        std::wstring channel;
        if (pin.Port == -1)
            channel = L"0\r\n#error \"Error: ADC pin not connected\"\r\n";
        else
            channel = std::to_wstring(industrial ? pin.Bit : pin.Port);
        std::wstring moduleHigh = L"dummy", moduleLow = L"dummy";
        if (industrial) {
            if (pin.Port < 0) {
                moduleHigh = L"dummy\r\n#error \"Error: Module must be defined for ADC\"\r\n";
            } else {
                const std::int32_t w = Wide().GetWidePortVal(pin.Port, static_cast<std::int16_t>(Code().GetPortBits()));
                moduleHigh = std::to_wstring(w / 256);
                moduleLow = std::to_wstring(w - 256 * (w / 256));
            }
        }
        return {{L"%a", L"ADC_" + InstanceText()},
                {L"%b", channel},
                {L"%c", std::to_wstring(m_acqTime)},
                {L"%d", std::to_wstring(m_convSpeed)},
                {L"%e", std::to_wstring(m_vrefOpt)},
                {L"%f", std::to_wstring(m_vrefVolts)},
                {L"%x", moduleHigh},
                {L"%y", moduleLow}};
    }

    HRESULT OnSimMacroCall(LONG macro, const std::vector<BYTE>&, LONG& result) override {
        const double v = Pins().at(0).AnalogueSim;
        if (macro == 1) {
            result = adc::ReadAsByte(v, ConverterMask());
        } else if (macro == 2) {
            result = adc::ReadAsInt(v, ConverterBits(), ConverterMask());
        } else if (macro < 5 || macro >= static_cast<LONG>(Macros().size())) {
            ControlMessageBox(L"Error in <SimMacroCall>");
        }
        return S_OK;
    }

    HRESULT OnSimMacroCall2(LONG macro, const std::vector<BYTE>&, plat::ComVariant& result) override {
        const double v = Pins().at(0).AnalogueSim;
        if (macro == 3 && macro < static_cast<LONG>(Macros().size()))
            result = plat::ComVariant::Single(adc::ReadAsVoltage(v, m_vrefVolts));
        else if (macro == 4 && macro < static_cast<LONG>(Macros().size()))
            result = plat::ComVariant::String(adc::ReadAsString(v, m_vrefVolts));
        else
            ControlMessageBox(L"Error in <SimMacroCall2>");
        return S_OK;
    }

    void OnRefresh() override {
        if (Simulating()) Pin(0).AnalogueSim = m_value;
    }

    void OnKeyDown(LONG element) override {
        if (element == 0)
            m_value = std::max(0, m_value - 1);
        else if (element == 1)
            m_value = std::min(100, m_value + 1);
        InvalidateView();
    }

    void CustomImageChanged(int slot) override { m_custom[slot].reset(); }

    SIZE Extent() override {
        const adc::Layout l = adc::ComputeLayout(CurrentSizes());
        return {l.widthPx, l.HeightPx()};
    }

    void Paint(plat::DC& dc, POINT origin) override {
        const adc::Sizes s = CurrentSizes();
        const adc::Layout l = adc::ComputeLayout(s);
        const int width = l.widthPx, height = l.HeightPx();
        dc.FillSolidRect(RECT{origin.x, origin.y, origin.x + width, origin.y + height}, kHighlight);
        const RECT back = BackgroundRect(s, l), fore = ForegroundRect(s, l);
        if (auto picture = Picture(BackgroundPicture())) Blend(dc, picture, back, origin);
        if (auto picture = Picture(ForegroundPicture())) {
            if (s.type == 0) {
                const int angle = (m_value * 3 + 210) % 360;
                if (m_rotatedAngle != angle || m_rotatedFrom != picture) {
                    m_rotated = adc::RotateBitmap(*picture, angle);
                    m_rotatedAngle = angle;
                    m_rotatedFrom = picture;
                }
                Blend(dc, m_rotated, fore, origin);
            } else {
                Blend(dc, picture, fore, origin);
            }
        }
        plat::Font font(FontOf());
        const plat::Font* oldFont = dc.SelectObject(&font);
        const COLORREF oldColour = dc.SetTextColor(kHighlightText);
        const int oldMode = dc.SetBkMode(plat::TRANSPARENT);
        int row = l.texts;
        if (m_showLabel) {
            RECT r{origin.x, origin.y + height - 20 * row, origin.x + width, origin.y + height - 20 * (row - 1)};
            dc.DrawText(m_labelDisplay, r, plat::DT_CENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
            --row;
        }
        if (m_showVal) {
            RECT r{origin.x, origin.y + height - 20, origin.x + width, origin.y + height};
            dc.DrawText(std::to_wstring(m_value), r, plat::DT_CENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
        }
        dc.SetBkMode(oldMode);
        dc.SetTextColor(oldColour);
        dc.SelectObject(oldFont);
    }

    bool Mouse(UINT message, POINT at, LONG buttons) override {
        const bool held = (buttons & QV_MK_LBUTTON) != 0;
        if (message == QV_WM_LBUTTONUP || (message == QV_WM_MOUSEMOVE && !held)) {
            m_dragging = false;
            return false;
        }
        const adc::Sizes s = CurrentSizes();
        const adc::Layout l = adc::ComputeLayout(s);
        if (message == QV_WM_LBUTTONDOWN) {
            m_dragging = Inside(ForegroundRect(s, l), at) || Inside(BackgroundRect(s, l), at);
        } else if (message != QV_WM_MOUSEMOVE) {
            return false;
        }
        if (!m_dragging) return false;
        int value;
        if (s.type == 0) {
            const RECT f = ForegroundRect(s, l);
            const double cx = vb::RoundHalfEven(f.left + (f.right - f.left) / 2.0);
            const double cy = vb::RoundHalfEven(f.top + (f.bottom - f.top) / 2.0);
            value = adc::KnobValueAt(at.x - cx, at.y - cy);
        } else {
            value = adc::SliderValueAt(l, at.y);
            if (value < 0) return false;
        }
        if (value == m_value) return false;
        m_value = value;
        InvalidateView();
        return true;
    }

private:
    void AddProperties() {
        plat::DispatchMap& map = DispatchTable();
        auto resizing = [this](std::int16_t& field) {
            return [this, &field](std::int16_t v) {
                if (v == field) return;
                field = v;
                MarkDirty();
                Resize();
            };
        };
        auto storing = [this](std::int16_t& field) {
            return [this, &field](std::int16_t v) {
                field = v;
                MarkDirty();
            };
        };
        auto integer = [&](const wchar_t* name, DISPID id, std::int16_t& field, bool resize) {
            std::function<void(std::int16_t)> put = resize ? std::function<void(std::int16_t)>(resizing(field))
                                                           : std::function<void(std::int16_t)>(storing(field));
            vb::AddIntegerProperty(
                map, name, id, [&field] { return field; }, put);
        };
        integer(L"ADCType", 100, m_type, true);
        integer(L"ScaleColour", 101, m_scaleColour, false);
        integer(L"ControlColour", 102, m_controlColour, false);
        integer(L"ADCSizeX", 103, m_sizeX, true);
        integer(L"ADCSizeY", 104, m_sizeY, true);
        integer(L"SlideSizeX", 105, m_slideX, true);
        integer(L"SlideSizeY", 106, m_slideY, true);
        integer(L"ConvSpeed", 107, m_convSpeed, false);
        integer(L"AcqTime", 108, m_acqTime, false);
        integer(L"VRefOpt", 109, m_vrefOpt, false);
        integer(L"VRefVolts", 110, m_vrefVolts, false);
        vb::AddBooleanProperty(
            map, L"ShowVal", 111, [this] { return m_showVal; },
            [this](bool v) {
                if (v == m_showVal) return;
                m_showVal = v;
                MarkDirty();
                Resize();
            });
        vb::AddStringProperty(
            map, L"ADCLabel", 112, [this] { return m_label; },
            [this](const std::wstring& v) {
                m_label = v;
                m_labelDisplay = Lang().UnicodeConvert(v);
                MarkDirty();
                InvalidateView();
            });
        vb::AddBooleanProperty(
            map, L"FixedRatio", 113, [this] { return m_fixedRatio; },
            [this](bool v) {
                m_fixedRatio = v;
                MarkDirty();
            });
        vb::AddBooleanProperty(
            map, L"ShowLabel", 114, [this] { return m_showLabel; },
            [this](bool v) {
                const bool changed = v != m_showLabel;
                m_showLabel = v;
                if (changed)
                    Resize();
                else
                    InvalidateView();
            });
        vb::AddIntegerProperty(map, L"ConverterType", 115, [] { return std::int16_t{0}; });
        const wchar_t* paths[4] = {L"PathImgCtrlR", L"PathImgScaleR", L"PathImgCtrlS", L"PathImgScaleS"};
        for (int slot = 0; slot < 4; ++slot) {
            vb::AddStringProperty(
                map, paths[slot], 116 + slot, [this, slot] { return CustomImagePath(slot); },
                [this, slot](const std::wstring& v) {
                    if (v == CustomImagePath(slot)) return;
                    SetCustomImagePath(slot, v);
                    m_custom[slot].reset();
                    MarkDirty();
                    InvalidateView();
                });
        }
    }

    adc::Sizes CurrentSizes() const {
        adc::Sizes s;
        s.type = m_type == 0 ? 0 : 1;
        s.sizeX = std::max<int>(m_sizeX, 0);
        s.sizeY = std::max<int>(m_sizeY, 0);
        s.slideX = std::max<int>(m_slideX, 0);
        s.slideY = std::max<int>(m_slideY, 0);
        s.showValue = m_showVal;
        s.showLabel = m_showLabel;
        return s;
    }

    // Styles outside 0 to 3 (from a damaged file) draw as style 0.
    static int Style(std::int16_t v) { return v >= 0 && v <= 3 ? v : 0; }
    int ForegroundPicture() const { return Style(m_controlColour) + 8 * (m_type == 0 ? 0 : 1); }
    int BackgroundPicture() const { return 8 * (m_type == 0 ? 0 : 1) + Style(m_scaleColour) + 4; }

    RECT ForegroundRect(const adc::Sizes& s, const adc::Layout& l) const {
        if (s.type == 0) return RECT{0, 0, s.sizeX, s.sizeX};
        const int left = (l.widthPx - s.slideX) / 2;
        const int centre = adc::ThumbCentre(l, m_value);
        const int top =
            static_cast<int>(vb::RoundHalfEven((centre - s.slideY * adc::kTwipsPerPixel / 2.0) / adc::kTwipsPerPixel));
        return RECT{left, top, left + s.slideX, top + s.slideY};
    }

    RECT BackgroundRect(const adc::Sizes& s, const adc::Layout& l) const {
        if (s.type == 0) return RECT{0, 0, s.sizeX, s.sizeX};
        const int area = l.HeightPx() - 20 * l.texts;
        const int left = (l.widthPx - s.sizeX) / 2, top = (area - s.sizeY) / 2;
        return RECT{left, top, left + s.sizeX, top + s.sizeY};
    }

    static bool Inside(const RECT& r, POINT p) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    }

    // Picture n: the custom one of its slot when it loads, else the built-in one.
    std::shared_ptr<plat::Bitmap> Picture(int n) {
        for (int slot = 0; slot < 4; ++slot) {
            if (kSlotPicture[slot] != n || CustomImagePath(slot).empty()) continue;
            if (!m_custom[slot]) {
                std::unique_ptr<plat::Bitmap> loaded = plat::Bitmap::LoadFile(plat::ToUtf8(CustomImagePath(slot)));
                if (loaded) m_custom[slot] = std::shared_ptr<plat::Bitmap>(std::move(loaded));
            }
            if (m_custom[slot]) return m_custom[slot];
        }
        auto& builtIn = m_pictures[n];
        if (!builtIn) {
            std::unique_ptr<plat::Bitmap> loaded =
                plat::Bitmap::LoadFile(plat::ToUtf8(adc::PictureFile(LibraryPath(), n)));
            if (!loaded) loaded = adc::DrawPicture(n);
            builtIn = std::shared_ptr<plat::Bitmap>(std::move(loaded));
        }
        return builtIn;
    }

    static void Blend(plat::DC& dc, const std::shared_ptr<plat::Bitmap>& picture, const RECT& r, POINT origin) {
        if (!picture || picture->IsNull() || r.right <= r.left || r.bottom <= r.top) return;
        plat::BitmapDC source(picture);
        plat::BLENDFUNCTION blend;
        blend.AlphaFormat = picture->HasAlpha() ? plat::AC_SRC_ALPHA : 0;
        dc.AlphaBlend(origin.x + r.left, origin.y + r.top, r.right - r.left, r.bottom - r.top, source, 0, 0,
                      picture->Width(), picture->Height(), blend);
    }

    plat::LogFont FontOf() const {
        plat::LogFont lf;
        lf.lfFaceName = LabelFont().name;
        const int points = vb::CInt(vb::Val(LabelFont().size));
        lf.lfHeight = -std::clamp(points, 1, 72) * 96 / 72;
        return lf;
    }

    void Resize() {
        ExtentChangedView();
        InvalidateView();
    }

    std::int16_t m_type = 0, m_scaleColour = 0, m_controlColour = 0, m_sizeX = 50, m_sizeY = 50, m_slideX = 20,
                 m_slideY = 20, m_convSpeed = 3, m_acqTime = 40, m_vrefOpt = 0, m_vrefVolts = 500;
    bool m_showVal = false, m_fixedRatio = false, m_showLabel = false, m_dragging = false;
    std::wstring m_label, m_labelDisplay;
    int m_value = 0;
    std::map<int, std::shared_ptr<plat::Bitmap>> m_pictures;
    std::shared_ptr<plat::Bitmap> m_custom[4];
    std::shared_ptr<plat::Bitmap> m_rotated, m_rotatedFrom;
    int m_rotatedAngle = -1;
};

plat::ClassFactory<ADC> g_factory(g_locks);

}  // namespace

plat::ModuleLockCount& adc::ModuleLocks() {
    return g_locks;
}

QV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (clsid == adc::kClsidADC) return g_factory.QueryInterface(riid, ppv);
    if (clsid == adc::kClsidPpgADC) return adc::GetPageClassObject(riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

QV_COM_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.CanUnloadNow();
}

QV_COM_EXPORT HRESULT DllRegisterServer() {
    return framework::RegisterControlServer(ThisLibraryPath(), {adc::kClsidADC, L"ADC"}, L"QV5_AVR_ADC.ADC",
                                            {{adc::kClsidPpgADC, L"ppgADC"}});
}

QV_COM_EXPORT HRESULT DllUnregisterServer() {
    return framework::UnregisterControlServer(adc::kClsidADC, {adc::kClsidPpgADC});
}
