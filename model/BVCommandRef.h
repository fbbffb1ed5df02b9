#pragma once
// A reference to one icon by two run-time ids: its top-level macro's and its own.
// Ids are never 0 for a live icon; {0, 0} is the empty reference. Not stored in files.
#include <cstdint>

struct BVCommandRef {
    std::uint32_t macroId = 0;
    std::uint32_t iconId = 0;

    bool IsSet() const { return macroId != 0 && iconId != 0; }
    void Clear() { macroId = iconId = 0; }
    friend bool operator==(const BVCommandRef&, const BVCommandRef&) = default;
};
