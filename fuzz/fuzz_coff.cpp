// Reads arbitrary bytes as a COFF debug file: every header field, symbol entry and
// string-table offset comes from the input; the reader must stay inside the file.
#include <cstdint>
#include <string>

#include "FuzzBound.h"
#include "FuzzFiles.h"
#include "document/CICD.h"
#include "model/VarManager.h"
#include "support/MessageBox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    SetMessageBoxHook([](const std::wstring&, UINT, UINT) { return IDOK; });
    const auto path = fuzzfiles::Put("prog.cof", data, size);
    VarManager variables;
    for (const wchar_t* name : {L"COUNT", L"SPEED", L"TEMPERATURE", L"A", L"LONGNAMEDVARIABLE"})
        variables.AddVariable(name, VAR_BYTE, L"");
    CICD icd(nullptr);
    if (icd.ReadCoffFile(path.wstring(), variables)) {
        for (size_t i = 0; i < variables.GetCount(); ++i) icd.GetTargetAddress(*variables.GetAt(i));
        icd.ReadCoffName(0);
        icd.CoffU32(icd.GetSymbolTableOffset());
    }
    SetMessageBoxHook(nullptr);
    return 0;
}
