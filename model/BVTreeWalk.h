#pragma once
// Steps through a program's tree of icons in tree order (pre-order: a flowline's icons
// first to last, each followed by its branch flowlines in branch order), the search by
// icon id, and the base of visitors that walk macros or a whole document.
class BVCommand;
class BVFlowline;
class BVProject;

// Step flags: 1 may descend into branches, 2 may move to a sibling, 4 may climb out of a
// branch; 255 gives full tree order. The walk gives null instead of returning stop.
constexpr int kWalkDescend = 1;
constexpr int kWalkSibling = 2;
constexpr int kWalkClimb = 4;
constexpr int kWalkAll = 255;

BVCommand* GetNextCommand(const BVCommand* icon, const BVCommand* stop, int flags);
BVCommand* GetPrevCommand(const BVCommand* icon, const BVCommand* stop, int flags);
// Across the document's macros, from the first macro after the last when wrap is set.
BVCommand* FindNextCommandInDocument(BVProject* document, const BVCommand* icon, bool wrap);
BVCommand* FindPrevCommandInDocument(BVProject* document, const BVCommand* icon, bool wrap);
BVCommand* FindCommandById(const BVFlowline* flowline, unsigned id);
// True when the flowline is the icon's flowline or encloses it.
bool IsCommandInFlowline(const BVFlowline* flowline, const BVCommand* icon);

// Visit codes: 0 continue, 1 skip what the item holds, 2 stop the walk.
class BVCmdTreeMan {
public:
    virtual ~BVCmdTreeMan() = default;
    virtual int VisitFlowline(BVFlowline* flowline) { return 0; }
    virtual int VisitCommand(BVCommand* icon) { return 0; }
    virtual void OnStopAtCommand(BVCommand* icon) {}
    virtual void OnStopAtFlowline(BVFlowline* flowline) {}

    // True when the walk ran to its end.
    bool Walk(BVFlowline* flowline);
    bool WalkDocument(BVProject* document);
};
