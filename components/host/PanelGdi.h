#pragma once
// The pens, brushes and fonts panel items draw with, made from the records they store.
#include "platform/gfx/GdiObjects.h"
#include "support/FileFunctions.h"

// The items' default pen: geometric with bevel joins, solid, width 1.
constexpr UINT kPanelPenStyle = 0x11000;

inline LOGPEN MakeLogPen(UINT style, LONG width, COLORREF colour) {
    LOGPEN pen;
    pen.lopnStyle = style;
    pen.lopnWidth = POINT{width, 0};
    pen.lopnColor = colour;
    return pen;
}

inline plat::Pen PenFromLog(const LOGPEN& pen) {
    return plat::Pen(static_cast<int>(pen.lopnStyle), pen.lopnWidth.x, pen.lopnColor);
}

// Solid, null and hatched brushes draw as such; a pattern brush cannot come from a stored
// record (it would name a bitmap of another process) and draws as no brush.
inline plat::Brush BrushFromLog(const LOGBRUSH& brush) {
    switch (brush.lbStyle) {
        case plat::BS_SOLID:
            return plat::Brush::Solid(brush.lbColor);
        case plat::BS_HATCHED:
            if (brush.lbHatch <= static_cast<DWORD>(plat::HS_DIAGCROSS))
                return plat::Brush::Hatched(static_cast<int>(brush.lbHatch), brush.lbColor);
            return plat::Brush::Null();
        default:
            return plat::Brush::Null();
    }
}

inline plat::LogFont DrawFontFromLog(const LOGFONT& font) {
    plat::LogFont lf;
    lf.lfHeight = font.lfHeight;
    lf.lfWidth = font.lfWidth;
    lf.lfWeight = font.lfWeight;
    lf.lfItalic = font.lfItalic;
    lf.lfUnderline = font.lfUnderline;
    lf.lfStrikeOut = font.lfStrikeOut;
    for (const WCHAR* c = font.lfFaceName; *c && c < font.lfFaceName + LF_FACESIZE; ++c)
        lf.lfFaceName.push_back(static_cast<wchar_t>(*c));
    return lf;
}
