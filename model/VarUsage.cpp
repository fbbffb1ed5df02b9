/*
 * Finds which variables, ports, macros and functions an expression uses, and renames them inside
 * its text. Both jobs parse the text behind its grammar keyword and walk the tree below the
 * "expression" node: UsageCollector fills a usage set, while NameChanger swaps tokens and the text
 * is rebuilt from the tree. Filters then search such a set by kind, name and whether the use is a
 * read or an assignment. At the end, command icons run these steps over their calculations, and
 * flowlines run them over their icons.
 */
#include "model/VarUsage.h"

#include <tuple>
#include <vector>

#include "engine/GS_ParseTree.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Function.h"
#include "engine/KTE_Parser.h"
#include "model/BVCalculationCmd.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/BVTreeWalk.h"
#include "model/Calculation.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/TextUtilities.h"

namespace {

constexpr std::int32_t kGrammarTable = 0;

// A usage collected without a command gets id 0, so such usages compare as if they shared one
// command.
std::uint32_t IdOf(const BVCommand* icon) {
    return icon ? icon->GetId() : 0;
}

// The token entries of a node's subtree in text order.
void CollectTokens(GS_PARSE_LINE* node, std::vector<GS_PARSE_ENTRY*>& out) {
    for (GS_PARSE_ENTRY* e = node->first; e; e = e->next) {
        if (e->kind == GS_ENTRY_TOKEN || e->kind == GS_ENTRY_KEYWORD)
            out.push_back(e);
        else if (e->kind == GS_ENTRY_CHILD && e->child)
            CollectTokens(e->child, out);
    }
}

// The token may lie several levels below the node, hence the collection of the whole subtree. Null
// means the subtree holds no token; TextOf turns that into an empty string.
GS_PARSE_ENTRY* FirstToken(GS_PARSE_LINE* node) {
    std::vector<GS_PARSE_ENTRY*> tokens;
    CollectTokens(node, tokens);
    return tokens.empty() ? nullptr : tokens.front();
}

GS_PARSE_ENTRY* LastToken(GS_PARSE_LINE* node) {
    std::vector<GS_PARSE_ENTRY*> tokens;
    CollectTokens(node, tokens);
    return tokens.empty() ? nullptr : tokens.back();
}

std::wstring TextOf(const GS_PARSE_ENTRY* e) {
    return e ? e->text : std::wstring();
}

// Parses "grammar text" into tree; false when the text is empty. Raises KTE_Exception.
bool ParseExpression(const Calculation& calc, GS_ParseTree& tree) {
    const std::wstring t = TrimExpressionText(calc.GetText(), true);
    if (t.empty()) return false;
    // The grammar keyword becomes part of the tree, which is why ChangeVarNames has to cut it off
    // the rebuilt text.
    KTE_Parse(calc.GetGrammar() + L" " + t, tree, kGrammarTable);
    return true;
}

// Records each use with its command, kind, name and direction. The assigned flag travels down the
// recursion, and node types that change its meaning reset it on the way.
class UsageCollector {
public:
    UsageCollector(GS_ParseTree& tree, BVProject* document, BVFlowline* macro, BVCommand* command, VarUsageSet& set)
        : m_tree(tree), m_document(document), m_macro(macro), m_command(command), m_set(set) {}

