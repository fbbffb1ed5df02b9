#pragma once
// The geometry of the chip picture: the package body, the pin boxes with their number and
// label anchors, the extent of the whole picture and the pin under a point. Text widths come
// from the caller (the drawing layer's measurement, or fixed numbers in tests), so the
// arithmetic runs without a display.
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace chippicture {

// Where a pin sits: the side of the package and its order on that side.
enum class Side { Left, Bottom, Right, Top };

struct PinPlace {
    int pin = 0;  // from 1
    Side side = Side::Left;
    RECT box{};            // the drawn 8 x 8 box
    POINT number{};        // anchor of the pin number
    POINT label{};         // anchor of the label
    UINT numberAlign = 0;  // a text alignment of the drawing layer
    UINT labelAlign = 0;
    bool turned = false;  // the label is written turned by 90 degrees
};

class Layout {
public:
    // widthOf(pin) is the width of that pin's label in the current font.
    Layout(int sides, int pinCount, std::function<int(int pin)> widthOf);

    int Sides() const { return m_sides; }
    int PinCount() const { return m_pins; }
    const RECT& Body() const { return m_body; }
    // The picture's extent (left 0, top 0).
    RECT Extent() const;
    // Every pin in drawing order (left, bottom, right, top).
    const std::vector<PinPlace>& Pins() const { return m_places; }
    // The pin whose hit box contains the point, 0 when none.
    int HitTest(int x, int y) const;

private:
    // The widest label of pins first ... last.
    int Widest(int first, int last) const;
    void Place();

    int m_sides;
    int m_pins;
    std::function<int(int)> m_widthOf;
    RECT m_body{};
    std::vector<PinPlace> m_places;
};

}  // namespace chippicture
