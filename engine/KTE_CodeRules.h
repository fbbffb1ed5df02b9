#pragma once
// Code-generator rules: a table read from an XML rule file that turns each operation
// of an expression into C text by matching operand types and flags and expanding a
// format string.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/KTE_CText.h"
#include "engine/KTE_Operand.h"

class XMLTag;

struct KTE_CodeRule {
    std::wstring name;
    std::uint32_t count = 0;
    std::wstring types;
    std::uint32_t dontCare = 0xFFFFFFFFu;  // one byte per position; set bit = flag not tested
    std::uint32_t required = 0;
    std::wstring only, first, mid, last;
    std::uint32_t flags = 0;
    std::int32_t group = 0;
};

// One rule table with the source it was loaded from. A project owns one for its chip's
// rule file; translations made without a project use the default set.
class KTE_RuleSet {
public:
    // The rule-file name of the target chip; nullopt when there is no chip.
    void SetRuleFileName(std::optional<std::wstring> name) { m_chipFile = std::move(name); }
    // Folder the rule files are read from; the program's "QVD" folder unless set.
    void SetRuleFolder(const std::wstring& folder) { m_folder = folder; }
    // Gives the C name of a declared string variable's size constant.
    void SetSizeNameProvider(std::function<std::wstring(const std::wstring&)> provider) {
        m_sizeName = std::move(provider);
    }
    const std::function<std::wstring(const std::wstring&)>& SizeNameProvider() const { return m_sizeName; }
    // The table (terminating entry included), empty before the first load.
    const std::vector<KTE_CodeRule>& Table() const { return m_table; }
    // The positions, in table order, of the rules named name that a match looks at (those
    // before the first nameless entry); null when there are none.
    const std::vector<int>* RulesNamed(const std::wstring& name) const;
    // Which source the table came from ("" none, a file path, or "builtin").
    const std::wstring& LoadedSource() const { return m_source; }
    // Faulty rules found by the last load, one line each.
    const std::vector<std::wstring>& LoadErrors() const { return m_errors; }
    void FreeTable();
    // Loads the chip's rule file, else "reformer.xml", else the built-in rules; a set
    // already loaded is kept while the chip's file name stays the same.
    bool Load();

    // The set of translations without a project.
    static KTE_RuleSet& Default();

private:
    void IndexTable();

    std::vector<KTE_CodeRule> m_table;
    std::unordered_map<std::wstring, std::vector<int>> m_named;  // of m_table
    bool m_loaded = false;
    std::optional<std::wstring> m_chipFile;  // nullopt: no current chip
    std::wstring m_remembered;
    std::wstring m_folder;
    std::wstring m_source;
    std::vector<std::wstring> m_errors;
    std::function<std::wstring(const std::wstring&)> m_sizeName;
};

// The operations the compiler uses to reach the rule table. The compiler owns one of
// these and keeps the macro name and the parent-operation text up to date.
class KTE_CodeRules {
public:
    static constexpr std::uint32_t kKeep = 1;
    static constexpr std::uint32_t kHide = 2;
    static constexpr std::uint32_t kFinal = 4;
    static constexpr std::uint32_t kForce = 16;
    static constexpr std::uint32_t kBuiltinRulesId = 33463;

    // The default set's settings and table (see KTE_RuleSet).
    static void SetRuleFileName(std::optional<std::wstring> name) { KTE_RuleSet::Default().SetRuleFileName(name); }
    static void SetRuleFolder(const std::wstring& folder) { KTE_RuleSet::Default().SetRuleFolder(folder); }
    static void SetSizeNameProvider(std::function<std::wstring(const std::wstring&)> provider) {
        KTE_RuleSet::Default().SetSizeNameProvider(std::move(provider));
    }
    static const std::vector<KTE_CodeRule>& Table() { return KTE_RuleSet::Default().Table(); }
    static const std::wstring& LoadedSource() { return KTE_RuleSet::Default().LoadedSource(); }
    static const std::vector<std::wstring>& LoadErrors() { return KTE_RuleSet::Default().LoadErrors(); }
    static void FreeTable() { KTE_RuleSet::Default().FreeTable(); }

    // The set the operations below read; the default set unless one is given.
    void UseRuleSet(KTE_RuleSet* set) { m_set = set; }
    KTE_RuleSet& Rules() const { return m_set ? *m_set : KTE_RuleSet::Default(); }
    // Loads the set in use (see KTE_RuleSet::Load).
    bool LoadReformerRules() { return Rules().Load(); }
    static std::wstring OperandCode(std::uint32_t type, std::uint32_t dims, std::uint32_t flags);
    static std::wstring OperandCode(const KTE_Operand& op);
    static std::wstring PlaceholderCodes(std::uint32_t count);
    int MatchRule(const std::wstring& name, std::uint32_t count, const std::wstring& signature) const;
    int MatchRuleWithPrefix(const std::wstring& name, const std::wstring& prefix, std::uint32_t count,
                            const KTE_Operand* ops) const;
    int MatchRuleWithResult(const std::wstring& name, const KTE_Operand& result, std::uint32_t count,
                            const KTE_Operand* ops) const;
    KTE_CText ApplyRule(int rule, const std::wstring& prefix, std::uint32_t count, const KTE_Operand* ops) const;
    KTE_CText ReformOperation(const std::wstring& name, const std::wstring& prefix, std::uint32_t count,
                              const KTE_Operand* ops) const;
    void CastOperands(const std::wstring& operation, const std::wstring& prefix, std::uint32_t count,
                      KTE_Operand* ops) const;
    KTE_CText ExpandFormat(const std::wstring& format, const std::wstring& operation, const std::wstring& prefix,
                           std::uint32_t count, const KTE_Operand* ops, std::uint32_t flags) const;
    KTE_CText ExpandCode(const std::wstring& format, size_t pos, const std::wstring& operation,
                         const std::wstring& prefix, std::uint32_t count, const KTE_Operand* ops, std::uint32_t flags,
                         size_t& consumed) const;

    std::wstring macroName;  // macro whose code is being translated
    bool hasMacro = false;
    std::wstring parentOperation;  // operation enclosing the one being translated
    size_t sourceLength = 0;       // of the statement being translated: bounds the text it gives
    // While set, a rule that names an operand's text once takes that text over instead of
    // copying it (for callers that discard the operands afterwards).
    bool consumeOperands = false;

    // Fills a rule table from a rule document; false (with errors) when a rule is faulty.
    static bool ParseRules(const XMLTag* root, std::vector<KTE_CodeRule>& table, std::vector<std::wstring>& errors);

private:
    KTE_RuleSet* m_set = nullptr;      // not owned
    mutable int m_depth = 0;           // nesting of re-expansions, bounded against self-referring rules
    mutable std::uint32_t m_take = 0;  // operands whose text the rule being applied takes over
    mutable int m_reexpansions = 0;    // of the outermost expansion running, bounded too
    mutable int m_formatNesting = 0;
    mutable size_t m_expandedChars = 0;  // produced by the outermost expansion, bounded too
    bool Spend(size_t count) const;
    std::wstring Reexpanded(const std::wstring& source) const;
    std::wstring SizeText(std::uint32_t d, std::uint32_t count, const KTE_Operand* ops, bool minusOne) const;
};
