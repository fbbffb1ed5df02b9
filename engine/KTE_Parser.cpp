#include "engine/KTE_Parser.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/KTE_Exception.h"
#include "engine/KTE_Scanner.h"

namespace {

struct Token {
    std::int32_t symbol;
    size_t start;
    size_t length;
    std::int32_t line;
};

// Tokens for the parser: white space is skipped, keywords match in any case.
class Lexer {
public:
    explicit Lexer(std::wstring_view text) : m_text(text) {}

    // False on a lexical error; Position() is then the unscannable character.
    bool Next(Token& token) {
        for (;;) {
            if (m_pos >= m_text.size()) {
                token = {KTE_T_END, m_text.size(), 0, m_line};
                return true;
            }
            std::int32_t symbol = -1;
            const size_t length = KTE_ScanToken(m_text, m_pos, true, symbol);
            if (length == 0) return false;
            if (symbol < 0) {
                m_pos += length;
                continue;
            }
            token = {symbol, m_pos, length, m_line};
            m_line +=
                static_cast<std::int32_t>(std::count(m_text.begin() + m_pos, m_text.begin() + m_pos + length, L'\n'));
            m_pos += length;
            return true;
        }
    }
    size_t Position() const { return m_pos; }

private:
    std::wstring_view m_text;
    size_t m_pos = 0;
    std::int32_t m_line = 0;
};

struct Built {
    GS_PARSE_LINE* node;
    std::int32_t height;  // levels of real nesting
    bool chain;           // a binary operator node
    std::int32_t length;  // operators of the chain leaning left that ends at this node
};

// Binary operators: a chain of them leaning left (a + b - c ...) is one level of nesting,
// however long it is.
bool IsChainNode(const std::wstring& name) {
    static const wchar_t* const kNames[] = {L"exp_add", L"exp_sub", L"exp_mul", L"exp_div", L"exp_mod", L"exp_orr",
                                            L"exp_xor", L"exp_and", L"exp_lsl", L"exp_lsr", L"exp_eq",  L"exp_ne",
                                            L"exp_gt",  L"exp_lt",  L"exp_ge",  L"exp_le"};
    for (const wchar_t* n : kNames)
        if (name == n) return true;
    return false;
}

// Per rule of the table: whether its node is a binary operator.
const std::vector<bool>& ChainRules(const GS_ParseTable& table) {
    static const GS_ParseTable* cached = nullptr;
    static std::vector<bool> flags;
    if (cached != &table || flags.size() != table.rules.size()) {
        flags.assign(table.rules.size(), false);
        for (size_t r = 0; r < table.rules.size(); ++r) flags[r] = IsChainNode(table.rules[r].nodeName);
        cached = &table;
    }
    return flags;
}

GS_Parser g_parser;

}  // namespace

GS_Parser& KTE_GetParser() {
    return g_parser;
}

void GS_Parser::Load() {
    m_parseTable = &GS_GetParseTable();
}

