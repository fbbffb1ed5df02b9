// The component commands of the document: placing a component from the components toolbar
// (with the industrial controller's rules), the pin connections and the key map.
#include <list>
#include <vector>

#include "components/host/BVComponent.h"
#include "components/host/DornModuleTable.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "support/KTUUID.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"

namespace {

// The industrial controller's own component.
GUID ControllerClsid() {
    GUID g{};
    GuidFromString(L"5321384F-582F-4990-B259-B1EE4E7E264B", &g);
    return g;
}

}  // namespace

// Checks the new component against the chip and the components already placed, then places it,
// wires it and marks the program changed. Each refusal shows its message and returns before
// anything in the document has changed.
void CBrevantoDoc::OnAddComponent(UINT commandId) {
    GUID clsid{};
    if (!m_roles || !m_roles->components.GetComponentClsid(commandId, clsid)) return;
    const BVPICDevice* chip = GetDevice();
    const bool industrial = chip && chip->IsIndustrialController();

    // Most recently placed first.
    std::vector<LONG> used;
    BVComponent* existing = nullptr;
    bool controller = false;
    struct Module {
        BVComponent* component;
        int record;
    };
    std::vector<Module> modules;
    for (int i = GetComponentCount() - 1; i >= 0; --i) {
        BVComponent* c = GetComponent(i);
        if (c->GetClassId() == clsid) {
            used.push_back(c->GetInstanceNumber());
            existing = c;
        }
        if (c->GetClassId() == ControllerClsid()) controller = true;
        // Only a record above 0 counts as a module here. Because the loop runs backwards, this
        // list is ordered from the newest placement to the oldest.
        if (const int record = FindDornComponentIndex(c->GetClassId()); record > 0) modules.push_back({c, record});
    }

    const int newRecord = FindDornComponentIndex(clsid);
    // -1 means no module connection: the pins then keep what AutoConnectPins gave them.
    LONG connection = -1;
    if (newRecord > 0) {
        if (!industrial) {
            DocMessage(33490, {}, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (!controller) {
            DocMessage(33491, {}, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    } else if (industrial && clsid != ControllerClsid()) {
        // The controller's own component needs no module (the module table does not list it,
        // and refusing it would leave no module placeable).
        std::list<KT_DORN_MODULE> kinds;
        int terminalKind = 0;
        // A negative result refuses the component, 0 lets it through without a module, and a
        // positive one demands a placed module whose record is among the kinds.
        const int needed = GetDornModulesForComponent(clsid, kinds, &terminalKind);
        if (needed < 0) {
            DocMessage(33492, {}, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (needed > 0) {
            // The first fit wins, so with two fitting modules placed the newer one gets the
            // connection.
            for (const Module& m : modules) {
                bool fits = false;
                for (KT_DORN_MODULE k : kinds) fits = fits || k == m.record;
                if (!fits) continue;
                connection = DornConnectionValue(static_cast<int>(m.component->GetInstanceNumber()), m.record);
                break;
            }
            if (connection == -1) {
                DocMessage(33493, {}, MB_OK | MB_ICONEXCLAMATION);
                return;
            }
        }
    }

    LONG instance = 0;
    // The first component of a class takes instance 0 and skips both limits, since whether several
    // are allowed is asked of a component already placed.
    if (existing) {
        instance = NextInstanceNumber(clsid);
        const std::wstring display = m_roles->loading.GetComponentDisplayName(clsid);
        if (!existing->IsMultipleAllowed()) {
            DocMessage(192, {L"1", display}, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // The number is the lowest free one, so 4 means 0 to 3 are all taken. With 0, 1 and 3
        // taken it would be 2, and the module is accepted.
        if (industrial && newRecord > 0 && instance >= 4) {
            DocMessage(192, {L"4", display}, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }

    if (BVComponent* placed = m_roles->components.AddComponent(*this, clsid, instance)) {
        // This must come before the module wiring below, which overwrites the port of every pin.
        AutoConnectPins(placed);
        // A slave is connected to itself, through its own instance number, and not to another
        // module.
        if (newRecord == kDornSlave) connection = DornConnectionValue(static_cast<int>(instance), kDornSlave);
        if (connection != -1) {
            IQuorvaneComponentV5Ptr control = placed->GetInterface();
            const LONG pins = control.PinCount();
            for (LONG j = 0; j < pins; ++j) {
                control.PutPort(j, connection);
                // Bits count from 1: pins 0, 1 and 2 get bits 1, 2 and 3. A slave's bits are left
                // as they are.
                if (newRecord != kDornSlave) control.PutBit(j, j + 1);
            }
        }
        SetProgramModified(true, false);
        // Pins held by others are reported only for ordinary wiring, as a module connection has
        // replaced the wanted ports.
        if (connection == -1) {
            const std::wstring taken = DescribePinsTakenByOthers(placed);
            if (!taken.empty()) ShowMessageBox(taken, MB_OK | MB_ICONINFORMATION);
        }
    }
    SetupComponentsForTarget();
}

void CBrevantoDoc::EditPinConnections() {
    BVComponent* component = GetSelectedComponent();
    if (!component) return;
    const int record = FindDornComponentIndex(component->GetClassId());
    const bool module = record >= 1 && record != kDornController;
    // The order matters: the interface is asked for its pins only once the component is known to
    // have one.
    if (module || !component->HasComponentInterface() || component->GetInterface().PinCount() < 1) {
        DocMessage(293, {}, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_roles) m_roles->components.RunPinConnections(*this, *component);
    SetProgramModified(true, false);
}

bool CBrevantoDoc::EditKeyMap(void* parent) {
    bool keys = false;
    for (int i = 0; i < GetComponentCount() && !keys; ++i) {
        BVComponent* c = GetComponent(i);
        keys = c->HasComponentInterface() && c->GetInterface().SupportsKeys() > 0;
    }
    if (!keys) {
        DocMessage(265, {}, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // A dialog that is cancelled leaves the program unmarked and saves no undo step.
    if (!m_roles || !m_roles->components.RunKeyMap(*this, parent)) return false;
    // The program id stays, unlike after a placement, and the undo step is saved separately by the
    // next call.
    SetProgramModified(false, false);
    SaveUndoStep();
    return true;
}
