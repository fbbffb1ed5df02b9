/*
 * Turns operations of an expression into C text by way of a rule table read from XML. A load
 * parses a document into a table and indexes it by rule name. A match compares a signature of
 * four-character operand codes with the rules of one name, and the chosen rule's format is then
 * expanded, with ExpandFormat and ExpandCode calling each other. The load has to come first: with
 * an empty table nothing matches and the result is empty. The expansion methods are const but
 * share mutable counters that bound their work, so one KTE_CodeRules object cannot serve two
 * threads at once.
 */
#include "engine/KTE_CodeRules.h"

#include <algorithm>
#include <memory>

#include "engine/KTE_Exception.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/XMLReader.h"
#include "support/XMLTag.h"

namespace {

// At this nesting a "%rec" gives no text instead of going deeper, which ends an operand text that
// names itself.
constexpr int kMaxDepth = 32;
// Re-expansions within one outermost expansion: with the depth bound alone, a rule whose
// pass-through text names "%rec" twice would expand 2^32 times.
constexpr int kMaxReexpansions = 4096;
// Characters one outermost expansion may produce, re-expansions and copies of operands
// included: "%opn0%opn0" doubles its text at every level of an expression. A long statement
// may produce text in proportion to its own length.
constexpr size_t kMaxExpandedChars = size_t{1} << 16;
// The limit is 65536 + 32 * sourceLength, so a statement of 1000 characters may produce 97536.
constexpr size_t kExpandedCharsPerSourceChar = 32;
// Formats from this length on have their result's room made at once.
constexpr size_t kReserveFrom = 256;

// The value of a hexadecimal digit; 0 for any other character.
std::uint32_t HexValue(wchar_t c) {
    // Without the clamp a negative digit value would turn into a huge unsigned number.
    return static_cast<std::uint32_t>(std::max(plat::HexDigitValue(c), 0));
}

// Unsigned number: decimal, "0x" hexadecimal or octal with a leading 0; stops at the first non-digit.
std::uint32_t ParseUnsigned(const std::wstring& text) {
    // Only blanks and tabs are skipped; a sign is not a digit, so "-1" gives 0, as does an empty
    // text. ParseRules relies on the latter for absent attributes.
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    std::uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == L'0') {
        // The leading 0 stays in the text and is read as a first digit worth nothing: "010" gives
        // 8.
        base = 8;
    }
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (!plat::IsXDigit(c)) break;
        const std::uint32_t digit = HexValue(c);
        // A hexadecimal digit too large for the base ends the number: "1a" gives 1, and "09" gives
        // 0.
        if (digit >= base) break;
        // Values beyond 32 bits wrap around.
        value = value * base + digit;
    }
    return value;
}

// The text prepared for re-expansion: "%" doubled, kept delayed codes ("%[" … "%]") left as they are.
std::wstring DoublePercent(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L'[') {
            // An opening without its close falls through to the ordinary path, where its "%" is
            // doubled like any other.
            const size_t close = text.find(L"%]", i + 2);
            if (close != std::wstring::npos) {
                out.append(text, i, close + 2 - i);
                // The loop's own increment then steps past the "]".
                i = close + 1;
                continue;
            }
        }
        out += text[i];
        if (text[i] == L'%') out += L'%';
    }
    return out;
}

// Whether every "%[" and "%'" of a format is closed.
bool FormatIsClosed(const std::wstring& format) {
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%') continue;
        // A lone "%" at the end is accepted because ExpandFormat gives nothing for it.
        if (i + 1 >= format.size()) return true;
        const wchar_t c = format[i + 1];
        if (c == L'[') {
            const size_t close = format.find(L"%]", i + 2);
            if (close == std::wstring::npos) return false;
            const std::wstring content = format.substr(i + 2, close - i - 2);
            // ExpandCode reads the content from its first character without a "%", so a leading
            // quote opens a literal that must close inside the content.
            if (!content.empty() && content[0] == L'\'' && content.find(L"%'", 1) == std::wstring::npos) return false;
            i = close + 1;
        } else if (c == L'\'') {
            const size_t close = format.find(L"%'", i + 2);
            if (close == std::wstring::npos) return false;
            i = close + 1;
        } else {
            // Stepping over the second character keeps "%%[" from being taken for an opening: it
            // is a literal percent followed by a bracket.
            ++i;  // "%%" and one-character codes
        }
    }
    return true;
}

