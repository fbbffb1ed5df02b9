// The character LCD control: a text display module on six lines of the chip (four data
// lines, register select and enable). The simulation keeps its display memory, cursor and
// shift as the generated program drives the real module, and paints the memory as a grid
// of character cells, only the cells that changed.
#include <algorithm>
#include <memory>
#include <optional>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/lamps/LampCode.h"
#include "controls/lcddisplay/LcdScreen.h"
#include "controls/lcddisplay/LcdTexts.h"
#include "platform/com/ComError.h"
#include "platform/gfx/CairoDC.h"
#include "platform/text/Text.h"

namespace {

// The control's own background (margins and the gaps between cells).
constexpr COLORREF kFrame = RGB(128, 128, 128);
// Argument types of the code file's parameters (a byte, a signed 16-bit number).
constexpr int kByte = 0, kShort = 1;

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"LCD";
    id.multipleAllowed = true;
    id.descriptionResource = 53;
    // Both lists follow the code file's order: the eleven macros in turn, then their parameters in
    // one flat run, so a macro added or moved there needs the same change here. The twenty
    // parameter entries start with two for RAW_SEND, one for PRINT_ASCII and one for COMMAND; the
    // last nine, all 0, belong to RAM_WRITE.
    id.macroDisplayResources = {88, 120, 24, 81, 28, 33, 82, 83, 104, 26, 87};
    id.parameterDisplayResources = {48, 66, 22, 48, 146, 147, 72, 121, 40, 71, 65, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return id;
}

// Two layers of state: m_screen holds what the module would show, m_picture what has been drawn of
// it. OnMacroCall changes the first through the macros' routines, PaintStep carries the marked
// cells over to the second, and Paint only copies the finished picture to the panel.
class LCDDisplay final : public ModuleControl {
public:
    LCDDisplay() : ModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

    HRESULT get_DesiredPort(LONG id, LONG* v) override {
        if (!v) return E_POINTER;
        // The display has pins 0 to 5 only; another id answers 0 with success and does not reach
        // the base class.
        if (id < 0 || id >= lcd::kPins) {
            *v = 0;
            return S_OK;
        }
        return ModuleControl::get_DesiredPort(id, v);
    }
    HRESULT put_QuorVaneVersion(LONG v) override {
        const HRESULT hr = ModuleControl::put_QuorVaneVersion(v);
        if (FAILED(hr)) return hr;
        // Taking off the low byte first makes the division exact: 770 is 3 * 256 + 2 and gives 3.
        // OnMacroCall uses the number to decide how PRINT_NUM's argument is read.
        m_screen.versionMajor = (v - (v & 255)) / 256;
        return plat::ComBoundary([&] {
            LoadMacroTable();
            return S_OK;
        });
    }
    HRESULT put_ClockSpeed(LONG v) override {
        ModuleControl::put_ClockSpeed(v);
        // RawSend, Clear and Begin work out their waits from this value; while it is 0 their clock
        // terms add nothing.
        m_screen.clock = v;
        return Refresh();
    }
    HRESULT put_TargetController(BSTR v) override {
        ModuleControl::put_TargetController(v);
        return Refresh();
    }
    HRESULT StartSimulation() override {
        m_screen.Start();
        return ModuleControl::StartSimulation();
    }
    HRESULT SimReadPins(VARIANT* v) override { return AnswerSimValues(v); }
    HRESULT put_WriteCustomImages(LONG, BSTR) override { return S_OK; }

protected:
    void NewInstance() override {
        // A fresh Screen has clock and versionMajor back at 0, so both count only once they are
        // put after this point.
        m_screen = lcd::Screen();
        m_screen.redraw = false;
        // An all-zero look differs from the one set up below, so the next PaintStep draws the
        // whole grid.
        m_painted = {};
        m_textColour = 0;
        ApplyLCDsize(1);
        ApplyTextSize(20);
        std::wstring data = Text(35, false), rs = Text(102, false), enable = Text(42, false);
        if (data.empty()) data = L"Data";
        if (rs.empty()) rs = L"RS";
        if (enable.empty()) enable = L"Enable";
        // The pin index is shared with m_screen.pins and with Placeholders: 0 to 3 are the data
        // lines, 4 is register select and 5 is enable. Changing the order here would send the
        // simulated values and the generated port letters to the wrong lines.
        for (LONG i = 0; i < 4; ++i) {
            const bool port = CodeFileFlag(Code().GetIniKeyValue(L"Port", L"PortMandatory", L"0"));
            const bool bit = CodeFileFlag(Code().GetIniKeyValue(L"Pins", L"BitMandatory", L"0"));
            setupAPin(i, data + std::to_wstring(i + 1), 1, port, -1, i, bit, 1, false);
        }
        setupAPin(4, rs, 1, false, -1, 4, true, 1, false);
        setupAPin(5, enable, 1, false, -1, 5, true, 1, false);
        RaiseRedraw();
    }

