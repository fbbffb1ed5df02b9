/*
 * Converts, compares, searches, parses and formats text held in wide strings with one code point
 * per wchar_t. The conversions put a replacement where a character is not valid or has no
 * counterpart, instead of failing. The case-blind wide comparisons rest on ToLowerChar, which maps
 * one character to one, so lengths and positions stay the same. Searches return int positions with
 * -1 for no hit, and the integer readers clamp values that are too large. FormatV is a printf with
 * typed arguments that places text itself and hands only numbers to snprintf.
 */
#include "platform/text/Text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <limits>

namespace plat {

namespace {

// A negative wchar_t cast to 32 unsigned bits lies far above 0x10FFFF, so it is refused here too.
bool IsValidCodePoint(std::uint32_t cp) {
    return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Windows-1252 bytes 0x80..0x9F; 0 marks the five bytes without a character,
// which the platform maps to the C1 control of the same value.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Each wchar_t is taken as a whole code point. Surrogates are therefore not paired up: each one
// becomes a replacement character of its own. The reserve is exact for ASCII; other text makes the
// string grow.
std::string ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        std::uint32_t cp = static_cast<std::uint32_t>(wc);
        if (!IsValidCodePoint(cp)) cp = kReplacementChar;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+20AC shows the split: 0x20AC >> 12 is 2 and gives E2, the middle six bits are 2
            // and give 82, the low six are 0x2C and give AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

namespace {

// The code point of the multi-byte UTF-8 sequence at bytes[i] (its lead byte at least 0x80)
// and its length; 0 when it is no valid sequence (bad lead or continuation byte, too short,
// overlong, a surrogate or beyond U+10FFFF).
size_t DecodeUtf8Sequence(std::string_view bytes, size_t i, std::uint32_t& cp) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    int extra;
    std::uint32_t minimum;
    // C0 and C1 could only start overlong forms of ASCII, and F5 upward only values beyond
    // U+10FFFF, so these leads are refused at once.
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1;
        cp = b & 0x1F;
        minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        cp = b & 0x0F;
        minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        cp = b & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    size_t j = i + 1;
    for (int k = 0; k < extra; ++k, ++j) {
        if (j >= bytes.size() || (static_cast<unsigned char>(bytes[j]) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (static_cast<unsigned char>(bytes[j]) & 0x3F);
    }
    // The minimum catches overlong forms that the lead byte does not give away: E0 80 80 decodes
    // to 0, which is below 0x800.
    if (cp < minimum || !IsValidCodePoint(cp)) return 0;
    return j - i;
}

}  // namespace

// Bad input never stops the conversion. A euro sign cut after two bytes, E2 82, gives two
// replacement characters: one for E2, and one for 82, which is no lead byte. Since a failure moves
// on by a single byte, a valid character right after a broken lead is kept.
std::wstring FromUtf8(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        const size_t length = DecodeUtf8Sequence(bytes, i, cp);
        if (length == 0) {
            // One replacement for the lead byte; continuation bytes are looked at again.
            out.push_back(kReplacementChar);
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += length;
    }
    return out;
}

// Accepts what FromUtf8 converts without putting in a replacement of its own, since both rely on
// DecodeUtf8Sequence. Empty input is valid.
bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        const size_t length = DecodeUtf8Sequence(bytes, i, cp);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::u16string ToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        std::uint32_t cp = static_cast<std::uint32_t>(wc);
        if (!IsValidCodePoint(cp)) cp = kReplacementChar;
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // The 20 bits left after the subtraction are shared by two units: U+1F600 leaves
            // 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten bits 0x200 give
            // DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
    }
    return out;
}

std::wstring FromUtf16(std::u16string_view units) {
    std::wstring out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate without its partner uses up only itself, so the unit after it is
            // still read as a character of its own.
            if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                // The reverse of the split in ToUtf16: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                const std::uint32_t cp = 0x10000 + ((static_cast<std::uint32_t>(u) - 0xD800) << 10) +
                                         (static_cast<std::uint32_t>(units[i + 1]) - 0xDC00);
                out.push_back(static_cast<wchar_t>(cp));
                ++i;
            } else {
                out.push_back(kReplacementChar);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            out.push_back(kReplacementChar);
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

// Writes the low byte first whatever the byte order of the machine, with no byte order mark and no
// terminator.
std::vector<std::uint8_t> ToUtf16LEBytes(std::wstring_view text) {
    const std::u16string units = ToUtf16(text);
    std::vector<std::uint8_t> out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return out;
}

// Widens unit by unit until a surrogate turns up, then starts again through FromUtf16, which can
// pair them. An odd last byte is ignored both times: size / 2 rounds down, and the second loop
// needs i + 1 < size.
std::wstring FromUtf16LEBytes(const std::uint8_t* data, size_t size) {
    // Units outside the surrogate range are the characters themselves.
    std::wstring text(size / 2, L'\0');
    bool plain = true;
    for (size_t i = 0; plain && i < text.size(); ++i) {
        const auto u = static_cast<std::uint32_t>(data[2 * i] | (data[2 * i + 1] << 8));
        plain = u < 0xD800 || u > 0xDFFF;
        text[i] = static_cast<wchar_t>(u);
    }
    if (plain) return text;
    std::u16string units;
    units.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return FromUtf16(units);
}

// Gives exactly one byte per wide character, which lets the output be sized beforehand and filled
// through a pointer. ASCII and 0xA0..0xFF have the same values on both sides; other characters are
// looked up in the table.
std::string ToCp1252(std::wstring_view text, char replacement) {
    std::string out(text.size(), '\0');
    char* next = out.data();
    for (wchar_t wc : text) {
        const std::uint32_t cp = static_cast<std::uint32_t>(wc);
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            *next++ = static_cast<char>(cp);
            continue;
        }
        char mapped = replacement;
        for (int k = 0; k < 32; ++k) {
            // U+20AC matches at k = 0 and gives byte 0x80. The zero entry at k = 1 stands for
            // U+0081 and gives 0x81. U+0080 matches no entry and gets the replacement.
            const std::uint32_t target = kCp1252High[k] ? kCp1252High[k] : 0x80u + k;
            if (target == cp) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        *next++ = mapped;
    }
    return out;
}

// No byte can fail: the five without a character become C1 controls, and ToCp1252 turns these back
// into the same bytes.
std::wstring FromCp1252(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F)
            out.push_back(kCp1252High[b - 0x80] ? static_cast<wchar_t>(kCp1252High[b - 0x80])
                                                : static_cast<wchar_t>(b));
        else
            out.push_back(static_cast<wchar_t>(b));
    }
    return out;
}

// Counts the units ToUtf16 would write without building the string. A surrogate or a value beyond
// U+10FFFF counts as one.
size_t Utf16Length(std::wstring_view text) {
    size_t n = 0;
    for (wchar_t wc : text)
        n += (static_cast<std::uint32_t>(wc) >= 0x10000 && IsValidCodePoint(static_cast<std::uint32_t>(wc))) ? 2 : 1;
    return n;
}

std::filesystem::path ToPath(std::wstring_view text) {
    return std::filesystem::path(ToUtf8(text));
}

// Reads the path's bytes as UTF-8, the reverse of ToPath. A name that is not valid UTF-8 comes
// back with replacement characters and so does not convert back to the same path.
std::wstring FromPath(const std::filesystem::path& path) {
    return FromUtf8(path.string());
}

// --- Case ------------------------------------------------------------------

wchar_t ToUpperChar(wchar_t c) {
    // Works by arithmetic on fixed ranges, independent of the locale: ASCII, Latin-1, Latin
    // Extended-A, basic Greek and Cyrillic. Other characters come back unchanged, as does 0xDF,
    // whose usual capital form is two letters.
    const std::uint32_t u = static_cast<std::uint32_t>(c);
    if (u < 0x80) return (u >= 'a' && u <= 'z') ? static_cast<wchar_t>(u - 32) : c;
    // 0xF7 is the division sign in the midst of the letters. 0xFF is handled apart because its
    // capital lies outside Latin-1, at 0x178.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<wchar_t>(u - 32);
    if (u == 0xFF) return 0x178;
    if (u >= 0x100 && u <= 0x17F) {
        if (u == 0x131) return L'I';
        // Without this line the odd rule below would turn 0x149 into 0x148 and 0x17F into 0x17E,
        // letters they do not belong to.
        if (u == 0x138 || u == 0x149 || u == 0x17F) return c;
        // Elsewhere in the block an even capital is followed by its odd small letter, as 0x100 by
        // 0x101. In these two runs the pairs are shifted by one: 0x139 is the capital and 0x13A
        // the small letter, so here the even values step down.
        const bool oddLower = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
        if (oddLower) return (u % 2 == 0) ? static_cast<wchar_t>(u - 1) : c;
        return (u % 2 == 1) ? static_cast<wchar_t>(u - 1) : c;
    }
    if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) return static_cast<wchar_t>(u - 32);
    // Subtracting 32 from the final sigma would give 0x3A2, which is unassigned; it shares the
    // capital 0x3A3 with 0x3C3.
    if (u == 0x3C2) return 0x3A3;
    if (u >= 0x430 && u <= 0x44F) return static_cast<wchar_t>(u - 32);
    if (u >= 0x450 && u <= 0x45F) return static_cast<wchar_t>(u - 80);
    return c;
}

