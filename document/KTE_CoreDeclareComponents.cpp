// Declarations of a core: the callable macros of the project's placed components.
#include "document/KTE_CoreDeclareComponents.h"

#include "components/host/BVComponent.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_ComponentMacros.h"
#include "engine/KTE_Core.h"
#include "model/CNames.h"
#include "platform/com/ComError.h"
#include "platform/text/Text.h"

namespace {

// The analogue-input control samples through the host, not through a macro call.
const wchar_t* const kAdcClassId = L"{6AF35A21-ED97-44F7-8910-A1F601059C72}";

// A null component and one without an interface end in the same E_POINTER error. Callers use the
// result untested, so they rely on that call not returning.
std::unique_ptr<KTE_ComponentMacros> RequireInterface(BVComponent* component) {
    std::unique_ptr<KTE_ComponentMacros> control = component ? component->QueryComponentInterface() : nullptr;
    if (!control) plat::ComIssueError(E_POINTER);
    return control;
}

// An entry named name with parameters p0, p1 ... of the given types and a "Return" local.
KTE_MacroEntry MakeComponentEntry(const std::wstring& name, const std::vector<int>& paramTypes, int returnType) {
    KTE_MacroEntry entry;
    entry.name = name;
    // Two types give p0 and p1, in the order of the call's arguments; the component's own
    // parameter names are not kept.
    for (size_t i = 0; i < paramTypes.size(); ++i)
        entry.parameters.AddPortVariable(KTE_TABLE_PARAMS, plat::Format(L"p%d", static_cast<int>(i)), paramTypes[i]);
    entry.locals.AddPortVariable(KTE_TABLE_LOCALS, L"Return", returnType);
    return entry;
}

}  // namespace

void DeclareComponents(KTE_Core& core, CBrevantoDoc* document) {
    if (!document) return;
    // An error from one component ends the loop, and the entries appended before it stay in the
    // core.
    for (int i = 0; i < document->GetComponentCount(); ++i) DeclareComponent(core, document->GetComponent(i));
}

void DeclareComponent(KTE_Core& core, BVComponent* component) {
    // This comes first because it also rejects a null component, which is used directly further
    // down.
    const std::unique_ptr<KTE_ComponentMacros> control = RequireInterface(component);
    const std::vector<std::wstring> macros = control->MacroNames();
    for (size_t i = 0; i < macros.size(); ++i) {
        if (!control->MacroIsPrivate(static_cast<int>(i))) DeclareComponentMacro(core, component, static_cast<int>(i));
    }
    std::vector<Function> functions;
    component->GetCustomFunctions(functions);
    for (const Function& f : functions) {
        if (!f.GetFlag(2)) DeclareCustomFunction(core, component, f);
    }
}

void DeclareComponentMacro(KTE_Core& core, BVComponent* component, int macroIndex) {
    const std::unique_ptr<KTE_ComponentMacros> control = RequireInterface(component);
    const std::vector<std::wstring> macros = control->MacroNames();
    // An index outside the macro list declares nothing and raises no error.
    if (macroIndex < 0 || static_cast<size_t>(macroIndex) >= macros.size()) return;
    const KTE_Signature sig = KTE_SplitSignature(macros[static_cast<size_t>(macroIndex)]);
    // Both the class and the name must match, so the control's other macros are still declared.
    if (plat::EqualsNoCase(control->GetClassId(), kAdcClassId) && plat::EqualsNoCase(sig.name, L"SampleADC")) return;
    std::vector<int> types;
    // Each parameter is itself a signature text, of which only the type is used.
    for (const std::wstring& p : control->MacroParameters(macroIndex))
        types.push_back(ParseVarTypeName(KTE_SplitSignature(p).type));
    core.GetComponents().Append(
        MakeComponentEntry(component->FormatName(0) + L"." + sig.name, types, ParseVarTypeName(sig.type)));
}

void DeclareCustomFunction(KTE_Core& core, BVComponent* component, const Function& function) {
    // No interface is needed here, so a null component is passed over quietly instead of raising
    // an error as in DeclareComponentMacro.
    if (!component) return;
    std::vector<int> types;
    for (int i = 0; i < function.GetParameterCount(); ++i)
        types.push_back(ParseVarTypeName(function.GetParameterType(i)));
    // Custom functions go into the same table and the same "component.function" form as the
    // macros, so a call finds either kind by one name.
    core.GetComponents().Append(MakeComponentEntry(component->FormatName(0) + L"." + function.GetName(), types,
                                                   ParseVarTypeName(function.GetReturnType())));
}

bool ResolveComponentMacroName(CBrevantoDoc* document, const std::wstring& component, const std::wstring& macro,
                               std::wstring& qualified) {
    // Set before any search, so the caller has the name as written even when the result is false.
    qualified = component + L"." + macro;
    if (!document) return false;
    for (int i = 0; i < document->GetComponentCount(); ++i) {
        BVComponent* c = document->GetComponent(i);
        // The component's name must match in case too, unlike the macro's name below.
        if (!c || c->FormatName(0) != component) continue;
        const std::unique_ptr<KTE_ComponentMacros> control = c->QueryComponentInterface();
        if (!control) return false;
        // Only interface macros are searched: a custom function gives false, while a private macro
        // is found although DeclareComponent leaves it out.
        for (const std::wstring& text : control->MacroNames()) {
            const KTE_Signature sig = KTE_SplitSignature(text);
            if (plat::EqualsNoCase(sig.name, macro) || plat::EqualsNoCase(sig.display, macro)) {
                // The signature's own spelling replaces the caller's, so that "A.get" or a display
                // name leads to the entry declared as "A.Get".
                qualified = component + L"." + sig.name;
                return true;
            }
        }
        // The first component with the name decides; a later one of the same name is not searched.
        return false;
    }
    return false;
}
