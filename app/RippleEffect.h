#pragma once
// The splash window's height-map refraction: a grid of cells whose heights bend the picture
// drawn through them. Pictures are 32-bit blue-green-red-unused pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

struct RipplePicture {
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes per row
    std::uint8_t* bits = nullptr;
    const std::uint8_t* Pixel(int x, int y) const { return bits + static_cast<std::ptrdiff_t>(y) * pitch + 4 * x; }
};

class RippleEffect {
public:
    struct Cell {
        double disturbance = 0;  // takes disturbances
        double height = 0;       // what the renderer reads
        std::uint8_t fixed = 0;  // a fixed cell takes no disturbance
    };

    double renderDepth = 32.0;
    bool bilinear = true;
    double extra1 = 32.0, extra2 = 64.0, extra3 = 0.99609375;

    // Frees old buffers and makes two zeroed ones; false when the size cannot be allocated.
    bool Create(int width, int height);
    void Free();
    // Dark pixels of the image make their cells fixed (setDark), else light ones free them.
    void SetFixedFromImage(const RipplePicture& image, bool setDark, bool clearLight);
    // Adds the amount to the first value of every free cell of the rectangle (wrapping).
    void AddDisturbance(int x0, int y0, int x1, int y1, double amount);
    void Render(RipplePicture& destination, const RipplePicture& source) const;
    // Every rendered height is 0: the picture comes through unmoved.
    bool IsFlat() const;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Cell& At(int x, int y) { return m_buffers[m_current][static_cast<size_t>(y) * m_width + x]; }

private:
    std::vector<Cell> m_buffers[2];
    int m_current = 0;
    int m_width = 0;
    int m_height = 0;
};
