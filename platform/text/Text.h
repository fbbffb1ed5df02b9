#pragma once
// String services over std::wstring (one element per code point) and our own
// converters between UTF-8, UTF-16 and Windows-1252. Bad input never throws:
// it becomes the replacement character.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/PlatformApi.h"

QV_PLATFORM_API_BEGIN

namespace plat {

constexpr wchar_t kReplacementChar = 0xFFFD;

// --- Conversions -----------------------------------------------------------
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view bytes);
// Whether FromUtf8 reads the bytes without a replacement (ToUtf8 then gives them back).
bool IsValidUtf8(std::string_view bytes);
std::u16string ToUtf16(std::wstring_view text);
std::wstring FromUtf16(std::u16string_view units);
// UTF-16 units as little-endian bytes and back (odd trailing byte is dropped).
std::vector<std::uint8_t> ToUtf16LEBytes(std::wstring_view text);
std::wstring FromUtf16LEBytes(const std::uint8_t* data, size_t size);
// Windows "ANSI" code page: characters without a mapping become `replacement`.
std::string ToCp1252(std::wstring_view text, char replacement = '?');
std::wstring FromCp1252(std::string_view bytes);
// Length in UTF-16 units, the platform's count of a text.
size_t Utf16Length(std::wstring_view text);

std::filesystem::path ToPath(std::wstring_view text);
std::wstring FromPath(const std::filesystem::path& path);

// --- Case ------------------------------------------------------------------
// Locale-independent simple case mapping (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic).
wchar_t ToUpperChar(wchar_t c);
wchar_t ToLowerChar(wchar_t c);
std::wstring MakeUpper(std::wstring_view text);
std::wstring MakeLower(std::wstring_view text);
// <0, 0, >0 like the platform's wide compare without case.
int CompareNoCase(std::wstring_view a, std::wstring_view b);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix);
// Narrow ASCII variants for keys read from byte files.
int CompareNoCaseAscii(std::string_view a, std::string_view b);

// --- Classification ---------------------------------------------------------
bool IsSpace(wchar_t c);  // space, tab, CR, LF, VT, FF
bool IsDigit(wchar_t c);
bool IsAlpha(wchar_t c);  // ASCII letters only
bool IsAlnum(wchar_t c);
bool IsXDigit(wchar_t c);
// The value of a hexadecimal digit (either case); -1 for any other character.
int HexDigitValue(wchar_t c);

// --- CString-style operations -------------------------------------------------
std::wstring Trim(std::wstring_view text);
std::wstring TrimLeft(std::wstring_view text);
std::wstring TrimRight(std::wstring_view text);
std::wstring Trim(std::wstring_view text, std::wstring_view chars);
std::wstring TrimLeft(std::wstring_view text, std::wstring_view chars);
std::wstring TrimRight(std::wstring_view text, std::wstring_view chars);
// Index or -1.
int Find(std::wstring_view text, std::wstring_view sub, int start = 0);
int Find(std::wstring_view text, wchar_t ch, int start = 0);
int FindNoCase(std::wstring_view text, std::wstring_view sub, int start = 0);
int ReverseFind(std::wstring_view text, wchar_t ch);
int FindOneOf(std::wstring_view text, std::wstring_view chars, int start = 0);
// Out-of-range arguments are clamped as the platform's string class does.
std::wstring Mid(std::wstring_view text, int first, int count = -1);
std::wstring Left(std::wstring_view text, int count);
std::wstring Right(std::wstring_view text, int count);
// Replaces every occurrence in place; returns how many were replaced.
int Replace(std::wstring& text, std::wstring_view from, std::wstring_view to);
int Replace(std::wstring& text, wchar_t from, wchar_t to);
// Next token starting at pos; pos becomes -1 when no token is left (then "" is returned).
std::wstring Tokenize(std::wstring_view text, std::wstring_view delimiters, int& pos);
std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator);
std::wstring Join(const std::vector<std::wstring>& parts, std::wstring_view separator);

// --- Numbers ------------------------------------------------------------------
// C-runtime style: leading blanks, a sign, digits; stops at the first other character.
// Values beyond the range are clamped.
std::int32_t ToInt(std::wstring_view text);
std::int64_t ToInt64(std::wstring_view text);
// Leading blanks, then a decimal floating-point number; 0 when there is none. Locale-independent.
double ToDouble(std::wstring_view text);
// Integer with a base (0: C prefixes 0x / 0), end index through *end.
std::int64_t ToInt64Base(std::wstring_view text, int base, size_t* end = nullptr);

// --- Format -----------------------------------------------------------------
// printf-style formatting with the platform's wide-build meaning: %s and %ls take wide text,
// %S and %hs narrow text; %d/%i/%u/%x/%X/%o/%c take 32-bit values unless l l / I64 says 64-bit;
// %f/%e/%g/%E/%G take doubles; flags, width, precision and "*" as in C.
class FormatArg {
public:
    FormatArg(int v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(long v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned v) : m_value(static_cast<std::uint64_t>(v)) {}
    FormatArg(unsigned long v) : m_value(static_cast<std::uint64_t>(v)) {}
    FormatArg(unsigned long long v) : m_value(static_cast<std::uint64_t>(v)) {}
    FormatArg(short v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned short v) : m_value(static_cast<std::uint64_t>(v)) {}
    FormatArg(signed char v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned char v) : m_value(static_cast<std::uint64_t>(v)) {}
    FormatArg(char v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(wchar_t v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(char16_t v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(bool v) : m_value(static_cast<std::int64_t>(v)) {}
    FormatArg(double v) : m_value(v) {}
    FormatArg(float v) : m_value(static_cast<double>(v)) {}
    FormatArg(const wchar_t* v) : m_value(std::wstring_view(v ? v : L"(null)")) {}
    FormatArg(const std::wstring& v) : m_value(std::wstring_view(v)) {}
    FormatArg(std::wstring_view v) : m_value(v) {}
    FormatArg(const char* v) : m_value(std::string_view(v ? v : "(null)")) {}
    FormatArg(const std::string& v) : m_value(std::string_view(v)) {}
    FormatArg(std::string_view v) : m_value(v) {}
    FormatArg(const void* v) : m_value(v) {}

    using Value = std::variant<std::int64_t, std::uint64_t, double, std::wstring_view, std::string_view, const void*>;
    const Value& value() const { return m_value; }

private:
    Value m_value;
};

std::wstring FormatV(std::wstring_view format, const std::vector<FormatArg>& args);

template <typename... Args>
std::wstring Format(std::wstring_view format, const Args&... args) {
    return FormatV(format, std::vector<FormatArg>{FormatArg(args)...});
}

}  // namespace plat

QV_PLATFORM_API_END
