#include "controls/framework/VbRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <limits>
#include <string>

#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace vb {
namespace {

[[noreturn]] void Overflow() {
    plat::ComIssueError(CTL_E_OVERFLOW);
}
[[noreturn]] void TypeMismatch() {
    plat::ComIssueError(CTL_E_TYPEMISMATCH);
}

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

std::wstring_view Trim(std::wstring_view t) {
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
    return t;
}

bool EqualsNoCase(std::wstring_view a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return i == a.size() && !b[i];
}

// "&H.." or "&O..": its value as a 16-bit number when it fits there, else as 32-bit.
bool RadixNumber(std::wstring_view t, bool whole, double& out) {
    if (t.size() < 2 || t[0] != L'&') return false;
    const wchar_t kind = static_cast<wchar_t>(std::towupper(t[1]));
    if (kind != L'H' && kind != L'O') return false;
    const int base = kind == L'H' ? 16 : 8;
    std::uint64_t v = 0;
    size_t i = 2, digits = 0;
    for (; i < t.size(); ++i) {
        const int d = plat::HexDigitValue(t[i]);
        if (d < 0 || d >= base) break;
        v = v * base + d;
        if (v > 0xFFFFFFFFull) Overflow();
        ++digits;
    }
    if (whole && (i != t.size() || digits == 0)) return false;
    if (v <= 0xFFFF)
        out = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    else
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

// A decimal number text (sign, digits, point, exponent with E or D) filling all of t.
bool DecimalNumber(std::wstring_view t, double& out) {
    std::string narrow;
    size_t i = 0, mantissa = 0;
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) narrow += static_cast<char>(t[i++]);
    for (; i < t.size() && std::iswdigit(t[i]); ++i, ++mantissa) narrow += static_cast<char>(t[i]);
    if (i < t.size() && t[i] == L'.') {
        narrow += '.';
        for (++i; i < t.size() && std::iswdigit(t[i]); ++i, ++mantissa) narrow += static_cast<char>(t[i]);
    }
    if (mantissa == 0) return false;
    if (i < t.size() && (t[i] == L'e' || t[i] == L'E' || t[i] == L'd' || t[i] == L'D')) {
        narrow += 'e';
        ++i;
        if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) narrow += static_cast<char>(t[i++]);
        size_t exponent = 0;
        for (; i < t.size() && std::iswdigit(t[i]); ++i, ++exponent) narrow += static_cast<char>(t[i]);
        if (exponent == 0) return false;
    }
    if (i != t.size()) return false;
    out = std::strtod(narrow.c_str(), nullptr);
    if (std::isinf(out)) Overflow();
    return true;
}

bool ParseNumber(std::wstring_view text, double& out) {
    const std::wstring_view t = Trim(text);
    if (EqualsNoCase(t, L"True")) {
        out = -1;
        return true;
    }
    if (EqualsNoCase(t, L"False")) {
        out = 0;
        return true;
    }
    return RadixNumber(t, true, out) || DecimalNumber(t, out);
}

template <typename T>
T Fit(double x) {
    if (std::isnan(x)) Overflow();
    const double r = RoundHalfEven(x);
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        Overflow();
    return static_cast<T>(r);
}

// The digits of |x| rounded half away from zero to `decimals` places: the integer digits
// ("" for zero) and exactly `decimals` fraction digits.
void RoundedDigits(double x, int decimals, std::string& whole, std::string& fraction) {
    char buf[64];
    // Fifteen significant digits first, as the language keeps them.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x));
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    const int exponent = std::atoi(p + 1);
    // digits[0] has the weight 10^exponent; keep the digits down to 10^-decimals.
    int point = exponent + 1;  // digits before the decimal point
    if (point < -decimals) {   // below half of the last place shown
        whole.clear();
        fraction.assign(static_cast<size_t>(decimals), '0');
        return;
    }
    if (point < 0) {
        digits.insert(0, static_cast<size_t>(-point), '0');
        point = 0;
    }
    const size_t keep = static_cast<size_t>(point + decimals);
    if (digits.size() < keep) digits.append(keep - digits.size(), '0');
    const bool up = digits.size() > keep && digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        int i = static_cast<int>(keep) - 1;
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i >= 0)
            digits[i]++;
        else {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
    whole = digits.substr(0, static_cast<size_t>(point));
    fraction = digits.substr(static_cast<size_t>(point));
    size_t lead = 0;
    while (lead < whole.size() && whole[lead] == '0') ++lead;
    whole.erase(0, lead);
}

std::wstring Widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

