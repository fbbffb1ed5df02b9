// Decodes arbitrary bytes as a PNG picture; a picture that decodes is encoded again, and
// that must decode to the same pixels.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzBound.h"
#include "support/KTImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    KTImage image;
    if (image.LoadPng(data, size) != S_OK) return 0;
    const std::vector<BYTE> png = image.SavePng();
    KTImage again;
    if (again.LoadPng(png.data(), png.size()) != S_OK) std::abort();
    if (again.GetWidth() != image.GetWidth() || again.GetHeight() != image.GetHeight()) std::abort();
    const size_t bytes = static_cast<size_t>(image.GetPitch()) * image.GetHeight();
    if (std::vector<BYTE>(image.GetBits(), image.GetBits() + bytes) !=
        std::vector<BYTE>(again.GetBits(), again.GetBits() + bytes))
        std::abort();
    return 0;
}
