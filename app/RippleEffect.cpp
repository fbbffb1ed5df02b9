/*
 * Keeps a grid of cells whose edges wrap round, and draws a picture displaced by the slopes of the
 * cell heights. Create must succeed first: with empty buffers, masking, disturbing and rendering
 * return without effect. Cells marked as fixed from an image take no disturbance. Render only
 * reads the current buffer and scales between grid, source and destination, so the three may
 * differ in size.
 */
#include "app/RippleEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {
// The remainder takes the sign of v in C++, so -1 with n = 8 gives -1 and is moved to 7. n must
// not be 0.
int Wrap(int v, int n) {
    v %= n;
    return v < 0 ? v + n : v;
}
}  // namespace

bool RippleEffect::Create(int width, int height) {
    // Freeing first means that a failed Create leaves an empty object, not the old grid.
    Free();
    if (width <= 0 || height <= 0) return false;
    // Multiplied in 64 bits, because the product of two ints could overflow before the size check.
    const auto cells = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    // The byte size of one buffer must not wrap.
    if (cells * sizeof(Cell) > std::numeric_limits<std::uint32_t>::max()) return false;
    try {
        for (auto& buffer : m_buffers) buffer.assign(static_cast<size_t>(cells), Cell{});
    } catch (const std::bad_alloc&) {
        // One buffer may already be filled when a later one fails, so all are released.
        Free();
        return false;
    }
    m_width = width;
    m_height = height;
    m_current = 0;
    return true;
}

void RippleEffect::Free() {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    for (auto& buffer : m_buffers) std::vector<Cell>().swap(buffer);
    m_width = m_height = 0;
}

void RippleEffect::SetFixedFromImage(const RipplePicture& image, bool setDark, bool clearLight) {
    if (m_buffers[m_current].empty() || image.width <= 0 || image.height <= 0) return;
    for (int r = 0; r < m_height; ++r)
        for (int c = 0; c < m_width; ++c) {
            // Takes the image pixel at the cell's relative position: with 100 pixels over 50
            // cells, cell 10 reads column 20.
            const int x = static_cast<int>(static_cast<double>(image.width) / m_width * c);
            const int y = static_cast<int>(static_cast<double>(image.height) / m_height * r);
            const std::uint8_t* p = image.Pixel(x, y);
            // The weights add up to 256, so white gives 255 * 256 = 65280 and still fits in 16
            // bits. The limit 45312 is 177 * 256: a grey of 176 counts as dark, 177 as light.
            const unsigned brightness = (p[1] * 151u + p[2] * 77u + p[0] * 28u) & 0xFFFFu;
            Cell& cell = At(c, r);
            if (brightness < 45312u) {
                if (setDark) cell.fixed = 1;
            } else if (clearLight) {
                cell.fixed = 0;
            }
        }
}

// x1 and y1 are exclusive. Positions beyond an edge continue on the opposite side, and repeated
// calls add up in the same cell.
void RippleEffect::AddDisturbance(int x0, int y0, int x1, int y1, double amount) {
    if (m_buffers[m_current].empty()) return;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Cell& cell = At(Wrap(x, m_width), Wrap(y, m_height));
            if (!cell.fixed) cell.disturbance += amount;
        }
}

bool RippleEffect::IsFlat() const {
    const std::vector<Cell>& cells = m_buffers[m_current];
    // An empty buffer counts as flat too, which is why Render tests for cells first.
    return std::all_of(cells.begin(), cells.end(), [](const Cell& c) { return c.height == 0; });
}

