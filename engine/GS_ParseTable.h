#pragma once
// The LR parse table of the expression language, generated once (LALR(1)) from the grammar
// in KTE_Grammar.cpp. Cells follow one layout: the low byte is an instruction code, the upper
// 24 bits its operand.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/KTE_Grammar.h"

// Action codes.
constexpr std::uint32_t GS_ACT_ERROR = 0;
constexpr std::uint32_t GS_ACT_ACCEPT = 1;
constexpr std::uint32_t GS_ACT_SHIFT = 3;
constexpr std::uint32_t GS_ACT_INDIRECT = 4;  // operand: start of a list in `indirect`; its first word counts
constexpr std::uint32_t GS_ACT_REDUCE = 5;
// Goto code.
constexpr std::uint32_t GS_GOTO_MOVE = 2;

constexpr std::uint32_t GS_CellCode(std::uint32_t cell) {
    return cell & 0xFF;
}
constexpr std::uint32_t GS_CellOperand(std::uint32_t cell) {
    return cell >> 8;
}
constexpr std::uint32_t GS_MakeCell(std::uint32_t code, std::uint32_t operand) {
    return code | (operand << 8);
}

// Right-hand-side item kinds.
constexpr std::int32_t GS_ITEM_CLASS = 3;
constexpr std::int32_t GS_ITEM_KEYWORD = 4;
constexpr std::int32_t GS_ITEM_NONTERMINAL = 5;

struct GS_RuleItem {
    std::int32_t kind;
    std::int32_t index;  // terminal index, or nonterminal index for GS_ITEM_NONTERMINAL
};

struct GS_Rule {
    std::int32_t lhs;  // nonterminal index
    std::int32_t flags;
    std::int32_t keywordItems;
    std::int32_t tokenItems;
    std::int32_t nonterminalItems;
    std::int32_t length;
    std::wstring lhsName;
    std::wstring nodeName;   // empty: nameless node
    std::int32_t firstItem;  // index into GS_ParseTable::items
};

struct GS_ParseTable {
    std::int32_t startState = 0;
    std::int32_t stateCount = 0;
    std::int32_t endSymbol = KTE_T_END;
    std::vector<std::wstring> nonterminalNames;
    std::vector<GS_Rule> rules;
    std::vector<GS_RuleItem> items;
    std::vector<std::uint32_t> action;    // terminal * stateCount + state
    std::vector<std::uint32_t> gotos;     // nonterminal * stateCount + state
    std::vector<std::uint32_t> indirect;  // runs of cells, each ended by 0

    std::uint32_t Action(std::int32_t terminal, std::int32_t state) const {
        return action[static_cast<size_t>(terminal) * stateCount + state];
    }
    std::uint32_t Goto(std::int32_t nonterminal, std::int32_t state) const {
        return gotos[static_cast<size_t>(nonterminal) * stateCount + state];
    }
    // Number of cells that hold a resolved shift/reduce choice.
    std::int32_t IndirectCellCount() const;
};

// The table, generated on first use. A grammar that is not LALR(1) apart from the argument
// list's comma (where the shift wins) throws std::logic_error.
const GS_ParseTable& GS_GetParseTable();

// Generates a table from the given grammar (exposed for tests of the generator).
GS_ParseTable GS_BuildParseTable(const KTE_RuleDef* rules, std::int32_t ruleCount);
