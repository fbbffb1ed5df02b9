#pragma once
// Creating, editing, converting and deleting the program's named data: the document's global
// variables and constants, and a macro's parameters, locals and return value. Each operation
// runs a dialog through VariableDialogs (the windows install theirs), checks the result
// against the macro's other names, applies it and reports refusals with message boxes.
#include <string>

#include "model/VarValue.h"

class BVFlowline;
class CBrevantoDoc;
class Variable;

// What the constant dialog is opened with and answers.
struct ConstantDialogData {
    std::wstring name;
    std::wstring valueText;
    std::wstring description;
    int type = -1;
    VarValue value;
};

// What the variable dialog is opened with and answers. Kind: 0 global variable, 1 local
// variable, 2 parameter, 3 return value. With a record the dialog opens on it, else by name
// (an empty name for a new item).
struct VariableDialogData {
    std::wstring name;
    int kind = 0;
    Variable* record = nullptr;
    int type = 0;
    std::wstring valueText;
    std::wstring description;
    VarValue value;
};

// The dialogs the operations run; false when cancelled.
class VariableDialogs {
public:
    virtual ~VariableDialogs() = default;
    virtual bool RunConstantDialog(CBrevantoDoc& document, BVFlowline* macro, ConstantDialogData& data) = 0;
    virtual bool RunVariableDialog(CBrevantoDoc& document, BVFlowline* macro, VariableDialogData& data) = 0;
};

// Null until installed; the operations then answer as if cancelled.
void SetVariableDialogs(VariableDialogs* dialogs);
VariableDialogs* GetVariableDialogs();

std::wstring NewGlobalVariable(CBrevantoDoc& document);
std::wstring NewGlobalConstant(CBrevantoDoc& document);
bool EditGlobalVariable(CBrevantoDoc& document, const std::wstring& name);
bool EditGlobalConstant(CBrevantoDoc& document, const std::wstring& name);
bool DeleteGlobalVariable(CBrevantoDoc& document, const std::wstring& name, bool ask);
bool DeleteUnreferencedGlobals(CBrevantoDoc& document, bool constants, bool variables);

std::wstring NewLocalVariable(CBrevantoDoc& document, BVFlowline& macro, bool parameter);
std::wstring NewLocalConstant(CBrevantoDoc& document, BVFlowline& macro);
bool EditLocalVariable(CBrevantoDoc& document, BVFlowline& macro, const std::wstring& name);
bool EditLocalConstant(CBrevantoDoc& document, BVFlowline& macro, const std::wstring& name);
bool EditReturnValue(CBrevantoDoc& document, BVFlowline& macro);
bool DeleteLocalVariable(CBrevantoDoc& document, BVFlowline& macro, const std::wstring& name, bool ask);
bool DeleteUnreferencedLocals(CBrevantoDoc& document, BVFlowline& macro, bool parameters, bool constants,
                              bool variables);

// Index of the record whose bare name equals the name's bare part ignoring case; -1 for none.
int FindVariableIndex(Variable* records, int count, const std::wstring& name);
int FindParameterIndex(BVFlowline& macro, const std::wstring& name);
int FindLocalIndex(BVFlowline& macro, const std::wstring& name);
// Moves the later records in use down over the index; the count drops by one.
void RemoveVariableAt(Variable* records, int& count, int index);
