/*
 * Moves the list of window records between memory and an archive. ViewPlacement::Serialize serves
 * both directions, because Transfer asks the archive which way it runs, so the field order is
 * stated once. Storing writes the list as it stands; range repairs and the merging of duplicates
 * happen on loading alone.
 */
#include "document/ViewPlacement.h"

#include <algorithm>
#include <map>
#include <utility>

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
    // Both fields pass through DWORD copies: storing assigns the same values back, loading fills
    // them.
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
    // Takes a copy of each record, since Serialize also loads and so is not const.
    for (ViewPlacement record : list) record.Serialize(ar);
}

ViewPlacementList LoadViewPlacements(plat::Archive& ar) {
    DWORD count = 0;
    ar >> count;
    // The product is taken in 64 bits so that a huge count cannot wrap: 1000 records need 65000
    // bytes.
    ar.EnsureAvailable(static_cast<std::uint64_t>(count) * kMinRecordBytes);
    ViewPlacementList list;
    std::map<std::pair<std::wstring, LONG>, size_t> kept;
    for (DWORD i = 0; i < count; ++i) {
        ViewPlacement record;
        record.Serialize(ar);
        if (record.zoom != 0) record.zoom = std::clamp(record.zoom, kMinViewZoom, kMaxViewZoom);
        if (record.viewKind != 1) record.viewKind = 0;
        // The key uses the repaired kind, so kinds 7 and 0 of one macro collide. For A, B, A the
        // third emplace fails and yields index 0, giving A (third's values), B.
        const auto [at, added] = kept.emplace(std::make_pair(record.macroName, record.viewKind), list.size());
        if (added)
            list.push_back(std::move(record));
        else
            list[at->second] = std::move(record);
    }
    return list;
}
