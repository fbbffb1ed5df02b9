#pragma once
// A device context with the platform's semantics: logical coordinates mapped to device
// pixels (MM_TEXT or MM_ANISOTROPIC, integer truncation), selected pen, brush and font,
// a current position, paths, text with the DrawText formats, clip boxes and bitmap copies.
// The DC resolves every call to device coordinates and hands it to its back end
// (`Device`): Cairo for pictures and windows, or a recording for tests.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/types.h"

namespace plat {

class DC;

// The font a DC draws with, resolved to device pixels.
// How the edges of a font's glyphs are drawn.
enum class GlyphEdges {
    Grey,      // antialiased in shades of the text colour
    Sharp,     // not antialiased: every pixel is the text colour or untouched
    Subpixel,  // antialiased per colour channel of the pixel
};

// The edges a font of that output quality has.
QV_PLATFORM_API GlyphEdges GlyphEdgesFor(BYTE quality);

struct DeviceFont {
    std::string family;
    int pixelHeight = 13;  // character (em) height in device pixels
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    GlyphEdges edges = GlyphEdges::Grey;
    bool operator==(const DeviceFont&) const = default;
};

// One line of text placed in device pixels: its layout box's top-left corner.
struct DeviceTextLine {
    POINT topLeft;
    std::wstring text;
    int underlineIndex = -1;  // a mnemonic character to underline, or -1
    int width = 0;
    // Rotation in tenths of a degree, counter-clockwise, about origin; topLeft is then the
    // box's corner before the rotation.
    int escapement = 0;
    POINT origin{};
};

// The back end. Every call receives device coordinates; the DC is passed so the back end
// can read the state in force (pen, brush, font, colours, modes, clip, path bracket).
class QV_PLATFORM_API Device {
public:
    virtual ~Device() = default;
    virtual void Line(const DC& dc, POINT from, POINT to) = 0;
    // One or more cubic segments from `from`: points come in threes (control, control, end).
    virtual void Bezier(const DC& dc, POINT from, const std::vector<POINT>& points) = 0;
    virtual void Polyline(const DC& dc, const std::vector<POINT>& points) = 0;
    virtual void Polygon(const DC& dc, const std::vector<POINT>& points) = 0;
    // Rectangles arrive normalised (left <= right, top <= bottom), right/bottom exclusive.
    virtual void Rectangle(const DC& dc, RECT r) = 0;
    virtual void RoundRect(const DC& dc, RECT r, int ellipseWidth, int ellipseHeight) = 0;
    virtual void Ellipse(const DC& dc, RECT r) = 0;
    // An elliptical arc in the box from the ray through start to the ray through end,
    // counter-clockwise on the screen unless clockwise is set.
    virtual void Arc(const DC& dc, RECT box, POINT start, POINT end, bool clockwise) = 0;
    virtual void FillRect(const DC& dc, RECT r, const Brush& brush) = 0;
    virtual void SetPixel(const DC& dc, POINT p, COLORREF colour) = 0;
    // DrawText and TextOut: the call as made (box in device pixels) and then its lines.
    virtual void BeginText(const DC& dc, std::wstring_view text, RECT box, UINT format) {}
    virtual void TextLine(const DC& dc, const DeviceTextLine& line, const RECT* clip) = 0;
    // Copies src's pixels of srcRect into dst (device rectangles; negative extents mirror,
    // a negative extent covering from its origin back to origin + extent + 1).
    enum class CopyMode { kCopy, kKeyed, kAlpha };
    virtual void Copy(const DC& dc, POINT dstOrigin, SIZE dstExtent, const Bitmap& src, POINT srcOrigin, SIZE srcExtent,
                      CopyMode mode, std::uint32_t keyPixel, BLENDFUNCTION blend) = 0;
    // Path bracket; shapes drawn inside it only add figures.
    virtual void BeginPath(const DC& dc) = 0;
    virtual void CloseFigure(const DC& dc) = 0;
    virtual void EndPath(const DC& dc) = 0;
    virtual void AbortPath(const DC& dc) = 0;
    virtual void DrawPath(const DC& dc, bool stroke, bool fill) = 0;
    // State changes worth knowing about (the recording logs them).
    enum class Change { kPen, kBrush, kFont, kBkMode, kBkColour, kTextColour, kTextAlign, kClip, kMapping };
    virtual void StateChanged(const DC& dc, Change what) {}
    // The device's size in pixels (its default clip box).
    virtual RECT Bounds() const = 0;
};

class QV_PLATFORM_API DC {
public:
    explicit DC(std::unique_ptr<Device> device);
    virtual ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    Device& GetDevice() const { return *m_device; }

    // --- Mapping ----------------------------------------------------------------------
    int SetMapMode(int mode);
    int GetMapMode() const { return m_state.mapMode; }
    SIZE SetWindowExt(int cx, int cy);
    SIZE SetViewportExt(int cx, int cy);
    POINT SetWindowOrg(int x, int y);
    POINT SetViewportOrg(int x, int y);
    SIZE GetWindowExt() const { return m_state.windowExt; }
    SIZE GetViewportExt() const { return m_state.viewportExt; }
    POINT GetWindowOrg() const { return m_state.windowOrg; }
    POINT GetViewportOrg() const { return m_state.viewportOrg; }
    POINT LPtoDP(POINT p) const;
    POINT DPtoLP(POINT p) const;
    RECT LPtoDP(RECT r) const;
    RECT DPtoLP(RECT r) const;
    // A logical length along x or y in device pixels (absolute).
    int ScaleX(int logical) const;
    int ScaleY(int logical) const;

