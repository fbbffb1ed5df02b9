// Feeds arbitrary bytes to a control's code-file readers: keyed values and code blocks.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "controls/framework/CodeFile.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

// A block's text is empty, whole lines each ending with "\n", or the error comment.
void CheckBlock(const std::wstring& text, const std::wstring& name) {
    if (text.empty()) return;
    if (text == L"//Error Reading Code For D::" + name + L"\r\n") return;
    if (text.back() != L'\n') __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::wstring folder = plat::TempFolder();
    if (folder.empty()) return 0;
    {
        std::ofstream out(plat::ToUtf8(folder + L"QV5_AVR_Fuzz.c"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const CodeFile file(folder.substr(0, folder.size() - 1), L"QV5_AVR_Fuzz");
    const std::wstring count = file.GetIniKeyValue(L"MacroNames", L"Count", L"0");
    const std::wstring first = file.GetIniKeyValue(L"MacroNames", L"1", L"");
    if (count.size() > 254 || first.size() > 254) __builtin_trap();
    // Block names the file itself names, and the fixed ones.
    const std::wstring names[] = {L"DefinesCode", L"InitialisationCode", L"Macro_" + first,
                                  L"Macro_" + plat::Split(first, L'|').back()};
    for (const std::wstring& name : names) CheckBlock(file.GetCodeFromFile(name, L"D"), name);
    return 0;
}
