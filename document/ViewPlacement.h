#pragma once
// One open flowchart window as the project file keeps it: the macro, the view kind, the
// frame's placement, the zoom and the scroll positions.
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {
class Archive;
}

// The platform's window placement (its length field is not stored).
struct WindowPlacement {
    UINT flags = 0;
    UINT showCmd = 0;
    POINT minPosition{};
    POINT maxPosition{};
    RECT normalPosition{};
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

struct ViewPlacement {
    LONG reserved1 = 0;  // always 0
    std::wstring macroName;
    LONG viewKind = 0;
    WindowPlacement placement;
    LONG zoom = 0;
    LONG scrollX = 0;
    LONG scrollY = 0;
    LONG reserved2 = 0;  // always 0
    friend bool operator==(const ViewPlacement&, const ViewPlacement&) = default;

    // One record; a loading archive reads, a storing one writes. The maximised position
    // is stored before the minimised one.
    void Serialize(plat::Archive& ar);
};

using ViewPlacementList = std::vector<ViewPlacement>;

// The zoom values a view takes (its zoom steps keep between them).
inline constexpr LONG kMinViewZoom = 5;
inline constexpr LONG kMaxViewZoom = 269;

// The view-placement record of the project file: a 32-bit count, then the records.
void StoreViewPlacements(plat::Archive& ar, const ViewPlacementList& list);
// Every record is read; what the views are given is kept in range: a zoom between the view's
// limits (0, no zoom, stays), a view kind of 0 or 1 (the source view), and one record per
// macro and kind (the first one's place, the last one's values), as the windows they reopen.
ViewPlacementList LoadViewPlacements(plat::Archive& ar);
