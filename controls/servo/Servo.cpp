// The servo control: up to eight hobby servos, each driven by a pulse on one pin. Its macros,
// C and pins come from its code file through the control template; it adds the channel count
// over a table of eight pins, a setting word per channel (its trim), the timer counts of the
// target's clock, eighteen placeholders, and a wheel per channel that turns while the flowchart
// sets the servos' positions.
#include <array>
#include <filesystem>

#include "controls/framework/CodeFile.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/ImageElement.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/servo/ServoLogic.h"
#include "controls/servo/ServoTexts.h"
#include "platform/com/ComError.h"
#include "platform/text/Text.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"Servo";
    return id;
}

// The image lies in a folder beside the library that bears the library's name without its
// extension: lib/Servo.dll gives lib/Servo/Wheel.png.
std::wstring WheelPath(const std::wstring& libraryPath) {
    const std::filesystem::path p = plat::ToPath(libraryPath);
    return plat::FromPath(p.parent_path() / p.stem() / "Wheel.png");
}

// Links the stored settings, the code generator's placeholders and the simulated wheels. A
// simulated macro changes the wanted angles in m_channels, and Layout brings the images up to them
// and asks for a repaint. m_count is one less than the number of servos in use, hence the many
// m_count + 1. The pin and setting tables keep all eight channels whatever the count, so lowering
// it discards no settings.
class Servo final : public TemplateModuleControl {
public:
    Servo() : TemplateModuleControl(Identity()) {
        // The defaults run from 260 to 372 in steps of 16, which leaves the low four bits at 4,
        // and TrimValue turns that into 200 for every channel.
        for (int i = 0; i < servo::kChannels; ++i)
            m_data[static_cast<size_t>(i)] = static_cast<std::int16_t>(260 + 16 * i);
        SetProperties(Properties());
        const std::wstring wheel = WheelPath(LibraryPath());
        for (ImageElement& image : m_wheels) {
            image.LoadFile(wheel);
            image.SetSize(PixelsToTwips(servo::kShownSide), PixelsToTwips(servo::kShownSide));
        }
        Initialise();
    }

    HRESULT put_ClockSpeed(LONG clock) override {
        const HRESULT hr = TemplateModuleControl::put_ClockSpeed(clock);
        // The counts follow only a clock that the base class has accepted, so they never belong to
        // a refused value.
        if (SUCCEEDED(hr)) m_counts = servo::CalcTimerCounts(clock);
        return hr;
    }

    // Macros 2 and 5 set a channel's position, 4 steps it; the others simulate nothing.
    HRESULT SimMacroCall(LONG id, VARIANT params, LONG* ret, VARIANT* affected, LONG* cycles) override {
        // The template's version runs first and its failure ends the call. The qualified names
        // bypass virtual dispatch, which would lead back into this method.
        const HRESULT hr = TemplateModuleControl::SimMacroCall(id, params, ret, affected, cycles);
        if (FAILED(hr)) return hr;
        return ComponentControl::SimMacroCall(id, params, ret, affected, cycles);
    }

    // Only the pins the host sees must be connected.
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        bool ok = true;
        // A port or bit of -1 marks an unconnected pin. With m_count at 2 only pins 0 to 2 are
        // looked at, so the unused channels cannot make the result false.
        for (LONG i = 0; i < PinCountValue() && static_cast<size_t>(i) < Pins().size(); ++i)
            ok = ok && Pins()[static_cast<size_t>(i)].Port != -1 && Pins()[static_cast<size_t>(i)].Bit != -1;
        *v = ok ? -1 : 0;
        return S_OK;
    }

