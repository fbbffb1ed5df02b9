/*
 * Carries each create, edit or delete request for named data from a dialog to the stored records.
 * An operation fills a dialog data struct, runs it through the installed VariableDialogs, and on
 * OK writes the answer to the document's VarManager for globals or to the macro's own record
 * arrays for locals and parameters. Renames go through the document before the new type, value and
 * description are stored. Deletions first ask the document whether the name is used and refuse
 * with a message if it is. Edits of constants end by evaluating initial values again, since these
 * may be built on the constant.
 */
#include "explorer/VariableMaintenance.h"

#include "document/CBrevantoDoc.h"
#include "engine/KTE_Var.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/PortVariable.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

namespace {

// Held without ownership: nothing here deletes it, so whoever installs the object must keep it
// alive or install null before destroying it.
VariableDialogs* g_dialogs = nullptr;

void Say(std::uint32_t text, const std::vector<std::wstring>& values = {}) {
    ShowMessageBox(FormatMessageText(LoadNumberedText(text), values), MB_OK);
}

bool AskYes(const std::wstring& text) {
    return ShowMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Drops both the macro qualifier and the size suffix, so names can be compared however much of
// either they carry.
std::wstring BareName(const std::wstring& name) {
    std::wstring macro, bare, size;
    SplitVarName(name, macro, bare, size);
    return bare;
}

// The name part of a declaration ("total[4]" gives "total").
std::wstring DeclaredName(const std::wstring& name) {
    // The engine's parser has the first say on what the name is. Text it does not accept as a
    // declaration still gets a usable name by cutting off the index.
    KTE_Var parsed;
    if (MakeEngineValue(parsed, 0, name, VAR_NONE, false)) return parsed.GetName();
    return StripArrayIndex(name);
}

// A refusal when something uses the name: true after the message.
bool RefusedAsUsed(CBrevantoDoc& document, const std::wstring& qualified) {
    // The document may report a use without giving an icon. Text 165 needs the icon's description,
    // so that case gets the general text 33590 instead.
    BVFlowline* macro = nullptr;
    BVCommand* icon = nullptr;
    if (!document.FindVariable(qualified, &macro, &icon)) return false;
    if (icon)
        Say(165, {macro ? macro->GetName() : L"UNKNOWN", icon->GetDescription()});
    else
        Say(33590);
    return true;
}

// The silent counterpart of RefusedAsUsed, for the bulk deletions that pass over used names
// without a message for each.
bool InUse(CBrevantoDoc& document, const std::wstring& qualified) {
    return document.FindVariable(qualified, nullptr, nullptr);
}

// The size suffix of a name parsed for the type; false after text 166 when it does not parse.
bool ParseSize(const std::wstring& name, int type, std::wstring& bare, int& size) {
    // A name without an index, such as "total", succeeds at once with size 0 and is not parsed.
    // With an index, both outputs are replaced by what the parser found, and the size is that of
    // the first dimension.
    bare = StripArrayIndex(name);
    size = 0;
    if (!HasArrayIndex(name)) return true;
    KTE_Var parsed;
    if (!MakeValueFromText(parsed, 0, name, type, false)) {
        Say(166, {L"32"});
        return false;
    }
    bare = parsed.GetName();
    size = static_cast<int>(parsed.GetDimSize(0));
    return true;
}

// Evaluates again the initial values of the locals and the return value after a constant has
// changed. Records without an initial value are passed over, as they have nothing to evaluate.
void RefreshLocalValues(BVFlowline& macro) {
    for (int i = 0; i < macro.GetLocalCount(); ++i)
        if (macro.GetLocal(i)->IsInitialised()) RefreshInitialValue(&macro, macro.GetLocal(i));
    if (macro.GetReturnValue()->IsInitialised()) RefreshInitialValue(&macro, macro.GetReturnValue());
}

// Texts 384 and 387 for a name that a local or parameter of the macro already has.
bool RefusedAsTaken(BVFlowline& macro, const std::wstring& name) {
    // Locals and parameters share one set of names within a macro, so both arrays are searched
    // whichever kind is being added. The message is already shown when this answers true, and
    // callers just return.
    if (FindLocalIndex(macro, name) >= 0) {
        Say(384, {name});
        return true;
    }
    if (FindParameterIndex(macro, name) >= 0) {
        Say(387, {name});
        return true;
    }
    return false;
}

// The return value's record carries the name "Return", set in EditReturnValue, so no local or
// parameter may take it in any mix of upper and lower case.
bool RefusedAsReturn(const std::wstring& bare) {
    if (!plat::EqualsNoCase(bare, L"Return")) return false;
    Say(385, {L"Return"});
    return true;
}

}  // namespace

void SetVariableDialogs(VariableDialogs* dialogs) {
    g_dialogs = dialogs;
}

VariableDialogs* GetVariableDialogs() {
    return g_dialogs;
}

static bool RunVariable(CBrevantoDoc& document, BVFlowline* macro, VariableDialogData& data) {
    return g_dialogs && g_dialogs->RunVariableDialog(document, macro, data);
}

static bool RunConstant(CBrevantoDoc& document, BVFlowline* macro, ConstantDialogData& data) {
    return g_dialogs && g_dialogs->RunConstantDialog(document, macro, data);
}

// --- Records

int FindVariableIndex(Variable* records, int count, const std::wstring& name) {
    // The sought name is reduced once before the loop, so a qualified or sized name still finds
    // its record. The first match wins, and a count of zero gives -1 without touching the records
    // pointer.
    const std::wstring bare = BareName(name);
    for (int i = 0; i < count; ++i)
        if (plat::EqualsNoCase(records[i].GetName(false), bare)) return i;
    return -1;
}

// Record 0 is passed as the start of an array, which relies on the macro keeping its parameters
// next to each other in memory.
int FindParameterIndex(BVFlowline& macro, const std::wstring& name) {
    return FindVariableIndex(macro.GetParam(0), macro.GetParamCount(), name);
}

int FindLocalIndex(BVFlowline& macro, const std::wstring& name) {
    return FindVariableIndex(macro.GetLocal(0), macro.GetLocalCount(), name);
}

// With four records and index 1, record 2 is copied to 1 and 3 to 2, and the count becomes 3. The
// old last record keeps its contents beyond the count, so whoever reuses that slot must overwrite
// them. An index out of range changes nothing.
void RemoveVariableAt(Variable* records, int& count, int index) {
    if (index < 0 || index >= count) return;
    for (int i = index; i + 1 < count; ++i) records[i].CopyFrom(records[i + 1]);
    --count;
}

// --- Globals

static void ApplyGlobalValue(VarManager& set, const std::wstring& name, const VariableDialogData& data) {
    // An empty value text means no initial value, so a value from before the edit is cleared
    // rather than kept.
    if (!data.valueText.empty())
        set.SetInitialValue(name, data.value, data.valueText);
    else
        set.ClearValue(name);
    set.SetDescription(name, data.description);
}

std::wstring NewGlobalVariable(CBrevantoDoc& document) {
    VariableDialogData data;
    data.kind = 0;
    if (!RunVariable(document, nullptr, data)) return {};
    VarManager& set = document.GetVarManager();
    // The name goes in with its size suffix, so an array is declared in this one call. The value
    // and description are then set under the name without the index.
    set.AddVariable(data.name, data.type, L"");
    const std::wstring key = StripArrayIndex(data.name);
    ApplyGlobalValue(set, key, data);
    return data.name;
}

std::wstring NewGlobalConstant(CBrevantoDoc& document) {
    ConstantDialogData data;
    if (!RunConstant(document, nullptr, data)) return {};
    VarManager& set = document.GetVarManager();
    set.AddVariable(data.name, data.type, L"");
    set.SetConstantValue(data.name, data.value, data.valueText);
    set.SetDescription(data.name, data.description);
    return data.name;
}

// Returns false on cancel. The dialog is opened by name, without a record, and its answer may
// change the name, type and size together.
bool EditGlobalVariable(CBrevantoDoc& document, const std::wstring& name) {
    VariableDialogData data;
    data.name = name;
    data.kind = 0;
    if (!RunVariable(document, nullptr, data)) return false;
    VarManager& set = document.GetVarManager();
    // Renaming comes first because the later calls look the variable up under its new name.
    document.RenameVariable(name, data.name, data.type);
    std::wstring bare;
    int size = 0;
    if (!ParseSize(data.name, data.type, bare, size)) return false;
    // Only a new size is set: setting one drops the watch marks it cannot keep.
    if (const Variable* v = set.FindVariable(bare); !v || v->GetArraySize() != size)
        set.SetArraySize(bare, static_cast<WORD>(size));
    ApplyGlobalValue(set, bare, data);
    return true;
}

bool EditGlobalConstant(CBrevantoDoc& document, const std::wstring& name) {
    VarManager& set = document.GetVarManager();
    ConstantDialogData data;
    // The constant dialog has no record to open on, so the present text, description and type are
    // read from the set beforehand.
    data.name = name;
    data.valueText = set.GetValueTextOf(name, false);
    data.description = set.GetDescription(name);
    data.type = set.GetVarType(name);
    if (!RunConstant(document, nullptr, data)) return false;
    document.RenameVariable(name, data.name, data.type);
    set.SetConstantValue(data.name, data.value, data.valueText);
    set.SetDescription(data.name, data.description);
    // The new constant value must be stored before this loop, because initial values that refer to
    // the constant are evaluated from what the set holds now.
    for (size_t i = 0; i < set.GetCount(); ++i)
        // The main macro gives the evaluation the document and so the globals.
        if (set.GetAt(i)->IsInitialised()) RefreshInitialValue(document.GetFirstMacro(), set.GetAt(i));
    // Locals and return values can refer to global constants too, so the refresh goes on through
    // each macro of the document.
    for (int m = 0; m < document.GetMacroCount(); ++m)
        if (BVFlowline* macro = document.GetMacro(m)) RefreshLocalValues(*macro);
    return true;
}

bool DeleteGlobalVariable(CBrevantoDoc& document, const std::wstring& name, bool ask) {
    if (name.empty()) return false;
    // Use is checked and the removal done under the name without its size, while the question
    // shows the name as the caller gave it.
    const std::wstring bare = DeclaredName(name);
    // The check comes before the question, so the user is not asked to confirm a deletion that
    // would then be refused.
    if (RefusedAsUsed(document, bare)) return false;
    if (ask && !AskYes(FormatMessageText(LoadNumberedText(164), {name}))) return false;
    document.RemoveGlobalVariable(bare);
    return true;
}

bool DeleteUnreferencedGlobals(CBrevantoDoc& document, bool constants, bool variables) {
    if (!AskYes(LoadNumberedText(33583)) || (!constants && !variables)) return false;
    VarManager& set = document.GetVarManager();
    // Names are gathered first and deleted afterwards, because deleting inside the index loop
    // would shift the entries still to be visited.
    std::vector<std::wstring> unused;
    for (size_t i = 0; i < set.GetCount(); ++i) {
        const Variable* v = set.GetAt(i);
        if (v->IsChipVariable() || v->IsLocal()) continue;
        // Each kind is governed by its own flag. With constants true and variables false, a
        // constant passes this line and a variable is skipped.
        if (v->IsConstant() ? !constants : !variables) continue;
        if (!InUse(document, v->GetQualifiedName(false))) unused.push_back(v->GetQualifiedName(false));
    }
    bool deleted = false;
    // The |= form still calls the deletion after an earlier success, so the whole list is worked
    // through. The result is true if at least one name went.
    for (const std::wstring& name : unused) deleted |= DeleteGlobalVariable(document, name, false);
    return deleted;
}

// --- A macro's records

std::wstring NewLocalVariable(CBrevantoDoc& document, BVFlowline& macro, bool parameter) {
    // The test refuses while one slot is still free, so a limit of 10 lets the count reach 9 here
    // and no further.
    if ((parameter ? macro.GetParamCount() : macro.GetLocalCount()) + 1 >=
        (parameter ? BVFlowline::kMaxParams : BVFlowline::kMaxLocals)) {
        Say(33307);
        return {};
    }
    // Stays in force until the function returns, so it covers the dialog, the name checks and the
    // writing of the record.
    BVMacroScope scope(&document.GetVarManager(), &macro);
    VariableDialogData data;
    data.kind = parameter ? 2 : 1;
    if (!RunVariable(document, &macro, data)) return {};
    if (RefusedAsTaken(macro, data.name) || RefusedAsReturn(BareName(data.name))) return {};
    // This is the slot just past the records in use. It may still hold what an earlier removal
    // left there, which is why the constant mark and the value are cleared explicitly.
    Variable* record = parameter ? macro.GetParam(macro.GetParamCount()) : macro.GetLocal(macro.GetLocalCount());
    record->SetName(QualifyVarName(data.name, macro.GetName()));
    record->SetType(data.type);
    record->SetDescription(data.description);
    record->ClearConstant();
    if (!data.valueText.empty())
        record->SetInitialValue(data.value, data.valueText);
    else
        record->ClearValue();
    // The count is raised last, so the record becomes part of the macro once its fields are filled
    // in.
    if (parameter)
        macro.SetParamCount(macro.GetParamCount() + 1);
    else
        macro.SetLocalCount(macro.GetLocalCount() + 1);
    return data.name;
}

std::wstring NewLocalConstant(CBrevantoDoc& document, BVFlowline& macro) {
    // A full array gives the same empty answer as a cancelled dialog, without the message that
    // NewLocalVariable shows.
    if (macro.GetLocalCount() + 1 >= BVFlowline::kMaxLocals) return {};
    BVMacroScope scope(&document.GetVarManager(), &macro);
    ConstantDialogData data;
    if (!RunConstant(document, &macro, data)) return {};
    if (RefusedAsTaken(macro, data.name) || RefusedAsReturn(BareName(data.name))) return {};
    // Constants live in the same array as the locals, so they use up the same limit and are found
    // by FindLocalIndex.
    Variable* record = macro.GetLocal(macro.GetLocalCount());
    record->SetName(QualifyVarName(data.name, macro.GetName()));
    record->SetType(data.type);
    record->SetConstantValue(data.value, data.valueText);
    record->SetDescription(data.description);
    macro.SetLocalCount(macro.GetLocalCount() + 1);
    return data.name;
}

bool EditLocalVariable(CBrevantoDoc& document, BVFlowline& macro, const std::wstring& name) {
    Variable* record = nullptr;
    VariableDialogData data;
    // Parameters are searched before locals. The array in which the name is found decides the kind
    // that the dialog is told.
    if (const int p = FindParameterIndex(macro, name); p >= 0) {
        record = macro.GetParam(p);
        data.kind = 2;
    } else if (const int l = FindLocalIndex(macro, name); l >= 0) {
        record = macro.GetLocal(l);
        data.kind = 1;
    }
    if (!record) return false;
    BVMacroScope scope(&document.GetVarManager(), &macro);
    data.record = record;
    data.type = record->GetType();
    if (!RunVariable(document, &macro, data)) return false;
    const std::wstring newBare = BareName(data.name), oldBare = record->GetName(false);
    // Bare names are compared without regard to case, so going from "Total" to "total[8]" is no
    // clash with the record itself. A really different name must be free among both locals and
    // parameters.
    if (!plat::EqualsNoCase(newBare, oldBare) && RefusedAsTaken(macro, newBare)) return false;
    if (RefusedAsReturn(newBare)) return false;
    if (!document.RenameVariable(QualifyVarName(name, macro.GetName()), QualifyVarName(data.name, macro.GetName()),
                                 data.type))
        return true;
    record->SetName(QualifyVarName(data.name, macro.GetName()));
    record->SetType(data.type);
    record->SetDescription(data.description);
    record->ClearConstant();
    std::wstring bare;
    int size = 0;
    if (!ParseSize(data.name, data.type, bare, size)) return false;
    record->SetArraySize(size);
    if (!data.valueText.empty())
        record->SetInitialValue(data.value, data.valueText);
    else
        record->ClearValue();
    return true;
}

bool EditLocalConstant(CBrevantoDoc& document, BVFlowline& macro, const std::wstring& name) {
    // Parameters are not searched, since a macro's constants are created among its locals. A name
    // not found there returns false before a dialog opens.
    const int index = FindLocalIndex(macro, name);
    if (index < 0) return false;
    Variable* record = macro.GetLocal(index);
    BVMacroScope scope(&document.GetVarManager(), &macro);
    ConstantDialogData data;
    data.name = name;
    data.valueText = record->GetValueText(false);
    data.description = record->GetDescription();
    data.type = record->GetType();
    if (!RunConstant(document, &macro, data)) return false;
    if (!plat::EqualsNoCase(data.name, name) && RefusedAsTaken(macro, data.name)) return false;
    if (RefusedAsReturn(BareName(data.name))) return false;
    if (!document.RenameVariable(QualifyVarName(name, macro.GetName()), QualifyVarName(data.name, macro.GetName()),
                                 data.type))
        return true;
    record->SetName(QualifyVarName(data.name, macro.GetName()));
    record->SetType(data.type);
    record->SetDescription(data.description);
    record->SetConstantValue(data.value, data.valueText);
    std::wstring bare;
    int size = 0;
    if (!ParseSize(data.name, data.type, bare, size)) return false;
    record->SetArraySize(size);
    // Other locals and the return value may be built on this constant, so they are evaluated again
    // once its new value is in the record.
    RefreshLocalValues(macro);
    return true;
}

bool EditReturnValue(CBrevantoDoc& document, BVFlowline& macro) {
    BVMacroScope scope(&document.GetVarManager(), &macro);
    Variable* record = macro.GetReturnValue();
    VariableDialogData data;
    data.kind = 3;
    data.record = record;
    data.type = record->GetType();
    if (!RunVariable(document, &macro, data)) return false;
    // The name is fixed, whatever the dialog answers, so neither a rename in the document nor a
    // check against the macro's other names is needed.
    record->SetName(QualifyVarName(L"Return", macro.GetName()));
    record->SetType(data.type);
    record->SetDescription(data.description);
    record->ClearConstant();
    if (!data.valueText.empty())
        record->SetInitialValue(data.value, data.valueText);
    else
        record->ClearValue();
    return true;
}

bool DeleteLocalVariable(CBrevantoDoc& document, BVFlowline& macro, const std::wstring& name, bool ask) {
    if (name.empty()) return false;
    const std::wstring bare = DeclaredName(name);
    // The use check takes the qualified name, so a variable of the same name in another macro does
    // not block the deletion.
    if (RefusedAsUsed(document, QualifyVarName(bare, macro.GetName()))) return false;
    if (ask) {
        std::wstring question = FormatMessageText(LoadNumberedText(164), {name});
        BVCommand* icon = nullptr;
        BVFlowline* caller = nullptr;
        // When the name is a parameter and the macro is called somewhere, the question is preceded
        // by text 33369 naming the caller and its icon. This warns the user and does not forbid
        // the deletion.
        if (FindParameterIndex(macro, bare) >= 0 && document.FindMacroCall(macro.GetName(), L"", &icon, &caller))
            question = FormatMessageText(LoadNumberedText(33369), {caller ? caller->GetName() : L"UNKNOWN",
                                                                   icon ? icon->GetDescription() : L"UNKNOWN"}) +
                       L"\n\n" + question;
        if (!AskYes(question)) return false;
    }
    // RemoveVariableAt lowers this copy, not the macro's own count, so each branch must write it
    // back after a removal.
    int count = macro.GetParamCount();
    if (const int p = FindParameterIndex(macro, bare); p >= 0) {
        RemoveVariableAt(macro.GetParam(0), count, p);
        macro.SetParamCount(count);
    }
    count = macro.GetLocalCount();
    if (const int l = FindLocalIndex(macro, bare); l >= 0) {
        RemoveVariableAt(macro.GetLocal(0), count, l);
        macro.SetLocalCount(count);
    }
    return true;
}

bool DeleteUnreferencedLocals(CBrevantoDoc& document, BVFlowline& macro, bool parameters, bool constants,
                              bool variables) {
    if (!AskYes(LoadNumberedText(33583))) return false;
    bool deleted = false;
    // Parameters are left alone when a call to the macro is found, because removing one moves the
    // later ones down a position.
    if (parameters && !document.FindMacroCall(macro.GetName(), L"", nullptr, nullptr)) {
        for (int i = 0; i < macro.GetParamCount();) {
            Variable* p = macro.GetParam(i);
            if (InUse(document, QualifyVarName(p->GetName(false), macro.GetName()))) {
                ++i;
                continue;
            }
            // After a deletion the next record slides into index i, so i stays put. Deleting index
            // 1 of three puts the former index 2 there. A refusal must step on, or the loop would
            // not end.
            if (!DeleteLocalVariable(document, macro, p->GetName(false), false)) ++i;
            deleted = true;
        }
    }
    if (constants || variables) {
        for (int i = 0; i < macro.GetLocalCount();) {
            Variable* l = macro.GetLocal(i);
            // One flag applies to each record according to its kind. A record that does not
            // qualify, or is in use, is stepped over.
            const bool qualifies = l->IsConstant() ? constants : variables;
            if (!qualifies || InUse(document, QualifyVarName(l->GetName(false), macro.GetName()))) {
                ++i;
                continue;
            }
            if (!DeleteLocalVariable(document, macro, l->GetName(false), false)) ++i;
            deleted = true;
        }
    }
    return deleted;
}