// The operands a format names exactly once by "%opn" and in no other way that reads their
// text, so that the expansion may take their texts over.
std::uint32_t TakeableOperands(const std::wstring& format, std::uint32_t count) {
    // The words are searched for without their "%", so ordinary text such as "record" also rules
    // out taking over. That errs on the side of copying.
    if (format.find(L"rec") != std::wstring::npos || format.find(L"var") != std::wstring::npos ||
        format.find(L"%[") != std::wstring::npos)
        return 0;
    std::uint32_t uses[10] = {};
    for (size_t at = format.find(L"opn"); at != std::wstring::npos; at = format.find(L"opn", at + 3)) {
        const wchar_t digit = at + 3 < format.size() ? format[at + 3] : L'\0';
        // Without a digit the code reads operand 0, a use this count would miss, so nothing is
        // taken over.
        if (digit < L'0' || digit > L'9') return 0;
        // A test such as "%?opn1" counts as a use too. With "%?opn1, %opn1" the count is 2 and the
        // text is copied; taken over, it would be gone after the test.
        ++uses[digit - L'0'];
    }
    std::uint32_t mask = 0;
    // For "%opn0 + %opn1 + %opn0" and two operands the mask is 2: only operand 1 is named once.
    for (std::uint32_t d = 0; d < count && d < 10; ++d)
        if (uses[d] == 1) mask |= 1u << d;
    return mask;
}

// The caller owns the returned document and has to expect null.
XMLTag* ReadRuleDocument(XMLReader& reader, const std::wstring& folder, const std::wstring& name) {
    std::wstring file = name;
    for (wchar_t& c : file)
        if (c == L'\\') c = L'/';
    return reader.LoadFile(folder + L"/" + file);
}

}  // namespace

// Shared by every KTE_CodeRules that was given no set of its own, so a setting changed here
// reaches all of them.
KTE_RuleSet& KTE_RuleSet::Default() {
    static KTE_RuleSet set;
    return set;
}

// Keeps the file name, folder and size-name provider, so the next Load reads the sources again
// with the same settings. Pointers got from RulesNamed and references to table entries are invalid
// afterwards.
void KTE_RuleSet::FreeTable() {
    m_table.clear();
    m_named.clear();
    m_loaded = false;
    m_remembered.clear();
    m_source.clear();
    m_errors.clear();
}