    void LoadProperties(IPropertyBag*) override {
        // The bag is not read here: both fields are taken as they stand, and the layout, cell,
        // width and height derived from them are worked out again.
        ApplyLCDsize(m_size);
        ApplyTextSize(m_textSize);
    }
    void PropertyRepaint() override { PaintStep(); }

    PlaceholderTable Placeholders() override {
        const auto bits = static_cast<std::int16_t>(Code().GetPortBits());
        PlaceholderTable table{{L"%a", L"LCD_" + InstanceText() + L"_"}};
        // Both letter lists stand in pin order, so %b and %h describe pin 0, and %g and %m
        // describe pin 5. With size code 1, %n becomes 2 and %o becomes 16.
        static const wchar_t* const kLetters[] = {L"%b", L"%c", L"%d", L"%e", L"%f", L"%g"};
        static const wchar_t* const kBits[] = {L"%h", L"%i", L"%j", L"%k", L"%l", L"%m"};
        for (size_t i = 0; i < lcd::kPins; ++i)
            table.emplace_back(kLetters[i], lamps::PortLetter(Wide(), Pins().at(i), bits));
        for (size_t i = 0; i < lcd::kPins; ++i) table.emplace_back(kBits[i], lamps::PinBit(Wide(), Pins().at(i), bits));
        table.emplace_back(L"%n", std::to_wstring(m_screen.Layout().rows));
        table.emplace_back(L"%o", std::to_wstring(m_screen.Layout().columns));
        return table;
    }

    HRESULT OnMacroCall(MacroCall& call) override {
        if (call.macro < 0 || static_cast<size_t>(call.macro) >= Macros().size()) {
            ControlMessageBox(L"Error in <SimMacroCall>");
            return S_OK;
        }
        // The routines add to this count, so it has to start from 0.
        call.cycles = 0;
        if (call.macro > 10) {
            ControlMessageBox(L"Error in <SimMacroCall>");
            return S_OK;
        }
        MacroArgumentReader args(call.arguments);
        auto next = [&args](int type) { return static_cast<int>(args.Read(type).integer); };
        bool drove = false;
        switch (call.macro) {
            case 0: {
                // The first argument gets a statement of its own because C++ does not fix the
                // order in which the arguments of one call are evaluated; two reads inside the
                // call could swap the parameters. CURSOR and SCROLL_DISP below follow the same
                // rule.
                const int in = next(kByte);
                drove = m_screen.RawSend(in, next(kByte), call.cycles);
                break;
            }
            case 1:
                drove = m_screen.Begin(call.cycles);
                break;
            case 2:
                drove = m_screen.Clear(call.cycles);
                break;
            case 3:
                drove = m_screen.PrintAscii(next(kByte), call.cycles);
                break;
            case 4:
                drove = m_screen.Command(next(kByte), call.cycles);
                break;
            case 5: {
                const int x = next(kShort);
                drove = m_screen.Cursor(x, next(kShort), call.cycles);
                break;
            }
            case 6: {
                // Hosts before version 3 pass the number as one value.
                const int first = m_screen.versionMajor < 3 ? next(kByte) : next(kShort);
                // The cast brings the value into the signed 16-bit range, so 65535 would print as
                // -1.
                drove = m_screen.PrintNumber(static_cast<std::int16_t>(first), call.cycles);
                break;
            }
            case 7:
                // The string goes over as the raw argument bytes, past the reader; PrintString
                // finds its end by the closing 0.
                drove = m_screen.PrintString(call.arguments, call.cycles);
                break;
            case 8: {
                const int direction = next(kByte);
                m_screen.Scroll(direction, next(kByte));
                break;
            }
            case 9:
                // ClearLine marks its cells but does not set redraw, so the repaint is called
                // directly after it.
                m_screen.ClearLine(next(kByte));
                PaintStep();
                break;
            // Only RAM_WRITE (macro 10) gets here; it returns with 0 cycles and leaves the result,
            // the pins and the display as they were.
            default:
                return S_OK;
        }
        call.result = 0;
        for (size_t i = 0; i < lcd::kPins; ++i) Pin(i).SimValue = m_screen.pins[i];
        // The pins are reported as affected only when a routine drove them, which SCROLL_DISP,
        // CLEAR_LINE and an empty PRINT_STR do not.
        if (drove) call.SetAffected({0, 1, 2, 3, 4, 5});
        // The flag gathers the changes of the whole macro, so a printed string raises one redraw
        // however many cells it changed.
        if (m_screen.redraw) RaiseRedraw();
        m_screen.redraw = false;
        return S_OK;
    }

