#pragma once
// A reference to one icon by two run-time ids: its top-level macro's and its own.
// Ids are never 0 for a live icon; {0, 0} is the empty reference. Not stored in files.
#include <cstdint>

class BVCommand;
class BVFlowline;
class BVProject;

struct BVCommandRef {
    std::uint32_t macroId = 0;
    std::uint32_t iconId = 0;

    bool IsSet() const { return macroId != 0 && iconId != 0; }
    void Clear() { macroId = iconId = 0; }
    friend bool operator==(const BVCommandRef&, const BVCommandRef&) = default;

    // {macro's id, icon's id} when both are given, else {0, 0}.
    void SetFrom(const BVFlowline* macro, const BVCommand* icon);
    // The reference of an icon in its macro (the top-level flowline above it); {0, 0}
    // without an icon or for an icon in no flowline.
    void Set(const BVCommand* icon);
    // The icon among the document's macros (and its macro), or null.
    BVCommand* Resolve(BVProject* document, BVFlowline** macro = nullptr) const;
};

// An icon together with the part of it that is meant.
struct BVHitInfo {
    BVCommand* icon = nullptr;
    std::int32_t item = 0;
    std::int32_t part = 0;
    bool isBottom = false;

    void Clear() { *this = BVHitInfo(); }
    void Set(BVCommand* command, bool bottom) { *this = {command, 0, 1, bottom}; }
};