std::wstring FormatSection(double x, std::wstring_view fmt, bool withSign) {
    // First pass: what the section asks for.
    int minWhole = 0, decimals = 0;
    bool point = false, thousands = false, percent = false, anyDigit = false;
    for (size_t i = 0; i < fmt.size(); ++i) {
        const wchar_t c = fmt[i];
        if (c == L'\\') {
            ++i;
        } else if (c == L'"') {
            while (++i < fmt.size() && fmt[i] != L'"') {
            }
        } else if (c == L'0' || c == L'#') {
            anyDigit = true;
            if (point)
                ++decimals;
            else if (c == L'0')
                ++minWhole;
        } else if (c == L'.' && !point) {
            point = true;
        } else if (c == L',' && !point && anyDigit) {
            thousands = true;
        } else if (c == L'%') {
            percent = true;
        }
    }
    if (percent) x *= 100;
    std::string whole, fraction;
    RoundedDigits(x, decimals, whole, fraction);
    const bool zero = whole.empty() && fraction.find_first_not_of('0') == std::string::npos;
    if (whole.size() < static_cast<size_t>(minWhole)) whole.insert(0, minWhole - whole.size(), '0');
    if (thousands)
        for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<size_t>(at), ",");

    std::wstring out;
    if (withSign && x < 0 && !zero) out += L'-';
    bool wholeDone = false, inFraction = false;
    size_t next = 0;  // next fraction digit
    for (size_t i = 0; i < fmt.size(); ++i) {
        const wchar_t c = fmt[i];
        if (c == L'\\') {
            if (i + 1 < fmt.size()) out += fmt[++i];
        } else if (c == L'"') {
            while (++i < fmt.size() && fmt[i] != L'"') out += fmt[i];
        } else if (c == L'0' || c == L'#') {
            if (!inFraction) {
                if (!wholeDone) out += Widen(whole);
                wholeDone = true;
            } else {
                const bool shown = c == L'0' || fraction.find_first_not_of('0', next) != std::string::npos;
                if (shown && next < fraction.size()) out += static_cast<wchar_t>(fraction[next]);
                ++next;
            }
        } else if (c == L'.' && !inFraction) {
            if (!wholeDone) out += Widen(whole);
            wholeDone = true;
            inFraction = true;
            out += L'.';
        } else if (c == L',') {
            // Thousands separators are placed with the digits.
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring Significant(double x, int digits) {
    if (x == 0) return L"0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, x);
    const double rounded = std::strtod(buf, nullptr);
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(rounded))));
    std::string s;
    if (exponent >= digits || exponent < -digits) {
        // Mantissa without trailing zeros, then E+nn / E-nn.
        std::string m(buf, std::strchr(buf, 'e'));
        if (m.find('.') != std::string::npos) {
            while (m.back() == '0') m.pop_back();
            if (m.back() == '.') m.pop_back();
        }
        char e[16];
        std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        s = m + e;
    } else {
        std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - 1 - exponent), rounded);
        s = buf;
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
    }
    return Widen(s);
}

}  // namespace

double RoundHalfEven(double x) {
    return std::nearbyint(x);
}
double Int(double x) {
    return std::floor(x);
}
double Fix(double x) {
    return std::trunc(x);
}

std::int16_t CInt(double x) {
    return Fit<std::int16_t>(x);
}
std::int32_t CLng(double x) {
    return Fit<std::int32_t>(x);
}

double CDbl(std::wstring_view text) {
    double v = 0;
    if (!ParseNumber(text, v)) TypeMismatch();
    return v;
}
std::int16_t CInt(std::wstring_view text) {
    return CInt(CDbl(text));
}
std::int32_t CLng(std::wstring_view text) {
    return CLng(CDbl(text));
}
bool CBool(std::wstring_view text) {
    return CDbl(text) != 0;
}

bool IsNumeric(std::wstring_view text) {
    double v = 0;
    try {
        return ParseNumber(text, v);
    } catch (const plat::ComError&) {
        return true;  // a number too large for a Double is still a number
    }
}

std::int32_t IntDivide(double a, double b) {
    const std::int32_t d = CLng(b);
    if (d == 0) plat::ComIssueError(CTL_E_DIVISIONBYZERO);
    const std::int64_t q = static_cast<std::int64_t>(CLng(a)) / d;
    return Fit<std::int32_t>(static_cast<double>(q));
}

std::int32_t Mod(double a, double b) {
    const std::int32_t d = CLng(b);
    if (d == 0) plat::ComIssueError(CTL_E_DIVISIONBYZERO);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(CLng(a)) % d);
}

