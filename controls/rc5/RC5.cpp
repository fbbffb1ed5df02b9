// The RC-5 infrared control: a receiver input, a transmitter output and the modulation of the
// sent signal on its 36 kHz carrier. The options, the target clock and the pins become the
// placeholders of its code file; the timer and carrier values follow the clock.
#include <cmath>

#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/radio/RadioControl.h"
#include "controls/rc5/RC5Texts.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"RC5";
    id.deviceSelectsCodeFile = false;
    return id;
}

// The nearest integer, a half to the even neighbour.
double Nearest(double v) {
    return std::nearbyint(v);
}

class RC5 final : public RadioControl {
public:
    RC5() : RadioControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

protected:
    // Three pins of the control's own, one offered at first.
    void NewInstance() override {
        RadioControl::NewInstance();
        ResizePinTable(0);
        for (LONG i = 0; i < 3; ++i) setupAPin(i, L"PWM", 0, false, -1, 0, false, 3, false);
        SetPinCount(1);
    }
    void StateLoaded() override { NamePins(); }

    PlaceholderTable Placeholders() override {
        if (m_rx == 2 || m_tx == 2)
            TimerTiming();
        else if (m_rx == 3)
            InterruptTiming();
        else {
            m_prescale = 7;
            m_preload = 0;
        }
        CarrierPwm();
        const bool rx = m_rx != 0, tx = m_tx != 0;
        const size_t txPin = rx ? 1 : 0;
        const size_t modulationPin = (rx ? 1 : 0) + (tx ? 1 : 0);
        const Pair receiver = PinPair(rx, 0, L"Error: RC-5 RX port must be connected");
        const Pair transmitter = PinPair(tx, txPin, L"Error: RC-5 TX port must be connected");
        const Pair modulation = PinPair(tx && m_modulation != 1, modulationPin, L"Error: RC-5 PWM must be connected");
        auto n = [](long v) { return std::to_wstring(v); };
        return {{L"%a", InstancePrefix(L"RC5_")},
                {L"%b", n(m_rx)},
                {L"%c", n(m_tx)},
                {L"%d", n(m_modulation)},
                {L"%e", n(m_preload)},
                {L"%f", n(m_prescale)},
                {L"%g", receiver.letter},
                {L"%h", receiver.bit},
                {L"%i", transmitter.letter},
                {L"%j", transmitter.bit},
                {L"%k", modulation.letter},
                {L"%l", modulation.bit},
                {L"%m", n(m_pwmPeriod)},
                {L"%n", n(m_pwmDuty)},
                {L"%o", n(m_pwmPrescale)},
                {L"%p", n(m_pwmChannel)},
                {L"%q", n(m_timingA)},
                {L"%r", n(m_timingB)},
                {L"%s", n(m_timingC)},
                {L"%t", m_invert ? L"1" : L"0"},
                {L"%u", n(m_addrSel)}};
    }

private:
    struct Pair {
        std::wstring letter, bit;
    };
    // A function's port letter and bit: "a" and "0" while it is not used; a used pin left
    // unconnected puts an #error line after the letter, so the compile stops with its text.
    Pair PinPair(bool used, size_t record, const std::wstring& error) const {
        if (!used) return {L"a", L"0"};
        const QVPin& pin = Pins().at(record);
        if (pin.Port < 0 || pin.Bit < 0) return {L"a\r\n#error \"" + error + L"\"\r\n", L"0"};
        const std::int16_t bits = Bits();
        return {placeholders::PortLetter(Wide(), pin.Port, bits),
                placeholders::BitNumber(Wide(), pin.Bit, pin.Port, bits)};
    }

    // The pins in use take the records from 0: receiver, transmitter, modulation output.
    void NamePins() {
        std::wstring names[3] = {L"RX", L"", L""};
        size_t k = m_rx != 0 ? 2 : 1;
        names[k - 1] = L"TX";
        if (m_tx != 0) ++k;
        names[k - 1] = L"PWM";
        for (size_t i = 0; i < static_cast<size_t>(PinCountValue()) && i < Pins().size(); ++i)
            Pin(i).PinName = names[i];
    }
    // The pins in use, 0 to 3 (the table holds three).
    void SetPinsUsed(LONG count) {
        SetPinCount(count < 0 ? 0 : count > 3 ? 3 : count);
        NamePins();
    }

