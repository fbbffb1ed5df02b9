#pragma once
// The base of every role interface a window offers the layers below it (the document's frame,
// a flowchart view's host, a simulation run's views), so that a role's handler can be named
// and checked.
class BVFrameRole {
public:
    virtual ~BVFrameRole() = default;
};

// A role and the object that answers it, named as the role.
struct FrameRoleHandler {
    const char* role;
    const BVFrameRole* handler;
};
