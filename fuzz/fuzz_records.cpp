// Loads arbitrary bytes as one of the model's records (a variable, a variable set, a
// calculation, an operand, a string calculation) at any document version. The first byte
// chooses the record and the version, the second the modified-flags switch; the rest is
// the archive. What loads is stored; loading and storing that again must give the same
// bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzBound.h"
#include "engine/KTE_Exception.h"
#include "model/BVOperand.h"
#include "model/Calculation.h"
#include "model/StringCalculation.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"

namespace {

std::unique_ptr<plat::Object> Make(int kind) {
    switch (kind) {
        case 0:
            return std::make_unique<Variable>();
        case 1:
            return std::make_unique<VarManager>();
        case 2:
            return std::make_unique<Calculation>();
        case 3:
            return std::make_unique<BVOperand>();
        default:
            return std::make_unique<StringCalculation>();
    }
}

bool Load(plat::Object& record, const std::vector<std::uint8_t>& bytes) {
    plat::MemFile file(bytes);
    plat::Archive ar(file, plat::Archive::load);
    try {
        record.Serialize(ar);
    } catch (const plat::ArchiveException&) {
        return false;
    } catch (const plat::FileException&) {
        return false;
    } catch (const KTE_Exception&) {
        return false;
    }
    return true;
}

std::vector<std::uint8_t> Store(plat::Object& record) {
    plat::MemFile file;
    {
        plat::Archive ar(file, plat::Archive::store);
        record.Serialize(ar);
        ar.Close();
    }
    return file.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    if (size < 2) return 0;
    const int kind = data[0] % 5;
    const int version = 1 + (data[0] / 5) % plat::kCurrentDocumentVersion;
    const bool modifiedFlags = data[1] & 1;
    const std::vector<std::uint8_t> bytes(data + 2, data + size);

    std::unique_ptr<plat::Object> record = Make(kind);
    {
        const plat::DocumentVersionScope scope(version);
        const plat::ModifiedFlagsScope flags(modifiedFlags);
        if (!Load(*record, bytes)) return 0;
    }
    // Stored and read back in the current form, a record stays as it is.
    const plat::ModifiedFlagsScope flags(modifiedFlags);
    const std::vector<std::uint8_t> once = Store(*record);
    std::unique_ptr<plat::Object> again = Make(kind);
    if (!Load(*again, once)) std::abort();
    if (Store(*again) != once) std::abort();
    return 0;
}