    void OnRefresh() override {
        ExtentChangedView();
        PaintStep();
    }
    void PinConnectionChanged(size_t) override { OnRefresh(); }

    SIZE Extent() override { return {m_width, m_height}; }

    void Paint(plat::DC& dc, POINT origin) override {
        // No picture exists before the first PaintStep. Passing false keeps a paint from
        // requesting another paint.
        if (!m_picture) PaintStep(false);
        if (!m_picture) return;
        const plat::Bitmap& b = *m_picture->SharedBitmap();
        // Drawing still pending has to reach the bitmap before its pixels are copied.
        m_picture->Flush();
        dc.BitBlt(origin.x, origin.y, b.Width(), b.Height(), *m_picture, 0, 0);
    }

private:
    static framework::PropertyTable Properties() {
        using namespace framework;
        // The casts in the handlers hold because this private table is handed over only by
        // LCDDisplay's own constructor. Size, text size and border need handlers since they can
        // report a new extent; the colours get by with flags, as PaintStep notices them by
        // comparing looks.
        return {
            Long(L"LCDsize", 100, &LCDDisplay::m_size)
                .Key(L"LCDSize")
                .Initial(1)
                .Range(0, 10)
                .OnPut([](ComponentControl& c, LONG v) { static_cast<LCDDisplay&>(c).PutSize(v); }),
            Long(L"TextSize", 101, &LCDDisplay::m_textSize)
                .Key(L"TextSize")
                .Initial(20)
                .OnPut([](ComponentControl& c, LONG v) { static_cast<LCDDisplay&>(c).PutTextSize(v); }),
            Long(L"TextColour", 102, &LCDDisplay::m_textColourCode)
                .Key(L"TextColour")
                .Initial(1)
                .Effect(kModified | kRepaint),
            Long(L"BackColour", 103, &LCDDisplay::m_backColourCode).Key(L"BackColour").Effect(kModified | kRepaint),
            Long(L"DrawBorder", 104, &LCDDisplay::m_border).OnPut([](ComponentControl& c, LONG v) {
                static_cast<LCDDisplay&>(c).PutBorder(v);
            }),
            String(L"VERSION_STRING", 105, &LCDDisplay::m_version).Initial(Version()).Effect(kNoEffect),
        };
    }

    static std::wstring Version() {
        return L"v" + std::to_wstring(lcd::kVersionMajor) + L"." + std::to_wstring(lcd::kVersionMinor);
    }

    void PutSize(LONG v) {
        // A code outside the table is dropped before anything changes, so the control is not
        // marked as modified either.
        if (v < 0 || v > 10) return;
        const LONG old = m_size;
        ApplyLCDsize(v);
        MarkDirty();
        if (v != old) ExtentChangedView();
        PaintStep();
    }
    void PutTextSize(LONG v) {
        const LONG old = m_textSize;
        // There is no range check here: a size without a cell entry, such as 12, is stored, while
        // the cell keeps its former measures.
        ApplyTextSize(v);
        MarkDirty();
        if (v != old) ExtentChangedView();
        PaintStep();
    }
    // The size follows the border at the next change of size or text size.
    void PutBorder(LONG v) {
        const LONG old = m_border;
        m_border = v;
        if (v != old) ExtentChangedView();
        PaintStep();
    }

    void ApplyLCDsize(LONG code) {
        m_size = code;
        // The layout must be set before UpdateDisplaySize, which reads its rows and columns.
        m_screen.SetGeometry(code);
        UpdateDisplaySize();
    }
    void ApplyTextSize(LONG size) {
        m_textSize = size;
        if (const auto cell = lcd::TextCellOf(size)) m_cell = *cell;
        UpdateDisplaySize();
    }
    void UpdateDisplaySize() {
        // Each cell takes 2 extra pixels for the gap after it. A 16 by 2 display at text size 20
        // without a border is (15 + 2) * 16 + 2 = 274 wide and (20 + 2) * 2 + 2 = 46 high; with a
        // border UpdateDisplaySize gives 286 by 58.
        const int margin = m_border != 0 ? 14 : 2;
        m_width = (m_cell.width + 2) * m_screen.Layout().columns + margin;
        m_height = (m_cell.height + 2) * m_screen.Layout().rows + margin;
    }

