#include "explorer/MacroDialogRules.h"

#include "engine/KTE_Var.h"
#include "model/BVFlowline.h"
#include "model/BVReservedWords.h"
#include "model/PortVariable.h"
#include "model/VarValue.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"

namespace macrodlg {

int CheckMacroName(const NameCheck& check, bool& nameChanged) {
    KTE_Var parsed;
    // The message names the 32-character limit; a longer name is refused with it.
    if (check.name.empty() || check.name.size() > kMaxMacroName || !MakeValueFromText(parsed, 0, check.name, 1, true) ||
        parsed.GetDimCount() != 0)
        return 159;
    if (plat::EqualsNoCase(check.name, check.openedName)) return 0;
    if (check.componentMode) {
        for (const std::wstring& f : check.componentFunctions)
            if (f == check.name) return 160;
    } else if (check.macroExists && check.macroExists(check.name)) {
        return 160;
    }
    nameChanged = true;
    return 0;
}

std::vector<std::wstring> ReturnTypeEntries() {
    std::vector<std::wstring> entries{LanguageText(356)};
    for (int type = 0; type <= 8; ++type) {
        const std::wstring text = GetVarTypeText(type, 0);
        if (!text.empty()) entries.push_back(text);
    }
    return entries;
}

int ReturnTypeEntryOf(const std::vector<std::wstring>& entries, int type) {
    const std::wstring prefix = type == -2 ? LanguageText(356) : GetVarTypeText(type, 0);
    if (prefix.empty()) return -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].size() >= prefix.size() && plat::EqualsNoCase(entries[i].substr(0, prefix.size()), prefix))
            return static_cast<int>(i);
    return -1;
}

int ReturnTypeOf(const std::wstring& entry) {
    const int type = ParseVarTypeText(entry);
    return type == -1 ? -2 : type;
}

namespace {

template <class Slot>
void PackSlots(int count, Slot slot) {
    int used = 0;
    for (int i = 0; i < count; ++i) {
        Variable& v = slot(i);
        const std::wstring name = v.GetQualifiedName(true);
        if (v.GetType() == -2 || name.empty()) continue;
        const int type = v.GetType();
        Variable& target = slot(used++);
        target.SetName(name);
        target.SetType(type);
    }
    for (int i = used; i < count; ++i) {
        slot(i).SetName(L"");
        slot(i).SetType(-2);
    }
}

}  // namespace

void PackVariables(BVFlowline& macro) {
    PackSlots(BVFlowline::kMaxParams, [&](int i) -> Variable& { return *macro.GetParam(i); });
    PackSlots(BVFlowline::kMaxLocals, [&](int i) -> Variable& { return *macro.GetLocal(i); });
}

ExportOptionState ExportOptionsFor(bool locked, bool hiddenBody, const ExportOptionState& current) {
    ExportOptionState s = current;
    if (locked || hiddenBody) {
        s.lockedChecked = true;
        s.lockedEnabled = false;
    }
    if (hiddenBody) {
        s.hiddenChecked = true;
        s.hiddenEnabled = false;
    } else {
        s.hiddenChecked = false;
        s.hiddenEnabled = true;
        if (!locked) {
            s.lockedChecked = false;
            s.lockedEnabled = true;
        }
    }
    return s;
}

std::vector<std::wstring> ChooserNames(const std::vector<std::wstring>& macros, int mode) {
    if (mode != 1 || macros.empty()) return macros;
    return {macros.begin() + 1, macros.end()};
}

namespace {

// The declaration parsed as a plain name with optional sizes; false when it does not parse.
bool ParseDeclaration(const std::wstring& text, KTE_Var& parsed) {
    return MakeEngineValue(parsed, 0, text, 1, true);
}

}  // namespace

std::wstring ProposeConflictName(const std::wstring& imported, const std::function<bool(const std::wstring&)>& taken) {
    KTE_Var parsed;
    const bool ok = ParseDeclaration(imported, parsed);
    const std::wstring bare = imported.substr(0, imported.find(L'['));
    for (int i = 2; i <= 9; ++i) {
        const std::wstring name = bare + std::to_wstring(i);
        if (taken && taken(name)) continue;
        if (ok && parsed.GetDimCount() > 0) return name + L"[" + std::to_wstring(parsed.GetDimSize(0)) + L"]";
        return name;
    }
    return imported;
}

std::wstring ConflictNamePart(const std::wstring& text) {
    KTE_Var parsed;
    if (ParseDeclaration(text, parsed) && !parsed.GetName().empty()) return parsed.GetName();
    return text.substr(0, text.find(L'['));
}

bool SameDimensions(const std::wstring& a, const std::wstring& b) {
    KTE_Var x, y;
    ParseDeclaration(a, x);
    ParseDeclaration(b, y);
    return x.GetDimCount() == y.GetDimCount();
}

int CheckConflictName(const ConflictNameCheck& check, std::vector<std::wstring>& values) {
    values.clear();
    KTE_Var parsed;
    if (check.text.empty() || !ParseDeclaration(check.text, parsed)) {
        values = {L"32"};
        return 166;
    }
    const BVReservedWords& words = BVReservedWords::Get();
    if (words.IsReserved(check.text)) {
        values = {words.Join(L", ")};
        return 275;
    }
    const std::wstring name = ConflictNamePart(check.text);
    if ((check.takenInDocument && check.takenInDocument(name)) || (check.takenInImport && check.takenInImport(name))) {
        values = {name};
        return 167;
    }
    if (!SameDimensions(check.text, check.imported)) return 301;
    return 0;
}

}  // namespace macrodlg