    void Walk(GS_PARSE_LINE* node, bool assigned) {
        const std::wstring& name = node->name.empty() ? m_tree.GetSymbolName(node) : node->name;
        // Whatever lies below an array or bracket node counts as read, even on the target side of
        // an assignment.
        if (name == L"exp_array" || name == L"exp_bracket") {
            assigned = false;
        } else if (name == L"exp_call") {
            const std::wstring callee = TextOf(FirstToken(node));
            // A macro is looked up before a function, so it wins when both have the callee's name.
            // Arguments of a macro call count as read, while those of a function call keep the
            // caller's flag. A callee that is neither adds no usage, but its arguments are still
            // walked.
            if (m_document && m_document->FindMacro(callee, true)) {
                Add(kUsageMacroCall, callee, assigned);
                assigned = false;
            } else if (KTE_FindFunction(callee) >= 0) {
                Add(kUsageFunctionCall, callee, assigned);
            }
        } else if (name == L"exp_port") {
            Add(kUsagePort, TextOf(FirstToken(node)), assigned);
            return;
        } else if (name == L"exp_portpin") {
            // Only the part before the dot is recorded, so a use of "PORTA.3" is found as a use of
            // "PORTA".
            const std::wstring t = TextOf(FirstToken(node));
            Add(kUsagePort, t.substr(0, t.find(L'.')), assigned);
            return;
        } else if (name == L"exp_var") {
            Add(kUsageVariable, TextOf(FirstToken(node)), assigned);
            return;
        } else if (name == L"exp_struct") {
            const std::wstring last = TextOf(LastToken(node));
            // Two entries mean the short form without a macro name, so the current macro's name is
            // put in front: ".x" inside Main is recorded as "Main.x". Longer forms take the macro
            // from their first token.
            if (node->count == 2)
                Add(kUsageMacroVariable, (m_macro ? m_macro->GetName() : std::wstring()) + L"." + last, assigned);
            else
                Add(kUsageMacroVariable, TextOf(FirstToken(node)) + L"." + last, assigned);
            return;
        }
        // Below an assignment node only a child that comes before any token or other child is the
        // target. For the entries x, =, y, the walk passes true for x, and false for y because x
        // has already cleared the flag.
        const bool isAssign = name == L"exp_assign";
        bool first = true;
        for (GS_PARSE_ENTRY* e = node->first; e; e = e->next) {
            if (e->kind != GS_ENTRY_CHILD || !e->child) {
                if (e->kind == GS_ENTRY_TOKEN || e->kind == GS_ENTRY_KEYWORD) first = false;
                continue;
            }
            Walk(e->child, isAssign ? first : assigned);
            first = false;
        }
    }

private:
    void Add(std::uint32_t kind, const std::wstring& name, bool assigned) {
        m_set.insert(VarUsage{m_command, kind, name, assigned});
    }

    GS_ParseTree& m_tree;
    BVProject* m_document;
    BVFlowline* m_macro;
    BVCommand* m_command;
    VarUsageSet& m_set;
};

// Walks the entire tree and replaces matching tokens in place, counting the replacements so that
// the caller knows whether the text must be rebuilt. An empty old name matches nothing, which
// switches off the half of the rename that isn't wanted.
class NameChanger {
public:
    NameChanger(GS_ParseTree& tree, std::uint32_t kinds, std::wstring oldName, std::wstring newName,
                std::wstring oldMacro, std::wstring newMacro)
        : m_tree(tree),
          m_kinds(kinds),
          m_old(std::move(oldName)),
          m_new(std::move(newName)),
          m_oldMacro(std::move(oldMacro)),
          m_newMacro(std::move(newMacro)) {}

    void Walk(GS_PARSE_LINE* node) {
        const std::wstring& name = node->name.empty() ? m_tree.GetSymbolName(node) : node->name;
        if (name == L"exp_call") {
            Replace(FirstToken(node), m_oldMacro, m_newMacro);
        } else if ((name == L"exp_port" || name == L"exp_portpin") && (m_kinds & kUsagePort)) {
            ReplacePrefix(FirstToken(node));
        } else if (name == L"exp_var" && (m_kinds & kUsageVariable)) {
            Replace(FirstToken(node), m_old, m_new);
        } else if (name == L"exp_struct" && (m_kinds & (kUsageMacroVariable | kUsageMacroCall))) {
            // The macro token is replaced only when it is written out; in the two-entry form ".x"
            // the first token is not a macro name.
            if (!m_oldMacro.empty() && node->count > 2) Replace(FirstToken(node), m_oldMacro, m_newMacro);
            if (m_kinds & kUsageMacroVariable) Replace(LastToken(node), m_old, m_new);
        }
        for (GS_PARSE_ENTRY* e = node->first; e; e = e->next)
            if (e->kind == GS_ENTRY_CHILD && e->child) Walk(e->child);
    }

