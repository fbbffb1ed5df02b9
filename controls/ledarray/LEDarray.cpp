// The LED array control: one to eight LEDs in a row or a column, each on one bit of the port
// of LED 0, lit from the pins the simulated program drives or by its LED_ON and LED_OFF
// macros, each with an optional text naming its connection and its label.
#include <algorithm>
#include <array>
#include <cmath>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/ImageElement.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/lamps/LampCode.h"
#include "controls/framework/lamps/LampControl.h"
#include "controls/framework/lamps/LampPictures.h"
#include "controls/ledarray/LedArrayTexts.h"
#include "platform/com/ComError.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/GdiObjects.h"

namespace {

// The pictures form two blocks of 32, round then square. Each block holds four colours of eight
// LEDs, so 2 * 4 * 8 = 64.
constexpr int kElements = 64, kMaxLeds = 8;
// Room beside the LEDs for their texts: below a row, right of a column (pixels).
constexpr LONG kRowTextBand = 48, kColumnTextBand = 64;
constexpr COLORREF kBackground = 0xFFFFFF, kForeground = 0x000000;

ControlIdentity Identity() {
    ControlIdentity id = lamps::LampIdentity(L"LEDarray", 62);
    id.macroDisplayResources = {64, 63};
    id.parameterDisplayResources = {143, 143};
    id.pinKeys = PinKeys::NumberedLast;
    return id;
}

using framework::ReadBagLong;

// Keeps one pin for each LED and the number of the last LED in m_number. SetNumber changes both
// together, PaintStep turns the properties and pin values into placed pictures and texts, and
// Paint draws what PaintStep left. Macro calls and SimWritePins change nothing but the pins'
// SimValue, so a change of light moves no picture.
class LEDarray final : public lamps::LampControl {
public:
    LEDarray() : LampControl(Identity()) {
        // Fills the table in the order PaintStep indexes it. Element 42 has 42 / 8 = 5 and 5 % 4 =
        // 1, and lies past 31, so it gets the square picture of colour 1.
        for (int e = 0; e < kElements; ++e) {
            const int colour = e / 8 % 4;
            const std::string file = e < 32 ? lamps::RoundLampFile(colour) : lamps::SquareLampFile(colour);
            m_elements[static_cast<size_t>(e)].LoadFile(lamps::PicturePath(LibraryPath(), file));
        }
        SetProperties(Properties());
        Initialise();
    }

    HRESULT get_MacroParameters(LONG id, VARIANT* v) override {
        if (!v) return E_POINTER;
        // Before the macro table is loaded the caller still gets S_OK and a valid array, here with
        // one empty string. An id outside the table gets an array without elements.
        if (!MacroTableLoaded()) {
            ControlMessageBox(L"Error: <MacroArray> has not been initialised");
            VariantInit(v);
            *v = plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray({L""})).Detach();
            return S_OK;
        }
        if (id < 0 || static_cast<size_t>(id) >= Macros().size()) {
            VariantInit(v);
            *v = plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray({})).Detach();
            return S_OK;
        }
        return ComponentControl::get_MacroParameters(id, v);
    }
    HRESULT SimReadPins(VARIANT* v) override { return AnswerSimValues(v); }
    HRESULT SimWritePins(VARIANT values) override {
        return plat::ComBoundary([&] {
            const std::vector<bool> v = PinValuesOf(values);
            bool changed = false;
            // Stops at the shorter of the two lists: surplus values are dropped, and pins without
            // a value keep theirs. The comparison has to come before the assignment, or no change
            // would be noticed and the view would not be refreshed.
            for (size_t i = 0; i < Pins().size() && i < v.size(); ++i) {
                if (Pin(i).SimValue != v[i]) changed = true;
                Pin(i).SimValue = v[i];
            }
            return changed ? Refresh() : S_OK;
        });
    }
    // Shows the id and the text in a message box; no picture is replaced and nothing is stored.
    HRESULT put_WriteCustomImages(LONG id, BSTR text) override {
        return plat::ComBoundary([&] {
            ControlMessageBox(L"id=" + std::to_wstring(id) + L"  and filename = \r\n" + plat::FromBstr(text));
            return S_OK;
        });
    }

