// Declarations of a core: the program's globals, its macros and the callable macros of
// its placed components.
#include <algorithm>

#include "app/CBrevantoApp.h"
#include "components/host/BVComponent.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_ComponentMacros.h"
#include "engine/KTE_Core.h"
#include "model/BVFlowline.h"
#include "model/CNames.h"
#include "model/PortVariable.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/com/ComError.h"
#include "platform/text/Text.h"

namespace {

constexpr int kMaxParams = 12;
constexpr int kMaxLocals = 32;
// The analogue-input control samples through the host, not through a macro call.
const wchar_t* const kAdcClassId = L"{6AF35A21-ED97-44F7-8910-A1F601059C72}";

// The three "|"-separated fields of a signature text (missing fields are empty).
struct Signature {
    std::wstring display, name, type;
};

Signature SplitSignature(const std::wstring& text) {
    Signature s;
    std::wstring* fields[3] = {&s.display, &s.name, &s.type};
    size_t field = 0;
    for (wchar_t c : text) {
        if (c == L'|') {
            if (++field >= 3) break;
            continue;
        }
        *fields[field] += c;
    }
    return s;
}

std::unique_ptr<KTE_ComponentMacros> RequireInterface(BVComponent* component) {
    std::unique_ptr<KTE_ComponentMacros> control = component ? component->QueryComponentInterface() : nullptr;
    if (!control) plat::ComIssueError(E_POINTER);
    return control;
}

// An entry named name with parameters p0, p1 ... of the given types and a "Return" local.
KTE_MacroEntry MakeComponentEntry(const std::wstring& name, const std::vector<int>& paramTypes, int returnType) {
    KTE_MacroEntry entry;
    entry.name = name;
    for (size_t i = 0; i < paramTypes.size(); ++i)
        entry.parameters.AddPortVariable(KTE_TABLE_PARAMS, plat::Format(L"p%d", static_cast<int>(i)), paramTypes[i]);
    entry.locals.AddPortVariable(KTE_TABLE_LOCALS, L"Return", returnType);
    return entry;
}

}  // namespace

KTE_Var* KTE_Core::AddVariable(KTE_VarTable& table, std::uint32_t tableBits, const std::wstring& macroName,
                               Variable* variable) {
    if (!variable) return nullptr;
    const std::wstring name = QualifyVarName(variable->GetName(true), macroName);
    std::unique_ptr<KTE_Var> var = CreatePortVariable(tableBits, name, variable->GetType());
    if (!var) return nullptr;
    const std::int32_t id = static_cast<std::int32_t>(tableBits | table.GetSize());
    var->SetId(id);

    if (variable->UsesValueText()) {
        // A definition: the text stands in for the name wherever it is used.
        const std::wstring varName = var->GetName();
        var->InitString(id, variable->GetValueText(false));
        var->SetName(varName);
        var->SetFlags(KTE_FLAG_DEFINITION);
    } else {
        std::uint32_t flags = 0;
        if (variable->IsConstant()) flags |= KTE_FLAG_CONSTANT;
        if (variable->IsChipVariable()) flags |= KTE_FLAG_PORT | KTE_FLAG_HAS_VALUE;
        if (tableBits == KTE_TABLE_PARAMS) flags |= KTE_FLAG_HAS_VALUE;
        if (variable->IsInitialised()) {
            const VarValue value = variable->GetInitialValue();
            const std::int64_t integer = value.integer;  // sign-extended
            switch (variable->GetType()) {
                case VAR_BYTE:
                case VAR_BOOL:
                case VAR_UINT16:
                case VAR_UINT32:
                    var->SetValue(0, KTE_Value(static_cast<std::uint64_t>(integer)));
                    break;
                case VAR_INT:
                case VAR_LONG:
                    var->SetValue(0, KTE_Value(integer));
                    break;
                case VAR_STRING:
                    var->SetStringChars(value.text);
                    break;
                case VAR_FLOAT:
                    var->SetValue(0, KTE_Value(static_cast<float>(value.real)));
                    break;
                default:
                    break;
            }
            flags |= KTE_FLAG_HAS_VALUE;
        }
        var->SetFlags(flags);
    }
    KTE_Var* added = var.get();
    table.Append(std::move(var));
    return added;
}

void KTE_Core::DeclareVariables(VarManager& variables) {
    for (size_t i = 0; i < variables.GetCount(); ++i) {
        Variable* v = variables.GetAt(i);
        if (v && !v->IsLocal()) AddVariable(m_globals, KTE_TABLE_GLOBALS, std::wstring(), v);
    }
}

