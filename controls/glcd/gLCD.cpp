// The graphical LCD control: a colour pixel display on one of seven add-on boards, whose
// pins, macros and settings come from that board's code file. The simulation draws the
// component macros into a pixel buffer and paints it as one picture.
#include <algorithm>
#include <array>
#include <memory>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/lamps/LampCode.h"
#include "controls/glcd/GlcdPixels.h"
#include "controls/glcd/GlcdTexts.h"
#include "platform/com/ComError.h"
#include "platform/gfx/CairoDC.h"

namespace {

// The pin table is kept at six entries even when a board has four pins: Placeholders reads entries
// 0 to 5 with at(), which throws if one is missing.
constexpr int kPinTable = 6;
// The picture's place in the control (pixels), and its size before a board is read.
constexpr int kPictureLeft = 8, kPictureTop = 20, kDesignedPicture = 264;

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"";
    return id;
}

HRESULT Answer(LONG* out, LONG value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}
HRESULT Answer(BSTR* out, const std::wstring& text) {
    if (!out) return E_POINTER;
    *out = plat::ToBstr(text);
    return S_OK;
}

// Holds the settings of the chosen board and the simulated screen. A new file name, a stored
// control or a board change leads to LoadCodeFileSettings, which refills pins, macros and screen;
// macro calls then draw into m_pixels, and Paint turns that buffer into the picture through
// PaintLcd.
class gLCD final : public ModuleControl {
public:
    // Initialise is called here rather than in the base constructor, so the members exist and
    // virtual calls reach this class's overrides. The property table is handed over first.
    gLCD() : ModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

    HRESULT get_MultipleAllowed(LONG* v) override { return Answer(v, m_multiple ? -1 : 0); }
    HRESULT get_IsAnalogue(LONG* v) override { return Answer(v, m_analogue ? -1 : 0); }
    HRESULT get_Description(BSTR* v) override { return Answer(v, m_description); }
    // The code file's count; the pin table keeps six entries whatever it says.
    HRESULT get_PinCount(LONG* v) override { return Answer(v, m_pinCount); }
    // Before any macro table: no function, and no message.
    HRESULT get_MacroIsFunction(LONG id, LONG* v) override {
        if (!MacroTableLoaded()) return Answer(v, 0);
        return ModuleControl::get_MacroIsFunction(id, v);
    }
    HRESULT get_HasInitialisation(LONG* v) override { return Answer(v, m_initialisation.empty() ? 0 : -1); }
    HRESULT get_InitialisationCode(BSTR* v) override { return Answer(v, m_initialisation); }
    HRESULT get_HasInterrupts(LONG* v) override { return Answer(v, m_interrupt.empty() ? 0 : -1); }
    HRESULT get_InterruptCode(BSTR* v) override { return Answer(v, m_interrupt); }
    // The base takes the name first, and a failure there returns before any reload. After that the
    // board's file is read again, with connections matched by pin name.
    HRESULT put_QvdFilename(BSTR v) override {
        const HRESULT hr = ModuleControl::put_QvdFilename(v);
        if (FAILED(hr)) return hr;
        return plat::ComBoundary([&] {
            LoadCodeFileSettings(false);
            return S_OK;
        });
    }
    // With no pins the caller's variant is left untouched and S_OK is returned. Otherwise the
    // array has one entry per counted pin; those past the sixth have no table entry and read as
    // false.
    HRESULT SimReadPins(VARIANT* v) override {
        if (!v) return E_POINTER;
        if (m_pinCount <= 0) return S_OK;
        std::vector<bool> values;
        for (LONG i = 0; i < m_pinCount; ++i)
            values.push_back(i < kPinTable && Pins().at(static_cast<size_t>(i)).SimValue);
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_BOOL, plat::MakeBoolArray(values)).Detach();
        return S_OK;
    }
    HRESULT SimWritePins(VARIANT values) override {
        const std::vector<bool> v = PinValuesOf(values);
        for (LONG i = 0; i < std::min<LONG>(m_pinCount, kPinTable); ++i)
            if (static_cast<size_t>(i) < v.size()) Pin(static_cast<size_t>(i)).SimValue = v[static_cast<size_t>(i)];
        return S_OK;
    }

