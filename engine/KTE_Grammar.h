#pragma once
// The expression language: its terminal symbols (in index order, which is also the tie order of
// the scanner) and its rules (in table order). The parse table is generated from these.
#include <cstdint>
#include <string_view>

// Symbol record kinds of the parse table.
enum KTE_SymbolKind : std::int32_t {
    KTE_SYMBOL_END = 0,      // end of input
    KTE_SYMBOL_CLASS = 3,    // token class; the text is the class name
    KTE_SYMBOL_KEYWORD = 4,  // keyword; the text is how the table spells it
};

struct KTE_TerminalDef {
    KTE_SymbolKind kind;
    std::wstring_view text;
};

// Indexes of the terminal symbols the scanner produces.
// clang-format off
enum KTE_Terminal : std::int32_t {
    KTE_T_VDEF = 0, KTE_T_LVAL, KTE_T_CALL, KTE_T_SET, KTE_T_INT, KTE_T_IMM, KTE_T_EXP,
    KTE_T_XOR = 7, KTE_T_NOT, KTE_T_MOD, KTE_T_AND, KTE_T_BOOLOR, KTE_T_OR,
    KTE_T_SHR = 13, KTE_T_GE, KTE_T_EQEQ, KTE_T_LTGT, KTE_T_LE, KTE_T_SHL, KTE_T_SCOPE,
    KTE_T_BOOLAND, KTE_T_NE,
    KTE_T_TILDE = 22, KTE_T_BAR, KTE_T_CARET, KTE_T_RBRACKET, KTE_T_LBRACKET, KTE_T_GT,
    KTE_T_EQ, KTE_T_LT, KTE_T_SLASH, KTE_T_DOT, KTE_T_MINUS, KTE_T_COMMA, KTE_T_PLUS,
    KTE_T_STAR, KTE_T_RPAREN, KTE_T_LPAREN, KTE_T_AMP, KTE_T_PERCENT, KTE_T_BANG,
    KTE_T_STRINGFUNC = 41, KTE_T_PORTPIN, KTE_T_INTEGER, KTE_T_COMMENT, KTE_T_STRING,
    KTE_T_FLOAT, KTE_T_PORT, KTE_T_NAME, KTE_T_CHAR,
    KTE_T_END = 50,
};
// clang-format on

constexpr std::int32_t KTE_TERMINAL_COUNT = 51;
constexpr std::int32_t KTE_FIRST_CLASS = KTE_T_STRINGFUNC;  // symbols below are keywords

// Rule flag: the rule builds no node, its single child stands in its place.
constexpr std::int32_t KTE_RULE_PASS = 1;

// One rule of the grammar. `items` lists the right-hand side separated by blanks: a keyword in
// single quotes, a token class as T:class, or a nonterminal name; empty for the empty rule.
// `node` is the name of the node the rule builds (empty: a nameless node); ignored for a
// pass-through rule.
struct KTE_RuleDef {
    std::wstring_view lhs;
    std::wstring_view items;
    std::wstring_view node;
    std::int32_t flags;
};

const KTE_TerminalDef* KTE_GetTerminals();  // KTE_TERMINAL_COUNT entries
const KTE_RuleDef* KTE_GetRules(std::int32_t* count);