wchar_t ToLowerChar(wchar_t c) {
    const std::uint32_t u = static_cast<std::uint32_t>(c);
    if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<wchar_t>(u + 32) : c;
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<wchar_t>(u + 32);
    // Must come before the block test, whose even rule would turn 0x178 into 0x179.
    if (u == 0x178) return 0xFF;
    if (u >= 0x100 && u <= 0x17F) {
        if (u == 0x130) return L'i';
        // Of these, 0x138 needs the exception here: the even rule would make it 0x139, a capital
        // letter.
        if (u == 0x138 || u == 0x149 || u == 0x17F) return c;
        const bool oddUpper = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
        if (oddUpper) return (u % 2 == 1) ? static_cast<wchar_t>(u + 1) : c;
        return (u % 2 == 0) ? static_cast<wchar_t>(u + 1) : c;
    }
    if (u >= 0x391 && u <= 0x3A9 && u != 0x3A2) return static_cast<wchar_t>(u + 32);
    if (u >= 0x410 && u <= 0x42F) return static_cast<wchar_t>(u + 32);
    if (u >= 0x400 && u <= 0x40F) return static_cast<wchar_t>(u + 80);
    return c;
}

std::wstring MakeUpper(std::wstring_view text) {
    std::wstring out(text);
    for (auto& c : out) c = ToUpperChar(c);
    return out;
}