// Puts the rules first in document order, then the "temp" entries, then a nameless terminator. The
// order matters, as MatchRule settles equal costs in favour of the earlier entry. A faulty rule is
// reported and parsing goes on, so one pass collects the faults of the whole document.
bool KTE_CodeRules::ParseRules(const XMLTag* root, std::vector<KTE_CodeRule>& table,
                               std::vector<std::wstring>& errors) {
    table.clear();
    bool ok = true;
    int position = 0;
    for (XMLTag* tag = root->FindChild(L"rule"); tag; tag = tag->NextSameName()) {
        ++position;
        KTE_CodeRule rule;
        rule.name = tag->GetAttribute(L"name", L"");
        rule.types = tag->GetAttribute(L"types", L"");
        // Rules without a group get one by position, the third 0x30000, so they do not chain with
        // each other. A positive group below 0x10000 cannot collide with these defaults.
        rule.group = tag->GetAttributeInt(L"group", 0x10000 * position);
        rule.count = ParseUnsigned(tag->GetAttribute(L"args", L""));
        rule.only = tag->GetAttribute(L"only", L"");
        rule.first = tag->GetAttribute(L"first", L"");
        rule.mid = tag->GetAttribute(L"mid", L"");
        rule.last = tag->GetAttribute(L"last", L"");
        // Any nonzero number sets a flag; an absent attribute reads as 0 and leaves it clear.
        if (ParseUnsigned(tag->GetAttribute(L"keep", L"")) != 0) rule.flags |= kKeep;
        if (ParseUnsigned(tag->GetAttribute(L"hide", L"")) != 0) rule.flags |= kHide;
        if (ParseUnsigned(tag->GetAttribute(L"final", L"")) != 0) rule.flags |= kFinal;
        if (ParseUnsigned(tag->GetAttribute(L"force", L"")) != 0) rule.flags |= kForce;

        std::wstring fault;
        static const struct {
            const wchar_t* attribute;
            std::uint32_t flag;
        } kPatterns[] = {{L"temps", 2}, {L"consts", 1}, {L"ports", 16}};
        for (const auto& pattern : kPatterns) {
            if (!tag->FindAttribute(pattern.attribute)) continue;
            const std::wstring text = tag->GetAttribute(pattern.attribute, L"");
            // One missing character at the end is tolerated: three types need at least two. The
            // missing one is read below as a digit of 0, so that position requires the flag to be
            // clear.
            if (text.size() + 1 < rule.types.size()) {
                fault = std::wstring(pattern.attribute) + L" is shorter than types";
                break;
            }
            // The masks hold one byte per position in 32 bits, so only the first four positions
            // can carry flag conditions.
            for (size_t k = 0; k < rule.types.size() && k < 4; ++k) {
                const wchar_t c = k < text.size() ? text[k] : L'\0';
                if (c == L'*') continue;
                // With temps "1*", position 0 gets required bit 2 and loses that bit in dontCare,
                // while position 1 stays untested. With ports "01", position 1 gives 16 << 8, that
                // is 0x1000.
                rule.required |= (HexValue(c) * pattern.flag) << (8 * k);
                rule.dontCare &= ~(pattern.flag << (8 * k));
            }
        }
        if (fault.empty()) {
            for (const std::wstring* format : {&rule.only, &rule.first, &rule.mid, &rule.last})
                if (!FormatIsClosed(*format)) fault = L"a format leaves \"%[\" or \"%'\" open";
        }
        if (!fault.empty()) {
            errors.push_back(L"rule " + std::to_wstring(position) + L" \"" + rule.name + L"\": " + fault);
            ok = false;
        }
        // A faulty rule is stored as well; it is the false result that makes Load discard the
        // table.
        table.push_back(std::move(rule));
    }
    // These entries reuse the format fields: only holds the name that "%tmp" gives and first the
    // length that "%tsz" gives. Their count stays 0 and their flags untested, which suits the
    // lookup in ExpandCode.
    for (XMLTag* tag = root->FindChild(L"temp"); tag; tag = tag->NextSameName()) {
        KTE_CodeRule temp;
        temp.name = L"temp";
        temp.types = tag->GetAttribute(L"types", L"");
        temp.only = tag->GetAttribute(L"name", L"");
        temp.first = tag->GetAttribute(L"len", L"");
        table.push_back(std::move(temp));
    }
    table.push_back(KTE_CodeRule{});  // terminator
    return ok;
}

bool KTE_RuleSet::Load() {
    const std::wstring name = m_chipFile.value_or(std::wstring());
    // Without a chip whatever table is loaded stays. A changed folder does not cause a reload
    // either; FreeTable has to be called first.
    if (m_loaded && (!m_chipFile || name == m_remembered)) return true;
    m_remembered = name;
    const std::wstring folder = m_folder.empty() ? plat::ProgramPath(L"QVD") : m_folder;

    std::vector<std::wstring> errors;
    // Each source in turn; a document holding a faulty rule counts as unreadable.
    auto tryLoad = [&](XMLTag* raw, const std::wstring& source) {
        // Frees the document on every way out; the rules hold their own copies of its strings.
        std::unique_ptr<XMLTag> root(raw);
        if (!root) return false;
        std::vector<KTE_CodeRule> table;
        std::vector<std::wstring> faults;
        // Parsing goes into a local table, so a faulty document leaves the current one untouched.
        if (!KTE_CodeRules::ParseRules(root.get(), table, faults)) {
            for (const std::wstring& f : faults) errors.push_back(source + L": " + f);
            return false;
        }
        m_table = std::move(table);
        // Must follow the move, because the index holds positions in m_table.
        IndexTable();
        m_loaded = true;
        m_source = source;
        return true;
    };
    XMLReader reader;
    bool done = false;
    if (!name.empty()) done = tryLoad(ReadRuleDocument(reader, folder, name), folder + L"/" + name);
    if (!done) done = tryLoad(ReadRuleDocument(reader, folder, L"reformer.xml"), folder + L"/reformer.xml");
    if (!done) done = tryLoad(reader.LoadResource(KTE_CodeRules::kBuiltinRulesId, L"TEXT"), L"builtin");
    // Faults of a skipped source are kept even when a later one loads, so a true result can come
    // with errors.
    m_errors = std::move(errors);
    return done;
}

// Has to run after every change of m_table. Positions are added in ascending order, which
// MatchRule needs for its ties. A nameless rule ends the index just as the terminator does.
void KTE_RuleSet::IndexTable() {
    m_named.clear();
    for (size_t r = 0; r < m_table.size() && !m_table[r].name.empty(); ++r)
        m_named[m_table[r].name].push_back(static_cast<int>(r));
}

