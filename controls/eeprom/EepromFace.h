#pragma once
// The EEPROM control's face: eight rows of an address box and a value box (green on black,
// "Courier New"), the column captions, the scroll bar beside the rows and the bottom line
// that tells the size, laid out in twips on the control's 2500 by 2500.
#include <array>
#include <string>

#include "controls/eeprom/EepromMemory.h"
#include "controls/framework/face/FaceElements.h"
#include "platform/gfx/GdiObjects.h"

namespace eeprom {

class Face {
public:
    Face();

    // The far corner of the layout: 2500 by 2500 twips.
    static SIZE Extent();

    void SetRow(int row, const std::wstring& location, const std::wstring& value);
    const std::wstring& Location(int row) const { return m_location.at(static_cast<size_t>(row)); }
    const std::wstring& Value(int row) const { return m_value.at(static_cast<size_t>(row)); }
    // The bottom lines: the size (drawn on top, the two overlap) and the chip.
    void SetLines(const std::wstring& size, const std::wstring& chip);
    const std::wstring& SizeLine() const { return m_sizeLine.caption; }
    const std::wstring& ChipLine() const { return m_chipLine.caption; }

    // Disabled: the boxes greyed, the mouse does nothing to them or to the scroll bar.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool Enabled() const { return m_enabled; }
    // Hidden: nothing is drawn (the panel shows through) and the mouse does nothing.
    void SetVisible(bool visible) { m_visible = visible; }
    bool Visible() const { return m_visible; }

    // The scroll bar's value is the first address shown; its maximum is size - 8 (at least 0).
    int FirstAddress() const { return m_scroll.position; }
    void SetFirstAddress(int address);
    void SetScrollMaximum(int maximum);
    int ScrollMaximum() const { return m_scroll.maximum; }

    void Paint(plat::DC& dc, POINT origin) const;
    // A mouse button down at p (the control's pixels): the scroll bar moved (true), else the
    // row of the value box under it (-1 for none).
    bool ScrollAt(POINT p);
    int ValueRowAt(POINT p) const;
    // The middle of a row's value box, for the pointer.
    static POINT ValueBoxMiddle(int row);

private:
    void DrawBox(plat::DC& dc, POINT origin, const RECT& box, const std::wstring& text) const;

    std::array<std::wstring, kRows> m_location, m_value;
    face::Label m_locationCaption, m_valueCaption, m_sizeLine, m_chipLine;
    face::ScrollBar m_scroll;
    plat::Font m_font;
    bool m_enabled = true, m_visible = true;
};

}  // namespace eeprom