std::wstring MakeLower(std::wstring_view text) {
    std::wstring out(text);
    for (auto& c : out) c = ToLowerChar(c);
    return out;
}

// Orders by the lowered code points, taken as unsigned numbers, and puts the shorter text first
// when it is the start of the other. Because letters are lowered and not raised, '_' (0x5F) sorts
// before both 'a' and 'A'.
int CompareNoCase(std::wstring_view a, std::wstring_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const std::uint32_t x = static_cast<std::uint32_t>(ToLowerChar(a[i]));
        const std::uint32_t y = static_cast<std::uint32_t>(ToLowerChar(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Lowering never changes a length, so texts of different sizes are told apart without looking at a
// character.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
    // The size test has to come first: with a longer suffix the subtraction would wrap round and
    // substr would throw. An empty suffix matches any text.
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Folds only A to Z. Bytes from 0x80 up are compared as they are, and as unsigned values, so they
// sort after ASCII whether or not char is signed.
int CompareNoCaseAscii(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// --- Classification ---------------------------------------------------------

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}
bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}
bool IsAlpha(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}
bool IsAlnum(wchar_t c) {
    return IsAlpha(c) || IsDigit(c);
}
bool IsXDigit(wchar_t c) {
    return HexDigitValue(c) >= 0;
}

int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// --- CString-style operations -------------------------------------------------

namespace {
bool InSet(wchar_t c, std::wstring_view chars) {
    return chars.find(c) != std::wstring_view::npos;
}
}  // namespace

std::wstring TrimLeft(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    return std::wstring(text.substr(i));
}

std::wstring TrimRight(std::wstring_view text) {
    size_t n = text.size();
    while (n > 0 && IsSpace(text[n - 1])) --n;
    return std::wstring(text.substr(0, n));
}

std::wstring Trim(std::wstring_view text) {
    return TrimLeft(TrimRight(text));
}

std::wstring TrimLeft(std::wstring_view text, std::wstring_view chars) {
    size_t i = 0;
    while (i < text.size() && InSet(text[i], chars)) ++i;
    return std::wstring(text.substr(i));
}

std::wstring TrimRight(std::wstring_view text, std::wstring_view chars) {
    size_t n = text.size();
    while (n > 0 && InSet(text[n - 1], chars)) --n;
    return std::wstring(text.substr(0, n));
}

// Both ends lose characters as long as they are in the set, in whatever order they stand; an empty
// set removes nothing.
std::wstring Trim(std::wstring_view text, std::wstring_view chars) {
    return TrimLeft(TrimRight(text, chars), chars);
}

int Find(std::wstring_view text, std::wstring_view sub, int start) {
    if (start < 0) start = 0;
    // A start equal to the length is allowed, so an empty sub is found at the very end. The
    // overload for a single character refuses that start, since no character stands there.
    if (static_cast<size_t>(start) > text.size()) return -1;
    const size_t pos = text.find(sub, static_cast<size_t>(start));
    return pos == std::wstring_view::npos ? -1 : static_cast<int>(pos);
}

int Find(std::wstring_view text, wchar_t ch, int start) {
    if (start < 0) start = 0;
    if (static_cast<size_t>(start) >= text.size()) return -1;
    const size_t pos = text.find(ch, static_cast<size_t>(start));
    return pos == std::wstring_view::npos ? -1 : static_cast<int>(pos);
}

// Compares at each position in turn, so the cost grows with both lengths. An empty sub matches at
// start, even when start is the length of the text.
int FindNoCase(std::wstring_view text, std::wstring_view sub, int start) {
    if (start < 0) start = 0;
    if (static_cast<size_t>(start) > text.size() || sub.size() > text.size()) return -1;
    for (size_t i = static_cast<size_t>(start); i + sub.size() <= text.size(); ++i)
        if (EqualsNoCase(text.substr(i, sub.size()), sub)) return static_cast<int>(i);
    return -1;
}

int ReverseFind(std::wstring_view text, wchar_t ch) {
    const size_t pos = text.rfind(ch);
    return pos == std::wstring_view::npos ? -1 : static_cast<int>(pos);
}

int FindOneOf(std::wstring_view text, std::wstring_view chars, int start) {
    if (start < 0) start = 0;
    if (static_cast<size_t>(start) >= text.size()) return -1;
    const size_t pos = text.find_first_of(chars, static_cast<size_t>(start));
    return pos == std::wstring_view::npos ? -1 : static_cast<int>(pos);
}

std::wstring Mid(std::wstring_view text, int first, int count) {
    if (first < 0) first = 0;
    const int len = static_cast<int>(text.size());
    if (first >= len) return {};
    // A negative count means up to the end. Comparing with len - first, rather than adding first
    // and count, avoids an int overflow when count is INT_MAX.
    if (count < 0 || count > len - first) count = len - first;
    return std::wstring(text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

std::wstring Left(std::wstring_view text, int count) {
    if (count <= 0) return {};
    return std::wstring(text.substr(0, std::min<size_t>(static_cast<size_t>(count), text.size())));
}

std::wstring Right(std::wstring_view text, int count) {
    if (count <= 0) return {};
    // Cutting n down to the length keeps the subtraction below from wrapping: Right of "abc" with
    // 10 gives the whole text.
    const size_t n = std::min<size_t>(static_cast<size_t>(count), text.size());
    return std::wstring(text.substr(text.size() - n));
}

// Builds the result in a second string and goes on behind each hit, so inserted text is not
// searched again and "a" to "aa" comes to an end. Hits do not overlap: "aaa" with "aa" to "b"
// gives "ba" and 1. The text changes only in the final swap, so from and to may point into it.
int Replace(std::wstring& text, std::wstring_view from, std::wstring_view to) {
    // An empty from would be found at the same place again and again, and the loop would not end.
    if (from.empty()) return 0;
    int count = 0;
    std::wstring out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(from, pos);
        if (hit == std::wstring::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
        ++count;
    }
    if (count == 0) return 0;
    out.append(text, pos, std::wstring::npos);
    text.swap(out);
    return count;
}

int Replace(std::wstring& text, wchar_t from, wchar_t to) {
    int count = 0;
    for (auto& c : text)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}

// Call it with pos at 0 and repeat until pos is -1. Runs of delimiters are skipped, so tokens are
// never empty and an empty result means the end. For "a,,b" and a comma, pos goes 0, 2, 4 with "a"
// and "b", and the third call sets -1.
std::wstring Tokenize(std::wstring_view text, std::wstring_view delimiters, int& pos) {
    if (pos < 0) return {};
    size_t i = static_cast<size_t>(pos);
    while (i < text.size() && InSet(text[i], delimiters)) ++i;
    if (i >= text.size()) {
        pos = -1;
        return {};
    }
    size_t j = i;
    while (j < text.size() && !InSet(text[j], delimiters)) ++j;
    // After the last token pos is the length, not -1: the end shows only in the next call, so the
    // caller must use the token before testing for the end.
    pos = static_cast<int>(j < text.size() ? j + 1 : j);
    return std::wstring(text.substr(i, j - i));
}

// Unlike Tokenize it keeps empty parts: "a,,b" gives three, a separator at the end adds an empty
// one, and empty text gives one empty part. There is always at least one.
std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t hit = text.find(separator, start);
        if (hit == std::wstring_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, hit - start));
        start = hit + 1;
    }
}

// Undoes Split when given the same separator. An empty list and a list of one empty part both give
// empty text.
std::wstring Join(const std::vector<std::wstring>& parts, std::wstring_view separator) {
    std::wstring out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

// --- Numbers ------------------------------------------------------------------

std::int64_t ToInt64Base(std::wstring_view text, int base, size_t* end) {
    // Reads blanks, a sign, a prefix and then digits, and stops at the first character that is no
    // digit of the base. "-0x1F" with base 0 finds the prefix at 1, switches to base 16, reads 1
    // and 15 into 31, returns -31 and sets end to 5.
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (base == 0) {
        // The prefix counts only when a hex digit follows. "0xg" is therefore read as an octal 0
        // that stops at the x, with end at 1.
        if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X') &&
            i + 2 < text.size() && IsXDigit(text[i + 2])) {
            base = 16;
            i += 2;
        } else if (i < text.size() && text[i] == L'0') {
            // The 0 is not skipped: the digit loop must see it, or a lone "0" would look like no
            // number at all.
            base = 8;
        } else {
            base = 10;
        }
    } else if (base == 16 && i + 2 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X') &&
               IsXDigit(text[i + 2])) {
        i += 2;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    const size_t digitsStart = i;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        int d;
        if (c >= L'0' && c <= L'9')
            d = c - L'0';
        else if (c >= L'a' && c <= L'z')
            d = c - L'a' + 10;
        else if (c >= L'A' && c <= L'Z')
            d = c - L'A' + 10;
        else
            break;
        if (d >= base) break;
        // Tests whether value * base + d would pass 64 bits without computing it. After an
        // overflow the loop still runs over the remaining digits, so that end lies behind the
        // whole number.
        if (value >
            (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
            overflow = true;
        else
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    // 0 tells the caller that there was no digit. Otherwise end counts from the start of text,
    // with blanks, sign and prefix included.
    if (end) *end = (i == digitsStart) ? 0 : i;
    const std::uint64_t limit =
        negative ? static_cast<std::uint64_t>(INT64_MAX) + 1 : static_cast<std::uint64_t>(INT64_MAX);
    if (overflow || value > limit) return negative ? INT64_MIN : INT64_MAX;
    // The size of INT64_MIN is one more than INT64_MAX, so it cannot be negated as a signed value
    // and is returned directly.
    if (negative) return value == limit ? INT64_MIN : -static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value);
}

std::int64_t ToInt64(std::wstring_view text) {
    return ToInt64Base(text, 10);
}

// Narrows by clamping, not by cutting off bits: "3000000000" gives 2147483647, where a plain cast
// would give a negative number.
std::int32_t ToInt(std::wstring_view text) {
    const std::int64_t v = ToInt64(text);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

double ToDouble(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    std::string narrow;
    // from_chars needs narrow text, so the copy ends at the first character from 0x80 up, which
    // cannot belong to a number.
    for (size_t j = i; j < text.size() && text[j] < 0x80; ++j) narrow.push_back(static_cast<char>(text[j]));
    const char* first = narrow.c_str();
    // from_chars accepts a minus sign but no plus sign.
    if (!narrow.empty() && narrow[0] == '+') ++first;
    double value = 0;
    // Takes the longest start that forms a number, with a point as the decimal sign in any locale:
    // "3.5 mm" gives 3.5. Text that starts with no number ends in the 0.0 further down.
    const auto res = std::from_chars(first, narrow.c_str() + narrow.size(), value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow; the C runtime gives +-HUGE_VAL or 0.
        const bool neg = *first == '-';
        std::string mantissa(first, res.ptr);
        const bool tiny = mantissa.find_first_of("eE") != std::string::npos && mantissa.find("e-") != std::string::npos;
        if (tiny) return neg ? -0.0 : 0.0;
        return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (res.ec != std::errc()) return 0.0;
    return value;
}

// --- Format -----------------------------------------------------------------

namespace {

// Gives any argument as 64 bits. Unsigned values and pointers keep their bit pattern, so FormatV
// can cast back to unsigned without loss; text gives 0.
std::int64_t ArgAsInt(const FormatArg& a) {
    return std::visit(
        [](const auto& v) -> std::int64_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int64_t>)
                return v;
            else if constexpr (std::is_same_v<T, std::uint64_t>)
                return static_cast<std::int64_t>(v);
            else if constexpr (std::is_same_v<T, double>) {
                // The bounds lie just inside the int64 range, as casting a double beyond it is
                // undefined. The negated form also catches NaN, for which both comparisons are
                // false.
                if (!(v >= -9.2e18 && v <= 9.2e18)) return 0;
                return static_cast<std::int64_t>(v);
            } else if constexpr (std::is_same_v<T, const void*>)
                return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(v));
            else
                return 0;
        },
        a.value());
}

// Lets integers be given to the floating-point conversions: 3 with %.1f prints 3.0. Text and
// pointers count as 0.
double ArgAsDouble(const FormatArg& a) {
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>)
                return v;
            else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>)
                return static_cast<double>(v);
            else
                return 0.0;
        },
        a.value());
}

