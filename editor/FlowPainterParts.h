#pragma once
// Small helpers shared by the painter's files.
#include <algorithm>
#include <array>

#include "model/BVCommand.h"
#include "platform/types.h"

namespace flowpaint {

inline constexpr std::array<const wchar_t*, 4> kAnchorParts = {L"main0", L"sub0", L"main1", L"sub1"};
inline constexpr std::array<const wchar_t*, 4> kAnchorNames = {L"in", L"out", L"hin", L"hout"};

// Flag 10 of a loop: its text and annotation belong to the tail.
inline constexpr int kFlagTextAtTail = 10;

inline RECT Join(const RECT& a, const RECT& b) {
    return {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right), std::min(a.bottom, b.bottom)};
}

inline RECT Moved(RECT r, LONG dx, LONG dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
inline RECT Moved(RECT r, POINT p) {
    return Moved(r, p.x, p.y);
}
inline POINT Plus(POINT a, POINT b) {
    return {a.x + b.x, a.y + b.y};
}

// The icon after this one in its flowline.
inline BVCommand* NextInFlowline(const BVCommand* c) {
    return c->link.next ? static_cast<BVCommand*>(c->link.next->owner) : nullptr;
}

}  // namespace flowpaint
