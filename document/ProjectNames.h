#pragma once
// The names a project takes from its file (macros, their parameters and locals, variables and
// constants, the placed components' classes, the macros icons call) checked as the dialogs
// check a name: each stands in the generated C as it is, so one that is no identifier is
// refused before the project is used or its C is written.
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BVComponent;
class BVFlowline;
class VarManager;

struct BadProjectName {
    std::wstring what;  // "macro", "variable", ...
    std::wstring name;
    // The sentence a refused load or C generation shows.
    std::wstring Message(const std::wstring& refused) const;
};

std::optional<BadProjectName> FindBadMacroName(BVFlowline& macro);
std::optional<BadProjectName> FindBadVariableName(const VarManager& variables);
std::optional<BadProjectName> FindBadComponentName(const BVComponent& component);
// Every macro, then the variables, then the components.
std::optional<BadProjectName> FindBadProjectName(const std::vector<std::unique_ptr<BVFlowline>>& macros,
                                                 const VarManager& globals,
                                                 const std::vector<const BVComponent*>& components);
