#pragma once
// The token scanner of the expression language: the longest text that forms a token wins, and
// among symbols that match that same text the lowest symbol index wins (keywords beat names).
#include <cstddef>
#include <cstdint>
#include <string_view>

// Scans the token that starts at `pos` and returns its length; 0 when no token starts there
// (or at the end of the text). `symbol` gets the terminal index of KTE_Grammar.h, or -1 for
// white space (a run of blanks and tabs), which is a token without symbol. With `foldCase`
// the letters a to z match keywords as capitals. Allocation-free.
size_t KTE_ScanToken(std::wstring_view text, size_t pos, bool foldCase, std::int32_t& symbol);
