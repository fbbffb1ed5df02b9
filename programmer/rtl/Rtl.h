#pragma once
// The conversions and helpers of the language runtime the programmer was written for: its
// general exception class, integer parsing with "0x", "x" and "$" prefixes and its exact
// error text, IntToHex, FormatFloat patterns, Trim, string lists loaded from files and INI
// reads whose integers fall back to their default. Texts are 8-bit strings.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// The runtime's general exception: Message() is the text it displays.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : m_message(std::move(message)) {}
    const std::string& Message() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// A text that is no number where a number is required.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened: "Cannot open file " + its name.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// --- Integers -------------------------------------------------------------------------------
// Leading blanks, an optional sign, then decimal digits or hexadecimal digits after "$", "x",
// "X", "0x" or "0X"; nothing may follow. Decimal must fit 32 bits signed; hexadecimal may use
// all 32 bits (0xFFFFFFFF is -1).
bool TryStrToInt(std::string_view text, int& value);
// Raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view text);
int StrToIntDef(std::string_view text, int defaultValue);
std::string InvalidIntegerMessage(std::string_view text);
// The value of one hexadecimal digit, or -1.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
std::string IntToStr(long long value);
// Upper-case hexadecimal of the 32-bit two's complement, at least `digits` digits.
std::string IntToHex(int value, int digits);

// --- Floats ---------------------------------------------------------------------------------
// Patterns of "0" (a digit always shown) and "#" (a digit shown when significant) with an
// optional ".", as in "0.0##" and "#0.00"; other characters are copied. Rounds half away
// from zero; a result that rounds to zero loses its sign.
std::string FormatFloat(std::string_view pattern, double value);

// --- Texts ----------------------------------------------------------------------------------
// Trim removes characters up to and including the blank (control characters and spaces).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string UpperCase(std::string_view text);  // ASCII letters only
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);  // ASCII case ignored
bool StartsText(std::string_view prefix, std::string_view text);

// --- String lists ---------------------------------------------------------------------------
// Lines of a text: CR, LF and CR LF each end a line; a final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// The file's lines; EFOpenError "Cannot open file <name>" when it cannot be read.
std::vector<std::string> LoadStringsFromFile(const std::string& fileName);
// Writes the text as the file's whole content: into a new file beside it, flushed to disk and
// renamed over it, so that the file is always the old one or the whole new one. EFOpenError
// "Cannot write file <name>" when that fails (the old file then stays as it was).
void SaveTextReplacing(const std::string& fileName, std::string_view text);
// Index of the first line equal to `text` (exactly, or without case), or -1.
int IndexOfLine(const std::vector<std::string>& lines, std::string_view text, bool ignoreCase);

// --- INI files ------------------------------------------------------------------------------
// One reading of an INI file with the platform's rules (a missing file reads as empty).
class TIniFile {
public:
    explicit TIniFile(const std::string& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return m_fileName; }
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // The value as an integer ("0x" means hexadecimal); the default when it is missing or no number.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;

private:
    struct Impl;
    std::string m_fileName;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vcl