double Val(std::wstring_view text) {
    std::wstring t;
    for (wchar_t c : text)
        if (c != L' ' && c != L'\t' && c != L'\n') t += c;
    double v = 0;
    if (t.size() >= 2 && t[0] == L'&') return RadixNumber(t, false, v) ? v : 0;
    // The longest start of t that is a decimal number.
    size_t i = 0;
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) ++i;
    size_t digits = 0;
    while (i < t.size() && std::iswdigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == L'.') {
        ++i;
        while (i < t.size() && std::iswdigit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    size_t end = i;
    if (i < t.size() && (t[i] == L'e' || t[i] == L'E' || t[i] == L'd' || t[i] == L'D')) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == L'+' || t[j] == L'-')) ++j;
        size_t e = 0;
        while (j < t.size() && std::iswdigit(t[j])) ++j, ++e;
        if (e > 0) end = j;
    }
    DecimalNumber(std::wstring_view(t).substr(0, end), v);
    return v;
}

std::wstring CStr(double x) {
    return Significant(x, 15);
}
std::wstring CStrSingle(float x) {
    return Significant(x, 7);
}

std::wstring Str(double x) {
    std::wstring s = CStr(x);
    if (s.size() >= 2 && s[0] == L'0' && s[1] == L'.')
        s.erase(0, 1);
    else if (s.size() >= 3 && s[0] == L'-' && s[1] == L'0' && s[2] == L'.')
        s.erase(1, 1);
    return x < 0 ? s : L" " + s;
}

std::wstring Format(double x, std::wstring_view format) {
    if (format.empty() || EqualsNoCase(format, L"General Number")) return CStr(x);
    if (EqualsNoCase(format, L"Fixed")) return Format(x, L"0.00");
    if (EqualsNoCase(format, L"Standard")) return Format(x, L"#,##0.00");
    if (EqualsNoCase(format, L"Percent")) return Format(x, L"0.00%");
    if (EqualsNoCase(format, L"Scientific")) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2E", x);
        return Widen(buf);
    }
    // Sections: positive; negative; zero.
    std::wstring_view sections[3];
    int count = 0;
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i <= format.size() && count < 3; ++i) {
        if (i < format.size() && format[i] == L'"') quoted = !quoted;
        if (i < format.size() && format[i] == L'\\' && !quoted) {
            ++i;
            continue;
        }
        if (i == format.size() || (format[i] == L';' && !quoted)) {
            sections[count++] = format.substr(start, i - start);
            start = i + 1;
        }
    }
    if (x == 0 && count >= 3 && !sections[2].empty()) return FormatSection(0, sections[2], false);
    if (x < 0 && count >= 2 && !sections[1].empty()) return FormatSection(-x, sections[1], false);
    return FormatSection(x, sections[0], true);
}

namespace {
// A text goes through the language's own reading (CInt, CLng, CDbl, CBool of a text);
// other values through the platform's coercion to vt.
template <typename FromText, typename Read>
auto Coerced(const VARIANT& value, VARTYPE vt, FromText fromText, Read read) {
    if ((value.vt & VT_TYPEMASK) == VT_BSTR) {
        plat::ComVariant text;
        VariantCopyInd(&text, &value);
        return fromText(plat::FromBstr(text.bstrVal));
    }
    plat::ComVariant out;
    const HRESULT hr = VariantChangeType(&out, &value, 0, vt);
    if (hr == DISP_E_OVERFLOW) Overflow();
    if (FAILED(hr)) TypeMismatch();
    return read(out);
}
}  // namespace

std::int16_t IntegerOf(const VARIANT& value) {
    return Coerced(
        value, VT_I2, [](const std::wstring& t) { return CInt(t); },
        [](const VARIANT& v) { return static_cast<std::int16_t>(v.iVal); });
}

std::int32_t LongOf(const VARIANT& value) {
    return Coerced(
        value, VT_I4, [](const std::wstring& t) { return CLng(t); },
        [](const VARIANT& v) { return static_cast<std::int32_t>(v.lVal); });
}

double DoubleOf(const VARIANT& value) {
    return Coerced(
        value, VT_R8, [](const std::wstring& t) { return CDbl(t); }, [](const VARIANT& v) { return v.dblVal; });
}

bool BooleanOf(const VARIANT& value) {
    return Coerced(
        value, VT_BOOL, [](const std::wstring& t) { return CBool(t); },
        [](const VARIANT& v) { return v.boolVal != 0; });
}

std::wstring StringOf(const VARIANT& value) {
    plat::ComVariant out;
    if (FAILED(VariantChangeType(&out, &value, 0, VT_BSTR))) TypeMismatch();
    return plat::FromBstr(out.bstrVal);
}

}  // namespace vb
