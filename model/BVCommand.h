#pragma once
// A flowchart icon as the expression engine's stack machine and the code writers use it:
// its place in the tree (the link), whether a part of it takes part in a run, its id and
// its C code.
#include <cstdint>

#include "model/BVTreeLink.h"

class BVFlowline;
class BVPICDevice;
class CodeBuffer;

class BVCommand : public BVTreeNode {
public:
    // The icon part: 0 is the icon itself; 1 is the icon reached again at the end of one of
    // its branches (the icon decides whether it accepts that re-entry).
    virtual bool IsActive(int part) const = 0;

    // The icon's id from the program-wide counter; 0 for an icon that has none.
    virtual std::uint32_t GetId() const { return 0; }
    // Writes the icon's C code into out, each piece inside a BeginSpan/EndSpan pair; macro
    // is the macro the code is written for, depth the indent depth. Writes nothing here.
    virtual void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) {}
};

// The top-level flowline above an icon: parents lead from an icon to its flowline and from
// a branch flowline to the icon that owns it. Null for an icon in no macro.
BVFlowline* FindMacroOf(const BVCommand* command);
