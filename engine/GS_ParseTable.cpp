/*
 * Generates LALR(1) parse tables from a list of rule definitions. ReadGrammar turns the
 * definitions into numbered symbols and productions and works out which nonterminals can be empty
 * and which terminals can begin them. GS_BuildParseTable then grows the states from the start
 * rule, calling Closure on each and merging lookaheads until none grows, and finally writes the
 * action and goto cells. Rule numbers are shared between the generator's productions and the
 * table's rule records, so the two lists must stay in step. Unknown symbols and unresolved
 * conflicts end in Fail, which throws.
 */
#include "engine/GS_ParseTable.h"

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>
#include <utility>

#include "platform/text/Text.h"

namespace {

using Bits = std::uint64_t;  // one bit per terminal
// A set of terminals is one 64-bit word, so a 65th terminal would have no bit.
static_assert(KTE_TERMINAL_COUNT <= 64);

constexpr Bits Bit(std::int32_t terminal) {
    return Bits{1} << terminal;
}

[[noreturn]] void Fail(const std::wstring& what) {
    throw std::logic_error("grammar: " + plat::ToUtf8(what));
}

// Grammar symbols while generating: terminals keep their index, nonterminal n is KTE_TERMINAL_COUNT + n.
struct Production {
    std::int32_t lhs;
    std::vector<std::int32_t> rhs;
};

// byLhs, first and nullable are indexed by nonterminal number and have one slot more than names,
// for the start symbol, which has no name.
struct Grammar {
    std::vector<std::wstring> names;  // nonterminal names
    std::vector<Production> rules;    // the grammar's rules, then the start rule S' -> main
    std::vector<std::vector<std::int32_t>> byLhs;
    std::vector<Bits> first;
    std::vector<bool> nullable;
    std::int32_t symbolCount = 0;
    size_t maxLength = 0;

    bool IsTerminal(std::int32_t symbol) const { return symbol < KTE_TERMINAL_COUNT; }
    std::int32_t Nonterminal(std::int32_t symbol) const { return symbol - KTE_TERMINAL_COUNT; }