void KTE_Core::DeclareMacros(CBrevantoDoc* document) {
    if (!document) return;
    for (int i = 0; i < document->GetMacroCount(); ++i) DeclareMacro(document->GetMacro(i));
}

void KTE_Core::DeclareMacro(BVFlowline* macro) {
    if (!macro) return;
    KTE_MacroEntry entry;
    entry.name = macro->GetName();
    entry.macro = macro;
    // Slot counts beyond the macro's slots are not trusted.
    const int params = std::min(macro->GetParamCount(), kMaxParams);
    for (int i = 0; i < params; ++i) AddVariable(entry.parameters, KTE_TABLE_PARAMS, entry.name, macro->GetParam(i));
    const int locals = std::min(macro->GetLocalCount(), kMaxLocals);
    for (int i = 0; i < locals; ++i) AddVariable(entry.locals, KTE_TABLE_LOCALS, entry.name, macro->GetLocal(i));
    Variable* result = macro->GetReturnValue();
    if (result && result->GetType() != VAR_NONE) AddVariable(entry.locals, KTE_TABLE_LOCALS, entry.name, result);
    m_macros.Append(entry);
}

void KTE_Core::DeclareComponents(CBrevantoDoc* document) {
    if (!document) return;
    for (int i = 0; i < document->GetComponentCount(); ++i) DeclareComponent(document->GetComponent(i));
}

void KTE_Core::DeclareComponent(BVComponent* component) {
    const std::unique_ptr<KTE_ComponentMacros> control = RequireInterface(component);
    const std::vector<std::wstring> macros = control->MacroNames();
    for (size_t i = 0; i < macros.size(); ++i) {
        if (!control->MacroIsPrivate(static_cast<int>(i))) DeclareComponentMacro(component, static_cast<int>(i));
    }
    std::vector<Function> functions;
    component->GetCustomFunctions(functions);
    for (const Function& f : functions) {
        if (!f.GetFlag(2)) DeclareCustomFunction(component, f);
    }
}

void KTE_Core::DeclareComponentMacro(BVComponent* component, int macroIndex) {
    const std::unique_ptr<KTE_ComponentMacros> control = RequireInterface(component);
    const std::vector<std::wstring> macros = control->MacroNames();
    if (macroIndex < 0 || static_cast<size_t>(macroIndex) >= macros.size()) return;
    const Signature sig = SplitSignature(macros[static_cast<size_t>(macroIndex)]);
    if (plat::EqualsNoCase(control->GetClassId(), kAdcClassId) && plat::EqualsNoCase(sig.name, L"SampleADC")) return;
    std::vector<int> types;
    for (const std::wstring& p : control->MacroParameters(macroIndex))
        types.push_back(ParseVarTypeName(SplitSignature(p).type));
    m_components.Append(
        MakeComponentEntry(component->FormatName(0) + L"." + sig.name, types, ParseVarTypeName(sig.type)));
}

void KTE_Core::DeclareCustomFunction(BVComponent* component, const Function& function) {
    if (!component) return;
    std::vector<int> types;
    for (int i = 0; i < function.GetParameterCount(); ++i)
        types.push_back(ParseVarTypeName(function.GetParameterType(i)));
    m_components.Append(MakeComponentEntry(component->FormatName(0) + L"." + function.GetName(), types,
                                           ParseVarTypeName(function.GetReturnType())));
}

bool ResolveComponentMacroName(CBrevantoDoc* document, const std::wstring& component, const std::wstring& macro,
                               std::wstring& qualified) {
    qualified = component + L"." + macro;
    if (!document) return false;
    for (int i = 0; i < document->GetComponentCount(); ++i) {
        BVComponent* c = document->GetComponent(i);
        if (!c || c->FormatName(0) != component) continue;
        const std::unique_ptr<KTE_ComponentMacros> control = c->QueryComponentInterface();
        if (!control) return false;
        for (const std::wstring& text : control->MacroNames()) {
            const Signature sig = SplitSignature(text);
            if (plat::EqualsNoCase(sig.name, macro) || plat::EqualsNoCase(sig.display, macro)) {
                qualified = component + L"." + sig.name;
                return true;
            }
        }
        return false;
    }
    return false;
}

bool ResolveComponentMacroName(const std::wstring& component, const std::wstring& macro, std::wstring& qualified) {
    return ResolveComponentMacroName(CBrevantoApp::GetDocument(), component, macro, qualified);
}
