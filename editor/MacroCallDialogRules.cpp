/*
 * Builds the list entries, row texts and validator records of a macro call from plain values,
 * keeping no state between calls, so the functions can be used in any order.
 */
#include "editor/MacroCallDialogRules.h"

#include "engine/KTE_ComponentMacros.h"

namespace icondlg {

std::vector<ComponentMacroEntry> ListComponentMacros(const std::vector<std::wstring>& signatures,
                                                     const std::vector<bool>& isPrivate,
                                                     const std::vector<ComponentFunctionInfo>& functions) {
    std::vector<ComponentMacroEntry> entries;
    for (size_t i = 0; i < signatures.size(); ++i) {
        // A macro without a flag in isPrivate counts as public. Skipping one leaves i as it is, so
        // item values still index the full signature list.
        if (i < isPrivate.size() && isPrivate[i]) continue;
        const KTE_Signature s = KTE_SplitSignature(signatures[i]);
        entries.push_back({s.display, s.name, s.type, static_cast<int>(i)});
    }
    for (size_t j = 0; j < functions.size(); ++j) {
        const ComponentFunctionInfo& f = functions[j];
        if (f.isPrivate) continue;
        // The + 1 keeps the first added function at -1, because 0 already stands for the first
        // control macro.
        entries.push_back({f.name, f.name, f.returnType, -static_cast<int>(j + 1)});
    }
    return entries;
}

std::wstring ParameterDisplayName(const std::wstring& name) {
    std::wstring shown = name;
    size_t open = shown.rfind(L'[');
    // Each round cuts from the last bracket to the end: "m[2][3]" becomes "m[2]", then "m". A
    // bracket at position 0 ends the loop, so "[x]" stays and does not become empty.
    while (open != std::wstring::npos && open >= 1) {
        shown.erase(open);
        open = shown.rfind(L'[');
    }
    return shown;
}

std::vector<std::wstring> CarryOverArguments(const std::vector<std::wstring>& typedRows,
                                             const std::vector<std::wstring>& iconArguments, int count) {
    std::vector<std::wstring> rows;
    for (int i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        // The test is for the row's existence, so a typed row that is empty still wins over the
        // icon's argument.
        if (k < typedRows.size())
            rows.push_back(typedRows[k]);
        else if (k < iconArguments.size())
            rows.push_back(iconArguments[k]);
        else
            rows.emplace_back();
    }
    return rows;
}

ValidatorData ReturnTargetValidator(int returnType, int returnSize, const std::wstring& text) {
    ValidatorData record;
    record.Reset();
    record.grammar = L"@lval";
    record.text = text;
    record.checks = record.settings = kValPlainVariable;
    record.assignType = returnType;
    record.assignSize = returnSize;
    record.checkRequested = true;
    return record;
}

ValidatorData ArgumentValidator(int type, int size, const std::wstring& text, bool componentCall) {
    ValidatorData record;
    record.Reset();
    record.grammar = L"@exp";
    record.text = text;
    record.checks = kValTemporaryType | kValNonEmpty;
    record.settings = kValNonEmpty;
    if (componentCall) {
        record.checks |= kValStringConstant;
        record.settings |= kValStringConstant;
        record.group = 1;
    }
    record.assignType = type;
    record.assignSize = size;
    record.tempType = 2;
    record.tempSize = 0;
    record.checkRequested = true;
    return record;
}

}  // namespace icondlg
