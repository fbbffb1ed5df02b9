/*
 * Runs and enables the frame's application-wide commands and owns the access to the single
 * find-and-replace dialog. Execute and Update each return true for the ids they handle, so the
 * caller can try elsewhere on false. The dialog is reached through one weak reference, which the
 * create, show and destroy functions share.
 */
#include "app/ui/ShellCommands.h"

#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/weakref.h>

#include "app/CBrevantoApp.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/ExplorerPanes.h"
#include "app/ui/SearchReplace.h"
#include "app/ui/WebPortal.h"
#include "document/CBrevantoDoc.h"
#include "platform/ui/Commands.h"

namespace {

// A weak reference turns null by itself if the dialog is destroyed elsewhere, for example along
// with its parent.
wxWeakRef<SearchReplace>& SearchDialog() {
    static wxWeakRef<SearchReplace> dialog;
    return dialog;
}

// Also true when no project is open.
bool NoSimulation() {
    CBrevantoDoc* document = CBrevantoApp::GetDocument();
    return !document || !document->IsSimulationRunning();
}

}  // namespace

void DestroySearchReplace() {
    if (SearchReplace* dialog = SearchDialog().get()) {
        dialog->Hide();
        dialog->Destroy();
    }
    // Destruction of a top-level window may be delayed until idle time, so the reference is
    // dropped now to keep GetSearchReplace from returning a dying dialog.
    SearchDialog().Release();
}

SearchReplace* CreateSearchReplace(CBrevantoDoc* document) {
    DestroySearchReplace();
    auto* dialog = new SearchReplace(document);
    // On failure nothing is stored, so the next request tries again.
    if (!dialog->CreateFromTemplate()) {
        dialog->Destroy();
        return nullptr;
    }
    dialog->InitDialog();
    SearchDialog() = dialog;
    return dialog;
}

SearchReplace* GetSearchReplace() {
    return SearchDialog().get();
}

// Hiding never creates a dialog, and showing creates one only when a project is open.
void ShowSearchReplace(bool show, bool replace) {
    CBrevantoDoc* document = CBrevantoApp::GetDocument();
    SearchReplace* dialog = SearchDialog().get();
    if (show && document && !dialog) dialog = CreateSearchReplace(document);
    if (!dialog) return;
    if (!show) {
        dialog->Hide();
        return;
    }
    dialog->Show();
    if (replace)
        if (auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(plat::ui::WxIdOf(33244)))) {
            // SetValue sends no checkbox event, so OnReplaceBox is called by hand to enable the
            // replace controls.
            box->SetValue(true);
            dialog->OnReplaceBox();
        }
    dialog->Raise();
    dialog->FocusFindText();
}

bool ExecuteShellCommand(CMainFrame& frame, int id) {
    CBrevantoApp* app = CBrevantoApp::Get();
    switch (id) {
        case kOptionsCommand:
            // The command counts as handled even when a running simulation blocks it.
            if (app && NoSimulation()) app->OnOptions();
            return true;
        case kWebPortalCommand:
            OpenWebPortal(1, 0);
            return true;
        case kWebLinksCommand:
            if (frame.GetExplorerPanes().GetPane(2)) frame.GetExplorerPanes().ShowExplorerPane(2, true);
            return true;
        case kCatalogueArrivedCommand:
            frame.GetExplorerPanes().OnCatalogueArrived();
            return true;
        case kFindCommand:
        case kReplaceCommand:
            // Each request makes the dialog again; the old one is hidden and destroyed first.
            DestroySearchReplace();
            ShowSearchReplace(true, id == kReplaceCommand);
            return true;
        default:
            return false;
    }
}

// The catalogue's arrival has no state to update and falls to the default.
bool UpdateShellCommand(CMainFrame&, wxUpdateUIEvent& event, int id) {
    switch (id) {
        case kOptionsCommand:
            event.Enable(NoSimulation());
            return true;
        case kFindCommand:
        case kReplaceCommand:
            event.Enable(CBrevantoApp::GetDocument() != nullptr && NoSimulation());
            return true;
        case kWebPortalCommand:
        case kWebLinksCommand:
            event.Enable(true);
            return true;
        default:
            return false;
    }
}