protected:
    void NewInstance() override {
        // With -1 as the previous number, SetNumber(7) treats all eight LEDs as new and sets up
        // each pin. If 7 were still in m_number, its loop would not run and the old connections
        // would stay.
        m_number = -1;
        m_shownLabels.fill(L"");
        SetNumber(7);
        RaiseRedraw();
    }

    // After the table's rows: the pins of the LEDs the count made, circles and squares square.
    void LoadProperties(IPropertyBag* bag) override {
        // Pin 0 is read from "Port0" and "Bit0", and so on. The default -1 marks a pin as
        // unconnected, which the placeholders and the label texts test for. The pins must already
        // exist, because the loop covers just those the loaded count made.
        for (size_t i = 0; i < Pins().size(); ++i) {
            Pin(i).Port = ReadBagLong(bag, L"Port" + std::to_wstring(i), -1);
            Pin(i).Bit = ReadBagLong(bag, L"Bit" + std::to_wstring(i), -1);
        }
        lamps::KeepEqualSides(m_shape, m_sizeX, m_sizeY);
    }

    PlaceholderTable Placeholders() override {
        const auto bits = static_cast<std::int16_t>(Code().GetPortBits());
        // Needs at least one pin: at(0) throws on an empty table. Its port serves the whole array.
        const QVPin& first = Pins().at(0);
        // An unconnected array has no port letter: "0", as the single LED gives.
        PlaceholderTable table = {{L"%a", L"LEDs_" + InstanceText()},
                                  {L"%b", lamps::PortLetter(Wide(), first, bits)},
                                  {L"%c", std::to_wstring(m_number)}};
        // Fills %d for LED 0 up to %k for LED 7. All eight are supplied whatever the count,
        // because the code file's bit table lists eight entries; LEDs beyond the last one, and
        // unconnected ones, get "0". The generated macros compare the LED number with %c before
        // they use the table.
        for (int k = 0; k < kMaxLeds; ++k) {
            std::wstring bit = L"0";
            if (k <= m_number) {
                const QVPin& p = Pins().at(static_cast<size_t>(k));
                if (p.Port != -1 && p.Bit != -1) bit = lamps::PinBit(Wide(), p, bits);
            }
            table.push_back({L"%" + std::wstring(1, static_cast<wchar_t>(L'd' + k)), bit});
        }
        // The level is fixed at 1, so the generated LED_ON sets the port bit and LED_OFF clears
        // it.
        table.push_back({L"%l", L"1"});
        return table;
    }

    HRESULT OnMacroCall(MacroCall& call) override {
        if (!MacroTableReady()) return S_OK;
        // Macro 0 is LED_ON and macro 1 is LED_OFF, in the order of the code file's list.
        if (call.macro < 0 || static_cast<size_t>(call.macro) >= Macros().size() || call.macro > 1) return S_OK;
        // The LED's number as the flowchart passes it: a byte, an Integer or a Long.
        LONG k = -1;
        // The bytes come with the highest first: 1 and 2 make 1 * 256 + 2 = 258. Two bytes of 255
        // make -1 through the signed cast. No bytes at all, or three, leave k at -1, which the
        // range test below turns away.
        const std::vector<BYTE>& a = call.arguments;
        if (a.size() == 1)
            k = a[0];
        else if (a.size() == 2)
            k = static_cast<std::int16_t>(a[0] << 8 | a[1]);
        else if (a.size() >= 4)
            k = static_cast<std::int32_t>(static_cast<std::uint32_t>(a[0]) << 24 | a[1] << 16 | a[2] << 8 | a[3]);
        // Tests the sign before the cast to size_t, which would turn a negative number into a huge
        // one. In an array of eight, 0 to 7 pass.
        if (k >= 0 && static_cast<size_t>(k) < Pins().size()) {
            Pin(static_cast<size_t>(k)).SimValue = call.macro == 0;
            return MacroCallDone(call, 28 + 17, {k});
        }
        // No LED of that number: the call's time, no pin changed.
        call.cycles = 28;
        RaiseRedraw();
        return S_OK;
    }

    // Eight LEDs of 24 by 24 pixels with texts take 192 by 72 in a row (24 + 48) and 88 by 192 in
    // a column (24 + 64). The band is added once for the array, and is there as soon as either
    // kind of text is shown.
    SIZE Extent() override {
        const LONG n = m_number + 1;
        const bool texts = m_showConnect || m_showLabels;
        if (m_orient == 0) return {m_sizeX * n, m_sizeY + (texts ? kRowTextBand : 0)};
        return {m_sizeX + (texts ? kColumnTextBand : 0), m_sizeY * n};
    }

    void Paint(plat::DC& dc, POINT origin) override {
        // The first drawing of a control that nothing has painted yet lays it out.
        if (!m_painted) PaintStep(false);
        const SIZE size = Extent();
        // The texts are drawn with a transparent background, so their band is filled first. The
        // fill must precede the pictures, as it covers the LEDs' area too.
        if (m_showConnect || m_showLabels)
            dc.FillSolidRect(RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy}, kBackground);
        // Goes through all 64 pictures; PaintStep has made visible just those of the current
        // shape, colour and count.
        for (const ImageElement& e : m_elements) e.Draw(dc, origin);
        if (m_texts.empty()) return;
        plat::LogFont lf;
        lf.lfFaceName = LabelFont().name.empty() ? L"tahoma" : LabelFont().name;
        // Under a row the text is turned by -900 tenths of a degree, so it runs downwards and
        // neighbouring texts do not overlap along the row. The height is 8 points at 96 dots per
        // inch: 96 * 8 / 72 = 10.67, rounded to 11. The column's 9.75 points give 13. The minus
        // sign asks for character height rather than cell height.
        if (m_orient == 0) {
            lf.lfHeight = -static_cast<LONG>(std::lround(96 * 8 / 72.0));
            lf.lfEscapement = -900;
        } else {
            lf.lfHeight = -static_cast<LONG>(std::lround(96 * 9.75 / 72.0));
        }
        plat::Font font(lf);
        // The previous font, colour and mode are kept and put back after the texts. The font must
        // be out of the device context before the local object is destroyed at the end of the
        // method.
        const plat::Font* before = dc.SelectObject(&font);
        const COLORREF colour = dc.SetTextColor(kForeground);
        const int mode = dc.SetBkMode(plat::TRANSPARENT);
        for (const LabelAt& t : m_texts) dc.TextOut(origin.x + t.at.x, origin.y + t.at.y, t.text);
        dc.SetBkMode(mode);
        dc.SetTextColor(colour);
        dc.SelectObject(before);
    }

