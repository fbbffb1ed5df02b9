#pragma once
// The skin's drawing commands: shapes, lines, curves, stars, texts, styled texts, anchor
// marks and the bitmap commands, each run for one element of a drawing pass.
#include <cstdint>
#include <string>

#include "platform/types.h"

class Render;
enum class SkinElement : std::uint8_t;
class XMLTag;
class DCState;
class SkinBitmap;
namespace plat {
class DC;
}

class RenderCommands {
public:
    RenderCommands(Render& render, XMLTag* element, POINT origin) : m_r(render), m_e(element), m_origin(origin) {}

    // Runs the element's command (elements that are no command draw nothing).
    void Draw(SkinElement kind);
    // The pattern brush of a "bmpblock".
    void SelectBlockBrush(DCState& state);

    // The word wrap of "text": spaces become line breaks so lines fit the width.
    static void WordWrap(std::wstring& text, std::int64_t width, plat::DC& dc, Render& render);

private:
    double Num(const wchar_t* attribute);
    double NumOr(const wchar_t* attribute, double def);
    std::int64_t Int(const wchar_t* attribute) { return Trunc(Num(attribute)); }
    std::int64_t IntOr(const wchar_t* attribute, double def) { return Trunc(NumOr(attribute, def)); }
    static std::int64_t Trunc(double v);
    POINT Map(std::int64_t x, std::int64_t y) const;
    // The bitmap of "name" and "file", with the element's "mask" and "fore" (both -1 by default).
    SkinBitmap& NamedBitmap(std::int32_t& mask, std::int32_t& fore);
    // The box moved by its "xalign" and "yalign", mapped.
    RECT AlignedBox(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    // The start of "line", "sine" and "bezier"; true when it came from an attribute or variable.
    bool StartPoint(std::int64_t& x, std::int64_t& y);

    void Rectangle();
    void RoundRect();
    void Ellipse();
    void Arc();
    void Line();
    void Lines();
    void Sine();
    void Bezier();
    void Star();
    void Text();
    void Styled();
    void AnchorMark();
    void Bitmap();
    void Icon();
    void Tile();

    Render& m_r;
    XMLTag* m_e;
    POINT m_origin;
};