    // --- Objects ----------------------------------------------------------------------
    // Each returns the object selected before.
    const Pen* SelectObject(const Pen* pen);
    const Brush* SelectObject(const Brush* brush);
    const Font* SelectObject(const Font* font);
    const Pen& GetPen() const { return *m_state.pen; }
    const Brush& GetBrush() const { return *m_state.brush; }
    const Font& GetFont() const { return *m_state.font; }
    // The selected pen's width in device pixels (at least 1; 0 for a null pen).
    int DevicePenWidth() const;
    const DeviceFont& GetDeviceFont() const;

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_state.textColour; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_state.bkColour; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_state.bkMode; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return m_state.textAlign; }
    int SetArcDirection(int direction);
    int GetArcDirection() const { return m_state.arcDirection; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return m_state.polyFillMode; }

    int SaveDC();
    // A negative level counts back from the last save (-1: the last one).
    bool RestoreDC(int level);

    // --- Clipping ---------------------------------------------------------------------
    // The clip box in logical units (normalised so that top <= bottom in device terms;
    // in a y-up mapping top is then the larger value).
    RECT GetClipBox() const;
    // Device clip rectangle, or the device bounds when none is set.
    RECT GetDeviceClip() const;
    bool HasClip() const { return m_state.hasClip; }
    void IntersectClipRect(RECT logical);
    void SelectClipRect(const RECT* logical);  // null removes the clip

    // --- Lines and shapes (logical coordinates) ----------------------------------------
    POINT MoveTo(int x, int y);
    POINT GetCurrentPosition() const { return m_state.position; }
    void LineTo(int x, int y);
    void Polyline(const std::vector<POINT>& points);
    void PolyBezierTo(const std::vector<POINT>& points);
    void PolyBezier(const std::vector<POINT>& points);
    void Polygon(const std::vector<POINT>& points);
    void Rectangle(int left, int top, int right, int bottom);
    void RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    void Ellipse(int left, int top, int right, int bottom);
    void Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
    void FillRect(const RECT& r, const Brush& brush);
    void FillSolidRect(const RECT& r, COLORREF colour);
    void SetPixel(int x, int y, COLORREF colour);

    bool BeginPath();
    bool CloseFigure();
    bool EndPath();
    bool AbortPath();
    bool StrokeAndFillPath();
    bool StrokePath();
    bool FillPath();
    bool InPath() const { return m_inPath; }

    // --- Text -------------------------------------------------------------------------
    void TextOut(int x, int y, std::wstring_view text);
    // Draws (or with DT_CALCRECT measures into rect) and returns the text's height in
    // logical units. DT_BOTTOM and DT_VCENTER act only with DT_SINGLELINE.
    int DrawText(std::wstring_view text, RECT& rect, UINT format);
    // Width and height of one line in logical units; line breaks measure as nothing.
    SIZE GetTextExtent(std::wstring_view text) const;
    TextMetric GetTextMetrics() const;

    // --- Bitmap copies (source: a DC with a bitmap, see SelectedBitmap) ----------------
    bool BitBlt(int x, int y, int width, int height, const DC& src, int xSrc, int ySrc, DWORD rop = SRCCOPY);
    bool StretchBlt(int x, int y, int width, int height, const DC& src, int xSrc, int ySrc, int wSrc, int hSrc,
                    DWORD rop = SRCCOPY);
    // Keys out the pixels of colour key (a colour reference).
    bool TransparentBlt(int x, int y, int width, int height, const DC& src, int xSrc, int ySrc, int wSrc, int hSrc,
                        COLORREF key);
    bool AlphaBlend(int x, int y, int width, int height, const DC& src, int xSrc, int ySrc, int wSrc, int hSrc,
                    BLENDFUNCTION blend);
    // The bitmap a memory DC draws into, or null.
    virtual const Bitmap* SelectedBitmap() const { return nullptr; }

private:
    struct State {
        int mapMode = MM_TEXT;
        POINT windowOrg{}, viewportOrg{};
        SIZE windowExt{1, 1}, viewportExt{1, 1};
        const Pen* pen = nullptr;
        const Brush* brush = nullptr;
        const Font* font = nullptr;
        COLORREF textColour = 0;
        COLORREF bkColour = 0xFFFFFF;
        int bkMode = OPAQUE;
        UINT textAlign = 0;
        int arcDirection = AD_COUNTERCLOCKWISE;
        int polyFillMode = ALTERNATE;
        POINT position{};
        bool hasClip = false;
        RECT clip{};  // device pixels
    };

    bool Copy(int x, int y, int width, int height, const DC& src, int xSrc, int ySrc, int wSrc, int hSrc,
              Device::CopyMode mode, COLORREF key, BLENDFUNCTION blend);
    RECT DeviceBox(int left, int top, int right, int bottom) const;
    void Changed(Device::Change what) {
        if (what == Device::Change::kFont || what == Device::Change::kMapping) m_deviceFontValid = false;
        m_device->StateChanged(*this, what);
    }

    std::unique_ptr<Device> m_device;
    State m_state;
    // The device font of the selected font under the current mapping, worked out once.
    mutable DeviceFont m_deviceFont;
    mutable bool m_deviceFontValid = false;
    std::vector<State> m_saved;
    bool m_inPath = false;
};

}  // namespace plat
