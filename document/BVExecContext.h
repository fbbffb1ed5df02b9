#pragma once
// The running simulation as the engine's port variables reach it.
class PortState;

class BVExecContext {
public:
    virtual ~BVExecContext() = default;
    // The simulated pins of the run; null when the run has none.
    virtual PortState* GetPortState() = 0;
};
