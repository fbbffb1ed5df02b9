#pragma once
// The base of every role interface a window offers the layers below it (the document's frame,
// a flowchart view's host, a simulation run's views), so that a role's handler can be named
// and checked.
class BVFrameRole {
public:
    virtual ~BVFrameRole() = default;
};

// A role handler that stands in for windows not built yet: it answers as a cancelled dialog
// or an absent window would, and says so through this mark.
class BVStandInRole {
public:
    virtual ~BVStandInRole() = default;
};
