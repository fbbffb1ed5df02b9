#include "controls/framework/can/CanEntry.h"

#include <cmath>
#include <cwctype>

namespace can {

namespace {

std::optional<double> HexNumber(const std::wstring& digits) {
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    unsigned long v = 0;
    for (wchar_t ch : digits) {
        if (!std::iswxdigit(ch)) return std::nullopt;
        v = v * 16 + static_cast<unsigned long>(std::iswdigit(ch) ? ch - L'0' : std::towupper(ch) - L'A' + 10);
    }
    // Up to four digits read as a 16-bit value, more as a 32-bit one.
    if (digits.size() <= 4) return static_cast<double>(static_cast<std::int16_t>(v));
    return static_cast<double>(static_cast<std::int32_t>(v));
}

// Blanks around, a sign, digits with one decimal point.
std::optional<double> DecimalNumber(const std::wstring& text) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == L' ') ++b;
    while (e > b && text[e - 1] == L' ') --e;
    std::wstring t = text.substr(b, e - b);
    if (t.empty()) return std::nullopt;
    size_t i = 0;
    if (t[0] == L'+' || t[0] == L'-') i = 1;
    bool digits = false, point = false;
    for (size_t k = i; k < t.size(); ++k) {
        if (std::iswdigit(t[k])) {
            digits = true;
        } else if (t[k] == L'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    return std::wcstod(t.c_str(), nullptr);
}

std::optional<double> UnsignedHex(const std::wstring& digits) {
    if (digits.empty() || digits.size() > 16) return std::nullopt;
    double v = 0;
    for (wchar_t ch : digits) {
        if (!std::iswxdigit(ch)) return std::nullopt;
        v = v * 16 + (std::iswdigit(ch) ? ch - L'0' : std::towupper(ch) - L'A' + 10);
    }
    return v;
}

}  // namespace

std::optional<std::int32_t> CheckLong(const std::wstring& text, long limit, bool hex) {
    std::optional<double> n;
    if (hex) {
        n = text == L"0" || text == L"0x" ? std::optional<double>(0)
                                          : UnsignedHex(text.size() > 2 ? text.substr(2) : L"");
    } else {
        n = DecimalNumber(text);
    }
    if (!n || *n < 0 || *n > static_cast<double>(limit)) return std::nullopt;
    return static_cast<std::int32_t>(std::nearbyint(*n));
}

std::optional<std::int16_t> CheckValue(const std::wstring& text, int limit, bool hex) {
    std::optional<double> n;
    if (hex) {
        n = text == L"0" || text == L"0x" ? std::optional<double>(0)
                                          : HexNumber(text.size() > 2 ? text.substr(2) : L"");
    } else {
        n = DecimalNumber(text);
    }
    if (!n || *n < 0 || *n > limit) return std::nullopt;
    return static_cast<std::int16_t>(std::nearbyint(*n));
}

std::wstring ShowNumber(long value, bool hex) {
    if (!hex) return std::to_wstring(value);
    static const wchar_t* const kDigits = L"0123456789ABCDEF";
    unsigned long v = static_cast<unsigned long>(value) & 0xFFFFFFFFul;
    std::wstring out;
    do {
        out.insert(out.begin(), kDigits[v % 16]);
        v /= 16;
    } while (v);
    return L"0x" + out;
}

}  // namespace can