// The pointer leads into m_named and is good only until the next load or FreeTable.
const std::vector<int>* KTE_RuleSet::RulesNamed(const std::wstring& name) const {
    const auto it = m_named.find(name);
    return it == m_named.end() ? nullptr : &it->second;
}

namespace {

// Appends the four characters of an operand's code to out.
void AppendOperandCode(std::wstring& out, std::uint32_t type, std::uint32_t dims, std::uint32_t flags) {
    wchar_t letter = L'?';
    const std::uint32_t kind = type & KTE_KIND_MASK;
    // Tested before the kind, so a type value below 0x100 gives "v" whatever its kind bits say.
    if (type < 0x100) {
        letter = L'v';
    } else if (kind == KTE_KIND_INTEGER || kind == KTE_KIND_SIGNED) {
        letter = dims == 0 ? L's' : L'S';
    } else if (kind == KTE_KIND_CHAR) {
        letter = dims == 0 ? L'c' : dims == 1 ? L'$' : L'C';
    } else if (kind == KTE_KIND_UNSIGNED) {
        letter = dims == 0 ? L'u' : (dims == 1 && type == KTE_TYPE_U8) ? L'$' : L'U';
    } else if (kind == KTE_KIND_FLOAT) {
        letter = dims == 0 ? L'f' : L'F';
    }
    static const wchar_t kHex[] = L"0123456789abcdef";
    // Only the low eight flag bits fit. A plain integer with flags 0x12 gives "s12 ". The width of
    // four is shared with PlaceholderCodes and MatchRule, which steps through signatures by it.
    const wchar_t code[4] = {letter, kHex[(flags >> 4) & 0xF], kHex[flags & 0xF], L' '};
    out.append(code, 4);
}

}  // namespace

std::wstring KTE_CodeRules::OperandCode(std::uint32_t type, std::uint32_t dims, std::uint32_t flags) {
    std::wstring code;
    AppendOperandCode(code, type, dims, flags);
    return code;
}

std::wstring KTE_CodeRules::OperandCode(const KTE_Operand& op) {
    return OperandCode(op.ref.GetType(), op.ref.GetRemainingDims(), op.ref.GetFlags());
}

// The blanks where the flag digits belong are read as flags of 0, and the "?" is accepted by "*"
// or by a literal "?" in a rule's types.
std::wstring KTE_CodeRules::PlaceholderCodes(std::uint32_t count) {
    std::wstring out;
    for (std::uint32_t i = 0; i < count; ++i) out += L"?   ";
    return out;
}

// Finds the cheapest rule that accepts every position, or -1. An exact letter costs nothing, "i"
// for a signed or unsigned scalar 5, and "*" 10. For "s00 u00 " the types "i*" cost 15 and "si"
// cost 5, so the latter wins.
int KTE_CodeRules::MatchRule(const std::wstring& name, std::uint32_t count, const std::wstring& signature) const {
    const KTE_RuleSet& set = Rules();
    const std::vector<int>* named = set.RulesNamed(name);
    if (!named) return -1;
    const std::vector<KTE_CodeRule>& table = set.Table();
    int best = -1;
    std::uint32_t bestCost = 0;
    for (const int r : *named) {
        const KTE_CodeRule& rule = table[static_cast<size_t>(r)];
        // The two lengths differ when a prefix is present: a result code and two operands make
        // count 2, but three types and twelve signature characters.
        if (rule.count != count || rule.types.size() * 4 != signature.size()) continue;
        std::uint32_t cost = 0;
        bool accepted = true;
        for (size_t k = 0; k < rule.types.size() && accepted; ++k) {
            const wchar_t letter = signature[4 * k];
            const std::uint32_t f = (HexValue(signature[4 * k + 1]) << 4) | HexValue(signature[4 * k + 2]);
            const wchar_t p = rule.types[k];
            if (p == L'*')
                cost += 10;
            else if (p == letter)
                ;
            else if (p == L'i' && (letter == L's' || letter == L'u'))
                cost += 5;
            else
                accepted = false;
            // From the fifth position on, flags are not tested.
            const std::uint32_t d = k < 4 ? (rule.dontCare >> (8 * k)) & 0xFF : 0xFF;
            const std::uint32_t req = k < 4 ? (rule.required >> (8 * k)) & 0xFF : 0;
            if ((f & ~d) != (req & ~d)) accepted = false;
            // A flag that differs though untested costs 1, so a rule that demands the flag beats
            // an otherwise equal one that ignores it.
            if ((f ^ req) & 0x17) cost += 1;
        }
        // The strict comparison keeps the earliest rule in the table when costs are equal.
        if (accepted && (best < 0 || cost < bestCost)) {
            best = r;
            bestCost = cost;
        }
    }
    return best;
}