    int Count() const { return m_count; }

private:
    void Replace(GS_PARSE_ENTRY* token, const std::wstring& from, const std::wstring& to) {
        // The comparison is exact, including upper and lower case.
        if (!token || from.empty() || token->text != from) return;
        m_tree.AddToken(token, to);
        ++m_count;
    }
    // A port pin token ("PORTA.3") keeps its pin part.
    void ReplacePrefix(GS_PARSE_ENTRY* token) {
        if (!token || m_old.empty()) return;
        const size_t dot = token->text.find(L'.');
        if (token->text.substr(0, dot) != m_old) return;
        // Renaming PORTA to PORTB turns "PORTA.3" into "PORTB.3"; a token without a dot becomes
        // just the new name.
        m_tree.AddToken(token, m_new + (dot == std::wstring::npos ? std::wstring() : token->text.substr(dot)));
        ++m_count;
    }

    GS_ParseTree& m_tree;
    std::uint32_t m_kinds;
    std::wstring m_old, m_new, m_oldMacro, m_newMacro;
    int m_count = 0;
};

bool Matches(const VarUsage& u, std::uint32_t kinds, const UsageFilter& filter) {
    if ((u.kind & kinds) == 0) return false;
    return u.assigned ? filter.wantAssigned : filter.wantRead;
}

// Kinds set in the filter take precedence. Otherwise the form of the name decides: "x" looks for
// plain variables, "Main.x" and ".x" for macro variables. Ports and calls are therefore found only
// when the filter asks for them.
std::uint32_t KindsFor(const std::wstring& name, const UsageFilter& filter) {
    if (filter.kinds != 0) return filter.kinds;
    std::wstring macro, bare, size;
    SplitVarName(name, macro, bare, size);
    return macro.empty() && !HasScopeDot(name) ? kUsageVariable : kUsageMacroVariable;
}

}  // namespace

// Usages tie only when command id, kind, name and direction all agree, so a set with this order
// keeps one entry for "x + x" but two when x is both read and assigned. The names are compared by
// reference, which avoids copying strings on each comparison.
bool VarUsageOrder::operator()(const VarUsage& a, const VarUsage& b) const {
    return std::make_tuple(IdOf(a.command), a.kind, std::cref(a.name), a.assigned) <
           std::make_tuple(IdOf(b.command), b.kind, std::cref(b.name), b.assigned);
}

// Returns the first match in the set's order, ignoring case. The found argument may be null and is
// left untouched when nothing matches.
bool FindInUsageSet(const std::wstring& name, const UsageFilter& filter, const VarUsageSet& set, VarUsage* found) {
    const std::uint32_t kinds = KindsFor(name, filter);
    for (const VarUsage& u : set) {
        if (Matches(u, kinds, filter) && plat::EqualsNoCase(u.name, name)) {
            if (found) *found = u;
            return true;
        }
    }
    return false;
}

// Matches are added to result, which is not emptied first. A wildcard search without filter kinds
// accepts every kind, since a pattern's form says nothing about them; a plain search compares
// names exactly.
void FilterUsageSet(const std::wstring& pattern, const UsageFilter& filter, bool wildcard, const VarUsageSet& set,
                    VarUsageSet& result) {
    const std::uint32_t kinds = wildcard && filter.kinds == 0 ? 0xFFFFFFFFu : KindsFor(pattern, filter);
    for (const VarUsage& u : set) {
        if (!Matches(u, kinds, filter)) continue;
        if (wildcard ? MatchWildcardList(pattern, u.name) : u.name == pattern) result.insert(u);
    }
}

// True means that the text failed to parse, not that it is valid. The usages added carry a null
// command.
bool ValidateExpression(const std::wstring& text, const std::wstring& grammar, BVFlowline* macro, bool assigned,
                        VarUsageSet& set) {
    Calculation calc;
    calc.Parse(text, grammar, macro, true);
    return calc.CollectUsage(macro, nullptr, assigned, set);
}

// Returns true when a KTE_Exception was raised, and false otherwise, including for empty text. The
// macro supplies both the document for recognising macro calls and the name for ".x"; if it is
// null, the command's top flowline takes its place.
bool Calculation::CollectUsage(BVFlowline* macro, BVCommand* command, bool assigned, VarUsageSet& set) const {
    if (!macro && command) macro = command->GetTopFlowline();
    try {
        GS_ParseTree tree;
        if (!ParseExpression(*this, tree)) return false;
        if (GS_PARSE_LINE* node = tree.FindNode(L"expression")) {
            UsageCollector collector(tree, macro ? macro->GetDocument() : nullptr, macro, command, set);
            collector.Walk(node, assigned);
        }
        return false;
    } catch (const KTE_Exception&) {
        return true;
    }
}

