// Reads arbitrary bytes as an ELF file: the version section by name, the version block in
// it (and the input itself taken as a block) with every query the version services make.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "FuzzFiles.h"
#include "support/ElfSections.h"
#include "support/FileVersionInfo.h"
#include "support/VersionBlock.h"

namespace {

void Query(std::span<const std::uint8_t> block) {
    VersionBlockReader reader;
    if (!reader.Parse(block)) return;
    std::vector<std::uint8_t> value;
    reader.QueryValue(L"\\", value);
    if (reader.QueryValue(L"\\VarFileInfo\\Translation", value)) {
        for (size_t i = 0; i + 3 < value.size() && i < 64; i += 4) {
            wchar_t key[64];
            std::swprintf(key, 64, L"\\StringFileInfo\\%04X%04X\\ProductName", value[i] | (value[i + 1] << 8),
                          value[i + 2] | (value[i + 3] << 8));
            reader.QueryValue(key, value);
            break;
        }
    }
    reader.QueryValue(L"\\StringFileInfo\\040904B0\\FileVersion", value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    const auto path = fuzzfiles::Put("module.so", data, size);
    const std::wstring wide = path.wstring();
    for (const char* name : {qvversion::kSectionName, ".text", ""}) {
        const auto section = ReadElfSection(wide, name);
        if (section) Query(*section);
    }
    CFileVersionInfo info;
    info.Create(wide);
    info.GetFileVersion(3);
    Query(std::span<const std::uint8_t>(data, size));
    return 0;
}
