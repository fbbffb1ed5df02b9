#pragma once
// Where the painter and the styled text blocks get text sizes from. The drawing layer's
// own measurement is the default; a caller can hand in another source (fixed cells, say)
// so that layouts come out the same on every machine.
#include <string_view>

#include "platform/gfx/DC.h"

class TextMetricsSource {
public:
    virtual ~TextMetricsSource() = default;
    // Width and height of one line in the DC's selected font, in logical units.
    virtual SIZE Extent(const plat::DC& dc, std::wstring_view line) const = 0;
    // The height of the DC's selected font (the platform's tmHeight), in logical units.
    virtual int FontHeight(const plat::DC& dc) const = 0;
};

// The drawing layer's measurement (Pango through the DC).
const TextMetricsSource& DeviceTextMetrics();

// Every character one cell wide, every line one cell high, whatever the font.
class FixedCellMetrics : public TextMetricsSource {
public:
    FixedCellMetrics(int cellWidth, int cellHeight) : m_width(cellWidth), m_height(cellHeight) {}
    SIZE Extent(const plat::DC&, std::wstring_view line) const override {
        return {static_cast<LONG>(line.size()) * m_width, m_height};
    }
    int FontHeight(const plat::DC&) const override { return m_height; }

private:
    int m_width;
    int m_height;
};
