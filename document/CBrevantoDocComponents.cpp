// Removing placed components: the checks that keep a called or still used component, the
// question, and the component leaving the document, the key map and the panel.
#include <algorithm>
#include <list>

#include "components/host/BVComponent.h"
#include "components/host/DornModuleTable.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "document/BVDocumentFrame.h"
#include "document/BVPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "platform/com/ComError.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"

namespace {

// Port (pin 0) of the component; -1 when it has no pin or its control cannot tell.
LONG FirstPinPort(BVComponent& component) {
    if (!component.HasComponentInterface()) return -1;
    try {
        IQuorvaneComponentV5Ptr control = component.GetInterface();
        // Pin 0 is read only after the count shows that it exists; a component without pins
        // answers -1, like one whose control throws.
        return control.PinCount() > 0 ? control.GetPort(0) : -1;
    } catch (const plat::ComError&) {
        return -1;
    }
}

// Only the number of modules matters here; the list and the terminal number are needed for the
// call and then dropped.
bool NeedsModules(const BVComponent& component) {
    std::list<KT_DORN_MODULE> modules;
    int terminal = 0;
    return GetDornModulesForComponent(component.GetClassId(), modules, &terminal) > 0;
}

}  // namespace

bool CBrevantoDoc::IsComponentSelected() {
    return GetSelectedComponent() != nullptr && m_panel && m_panel->IsPanelComponentSelected();
}

// Every refusal comes before the first change, so false means that the project is untouched.
// Passing false for ask skips the module check and the question, but a component that a macro
// still calls is kept even then.
bool CBrevantoDoc::RemoveComponent(BVComponent* component, bool ask) {
    if (!m_p->components.Contains(component)) return false;
    const std::wstring name = component->FormatName(1);

    BVCommand* icon = nullptr;
    BVFlowline* macro = nullptr;
    if (FindMacroCall(std::wstring(), name, &icon, &macro)) {
        DocMessage(200, {macro ? macro->GetName() : L"?", icon ? icon->GetDescription() : L"?"},
                   MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    const BVPICDevice* chip = GetDevice();
    const int record = FindDornComponentIndex(component->GetClassId());
    if (ask && chip && chip->IsIndustrialController() && record > 0) {
        // The connection value is worked out from this component's instance number and record.
        // Another component whose pin 0 has that value as its port is still using this one.
        const LONG code = DornConnectionValue(static_cast<int>(component->GetInstanceNumber()), record);
        for (const auto& other : m_p->components) {
            // The component itself and others with a record above 0 are passed over, as only
            // components that need modules can depend on this one.
            if (other.get() == component || FindDornComponentIndex(other->GetClassId()) > 0) continue;
            if (!NeedsModules(*other) || FirstPinPort(*other) != code) continue;
            DocMessage(33472, {name, other->FormatName(1)}, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }

    if (ask && DocMessage(164, {name}, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;

    // Ownership moves to this local, which keeps the object alive while the panel is told by
    // pointer. It is destroyed before the redraw, so the panel must have dropped the pointer by
    // then.
    std::unique_ptr<BVComponent> removed = m_p->components.Take(component);
    m_p->keyMap.ClearComponent(name);
    if (m_panel) m_panel->RemovePanelComponent(component);
    if (m_roles) m_roles->network.RemoveNetNode(name);
    removed.reset();
    if (m_panel) m_panel->RedrawPanel();
    SetProgramModified(true, false);
    return true;
}

bool CBrevantoDoc::RemoveSelectedComponent() {
    // Removing the selected component also clears the selection.
    BVComponent* selected = GetSelectedComponent();
    return selected && RemoveComponent(selected, true);
}

// With show false no frame opens, but a component that has property pages still marks the program
// modified and is refreshed on the panel.
void CBrevantoDoc::ShowComponentProperties(bool show) {
    BVComponent* component = GetSelectedComponent();
    if (!component) return;
    if (component->GetPropertyPages().empty()) {
        if (show) DocMessage(216, {}, MB_OK);
        return;
    }
    if (show) {
        // The pages read the host's profile while the frame is open, the default one after.
        struct ProfileScope {
            ProfileScope() { BVComponent::SetCurrentProfile(BVComponent::kHostProfile); }
            // Restoring in the destructor puts the default profile back even when the property
            // frame throws.
            ~ProfileScope() { BVComponent::SetCurrentProfile(BVComponent::kDefaultProfile); }
        };
        {
            ProfileScope profile;
            component->ShowPropertyFrame(DocText(217));
        }
        // Set after the frame has closed, so the custom code takes the path as the user left it.
        component->GetCustomCode().SetCodeFile(component->GetCodeFilePath());
    }
    SetProgramModified(true, false);
    if (m_panel) m_panel->RefreshSelectedComponent();
}