bool Calculation::CollectUsageForCommand(BVCommand* command, bool assigned, VarUsageSet& set) const {
    return CollectUsage(command ? command->GetTopFlowline() : nullptr, command, assigned, set);
}

// A parse failure is not reported here: the temporary set stays empty and the answer is false.
bool Calculation::FindUsage(const std::wstring& name, BVCommand* command, bool assigned,
                            const UsageFilter& filter) const {
    VarUsageSet set;
    CollectUsageForCommand(command, assigned, set);
    return FindInUsageSet(name, filter, set, nullptr);
}

// Returns true only if at least one token was replaced. The text is stored as the last step, so
// one that does not parse stays as it was.
bool Calculation::ChangeVarNames(const std::wstring& oldName, const std::wstring& newName, int kinds) {
    std::uint32_t k = static_cast<std::uint32_t>(kinds);
    std::wstring oldMacro, newMacro, oldBare, newBare, size;
    // With any of these bits the names are taken whole as macro names, and the bare names stay
    // empty so that no variable or port token matches.
    if (k & (8 | 16 | 32 | 64)) {
        oldMacro = oldName;
        newMacro = newName;
    } else {
        SplitVarName(oldName, oldMacro, oldBare, size);
        SplitVarName(newName, newMacro, newBare, size);
        // Of the two variable kinds only the one that fits the old name's form survives. Renaming
        // "x" with both bits set drops kUsageMacroVariable, while the other bits, such as
        // kUsagePort, pass through.
        const std::uint32_t variableKinds = HasScopeDot(oldName) ? kUsageMacroVariable : kUsageVariable;
        k = (k & ~(kUsageVariable | kUsageMacroVariable)) | (k & variableKinds);
    }
    if (k == 0) return false;
    // Equal bare names still leave work when the macro part differs, as from "A.x" to "B.x".
    if (oldBare == newBare && (oldMacro.empty() || oldMacro == newMacro)) return false;
    try {
        GS_ParseTree tree;
        if (!ParseExpression(*this, tree)) return false;
        GS_PARSE_LINE* node = tree.FindNode(L"expression");
        if (!node) return false;
        NameChanger changer(tree, k, oldBare, newBare, oldMacro, newMacro);
        changer.Walk(node);
        if (changer.Count() == 0) return false;
        const std::wstring text = tree.RebuildText();
        const size_t blank = text.find(L' ');
        // The rebuilt line starts with the grammar keyword.
        m_text = text.rfind(m_grammar, 0) == 0 && blank != std::wstring::npos ? text.substr(blank + 1) : text;
        Touched();
        return true;
    } catch (const KTE_Exception&) {
        return false;
    }
}

// --- The icons' side ------------------------------------------------------------------------

void BVCalculationCmd::RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) {
    bool changed = false;
    // The |= operator does not short-circuit, so the remaining calculations are still renamed
    // after the first change.
    for (Calculation* calc : m_calculations) changed |= calc->ChangeVarNames(oldName, newName, kinds);
    if (changed) SetFlag(kFlagModified, true, 0);
}

void BVCalculationCmd::CollectVarUsage(VarUsageSet& set) {
    // Walking starts with assigned false, so a variable here counts as written only where the
    // expression itself contains an assignment.
    for (Calculation* calc : m_calculations) calc->CollectUsageForCommand(this, false, set);
}

void BVFlowline::CollectVarUsage(VarUsageSet& set) {
    for (BVCommand* icon = GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll))
        icon->CollectVarUsage(set);
}

BVCommand* BVFlowline::FindUsage(const std::wstring& name, const UsageFilter& filter) {
    for (BVCommand* icon = GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll)) {
        // A fresh set for each icon ensures that a hit belongs to the icon being returned. The
        // walk stops at the first one, and null means no icon uses the name.
        VarUsageSet set;
        icon->CollectVarUsage(set);
        if (FindInUsageSet(name, filter, set, nullptr)) return icon;
    }
    return nullptr;
}
