#include "support/BitAndCLiteral.h"

#include "platform/text/Text.h"

int LowestSetBit(std::int32_t n) {
    if (n <= 0) return -1;
    int bit = 0;
    while (!(n & 1)) {
        n >>= 1;
        ++bit;
    }
    return bit;
}

int HighestSetBit(std::int32_t n) {
    if (n <= 0) return -1;
    int bit = 0;
    while (n >>= 1) ++bit;
    return bit;
}

std::uint32_t BitMask(unsigned n) {
    return 1u << (n % 32);
}

namespace {

bool IsOctal(wchar_t c) {
    return c >= L'0' && c <= L'7';
}

// Characters that have no escape letter and are written by code.
bool NeedsCodeEscape(wchar_t c) {
    return (c < 32 || c > 126) && !(c >= 7 && c <= 13);
}

}  // namespace

bool UnquoteCLiteral(std::wstring_view literal, std::wstring& out) {
    out.clear();
    if (literal.size() < 2) return false;
    const wchar_t quote = literal.front();
    if ((quote != L'"' && quote != L'\'') || literal.back() != quote) return false;
    const std::wstring_view inner = literal.substr(1, literal.size() - 2);
    for (size_t i = 0; i < inner.size();) {
        const wchar_t c = inner[i];
        if (c != L'\\') {
            if (c == L'"') return false;
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= inner.size()) return false;
        const wchar_t e = inner[i + 1];
        switch (e) {
            case L'"':
            case L'\'':
            case L'?':
            case L'\\':
                out += e;
                i += 2;
                continue;
            case L'a':
                out += L'\a';
                i += 2;
                continue;
            case L'b':
                out += L'\b';
                i += 2;
                continue;
            case L'f':
                out += L'\f';
                i += 2;
                continue;
            case L'n':
                out += L'\n';
                i += 2;
                continue;
            case L'r':
                out += L'\r';
                i += 2;
                continue;
            case L't':
                out += L'\t';
                i += 2;
                continue;
            case L'v':
                out += L'\v';
                i += 2;
                continue;
            default:
                break;
        }
        if (e == L'x') {
            if (i + 3 >= inner.size()) return false;
            const int high = plat::HexDigitValue(inner[i + 2]);
            const int low = plat::HexDigitValue(inner[i + 3]);
            if (high < 0 || low < 0) return false;
            out += static_cast<wchar_t>(high * 16 + low);
            i += 4;
            continue;
        }
        if (IsOctal(e)) {
            if (i + 3 >= inner.size() || !IsOctal(inner[i + 2]) || !IsOctal(inner[i + 3])) return false;
            out += static_cast<wchar_t>((e - L'0') * 64 + (inner[i + 2] - L'0') * 8 + (inner[i + 3] - L'0'));
            i += 4;
            continue;
        }
        return false;
    }
    return true;
}

std::wstring EscapeCChar(wchar_t c) {
    switch (c) {
        case 7:
            return L"\\a";
        case 8:
            return L"\\b";
        case 9:
            return L"\\t";
        case 10:
            return L"\\n";
        case 11:
            return L"\\v";
        case 12:
            return L"\\f";
        case 13:
            return L"\\r";
        case L'"':
            return L"\\\"";
        case L'\'':
            return L"\\'";
        case L'\\':
            return L"\\\\";
        default:
            break;
    }
    if (c < 32 || c > 126) return plat::Format(L"\\x%.2x", static_cast<std::uint32_t>(c));
    return std::wstring(1, c);
}

std::wstring EscapeCString(std::wstring_view text, bool skipEnds) {
    if (skipEnds) text = text.size() < 2 ? std::wstring_view() : text.substr(1, text.size() - 2);
    std::wstring out = L"\"";
    for (const wchar_t c : text) {
        // C reads every hexadecimal digit after "\x", so "\x01" followed by "a" would be
        // one character: characters without an escape letter get three octal digits,
        // which never take in what follows. A C string holds bytes, so a code above 255
        // keeps its low 8 bits, as the compiler and the simulation both do.
        if (NeedsCodeEscape(c))
            out += plat::Format(L"\\%03o", static_cast<std::uint32_t>(c) & 0xFF);
        else
            out += EscapeCChar(c);
    }
    out += L'"';
    return out;
}

std::wstring CommentLineText(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        // "*/" would end a block comment and "/*" inside one is a compiler warning.
        if (!out.empty() && ((c == L'/' && out.back() == L'*') || (c == L'*' && out.back() == L'/'))) out += L' ';
        out += c == L'\n' || c == L'\r' ? L' ' : c;
    }
    // A backslash at the end (blanks after it included) splices the next line in C.
    size_t k = out.find_last_not_of(L" \t");
    while (k != std::wstring::npos && out[k] == L'\\') {
        out.erase(k);
        k = out.find_last_not_of(L" \t");
    }
    return out;
}

bool ParseCInteger(std::wstring_view text, std::uint32_t& value) {
    value = 0;
    std::uint32_t base = 10;
    size_t start = 0;
    if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        base = 16;
        start = 2;
    } else if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'b' || text[1] == L'B')) {
        base = 2;
        start = 2;
    } else if (!text.empty() && text[0] == L'0') {
        base = 8;
        start = 1;
    }
    for (size_t i = start; i < text.size(); ++i) {
        const int digit = plat::HexDigitValue(text[i]);
        if (digit < 0 || static_cast<std::uint32_t>(digit) >= base) {
            value = 0;
            return false;
        }
        value = value * base + static_cast<std::uint32_t>(digit);
    }
    return true;
}

bool ParseHexNumber(std::wstring_view text, std::uint32_t& value) {
    value = 0;
    if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) text.remove_prefix(2);
    for (const wchar_t c : text) {
        const int digit = plat::HexDigitValue(c);
        if (digit < 0) {
            value = 0;
            return false;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
}
