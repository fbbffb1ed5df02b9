/*
 * Forms the texts that stand for a pin in C source and puts placeholder values into such a source.
 * PortLetter, BitNumber and Dorn leave the port arithmetic to WidePort and only check and format
 * its results. ReplaceOnce copies a text from front to back, following whether it stands in code,
 * a comment or a literal, and sends values that land in a literal through CLiteralText. No state
 * is kept between calls.
 */
#include "controls/framework/PlaceholderValues.h"

#include <cstdint>
#include <cstdio>

#include "platform/com/ComError.h"

namespace placeholders {

std::wstring PortLetter(const WidePort& wide, LONG port, std::int16_t portBits) {
    // Port index 2 gives "c"; the test on the sum lets indexes from -97 to 158 through.
    const int code = L'a' + wide.GetWidePortVal(port, portBits);
    if (code < 0 || code > 255) plat::ComIssueError(CTL_E_ILLEGALFUNCTIONCALL);
    return std::wstring(1, static_cast<wchar_t>(code));
}

std::wstring BitNumber(const WidePort& wide, LONG bit, LONG port, std::int16_t portBits) {
    // Tested before the cast, which would otherwise quietly turn bit 65536 into bit 0.
    if (bit < INT16_MIN || bit > INT16_MAX) plat::ComIssueError(CTL_E_OVERFLOW);
    return std::to_wstring(wide.GetWidePortPin(static_cast<std::int16_t>(bit), port, portBits));
}

DornPair Dorn(const WidePort& wide, LONG port, std::int16_t portBits, bool dornTarget, const std::wstring& error) {
    // Decided before the port is looked at, so an unconnected pin is no error on other targets.
    if (!dornTarget) return {L"dummy", L"dummy"};
    if (port < 0) return {L"dummy\r\n#error \"" + error + L"\"\r\n", L"dummy"};
    const std::int32_t v = wide.GetWidePortVal(port, portBits);
    // The quotient is the high byte and the remainder the low one: 4660 gives "18" and "52".
    return {std::to_wstring(v / 256), std::to_wstring(v - 256 * (v / 256))};
}

namespace {

// The line end (CR LF, LF or CR) at the place, taken into the output; false when none is there.
bool TakeLineEnd(const std::wstring& text, size_t& at, std::wstring& out) {
    if (at >= text.size() || (text[at] != L'\r' && text[at] != L'\n')) return false;
    // CR LF counts as one line end; compare stops at the end of the text, so a lone CR there is
    // taken as one character.
    const size_t length = text.compare(at, 2, L"\r\n") == 0 ? 2 : 1;
    out.append(text, at, length);
    at += length;
    return true;
}

}  // namespace

std::wstring CLiteralText(const std::wstring& value) {
    std::wstring out;
    out.reserve(value.size());
    for (const wchar_t c : value) {
        switch (c) {
            case L'\\':
            case L'"':
            case L'\'':
            case L'?':
                out += L'\\';
                out += c;
                break;
            case L'\r':
                out += L"\\r";
                break;
            case L'\n':
                out += L"\\n";
                break;
            case L'\t':
                out += c;
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    wchar_t escape[8];
                    // Always three digits, the most an octal escape takes, so a digit that follows
                    // in the text stays separate: character 1 before "2" gives \0012.
                    std::swprintf(escape, 8, L"\\%03o", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out += static_cast<std::uint32_t>(c) > 0xFF ? L'?' : c;
                }
        }
    }
    return out;
}

std::wstring ReplaceOnce(const std::wstring& text, const std::vector<std::pair<std::wstring, std::wstring>>& table) {
    // Where the scan stands in the C: code, a comment, or a literal opened by its quote.
    enum class Lexeme { code, lineComment, blockComment, literal };
    Lexeme state = Lexeme::code;
    wchar_t quote = 0;
    std::wstring out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const std::pair<std::wstring, std::wstring>* found = nullptr;
        for (const auto& entry : table) {
            // An empty placeholder would match everywhere without moving the scan on, and the loop
            // would never end. Table order decides between placeholders that begin alike: with
            // "$A" ahead of "$AB", the text "$AB" gives the value of "$A" and then "B".
            if (!entry.first.empty() && text.compare(at, entry.first.size(), entry.first) == 0) {
                found = &entry;
                break;
            }
        }
        if (found) {
            out += state == Lexeme::literal ? CLiteralText(found->second) : found->second;
            at += found->first.size();
            // The state stays as it was, so quotes or comment marks inside a value do not change
            // how the text behind it is read.
            continue;
        }
        const wchar_t c = text[at++];
        out += c;
        const wchar_t next = at < text.size() ? text[at] : 0;
        switch (state) {
            case Lexeme::code:
                if (c == L'"' || c == L'\'') {
                    state = Lexeme::literal;
                    quote = c;
                } else if (c == L'/' && (next == L'/' || next == L'*')) {
                    state = next == L'/' ? Lexeme::lineComment : Lexeme::blockComment;
                    out += next;
                    ++at;
                }
                break;
            case Lexeme::lineComment:
                // A backslash at the end of the line carries the comment on.
                if (c == L'\\')
                    TakeLineEnd(text, at, out);
                else if (c == L'\n')
                    state = Lexeme::code;
                break;
            case Lexeme::blockComment:
                if (c == L'*' && next == L'/') {
                    out += next;
                    ++at;
                    state = Lexeme::code;
                }
                break;
            case Lexeme::literal:
                // An escape's character (or line end) is taken with it.
                if (c == L'\\') {
                    // The character behind the backslash is copied unexamined, so \" does not end
                    // the literal, and a placeholder beginning right there is not replaced.
                    if (!TakeLineEnd(text, at, out) && at < text.size()) out += text[at++];
                } else if (c == quote || c == L'\n') {
                    state = Lexeme::code;
                }
                break;
        }
    }
    return out;
}

}  // namespace placeholders
