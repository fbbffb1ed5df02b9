/*
 * Defines the expression language as two constant tables, one of terminal symbols and one of
 * rules, and hands out pointers to them. Rules refer to terminals by their text, and a terminal's
 * position is its KTE_Terminal value. Operator precedence comes from layering: exp_borr binds
 * loosest, and each level refers to the next tighter one down to exp_unary and exp_post.
 * Pass-through rules keep that chain out of the tree, so a + b * c gives an exp_add node that
 * holds an exp_mul node for b * c.
 */
#include "engine/KTE_Grammar.h"

#include <iterator>

namespace {

// Entries marked K must stand at their KTE_Terminal position: XOR at 7, >> at 13, ~ at 22. The
// array has a fixed size, so a deleted entry still compiles; the later ones move down by one and
// the freed last place is zero-filled, which reads as a second KTE_SYMBOL_END. Position also
// settles scanner ties, which puts the keyword XOR ahead of the name class at 48.
constexpr KTE_SymbolKind K = KTE_SYMBOL_KEYWORD;
// Entries marked C start at position 41, KTE_FIRST_CLASS, and must stay behind the keywords, since
// symbols below that position count as keywords. Rules name them with a prefix: T:name in kRules
// is the entry with the text name, while 'XOR' in quotes is a keyword.
constexpr KTE_SymbolKind C = KTE_SYMBOL_CLASS;

// clang-format off
const KTE_TerminalDef kTerminals[KTE_TERMINAL_COUNT] = {
    {K, L"@VDEF"}, {K, L"@LVAL"}, {K, L"@CALL"}, {K, L"@SET"}, {K, L"@INT"}, {K, L"@IMM"}, {K, L"@EXP"},
    {K, L"XOR"}, {K, L"NOT"}, {K, L"MOD"}, {K, L"AND"}, {K, L"||"}, {K, L"OR"},
    {K, L">>"}, {K, L">="}, {K, L"=="}, {K, L"<>"}, {K, L"<="}, {K, L"<<"}, {K, L"::"}, {K, L"&&"}, {K, L"!="},
    {K, L"~"}, {K, L"|"}, {K, L"^"}, {K, L"]"}, {K, L"["}, {K, L">"}, {K, L"="}, {K, L"<"}, {K, L"/"},
    {K, L"."}, {K, L"-"}, {K, L","}, {K, L"+"}, {K, L"*"}, {K, L")"}, {K, L"("}, {K, L"&"}, {K, L"%"}, {K, L"!"},
    {C, L"stringfunc"}, {C, L"portpin"}, {C, L"integer"}, {C, L"comment"}, {C, L"string"},
    {C, L"float"}, {C, L"port"}, {C, L"name"}, {C, L"char"},
    {KTE_SYMBOL_END, L""},
};
// clang-format on

constexpr std::int32_t P = KTE_RULE_PASS;

// Nonterminals and their alternatives in table order; the rule index stored in a node is the
// position in this list.
const KTE_RuleDef kRules[] = {
    {L"main", L"command main#00", L"root", 0},
    {L"main#00", L"comment", L"", 0},
    {L"main#00", L"", L"", 0},
    {L"comment", L"T:comment", L"comment", 0},
    {L"command", L"statement", L"command", 0},
    {L"statement", L"'@SET' assign", L"cmd_set", 0},
    {L"statement", L"'@EXP' rhs", L"cmd_exp", 0},
    {L"statement", L"'@INT' integer", L"cmd_int", 0},
    {L"statement", L"'@IMM' immediate", L"cmd_imm", 0},
    {L"statement", L"'@LVAL' lvalue", L"cmd_lval", 0},
    {L"statement", L"'@VDEF' definition", L"cmd_vdef", 0},
    {L"statement", L"'@CALL' macrocall", L"cmd_call", 0},
    {L"integer", L"exp_int", L"expression", 0},
    {L"immediate", L"immediate#00", L"expression", 0},
    {L"immediate#00", L"exp_string", L"", 0},
    {L"immediate#00", L"exp_float", L"", 0},
    {L"immediate#00", L"exp_int", L"", 0},
    {L"definition", L"exp_defname", L"expression", 0},
    {L"exp_defname", L"T:name", L"exp_var", 0},
    {L"exp_defname", L"T:name '.' T:name", L"exp_struct", 0},
    {L"lvalue", L"exp_lval", L"expression", 0},
    {L"assign", L"exp_assign", L"expression", 0},
    {L"exp_assign", L"exp_lval '=' exp_entry", L"exp_assign", 0},
    {L"macrocall", L"exp_macroret", L"expression", 0},
    {L"exp_macroret", L"exp_lval '=' exp_macro", L"exp_assign", 0},
    {L"exp_macroret", L"exp_macro", L"", P},
    {L"exp_macro", L"T:name '(' exp_macro#00 ')'", L"exp_macro", 0},
    {L"exp_macro", L"T:name '::' T:name '(' exp_macro#01 ')'", L"exp_component", 0},
    {L"exp_macro#00", L"exp_args", L"", 0},
    {L"exp_macro#00", L"", L"", 0},
    {L"exp_macro#01", L"exp_args", L"", 0},
    {L"exp_macro#01", L"", L"", 0},
    {L"rhs", L"exp_entry", L"expression", 0},
    {L"exp_entry", L"exp_borr", L"", P},
    {L"exp_entry", L"exp_callstring", L"", P},
    {L"exp_borr", L"exp_borr '||' exp_band", L"exp_borr", 0},
    {L"exp_borr", L"exp_band", L"", P},
    {L"exp_band", L"exp_band '&&' exp_orr", L"exp_band", 0},
    {L"exp_band", L"exp_orr", L"", P},
    {L"exp_orr", L"exp_orr '|' exp_xor", L"exp_orr", 0},
    {L"exp_orr", L"exp_orr 'OR' exp_xor", L"exp_orr", 0},
    {L"exp_orr", L"exp_xor", L"", P},
    {L"exp_xor", L"exp_xor '^' exp_and", L"exp_xor", 0},
    {L"exp_xor", L"exp_xor 'XOR' exp_and", L"exp_xor", 0},
    {L"exp_xor", L"exp_and", L"", P},
    {L"exp_and", L"exp_and '&' exp_eq", L"exp_and", 0},
    {L"exp_and", L"exp_and 'AND' exp_eq", L"exp_and", 0},
    {L"exp_and", L"exp_eq", L"", P},
    {L"exp_eq", L"exp_eq '==' exp_rel", L"exp_eq", 0},
    {L"exp_eq", L"exp_eq '=' exp_rel", L"exp_eq", 0},
    {L"exp_eq", L"exp_eq '!=' exp_rel", L"exp_ne", 0},
    {L"exp_eq", L"exp_eq '<>' exp_rel", L"exp_ne", 0},
    {L"exp_eq", L"exp_rel", L"", P},
    {L"exp_rel", L"exp_rel '>=' exp_shift", L"exp_ge", 0},
    {L"exp_rel", L"exp_rel '<=' exp_shift", L"exp_le", 0},
    {L"exp_rel", L"exp_rel '>' exp_shift", L"exp_gt", 0},
    {L"exp_rel", L"exp_rel '<' exp_shift", L"exp_lt", 0},
    {L"exp_rel", L"exp_shift", L"", P},
    {L"exp_shift", L"exp_shift '>>' exp_add", L"exp_lsr", 0},
    {L"exp_shift", L"exp_shift '<<' exp_add", L"exp_lsl", 0},
    {L"exp_shift", L"exp_add", L"", P},
    {L"exp_add", L"exp_add '+' exp_mul", L"exp_add", 0},
    {L"exp_add", L"exp_add '-' exp_mul", L"exp_sub", 0},
    {L"exp_add", L"exp_mul", L"", P},
    {L"exp_mul", L"exp_mul '*' exp_unary", L"exp_mul", 0},
    {L"exp_mul", L"exp_mul '/' exp_unary", L"exp_div", 0},
    {L"exp_mul", L"exp_mul '%' exp_unary", L"exp_mod", 0},
    {L"exp_mul", L"exp_mul 'MOD' exp_unary", L"exp_mod", 0},
    {L"exp_mul", L"exp_unary", L"", P},
    {L"exp_unary", L"exp_post", L"", P},
    {L"exp_unary", L"'+' exp_unary", L"exp_pos", 0},
    {L"exp_unary", L"'-' exp_unary", L"exp_neg", 0},
    {L"exp_unary", L"'~' exp_unary", L"exp_not", 0},
    {L"exp_unary", L"'NOT' exp_unary", L"exp_not", 0},
    {L"exp_unary", L"'!' exp_unary", L"exp_bnot", 0},
    {L"exp_args", L"rhs exp_args#01", L"exp_args", 0},
    {L"exp_args#00", L"',' exp_args", L"", 0},
    {L"exp_args#01", L"exp_args#00 exp_args#01", L"", 0},
    {L"exp_args#01", L"", L"", 0},
    {L"exp_post", L"exp_obj", L"", P},
    {L"exp_post", L"exp_post '[' exp_borr ']'", L"exp_array", 0},
    {L"exp_obj", L"exp_variable", L"", P},
    {L"exp_obj", L"exp_string", L"", P},
    {L"exp_obj", L"exp_int", L"", P},
    {L"exp_obj", L"exp_float", L"", P},
    {L"exp_obj", L"exp_call", L"", P},
    {L"exp_obj", L"'(' exp_borr ')'", L"exp_bracket", 0},
    {L"exp_lval", L"exp_variable", L"", P},
    {L"exp_lval", L"exp_lval '[' exp_borr ']'", L"exp_array", 0},
    {L"exp_string", L"T:string", L"exp_string", 0},
    {L"exp_int", L"T:char", L"exp_char", 0},
    {L"exp_int", L"T:integer", L"exp_integer", 0},
    {L"exp_float", L"T:float", L"exp_float", 0},
    {L"exp_variable", L"T:name", L"exp_var", 0},
    {L"exp_variable", L"T:port", L"exp_port", 0},
    {L"exp_variable", L"T:portpin", L"exp_portpin", 0},
    {L"exp_variable", L"T:name '.' T:name", L"exp_struct", 0},
    {L"exp_variable", L"'.' T:name", L"exp_struct", 0},
    {L"exp_call", L"T:name '(' exp_call#00 ')'", L"exp_call", 0},
    {L"exp_call#00", L"exp_args", L"", 0},
    {L"exp_call#00", L"", L"", 0},
    {L"exp_callstring", L"T:stringfunc '(' exp_callstring#00 ')'", L"exp_call", 0},
    {L"exp_callstring#00", L"exp_args", L"", 0},
    {L"exp_callstring#00", L"", L"", 0},
};

}  // namespace

// The array is static, so callers may keep the pointer and must not free it. It carries no count:
// valid indexes run from 0 to 50, the last being the end of input.
const KTE_TerminalDef* KTE_GetTerminals() {
    return kTerminals;
}

// The count comes from the array, so a new rule needs no constant changed, but one inserted in the
// middle shifts the index of all that follow. Left recursion makes binary operators group from the
// left: a - b - c is (a - b) - c. After @SET the first = assigns and a later one compares, so a =
// b = c stores the result of b == c in a. A stringfunc call is reachable only through exp_entry,
// so it can be a whole right-hand side or an argument, but not an operand of +.
const KTE_RuleDef* KTE_GetRules(std::int32_t* count) {
    if (count) *count = static_cast<std::int32_t>(std::size(kRules));
    return kRules;
}