    // A tick of about 1/9000 s for the Timer options.
    void TimerTiming() {
        const double clock = ClockSpeedValue();
        double a = Nearest(Nearest(clock / 9000) / 8);
        int n = 0;
        while (a > 255 && n < 7) {
            a = Nearest(a / 2);
            ++n;
        }
        m_prescale = static_cast<std::int16_t>(n);
        m_preload = static_cast<std::int16_t>(255 - a);
        m_timingA = 3;
        m_timingB = 23;
        m_timingC = 11;
    }
    // A tick of about 1/2252 s for the Interrupt receiver, a fixed one from about 58.4 MHz.
    void InterruptTiming() {
        const double clock = ClockSpeedValue();
        double a = Nearest(Nearest(clock / 2252) / 8);
        int n = 0;
        while (a > 25 && n < 7) {
            a = Nearest(a / 2);
            ++n;
        }
        if (a <= 25) {
            m_prescale = static_cast<std::int16_t>(n);
            m_preload = static_cast<std::int16_t>(255 - 5 * a);
            m_timingA = static_cast<std::int16_t>(255 - 4 * a);
            m_timingB = 255;
            m_timingC = static_cast<std::int16_t>(255 - 2 * a);
        } else {
            m_prescale = 3;
            m_preload = 0;
            m_timingA = 0;
            m_timingB = 255;
            m_timingC = 127;
        }
    }
    // The 36 kHz carrier: a quarter period in cycles, halved below 1024.
    void CarrierPwm() {
        m_pwmPrescale = 0;
        double a = Nearest(Nearest(static_cast<double>(ClockSpeedValue()) / 36000) / 4);
        while (a >= 1024) {
            a = Nearest(a / 2);
            ++m_pwmPrescale;
        }
        m_pwmPeriod = static_cast<std::int16_t>(a);
        m_pwmDuty = static_cast<std::int16_t>(Nearest(a / 2));
    }

    static framework::PropertyTable Properties() {
        using namespace framework;
        auto row = [](const wchar_t* name, DISPID id, std::int16_t RC5::*field, LONG initial) {
            return Integer(name, id, field).Key(name).Initial(initial).Effect(kNoEffect);
        };
        return {row(L"prop_iTXopt", 100, &RC5::m_tx, 0),
                row(L"prop_iRXopt", 101, &RC5::m_rx, 0),
                row(L"prop_iModulation", 102, &RC5::m_modulation, 0),
                Boolean(L"prop_bSigInvert", 103, &RC5::m_invert).Key(L"prop_bSigInvert").Effect(kNoEffect),
                Computed(
                    L"prop_iPinsUsed", 104, PropertyType::Integer,
                    [](const ComponentControl& c) { return static_cast<const RC5&>(c).PinCountValue(); },
                    [](ComponentControl& c, LONG v) { static_cast<RC5&>(c).SetPinsUsed(v); })
                    .Key(L"prop_iPinsUsed")
                    .Initial(1)
                    .Missing(3)
                    .Effect(kNoEffect),
                row(L"prop_iAddrSel", 105, &RC5::m_addrSel, 0),
                row(L"prop_iPWMchannel", 106, &RC5::m_pwmChannel, 1)};
    }

    std::int16_t m_tx = 0, m_rx = 0, m_modulation = 0, m_addrSel = 0, m_pwmChannel = 1;
    bool m_invert = false;
    std::int16_t m_prescale = 0, m_preload = 0, m_timingA = 0, m_timingB = 0, m_timingC = 0;
    std::int16_t m_pwmPeriod = 0, m_pwmDuty = 0, m_pwmPrescale = 0;
};

}  // namespace

QV_CONTROL_MODULE(rc5, RC5, kClsidPpgRC5, "Property")
