#pragma once
// The checks of the variable, constant, import-clash and watch-element dialogs as plain
// functions: each answers the refusal's message (empty when the input is accepted) and the
// cleaned result. The dialogs show the message and stay open.
#include <string>

#include "model/VarValue.h"

class BVFlowline;
class CBrevantoDoc;
class VarManager;

// An identifier (ASCII letters, digits, '_', not starting with a digit) optionally followed by
// sizes in brackets, each a non-zero integer within the size limits.
bool IsVariableNameSyntax(const std::wstring& text, int type);
// The number of dimensions the text declares for the type; -1 when it is not a declaration.
int CountDeclaredDimensions(const std::wstring& text, int type);
// Text 275 with the reserved names when the name is reserved; empty otherwise.
std::wstring ReservedNameMessage(const std::wstring& name);

// --- Constants
struct ConstantCheck {
    CBrevantoDoc* document = nullptr;
    BVFlowline* macro = nullptr;
    std::wstring openedName;  // the name the dialog was opened with (empty for a new constant)
    std::wstring name;
    std::wstring value;
    // Answers
    int type = -1;
    VarValue result;
};
std::wstring CheckConstant(ConstantCheck& check);

// --- Variables
struct VariableCheck {
    CBrevantoDoc* document = nullptr;
    BVFlowline* macro = nullptr;
    int kind = 0;  // 0 global, 1 local, 2 parameter, 3 return value
    bool editing = false;
    bool inUse = false;
    std::wstring previousName;
    int previousType = 0;
    int type = 0;  // the selected type
    std::wstring name;
    std::wstring value;
    // Answer
    VarValue result;
};
std::wstring CheckVariable(VariableCheck& check);
// The name a checked variable closes with: a string without a size gets the default size.
std::wstring ClosingVariableName(const std::wstring& name, int type);
// The constant dialog's result type for an integer value.
int IntegerConstantType(long long value);

// --- Import name clashes
// Whether the document's variable can stand for the imported one (same number of dimensions).
bool CanKeepExistingVariable(const std::wstring& documentDeclaration, const std::wstring& importedDeclaration);
// The first of name2 ... name9 that the document does not have, with the imported size.
std::wstring ProposeConflictName(const VarManager& documentVars, const std::wstring& importedDeclaration);
// The new name typed for the imported variable; the name part comes back in namePart.
std::wstring CheckConflictName(const VarManager& documentVars, const VarManager* importVars,
                               const std::wstring& importedDeclaration, const std::wstring& text,
                               std::wstring& namePart);

// --- Watching an array element
// Text 606 for the name and the last index.
std::wstring WatchElementPrompt(const std::wstring& cutName, int size);
std::wstring CheckWatchElement(const std::wstring& text, const std::wstring& cutName, int size);
