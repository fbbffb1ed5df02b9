// The single seven-segment display: one digit with its point, a common pin and eight segment
// pins, wired common anode or common cathode, lit from the pins the simulated program drives
// or from its SHOW_DIGIT and CLEAR_DIGIT macros, in four colours and many sizes.
#include <array>

#include "controls/7seg/7segTexts.h"
#include "controls/framework/lamps/LampCode.h"
#include "controls/framework/segments/SegmentDisplay.h"
#include "controls/framework/segments/SegmentPictures.h"

namespace {

constexpr int kSegments = segments::kSegmentCount;
// An unlit segment: its picture darkened.
constexpr LONG kUnlit = -50;

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"LED7SEG1";
    id.multipleAllowed = true;
    id.descriptionResource = 60;
    id.macroDisplayResources = {115, 25};
    id.parameterDisplayResources = {137, 37};
    id.pinKeys = PinKeys::NumberedFirst;
    return id;
}

class led7seg final : public segments::SegmentDisplay {
public:
    led7seg() : SegmentDisplay(Identity(), 4, 0x000000, L"LED7SEG") {
        for (ImageElement& e : m_unlit) e.SetLightness(kUnlit);
        SetProperties(Properties());
        Initialise();
    }

protected:
    // The common pin wants bit 3 of port 0, the segments A to G and the point bits 0 to 7 of
    // port 1.
    void NewInstance() override {
        setupAPin(0, PinText(29, L"Common"), 0, false, -1, 3, false, 1, false);
        for (LONG j = 0; j < kSegments; ++j)
            setupAPin(1 + j, PinText(segments::kSegmentPinTexts[j], segments::kSegmentPinNames[j]), 1, false,
                      j == 0 ? -1 : 1, j, false, 1, false);
    }

    PlaceholderTable Placeholders() override {
        const auto bits = static_cast<std::int16_t>(Code().GetPortBits());
        PlaceholderTable table = {{L"%a", L"SEVENSEG1_" + InstanceText()},
                                  {L"%b", lamps::PortLetter(Wide(), Pins().at(1), bits)},
                                  {L"%c", lamps::PortLetter(Wide(), Pins().at(0), bits)}};
        // %d to %k the segments' bits, %l the common pin's.
        wchar_t letter = L'd';
        for (size_t j = 0; j < kSegments; ++j)
            table.push_back({std::wstring{L'%', letter++}, lamps::PinBit(Wide(), Pins().at(1 + j), bits)});
        table.push_back({L"%l", lamps::PinBit(Wide(), Pins().at(0), bits)});
        table.push_back({L"%m", std::to_wstring(m_commonAnode)});
        return table;
    }

    // SHOW_DIGIT(VALUE, DECIMAL_PT) drives every pin; CLEAR_DIGIT sets the common pin inactive
    // and keeps the segments' levels.
    HRESULT OnMacroCall(MacroCall& call) override {
        if (call.macro < 0 || static_cast<size_t>(call.macro) >= Macros().size() || call.macro > 1) return S_OK;
        call.cycles = 32;
        const bool anode = m_commonAnode != 0;
        if (call.macro == 1) {
            Pin(0).SimValue = !anode;
            call.SetAffected({0});
            return Refresh();
        }
        const std::vector<std::int16_t> a = segments::ShowDigitArguments(call.arguments, 2, 0);
        std::uint8_t pattern = segments::DigitPattern(static_cast<std::uint8_t>(a[0]));
        // A 1 bit a high pin in both polarities.
        if (!anode) pattern = static_cast<std::uint8_t>(255 - pattern);
        Pin(0).SimValue = anode;
        for (int j = 0; j < 7; ++j) Pin(static_cast<size_t>(1 + j)).SimValue = (pattern >> j) & 1;
        Pin(8).SimValue = a[1] != 0 ? !anode : anode;
        call.SetAffected({0, 1, 2, 3, 4, 5, 6, 7, 8});
        return Refresh();
    }

    // The current colour's pictures, lit and darkened, on the whole control.
    void Layout() override {
        const bool load = Colour() != m_loadedColour;
        m_loadedColour = Colour();
        for (int s = 0; s < kSegments; ++s) {
            for (ImageElement* e : {&m_lit[static_cast<size_t>(s)], &m_unlit[static_cast<size_t>(s)]}) {
                if (load) Pictures().Load(*e, segments::SegmentFile(Colour(), s));
                e->SetVisible(false);
                e->Move(0, 0);
                e->SetSize(CellWidthTwips(), CellHeightTwips());
            }
        }
    }

    // Lit once a run has started, while the common pin and the segment's pin are at their
    // active levels (the common pin high for a common anode, low for a common cathode, the
    // segment's pin the other way round).
    void Show() override {
        const bool anode = m_commonAnode != 0;
        const bool common = Pins().at(0).SimValue == anode;
        for (size_t s = 0; s < kSegments; ++s) {
            const bool lit = (Simulating() || HasSimulated()) && common && Pins().at(1 + s).SimValue != anode;
            m_lit[s].SetVisible(lit);
            m_unlit[s].SetVisible(!lit);
        }
    }

    void DrawPictures(plat::DC& dc, POINT origin) override {
        for (size_t s = 0; s < kSegments; ++s) {
            m_lit[s].Draw(dc, origin);
            m_unlit[s].Draw(dc, origin);
        }
    }

private:
    static framework::PropertyTable Properties() {
        framework::PropertyTable rows = DisplayRows();
        // Non-zero a common anode; any value is taken.
        rows.push_back(framework::Long(L"CommonAnode", 102, &led7seg::m_commonAnode)
                           .Key(L"CommonAnode")
                           .Initial(1)
                           .Effect(framework::kModified));
        return rows;
    }

    LONG m_commonAnode = 1, m_loadedColour = -1;
    std::array<ImageElement, kSegments> m_lit, m_unlit;
};

}  // namespace

QV_CONTROL_MODULE(sevenseg, led7seg, kClsidPpg7seg1, "ppg7seg1")
