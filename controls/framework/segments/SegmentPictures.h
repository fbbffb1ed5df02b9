#pragma once
// The pictures of the seven-segment displays, drawn with smooth edges from one set of segment
// shapes: a digit cell of 70 x 87 pixels slanting to the right, segments A to G and the
// decimal point. The single display stacks one picture per segment and colour on black; the
// quad display lays dark overlays over a picture of four fully lit digits; the pages preview
// one lit digit per colour. The program folder holds them as PNG files written at build time
// (MakeSegmentPictures).
#include <memory>
#include <string>

#include "platform/gfx/GdiObjects.h"

namespace segments {

// Colour codes in list order: red, green, yellow, blue.
inline constexpr int kColourCount = 4;
// Segments 0 to 7: A, B, C, D, E, F, G and the decimal point.
inline constexpr int kSegmentCount = 8;
inline constexpr int kCellWidth = 70, kCellHeight = 87;
// The quad display's picture of four digits.
inline constexpr int kQuadWidth = 373, kQuadHeight = 115;

// The single display's and the pages' lit colour of a colour code, and the quad display's
// (0x00BBGGRR); red for a code outside 0 to 3.
COLORREF SegmentColour(int colour);
COLORREF QuadColour(int colour);
// The quad display's ground.
inline constexpr COLORREF kQuadGround = 0x161413;

// The share of the pixel (x, y) of a 70 x 87 cell that the segment covers, 0 to 1.
double Coverage(int segment, int x, int y);

// One segment lit in the colour on a transparent cell.
std::unique_ptr<plat::Bitmap> DrawSegment(int colour, int segment);
// The whole digit 8 with its point lit, on opaque black: a page's preview.
std::unique_ptr<plat::Bitmap> DrawPreview(int colour);
// Four digit cells side by side, every segment lit in the quad colour, on the quad ground.
std::unique_ptr<plat::Bitmap> DrawQuad(int colour);
// A white cell with the segment black and a pixel wider all round, without smoothing, so
// that white as the transparent colour leaves only the segment.
std::unique_ptr<plat::Bitmap> DrawOverlay(int segment);

// File names in a display's picture folder.
std::string SegmentFile(int colour, int segment);  // "Segment<c>_<s>.png"
std::string PreviewFile(int colour);               // "Preview<c>.png"
std::string QuadFile(int colour);                  // "Quad<c>.png"
std::string OverlayFile(int segment);              // "Overlay<s>.png"

// Writes every picture into folder; false when one cannot be written.
bool WriteAll(const std::string& folder);

}  // namespace segments