// The prefix holds ready-made codes that come before the operands; rules must list types for them,
// yet count leaves them out.
int KTE_CodeRules::MatchRuleWithPrefix(const std::wstring& name, const std::wstring& prefix, std::uint32_t count,
                                       const KTE_Operand* ops) const {
    std::wstring signature;
    signature.reserve(prefix.size() + 4 * count);
    signature = prefix;
    for (std::uint32_t i = 0; i < count; ++i)
        AppendOperandCode(signature, ops[i].ref.GetType(), ops[i].ref.GetRemainingDims(), ops[i].ref.GetFlags());
    return MatchRule(name, count, signature);
}

int KTE_CodeRules::MatchRuleWithResult(const std::wstring& name, const KTE_Operand& result, std::uint32_t count,
                                       const KTE_Operand* ops) const {
    return MatchRuleWithPrefix(name, OperandCode(result), count, ops);
}

// Picks one of the rule's four formats by the place of the operation in a chain and expands it. In
// a + b + c, grouped from the left, the inner sum has an equal parent and uses first; the outer
// one finds its own group in operand 0 and uses last. A link with both neighbours uses mid, a lone
// operation only.
KTE_CText KTE_CodeRules::ApplyRule(int r, const std::wstring& prefix, std::uint32_t count,
                                   const KTE_Operand* ops) const {
    const std::vector<KTE_CodeRule>& table = Rules().Table();
    if (r < 0 || static_cast<size_t>(r) >= table.size()) return KTE_CText();
    // Copies of what the expansion reads: it never reloads the table, but stays safe if it did.
    const KTE_CodeRule& chosen = table[r];
    const std::wstring name = chosen.name;
    const std::int32_t group = chosen.group;
    const std::uint32_t flags = chosen.flags;
    const bool firstLink = count == 0 || ops[0].ctext.group != group;
    const bool continued = name == parentOperation;
    const std::wstring* pick =
        firstLink ? (continued ? &chosen.first : &chosen.only) : (continued ? &chosen.mid : &chosen.last);
    // A missing format falls back to only, and to first when that is empty too.
    if (pick->empty()) pick = chosen.only.empty() ? &chosen.first : &chosen.only;
    const std::wstring format = *pick;
    struct Take {
        std::uint32_t& mask;
        std::uint32_t saved;
        // Restores the caller's mask on return and on an exception. The guard has to be built
        // before m_take is overwritten, or it would save the new value.
        ~Take() { mask = saved; }
    } take{m_take, m_take};
    m_take = consumeOperands ? TakeableOperands(format, count) : 0;
    KTE_CText out = ExpandFormat(format, name, prefix, count, ops, flags);
    out.ruleIndex = r;
    // The group is what lets the enclosing operation recognise this result as an earlier link of
    // its chain.
    out.group = group;
    return out;
}

// When no rule matches the result is empty. A matching rule may give empty text too, but then
// ruleIndex is set.
KTE_CText KTE_CodeRules::ReformOperation(const std::wstring& name, const std::wstring& prefix, std::uint32_t count,
                                         const KTE_Operand* ops) const {
    const int r = MatchRuleWithPrefix(name, prefix, count, ops);
    if (r < 0) return KTE_CText();
    return ApplyRule(r, prefix, count, ops);
}

// Handles each operand on its own, as operand 0 of a one-operand rule. A rule named "cast:" plus
// the operation goes before the general "cast", and an operand that neither fits keeps its text.
void KTE_CodeRules::CastOperands(const std::wstring& operation, const std::wstring& prefix, std::uint32_t count,
                                 KTE_Operand* ops) const {
    const std::wstring named = L"cast:" + operation;
    for (std::uint32_t i = 0; i < count; ++i) {
        int r = MatchRuleWithPrefix(named, prefix, 1, &ops[i]);
        if (r < 0) r = MatchRuleWithPrefix(L"cast", prefix, 1, &ops[i]);
        if (r >= 0) ops[i].ctext = ApplyRule(r, prefix, 1, &ops[i]);
    }
}

