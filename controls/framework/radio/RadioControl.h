#pragma once
// What the RF, GPS, RC-5 and RFID controls share on the control template: the connection
// check over the pins the host is offered, the port width of a control that keeps one code
// file for every target, and the software-or-channel choice of a module that runs either on
// pins the user connects or on a numbered hardware channel.
#include <cstdint>
#include <string>
#include <utility>

#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"
#include "platform/text/Text.h"

namespace radio {

// Software mode: any value other than 0 (the page's ticked box is 1, an automation True -1).
// The pin count and the channel's placeholder both ask this.
inline bool SoftwareMode(std::int16_t software) {
    return software != 0;
}
// The channel's placeholder: "0" in software mode, else the channel number.
inline std::wstring ChannelText(std::int16_t software, std::int16_t channel) {
    return SoftwareMode(software) ? std::wstring(L"0") : std::to_wstring(channel);
}

}  // namespace radio

class RadioControl : public TemplateModuleControl {
public:
    // True when every pin the host is offered (the first PinCount of the table) is connected;
    // pins kept beyond them for another mode do not count.
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        bool ok = PinCountValue() <= static_cast<LONG>(Pins().size());
        for (LONG i = 0; ok && i < PinCountValue(); ++i) {
            const QVPin& pin = Pins()[static_cast<size_t>(i)];
            ok = pin.Port != -1 && pin.Bit != -1;
        }
        *v = ok ? -1 : 0;
        return S_OK;
    }

protected:
    explicit RadioControl(ControlIdentity identity) : TemplateModuleControl(std::move(identity)) {}

    // The port letter of a pin for its placeholder: "0" while unconnected. It is formed only
    // when the text holds the placeholder, so a DORN module's port index, which has no
    // letter, fails only a text that asks for one.
    std::wstring PortLetterIn(const wchar_t* placeholder, const QVPin& pin, std::int16_t bits) const {
        if (pin.Port == -1) return L"0";
        if (PlaceholderText().find(placeholder) == std::wstring::npos) return std::wstring();
        return placeholders::PortLetter(Wide(), pin.Port, bits);
    }
    // The port width: 0 until the device file is given.
    std::int16_t Bits() const { return OwnIdentity().deviceSelectsCodeFile ? PortWidth() : m_bits; }
    // A control with one code file still reads the device file's port width.
    void DeviceFileGiven() override {
        if (!OwnIdentity().deviceSelectsCodeFile) m_bits = static_cast<std::int16_t>(Device().PortBits());
    }

private:
    std::int16_t m_bits = 0;
};
