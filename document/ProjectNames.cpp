#include "document/ProjectNames.h"

#include "components/host/BVComponent.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVInterruptCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVTreeWalk.h"
#include "model/CNames.h"
#include "model/VarManager.h"
#include "model/Variable.h"

namespace {

// Component classes are named by their plug-ins, not by a dialog: longer names are theirs.
constexpr size_t kMaxComponentClassName = 64;

std::optional<BadProjectName> Bad(const wchar_t* what, const std::wstring& name) {
    return BadProjectName{what, name};
}

// A member's own name and, for a macro's member, its macro's name; a chip register is "$"
// and a name.
std::optional<BadProjectName> CheckMember(const Variable& v, const wchar_t* what) {
    const std::wstring name = v.GetName(false);
    if (v.IsChipVariable()) {
        if (!IsProgramName(std::wstring_view(name).substr(1))) return Bad(what, name);
        return std::nullopt;
    }
    if (!IsProgramName(name)) return Bad(what, name);
    if (v.IsLocal() && !IsProgramName(v.GetMacro())) return Bad(L"macro", v.GetMacro());
    return std::nullopt;
}

}  // namespace

std::wstring BadProjectName::Message(const std::wstring& refused) const {
    return refused + L" The " + what + L" name \"" + PrintableName(name) +
           L"\" is not a name the program takes: a letter or \"_\", then letters, digits and \"_\", at most " +
           std::to_wstring(kMaxProgramName) + L" characters.";
}

std::optional<BadProjectName> FindBadMacroName(BVFlowline& macro) {
    if (!IsProgramName(macro.GetName())) return Bad(L"macro", macro.GetName());
    for (int i = 0; i < macro.GetParamCount(); ++i)
        if (auto bad = CheckMember(*macro.GetParam(i), L"parameter")) return bad;
    for (int i = 0; i < macro.GetLocalCount(); ++i)
        if (auto bad = CheckMember(*macro.GetLocal(i), L"local variable")) return bad;
    for (BVCommand* icon = macro.GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll)) {
        if (icon->GetKind() == kKindInterrupt) {
            // The handler's name is put into the chip's handler code.
            const std::wstring& handler = static_cast<BVInterruptCmd*>(icon)->GetSettings().handlerMacro;
            if (!handler.empty() && !IsProgramName(handler)) return Bad(L"interrupt macro", handler);
        } else if (icon->GetKind() == kKindMacroCall || icon->GetKind() == kKindComponentMacroCall) {
            const std::wstring& called = static_cast<BVMacroCallCmd*>(icon)->GetMacroName();
            if (!called.empty() && !IsProgramName(called)) return Bad(L"called macro", called);
        }
    }
    return std::nullopt;
}

std::optional<BadProjectName> FindBadVariableName(const VarManager& variables) {
    for (size_t i = 0; i < variables.GetCount(); ++i) {
        const Variable& v = *variables.GetAt(i);
        if (auto bad = CheckMember(v, v.IsConstant() ? L"constant" : L"variable")) return bad;
    }
    return std::nullopt;
}

std::optional<BadProjectName> FindBadComponentName(const BVComponent& component) {
    // The class name stands between "QVD_" and the instance number: it may be empty or begin
    // with a digit, but holds nothing else than letters, digits and "_".
    const std::wstring& name = component.GetClassName();
    if (!IsProgramName(L"_" + name, kMaxComponentClassName + 1)) return Bad(L"component", name);
    return std::nullopt;
}

std::optional<BadProjectName> FindBadProjectName(const std::vector<std::unique_ptr<BVFlowline>>& macros,
                                                 const VarManager& globals,
                                                 const std::vector<const BVComponent*>& components) {
    for (const auto& macro : macros)
        if (auto bad = FindBadMacroName(*macro)) return bad;
    if (auto bad = FindBadVariableName(globals)) return bad;
    for (const BVComponent* component : components)
        if (auto bad = FindBadComponentName(*component)) return bad;
    return std::nullopt;
}
