#include "controls/framework/can/CanFrame.h"

#include <cstdint>

namespace can {

std::wstring BitString(int value, int n) {
    std::int16_t v = static_cast<std::int16_t>(value);
    std::wstring out;
    for (int k = n - 1; k >= 0; --k) {
        const int b = 1 << k;
        if (v - b >= 0) {
            out += L'1';
            v = static_cast<std::int16_t>(v - b);
        } else {
            out += L'0';
        }
    }
    return out;
}

FrameLines FrameLayout(int sid, int dlc, const std::array<int, 8>& data) {
    FrameLines f;
    f.bits = L"0" + std::wstring(8, L' ') + L"  " + BitString(sid, 11) + L"  " + L"ZZZ" + std::wstring(5, L' ') +
             L"  " + BitString(dlc, 4) + std::wstring(13, L' ');
    f.heading = L"Start bit  TX ID value  Settings  Data length Count";
    for (int i = 1; i <= dlc && i <= 8; ++i) {
        const std::wstring gap = i == 8 ? L" " : L"  ";
        f.bits += gap + BitString(data[static_cast<size_t>(i - 1)], 8);
        f.heading += gap + L"DB " + std::to_wstring(i - 1) + L"    ";
    }
    f.bits += L" " + std::wstring(15, L'C') + L"  0X0 1111111";
    f.heading += L" Checksum" + std::wstring(7, L' ') + L"  End of frame data";
    return f;
}

std::wstring FrameText(int sid, int dlc, const std::array<int, 8>& data) {
    const FrameLines f = FrameLayout(sid, dlc, data);
    return f.heading + L"\r\n" + f.bits;
}

}  // namespace can