KTE_CText KTE_CodeRules::ExpandFormat(const std::wstring& format, const std::wstring& operation,
                                      const std::wstring& prefix, std::uint32_t count, const KTE_Operand* ops,
                                      std::uint32_t flags) const {
    struct Outermost {
        const KTE_CodeRules& rules;
        explicit Outermost(const KTE_CodeRules& r) : rules(r) {
            // The counters start afresh only at the outermost level, so nested expansions draw on
            // one common allowance. The destructor keeps the nesting right when an expansion
            // throws.
            if (rules.m_formatNesting++ == 0) {
                rules.m_reexpansions = 0;
                rules.m_expandedChars = 0;
            }
        }
        ~Outermost() { --rules.m_formatNesting; }
    } outermost(*this);
    KTE_CText out;
    out.plain = true;
    // A long format (a statement's whole text going through again) gives about as much text:
    // room for it at once instead of growing it a character at a time.
    if (format.size() >= kReserveFrom) out.text.reserve(format.size());
    // The pass-through text is kept from the first piece that makes the result other than plain.
    auto unplain = [&out, &format] {
        // While the result is plain, passThrough stays empty, since it would equal text. This must
        // therefore run before a non-plain piece is added, while text still holds only what came
        // earlier.
        if (!out.plain) return;
        if (format.size() >= kReserveFrom) out.passThrough.reserve(format.size());
        out.passThrough = out.text;
        out.plain = false;
    };
    // A piece appended to an empty result is moved in, so a long operand text is not copied.
    auto append = [&out, &unplain](KTE_CText& piece) {
        if (out.text.empty() && out.passThrough.empty()) {
            out.text = std::move(piece.text);
            out.passThrough = std::move(piece.passThrough);
            out.plain = out.plain && piece.plain;
            return;
        }
        if (!piece.plain) unplain();
        // "-" before "-1" must not become the C decrement "--1" (nor "+" "+" an increment).
        if (!out.text.empty() && !piece.text.empty() && piece.text[0] == out.text.back() &&
            (piece.text[0] == L'-' || piece.text[0] == L'+')) {
            out.text += L' ';
            if (!out.plain) out.passThrough += L' ';
        }
        out.text += piece.text;
        if (!out.plain) out.passThrough += piece.plain ? piece.text : piece.passThrough;
    };
    // Number of coming steps to drop; a step is one character, one "%%", one code or a test that
    // passes.
    int s = 0;
    size_t i = 0;
    while (i < format.size()) {
        const wchar_t c = format[i];
        if (c != L'%') {
            // Spend comes last in the condition, so dropped characters and carriage returns cost
            // nothing.
            if (s == 0 && c != L'\r' && Spend(1)) {
                out.text += c;
                if (!out.plain) out.passThrough += c;
            }
            ++i;
        } else if (i + 1 >= format.size()) {
            ++i;  // a lone "%" at the end gives nothing
        } else if (format[i + 1] == L'%') {
            if (s == 0 && Spend(1)) {
                unplain();
                out.text += L'%';
                // Doubled here so that going through the text again yields a single percent.
                out.passThrough += L"%%";
            }
            i += 2;
        } else if (format[i + 1] == L'?' || format[i + 1] == L'!') {
            const bool ifSet = format[i + 1] == L'?';
            size_t used = 0;
            const KTE_CText test = ExpandCode(format, i + 2, operation, prefix, count, ops, flags, used);
            i += 2 + used;
            // The test step itself does not count down: "%?opn1, %opn1" drops ", " as a whole.
            if (ifSet == test.text.empty()) {
                // With operand 1 empty, "%?opn1, %opn1" drops the comma and the blank, one step
                // each, and the following code gives nothing by itself.
                s = 2;
                continue;
            }
        } else {
            size_t used = 0;
            // Expanded even when the step is dropped, because only the expansion tells how many
            // characters the code takes. A piece beyond the allowance is left out whole, not cut.
            KTE_CText code = ExpandCode(format, i + 1, operation, prefix, count, ops, flags, used);
            if (s == 0 && Spend(code.text.size())) append(code);
            i += 1 + used;
        }
        if (s > 0) --s;
    }
    // A hidden operation passes on the head of its first operand, so the enclosing one sees that
    // operand's operation instead.
    if (flags & kHide)
        out.head = count > 0 ? ops[0].ctext.head : std::wstring();
    else
        out.head = operation;
    return out;
}