protected:
    // No code file is read here, so a new control starts on the first variant with a pin count of
    // zero and six placeholder entries, enough for Placeholders to work.
    void NewInstance() override {
        SetCodeVariant(L"_1");
        m_pinCount = 0;
        for (int i = 0; i < kPinTable; ++i) Placeholder(i);
        ReloadGlyphs();
    }

    // The bag's connections go to the pins of the same index once the board's file is read.
    void LoadProperties(IPropertyBag*) override {
        ReloadGlyphs();
        LoadCodeFileSettings(true);
    }

    // The code file's marks are filled from the current settings, the colours as decimal numbers.
    // Software mode wins over a stored channel: with m_software 1 and m_channel 2, %l becomes 0,
    // which selects the software transfers.
    PlaceholderTable Placeholders() override {
        const auto bits = static_cast<std::int16_t>(Code().GetPortBits());
        auto letter = [&](int pin) { return lamps::PortLetter(Wide(), Pins().at(static_cast<size_t>(pin)), bits); };
        auto bit = [&](int pin) { return lamps::PinBit(Wide(), Pins().at(static_cast<size_t>(pin)), bits); };
        const std::array<std::wstring, 8> font = glcd::FontToC(m_useCustom ? m_customFont : glcd::DefaultFont());
        PlaceholderTable table{{L"%a", L"gLCD_" + InstanceText()},
                               {L"%b", letter(0)},
                               {L"%c", bit(0)},
                               {L"%d", letter(1)},
                               {L"%e", bit(1)},
                               {L"%f", letter(2)},
                               {L"%g", bit(2)},
                               {L"%h", letter(3)},
                               {L"%i", bit(3)},
                               {L"%j", std::to_wstring(m_backColour)},
                               {L"%k", std::to_wstring(m_foreColour)},
                               {L"%l", m_software != 0 ? std::wstring(L"0") : std::to_wstring(m_channel)}};
        static const wchar_t* const kBlocks[] = {L"%m", L"%n", L"%o", L"%p", L"%q", L"%r", L"%s", L"%t"};
        for (size_t b = 0; b < font.size(); ++b) table.emplace_back(kBlocks[b], font[b]);
        table.insert(table.end(), {{L"%u", letter(4)}, {L"%v", bit(4)}, {L"%w", letter(5)}, {L"%x", bit(5)}});
        return table;
    }

    // Macro numbers count from 0 in the order of the code file's macro list, so 4 is PRINT and 10
    // is SET_BACK_COLOUR. Numbers outside the loaded table or above 10 return S_OK with the call
    // untouched. Arguments arrive as one run of bytes, and reading past its end raises a subscript
    // error.
    HRESULT OnMacroCall(MacroCall& call) override {
        if (call.macro < 0 || static_cast<size_t>(call.macro) >= Macros().size() || call.macro > 10) return S_OK;
        call.result = 0;
        const std::vector<BYTE>& a = call.arguments;
        auto element = [&a](size_t i) -> int {
            if (i >= a.size()) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
            return a[i];
        };
        const bool wide = glcd::WideCoordinates(m_board);
        // Reads one coordinate and moves i past it: one byte, or two with the high byte first on a
        // wide board. Bytes 1 and 44 give 1 * 256 + 44 = 300; a high byte of 128 or more, a
        // negative 16-bit value, gives 0.
        auto coordinate = [&](size_t& i) {
            if (!wide) return element(i++);
            const int high = element(i++), low = element(i++);
            return high < 128 ? high * 256 + low : 0;
        };
        glcd::Pixels& p = m_pixels;
        size_t i = 0;
        switch (call.macro) {
            case 0:
            case 1:
                return S_OK;
            // Starting puts both drawing colours back to the property values before the clear, as
            // the generated code does, so colours set by macros 9 and 10 are lost.
            case 2:
                p.fore = m_foreColour;
                p.back = m_backColour;
                p.Clear();
                break;
            case 3:
                p.Clear();
                break;
            case 4: {
                // The text ends at its first zero byte; without one, element raises the error at
                // the end of the bytes.
                std::vector<int> codes;
                while (element(codes.size()) != 0) codes.push_back(a[codes.size()]);
                // The last four arguments are found from the end, not after the zero, so bytes
                // between the text and them do not matter. The two coordinates, font and
                // transparent flag take 2 + 2 + 1 + 1 = 6 bytes on a wide board and 4 otherwise.
                const size_t tail = wide ? 6 : 4;
                if (a.size() < tail) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
                i = a.size() - tail;
                const int x = coordinate(i), y = coordinate(i);
                p.DrawText(codes, x, y, element(i), element(i + 1));
                break;
            }
            case 5: {
                const int high = element(0), low = element(1);
                // Makes a signed 16-bit number: bytes 255 and 254 give 65534 - 65536 = -2.
                const int number = high * 256 + low - (high >= 128 ? 65536 : 0);
                i = 2;
                const int x = coordinate(i), y = coordinate(i);
                std::vector<int> codes;
                for (wchar_t c : std::to_wstring(number)) codes.push_back(c);
                p.DrawText(codes, x, y, element(i), element(i + 1));
                break;
            }
            case 6: {
                const int x = coordinate(i), y = coordinate(i);
                p.Set(x, y, p.fore);
                break;
            }
            case 7: {
                const int x1 = coordinate(i), y1 = coordinate(i), x2 = coordinate(i), y2 = coordinate(i);
                p.Line(x1, y1, x2, y2);
                break;
            }
            case 8: {
                const int x1 = coordinate(i), y1 = coordinate(i), x2 = coordinate(i), y2 = coordinate(i);
                p.Box(x1, y1, x2, y2, element(i) != 0, element(i + 1) != 0);
                break;
            }
            default: {
                // Colour macros change only what later drawing uses, so they return before the
                // redraw.
                const int code = glcd::CodeOfLevels(element(0), element(1), element(2));
                (call.macro == 9 ? p.fore : p.back) = code;
                return S_OK;
            }
        }
        RaiseRedraw();
        return S_OK;
    }

    void OnRefresh() override {
        ExtentChangedView();
        InvalidateView();
    }

    SIZE Extent() override { return {2 * kPictureLeft + m_pictureWidth, kPictureTop + m_pictureHeight + kPictureLeft}; }

    void Paint(plat::DC& dc, POINT origin) override {
        const SIZE e = Extent();
        dc.FillSolidRect(RECT{origin.x, origin.y, origin.x + e.cx, origin.y + e.cy}, RGB(0, 0, 0));
        dc.SetBkMode(plat::TRANSPARENT);
        dc.SetTextColor(RGB(255, 192, 128));
        dc.TextOut(origin.x + 10, origin.y + 3, L"Graphical LCD");
        // PaintLcd must run first: it creates m_lcd, which is null until then and is dereferenced
        // below.
        PaintLcd();
        const plat::Bitmap& b = m_lcd->GetBitmap();
        dc.BitBlt(origin.x + kPictureLeft, origin.y + kPictureTop, b.Width(), b.Height(), *m_lcd, 0, 0);
    }

