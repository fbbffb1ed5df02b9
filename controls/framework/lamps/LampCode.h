#pragma once
// What the lamp controls share about their properties and their macro code: the rows of their
// shape and size, and for a pin its port as its letter ("a" up; "0" while unconnected) and its
// bit, both on the target's port width.
#include <string>

#include "controls/framework/ComponentControl.h"
#include "controls/framework/PlaceholderValues.h"

namespace lamps {

// The shape (0 circle, 1 oval, 2 square, 3 rectangle, up to the last shape; another value loads
// as the circle) and the width and height (10 to 40 pixels, 24 new, a bag value clamped), each
// kept under its own name.
template <class C>
framework::PropertyRow ShapeRow(DISPID id, LONG C::*field, LONG lastShape, unsigned effect) {
    return framework::Long(L"LEDShape", id, field).Key(L"LEDShape").Range(0, lastShape).Effect(effect);
}
template <class C>
framework::PropertyRow SizeRow(const wchar_t* name, DISPID id, LONG C::*field, unsigned effect) {
    return framework::Long(name, id, field)
        .Key(name)
        .Initial(24)
        .Range(10, 40, framework::Outside::Clamp)
        .Effect(effect);
}

inline std::wstring PortLetter(const WidePort& wide, const QVPin& pin, std::int16_t portBits) {
    if (pin.Port == -1) return L"0";
    return placeholders::PortLetter(wide, pin.Port, portBits);
}

inline std::wstring PinBit(const WidePort& wide, const QVPin& pin, std::int16_t portBits) {
    return placeholders::BitNumber(wide, pin.Bit, pin.Port, portBits);
}

}  // namespace lamps
