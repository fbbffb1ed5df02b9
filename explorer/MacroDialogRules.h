#pragma once
// The rules of the macro dialogs, free of windows: the name check of a new or edited macro,
// the return-type list, the packing of parameter and local slots, the export options' states
// and the macro lists of the delete and export choosers.
#include <functional>
#include <string>
#include <vector>

class BVFlowline;

namespace macrodlg {

constexpr size_t kMaxMacroName = 32;

// Text 159 when the name is not a plain identifier, 160 when it is taken (by another macro,
// or in component mode by another function of the component), else 0. A name equal to the
// opened name ignoring case is not checked for clashes; otherwise nameChanged is set on success.
struct NameCheck {
    std::wstring name;        // as typed
    std::wstring openedName;  // the name the dialog was opened with
    bool componentMode = false;
    std::vector<std::wstring> componentFunctions;
    std::function<bool(const std::wstring&)> macroExists;
};
int CheckMacroName(const NameCheck& check, bool& nameChanged);

// The return-type list: text 356 (no return value), then each type's display name.
std::vector<std::wstring> ReturnTypeEntries();
// The list entry of a return type: the first entry that begins with the type's display name.
int ReturnTypeEntryOf(const std::vector<std::wstring>& entries, int type);
// The type code of an entry's text: -2 for none or an unknown text.
int ReturnTypeOf(const std::wstring& entry);

// Moves the used parameter slots to the front, then the used local slots, and frees the rest.
void PackVariables(BVFlowline& macro);

// The export options for the chosen macro.
struct ExportOptionState {
    bool lockedChecked = false, lockedEnabled = true;
    bool hiddenChecked = false, hiddenEnabled = true;
};
ExportOptionState ExportOptionsFor(bool locked, bool hiddenBody, const ExportOptionState& current);

// The names the delete chooser offers: the macros after the main macro (mode 1), or all.
std::vector<std::wstring> ChooserNames(const std::vector<std::wstring>& macros, int mode);

// The name proposed for an imported variable whose name the document has: the first of
// name2 ... name9 that is free ("name4[8]" for an array), else the imported declaration.
std::wstring ProposeConflictName(const std::wstring& imported, const std::function<bool(const std::wstring&)>& taken);

// The check of a new name for an imported variable: text 166 when it does not parse, 275 when
// it is reserved, 167 when the document or the import has it, 301 when it changes whether the
// variable is an array; else 0. The message's inserts go to values.
struct ConflictNameCheck {
    std::wstring text;      // as typed
    std::wstring imported;  // the imported declaration, with its size
    std::function<bool(const std::wstring&)> takenInDocument;
    std::function<bool(const std::wstring&)> takenInImport;
};
int CheckConflictName(const ConflictNameCheck& check, std::vector<std::wstring>& values);
// The name part of an accepted new name ("speed4" of "speed4[8]").
std::wstring ConflictNamePart(const std::wstring& text);
// Whether both declarations have the same number of dimensions (keeping the document's
// variable is offered only then).
bool SameDimensions(const std::wstring& a, const std::wstring& b);

}  // namespace macrodlg
