#pragma once
// Windowless elements of a control's face, drawn through the drawing layer at the control's
// origin and driven by the host's mouse messages (positions in the control's own pixels; the
// layouts give twips, 15 to a pixel): a label, a multi-line text box with its colours, font
// and scroll position and a vertical scroll bar, and a picture button that acts when a mouse
// button goes down on it.
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/types.h"

namespace face {

// A rectangle given in twips, in pixels.
RECT TwipsRect(LONG left, LONG top, LONG width, LONG height);
bool Contains(const RECT& r, POINT p);

struct Label {
    RECT box{};
    std::wstring caption;
    COLORREF colour = 0x000000;
    bool centred = false;  // the caption centred in the box (else from its left)
    void Draw(plat::DC& dc, POINT origin) const;
};

// A vertical scroll bar over a range of lines: the arrows move a line, the track a page.
struct ScrollBar {
    RECT box{};
    int position = 0;  // the first line shown
    int maximum = 0;   // the largest first line
    int page = 1;      // lines shown at once
    void Draw(plat::DC& dc, POINT origin) const;
    // A mouse button went down at p: true when the position changed.
    bool MouseDown(POINT p);
    void Clamp();
};

// A read-only box of several lines, wrapped at its width, with a vertical scroll bar.
struct TextBox {
    TextBox(RECT frame, COLORREF back, COLORREF fore, int pointTenths, std::wstring faceName);

    RECT box{};
    COLORREF back, fore;
    plat::Font font;
    ScrollBar scroll;

    void SetText(const std::wstring& text) { m_text = text; }
    const std::wstring& Text() const { return m_text; }
    // The lines the text makes at the box's width (measured with the box's font on dc).
    std::vector<std::wstring> Lines(const plat::DC& dc) const;
    // The scroll position that shows the end of the text (the caret past its end).
    void ScrollToEnd() { m_toEnd = true; }
    void Draw(plat::DC& dc, POINT origin);
    bool MouseDown(POINT p) { return scroll.MouseDown(p); }

private:
    RECT TextArea() const;
    std::wstring m_text;
    bool m_toEnd = false;
};

// A button showing a picture (drawn into its face) that acts on mouse-down, any button.
struct PictureButton {
    RECT box{};
    std::function<void(plat::DC&, const RECT&)> picture;
    std::function<void()> action;
    std::wstring tooltip;
    void Draw(plat::DC& dc, POINT origin) const;
    bool MouseDown(POINT p) const;
};

// Pictures for picture buttons: a cross (clear) and a plus (add).
void DrawCross(plat::DC& dc, const RECT& r);
void DrawPlus(plat::DC& dc, const RECT& r);

}  // namespace face