bool GS_Parser::Parse(std::wstring_view text, GS_ParseTree& tree, std::int32_t& consumed) {
    tree.Clear();
    consumed = 0;
    if (!m_parseTable) Load();
    const GS_ParseTable& table = *m_parseTable;
    const KTE_TerminalDef* terminals = KTE_GetTerminals();
    const std::vector<bool>& chainRules = ChainRules(table);
    auto fail = [&](size_t at) {
        consumed = static_cast<std::int32_t>(std::min<size_t>(at, std::numeric_limits<std::int32_t>::max()));
        tree.Clear();
        return false;
    };
    // Offsets are 32-bit.
    if (text.size() > static_cast<size_t>(std::numeric_limits<std::int32_t>::max())) return fail(0);

    std::vector<std::int32_t> states{table.startState};
    std::vector<Token> tokens;
    std::vector<Built> nodes;
    Lexer lexer(text);
    Token look{};
    bool haveLook = false;

    for (;;) {
        if (!haveLook) {
            if (!lexer.Next(look)) return fail(lexer.Position());
            haveLook = true;
        }
        const size_t lookEnd = look.start + look.length;
        std::uint32_t cell = table.Action(look.symbol, states.back());
        if (GS_CellCode(cell) == GS_ACT_INDIRECT) cell = table.indirect[GS_CellOperand(cell)];
        const std::uint32_t operand = GS_CellOperand(cell);
        switch (GS_CellCode(cell)) {
            case GS_ACT_ACCEPT:
                return nodes.size() == 1 ? true : fail(lookEnd);
            case GS_ACT_SHIFT:
                if (states.size() >= static_cast<size_t>(KTE_MAX_PARSE_STACK)) return fail(lookEnd);
                states.push_back(static_cast<std::int32_t>(operand));
                tokens.push_back(look);
                haveLook = false;
                break;
            case GS_ACT_REDUCE: {
                const GS_Rule& rule = table.rules[operand];
                if (states.size() <= static_cast<size_t>(rule.length)) return fail(lookEnd);
                if (!(rule.flags & KTE_RULE_PASS)) {
                    GS_PARSE_LINE* node = tree.NewNode(static_cast<std::int32_t>(operand), rule.nodeName);
                    const bool chain = chainRules[operand];
                    std::int32_t height = 1;
                    std::int32_t length = chain ? 1 : 0;
                    node->offset = static_cast<std::int32_t>(look.start);
                    node->line = look.line;
                    for (std::int32_t i = rule.length - 1; i >= 0; --i) {
                        const GS_RuleItem& item = table.items[rule.firstItem + i];
                        if (item.kind == GS_ITEM_NONTERMINAL) {
                            if (nodes.empty()) return fail(lookEnd);
                            const Built child = nodes.back();
                            nodes.pop_back();
                            tree.PrependChild(node, child.node);
                            // The left operand of a binary operator that is one itself adds no level.
                            const bool flat = chain && child.chain && i == 0;
                            height = std::max(height, child.height + (flat ? 0 : 1));
                            if (flat) length = child.length + 1;
                            node->offset = child.node->offset;
                            node->line = child.node->line;
                        } else {
                            if (tokens.empty()) return fail(lookEnd);
                            const Token token = tokens.back();
                            tokens.pop_back();
                            if (item.kind == GS_ITEM_KEYWORD)
                                tree.PrependText(node, GS_ENTRY_KEYWORD, std::wstring(terminals[item.index].text));
                            else
                                tree.PrependText(node, GS_ENTRY_TOKEN,
                                                 std::wstring(text.substr(token.start, token.length)));
                            node->offset = static_cast<std::int32_t>(token.start);
                            node->line = token.line;
                        }
                    }
                    nodes.push_back({node, height, chain, length});
                    if (height > KTE_MAX_PARSE_DEPTH || length > KTE_MAX_CHAIN_LENGTH) return fail(lookEnd);
                }
                // A pass-through rule's single nonterminal keeps its node on the stack.
                states.resize(states.size() - rule.length);
                const std::uint32_t move = table.Goto(rule.lhs, states.back());
                if (GS_CellCode(move) != GS_GOTO_MOVE) return fail(lookEnd);
                states.push_back(static_cast<std::int32_t>(GS_CellOperand(move)));
                break;
            }
            default:
                return fail(lookEnd);
        }
    }
}

void KTE_CheckGrammar(std::int32_t grammar) {
    if (grammar != 0) KTE_RaiseError(4, 33299);
}

bool KTE_Parse(std::wstring_view text, GS_ParseTree& tree, std::int32_t grammar) {
    KTE_CheckGrammar(grammar);
    GS_Parser& parser = KTE_GetParser();
    parser.Load();
    std::int32_t consumed = 0;
    if (!parser.Parse(text, tree, consumed)) KTE_RaiseErrorAt(7, 33300, consumed);
    return true;
}

std::int32_t KTE_NextToken(std::wstring_view text, std::wstring_view& className, std::int32_t grammar) {
    KTE_CheckGrammar(grammar);
    std::int32_t symbol = -1;
    const size_t length = KTE_ScanToken(text, 0, false, symbol);
    className = (length > 0 && symbol >= 0) ? KTE_GetTerminals()[symbol].text : std::wstring_view();
    return static_cast<std::int32_t>(std::min<size_t>(length, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t KTE_NextToken(std::wstring_view text, std::wstring& className, std::int32_t grammar) {
    std::wstring_view name;
    const std::int32_t length = KTE_NextToken(text, name, grammar);
    className.assign(name);
    return length;
}
