// Declarations of a core: the program's globals and its macros.
#include <algorithm>

#include "engine/KTE_Core.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CNames.h"
#include "model/PortVariable.h"
#include "model/VarManager.h"
#include "model/Variable.h"

namespace {

constexpr int kMaxParams = 12;
constexpr int kMaxLocals = 32;

}  // namespace

KTE_Var* KTE_Core::AddVariable(KTE_VarTable& table, std::uint32_t tableBits, const std::wstring& macroName,
                               Variable* variable) {
    if (!variable) return nullptr;
    const std::wstring name = QualifyVarName(variable->GetName(true), macroName);
    std::unique_ptr<KTE_Var> var = CreatePortVariable(tableBits, name, variable->GetType(), m_project);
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

void KTE_Core::DeclareMacros(BVProject* document) {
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
