// Arbitrary bytes as a file to import into a new project: an even first byte makes the rest a
// macro export (.qvm), an odd one a panel export (.qvp, a compound file), imported into the
// Blink example project. An import that is
// refused must leave the project's macros as they were; the project must then save, and what
// it saved must open again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzBound.h"
#include "FuzzDocument.h"
#include "FuzzFiles.h"
#include "platform/text/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    if (size == 0) return 0;
    fuzzdoc::Document opened;
    opened.OpenExample(L"Blink.qvf");
    CBrevantoDoc& document = opened.document;
    const int macros = document.GetMacroCount();
    const bool macroFile = (data[0] & 1) == 0;
    const std::wstring path =
        plat::FromUtf8(fuzzfiles::Put(macroFile ? "import.qvm" : "import.qvp", data + 1, size - 1).string());
    if (macroFile) {
        const bool imported = document.ImportMacro(path);
        if (document.GetMacroCount() != macros + (imported ? 1 : 0)) std::abort();
    } else {
        (void)document.ImportPanel(path);
        if (document.GetMacroCount() != macros) std::abort();
    }
    const std::vector<std::uint8_t> saved = document.SaveToMemory();
    if (saved.empty()) std::abort();  // what imported must save
    fuzzdoc::Document again;
    if (!again.document.OpenFromMemory(saved)) std::abort();
    return 0;
}
