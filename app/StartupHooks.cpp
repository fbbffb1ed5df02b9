/*
 * Two lists of hook names are built here. ListStartupHooks asks each layer, at the moment of the
 * call, whether its hook is in place, then adds one entry for each icon dialog and one for each
 * role of the main frame. ListTestSeams returns fixed names and asks nothing. Both lists are kept
 * by hand, so a new or renamed hook setter shows up only once its entry here is edited.
 */
#include "app/StartupHooks.h"

#include "app/AteAppHost.h"
#include "app/CBrevantoApp.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CMainFrame.h"
#include "components/host/BVComponent.h"
#include "components/host/ui/CPropertiesPane.h"
#include "components/host/ui/ComponentDialogHelp.h"
#include "document/ui/DebugDialogRunner.h"
#include "document/ui/WatchDialogs.h"
#include "editor/ui/dialogs/EditorIconDialogs.h"
#include "editor/ui/dialogs/IconDialogFrame.h"
#include "explorer/MacroTreeProgram.h"
#include "explorer/VariableMaintenance.h"
#include "explorer/ui/VariableDialogs.h"
#include "explorer/ui/dialogs/DlgNewMacro.h"
#include "model/ModelHooks.h"
#include "platform/ui/DataExchange.h"
#include "support/FileFunctions.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "vnet/ui/CVNetDialogs.h"

// The answers are a snapshot: a call made before the hooks are installed reports them as missing,
// and a later installation does not alter a list already returned.
std::vector<InstalledHook> ListStartupHooks(const CBrevantoApp& app) {
    // The cast serves only to reach the options object, whose address is compared below; nothing
    // in the application is changed through it.
    auto& self = const_cast<CBrevantoApp&>(app);
    // Most entries ask only whether something is installed, but three also ask whether it is the
    // right thing. The test engine's host must be the application's own, the model options must be
    // the application's own object, and the key target must be a DocumentKeyTarget; anything else
    // counts as not installed. The host is also tested against null, since two null pointers would
    // compare equal and pass as installed.
    std::vector<InstalledHook> hooks = {
        {"SetMessageBoxHook", HasMessageBoxHook()},
        {"plat::ui::SetValidationPrompt", plat::ui::HasValidationPrompt()},
        {"SetFileErrorReporter", HasFileErrorReporter()},
        {"SetNumberedTextLoader", HasNumberedTextLoader()},
        {"KTE_SetTextLoader", HasNumberedTextLoader()},  // the engine's texts come through the same loader
        {"KT_ATE::SetHost", KT_ATE::GetHost() != nullptr && KT_ATE::GetHost() == app.GetTestHost()},
        {"BVComponent::SetHelpHook", BVComponent::HasHelpHook()},
        {"BVComponent::SetCustomiseCodeHook", BVComponent::HasCustomiseCodeHook()},
        {"BVComponent::SetPropertyFrameHook", BVComponent::HasPropertyFrameHook()},
        {"CPropertiesPane::SetHelpHandler", CPropertiesPane::HasHelpHandler()},
        {"SetComponentDialogHelp", HasComponentDialogHelp()},
        {"SetDebugWindowHelp", HasDebugWindowHelp()},
        {"DlgBrowseVar::SetElementPicker", DlgBrowseVar::HasElementPicker()},
        {"DlgBrowseVar::SetTreeMaker", DlgBrowseVar::HasTreeMaker()},
        {"SetModelOptions", &GetModelOptions() == &self.GetOptions()},
        {"SetIconDialogs", GetIconDialogs() != nullptr},
        {"icondlg::SetHelpHandler", icondlg::HasHelpHandler()},
        {"icondlg::SetIconDialogExplorer", icondlg::GetIconDialogExplorer() != nullptr},
        {"SetVariableDialogs", GetVariableDialogs() != nullptr},
        {"vardlg::SetVariableHelpHandler", vardlg::HasVariableHelpHandler()},
        {"macrodlg::SetHelpHandler", macrodlg::HasHelpHandler()},
        {"SetMacroTreeProgram", HasMacroTreeProgram()},
        {"SetDelayWindowFactory", GetDelayWindowFactory() != nullptr},
        {"SetVNetHelpHandler", HasVNetHelpHandler()},
        {"CBrevantoApp::SetSimulationKeyTarget",
         dynamic_cast<const DocumentKeyTarget*>(app.GetSimulationKeyTarget()) != nullptr},
    };
    // The icon kinds whose property dialog the installed dialogs open.
    const auto* iconDialogs = dynamic_cast<const icondlg::EditorIconDialogs*>(GetIconDialogs());
    // Each pair gives the name shown and the dialog template number looked up, so the first entry
    // reads "BVIconDialogs::EditIcon decision" and depends on template 133. If the installed
    // dialogs are missing or are of another class than EditorIconDialogs, the cast above gives
    // null and all of these entries are false, even where the SetIconDialogs entry is true.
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
    // Without a main frame the role entries are left out altogether, not listed as false, so the
    // length of the list depends on whether the frame exists. A caller looking for a role by name
    // must allow for its absence.
    if (const CMainFrame* frame = app.GetMainFrame()) {
        for (const FrameRoleHandler& role : frame->GetRoleHandlers())
            hooks.push_back({role.role, role.handler != nullptr});
    }
    return hooks;
}

// These names are plain strings with no installed state, so they must not be read as a report on
// the running program. A setter that the program begins to install belongs in the list above
// instead.
std::vector<std::string> ListTestSeams() {
    return {
        "CDlgCustomiseCode::SetFileChooser",    // the toolkit's file chooser
        "CDlgCustomiseCode::SetEditorRunner",   // the code editor dialog
        "CPanelCreatorPaneWnd::SetMenuRunner",  // the panel's pop-up menu
        "CVNetDiagramPane::SetMenuRunner",      // the diagram's pop-up menu
        "MacroTreeViewCtrl::SetMenuTracker",    // the explorer's pop-up menu
        "SetDebugDialogRunner",                 // the debug windows' dialogs shown modally
        "SetFileDialogRunner",                  // the toolkit's file dialogs shown modally
        "SetDelayTickSource",                   // the system tick count
        "SetVarExpressionEvaluator",            // Calculation::Execute
        "KT_ATE::SetLogClock",                  // the system clock
    };
}