private:
    // Properties with an OnPut hook hand the value to a Put method, which stores it, marks the
    // control dirty and updates what depends on it. The casts hold only because this table is
    // given to a gLCD.
    static framework::PropertyTable Properties() {
        using namespace framework;
        return {
            Integer(L"prop_iForeColour", 100, &gLCD::m_foreColour).Key(L"prop_iForeColour").Range(0, 255),
            Integer(L"prop_iBackColour", 101, &gLCD::m_backColour).Key(L"prop_iBackColour").Initial(252).Range(0, 255),
            Integer(L"prop_iSimSize", 102, &gLCD::m_simSize)
                .Key(L"prop_iSimSize")
                .Missing(1)
                .Range(0, 1)
                .OnPut([](ComponentControl& c, LONG v) { static_cast<gLCD&>(c).PutSimSize(v); }),
            Integer(L"prop_iLcdSize", 103, &gLCD::m_lcdSize).Key(L"prop_iLcdSize"),
            String(L"prop_sCustomFont", 104, &gLCD::m_customFont).Key(L"prop_sCustomFont").Initial(glcd::DefaultFont()),
            Boolean(L"prop_bCustomFont", 105, &gLCD::m_useCustom)
                .Key(L"prop_bCustomFont")
                .OnPut([](ComponentControl& c, LONG v) { static_cast<gLCD&>(c).PutCustomFont(v != 0); }),
            Integer(L"prop_iBoardType", 106, &gLCD::m_board)
                .Key(L"prop_iBoardType")
                .Range(0, glcd::kBoards - 1)
                .OnPut([](ComponentControl& c, LONG v) { static_cast<gLCD&>(c).PutBoard(v); }),
            Integer(L"prop_bSW", 107, &gLCD::m_software).Key(L"prop_bSW").OnPut([](ComponentControl& c, LONG v) {
                static_cast<gLCD&>(c).PutSoftware(v);
            }),
            Integer(L"prop_iHW_Channel", 108, &gLCD::m_channel).Key(L"prop_iHW_Channel").Initial(1).Range(1, 4),
            String(L"VERSION_STRING", 109, &gLCD::m_version).Effect(framework::kNoEffect),
        };
    }

    // A value out of range or unchanged is dropped without an error. The new size asks for no
    // blank screen, since just the scale of the picture changes.
    void PutSimSize(LONG v) {
        if (v < 0 || v > 1 || v == m_simSize) return;
        m_simSize = static_cast<std::int16_t>(v);
        MarkDirty();
        SetLcdSize(false);
    }
    // Putting the switch is what loads the glyphs; the font text has no hook of its own, so new
    // text shows only after this runs or a stored control is loaded.
    void PutCustomFont(bool v) {
        m_useCustom = v;
        MarkDirty();
        ReloadGlyphs();
    }
    // A real change rereads everything from the new board's file and blanks the screen.
    // Connections follow pin names, so CS keeps its port and bit if both boards have a CS.
    void PutBoard(LONG v) {
        if (v < 0 || v >= glcd::kBoards || v == m_board) return;
        m_board = static_cast<std::int16_t>(v);
        MarkDirty();
        LoadCodeFileSettings(false);
    }
    void PutSoftware(LONG v) {
        m_software = static_cast<std::int16_t>(v);
        MarkDirty();
        for (size_t pin : {0u, 1u}) {
            Pin(pin).BitMandatory = v == 1;
            Pin(pin).PortMandatory = v == 1;
        }
    }

    void ReloadGlyphs() {
        // LoadGlyphs reports whether it took the text; when the custom font is off or refused, the
        // default is loaded instead.
        if (!m_useCustom || !m_pixels.LoadGlyphs(m_customFont)) m_pixels.LoadGlyphs(glcd::DefaultFont());
    }

    void Placeholder(int index) { setupAPin(index, L"XX", 0, false, -1, 0, false, 2, false); }

    // The board's code file: settings, the initialisation and interrupt blocks, the pins,
    // the macros, and a blank screen of the board's size. byIndex: the connections go to the
    // pins of the same index (a stored control); otherwise only to a pin of the same name.
    void LoadCodeFileSettings(bool byIndex) {
        // Code files count from 1 and boards from 0, so m_board 2 selects _3. This has to come
        // before the reads below, which depend on the chosen variant.
        SetCodeVariant(L"_" + std::to_wstring(m_board + 1));
        m_initialisation = Code().GetCodeFromFile(L"InitialisationCode", m_description);
        m_interrupt = Code().GetCodeFromFile(L"InterruptCode", m_description);
        m_analogue = CodeFileFlag(Code().GetIniKeyValue(L"Settings", L"IsAnalogue", L"0"));
        m_multiple = CodeFileFlag(Code().GetIniKeyValue(L"Settings", L"MultipleAllowed", L"0"));
        m_description = Code().GetIniKeyValue(L"Settings", L"Description", L"default");
        m_pinCount = CodeFileNumber(Code().GetIniKeyValue(L"Pins", L"Count", L"0"));
        LoadPinTable(byIndex);
        LoadMacroTable();
        SetLcdSize(true);
    }

    void LoadPinTable(bool byIndex) {
        // A copy, because setupAPin overwrites the table inside the loop while the old ports and
        // bits are still needed.
        const std::vector<QVPin> old = Pins();
        for (int n = 1; n <= kPinTable; ++n) {
            if (n > m_pinCount) {
                Placeholder(n - 1);
                continue;
            }
            const std::wstring k = std::to_wstring(n);
            const std::wstring name = Code().GetIniKeyValue(L"Pins", k, L"");
            setupAPin(n - 1, name, CodeFileNumber(Code().GetIniKeyValue(L"PinPort", k, L"0")),
                      CodeFileFlag(Code().GetIniKeyValue(L"PinMustUsePort", k, L"False")),
                      CodeFileNumber(Code().GetIniKeyValue(L"SamePortAsPinX", k, L"0")),
                      CodeFileNumber(Code().GetIniKeyValue(L"PinDesiredBit", k, L"0")),
                      CodeFileFlag(Code().GetIniKeyValue(L"PinMustUsePin", k, L"0")),
                      CodeFileNumber(Code().GetIniKeyValue(L"PinDirection", k, L"3")),
                      CodeFileFlag(Code().GetIniKeyValue(L"PinValue", k, L"0")));
            const QVPin* from = nullptr;
            if (byIndex) {
                from = &old.at(static_cast<size_t>(n - 1));
            } else {
                // The loop does not stop at a match, so of two old pins with one name the later
                // gives the connection. Without a match the pin keeps what setupAPin gave it.
                for (const QVPin& p : old)
                    if (p.PinName == name && p.PinName != L"XX") from = &p;
            }
            if (from) {
                Pin(static_cast<size_t>(n - 1)).Port = from->Port;
                Pin(static_cast<size_t>(n - 1)).Bit = from->Bit;
            }
        }
    }

    void SetLcdSize(bool blank) {
        m_pixels.SetBoard(m_board);
        if (m_simSize == 0) {
            m_pictureWidth = m_pixels.MaxX() + 1;
            m_pictureHeight = m_pixels.MaxY() + 1;
        } else if (m_simSize == 1) {
            // At double size this is twice the pixel count: a MaxX of 131 means 132 columns and a
            // picture 264 wide.
            m_pictureWidth = 2 * m_pixels.MaxX() + 2;
            m_pictureHeight = 2 * m_pixels.MaxY() + 2;
        }
        if (blank) m_pixels.Blank();
        OnRefresh();
    }

    // The buffer as one picture, each pixel 2 x 2 at double size.
    void PaintLcd() {
        const int w = std::max(m_pictureWidth, 1), h = std::max(m_pictureHeight, 1);
        if (!m_lcd || m_lcd->GetBitmap().Width() != w || m_lcd->GetBitmap().Height() != h)
            m_lcd = std::make_unique<plat::ImageDC>(w, h, RGB(0, 0, 0));
        plat::Bitmap& b = m_lcd->GetBitmap();
        // The pixels below bypass cairo's drawing calls, so pending drawing is flushed first, and
        // MarkDirty afterwards tells cairo that the contents changed.
        b.Flush();
        const int scale = m_simSize == 1 ? 2 : 1;
        for (int y = 0; y <= m_pixels.MaxY(); ++y) {
            for (int x = 0; x <= m_pixels.MaxX(); ++x) {
                const std::uint32_t colour = plat::PixelFromColour(glcd::ColourOfCode(m_pixels.At(x, y)));
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int px = x * scale + dx, py = y * scale + dy;
                        if (px < w && py < h) b.SetPixel(px, py, colour);
                    }
            }
        }
        b.MarkDirty();
    }

    // Colours are codes of red * 32 + green * 4 + blue, with red and green 0 to 7 and blue 0 to 3.
    // The default background 252 is 7 * 32 + 7 * 4 + 0, yellow.
    std::int16_t m_foreColour = 0, m_backColour = 252, m_simSize = 0, m_lcdSize = 0, m_board = 0, m_software = 0,
                 m_channel = 1;
    std::wstring m_customFont = glcd::DefaultFont(), m_version;
    bool m_useCustom = false, m_analogue = false, m_multiple = false;
    std::wstring m_description, m_initialisation, m_interrupt;
    LONG m_pinCount = 0;
    glcd::Pixels m_pixels;
    int m_pictureWidth = kDesignedPicture, m_pictureHeight = kDesignedPicture;
    std::unique_ptr<plat::ImageDC> m_lcd;
};

}  // namespace

QV_CONTROL_MODULE(glcd, gLCD, kClsidPpgProperty, "Property")
