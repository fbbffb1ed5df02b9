#pragma once
// The table-driven parser of the expression language and its two public entry points.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/GS_ParseTable.h"
#include "engine/GS_ParseTree.h"

// Deepest nesting the parser accepts, counted in tree levels from the root to the deepest
// leaf, where a chain of binary operators leaning left (a + b - c ...) counts as one level
// however long it is; parentheses, calls, argument lists, subscripts and unary operators
// nest. The compiler recurses once per level of nesting (chains it compiles in a loop), so
// deeper text is refused as a syntax error rather than risking the stack. A chain is bounded
// by its length instead: each of its operators keeps a temporary slot of the running frame.
// The parse stack holds at most the given number of states.
constexpr std::int32_t KTE_MAX_PARSE_DEPTH = 300;
constexpr std::int32_t KTE_MAX_CHAIN_LENGTH = 65535;
constexpr std::int32_t KTE_MAX_PARSE_STACK = 4 * KTE_MAX_PARSE_DEPTH;

// The one parser object: holds the loaded table; every parse reloads it.
class GS_Parser {
public:
    GS_Parser() = default;
    void Load();
    // Parses text into tree (emptied first). False on a lexical or syntax error, with the number
    // of characters consumed when the parse stopped; the tree is then empty.
    bool Parse(std::wstring_view text, GS_ParseTree& tree, std::int32_t& consumed);
    const GS_ParseTable* GetParseTable() const { return m_parseTable; }

private:
    const GS_ParseTable* m_parseTable = nullptr;
};

GS_Parser& KTE_GetParser();

// Raises error 4 / text 33299 for any grammar index but 0.
void KTE_CheckGrammar(std::int32_t grammar);

// Parses one tagged statement into tree. Raises error 7 / text 33300 with the consumed character
// count when the text does not parse.
bool KTE_Parse(std::wstring_view text, GS_ParseTree& tree, std::int32_t grammar);

// Scans the first token of text without folding case and returns its length (0 when none).
// className is the keyword text or the token class name, empty for white space and no token;
// it refers to static text, so this call never allocates.
std::int32_t KTE_NextToken(std::wstring_view text, std::wstring_view& className, std::int32_t grammar);
std::int32_t KTE_NextToken(std::wstring_view text, std::wstring& className, std::int32_t grammar);
