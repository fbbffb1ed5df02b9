#pragma once
// The pictures of the lamp controls (the LED, the LED array, the RGB LED), drawn pixel by
// pixel with smooth edges: a lit LED as a disc with a black rim or a square with a black
// border, each with a white highlight at the upper left, in one of four colours, and the
// RGB LED's frames, transparent in the middle so that the fill colour drawn below shows.
// The program folder holds them as PNG files written at build time (MakeLampPictures).
#include <memory>
#include <string>

#include "platform/gfx/GdiObjects.h"

namespace lamps {

// Colour codes of the lamp controls, in list order: red, green, yellow, blue.
inline constexpr int kColourCount = 4;

// Shapes 0 (circle) and 2 (square) have equal sides: the height follows the width.
template <class Size>
void KeepEqualSides(Size shape, Size width, Size& height) {
    if (shape == 0 || shape == 2) height = width;
}
// The fill colour of a colour code (0x00BBGGRR); red for a code outside 0 to 3.
COLORREF FillColour(int colour);

// 40 x 40 pixels with alpha.
std::unique_ptr<plat::Bitmap> DrawRoundLamp(int colour);
std::unique_ptr<plat::Bitmap> DrawSquareLamp(int colour);
// 38 x 38 pixels with alpha, transparent inside the frame.
std::unique_ptr<plat::Bitmap> DrawRoundFrame();
std::unique_ptr<plat::Bitmap> DrawSquareFrame();
// 38 x 38: a lit red round LED (the RGB LED page's preview).
std::unique_ptr<plat::Bitmap> DrawRoundPreview();

// File names in a control's picture folder: "Round<c>.png", "Square<c>.png",
// "RoundFrame.png", "SquareFrame.png", "RoundPreview.png".
std::string RoundLampFile(int colour);
std::string SquareLampFile(int colour);
inline constexpr const char* kRoundFrameFile = "RoundFrame.png";
inline constexpr const char* kSquareFrameFile = "SquareFrame.png";
inline constexpr const char* kRoundPreviewFile = "RoundPreview.png";

// The picture folder beside a control library (its name without ".so"), and a file in it.
std::wstring PictureFolder(const std::wstring& libraryPath);
std::wstring PicturePath(const std::wstring& libraryPath, const std::string& file);

// Writes every picture into folder; false when one cannot be written.
bool WriteAll(const std::string& folder);

}  // namespace lamps
