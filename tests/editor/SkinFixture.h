#pragma once
// A skin set up the way the flowchart painter sets it up (constants at the constant level,
// per-paint and per-icon variables, the chart font and icon colours), and a contact sheet
// that draws every icon part of a skin into one picture, one cell each.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/DCState.h"
#include "editor/Render.h"
#include "platform/gfx/CairoDC.h"
#include "support/XMLTag.h"

namespace qvtest {

inline void SetPainterConstants(Render& r) {
    r.SetLevelConstant(true, 3);
    r.SetNumber(L"W", 250, 3);
    r.SetNumber(L"H", 100, 3);
    r.SetNumber(L"G", 60, 3);
    r.SetNumber(L"L", 12, 3);
    r.SetNumber(L"Irgb", 0xAAFFFF, 3);
    r.SetNumber(L"Srgb", 0xFFFFC0, 3);
    r.SetNumber(L"Drgb", 0xD5FFFF, 3);
    r.SetNumber(L"Dview", 1, 3);
    r.SetNumber(L"Tview", 1, 3);
    r.SetColour(0, 0xAAFFFF);
    r.SetColour(1, 0xFFFFC0);
    r.SetColour(2, 0xD5FFFF);
    r.SetColour(3, 0xFFFFFF);
}

inline void SetIconVariables(Render& r, int kind) {
    r.ClearLevel(0);
    r.SetNumber(L"Ix", 0, 0);
    r.SetNumber(L"Iy", 0, 0);
    r.SetNumber(L"Dx0", 0, 0);
    r.SetNumber(L"Dy0", 0, 0);
    r.SetNumber(L"Dx1", 180, 0);
    r.SetNumber(L"Dy1", -30, 0);
    r.SetString(L"Ds", L"Description", 0);
    r.SetString(L"Is", L"count = count + 1", 0);
    r.SetString(L"As", L"A note on the icon", 0);
    r.SetNumber(L"Ax0", 20, 0);
    r.SetNumber(L"Ay0", 0, 0);
    r.SetNumber(L"Ax1", 160, 0);
    r.SetNumber(L"Ay1", -60, 0);
    r.SetNumber(L"Aview", 1, 0);
    r.SetNumber(L"Ih", 1, 0);
    r.SetNumber(L"Cu", 0, 0);
    r.SetNumber(L"Ic", kind, 0);
    r.SetNumber(L"X0", -100, 0);
    r.SetNumber(L"Y0", 20, 0);
    r.SetNumber(L"X1", 100, 0);
    r.SetNumber(L"Y1", -120, 0);
    r.SetString(L"desc", L"Start", 0);
    r.SetString(L"if", L"Yes", 0);
    r.SetString(L"else", L"No", 0);
}

// Every (icon, part) the skin defines at its top level, in document order.
inline std::vector<std::pair<std::wstring, std::wstring>> SkinIcons(const Render& r) {
    std::vector<std::pair<std::wstring, std::wstring>> icons;
    for (XMLTag* c = r.GetRoot()->firstChild; c; c = c->nextSibling)
        if (c->name == L"icon") icons.emplace_back(c->GetAttribute(L"name", L""), c->GetAttribute(L"part", L""));
    return icons;
}

// The contact sheet's geometry: cells of kCellW x kCellH pixels, kColumns across; one
// logical unit is 0.4 pixels (the view's zoom of 100) with y growing upward.
struct Sheet {
    static constexpr int kCellW = 180, kCellH = 120, kColumns = 6;
    int cells = 0;
    int Width() const { return kCellW * kColumns; }
    int Height() const { return kCellH * ((cells + kColumns - 1) / kColumns); }
    static RECT Cell(int i) {
        const int x = (i % kColumns) * kCellW, y = (i / kColumns) * kCellH;
        return RECT{x, y, x + kCellW, y + kCellH};
    }
};

// Sets the DC's mapping so that the skin origin sits in the cell, 0.4 pixels a unit, y up.
inline void MapCell(plat::DC& dc, const RECT& cell) {
    dc.SetMapMode(plat::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(1000, 1000);
    dc.SetViewportExt(400, -400);
    dc.SetViewportOrg(cell.left + Sheet::kCellW / 2 - 30, cell.top + 28);
}

// What the painter selects before drawing: the chart font with transparent text, a thin
// black pen and the icon colour's brush.
inline void SelectPainterTools(DCState& state, const Render& r) {
    plat::LogFont lf;
    lf.lfHeight = -30;
    lf.lfFaceName = L"Tahoma";
    state.SetFont(std::make_unique<plat::Font>(lf), plat::TRANSPARENT, 0);
    state.SelectPen(0, 0);
    state.SelectBrush(static_cast<std::int32_t>(r.GetColour(0)), 0);
}

// Draws one icon part the way the painter does.
inline bool DrawPainterIcon(Render& r, plat::DC& dc, const std::wstring& name, const std::wstring& part, int kind) {
    SetIconVariables(r, kind);
    r.EvaluateIcon(name, part, 0);
    DCState state(&dc);
    SelectPainterTools(state, r);
    return r.DrawIcon(name, part, POINT{0, 0}, &dc);
}

// The whole skin on one sheet.
inline std::unique_ptr<plat::ImageDC> RenderSheet(Render& r) {
    const auto icons = SkinIcons(r);
    Sheet sheet;
    sheet.cells = static_cast<int>(icons.size());
    auto dc = std::make_unique<plat::ImageDC>(sheet.Width(), sheet.Height(), 0xFFFFFF);
    for (int i = 0; i < sheet.cells; ++i) {
        const RECT cell = Sheet::Cell(i);
        dc->SetMapMode(plat::MM_TEXT);
        dc->SetViewportOrg(0, 0);
        dc->SelectClipRect(&cell);
        MapCell(*dc, cell);
        DrawPainterIcon(r, *dc, icons[i].first, icons[i].second, i % 16);
        dc->SetMapMode(plat::MM_TEXT);
        dc->SetViewportOrg(0, 0);
        dc->SelectClipRect(nullptr);
    }
    dc->Flush();
    return dc;
}

// A 408 x 24 strip of seventeen 24 x 24 cells: a coloured square on light grey in each.
inline std::unique_ptr<plat::Bitmap> TestIconStrip() {
    auto strip = std::make_unique<plat::Bitmap>(408, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 408; ++x) {
            const int cell = x / 24, cx = x % 24;
            const bool inside = cx >= 4 && cx < 20 && y >= 4 && y < 20;
            const std::uint32_t colour = inside ? (0x00FF0000u >> (cell % 3 * 8)) | (cell * 12u << 8) : 0x00C0C0C0u;
            strip->SetPixel(x, y, 0xFF000000u | colour);
        }
    return strip;
}

}  // namespace qvtest
