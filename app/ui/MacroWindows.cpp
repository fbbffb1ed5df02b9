// The main frame's macro dialogs: a macro's properties (new, edited, or a new name for an
// imported one), the macro to delete, a macro's description and the macro to export.
#include "app/CBrevantoApp.h"
#include "app/ui/CMainFrame.h"
#include "components/host/CCustomCode.h"
#include "components/host/Function.h"
#include "document/CBrevantoDoc.h"
#include "explorer/MacroDialogRules.h"
#include "explorer/ui/dialogs/DlgMacroChoosers.h"
#include "explorer/ui/dialogs/DlgNewMacro.h"
#include "explorer/ui/dialogs/DlgVariableConflict.h"
#include "model/BVFlowline.h"
#include "support/MessageBox.h"
#include "support/ui/DesktopAlert.h"

namespace {

// The macro dialogs ask the program's help for their topics.
void InstallMacroHelp() {
    // The application is looked up when help is asked for, not when the handler is set, so a
    // request without an application does nothing. The dialog functions below install the handler
    // again before each dialog, which leaves the same behaviour in place.
    macrodlg::SetHelpHandler([](unsigned long topic, int command) {
        if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(topic, static_cast<UINT>(command));
    });
}

}  // namespace

bool CMainFrame::RunMacroProperties(CBrevantoDoc& document, BVFlowline& macro, bool isMain, bool& nameChanged) {
    ::CloseDesktopAlert();
    InstallMacroHelp();
    macrodlg::DlgNewMacro dialog(&document, &macro, isMain, false, false, this);
    // Leaving by anything but OK skips PackVariables and keeps the caller's nameChanged as it was.
    if (dialog.DoModal() != IDOK) return false;
    dialog.PackVariables();
    nameChanged = dialog.m_nameChanged;
    return true;
}

bool CMainFrame::RunNewMacro(CBrevantoDoc& document, std::wstring& name) {
    // The dialog edits an existing macro object, so an empty local one is made for it. Only its
    // name reaches the caller; the object itself ends with this function, and the changed flag is
    // there just to satisfy the call.
    BVFlowline macro;
    macro.InitEmpty(L"");
    bool changed = false;
    if (!RunMacroProperties(document, macro, false, changed)) return false;
    name = macro.GetName();
    return true;
}

bool CMainFrame::RunComponentMacroDialog(CBrevantoDoc& document, BVFlowline& macro, CCustomCode& functions,
                                         bool& isPrivate, void* parent) {
    ::CloseDesktopAlert();
    InstallMacroHelp();
    // A null parent makes the main frame the owner. Any other value must have been a wxWindow*
    // when it became void*, since the cast back neither checks the type nor adjusts the address.
    macrodlg::DlgNewMacro dialog(&document, &macro, false, false, true,
                                 parent ? static_cast<wxWindow*>(parent) : static_cast<wxWindow*>(this));
    // The function names and the private flag have to be set before DoModal, which returns only
    // after the user has closed the dialog.
    for (const Function* f : functions.GetWorkingList()) dialog.m_componentFunctions.push_back(f->GetName());
    dialog.m_private = isPrivate;
    if (dialog.DoModal() != IDOK) return false;
    dialog.PackVariables();
    // Written on OK only, so a cancelled dialog leaves the caller's flag alone.
    isPrivate = dialog.m_private;
    return true;
}

bool CMainFrame::RunDeleteMacro(CBrevantoDoc& document, std::wstring& name) {
    InstallMacroHelp();
    macrodlg::DlgDelEditMacro dialog(&document, 1, this);
    if (dialog.DoModal() != IDOK) return false;
    name = dialog.m_name;
    return true;
}

bool CMainFrame::RunMacroDescription(CBrevantoDoc&, std::wstring& description) {
    InstallMacroHelp();
    macrodlg::DlgEditMacroDesc dialog(this);
    dialog.m_description = description;
    if (dialog.DoModal() != IDOK) return false;
    description = dialog.m_description;
    return true;
}

bool CMainFrame::RunExportMacro(CBrevantoDoc& document, std::wstring& name, bool& locked, bool& hidden) {
    InstallMacroHelp();
    macrodlg::DlgExportMacro dialog(&document, this);
    // The caller's name is the dialog's starting value and is replaced on OK.
    dialog.m_name = name;
    if (dialog.DoModal() != IDOK) return false;
    name = dialog.m_name;
    locked = dialog.m_exportLocked;
    hidden = dialog.m_exportHidden;
    // OK with an empty name also returns false, but by then name, locked and hidden have been
    // overwritten. Callers have to test the result before using them.
    return !name.empty();
}

BVDocumentFrame::ConflictChoice CMainFrame::RunVariableConflict(const std::wstring& existing,
                                                                const std::wstring& imported,
                                                                const NameTaken& takenInImport, std::wstring& newName) {
    InstallMacroHelp();
    // No document is passed in here, so the dialog gets the application's current one.
    macrodlg::DlgVariableConflict dialog(CBrevantoApp::GetDocument(), takenInImport, this);
    dialog.m_existing = existing;
    dialog.m_imported = imported;
    if (dialog.DoModal() != IDOK) return ConflictChoice::cancel;
    // newName is written only for the rename outcome; after cancel or keepExisting it still holds
    // what the caller passed.
    if (dialog.m_useExisting) return ConflictChoice::keepExisting;
    newName = macrodlg::ConflictNamePart(dialog.m_newName);
    return ConflictChoice::rename;
}

void CMainFrame::EditMacroDescription(BVFlowline* macro) {
    if (CBrevantoDoc* document = CBrevantoApp::GetDocument()) document->EditMacroDescription(macro);
}
