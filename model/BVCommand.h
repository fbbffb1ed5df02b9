#pragma once
// A flowchart icon as the expression engine's stack machine uses it: its place in the
// tree (the link) and whether a part of it takes part in a run.
#include "model/BVTreeLink.h"

class BVCommand : public BVTreeNode {
public:
    // The icon part: 0 is the icon itself; 1 is the icon reached again at the end of one of
    // its branches (the icon decides whether it accepts that re-entry).
    virtual bool IsActive(int part) const = 0;
};