    // Draws the cells that changed into the control's picture (every cell after a change of
    // look, or when none is marked), then asks the panel to show it.
    void PaintStep(bool invalidate = true) {
        const int x0 = m_border != 0 ? 8 : 2, y0 = x0;
        const COLORREF cellColour = lcd::ColourOf(m_backColourCode).value_or(RGB(0, 0, 0));
        // An unknown text colour keeps the last valid one, whereas an unknown background falls
        // back to black.
        if (const auto c = lcd::ColourOf(m_textColourCode)) m_textColour = *c;
        const Look look{m_size, m_textSize, m_textColourCode, m_backColourCode, m_border};
        bool changed = look != m_painted;
        if (!m_picture || m_picture->GetBitmap().Width() != m_width || m_picture->GetBitmap().Height() != m_height) {
            m_picture = std::make_unique<plat::ImageDC>(std::max(m_width, 1), std::max(m_height, 1), kFrame);
            changed = true;
        }
        bool all = std::none_of(m_screen.dirty.begin(), m_screen.dirty.end(), [](bool d) { return d; });
        plat::DC& dc = *m_picture;
        // The fill wipes the characters too, so each cell has to be drawn again even if its flag
        // is clear.
        if (changed) {
            dc.FillSolidRect(RECT{0, 0, m_width, m_height}, kFrame);
            all = true;
        }
        plat::LogFont lf;
        // A negative height asks for the character height without the internal leading. At 96 dots
        // per inch, 15 points give 15 * 96 / 72 = 20, hence -20.
        lf.lfHeight = -(m_cell.points * plat::kLogPixelsY / 72);
        lf.lfWeight = m_cell.bold ? plat::FW_BOLD : plat::FW_NORMAL;
        lf.lfFaceName = L"Courier";
        const plat::Font font(lf);
        const plat::Font* before = dc.SelectObject(&font);
        dc.SetBkMode(plat::TRANSPARENT);
        dc.SetTextColor(m_textColour);
        const int length = m_screen.Layout().rowLength;
        for (int i = 0; i < lcd::kCells; ++i) {
            const size_t at = static_cast<size_t>(i);
            if (!m_screen.dirty[at] && !all) continue;
            // Index 41 in rows of 40 is row 1, column 1; a shift of 1 moves it to column 2. At
            // text size 20 without a border it lands at x = 2 + 2 * 17 = 36 and y = 2 + 22 = 24.
            const lcd::Place place = lcd::PlaceOf(i, length);
            const int column = lcd::ScreenColumn(m_screen.shift, place.column, length);
            const int x = x0 + column * (m_cell.width + 2), y = y0 + place.row * (m_cell.height + 2);
            // The text is drawn with a transparent background, so the old character has to be
            // covered first.
            dc.FillSolidRect(RECT{x, y, x + m_cell.width, y + m_cell.height}, cellColour);
            const BYTE code = m_screen.text[at];
            // Control codes (the module's own character slots) show as blank cells.
            if (code >= 32) {
                // Each character stays inside its cell.
                dc.SaveDC();
                dc.IntersectClipRect(RECT{x, y, x + m_cell.width, y + m_cell.height});
                dc.TextOut(x, y, plat::FromCp1252(std::string(1, static_cast<char>(code))));
                dc.RestoreDC(-1);
            }
            m_screen.dirty[at] = false;
        }
        // The local font is about to be destroyed and must not stay selected in the picture's
        // context.
        dc.SelectObject(before);
        m_painted = look;
        if (invalidate) InvalidateView();
    }

    // The settings the picture was last drawn with. The defaulted comparison covers each field, so
    // a new property that alters the look belongs here, or a change of it would not force a full
    // redraw.
    struct Look {
        LONG size = 0, textSize = 0, textColour = 0, backColour = 0, border = 0;
        bool operator==(const Look&) const = default;
    };

    LONG m_size = 1, m_textSize = 20, m_textColourCode = 1, m_backColourCode = 0, m_border = 0;
    std::wstring m_version = Version();
    lcd::Screen m_screen;
    // The same measures as TextCellOf gives for 20, the initial text size.
    lcd::TextCell m_cell{15, 20, 15, true};
    int m_width = 0, m_height = 0;
    // The last valid text colour, kept apart from m_textColourCode, which may hold an unknown
    // code.
    COLORREF m_textColour = 0;
    Look m_painted;
    std::unique_ptr<plat::ImageDC> m_picture;
};

}  // namespace

QV_CONTROL_MODULE(lcd, LCDDisplay, kClsidPpgLCDDisplay, "ppgLCDDisplay")
