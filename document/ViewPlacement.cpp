#include "document/ViewPlacement.h"

#include "platform/archive/Archive.h"

namespace {

// Sixteen 32-bit values and a name of at least one byte per record: a count beyond what
// remains is a damaged file, refused before anything is allocated for it.
constexpr std::uint64_t kMinRecordBytes = 16 * 4 + 1;

template <class T>
void Transfer(plat::Archive& ar, T& v) {
    if (ar.IsStoring())
        ar << v;
    else
        ar >> v;
}

}  // namespace

void ViewPlacement::Serialize(plat::Archive& ar) {
    Transfer(ar, reserved1);
    Transfer(ar, macroName);
    Transfer(ar, viewKind);
    DWORD flags = placement.flags, show = placement.showCmd;
    Transfer(ar, flags);
    Transfer(ar, show);
    placement.flags = flags;
    placement.showCmd = show;
    for (LONG* v :
         {&placement.maxPosition.x, &placement.maxPosition.y, &placement.minPosition.x, &placement.minPosition.y,
          &placement.normalPosition.left, &placement.normalPosition.top, &placement.normalPosition.right,
          &placement.normalPosition.bottom, &zoom, &scrollX, &scrollY, &reserved2})
        Transfer(ar, *v);
}

void StoreViewPlacements(plat::Archive& ar, const ViewPlacementList& list) {
    ar << static_cast<DWORD>(list.size());
    for (ViewPlacement record : list) record.Serialize(ar);
}

ViewPlacementList LoadViewPlacements(plat::Archive& ar) {
    DWORD count = 0;
    ar >> count;
    ar.EnsureAvailable(static_cast<std::uint64_t>(count) * kMinRecordBytes);
    ViewPlacementList list(count);
    for (ViewPlacement& record : list) record.Serialize(ar);
    return list;
}