    // FIRST of rhs[pos..] followed by the lookaheads `follow`.
    Bits FirstOf(const Production& p, size_t pos, Bits follow) const {
        // Walks the symbols from pos and stops at the first one that cannot be empty. For a
        // nullable A followed by terminal x, the result is FIRST(A) plus x, and follow is left
        // out.
        Bits result = 0;
        for (; pos < p.rhs.size(); ++pos) {
            std::int32_t s = p.rhs[pos];
            if (IsTerminal(s)) return result | Bit(s);
            result |= first[Nonterminal(s)];
            if (!nullable[Nonterminal(s)]) return result;
        }
        return result | follow;
    }
};

std::int32_t FindTerminal(KTE_SymbolKind kind, std::wstring_view text) {
    const KTE_TerminalDef* terminals = KTE_GetTerminals();
    for (std::int32_t i = 0; i < KTE_TERMINAL_COUNT; ++i)
        if (terminals[i].kind == kind && terminals[i].text == text) return i;
    return -1;
}

// Reads the rule definitions into the table's rule records and the generator's productions.
Grammar ReadGrammar(const KTE_RuleDef* defs, std::int32_t count, GS_ParseTable& table) {
    Grammar g;
    std::map<std::wstring, std::int32_t> index;
    // Left-hand sides are numbered in a pass of their own so that a rule can name a nonterminal
    // defined further down. The first rule's left-hand side gets number 0 and thereby becomes the
    // start of the grammar.
    for (std::int32_t r = 0; r < count; ++r) {
        std::wstring lhs(defs[r].lhs);
        if (!index.count(lhs)) {
            index[lhs] = static_cast<std::int32_t>(g.names.size());
            g.names.push_back(lhs);
        }
    }
    for (std::int32_t r = 0; r < count; ++r) {
        const KTE_RuleDef& def = defs[r];
        GS_Rule rule{};
        rule.lhs = index[std::wstring(def.lhs)];
        rule.flags = def.flags;
        rule.lhsName = std::wstring(def.lhs);
        rule.nodeName = (def.flags & KTE_RULE_PASS) ? std::wstring() : std::wstring(def.node);
        rule.firstItem = static_cast<std::int32_t>(table.items.size());
        Production p{rule.lhs, {}};
        for (const std::wstring& word : plat::Split(def.items, L' ')) {
            if (word.empty()) continue;
            GS_RuleItem item{};
            // At least three characters, so the quotes enclose something: 'AND' is looked up as
            // AND, while '' falls through to the nonterminal lookup.
            if (word.size() >= 3 && word.front() == L'\'' && word.back() == L'\'') {
                item = {GS_ITEM_KEYWORD,
                        FindTerminal(KTE_SYMBOL_KEYWORD, std::wstring_view(word).substr(1, word.size() - 2))};
                ++rule.keywordItems;
            } else if (word.rfind(L"T:", 0) == 0) {
                item = {GS_ITEM_CLASS, FindTerminal(KTE_SYMBOL_CLASS, std::wstring_view(word).substr(2))};
                ++rule.tokenItems;
            } else {
                auto it = index.find(word);
                item = {GS_ITEM_NONTERMINAL, it == index.end() ? -1 : it->second};
                ++rule.nonterminalItems;
            }
            if (item.index < 0) Fail(L"unknown symbol " + word + L" in a rule of " + rule.lhsName);
            table.items.push_back(item);
            p.rhs.push_back(item.kind == GS_ITEM_NONTERMINAL ? KTE_TERMINAL_COUNT + item.index : item.index);
        }
        // A zero entry closes each rule's run in items, so a rule with 3 symbols takes 4 entries
        // and the next firstItem is 4 higher. rule.length does not count it.
        table.items.push_back({0, 0});
        rule.length = static_cast<std::int32_t>(p.rhs.size());
        if ((rule.flags & KTE_RULE_PASS) && (rule.length != 1 || rule.nonterminalItems != 1))
            Fail(L"a pass-through rule of " + rule.lhsName + L" must have one nonterminal item");
        table.rules.push_back(rule);
        g.rules.push_back(std::move(p));
    }
    if (g.names.empty()) Fail(L"no rules");
    // The start rule: S' -> (first nonterminal).
    g.rules.push_back({static_cast<std::int32_t>(g.names.size()), {KTE_TERMINAL_COUNT}});
    g.symbolCount = KTE_TERMINAL_COUNT + static_cast<std::int32_t>(g.names.size()) + 1;
    g.byLhs.resize(g.names.size() + 1);
    for (size_t r = 0; r < g.rules.size(); ++r) {
        g.byLhs[g.rules[r].lhs].push_back(static_cast<std::int32_t>(r));
        g.maxLength = std::max(g.maxLength, g.rules[r].rhs.size());
    }
    for (size_t n = 0; n < g.names.size(); ++n)
        if (g.byLhs[n].empty()) Fail(L"nonterminal without rules: " + g.names[n]);

    g.first.assign(g.names.size() + 1, 0);
    g.nullable.assign(g.names.size() + 1, false);
    // A rule's result depends on nonterminals whose own sets may still be growing, so passes
    // repeat until one changes nothing. Sets only gain bits and flags only turn true, which
    // guarantees an end.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Production& p : g.rules) {
            Bits f = g.FirstOf(p, 0, 0);
            bool allNullable = true;
            for (std::int32_t s : p.rhs)
                if (g.IsTerminal(s) || !g.nullable[g.Nonterminal(s)]) {
                    allNullable = false;
                    break;
                }
            if ((g.first[p.lhs] | f) != g.first[p.lhs]) {
                g.first[p.lhs] |= f;
                changed = true;
            }
            if (allNullable && !g.nullable[p.lhs]) {
                g.nullable[p.lhs] = true;
                changed = true;
            }
        }
    }
    return g;
}

using Kernel = std::vector<std::pair<std::int32_t, std::int32_t>>;  // (rule, dot), sorted

// The kernel identifies a state and does not change once the state exists. The lookaheads can
// still grow, and next is filled when the state is processed.
struct State {
    Kernel kernel;
    std::vector<Bits> lookahead;     // per kernel item
    std::vector<std::int32_t> next;  // per grammar symbol: target state or -1
};

struct Item {
    std::int32_t rule;
    std::int32_t dot;
    Bits lookahead;
};

