// Reads arbitrary bytes as a language archive: its directory and every member, and parses
// the input and every member as the numbered-text and accelerator tables, whose key texts
// are then built.
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzBound.h"
#include "support/LanguageText.h"
#include "support/ShortcutKeys.h"
#include "support/ZipReader.h"

namespace {

void Tables(std::string_view text) {
    const auto texts = ParseStringTable(text);
    std::vector<LanguageFileError> errors;
    const auto tables = ParseAcceleratorTables(text, &errors);
    const LanguageLibrary library(L"fuzz.zip", texts, tables);
    for (const auto& [id, table] : tables) {
        ShortcutMap map;
        BuildAcceleratorKeyTexts(library.GetAcceleratorTable(id), map);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    ZipReader zip;
    if (zip.OpenBytes(std::vector<std::uint8_t>(data, data + size))) {
        for (const auto& name : zip.GetNames()) {
            const auto member = zip.Read(name);
            if (member) Tables(std::string_view(reinterpret_cast<const char*>(member->data()), member->size()));
        }
        zip.Read("strings.txt");
    }
    Tables(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
