/*
 * RouteKey decides for each key whether the simulation takes it, the focused window gets it
 * directly, or normal handling goes on. It acts through the SimulationKeyTarget interface, and
 * DocumentKeyTarget forwards those calls to whichever document its source returns at that moment,
 * doing nothing when there is none.
 */
#include "app/SimulationKeys.h"

#include "document/CBrevantoDoc.h"

namespace {

// Both rows of digits count: codes 48 to 57 are the main keys and 96 to 105 the numeric keypad.
bool IsDigitKey(int key) {
    return (key >= 48 && key <= 57) || (key >= 96 && key <= 105);
}

}  // namespace

KeyRoute RouteKey(const KeyInput& key, bool documentOpen, SimulationKeyTarget* target, bool deleteOnFlowView) {
    // Delete is settled before the simulation is considered, so a running simulation does not
    // change its route.
    if (key.key == VK_DELETE_KEY && !deleteOnFlowView) return KeyRoute::DeliverDirect;
    if (documentOpen && target && target->IsSimulationRunning() && !target->IsWatchBusy()) {
        if (IsDigitKey(key.key)) {
            if (key.down) {
                // Auto-repeats are swallowed, so a held digit reaches the simulation as one key
                // down and, later, one key up.
                if (!key.repeat) target->OnSimulatedKeyDown(key.key, key.flags);
            } else {
                target->OnSimulatedKeyUp(key.key, key.flags);
            }
            return KeyRoute::Consumed;
        }
        // Only the key down is taken; the release of F8 or F5 passes on.
        if (key.down && key.key == VK_F8_KEY && !key.control) {
            if (key.shift)
                target->OnSimStepOver();
            else
                target->OnSimStepInto();
            return KeyRoute::Consumed;
        }
        if (key.down && key.key == VK_F5_KEY && !key.shift && !key.control) {
            target->OnSimRun();
            return KeyRoute::Consumed;
        }
    }
    if (!documentOpen && key.down && key.key == VK_F1_KEY) return KeyRoute::Consumed;
    return KeyRoute::PassOn;
}

bool DocumentKeyTarget::IsWatchBusy() const {
    CBrevantoDoc* doc = m_source ? m_source() : nullptr;
    return doc && doc->IsWatchBusy();
}

bool DocumentKeyTarget::IsSimulationRunning() const {
    CBrevantoDoc* doc = m_source();
    return doc && doc->IsSimulationRunning();
}

// The flag word stops here, as the document takes the key code alone.
void DocumentKeyTarget::OnSimulatedKeyDown(int key, unsigned) {
    if (CBrevantoDoc* doc = m_source()) doc->OnSimulatedKeyDown(static_cast<UINT>(key));
}

void DocumentKeyTarget::OnSimulatedKeyUp(int key, unsigned) {
    if (CBrevantoDoc* doc = m_source()) doc->OnSimulatedKeyUp(static_cast<UINT>(key));
}

void DocumentKeyTarget::OnSimStepInto() {
    if (CBrevantoDoc* doc = m_source()) doc->OnSimStepInto();
}

void DocumentKeyTarget::OnSimStepOver() {
    if (CBrevantoDoc* doc = m_source()) doc->OnSimStepOver();
}

void DocumentKeyTarget::OnSimRun() {
    if (CBrevantoDoc* doc = m_source()) doc->OnSimRun();
}
