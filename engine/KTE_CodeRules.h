#pragma once
// Code-generator rules: a table read from an XML rule file that turns each operation
// of an expression into C text by matching operand types and flags and expanding a
// format string.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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

// The operations the compiler uses to reach the rule table. The compiler owns one of
// these and keeps the macro name and the parent-operation text up to date.
class KTE_CodeRules {
public:
    static constexpr std::uint32_t kKeep = 1;
    static constexpr std::uint32_t kHide = 2;
    static constexpr std::uint32_t kFinal = 4;
    static constexpr std::uint32_t kForce = 16;
    static constexpr std::uint32_t kBuiltinRulesId = 33463;

    // The rule-file name of the current target chip; nullopt when there is no chip.
    static void SetRuleFileName(std::optional<std::wstring> name);
    // Folder the rule files are read from; the program's "QVD" folder unless set.
    static void SetRuleFolder(const std::wstring& folder);
    // Gives the C name of a declared string variable's size constant.
    static void SetSizeNameProvider(std::function<std::wstring(const std::wstring&)> provider);
    // The global table (terminating entry included), empty before the first load.
    static const std::vector<KTE_CodeRule>& Table();
    // Which source the current table came from ("" none, a file path, or "builtin").
    static const std::wstring& LoadedSource();
    // Faulty rules found by the last load, one line each.
    static const std::vector<std::wstring>& LoadErrors();
    static void FreeTable();

    bool LoadReformerRules();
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
                         const std::wstring& prefix, std::uint32_t count, const KTE_Operand* ops,
                         std::uint32_t flags, size_t& consumed) const;

    std::wstring macroName;        // macro whose code is being translated
    bool hasMacro = false;
    std::wstring parentOperation;  // operation enclosing the one being translated

    // Fills a rule table from a rule document; false (with errors) when a rule is faulty.
    static bool ParseRules(const XMLTag* root, std::vector<KTE_CodeRule>& table,
                           std::vector<std::wstring>& errors);

private:
    mutable int m_depth = 0;  // nesting of re-expansions, bounded against self-referring rules
    mutable int m_reexpansions = 0;  // of the outermost expansion running, bounded too
    mutable int m_formatNesting = 0;
    mutable size_t m_expandedChars = 0;  // produced by the outermost expansion, bounded too
    bool Spend(size_t count) const;
    std::wstring SizeText(std::uint32_t d, std::uint32_t count, const KTE_Operand* ops, bool minusOne) const;
};