// Narrow text is read as Windows-1252, not as UTF-8. A number given to %s yields empty text
// instead of being taken for a pointer.
std::wstring ArgAsText(const FormatArg& a) {
    return std::visit(
        [](const auto& v) -> std::wstring {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::wstring_view>)
                return std::wstring(v);
            else if constexpr (std::is_same_v<T, std::string_view>)
                return FromCp1252(v);
            else
                return {};
        },
        a.value());
}

// Goes through unsigned char so that a byte from 0x80 up does not become a negative wide
// character.
std::wstring Widen(const char* s) {
    std::wstring out;
    for (; *s; ++s) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*s)));
    return out;
}

}  // namespace

// Walks the format once. Each directive is read in the order flags, width, precision, size,
// conversion; then its argument is fetched and formatted by the type it carries. A wrong type or a
// missing argument prints as 0 or empty text, and surplus arguments are ignored.
std::wstring FormatV(std::wstring_view format, const std::vector<FormatArg>& args) {
    std::wstring out;
    size_t next = 0;
    // Hands out arguments strictly in order, so a * for the width takes its argument before a *
    // for the precision, and both before the value itself. Once the list is used up it gives null.
    auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };

    for (size_t i = 0; i < format.size(); ++i) {
        const wchar_t c = format[i];
        if (c != L'%') {
            out.push_back(c);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == L'%') {
            out.push_back(L'%');
            ++i;
            continue;
        }
        size_t j = i + 1;
        std::string flags;
        while (j < format.size() && std::wstring_view(L"-+ #0").find(format[j]) != std::wstring_view::npos)
            flags.push_back(static_cast<char>(format[j++]));
        int width = -1;
        if (j < format.size() && format[j] == L'*') {
            const FormatArg* a = take();
            width = a ? static_cast<int>(ArgAsInt(*a)) : 0;
            // As in C, a negative width from an argument means left alignment with the positive
            // width: -8 acts like the flag '-' and 8.
            if (width < 0) {
                flags.push_back('-');
                width = -width;
            }
            ++j;
        } else {
            while (j < format.size() && IsDigit(format[j])) {
                width = (width < 0 ? 0 : width) * 10 + (format[j] - L'0');
                // Capping at each digit keeps the multiplication from overflowing however many
                // digits follow, and keeps a width written in the format well below the size of
                // buf.
                if (width > 4096) width = 4096;
                ++j;
            }
        }
        int precision = -1;
        if (j < format.size() && format[j] == L'.') {
            ++j;
            precision = 0;
            if (j < format.size() && format[j] == L'*') {
                const FormatArg* a = take();
                precision = a ? static_cast<int>(ArgAsInt(*a)) : 0;
                // A negative precision from an argument counts as none given, whereas a point with
                // nothing behind it means 0.
                if (precision < 0) precision = -1;
                ++j;
            } else {
                while (j < format.size() && IsDigit(format[j])) {
                    precision = precision * 10 + (format[j] - L'0');
                    if (precision > 4096) precision = 4096;
                    ++j;
                }
            }
        }
        bool wide64 = false;
        bool shortInt = false;
        // Collects size modifiers until another character comes. They matter only for the integer
        // conversions, where they decide how many bits are kept; text and floating-point arguments
        // carry their own type, so %ls and %hs do the same.
        for (;;) {
            if (j >= format.size()) break;
            const wchar_t m = format[j];
            if (m == L'l') {
                if (j + 1 < format.size() && format[j + 1] == L'l') {
                    wide64 = true;
                    j += 2;
                } else {
                    ++j;  // %ld stays 32-bit: the platform's long
                }
            } else if (m == L'h') {
                shortInt = true;
                ++j;
            } else if (m == L'I' && j + 2 < format.size() && format[j + 1] == L'6' && format[j + 2] == L'4') {
                wide64 = true;
                j += 3;
            } else if (m == L'z' || m == L'j' || m == L't') {
                wide64 = true;
                ++j;
            } else {
                break;
            }
        }
        if (j >= format.size()) {
            // The format ends inside a directive, so the rest is copied from its % on: "50%"
            // prints as "50%".
            out.append(format.substr(i));
            break;
        }
        const wchar_t conv = format[j];
        // Moves the outer loop to the conversion character; its ++i then goes on with the text
        // behind the directive.
        i = j;
        // The directive is built anew for snprintf, with the size modifier replaced by ll because
        // the values are passed as 64 bits: "%-8I64d" becomes "%-8lld".
        std::string directive = "%" + flags;
        if (width >= 0) directive += std::to_string(width);
        if (precision >= 0) directive += "." + std::to_string(precision);
        char buf[8192];
        switch (conv) {
            case L'd':
            case L'i': {
                const FormatArg* a = take();
                std::int64_t v = a ? ArgAsInt(*a) : 0;
                // Cuts to the size the directive names, as the argument always arrives as 64 bits:
                // 4294967295 prints as -1 with %d, but in full with %lld.
                if (!wide64) v = shortInt ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v);
                std::snprintf(buf, sizeof buf, (directive + "lld").c_str(), static_cast<long long>(v));
                out += Widen(buf);
                break;
            }
            case L'u':
            case L'x':
            case L'X':
            case L'o': {
                const FormatArg* a = take();
                std::uint64_t v = a ? static_cast<std::uint64_t>(ArgAsInt(*a)) : 0;
                // Without this cut the sign bits of a negative argument would show: -1 with %X
                // gives FFFFFFFF, and sixteen F only with a 64-bit modifier.
                if (!wide64) v = shortInt ? static_cast<std::uint16_t>(v) : static_cast<std::uint32_t>(v);
                directive += "ll";
                directive.push_back(static_cast<char>(conv));
                std::snprintf(buf, sizeof buf, directive.c_str(), static_cast<unsigned long long>(v));
                out += Widen(buf);
                break;
            }
            case L'f':
            case L'F':
            case L'e':
            case L'E':
            case L'g':
            case L'G':
            case L'a':
            case L'A': {
                const FormatArg* a = take();
                const double v = a ? ArgAsDouble(*a) : 0.0;
                directive.push_back(static_cast<char>(conv));
                std::snprintf(buf, sizeof buf, directive.c_str(), v);
                out += Widen(buf);
                break;
            }
            case L'c':
            case L'C': {
                const FormatArg* a = take();
                std::wstring s(1, static_cast<wchar_t>(a ? ArgAsInt(*a) : 0));
                const bool left = flags.find('-') != std::string::npos;
                // Padded here because the character is wide and does not pass through snprintf. It
                // takes one place, so width - 1 blanks go before or after it.
                if (width > 1 && !left) out.append(static_cast<size_t>(width - 1), L' ');
                out += s;
                if (width > 1 && left) out.append(static_cast<size_t>(width - 1), L' ');
                break;
            }
            case L's':
            case L'S': {
                const FormatArg* a = take();
                std::wstring s = a ? ArgAsText(*a) : std::wstring();
                // The precision cuts the text before the padding is worked out: "%-6.3s" with
                // "abcdef" keeps "abc" and adds three blanks after it.
                if (precision >= 0 && static_cast<size_t>(precision) < s.size())
                    s.resize(static_cast<size_t>(precision));
                const bool left = flags.find('-') != std::string::npos;
                const size_t pad =
                    (width > 0 && static_cast<size_t>(width) > s.size()) ? static_cast<size_t>(width) - s.size() : 0;
                if (!left) out.append(pad, L' ');
                out += s;
                if (left) out.append(pad, L' ');
                break;
            }
            case L'p': {
                const FormatArg* a = take();
                // Pointers have a fixed form, 16 upper-case hex digits with leading zeros; flags,
                // width and precision have no effect on it.
                std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(a ? ArgAsInt(*a) : 0));
                out += Widen(buf);
                break;
            }
            default:
                // Unknown conversion: copied as it stands.
                out.push_back(L'%');
                out.push_back(conv);
                break;
        }
    }
    return out;
}

}  // namespace plat
