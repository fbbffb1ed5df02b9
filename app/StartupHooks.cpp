#include "app/StartupHooks.h"

#include "app/AteAppHost.h"
#include "app/CBrevantoApp.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CMainFrame.h"
#include "components/host/BVComponent.h"
#include "editor/ui/dialogs/EditorIconDialogs.h"
#include "explorer/VariableMaintenance.h"
#include "model/ModelHooks.h"
#include "support/MessageBox.h"

std::vector<InstalledHook> ListStartupHooks(const CBrevantoApp& app) {
    auto& self = const_cast<CBrevantoApp&>(app);
    std::vector<InstalledHook> hooks = {
        {"SetMessageBoxHook", HasMessageBoxHook()},
        {"KT_ATE::SetHost", KT_ATE::GetHost() != nullptr && KT_ATE::GetHost() == app.GetTestHost()},
        {"BVComponent::SetHelpHook", BVComponent::HasHelpHook()},
        {"BVComponent::SetCustomiseCodeHook", BVComponent::HasCustomiseCodeHook()},
        {"SetModelOptions", &GetModelOptions() == &self.GetOptions()},
        {"SetIconDialogs", GetIconDialogs() != nullptr},
        {"SetVariableDialogs", GetVariableDialogs() != nullptr},
        {"SetDelayWindowFactory", GetDelayWindowFactory() != nullptr},
        {"CBrevantoApp::SetSimulationKeyTarget",
         dynamic_cast<const DocumentKeyTarget*>(app.GetSimulationKeyTarget()) != nullptr},
    };
    // The icon kinds whose property dialog the installed dialogs open.
    const auto* iconDialogs = dynamic_cast<const icondlg::EditorIconDialogs*>(GetIconDialogs());
    for (const auto& [name, dialogTemplate] : std::vector<std::pair<std::string, int>>{{"decision", 133},
                                                                                       {"delay", 135},
                                                                                       {"interrupt", 137},
                                                                                       {"macro call", 138},
                                                                                       {"component macro call", 311},
                                                                                       {"input", 162},
                                                                                       {"output", 163},
                                                                                       {"loop", 185},
                                                                                       {"switch", 195}})
        hooks.push_back({"BVIconDialogs::EditIcon " + name,
                         iconDialogs && icondlg::EditorIconDialogs::HasIconDialog(dialogTemplate)});
    if (const CMainFrame* frame = app.GetMainFrame()) {
        for (const BVDocumentFrame::RoleHandler& role : frame->GetRoleHandlers())
            hooks.push_back({role.role, role.handler && !dynamic_cast<const BVStandInRole*>(role.handler)});
    }
    return hooks;
}
