// The analogue-input control ADC: a potentiometer on one analogue input, drawn as a knob
// or a slider whose value (0 to 100) is the input the simulation feeds to the converter.
#include <algorithm>
#include <map>
#include <memory>

#include "controls/adc/AdcGeometry.h"
#include "controls/adc/AdcPictures.h"
#include "controls/adc/AdcTexts.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/VbRuntime.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/gfx/CairoDC.h"
#include "platform/text/Text.h"

namespace {

// The control's own background and text colours (the system's highlight colours).
constexpr COLORREF kHighlight = 0xD77800;
constexpr COLORREF kHighlightText = 0xFFFFFF;

// Custom slot s replaces picture kSlotPicture[s].
constexpr int kSlotPicture[4] = {2, 6, 10, 14};

// The four image slots must agree with kSlotPicture, m_custom and the path names in Properties(),
// which are all indexed by slot. The two key elements are the ones OnKeyDown tells apart.
ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"ADC";
    id.multipleAllowed = true;
    id.analogue = true;
    id.exclusiveInterrupts = false;
    id.keyElements = 2;
    id.descriptionResource = 5;
    id.macroDisplayResources = {103, 89, 90, 92, 91};
    id.parameterDisplayResources.assign(20, 0);
    id.customImageSlots = 4;
    return id;
}

// The state at the centre is m_value, 0 to 100, which the mouse and the keys change and Paint
// draws. OnRefresh copies it to pin 0 while simulating, and the simulated macros read the pin
// rather than m_value, so a change reaches them through a refresh.
class ADC final : public ModuleControl {
public:
    ADC() : ModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

protected:
    void NewInstance() override {
        m_labelDisplay.clear();
        m_value = 0;
        std::wstring pinName = Text(8);
        if (pinName.empty()) pinName = L"Analog in";
        setupAPin(0, pinName, 0, false, -1, 0, false, 2, false);
    }

    void PropertyResize() override { Resize(); }

    // The row of ShowLabel in Properties() has no Key, so its state is rebuilt here from the
    // label: a non-empty label is shown and an empty one hidden. The display text is derived again
    // too, and the resize comes last because the label row counts towards the height.
    void StateLoaded() override {
        m_labelDisplay = Lang().UnicodeConvert(m_label);
        m_showLabel = !m_label.empty();
        Resize();
    }