// A text without codes gone through again: its characters but CR, as many as the allowance
// leaves room for (the expansion of it as a format, without its steps).
std::wstring KTE_CodeRules::Reexpanded(const std::wstring& source) const {
    if (m_formatNesting == 0) {  // as the outermost expansion
        m_reexpansions = 0;
        m_expandedChars = 0;
    }
    const size_t limit = kMaxExpandedChars + kExpandedCharsPerSourceChar * sourceLength;
    // Relies on sourceLength not shrinking while an expansion runs; otherwise the subtraction
    // would wrap.
    size_t room = limit - m_expandedChars;
    std::wstring text;
    if (source.find(L'\r') == std::wstring::npos) {
        // Cut at the allowance rather than dropped, since the same text expanded character by
        // character would also stop there.
        text.assign(source, 0, std::min(room, source.size()));
        room -= text.size();
    } else {
        text.reserve(std::min(room, source.size()));
        for (const wchar_t c : source) {
            if (room == 0) break;
            if (c == L'\r') continue;
            text += c;
            --room;
        }
    }
    m_expandedChars = limit - room;
    return text;
}

// Takes count characters from the outermost expansion's allowance; false, taking nothing,
// when they are beyond it (the text is then left out).
bool KTE_CodeRules::Spend(size_t count) const {
    const size_t limit = kMaxExpandedChars + kExpandedCharsPerSourceChar * sourceLength;
    // Written as a subtraction so that a huge count cannot overflow the sum.
    if (count > limit - m_expandedChars) return false;
    m_expandedChars += count;
    return true;
}

std::wstring KTE_CodeRules::SizeText(std::uint32_t d, std::uint32_t count, const KTE_Operand* ops,
                                     bool minusOne) const {
    (void)count;
    // The caller has checked that d is below count.
    const KTE_Operand& op = ops[d];
    const KTE_Var* var = op.ref.var;
    const std::uint32_t id = var ? static_cast<std::uint32_t>(var->GetId()) : 0;
    if (var && !var->GetName().empty() && (id & 0xF0000000u)) {
        std::wstring name = var->GetName();
        // Such a variable is looked up under its macro, as "macro.name"; with no macro the name
        // starts with the dot.
        if (id & 0x60000000u) name = (hasMacro ? macroName : std::wstring()) + L"." + name;
        const auto& provider = Rules().SizeNameProvider();
        return provider ? provider(name) : name;
    }
    // Signed, so that a count of 0 less one gives "-1" and not a huge number. A count of 10 gives
    // "9" for "%len" and "10" for "%siz".
    const std::int64_t n = static_cast<std::int64_t>(op.ref.GetRemainingCount()) - (minusOne ? 1 : 0);
    return std::to_wstring(n);
}

