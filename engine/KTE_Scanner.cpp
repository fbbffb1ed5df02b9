#include "engine/KTE_Scanner.h"

#include "engine/KTE_Grammar.h"

namespace {

// Token characters are ASCII; anything else only occurs inside strings, characters and comments.
bool IsLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}
bool IsDec(wchar_t c) {
    return c >= L'0' && c <= L'9';
}
bool IsOct(wchar_t c) {
    return c >= L'0' && c <= L'7';
}
bool IsBin(wchar_t c) {
    return c == L'0' || c == L'1';
}
bool IsHex(wchar_t c) {
    return IsDec(c) || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}
bool IsIdentStart(wchar_t c) {
    return IsLetter(c) || c == L'_';
}
bool IsIdentChar(wchar_t c) {
    return IsIdentStart(c) || IsDec(c);
}

size_t RunOf(const wchar_t* s, size_t n, size_t i, bool (*accept)(wchar_t)) {
    while (i < n && accept(s[i])) ++i;
    return i;
}

wchar_t Fold(wchar_t c, bool fold) {
    return (fold && c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
}

// A quoted literal: a quote may stand inside only right after a backslash; such a quote may
// also close the literal, and the longest closing wins. 0 when never closed.
size_t QuotedLength(const wchar_t* s, size_t n, wchar_t quote) {
    size_t closed = 0;
    for (size_t i = 1; i < n; ++i) {
        if (s[i] != quote) continue;
        if (s[i - 1] != L'\\') return i + 1;
        closed = i + 1;
    }
    return closed;
}

// "/*", then a run in which a star always takes the next character with it, then "*/"; the
// longest closing wins. 0 when never closed.
size_t BlockCommentLength(const wchar_t* s, size_t n) {
    size_t closed = 0;
    size_t i = 2;
    while (i < n) {
        if (s[i] != L'*') {
            ++i;
            continue;
        }
        if (i + 1 >= n) break;
        if (s[i + 1] == L'/') closed = i + 2;
        i += 2;
    }
    return closed;
}

}  // namespace

size_t KTE_ScanToken(std::wstring_view text, size_t pos, bool foldCase, std::int32_t& symbol) {
    symbol = -1;
    if (pos >= text.size()) return 0;
    const wchar_t* s = text.data() + pos;
    const size_t n = text.size() - pos;
    const wchar_t c = s[0];

    if (c == L' ' || c == L'\t') {
        size_t i = 1;
        while (i < n && (s[i] == L' ' || s[i] == L'\t')) ++i;
        return i;
    }

    size_t best = 0;
    std::int32_t bestSymbol = -1;
    auto offer = [&](size_t length, std::int32_t sym) {
        if (length > best || (length == best && length > 0 && sym < bestSymbol)) {
            best = length;
            bestSymbol = sym;
        }
    };

    const KTE_TerminalDef* terminals = KTE_GetTerminals();
    const wchar_t first = Fold(c, foldCase);
    for (std::int32_t k = 0; k < KTE_FIRST_CLASS; ++k) {
        std::wstring_view word = terminals[k].text;
        if (word[0] != first || word.size() > n) continue;
        size_t i = 1;
        while (i < word.size() && Fold(s[i], foldCase) == word[i]) ++i;
        if (i == word.size()) offer(i, k);
    }

    if (IsIdentStart(c)) {
        size_t end = RunOf(s, n, 1, IsIdentChar);
        offer(end, KTE_T_NAME);
        if (end < n && s[end] == L'$') offer(end + 1, KTE_T_STRINGFUNC);
    } else if (c == L'$') {
        if (n > 1 && IsIdentStart(s[1])) {
            size_t end = RunOf(s, n, 2, IsIdentChar);
            offer(end, KTE_T_PORT);
            if (end + 1 < n && s[end] == L'.' && IsDec(s[end + 1])) offer(RunOf(s, n, end + 1, IsDec), KTE_T_PORTPIN);
        }
    } else if (c == L'"') {
        offer(QuotedLength(s, n, L'"'), KTE_T_STRING);
    } else if (c == L'\'') {
        offer(QuotedLength(s, n, L'\''), KTE_T_CHAR);
    } else if (c == L'/' && n > 1) {
        if (s[1] == L'/') {
            size_t i = 2;
            while (i < n && s[i] != L'\n' && s[i] != L'\r') ++i;
            offer(i, KTE_T_COMMENT);
        } else if (s[1] == L'*') {
            offer(BlockCommentLength(s, n), KTE_T_COMMENT);
        }
    }

    if (IsDec(c)) {
        if (c != L'0') {
            offer(RunOf(s, n, 1, IsDec), KTE_T_INTEGER);
        } else {
            offer(RunOf(s, n, 1, IsOct), KTE_T_INTEGER);
            if (n > 2 && (s[1] == L'x' || s[1] == L'X') && IsHex(s[2])) offer(RunOf(s, n, 2, IsHex), KTE_T_INTEGER);
            if (n > 2 && (s[1] == L'b' || s[1] == L'B') && IsBin(s[2])) offer(RunOf(s, n, 2, IsBin), KTE_T_INTEGER);
        }
    }
    if (IsDec(c) || c == L'.') {
        size_t point = RunOf(s, n, 0, IsDec);
        if (point + 1 < n && s[point] == L'.' && IsDec(s[point + 1])) offer(RunOf(s, n, point + 1, IsDec), KTE_T_FLOAT);
    }

    symbol = bestSymbol;
    return best;
}