private:
    struct LabelAt {
        POINT at;  // pixels in the control
        std::wstring text;
    };

    // Counts, colours, shapes and choices the control never writes (a damaged file) are brought
    // into their ranges, so that the pins, the drawing and the page can show them.
    static framework::PropertyTable Properties() {
        using namespace framework;
        const unsigned moving = kModified | kResize;
        auto self = [](const ComponentControl& c) -> const LEDarray& { return static_cast<const LEDarray&>(c); };
        auto own = [](ComponentControl& c) -> LEDarray& { return static_cast<LEDarray&>(c); };
        // LEDSize and LEDSizeX are two names for the same m_sizeX. The count row turns its value
        // into a last number by subtracting 1, so a stored 8 calls SetNumber(7); its clamp to 1 to
        // 8 keeps at least one pin.
        PropertyTable rows = {
            Long(L"LEDColour", 100, &LEDarray::m_colour).Key(L"LEDColour").Missing(1).Range(0, 3),
            lamps::ShapeRow(101, &LEDarray::m_shape, 3, moving),
            Long(L"LEDSize", 102, &LEDarray::m_sizeX).Initial(24).Range(10, 40).Effect(moving),
            lamps::SizeRow(L"LEDSizeX", 103, &LEDarray::m_sizeX, moving),
            lamps::SizeRow(L"LEDSizeY", 104, &LEDarray::m_sizeY, moving),
            // The bag keeps the count of LEDs, the property by name the number of the last one.
            Computed(
                L"", 0, PropertyType::Long, [self](const ComponentControl& c) { return self(c).m_number + 1; },
                [own](ComponentControl& c, LONG v) { own(c).SetNumber(v - 1); })
                .Key(L"LEDCount")
                .Initial(8)
                .Missing(8)
                .Range(1, kMaxLeds, Outside::Clamp),
            Computed(L"LEDNumber", 105, PropertyType::Long,
                     [self](const ComponentControl& c) { return self(c).m_number; })
                .OnPut([own](ComponentControl& c, LONG v) {
                    // One to eight LEDs: other counts are refused, as the pins and pictures need.
                    if (v < 0 || v >= kMaxLeds) return;
                    own(c).MarkDirty();
                    own(c).SetNumber(v);
                }),
            Long(L"LEDDir", 106, &LEDarray::m_dir).Key(L"LEDDirection").LoadRange(0, 1),
            Long(L"LEDOrient", 107, &LEDarray::m_orient).Key(L"LEDOrientation").LoadRange(0, 1).Effect(moving),
            Boolean(L"ShowConnect", 108, &LEDarray::m_showConnect)
                .Key(L"ShowConnect")
                .Initial(1)
                .Effect(kModified | kRepaintOnChange),
            Boolean(L"ShowLabels", 109, &LEDarray::m_showLabels)
                .Key(L"ShowLabels")
                .Initial(1)
                .Effect(kModified | kRepaintOnChange),
        };
        // The ids run from 110 to 117 and the keys from sLabelText0 to sLabelText7. The lambdas
        // capture n by value, since they are called long after the loop has ended.
        for (int i = 0; i < kMaxLeds; ++i) {
            const size_t n = static_cast<size_t>(i);
            rows.push_back(ComputedText(
                               L"Label" + std::to_wstring(i), 110 + i,
                               [self, n](const ComponentControl& c) { return self(c).m_labels[n]; },
                               [own, n](ComponentControl& c, const std::wstring& v) {
                                   // Keeps the text as given for reading back and saving, and a
                                   // converted copy for drawing. Returning the converted copy
                                   // instead would convert a label again at each save and load.
                                   own(c).m_labels[n] = v;
                                   own(c).m_shownLabels[n] = own(c).Lang().UnicodeConvert(v);
                               })
                               .Key(L"sLabelText" + std::to_wstring(i)));
        }
        // Reading gives the current clock speed; writing is accepted and has no effect, through
        // the empty handler.
        rows.push_back(Computed(L"ClockSpeed", 120, PropertyType::Long, [self](const ComponentControl& c) {
                           return self(c).ClockSpeedValue();
                       }).OnPut([](ComponentControl&, LONG) {}));
        rows.push_back(String(L"VERSION_STRING", 121, &LEDarray::m_version).Initial(Version()).Effect(kNoEffect));
        return rows;
    }

    static std::wstring Version() {
        return L"v" + std::to_wstring(ledarray::kVersionMajor) + L"." + std::to_wstring(ledarray::kVersionMinor);
    }

    // Takes the number of the last LED, one less than the count. Growing sets up just the added
    // pins and shrinking cuts the table, so the LEDs that remain keep their connections.
    void SetNumber(LONG n) {
        const LONG before = m_number;
        // The table is resized first because the loop below writes into the new pins. The lower
        // bound of 0 keeps a negative count from becoming a huge size_t.
        ResizePinTable(static_cast<size_t>(std::max<LONG>(n + 1, 0)));
        std::wstring name = Text(56, false);
        if (name.empty()) name = L"LED";
        // Going from last number 3 to 5 sets up pins 4 and 5. Each new LED i proposes bit i and
        // names pin 0 as the one whose port it shares; pin 0 itself passes -1, as it follows no
        // other.
        for (LONG i = before + 1; i <= n; ++i) {
            const LONG port = i == 0 ? -1 : Pin(0).Port;
            setupAPin(i, name + L" " + std::to_wstring(i), 0, false, i == 0 ? -1 : 0, i, false, 1, false);
            // Set after setupAPin, which was given port 0. A new LED thus joins the port LED 0 has
            // now, or stays unconnected along with it.
            Pin(static_cast<size_t>(i)).Port = port;
        }
        if (n == m_number) return;
        // Must be stored before the view is told, because Extent computes the new size from
        // m_number.
        m_number = n;
        ExtentChangedView();
    }

    // Works in two parts: placing the pictures, done when one of the seven layout values has
    // changed, and setting light and texts, done each time because pin values and labels are not
    // among those seven.
    void PaintStep(bool invalidate = true) override {
        // Finds the picture of LED 0. Colour 2 with shape 2 gives 2 * 8 + 32 = 48, so the array
        // uses elements 48 to 55.
        const int base = m_colour * 8 + (m_shape == 2 || m_shape == 3 ? 32 : 0);
        const std::array<LONG, 7> now = {m_shape, m_sizeX, m_sizeY, m_colour, m_number, m_dir, m_orient};
        if (now != m_cache) {
            // Every picture is hidden first, since a new colour or shape moves the array to
            // another group of eight and a smaller count leaves some unused.
            for (ImageElement& e : m_elements) {
                e.SetVisible(false);
                e.Move(0, 0);
            }
            for (LONG k = 0; k <= m_number; ++k) {
                // Direction 0 puts LED 0 at the far end: with eight LEDs it stands at place 7 and
                // LED 7 at place 0. Otherwise place and number agree. The pins are not affected.
                const LONG p = m_dir != 0 ? k : m_number - k;
                const int index = base + static_cast<int>(k);
                if (index < 0 || index >= kElements) break;
                ImageElement& e = m_elements[static_cast<size_t>(index)];
                // The size has to be set before the move, which multiplies the picture's own width
                // or height by the place.
                e.SetSize(PixelsToTwips(m_sizeX), PixelsToTwips(m_sizeY));
                if (m_orient != 0)
                    e.Move(0, e.Height() * p);
                else
                    e.Move(e.Width() * p, 0);
            }
        }
        m_texts.clear();
        // Outside a simulation, and before the first one, a pin's value does not light its LED.
        // After a simulation the last state stays visible.
        const bool lightable = Simulating() || HasSimulated();
        for (LONG k = 0; k <= m_number; ++k) {
            const int index = base + static_cast<int>(k);
            if (index < 0 || index >= kElements) break;
            ImageElement& e = m_elements[static_cast<size_t>(index)];
            const QVPin& pin = Pins().at(static_cast<size_t>(k));
            e.SetLightness(pin.SimValue && lightable ? 0 : -50);
            e.SetVisible(true);
            if (!m_showConnect && !m_showLabels) continue;
            // The port is taken from pin 0 for every LED, the bit from the LED's own pin.
            const std::wstring text = ledarray::LabelText(m_showConnect, m_showLabels, Pins().at(0).Port, pin.Bit,
                                                          m_shownLabels[static_cast<size_t>(k)]);
            // In a column the text starts at the right edge, a quarter of the way down. In a row
            // it starts at the lower edge, three quarters across, because turned text extends to
            // the left of its starting point: a 24-pixel LED at place 2 gets x = 48 + 18 = 66 and
            // y = 24.
            POINT at;
            if (m_orient != 0)
                at = {TwipsToPixels(e.Width()), TwipsToPixels(e.Top() + e.Height() / 4)};
            else
                at = {TwipsToPixels(e.Left() + e.Width() * 3 / 4), TwipsToPixels(e.Height())};
            m_texts.push_back({at, text});
        }
        m_cache = now;
        m_painted = true;
        // Paint passes false, so that laying out during a drawing does not ask for another
        // drawing.
        if (invalidate) InvalidateView();
    }

    // m_number is the number of the last LED, with -1 for none. An m_orient of 0 is a row,
    // anything else a column.
    LONG m_colour = 0, m_shape = 0, m_sizeX = 24, m_sizeY = 24, m_number = -1, m_dir = 0, m_orient = 0;
    bool m_showConnect = true, m_showLabels = true;
    std::array<std::wstring, kMaxLeds> m_labels, m_shownLabels;
    std::wstring m_version = Version();
    std::array<ImageElement, kElements> m_elements;
    // The layout values of the last PaintStep, in the order that method lists them. The zeros
    // differ from the initial size of 24, so the first step places the pictures.
    std::array<LONG, 7> m_cache{};
    bool m_painted = false;
    std::vector<LabelAt> m_texts;
};

}  // namespace

QV_CONTROL_MODULE(ledarray, LEDarray, kClsidPpgLEDarray, "ppgLEDarray")
