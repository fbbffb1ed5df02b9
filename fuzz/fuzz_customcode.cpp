// Feeds arbitrary bytes to the customised-code file import, against a store on a small code
// file, and to the host's code-file reader. An import either fails cleanly, leaving the
// store as it was, or gives a store whose export imports back to the same records.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzBound.h"
#include "components/host/CCodeFileParser.h"
#include "components/host/CCustomCode.h"
#include "platform/file/File.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

const char* const kCodeFile =
    "[MacroNames]\nCount=2\n1=Send\n2=Stop\n[MacroParameters_Send]\nCount=1\n1=Data\n"
    "[MacroParamTypes_Send]\n1=BYTE\nvoid Send(BYTE Data)\n/*Macro_Send_Start*/\nput(Data);\n"
    "/*Macro_Send_End*/\nvoid Stop()\n/*Macro_Stop_Start*/\nhalt();\n/*Macro_Stop_End*/\n";

std::wstring WriteFile(const std::wstring& name, const void* data, size_t size) {
    const std::wstring path = plat::TempFolder() + name;
    std::ofstream out(plat::ToUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

std::vector<std::uint8_t> Export(CCustomCode& store) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    store.WriteCustomCodeFile(ar);
    ar.Close();
    return file.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    SetMessageBoxHook([](const std::wstring&, UINT, UINT) { return IDOK; });
    if (plat::TempFolder().empty()) return 0;
    const std::wstring codeFile = WriteFile(L"QV5_AVR_Fuzz.c", kCodeFile, std::char_traits<char>::length(kCodeFile));

    CCustomCode store(codeFile);
    store.SetCode(1, L"mine();\n");
    const std::vector<std::uint8_t> before = Export(store);
    const CCustomCode::FileResult result = store.ImportFromFile(WriteFile(L"fuzz.qvc", data, size));
    if (result != CCustomCode::FileResult::ok) {
        if (Export(store) != before) __builtin_trap();
    } else {
        const std::vector<std::uint8_t> once = Export(store);
        CCustomCode again(codeFile);
        plat::MemFile file(once);
        plat::Archive ar(file, plat::Archive::load);
        // Lines keep their text up to their last CR, so a line holding CRs may lose more on
        // each reading; the records themselves come back.
        if (!again.ReadCustomCodeFile(ar) || again.GetCount() != store.GetCount()) __builtin_trap();
        for (int i = 0; i < store.GetCount(); ++i)
            if (again.GetName(i) != store.GetName(i) ||
                again.GetPrototype(again.GetId(i)) != store.GetPrototype(store.GetId(i)))
                __builtin_trap();
    }

    // The same bytes as a code file.
    const CCodeFileParser parser(WriteFile(L"QV5_AVR_Fuzz2.c", data, size));
    for (const Function* f : parser.GetMacros())
        if (f->GetEndLine() > f->GetStartLine() && f->GetCodeLineCount() != f->GetEndLine() - f->GetStartLine() - 1)
            __builtin_trap();
    SetMessageBoxHook(nullptr);
    return 0;
}