// Expands the one code at pos, which lies just after the "%" or the test mark. consumed counts
// from pos, so the caller adds the characters before it: for "%opn1" it is 4 and the caller moves
// on by 5.
KTE_CText KTE_CodeRules::ExpandCode(const std::wstring& format, size_t pos, const std::wstring& operation,
                                    const std::wstring& prefix, std::uint32_t count, const KTE_Operand* ops,
                                    std::uint32_t flags, size_t& consumed) const {
    KTE_CText out;
    consumed = 0;
    if (pos >= format.size()) return out;
    auto finish = [&](std::wstring text) {
        out.plain = text.find(L'%') == std::wstring::npos;
        // Percents in a finished text are doubled so that a later "%rec" gives the same text back
        // instead of reading them as codes.
        if (!out.plain) out.passThrough = DoublePercent(text);
        out.text = std::move(text);
        return std::move(out);  // every caller returns it at once
    };
    const wchar_t c = format[pos];
    // A delayed code has two readings: its first code, or what follows that. With "%[opn0;%]" and
    // operand "a", a final rule gives "a", a rule with keep passes the whole code on, and any
    // other gives ";".
    if (c == L'[') {
        const size_t close = format.find(L"%]", pos + 1);
        if (close == std::wstring::npos) {  // unclosed: the rest of the format is dropped
            consumed = format.size() - pos;
            return out;
        }
        consumed = close + 2 - pos;
        const std::wstring content = format.substr(pos + 1, close - pos - 1);
        size_t used = 0;
        if (flags & kFinal) return finish(ExpandCode(content, 0, operation, prefix, count, ops, 0, used).text);
        if (flags & kKeep) {
            out.text = L"%[" + content + L"%]";
            // Left undoubled, so that a "%rec" further out still finds the code and resolves it by
            // its own rule's flags.
            out.passThrough = out.text;
            return out;
        }
        // Run only for used, the length of the first code; its text is discarded.
        ExpandCode(content, 0, operation, prefix, count, ops, flags, used);
        const std::wstring rest = used < content.size() ? content.substr(used) : std::wstring();
        return finish(ExpandFormat(rest, operation, prefix, count, ops, flags | kKeep).text);
    }
    if (c == L'\'') {
        const size_t close = format.find(L"%'", pos + 1);
        if (close == std::wstring::npos) {  // unclosed: the rest of the format is dropped
            consumed = format.size() - pos;
            return out;
        }
        consumed = close + 2 - pos;
        // The text between the quotes is copied without expansion: "%'a%b%'" gives "a%b".
        return finish(format.substr(pos + 1, close - pos - 1));
    }
    // Reached through a test or from inside a delayed code; ExpandFormat deals with "%%" itself.
    if (c == L'%') {
        consumed = 1;
        return finish(L"%");
    }
    const std::wstring word = format.substr(pos, 3);
    if (word == L"opr") {
        consumed = 3;
        return finish(operation);
    }
    if (word == L"tmp" || word == L"tsz") {
        consumed = 3;
        // The prefix alone is the signature here, so the types of a "temp" entry describe the
        // prefix codes.
        const int r = MatchRule(L"temp", 0, prefix);
        if (r < 0) return out;
        const KTE_CodeRule& temp = Rules().Table()[r];
        return finish(word == L"tmp" ? temp.only : temp.first);
    }
    if (word == L"err" || word == L"opn" || word == L"var" || word == L"len" || word == L"siz" || word == L"rec") {
        // The character after the word belongs to the code even when it is no digit, and then
        // operand 0 is meant.
        consumed = std::min<size_t>(4, format.size() - pos);
        const wchar_t digit = pos + 3 < format.size() ? format[pos + 3] : L'\0';
        const std::uint32_t d = (digit >= L'0' && digit <= L'9') ? digit - L'0' : 0;
        // An operand that does not exist gives empty text, which lets "%?opn1" test whether there
        // is one.
        if (d >= count) return out;
        if (word == L"err") {
            static const std::int32_t kTexts[] = {33300, 33284, 33302, 33303, 33317, 33318};
            KTE_RaiseErrorText(7, d < 6 ? kTexts[d] : 33300, std::wstring());
        }
        if (word == L"opn") {
            if (((m_take >> d) & 1) && ops[d].ctext.plain) {
                // Named once by a rule whose caller discards the operand: taken over.
                KTE_CText& source = const_cast<KTE_CText&>(ops[d].ctext);
                out.text = std::move(source.text);
                out.passThrough = std::move(source.passThrough);
                out.plain = true;
                // The operand's text has been moved away, so the bit is cleared to keep it from
                // being taken a second time.
                m_take &= ~(1u << d);
                return out;
            }
            return finish(ops[d].ctext.text);
        }
        if (word == L"var") {
            std::wstring text;
            for (wchar_t ch : ops[d].ctext.text)
                if (ch != L'$' && ch != L'.' && ch != L':') text += ch;
            // An operand text of "a.b$" gives "ab".
            return finish(text);
        }
        if (word == L"len" || word == L"siz") return finish(SizeText(d, count, ops, word == L"len"));
        const std::wstring& source = ops[d].ctext.PassThrough();
        // The text to go through again counts against the allowance as well.
        if (m_depth >= kMaxDepth || m_reexpansions >= kMaxReexpansions || !Spend(source.size())) return out;
        ++m_reexpansions;
        // A text without codes cannot lead to further expansion, so it needs no deeper nesting
        // level.
        if (ops[d].ctext.plain) return finish(Reexpanded(source));
        ++m_depth;
        KTE_CText again;
        try {
            // Dropping keep is what finally resolves the delayed codes that an inner rule passed
            // on.
            again = ExpandFormat(source, operation, prefix, count, ops, flags & ~kKeep);
        } catch (...) {
            // The object outlives the exception, and a depth left raised would shorten every later
            // expansion.
            --m_depth;
            throw;
        }
        --m_depth;
        return finish(std::move(again.text));
    }
    // Any other character after "%" stands for itself: "%x" gives "x".
    consumed = 1;
    return finish(std::wstring(1, c));
}