    // Builds the values for the code file's placeholders. On an industrial target the channel is
    // the pin's bit and the port selects the converter module (%x and %y); on other targets the
    // channel is the pin's port value and the module values stay "dummy".
    PlaceholderTable Placeholders() override {
        const QVPin& pin = Pins().at(0);
        const bool industrial = Code().IsIndustrialTarget();
        std::wstring channel;
        // The line break inside the value puts #error on a line of its own once it is substituted,
        // so a program with an unconnected pin stops at compile time with this message.
        if (pin.Port == -1)
            channel = L"0\r\n#error \"Error: ADC pin not connected\"\r\n";
        else
            channel = std::to_wstring(industrial ? pin.Bit : pin.Port);
        std::wstring moduleHigh = L"dummy", moduleLow = L"dummy";
        if (industrial) {
            if (pin.Port < 0) {
                moduleHigh = L"dummy\r\n#error \"Error: Module must be defined for ADC\"\r\n";
            } else {
                // The wide port value is split into a high and a low byte: 4660 gives 18 and 4660
                // - 256 * 18 = 52.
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

    // Answers macros 1 and 2, the integer results. Macros 0, 3 and 4, and numbers beyond the macro
    // table, show the error box; a number from 5 up that is in the table passes silently. In these
    // cases result keeps the caller's value, and the return is S_OK throughout.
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

    // The counterpart for results that are no integer: macro 3 gives a Single and macro 4 a
    // string, both scaled by the reference voltage setting. Any other number shows the error box
    // and leaves result as it was.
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

    // Element 0 steps the value down and element 1 up, held within 0 to 100. The pin follows at
    // the next OnRefresh.
    void OnKeyDown(LONG element) override {
        if (element == 0)
            m_value = std::max(0, m_value - 1);
        else if (element == 1)
            m_value = std::min(100, m_value + 1);
        InvalidateView();
    }

    // Drops the cached bitmap, so the next Picture() call for this slot loads from the current
    // path.
    void CustomImageChanged(int slot) override { m_custom[slot].reset(); }

    // Uses the same layout as Paint and Mouse, so the reported size, the drawing and the hit areas
    // agree.
    SIZE Extent() override {
        const adc::Layout l = adc::ComputeLayout(CurrentSizes());
        return {l.widthPx, l.HeightPx()};
    }

    // Draws from back to front: fill, scale picture, knob or thumb, then the texts. A picture that
    // can't be had is left out and the rest is still drawn.
    void Paint(plat::DC& dc, POINT origin) override {
        const adc::Sizes s = CurrentSizes();
        const adc::Layout l = adc::ComputeLayout(s);
        const int width = l.widthPx, height = l.HeightPx();
        dc.FillSolidRect(RECT{origin.x, origin.y, origin.x + width, origin.y + height}, kHighlight);
        const RECT back = BackgroundRect(s, l), fore = ForegroundRect(s, l);
        if (auto picture = Picture(BackgroundPicture())) Blend(dc, picture, back, origin);
        if (auto picture = Picture(ForegroundPicture())) {
            if (s.type == 0) {
                // Three degrees a step, starting at 210: value 0 gives 210, 50 gives 360 % 360 =
                // 0, and 100 gives 510 % 360 = 150.
                const int angle = (m_value * 3 + 210) % 360;
                // Rotation is redone only when the angle or the source picture changes. Holding
                // the source in m_rotatedFrom also keeps it alive, so a new bitmap can't take its
                // address and pass for the old one.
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
        // The previous font, colour and mode are put back at the end; the font above all, since
        // this one is a local that ends with the method.
        const plat::Font* oldFont = dc.SelectObject(&font);
        const COLORREF oldColour = dc.SetTextColor(kHighlightText);
        const int oldMode = dc.SetBkMode(plat::TRANSPARENT);
        // Text rows are 20 pixels high and counted from the bottom. With two rows the label runs
        // from height - 40 to height - 20, and the value takes the last 20 pixels.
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

    // Returns true only when the value changed. A press inside either picture starts a drag and
    // already sets the value; later moves follow the pointer even outside the pictures, as the hit
    // test is made on the press alone.
    bool Mouse(UINT message, POINT at, LONG buttons) override {
        const bool held = (buttons & QV_MK_LBUTTON) != 0;
        // A move without the left button also ends the drag, which covers a release that was never
        // delivered here.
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
            // A negative result means the position gives no value, so the old one stays and the
            // drag goes on.
            if (value < 0) return false;
        }
        if (value == m_value) return false;
        m_value = value;
        InvalidateView();
        return true;
    }

private:
    // Describes each property by name, dispatch id, member and effects. The initial values repeat
    // the member initialisers at the end of the class, so a default has to be changed in both
    // places.
    static framework::PropertyTable Properties() {
        using namespace framework;
        // Sizes and the type resize the control; a put of the value it has does nothing.
        const unsigned resizing = kOnlyWhenChanged | kModified | kResize;
        // The property name serves as the storage key as well, so renaming a row would also change
        // the key it is kept under.
        auto integer = [](const wchar_t* name, DISPID id, std::int16_t ADC::*field, LONG initial) {
            return Integer(name, id, field).Key(name).Initial(initial);
        };
        PropertyTable rows = {
            integer(L"ADCType", 100, &ADC::m_type, 0).Effect(resizing),
            integer(L"ScaleColour", 101, &ADC::m_scaleColour, 0),
            integer(L"ControlColour", 102, &ADC::m_controlColour, 0),
            integer(L"ADCSizeX", 103, &ADC::m_sizeX, 50).Effect(resizing),
            integer(L"ADCSizeY", 104, &ADC::m_sizeY, 50).Effect(resizing),
            integer(L"SlideSizeX", 105, &ADC::m_slideX, 20).Effect(resizing),
            integer(L"SlideSizeY", 106, &ADC::m_slideY, 20).Effect(resizing),
            integer(L"ConvSpeed", 107, &ADC::m_convSpeed, 3),
            integer(L"AcqTime", 108, &ADC::m_acqTime, 40),
            integer(L"VRefOpt", 109, &ADC::m_vrefOpt, 0),
            integer(L"VRefVolts", 110, &ADC::m_vrefVolts, 500),
            Boolean(L"ShowVal", 111, &ADC::m_showVal).Key(L"ShowVal").Effect(resizing),
            String(L"ADCLabel", 112, &ADC::m_label)
                .Key(L"KnobName")
                .OnPutText([](ComponentControl& c, const std::wstring& v) { static_cast<ADC&>(c).PutLabel(v); }),
            Boolean(L"FixedRatio", 113, &ADC::m_fixedRatio).Key(L"FixedRatio"),
            Boolean(L"ShowLabel", 114, &ADC::m_showLabel).OnPut([](ComponentControl& c, LONG v) {
                static_cast<ADC&>(c).PutShowLabel(v != 0);
            }),
            Computed(L"ConverterType", 115, PropertyType::Integer, [](const ComponentControl&) { return 0; })
                .ReadOnly(),
        };
        // Listed in slot order, with ids 116 to 119. The lambdas capture slot by value because
        // they outlive the loop.
        const wchar_t* paths[4] = {L"PathImgCtrlR", L"PathImgScaleR", L"PathImgCtrlS", L"PathImgScaleS"};
        for (int slot = 0; slot < 4; ++slot)
            rows.push_back(ComputedText(paths[slot], 116 + slot, [slot](const ComponentControl& c) {
                               return static_cast<const ADC&>(c).CustomImagePath(slot);
                           }).OnPutText([slot](ComponentControl& c, const std::wstring& v) {
                static_cast<ADC&>(c).PutCustomPath(slot, v);
            }));
        return rows;
    }

    // No resize is needed: the height depends on whether the label is shown, not on its text.
    void PutLabel(const std::wstring& v) {
        m_label = v;
        m_labelDisplay = Lang().UnicodeConvert(v);
        MarkDirty();
        InvalidateView();
    }
    // Showing or hiding the label adds or removes a text row, so a real change must resize;
    // otherwise a redraw is enough.
    void PutShowLabel(bool v) {
        const bool changed = v != m_showLabel;
        m_showLabel = v;
        if (changed)
            Resize();
        else
            InvalidateView();
    }
    void PutCustomPath(int slot, const std::wstring& v) {
        // Putting the same path again neither marks the control dirty nor reloads the picture.
        if (v == CustomImagePath(slot)) return;
        SetCustomImagePath(slot, v);
        m_custom[slot].reset();
        MarkDirty();
        InvalidateView();
    }

    // Cleans the stored values for the geometry code: any type other than 0 counts as the slider,
    // and negative sizes become 0.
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
    // Pictures are numbered 0 to 3 for knobs, 4 to 7 for their scales, 8 to 11 for slider thumbs
    // and 12 to 15 for their scales. Style 2 thus gives 2, 6, 10 and 14, the numbers in
    // kSlotPicture, so custom images replace style 2 alone.
    int ForegroundPicture() const { return Style(m_controlColour) + 8 * (m_type == 0 ? 0 : 1); }
    int BackgroundPicture() const { return 8 * (m_type == 0 ? 0 : 1) + Style(m_scaleColour) + 4; }

    RECT ForegroundRect(const adc::Sizes& s, const adc::Layout& l) const {
        // A knob is square: sizeX is used for both sides and sizeY is ignored.
        if (s.type == 0) return RECT{0, 0, s.sizeX, s.sizeX};
        const int left = (l.widthPx - s.slideX) / 2;
        const int centre = adc::ThumbCentre(l, m_value);
        // The thumb's centre is in twips, so half the thumb's height is taken off in twips before
        // the result is turned into pixels.
        const int top =
            static_cast<int>(vb::RoundHalfEven((centre - s.slideY * adc::kTwipsPerPixel / 2.0) / adc::kTwipsPerPixel));
        return RECT{left, top, left + s.slideX, top + s.slideY};
    }

    RECT BackgroundRect(const adc::Sizes& s, const adc::Layout& l) const {
        if (s.type == 0) return RECT{0, 0, s.sizeX, s.sizeX};
        // The scale is centred in the area above the text rows: a height of 100 with two rows
        // leaves 60, and a sizeY of 50 then gives top 5.
        const int area = l.HeightPx() - 20 * l.texts;
        const int left = (l.widthPx - s.sizeX) / 2, top = (area - s.sizeY) / 2;
        return RECT{left, top, left + s.sizeX, top + s.sizeY};
    }

    // The right and bottom edges lie outside, so a rectangle of no width or height contains no
    // point.
    static bool Inside(const RECT& r, POINT p) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    }

    // Picture n: the custom one of its slot when it loads, else the built-in one.
    std::shared_ptr<plat::Bitmap> Picture(int n) {
        for (int slot = 0; slot < 4; ++slot) {
            if (kSlotPicture[slot] != n || CustomImagePath(slot).empty()) continue;
            if (!m_custom[slot]) {
                // A failed load is not remembered: the slot stays empty, the built-in picture is
                // used, and the file is tried again at the next call.
                std::unique_ptr<plat::Bitmap> loaded = plat::Bitmap::LoadFile(plat::ToUtf8(CustomImagePath(slot)));
                if (loaded) m_custom[slot] = std::shared_ptr<plat::Bitmap>(std::move(loaded));
            }
            if (m_custom[slot]) return m_custom[slot];
        }
        // The lookup adds an empty entry for a new n. It is filled from the library's picture
        // file, or with a drawn picture when that file doesn't load, and then kept for this
        // instance.
        auto& builtIn = m_pictures[n];
        if (!builtIn) {
            std::unique_ptr<plat::Bitmap> loaded =
                plat::Bitmap::LoadFile(plat::ToUtf8(adc::PictureFile(LibraryPath(), n)));
            if (!loaded) loaded = adc::DrawPicture(n);
            builtIn = std::shared_ptr<plat::Bitmap>(std::move(loaded));
        }
        return builtIn;
    }

    // Stretches the whole picture over r, which is relative to the control's origin. A missing
    // picture or an empty rectangle draws nothing.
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
        // Points become pixels at 96 dpi, and the minus sign asks for character height rather than
        // cell height: 12 points give -16. The clamp comes first, so a size of 0 counts as 1
        // point.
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
    // The knob or slider position. It has no row in Properties(), and NewInstance sets it back to
    // 0.
    int m_value = 0;
    std::map<int, std::shared_ptr<plat::Bitmap>> m_pictures;
    std::shared_ptr<plat::Bitmap> m_custom[4];
    std::shared_ptr<plat::Bitmap> m_rotated, m_rotatedFrom;
    // No computed angle is -1, so the first knob drawn always makes its rotated bitmap.
    int m_rotatedAngle = -1;
};

}  // namespace

QV_CONTROL_MODULE(adc, ADC, kClsidPpgADC, "ppgADC")
