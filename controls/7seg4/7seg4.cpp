// The quad seven-segment display: four multiplexed common-anode digits with their points, four
// anode pins choosing the digit and eight active-low segment pins, lit from the pins the
// simulated program drives or from its SHOW_DIGIT macro, in four colours and many sizes.
#include <array>

#include "controls/7seg4/7seg4Texts.h"
#include "controls/framework/lamps/LampCode.h"
#include "controls/framework/segments/SegmentDisplay.h"
#include "controls/framework/segments/SegmentPictures.h"

namespace {

constexpr int kAnodes = 4, kSegments = segments::kSegmentCount;
// Shown over a lit segment, an overlay leaves 15 % of its colour.
constexpr LONG kOverlayOpacity = 85;
constexpr COLORREF kWhite = 0xFFFFFF;

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"LED7SEG4";
    id.multipleAllowed = true;
    id.descriptionResource = 61;
    id.macroDisplayResources = {115};
    id.parameterDisplayResources = {39, 137, 37};
    id.pinKeys = PinKeys::NumberedFirst;
    return id;
}

class led7seg4 final : public segments::SegmentDisplay {
public:
    led7seg4() : SegmentDisplay(Identity(), 16, kWhite, L"") {
        for (int c = 0; c < segments::kColourCount; ++c)
            Pictures().Load(m_backgrounds[static_cast<size_t>(c)], segments::QuadFile(c));
        for (size_t i = 0; i < m_overlays.size(); ++i) {
            ImageElement& e = m_overlays[i];
            Pictures().Load(e, segments::OverlayFile(static_cast<int>(i) % kSegments));
            e.SetOpacity(kOverlayOpacity);
            e.SetTransparentColour(kWhite);
        }
        SetProperties(Properties());
        Initialise();
    }

protected:
    // Anode pin i (on bit 3 - i of port 0) drives digit cell 3 - i; the segments want port 1,
    // A to G and the point on bits 0 to 7.
    void NewInstance() override {
        static constexpr const wchar_t* kAnodeNames[kAnodes] = {L"Anode 3", L"Anode 2", L"Anode 1", L"Anode 0"};
        for (LONG i = 0; i < kAnodes; ++i)
            setupAPin(i, PinText(static_cast<SHORT>(13 - i), kAnodeNames[i]), 0, true, i == 0 ? -1 : 0, 3 - i, false, 1,
                      false);
        for (LONG j = 0; j < kSegments; ++j)
            setupAPin(kAnodes + j, PinText(segments::kSegmentPinTexts[j], segments::kSegmentPinNames[j]), 1, true,
                      j == 0 ? -1 : kAnodes, j, false, 1, false);
    }

    PlaceholderTable Placeholders() override {
        const auto bits = static_cast<std::int16_t>(Code().GetPortBits());
        auto bit = [&](size_t pin) { return lamps::PinBit(Wide(), Pins().at(pin), bits); };
        PlaceholderTable table = {{L"%a", L"SEVENSEG4_" + InstanceText()},
                                  {L"%b", lamps::PortLetter(Wide(), Pins().at(kAnodes), bits)},
                                  {L"%c", lamps::PortLetter(Wide(), Pins().at(0), bits)}};
        // %d to %k the segments' bits, %l to %o the anodes'.
        wchar_t letter = L'd';
        for (size_t j = 0; j < kSegments; ++j) table.push_back({std::wstring{L'%', letter++}, bit(kAnodes + j)});
        for (size_t i = 0; i < kAnodes; ++i) table.push_back({std::wstring{L'%', letter++}, bit(i)});
        table.push_back({L"%p", std::to_wstring(m_commonAnode)});
        return table;
    }

    // SHOW_DIGIT(DIGIT, VALUE, DECIMAL_PT): the anode of the digit high (none for a digit
    // outside 0 to 3), the segments at the value's levels, the point lit by a non-zero
    // DECIMAL_PT.
    HRESULT OnMacroCall(MacroCall& call) override {
        if (call.macro != 0 || Macros().empty()) return S_OK;
        call.cycles = 32;
        const std::vector<std::int16_t> a = segments::ShowDigitArguments(call.arguments, 3, 1);
        const std::uint8_t pattern = segments::DigitPattern(static_cast<std::uint8_t>(a[1]));
        for (int i = 0; i < kAnodes; ++i) Pin(static_cast<size_t>(i)).SimValue = i == a[0];
        for (int j = 0; j < kSegments; ++j) Pin(static_cast<size_t>(kAnodes + j)).SimValue = (pattern >> j) & 1;
        Pin(kAnodes + 7).SimValue = a[2] == 0;
        call.SetAffected({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        return Refresh();
    }

    void Layout() override {
        const LONG a = CellWidthTwips(), h = CellHeightTwips();
        for (ImageElement& e : m_backgrounds) {
            e.SetVisible(false);
            e.Move(0, 0);
            e.SetSize(4 * a, h);
        }
        for (size_t k = 0; k < m_overlays.size(); ++k) {
            ImageElement& e = m_overlays[k];
            e.SetVisible(false);
            e.Move(static_cast<LONG>(kAnodes - 1 - k / kSegments) * a, 0);
            e.SetSize(a, h);
        }
    }

    // A segment is dark while its digit's anode is low, or, once a run has started, while its
    // own pin is high.
    void Show() override {
        for (size_t c = 0; c < m_backgrounds.size(); ++c) m_backgrounds[c].SetVisible(static_cast<LONG>(c) == Colour());
        for (size_t k = 0; k < m_overlays.size(); ++k) {
            const bool anode = Pins().at(k / kSegments).SimValue;
            const bool segment = Pins().at(kAnodes + k % kSegments).SimValue;
            m_overlays[k].SetVisible(!anode || (segment && HasSimulated()));
        }
    }

    void DrawPictures(plat::DC& dc, POINT origin) override {
        for (const ImageElement& e : m_backgrounds) e.Draw(dc, origin);
        for (const ImageElement& e : m_overlays) e.Draw(dc, origin);
    }

private:
    static framework::PropertyTable Properties() {
        framework::PropertyTable rows = DisplayRows();
        // Kept for the code's %p only: neither saved nor shown on the page.
        rows.push_back(framework::Long(L"CommonAnode", 102, &led7seg4::m_commonAnode).Effect(framework::kNoEffect));
        return rows;
    }

    LONG m_commonAnode = 0;
    std::array<ImageElement, segments::kColourCount> m_backgrounds;
    // Digit (anode pin) i, segment j at i * 8 + j.
    std::array<ImageElement, kAnodes * kSegments> m_overlays;
};

}  // namespace

QV_CONTROL_MODULE(sevenseg4, led7seg4, kClsidPpg7seg4, "ppg7seg4")