void RippleEffect::Render(RipplePicture& destination, const RipplePicture& source) const {
    const std::vector<Cell>& cells = m_buffers[m_current];
    if (cells.empty() || destination.width <= 0 || destination.height <= 0 || source.width < 2 || source.height < 2)
        return;
    // Flat heights over a picture of the frame's size move no pixel: the frame is the picture.
    if (IsFlat() && std::isfinite(renderDepth) && source.width == destination.width &&
        source.height == destination.height) {
        for (int i = 0; i < destination.height; ++i) {
            const std::uint8_t* in = source.Pixel(0, i);
            // Destination rows are packed, 4 bytes for each pixel; the wide type keeps the offset
            // from overflowing an int.
            std::uint8_t* out = destination.bits + static_cast<std::ptrdiff_t>(i) * 4 * destination.width;
            for (int j = 0; j < destination.width; ++j, in += 4, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 0;
            }
        }
        return;
    }
    const double ex = static_cast<double>(source.width) / destination.width;
    const double ey = static_cast<double>(source.height) / destination.height;
    const double kx = static_cast<double>(m_width) / destination.width;
    const double ky = static_cast<double>(m_height) / destination.height;
    constexpr double s = 1.0 / 2048.0;
    auto h = [&](int row, int column) { return cells[static_cast<size_t>(row) * m_width + column].height; };
    for (int i = 0; i < destination.height; ++i) {
        // Takes the grid cell under this row; its neighbours wrap, so the first and last rows have
        // both.
        const int o = Wrap(static_cast<int>(i * ky), m_height);
        const int up = Wrap(o - 1, m_height), down = Wrap(o + 1, m_height);
        std::uint8_t* out = destination.bits + static_cast<std::ptrdiff_t>(i) * 4 * destination.width;
        for (int j = 0; j < destination.width; ++j, out += 4) {
            const int v = Wrap(static_cast<int>(j * kx), m_width);
            const int left = Wrap(v - 1, m_width), right = Wrap(v + 1, m_width);
            // Height differences between opposite neighbours give the slope. dy is taken as up
            // minus down and subtracted below, so both axes shift towards the greater height.
            const double dx = h(o, right) - h(o, left);
            const double dy = h(up, v) - h(down, v);
            // The cell's own height adds to the depth, 4096 adding 1. The lower bound of 0 keeps a
            // deep trough from reversing the shift.
            const double depth = std::max(0.0, renderDepth + h(o, v) / 4096.0);
            // With a slope of 2048 and a depth of 1 the shift is one destination pixel, which ex
            // then scales to source pixels.
            double X = ex * (j + s * dx * depth);
            double Y = ey * (i - s * depth * dy);
            // Clamped to the picture; the last column and row are read as they are.
            X = std::clamp(X, 0.0, static_cast<double>(source.width - 1));
            Y = std::clamp(Y, 0.0, static_cast<double>(source.height - 1));
            const int x0 = static_cast<int>(std::floor(X)), y0 = static_cast<int>(std::floor(Y));
            // In the last column x1 equals x0, so the blend never reads past the picture; rows
            // work the same way.
            const int x1 = std::min(x0 + 1, source.width - 1), y1 = std::min(y0 + 1, source.height - 1);
            if (!bilinear) {
                const std::uint8_t* p = source.Pixel(x0, y0);
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
                out[3] = 0;
                continue;
            }
            // The fractions weight the four neighbours: X = 10.25 takes three quarters from column
            // 10 and one quarter from column 11.
            const double fx = X - x0, fy = Y - y0;
            const std::uint8_t* p00 = source.Pixel(x0, y0);
            const std::uint8_t* p10 = source.Pixel(x1, y0);
            const std::uint8_t* p01 = source.Pixel(x0, y1);
            const std::uint8_t* p11 = source.Pixel(x1, y1);
            for (int b = 0; b < 3; ++b) {
                const double value =
                    p00[b] * (1 - fx) * (1 - fy) + p10[b] * fx * (1 - fy) + p01[b] * (1 - fx) * fy + p11[b] * fx * fy;
                // The weights add up to 1, so the value stays in the byte range; the cast drops
                // the fraction instead of rounding.
                out[b] = static_cast<std::uint8_t>(value);
            }
            out[3] = 0;
        }
    }
}