// LR(1) closure of a state with lookahead sets merged per (rule, dot).
std::vector<Item> Closure(const Grammar& g, const State& state) {
    // A dot can stand at 0 up to the length of the longest rule, hence one slot more than
    // maxLength. With a longest rule of 4, rule 2 with dot 3 is slot 2 * 5 + 3 = 13.
    const size_t stride = g.maxLength + 1;
    std::vector<std::int32_t> slot(g.rules.size() * stride, -1);
    std::vector<Item> items;
    std::deque<size_t> work;
    // Each (rule, dot) is held once. If it turns up again with new lookaheads, it is widened and
    // queued again so that the rules it brought in receive them too.
    auto add = [&](std::int32_t rule, std::int32_t dot, Bits la) {
        std::int32_t& s = slot[rule * stride + dot];
        if (s < 0) {
            s = static_cast<std::int32_t>(items.size());
            items.push_back({rule, dot, la});
            work.push_back(static_cast<size_t>(s));
        } else if ((items[s].lookahead | la) != items[s].lookahead) {
            items[s].lookahead |= la;
            work.push_back(static_cast<size_t>(s));
        }
    };
    for (size_t k = 0; k < state.kernel.size(); ++k)
        add(state.kernel[k].first, state.kernel[k].second, state.lookahead[k]);
    while (!work.empty()) {
        // A copy, because add can grow items and move its storage.
        Item item = items[work.front()];
        work.pop_front();
        const Production& p = g.rules[item.rule];
        if (static_cast<size_t>(item.dot) >= p.rhs.size() || g.IsTerminal(p.rhs[item.dot])) continue;
        // What can follow the nonterminal at the dot becomes the lookahead of its rules: whatever
        // can begin the symbols behind it, plus the item's own lookahead if all of those can be
        // empty.
        Bits la = g.FirstOf(p, item.dot + 1, item.lookahead);
        for (std::int32_t r : g.byLhs[g.Nonterminal(p.rhs[item.dot])]) add(r, 0, la);
    }
    return items;
}

}  // namespace

std::int32_t GS_ParseTable::IndirectCellCount() const {
    std::int32_t count = 0;
    for (std::uint32_t cell : action)
        if (GS_CellCode(cell) == GS_ACT_INDIRECT) ++count;
    return count;
}

