#pragma once
// What the lamp controls put for a pin into their macro code: the pin's port as its letter
// ("a" up; "0" while unconnected) and its bit, both on the target's port width.
#include <string>

#include "controls/framework/ComponentControl.h"

namespace lamps {

inline std::wstring PortLetter(const WidePort& wide, const QVPin& pin, std::int16_t portBits) {
    if (pin.Port == -1) return L"0";
    return std::wstring(1, static_cast<wchar_t>(L'a' + wide.GetWidePortVal(pin.Port, portBits)));
}

inline std::wstring PinBit(const WidePort& wide, const QVPin& pin, std::int16_t portBits) {
    return std::to_wstring(wide.GetWidePortPin(static_cast<std::int16_t>(pin.Bit), pin.Port, portBits));
}

}  // namespace lamps