protected:
    HRESULT OnSimMacroCall(LONG macro, const std::vector<BYTE>& params, LONG& result) override {
        if (macro != 2 && macro != 4 && macro != 5) return S_OK;
        // The parameters arrive as single bytes, channel first and position second; a missing one
        // counts as 0.
        const LONG channel = params.size() > 0 ? params[0] : 0;
        const LONG position = params.size() > 1 ? params[1] : 0;
        // Stepping yields 1 once the channel has reached its position and 0 before that; setting
        // yields 0.
        result = macro == 4 ? m_channels.StepPosition(channel, position) : m_channels.SetPosition(channel, position);
        Layout();
        return S_OK;
    }

    PlaceholderTable Placeholders() override {
        const std::int16_t bits = PortWidth();
        std::wstring a = std::to_wstring(m_counts.high), b = std::to_wstring(m_counts.low);
        if (DornTarget()) {
            const LONG port = Pins().at(0).Port;
            if (port < 0) {
                // The #error line goes into the generated C in place of the value, so compiling
                // stops with this message when no port is set.
                a = L"Servo\r\n#error \"Error: Module must be defined\"\r\n";
                b.clear();
            } else {
                const std::int16_t w = Wide().GetWidePortVal(port, bits);
                // Splits the port value into bytes: 291 gives 1 for %b and 35 for %a. Here %a
                // holds the low part, whereas the timer counts put their high part there.
                const int quotient = w / 256;
                b = std::to_wstring(quotient);
                a = std::to_wstring(w - 256 * quotient);
            }
        }
        std::wstring g, h;
        // Both lists have eight entries whatever the count; with the default settings %h is 200
        // eight times.
        for (size_t i = 0; i < servo::kChannels; ++i) {
            const QVPin& pin = Pins().at(i);
            if (i) {
                g += L",";
                h += L",";
            }
            g += std::to_wstring(Wide().GetWidePortPin(static_cast<std::int16_t>(pin.Bit), pin.Port, bits));
            h += std::to_wstring(servo::TrimValue(m_data[i]));
        }
        PlaceholderTable table{{L"%a", a},       {L"%b", b},       {L"%c", L"0x01"},
                               {L"%d", L"0x0b"}, {L"%e", L"0x0a"}, {L"%f", std::to_wstring(m_count + 1)},
                               {L"%g", g},       {L"%h", h},       {L"%i", std::to_wstring(m_counts.count3125)}};
        // The channels take %j to %q, and %r follows directly, so a ninth channel would collide
        // with it. A port value of 2 gives the letter c; channels not in use get an a, so their
        // placeholders are still filled.
        for (int i = 0; i < servo::kChannels; ++i) {
            std::wstring letter = L"a";
            if (i <= m_count)
                letter = std::wstring(
                    1,
                    static_cast<wchar_t>(L'a' + Wide().GetWidePortVal(Pins().at(static_cast<size_t>(i)).Port, bits)));
            table.push_back({std::wstring(L"%") + static_cast<wchar_t>(L'j' + i), letter});
        }
        table.push_back({L"%r", L"SERVO_" + InstanceText()});
        return table;
    }

    void StateLoaded() override {
        // The pin count follows the loaded m_count, but the pins are not read from the code file
        // again as PutServoCount does for added channels.
        SetPinCount(m_count + 1);
        ExtentChangedView();
        Layout();
        InvalidateView();
    }

    void OnRefresh() override { Layout(); }

    SIZE Extent() override { return {(m_count + 1) * servo::kShownSide, servo::kShownSide}; }

    // Nothing is worked out here: Layout has already set each wheel's place, angle and visibility.
    void Paint(plat::DC& dc, POINT origin) override {
        for (const ImageElement& image : m_wheels) image.Draw(dc, origin);
    }

