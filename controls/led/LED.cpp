// The LED control: one LED on one output pin, lit from the pin the simulated program drives
// or from its LED_ON and LED_OFF macros, in one of four colours and four shapes or as two
// pictures of the user's own.
#include <algorithm>
#include <array>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/ImageElement.h"
#include "controls/framework/lamps/LampCode.h"
#include "controls/framework/lamps/LampControl.h"
#include "controls/framework/lamps/LampPictures.h"
#include "controls/led/LedTexts.h"
#include "platform/com/ComError.h"

namespace {

// Elements come in pairs with OFF at the even index and ON right after it. Round pictures take 0
// to 7 and square ones 8 to 15, by colour, ahead of the custom pair. Square colour 2 is therefore
// 12 and 13.
constexpr int kCustomOff = 16, kCustomOn = 17, kElements = 18;

ControlIdentity Identity() {
    ControlIdentity id = lamps::LampIdentity(L"LED", 56);
    // Keys of the string table in macro order: 64 is LEDOn for macro 0, and 63 is LEDOff for macro
    // 1.
    id.macroDisplayResources = {64, 63};
    id.parameterDisplayResources = {0};
    id.customImageSlots = 2;  // 0 the OFF picture, 1 the ON picture
    id.pinKeys = PinKeys::Single;
    return id;
}

class LED final : public lamps::LampControl {
public:
    // The built-in pictures are loaded only here. A later change of colour or shape just makes
    // another pair visible and reads no built-in file again.
    LED() : LampControl(Identity()) {
        for (int c = 0; c < lamps::kColourCount; ++c) {
            LoadBuiltIn(2 * c, lamps::RoundLampFile(c));
            LoadBuiltIn(8 + 2 * c, lamps::SquareLampFile(c));
        }
        SetProperties(Properties());
        Initialise();
    }

    HRESULT get_PinCount(LONG* v) override {
        // The pointer is checked before the write. The fixed count of one is why the rest of the
        // class uses pin 0 alone.
        if (!v) return E_POINTER;
        *v = 1;
        return S_OK;
    }
    HRESULT SimReadPins(VARIANT* v) override { return AnswerSimValues(v); }
    HRESULT SimWritePins(VARIANT values) override {
        return plat::ComBoundary([&] {
            const std::vector<bool> v = PinValuesOf(values);
            // An empty array or an unchanged level ends here with success, so the view is
            // refreshed only when the pin really changes.
            if (v.empty() || v[0] == Pin(0).SimValue) return S_OK;
            Pin(0).SimValue = v[0];
            return Refresh();
        });
    }

protected:
    void NewInstance() override {
        SetCustomImagePath(0, L"");
        SetCustomImagePath(1, L"");
        std::wstring name = Text(56, false);
        // The string table answers an unknown id with an empty text, so this fallback keeps the
        // pin from being nameless.
        if (name.empty()) name = L"LED";
        setupAPin(0, name, 0, true, -1, 0, true, 1, false);
        RaiseRedraw();
    }

    void LoadProperties(IPropertyBag*) override { lamps::KeepEqualSides(m_shape, m_sizeX, m_sizeY); }

    // Gives the values put into the code file's placeholders. The letters mean different things by
    // target: on an ordinary chip %a is a name prefix and %b a port letter, while on an industrial
    // target they are the module and its bus. A pin lacking its port or bit yields 0 for both bit
    // and polarity.
    PlaceholderTable Placeholders() override {
        const QVPin& pin = Pins().at(0);
        const auto bits = static_cast<std::int16_t>(Code().GetPortBits());
        const bool connected = pin.Port != -1 && pin.Bit != -1;
        const std::wstring bit = connected ? lamps::PinBit(Wide(), pin, bits) : L"0";
        const std::wstring polarity = connected ? std::to_wstring(m_polarity) : L"0";
        if (!Code().IsIndustrialTarget()) {
            // With an instance text of 1 the prefix is LED_1_, so the code file's %aPORT becomes
            // LED_1_PORT and two LEDs do not define the same names.
            return {{L"%a", L"LED_" + InstanceText() + L"_"},
                    {L"%b", lamps::PortLetter(Wide(), pin, bits)},
                    {L"%c", bit},
                    {L"%d", polarity}};
        }
        std::wstring module, wide;
        if (pin.Port < 0) {
            // The text stands in for the module number. Its line break puts #error at the start of
            // a line, where C requires a directive, so building the generated program stops with
            // this message.
            module = L"LED\r\n#error \"Error: Module must be defined\"\r\n";
        } else {
            // The wide port value packs the bus above the low byte, which is the module number:
            // 515 gives module 515 - 2 * 256 = 3 and bus 2.
            const std::int32_t w = Wide().GetWidePortVal(pin.Port, bits);
            module = std::to_wstring(w - (w / 256) * 256);
            wide = std::to_wstring(w / 256);
        }
        return {{L"%a", module}, {L"%b", wide}, {L"%c", bit}, {L"%d", polarity}};
    }

