// The project document's menu and toolbar commands as the main frame routes them: what the
// active flowchart view does not take goes to the open document, with the document's rules
// for when each command is available. A few application commands that also run without a
// project share the table.
#include <wx/dialog.h>
#include <wx/event.h>

#include "app/CBrevantoApp.h"
#include "app/ui/CBrevantoView.h"
#include "app/ui/CCompMsgFrm.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/MainFramePanes.h"
#include "app/ui/ProgramExportHost.h"
#include "document/CBrevantoDoc.h"
#include "document/ToolDefaults.h"
#include "document/ui/WatchDialogs.h"
#include "documenter/ui/DlgExportWizard.h"
#include "model/BVFlowline.h"
#include "support/ui/DesktopAlert.h"
#include "targets/BVPICDevice.h"

namespace {

// When a command is available.
enum class Rule {
    Always,
    NotSimulating,        // no simulation runs
    NoSimulationNoBuild,  // ... and the compiler-messages window runs no build
    SeveralMacros,        // no simulation and more than one macro
    ActiveMacro,          // no simulation and a macro window is active
    WithPath,             // no simulation and the project has a file
    ViewCFile,            // as WithPath when an outside viewer is allowed, else NotSimulating
    Run,                  // run and the steps: not running, or paused
    Stop,                 // while simulating (in-circuit: while the link to the board is open)
    Undo,
    Redo,
    Pause,         // simulating (in-circuit: the link open, the target running), not paused
    Simulating,    // the debug views: while simulating
    AnalogueView,  // simulating on a chip with analogue inputs
    FlowView,      // the active view is a flowchart view
    PanelVisible,  // the panel is shown and no simulation runs
};

using CommandAction = void (*)(CBrevantoDoc& doc, CMainFrame& frame);
using CommandCheck = bool (*)(CBrevantoDoc& doc, CMainFrame& frame);
using AppAction = void (*)(CMainFrame& frame);

struct DocumentCommand {
    UINT id;
    CommandAction run;
    Rule rule;
    CommandCheck checked = nullptr;
    // An application command: runs with or without a project; the rule applies to an open one.
    AppAction runApp = nullptr;
};

bool IsPaneShown(CMainFrame& frame, const char* pane) {
    return frame.GetPanes().IsPaneVisible(pane);
}

void TogglePane(CMainFrame& frame, const char* pane) {
    frame.GetPanes().ShowPane(pane, !frame.GetPanes().IsPaneVisible(pane));
}

void RunDocumentDialog(wxDialog& dialog) {
    const FrameDialogs::TextDialogRunner& runner = FrameDialogs::GetTextDialogRunner();
    if (runner)
        runner(dialog);
    else
        dialog.ShowModal();
}

// Every breakpoint of every macro cleared, the views laid out again.
void ClearAllBreakpoints(CBrevantoDoc& doc) {
    for (int i = 0; i < doc.GetMacroCount(); ++i)
        if (BVFlowline* macro = doc.GetMacro(i)) macro->ClearBreakpoints();
    doc.RefreshViews(nullptr, true);
}

// The other view kind of the active window: another window of the macro showing it, or the
// active window itself turned to it.
void SwitchViewKind(CBrevantoDoc& doc, CMainFrame& frame) {
    CBrevantoView* view = frame.GetMacroViews().GetActiveFlowView();
    if (!view || !view->GetMacro()) return;
    const int other = view->GetViewKind() != 1 ? 1 : 0;
    if (!doc.FindMacroView(view->GetMacro(), other, true, false)) view->SetViewKind(other);
}

const DocumentCommand kCommands[] = {
    {32792, [](CBrevantoDoc& d, CMainFrame&) { d.OnCompileAndProgram(); }, Rule::NoSimulationNoBuild},
    {32959, [](CBrevantoDoc& d, CMainFrame&) { d.OnCompileToHex(); }, Rule::NoSimulationNoBuild},
    {32793, [](CBrevantoDoc& d, CMainFrame&) { d.OnCheckCode(); }, Rule::NoSimulationNoBuild},
    {32971, [](CBrevantoDoc& d, CMainFrame&) { d.OnViewCFile(); }, Rule::ViewCFile},
    {32970, [](CBrevantoDoc& d, CMainFrame&) { d.OnViewListing(); }, Rule::WithPath},
    {32934,
     [](CBrevantoDoc&, CMainFrame& f) {
         if (CCompMsgFrm* window = f.GetBuildWindows().GetCompilerMessages()) window->Show();
     },
     Rule::Always},
    {32977, [](CBrevantoDoc& d, CMainFrame&) { d.OnProjectOptions(); }, Rule::NoSimulationNoBuild},
    {32779, [](CBrevantoDoc& d, CMainFrame&) { d.OnNewMacro(); }, Rule::NoSimulationNoBuild},
    {33010,
     [](CBrevantoDoc& d, CMainFrame& f) {
         if (BVFlowline* active = f.GetMacroViews().GetActiveMacro()) d.NewMacro(active->GetName());
     },
     Rule::ActiveMacro},
    {32780, [](CBrevantoDoc& d, CMainFrame&) { d.EditCurrentMacro(); }, Rule::ActiveMacro},
    {32782, [](CBrevantoDoc& d, CMainFrame&) { d.OnDeleteMacro(); }, Rule::SeveralMacros},
    {32958, [](CBrevantoDoc& d, CMainFrame&) { d.OnEditMacroDescription(); }, Rule::NoSimulationNoBuild},
    {32795, [](CBrevantoDoc& d, CMainFrame&) { d.OnExportMacro(); }, Rule::SeveralMacros},
    {32796, [](CBrevantoDoc& d, CMainFrame&) { d.OnImportMacro(); }, Rule::NoSimulationNoBuild},
    {32783, [](CBrevantoDoc& d, CMainFrame&) { d.OnSimRun(); }, Rule::Run},
    {32787, [](CBrevantoDoc& d, CMainFrame&) { d.OnSimStepInto(); }, Rule::Run},
    {32939, [](CBrevantoDoc& d, CMainFrame&) { d.OnSimStepOver(); }, Rule::Run},
    {32785, [](CBrevantoDoc& d, CMainFrame&) { d.OnSimStop(); }, Rule::Stop},
    {33212,
     [](CBrevantoDoc&, CMainFrame&) {
         ProgramExportHost host;
         RunExportWizard(host);
     },
     Rule::NotSimulating},
    {57643, [](CBrevantoDoc& d, CMainFrame&) { d.OnEditUndo(); }, Rule::Undo},
    {57644, [](CBrevantoDoc& d, CMainFrame&) { d.OnEditRedo(); }, Rule::Redo},
    {32784,
     [](CBrevantoDoc& d, CMainFrame& f) {
         d.PauseSimulation();
         f.GetDebugWindows().SetCallStackViewActive(true);
         f.GetDebugWindows().SetVariableViewActive(true);
     },
     Rule::Pause},
    {32786, [](CBrevantoDoc& d, CMainFrame&) { d.SetIcdMode(!d.IsInCircuitDebugging()); }, Rule::NotSimulating,
     [](CBrevantoDoc& d, CMainFrame&) { return d.IsInCircuitDebugging(); }},
    {33003, [](CBrevantoDoc& d, CMainFrame&) { d.SetIcdMode(!d.IsInCircuitDebugging()); }, Rule::NotSimulating,
     [](CBrevantoDoc& d, CMainFrame&) { return d.IsInCircuitDebugging(); }},
    {32789, [](CBrevantoDoc&, CMainFrame&) {}, Rule::NotSimulating},
    {32775, [](CBrevantoDoc&, CMainFrame& f) { TogglePane(f, VariableView::kPaneName); }, Rule::Simulating,
     [](CBrevantoDoc&, CMainFrame& f) { return IsPaneShown(f, VariableView::kPaneName); }},
    {32777, [](CBrevantoDoc&, CMainFrame& f) { TogglePane(f, CallStackView::kPaneName); }, Rule::Simulating,
     [](CBrevantoDoc&, CMainFrame& f) { return IsPaneShown(f, CallStackView::kPaneName); }},
    {32941, [](CBrevantoDoc&, CMainFrame& f) { TogglePane(f, BVAnalogueView::kPaneName); }, Rule::AnalogueView,
     [](CBrevantoDoc&, CMainFrame& f) { return IsPaneShown(f, BVAnalogueView::kPaneName); }},
    {32821,
     [](CBrevantoDoc& d, CMainFrame& f) {
         DlgBrowseVar dialog(&d, false, &f);
         RunDocumentDialog(dialog);
         f.GetExplorerPanes().InvalidateExplorer();
     },
     Rule::NoSimulationNoBuild},
    {32961, [](CBrevantoDoc& d, CMainFrame&) { ClearAllBreakpoints(d); }, Rule::Always},
    {33211, SwitchViewKind, Rule::FlowView,
     [](CBrevantoDoc&, CMainFrame& f) {
         CBrevantoView* view = f.GetMacroViews().GetActiveFlowView();
         return view && view->GetViewKind() == 1;
     }},
    {33004, [](CBrevantoDoc& d, CMainFrame&) { d.OnExportPanel(); }, Rule::PanelVisible},
    {33005, [](CBrevantoDoc& d, CMainFrame&) { d.OnImportPanel(); }, Rule::PanelVisible},
    {32978, nullptr, Rule::NotSimulating, nullptr,
     [](CMainFrame&) {
         if (CBrevantoApp* app = CBrevantoApp::Get()) app->OnComponentList();
     }},
};

const DocumentCommand* Find(UINT id) {
    for (const DocumentCommand& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

bool IsAvailable(Rule rule, CBrevantoDoc& doc, CMainFrame& frame) {
    const bool simulating = doc.IsSimulationRunning();
    switch (rule) {
        case Rule::Always:
            return true;
        case Rule::NotSimulating:
            return !simulating;
        case Rule::NoSimulationNoBuild: {
            CCompMsgFrm* window = frame.GetBuildWindows().GetCompilerMessagesIfMade();
            return !simulating && !(window && window->IsBusy());
        }
        case Rule::SeveralMacros:
            return !simulating && doc.GetMacroCount() > 1;
        case Rule::ActiveMacro:
            return !simulating && frame.GetMacroViews().GetActiveMacro() != nullptr;
        case Rule::WithPath:
            return !simulating && !doc.GetPathName().empty();
        case Rule::ViewCFile:
            return !simulating && (GetToolFlag(L"AllowExtViewer") == 0 || !doc.GetPathName().empty());
        case Rule::Run:
            return !simulating || doc.IsSimulationPaused();
        case Rule::Stop:
            return doc.IsInCircuitDebugging() ? doc.IsIcdLinkOpen() : simulating;
        case Rule::Undo:
            return doc.CanEditUndo();
        case Rule::Redo:
            return doc.CanEditRedo();
        case Rule::Pause:
            if (!simulating) return false;
            // The in-circuit run asks its link through the document's own rule.
            return !doc.IsSimulationPaused();
        case Rule::Simulating:
            return simulating;
        case Rule::AnalogueView: {
            const BVPICDevice* chip = doc.GetDevice();
            return simulating && chip && chip->GetADCCount() > 0;
        }
        case Rule::FlowView:
            return frame.GetMacroViews().GetActiveFlowView() != nullptr;
        case Rule::PanelVisible:
            return !simulating && frame.GetPanel().IsPanelVisible();
    }
    return false;
}

}  // namespace

bool CMainFrame::ExecuteDocumentCommand(UINT command) {
    const DocumentCommand* c = Find(command);
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    if (!c || (!doc && !c->runApp)) return false;
    // The menu may be stale: a command the rules refuse now does nothing.
    if (doc && !IsAvailable(c->rule, *doc, *this)) return true;
    ::CloseDesktopAlert();
    if (c->runApp)
        c->runApp(*this);
    else
        c->run(*doc, *this);
    return true;
}

bool CMainFrame::UpdateDocumentCommand(UINT command, wxUpdateUIEvent& event) {
    const DocumentCommand* c = Find(command);
    if (!c) return false;
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    event.Enable(doc ? IsAvailable(c->rule, *doc, *this) : c->runApp != nullptr);
    if (c->checked) event.Check(doc && c->checked(*doc, *this));
    return true;
}