private:
    static framework::PropertyTable Properties() {
        using namespace framework;
        PropertyTable rows;
        // The stored number is the count less one, so the initial 7 means eight servos.
        rows.push_back(Integer(L"ServoCount", 100, &Servo::m_count)
                           .Key(L"ServoCount")
                           .Initial(7)
                           .LoadRange(0, 7)
                           .OnPut([](ComponentControl& c, LONG v) { static_cast<Servo&>(c).PutServoCount(v); }));
        for (int i = 0; i < servo::kChannels; ++i) {
            // The identifiers run from 101 to 108, just below ShowSim's 109. The lambdas capture i
            // by value because they are called long after the loop has ended.
            PropertyRow row = Computed(
                L"ChannelData" + std::to_wstring(i), 101 + i, PropertyType::Integer,
                [i](const ComponentControl& c) { return static_cast<const Servo&>(c).m_data[static_cast<size_t>(i)]; },
                [i](ComponentControl& c, LONG v) {
                    static_cast<Servo&>(c).m_data[static_cast<size_t>(i)] = static_cast<std::int16_t>(v);
                });
            // The initial value must stay equal to the one the constructor puts into m_data. The
            // storage key has the number in the middle: ChannelData3 is kept under Channel3Data.
            rows.push_back(row.Key(L"Channel" + std::to_wstring(i) + L"Data").Initial(260 + 16 * i));
        }
        rows.push_back(Boolean(L"ShowSim", 109, &Servo::m_showSim).Key(L"ShowSim").Initial(1));
        return rows;
    }

    // The channels that come into use get their pins afresh from the code file; a count outside
    // 0 to 7 is refused.
    void PutServoCount(LONG n) {
        if (n < 0 || n >= servo::kChannels) return;
        // Both old values are taken before they are overwritten. Going from three servos to six
        // finds 3 pins here and then loads pins 4 to 6; going down loads none.
        const LONG before = PinCountValue(), was = m_count;
        m_count = static_cast<std::int16_t>(n);
        SetPinCount(n + 1);
        if (n + 1 > before) LoadPinTable(before + 1);
        MarkDirty();
        if (n != was) ExtentChangedView();
        Layout();
        InvalidateView();
    }

    void LoadPinTable(LONG first) {
        const LONG last = PinCountValue();
        // Pins are counted from 1 here, as in the code file's keys, whereas setupAPin takes them
        // from 0.
        if (first > last || first <= 0) return;
        for (LONG k = first; k <= last && static_cast<size_t>(k) <= Pins().size(); ++k) {
            const std::wstring key = std::to_wstring(k);
            setupAPin(k - 1, Code().GetIniKeyValue(L"Pins", key, L""),
                      CodeFileNumber(Code().GetIniKeyValue(L"PinPort", key, L"0")),
                      CodeFileFlag(Code().GetIniKeyValue(L"PinMustUsePort", key, L"False")),
                      CodeFileNumber(Code().GetIniKeyValue(L"SamePortAsPinX", key, L"0")),
                      CodeFileNumber(Code().GetIniKeyValue(L"PinDesiredBit", key, L"0")),
                      CodeFileFlag(Code().GetIniKeyValue(L"PinMustUsePin", key, L"0")),
                      CodeFileNumber(Code().GetIniKeyValue(L"PinDirection", key, L"3")),
                      CodeFileFlag(Code().GetIniKeyValue(L"PinValue", key, L"0")));
        }
    }

    // The paint step: the wheels of the channels in use side by side, each turned only when its
    // angle changed; hidden while simulating without ShowSim.
    void Layout() {
        bool changed = false;
        // m_laidOut starts at -1, so the first call places all wheels; later ones do so only when
        // the count has changed.
        if (m_count != m_laidOut) {
            for (int i = 0; i < servo::kChannels; ++i) {
                ImageElement& image = m_wheels[static_cast<size_t>(i)];
                image.Move(i > m_count ? 0 : PixelsToTwips(i * servo::kShownSide), 0);
                if (i > m_count) image.SetVisible(false);
            }
            changed = true;
        }
        for (int i = 0; i <= m_count && i < servo::kChannels; ++i) {
            const auto c = static_cast<size_t>(i);
            ImageElement& image = m_wheels[c];
            if (Simulating() && !m_showSim) {
                // The visibility is read before it is set, so that only a real change leads to a
                // repaint.
                changed = changed || image.Visible();
                image.SetVisible(false);
                // Skipping the rotation leaves wanted and shown apart, so a hidden wheel catches
                // up when it is next shown.
                continue;
            }
            if (m_channels.wanted[c] != m_channels.shown[c]) {
                image.SetRotation(m_channels.wanted[c]);
                m_channels.shown[c] = m_channels.wanted[c];
                changed = true;
            }
            changed = changed || !image.Visible();
            image.SetVisible(true);
        }
        m_laidOut = m_count;
        if (changed) InvalidateView();
    }

    // m_laidOut is the count the wheels were last placed for.
    std::int16_t m_count = 7, m_laidOut = -1;
    std::array<std::int16_t, servo::kChannels> m_data{};
    bool m_showSim = true;
    servo::TimerCounts m_counts;
    servo::Channels m_channels;
    std::array<ImageElement, servo::kChannels> m_wheels;
};

}  // namespace

QV_CONTROL_MODULE(servo, Servo, kClsidPpgServo, "Property")