    // Simulates macro 0 as ON and macro 1 as OFF by setting the pin level that Lit reads. A
    // missing table or an index out of range is reported in a message box, yet the call still
    // returns S_OK.
    HRESULT OnMacroCall(MacroCall& call) override {
        if (!MacroTableReady()) {
            ControlMessageBox(L"Error in <SimMacroCall>");
            return S_OK;
        }
        if (call.macro < 0 || call.macro > 1 || static_cast<size_t>(call.macro) >= Macros().size()) {
            ControlMessageBox(L"Error in <SimMacroCall>");
            return S_OK;
        }
        // Every polarity but 0 is active high, as the lit rule reads it.
        const bool high = m_polarity != 0;
        // With polarity 0, ON drives the pin false and OFF drives it true; with polarity 1 it is
        // the other way round.
        Pin(0).SimValue = call.macro == 0 ? high : !high;
        return MacroCallDone(call, 28 + 17, {0});
    }

    void CustomImageChanged(int slot) override {
        // Forgetting the painted path makes PaintStep load the file again even when the same path
        // is set twice. The flag is needed as well, because a cleared path would otherwise equal a
        // new empty one and PaintCustom would return early.
        m_paintedPath[static_cast<size_t>(slot)].clear();
        m_pathsPainted[static_cast<size_t>(slot)] = false;
        PaintStep();
    }

