#pragma once
// The keys the application intercepts before any window sees them: Delete goes straight to
// its target (so an edit control in a pane gets it, not the flowchart's delete command); digit
// keys, F5 and F8 drive a running simulation.
#include <functional>
#include <memory>

class CBrevantoDoc;

// What the simulation offers to the keys; the project document's run control implements it.
class SimulationKeyTarget {
public:
    virtual ~SimulationKeyTarget() = default;
    virtual bool IsSimulationRunning() const = 0;
    // Set while a watch or debug dialog is open.
    virtual bool IsWatchBusy() const = 0;
    virtual void OnSimulatedKeyDown(int key, unsigned flags) = 0;
    virtual void OnSimulatedKeyUp(int key, unsigned flags) = 0;
    virtual void OnSimStepInto() = 0;
    virtual void OnSimStepOver() = 0;
    virtual void OnSimRun() = 0;
};

// The open project's run control as the keys' target; the project is asked for anew at every
// key (none open: nothing runs); the watch is busy while the project's watch dialogs are open.
class DocumentKeyTarget : public SimulationKeyTarget {
public:
    using DocumentSource = std::function<CBrevantoDoc*()>;
    explicit DocumentKeyTarget(DocumentSource source) : m_source(std::move(source)) {}
    bool IsSimulationRunning() const override;
    bool IsWatchBusy() const override;
    void OnSimulatedKeyDown(int key, unsigned flags) override;
    void OnSimulatedKeyUp(int key, unsigned flags) override;
    void OnSimStepInto() override;
    void OnSimStepOver() override;
    void OnSimRun() override;

private:
    DocumentSource m_source;
};

// Virtual-key codes of the keys handled.
inline constexpr int VK_DELETE_KEY = 46;
inline constexpr int VK_F1_KEY = 112;
inline constexpr int VK_F5_KEY = 116;
inline constexpr int VK_F8_KEY = 119;

struct KeyInput {
    bool down = true;     // key down, else key up
    int key = 0;          // virtual-key code
    bool repeat = false;  // auto-repeat of a held key
    bool shift = false;
    bool control = false;
    unsigned flags = 0;  // the key's flag word, handed on to the simulation
};

enum class KeyRoute {
    PassOn,         // the normal handling
    Consumed,       // handled here (or swallowed)
    DeliverDirect,  // Delete: to the focused window only, no accelerator
};

// The route of one key. documentOpen: a project is open; target may be null.
// deleteOnFlowView: the key's window is a flowchart view of the active macro.
KeyRoute RouteKey(const KeyInput& key, bool documentOpen, SimulationKeyTarget* target, bool deleteOnFlowView);