GS_ParseTable GS_BuildParseTable(const KTE_RuleDef* defs, std::int32_t ruleCount) {
    GS_ParseTable table;
    Grammar g = ReadGrammar(defs, ruleCount, table);
    table.nonterminalNames = g.names;
    const std::int32_t startRule = static_cast<std::int32_t>(g.rules.size()) - 1;

    // LALR(1): LR(0) states by kernel, lookaheads merged into them until nothing changes.
    std::vector<State> states;
    std::map<Kernel, std::int32_t> byKernel;
    std::deque<std::int32_t> work;
    std::vector<bool> queued;
    auto enqueue = [&](std::int32_t s) {
        if (!queued[s]) {
            queued[s] = true;
            work.push_back(s);
        }
    };
    states.push_back({{{startRule, 0}}, {Bit(KTE_T_END)}, {}});
    byKernel[states[0].kernel] = 0;
    queued.push_back(false);
    enqueue(0);
    while (!work.empty()) {
        std::int32_t s = work.front();
        work.pop_front();
        // Cleared before the state is processed, so that a state whose own lookaheads grow through
        // a transition to itself is queued again.
        queued[s] = false;
        std::vector<Item> items = Closure(g, states[s]);
        std::vector<std::int32_t> next(g.symbolCount, -1);
        for (std::int32_t symbol = 0; symbol < g.symbolCount; ++symbol) {
            Kernel kernel;
            std::vector<Bits> la;
            for (const Item& item : items) {
                const Production& p = g.rules[item.rule];
                if (static_cast<size_t>(item.dot) < p.rhs.size() && p.rhs[item.dot] == symbol)
                    kernel.push_back({item.rule, item.dot + 1});
            }
            if (kernel.empty()) continue;
            // Sorted so that the same items reached by different routes form the same map key; the
            // binary search below depends on it too.
            std::sort(kernel.begin(), kernel.end());
            la.assign(kernel.size(), 0);
            // A second pass, because an item's position, and with it its lookahead slot, is known
            // only after sorting.
            for (const Item& item : items) {
                const Production& p = g.rules[item.rule];
                if (static_cast<size_t>(item.dot) < p.rhs.size() && p.rhs[item.dot] == symbol) {
                    auto pos = std::lower_bound(kernel.begin(), kernel.end(), std::make_pair(item.rule, item.dot + 1));
                    la[pos - kernel.begin()] |= item.lookahead;
                }
            }
            auto found = byKernel.find(kernel);
            std::int32_t target;
            if (found == byKernel.end()) {
                target = static_cast<std::int32_t>(states.size());
                byKernel[kernel] = target;
                states.push_back({kernel, la, {}});
                queued.push_back(false);
                enqueue(target);
            } else {
                target = found->second;
                bool changed = false;
                // Merging lookaheads into the state with the same kernel is what makes this
                // LALR(1) rather than full LR(1). Only real growth queues the state again, so the
                // loop ends.
                for (size_t k = 0; k < la.size(); ++k)
                    if ((states[target].lookahead[k] | la[k]) != states[target].lookahead[k]) {
                        states[target].lookahead[k] |= la[k];
                        changed = true;
                    }
                if (changed) enqueue(target);
            }
            next[symbol] = target;
        }
        states[s].next = std::move(next);
    }

    const std::int32_t n = static_cast<std::int32_t>(states.size());
    table.stateCount = n;
    table.startState = 0;
    table.action.assign(static_cast<size_t>(KTE_TERMINAL_COUNT) * n, GS_ACT_ERROR);
    table.gotos.assign(g.names.size() * n, 0);
    for (std::int32_t s = 0; s < n; ++s) {
        std::vector<std::int32_t> reduce(KTE_TERMINAL_COUNT, -1);
        bool accept = false;
        // The kernel alone would not do: a rule with an empty right-hand side is complete at dot 0
        // and appears only in the closure.
        for (const Item& item : Closure(g, states[s])) {
            const Production& p = g.rules[item.rule];
            if (static_cast<size_t>(item.dot) < p.rhs.size()) continue;
            if (item.rule == startRule) {
                accept = true;
                continue;
            }
            for (std::int32_t t = 0; t < KTE_TERMINAL_COUNT; ++t) {
                if (!(item.lookahead & Bit(t))) continue;
                if (reduce[t] >= 0 && reduce[t] != item.rule)
                    Fail(L"reduce/reduce conflict between rules of " + table.rules[reduce[t]].lhsName + L" and " +
                         table.rules[item.rule].lhsName);
                reduce[t] = item.rule;
            }
        }
        for (std::int32_t t = 0; t < KTE_TERMINAL_COUNT; ++t) {
            std::int32_t shift = states[s].next[t];
            std::uint32_t& cell = table.action[static_cast<size_t>(t) * n + s];
            if (t == KTE_T_END && accept) {
                if (reduce[t] >= 0) Fail(L"accept/reduce conflict");
                cell = GS_ACT_ACCEPT;
            } else if (shift >= 0 && reduce[t] >= 0) {
                // The argument list's comma: shifting it wins over ending the list.
                if (t != KTE_T_COMMA)
                    Fail(L"shift/reduce conflict on " + std::wstring(KTE_GetTerminals()[t].text) + L" in a rule of " +
                         table.rules[reduce[t]].lhsName);
                // The cell points to a run of three words: the shift, the reduce and a closing 0.
                // The first such cell gets operand 0, the second 3.
                cell = GS_MakeCell(GS_ACT_INDIRECT, static_cast<std::uint32_t>(table.indirect.size()));
                table.indirect.push_back(GS_MakeCell(GS_ACT_SHIFT, static_cast<std::uint32_t>(shift)));
                table.indirect.push_back(GS_MakeCell(GS_ACT_REDUCE, static_cast<std::uint32_t>(reduce[t])));
                table.indirect.push_back(0);
            } else if (shift >= 0) {
                // A shift to state 7 is stored as 3 + 7 * 256 = 1795.
                cell = GS_MakeCell(GS_ACT_SHIFT, static_cast<std::uint32_t>(shift));
            } else if (reduce[t] >= 0) {
                cell = GS_MakeCell(GS_ACT_REDUCE, static_cast<std::uint32_t>(reduce[t]));
            }
        }
        for (size_t nt = 0; nt < g.names.size(); ++nt) {
            std::int32_t target = states[s].next[KTE_TERMINAL_COUNT + nt];
            // A cell left at 0 means no move. With 10 states, nonterminal 2 in state 4 is at index
            // 24.
            if (target >= 0) table.gotos[nt * n + s] = GS_MakeCell(GS_GOTO_MOVE, static_cast<std::uint32_t>(target));
        }
    }
    return table;
}

const GS_ParseTable& GS_GetParseTable() {
    // Initialised once, even when first calls run concurrently. If the build throws, the next call
    // tries again.
    static const GS_ParseTable table = [] {
        std::int32_t count = 0;
        const KTE_RuleDef* rules = KTE_GetRules(&count);
        return GS_BuildParseTable(rules, count);
    }();
    return table;
}
