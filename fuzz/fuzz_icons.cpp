// Loads arbitrary bytes as a macro: the first byte picks the document version (8 to 42) and
// whether the modified-flags switch is on, the rest is the macro's object record with its
// icon tree. Hostile records must end in an archive exception; what loads is walked, its
// C text made, then stored, and loading that must give the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVTreeWalk.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"

namespace {

std::vector<std::uint8_t> Store(BVFlowline& macro) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    ar.WriteObject(&macro);
    ar.Close();
    return file.Data();
}

std::unique_ptr<BVFlowline> Load(const std::uint8_t* data, size_t size) {
    plat::MemFile file(data, size);
    plat::Archive ar(file, plat::Archive::load);
    return std::unique_ptr<BVFlowline>(ar.ReadOwnedObject<BVFlowline>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int version = 8 + data[0] % 35;
    const bool modified = (data[0] & 0x80) != 0;
    std::unique_ptr<BVFlowline> macro;
    {
        plat::DocumentVersionScope v(version);
        plat::ModifiedFlagsScope m(modified);
        try {
            macro = Load(data + 1, size - 1);
        } catch (const plat::ArchiveException&) {
            return 0;
        } catch (const plat::FileException&) {
            return 0;
        }
    }
    int icons = 0;
    for (BVCommand* c = macro->GetFirstCommand(); c; c = GetNextCommand(c, nullptr, kWalkAll)) {
        if (macro->LookupCommand(c->GetId()) != c) std::abort();  // every icon in the id map
        c->GetCode(1, macro->GetName());
        c->GetIconText();
        ++icons;
    }
    if (macro->GetIdMapCount() != icons) std::abort();
    plat::ModifiedFlagsScope m(modified);
    const std::vector<std::uint8_t> once = Store(*macro);
    std::unique_ptr<BVFlowline> again = Load(once.data(), once.size());
    if (Store(*again) != once) std::abort();
    return 0;
}
