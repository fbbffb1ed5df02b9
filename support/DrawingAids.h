#pragma once
// Drawing aids without a window: the key-colour shading of image strips and the hit test of a
// drawn line against a rectangle.
#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "support/SupportApi.h"

// Repaints the key-coloured pixels of a 24-bit picture in place: in each square cell of side
// height, a key pixel becomes the centre colour at the cell's centre point, shading evenly to
// the edge colour on the circle of radius height / 2, and the edge colour outside it. Pixels
// are blue, green, red triples, rows unpadded (width * 3 bytes each). Colours are 0x00BBGGRR.
QV_SUPPORT_API void ApplyKeyColourGradient(std::uint8_t* bgr, int width, int height, COLORREF key, COLORREF centre,
                                           COLORREF edge);

// Whether the segment (x1, y1)-(x2, y2) meets the rectangle (top <= bottom).
QV_SUPPORT_API bool SegmentIntersectsRect(double left, double top, double right, double bottom, double x1, double y1,
                                          double x2, double y2);
