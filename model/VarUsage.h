#pragma once
// Which names an expression uses and how: usage records collected from the parse tree, and
// the filters that find and list them.
#include <cstdint>
#include <set>
#include <string>

class BVCommand;
class BVFlowline;

// Usage kinds.
constexpr std::uint32_t kUsageVariable = 1;
constexpr std::uint32_t kUsageMacroVariable = 2;
constexpr std::uint32_t kUsagePort = 4;
constexpr std::uint32_t kUsageMacroCall = 8;
constexpr std::uint32_t kUsageFunctionCall = 16;
constexpr std::uint32_t kUsageComponent = 32;       // a component by its "%s(%d)" name
constexpr std::uint32_t kUsageComponentMacro = 64;  // "component::macro"

struct VarUsage {
    BVCommand* command = nullptr;
    std::uint32_t kind = 0;
    std::wstring name;  // as written; "macro.name" for kind 2, the port part for kind 4
    bool assigned = false;
};

struct VarUsageOrder {
    bool operator()(const VarUsage& a, const VarUsage& b) const;
};

// Ordered by the icon's id (0 without an icon), kind, name (code values), assigned.
class VarUsageSet : public std::set<VarUsage, VarUsageOrder> {};

struct UsageFilter {
    std::uint32_t kinds = 0;  // 0: derived from the name (2 with a macro part, else 1)
    bool wantAssigned = true;
    bool wantRead = true;
};

// The first record in set order of a kind in the filter, assigned or read as the filter
// wants, whose name equals name ignoring case; copied to found when given.
bool FindInUsageSet(const std::wstring& name, const UsageFilter& filter, const VarUsageSet& set, VarUsage* found);
// Adds to result the records that pass the filter and whose name matches the pattern
// (with wildcard: the "|"-separated wildcard list, else exact equality; case counts).
void FilterUsageSet(const std::wstring& pattern, const UsageFilter& filter, bool wildcard, const VarUsageSet& set,
                    VarUsageSet& result);
// Parses text and adds the names it uses; true when it does not parse.
bool ValidateExpression(const std::wstring& text, const std::wstring& grammar, BVFlowline* macro, bool assigned,
                        VarUsageSet& set);
