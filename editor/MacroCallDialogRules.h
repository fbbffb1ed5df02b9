#pragma once
// The rules of the macro call dialogs: the macros a component offers (display text, name,
// return type and item value), the name a parameter is shown by, which argument text each
// grid row holds after a change of macro, and the validator records of the return target and
// the arguments.
#include <string>
#include <vector>

#include "model/ValidatorData.h"

namespace icondlg {

// A function the user added to a component (not a fixed section), as the dialog lists it.
struct ComponentFunctionInfo {
    std::wstring name, returnType;
    bool isPrivate = false;
    std::vector<std::wstring> parameterNames, parameterTypes;
};

struct ComponentMacroEntry {
    std::wstring display, name, returnType;
    // The control macro's index (0, 1 ...), or -(j+1) for the j-th added function (counted
    // over all of them, private ones included).
    int itemValue = 0;
};

// The control's public macros (from their "display|name|type" signatures), then the public
// added functions.
std::vector<ComponentMacroEntry> ListComponentMacros(const std::vector<std::wstring>& signatures,
                                                     const std::vector<bool>& isPrivate,
                                                     const std::vector<ComponentFunctionInfo>& functions);

// The parameter's name without a trailing array size ("buf[8]" is shown as "buf").
std::wstring ParameterDisplayName(const std::wstring& name);

// The argument of each of count rows: what row i held when the grid had it, else the icon's
// argument i, else empty.
std::vector<std::wstring> CarryOverArguments(const std::vector<std::wstring>& typedRows,
                                             const std::vector<std::wstring>& iconArguments, int count);

// The return target's record: a variable that the return type can be stored in (-2: none).
ValidatorData ReturnTargetValidator(int returnType, int returnSize, const std::wstring& text);
// An argument's record for a parameter of that type (component calls: group 1 and string
// constants into byte arrays accepted).
ValidatorData ArgumentValidator(int type, int size, const std::wstring& text, bool componentCall);

}  // namespace icondlg
