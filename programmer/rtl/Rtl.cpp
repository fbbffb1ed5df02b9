#include "programmer/rtl/Rtl.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/file/ReplaceLock.h"
#include "platform/profile/Profile.h"
#include "platform/text/Text.h"

namespace vcl {

namespace {

char ToUpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char ToLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool TryStrToInt(std::string_view text, int& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size()) return false;
    unsigned long long magnitude = 0;
    for (; i < text.size(); ++i) {
        int digit = hex ? HexDigitValue(text[i]) : ((text[i] >= '0' && text[i] <= '9') ? text[i] - '0' : -1);
        if (digit < 0) return false;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<unsigned>(digit);
        if (magnitude > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        auto bits = static_cast<std::uint32_t>(magnitude);
        if (negative) bits = 0u - bits;
        value = static_cast<int>(bits);
        return true;
    }
    if (negative ? magnitude > 0x80000000ull : magnitude > 0x7FFFFFFFull) return false;
    long long signedValue = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    value = static_cast<int>(signedValue);
    return true;
}

std::string InvalidIntegerMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

int StrToInt(std::string_view text) {
    int value = 0;
    if (!TryStrToInt(text, value)) throw EConvertError(InvalidIntegerMessage(text));
    return value;
}

int StrToIntDef(std::string_view text, int defaultValue) {
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

std::string IntToStr(long long value) {
    return std::to_string(value);
}

std::string IntToHex(int value, int digits) {
    if (digits < 0) digits = 0;
    if (digits > 32) digits = 32;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, static_cast<unsigned>(value));
    return buffer;
}

std::string FormatFloat(std::string_view pattern, double value) {
    // Split the pattern into what comes before, the placeholders and what follows.
    size_t first = pattern.find_first_of("0#.");
    size_t last = pattern.find_last_of("0#.");
    if (first == std::string_view::npos) return std::string(pattern);
    std::string_view prefix = pattern.substr(0, first);
    std::string_view body = pattern.substr(first, last - first + 1);
    std::string_view suffix = pattern.substr(last + 1);
    size_t point = body.find('.');
    std::string_view intPart = body.substr(0, point);
    std::string_view fracPart = point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
    int minInt = 0;
    for (char c : intPart)
        if (c == '0') ++minInt;
    int maxFrac = 0, minFrac = 0;
    for (char c : fracPart) {
        if (c == '0' || c == '#') ++maxFrac;
        if (c == '0') minFrac = maxFrac;
    }
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");

    // 17 significant decimal digits, then rounding half away from zero at the last kept place.
    bool negative = std::signbit(value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16e", std::fabs(value));
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // value = 0.digits * 10^(exponent + 1): the integer part has exponent + 1 digits.
    int intDigits = exponent + 1;
    int keep = intDigits + maxFrac;
    if (keep < 0) {
        digits = "0";
        intDigits = 1;
    } else {
        bool roundUp = keep < static_cast<int>(digits.size()) && digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep), '0');
        if (roundUp) {
            int k = keep - 1;
            while (k >= 0 && digits[static_cast<size_t>(k)] == '9') digits[static_cast<size_t>(k--)] = '0';
            if (k >= 0) {
                ++digits[static_cast<size_t>(k)];
            } else {
                digits.insert(digits.begin(), '1');
                ++intDigits;
            }
        }
    }
    // Put the digits in place: intDigits of them before the point (zeros when negative).
    std::string whole, fraction;
    if (intDigits > 0) {
        whole = digits.substr(0, static_cast<size_t>(intDigits));
        fraction = digits.substr(static_cast<size_t>(intDigits));
    } else {
        fraction = std::string(static_cast<size_t>(-intDigits), '0') + digits;
    }
    fraction.resize(static_cast<size_t>(maxFrac), '0');
    size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? std::string() : whole.substr(nz);
    if (static_cast<int>(whole.size()) < minInt) whole.insert(0, static_cast<size_t>(minInt) - whole.size(), '0');
    while (static_cast<int>(fraction.size()) > minFrac && fraction.back() == '0') fraction.pop_back();
    bool zero =
        whole.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of('0') == std::string::npos;
    std::string out(prefix);
    if (negative && !zero) out += '-';
    out += whole;
    if (!fraction.empty()) out += '.' + fraction;
    out += suffix;
    return out;
}

std::string TrimLeft(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
    return std::string(text.substr(0, n));
}

std::string Trim(std::string_view text) {
    return TrimLeft(TrimRight(text));
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToUpperAscii(c);
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToLowerAscii(c);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
    return true;
}

bool StartsText(std::string_view prefix, std::string_view text) {
    return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
        lines.emplace_back(text.substr(start, i - start));
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
    }
    return lines;
}

std::vector<std::string> LoadStringsFromFile(const std::string& fileName) {
    std::ifstream in(plat::ToPath(plat::FromUtf8(fileName)), std::ios::binary);
    if (!in) throw EFOpenError("Cannot open file " + fileName);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw EFOpenError("Cannot open file " + fileName);
    return SplitLines(bytes);
}

void SaveTextReplacing(const std::string& fileName, std::string_view text) {
    const std::filesystem::path target = plat::ToPath(plat::FromUtf8(fileName));
    auto fail = [&] { throw EFOpenError("Cannot write file " + fileName); };
    plat::ReplaceLock lock;
    if (lock.Acquire(target, true) != 0) fail();
    std::filesystem::path temp;
    const int fd = plat::CreateTempBeside(target, temp, 0666);
    if (fd < 0) fail();
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, target, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        fail();
    }
}

int IndexOfLine(const std::vector<std::string>& lines, std::string_view text, bool ignoreCase) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (ignoreCase ? SameText(lines[i], text) : lines[i] == text) return static_cast<int>(i);
    return -1;
}

struct TIniFile::Impl {
    explicit Impl(const std::string& file) : snapshot(plat::FromUtf8(file)) {}
    plat::ProfileSnapshot snapshot;
};

TIniFile::TIniFile(const std::string& fileName) : m_fileName(fileName), m_impl(std::make_unique<Impl>(fileName)) {}

TIniFile::~TIniFile() = default;

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    return plat::ToUtf8(
        m_impl->snapshot.ReadString(plat::FromUtf8(section), plat::FromUtf8(key), plat::FromUtf8(defaultValue)));
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    std::string text = ReadString(section, key, "");
    if (text.empty()) return defaultValue;
    return StrToIntDef(text, defaultValue);
}

}  // namespace vcl