    SIZE Extent() override {
        // Pictures keeping their own size need a box that holds either one: OFF at 32x16 and ON at
        // 24x48 give 32x48. If a side of either picture is under one pixel, the extent is 20x20.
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
        // The order of the elements does not matter, since PaintStep leaves a single one visible.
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

    // Colours and shapes the control never writes (a damaged file) load as the defaults.
    static framework::PropertyTable Properties() {
        using namespace framework;
        // The effects for properties that alter the control's extent. LEDSize and LEDSizeX both
        // store into m_sizeX, so putting one changes what the other reads; the LEDSize row names
        // no key.
        const unsigned sized = kModified | kResize | kRepaint;
        return {
            Long(L"LEDColour", 100, &LED::m_colour).Key(L"LEDColour").Range(0, 3).Effect(kModified | kRepaint),
            lamps::ShapeRow(101, &LED::m_shape, 4, sized),
            Long(L"LEDSize", 102, &LED::m_sizeX).Initial(24).Range(10, 40).Effect(sized),
            lamps::SizeRow(L"LEDSizeX", 103, &LED::m_sizeX, sized),
            lamps::SizeRow(L"LEDSizeY", 104, &LED::m_sizeY, sized),
            Long(L"LEDPolarity", 105, &LED::m_polarity).Key(L"LEDPolarity").Initial(1),
            Boolean(L"CstmKeepSize", 106, &LED::m_keepSize).Key(L"CstmKeepSize").OnPut([](ComponentControl& c, LONG v) {
                static_cast<LED&>(c).PutKeepSize(v != 0);
            }),
            ComputedText(
                L"CstmImgPathOff", 107,
                [](const ComponentControl& c) { return static_cast<const LED&>(c).CustomImagePath(0); },
                [](ComponentControl& c, const std::wstring& v) { static_cast<LED&>(c).SetCustomImagePath(0, v); }),
            ComputedText(
                L"CstmImgPathOn", 108,
                [](const ComponentControl& c) { return static_cast<const LED&>(c).CustomImagePath(1); },
                [](ComponentControl& c, const std::wstring& v) { static_cast<LED&>(c).SetCustomImagePath(1, v); }),
            Computed(L"ClockSpeed", 109, PropertyType::Long,
                     [](const ComponentControl& c) { return static_cast<const LED&>(c).ClockSpeedValue(); })
                .OnPut([](ComponentControl&, LONG) {}),
            String(L"VERSION_STRING", 110, &LED::m_version).Initial(Version()).Effect(kNoEffect),
        };
    }

    static std::wstring Version() {
        // The revision is left out here, while the property page's version label includes it.
        return L"v" + std::to_wstring(led::kVersionMajor) + L"." + std::to_wstring(led::kVersionMinor);
    }

    // The keep-size choice lays the pictures out again before the resize.
    void PutKeepSize(bool v) {
        const bool changed = v != m_keepSize;
        m_keepSize = v;
        MarkDirty();
        if (changed) {
            // This must precede the extent change: Extent reads the pictures' widths and heights,
            // which are only right once PaintCustom has applied the new choice.
            PaintStep();
            ExtentChangedView();
        }
        // After a change this is a second pass, but it loads nothing, because the first one
        // already recorded the paths and the choice.
        PaintStep();
    }

    bool Lit() const {
        // Until a simulation has run the LED shows dark. Without this test an active-low LED would
        // appear lit at design time whenever its pin value is false.
        if (!Simulating() && !HasSimulated()) return false;
        // Polarity 1 compares the pin with false, so true lights it; polarity 0 compares it with
        // true, so false lights it.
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

    // Brings the elements in line with the properties and the pin, then records what it used for
    // the next comparison. Shapes 2 and 3 use the square pictures: shape 2 with colour 3 gives OFF
    // 2 * 3 + 8 = 14 and ON 15.
    void PaintStep(bool invalidate = true) override {
        const int off = m_shape == 4 ? kCustomOff : 2 * m_colour + (m_shape == 2 || m_shape == 3 ? 8 : 0);
        const int on = off + 1;
        // Worked out before the recording below, which would make the two sides equal.
        const bool changed = CustomImagePath(1) != m_paintedPath[1] || CustomImagePath(0) != m_paintedPath[0] ||
                             m_sizeX != m_paintedSizeX || m_shape != m_paintedShape || m_colour != m_paintedColour ||
                             m_sizeY != m_paintedSizeY || m_polarity != m_paintedPolarity ||
                             m_keepSize != m_paintedKeepSize || !m_painted;
        PaintCustom(0);
        PaintCustom(1);
        if (changed) {
            // Hiding all elements first removes the pair shown before. Only the chosen pair is
            // sized, as choosing another one counts as a change and sizes it then.
            for (ImageElement& e : m_elements) {
                e.SetVisible(false);
                e.Move(0, 0);
            }
            for (int i : {off, on})
                m_elements[static_cast<size_t>(i)].SetSize(PixelsToTwips(m_sizeX), PixelsToTwips(m_sizeY));
        }
        // Done on each step, since a new pin level is not part of the change test above.
        const bool lit = Lit();
        m_elements[static_cast<size_t>(on)].SetVisible(lit);
        m_elements[static_cast<size_t>(off)].SetVisible(!lit);
        // Recorded only after both custom slots are handled, because slot 1 must still see the old
        // keep-size choice. A path that failed to load is recorded too, which prevents a new
        // attempt and message on the next step.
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

    // Sizes are in pixels: Extent returns them as they are, and PaintStep converts them to twips
    // for the elements.
    LONG m_colour = 0, m_shape = 0, m_sizeX = 24, m_sizeY = 24, m_polarity = 1;
    bool m_keepSize = false;
    std::wstring m_version = Version();
    std::array<ImageElement, kElements> m_elements;
    // What the last paint step used.
    LONG m_paintedShape = 0, m_paintedColour = 0, m_paintedSizeX = 0, m_paintedSizeY = 0, m_paintedPolarity = 0;
    std::array<std::wstring, 2> m_paintedPath;
    // Tells an empty path that was painted from a slot not painted yet, which the path alone
    // cannot.
    std::array<bool, 2> m_pathsPainted{};
    bool m_paintedKeepSize = false, m_painted = false;
};

}  // namespace

QV_CONTROL_MODULE(led, LED, kClsidPpgLED, "ppgLED")
