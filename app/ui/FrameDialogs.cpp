/*
 * Runs the modal dialogs and copies their results into the caller's variables. The common pattern
 * is to install the help handler, fill the dialog, show it, and write results back after OK, so a
 * cancelled dialog leaves the caller's values as they were. Both file choosers go through AskFile,
 * and the project and compiler options dialogs receive the one shared text-dialog runner.
 */
#include "app/ui/FrameDialogs.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "app/CBrevantoApp.h"
#include "app/ui/CBrevantoDocManager.h"
#include "app/ui/ChipWindows.h"
#include "document/CBrevantoDoc.h"
#include "explorer/MacroDialogRules.h"
#include "explorer/ui/dialogs/DlgMacroChoosers.h"
#include "explorer/ui/dialogs/DlgNewMacro.h"
#include "explorer/ui/dialogs/DlgVariableConflict.h"
#include "model/BVFlowline.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/DesktopAlert.h"
#include "support/ui/FileDialogs.h"

namespace {

// A function-local static is built on first use, so the runner can be set from any start-up code
// without depending on initialisation order. All FrameDialogs objects share it.
FrameDialogs::TextDialogRunner& FrameTextRunner() {
    static FrameDialogs::TextDialogRunner runner;
    return runner;
}

// A filter text "Name (*.x)|*.x||" as the dialog's wildcard.
wxString FrameDialogWildcard(UINT filterText) {
    // The closing bars are cut because wxWidgets expects plain pairs of description and pattern:
    // "Name (*.x)|*.x||" becomes "Name (*.x)|*.x". Id 0 or an empty text gives the toolkit's
    // default wildcard.
    std::wstring text = filterText ? LanguageText(filterText) : std::wstring();
    while (!text.empty() && text.back() == L'|') text.pop_back();
    return text.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wxString(text);
}

}  // namespace

void InstallMacroDialogHelp(std::function<void(DWORD topic, UINT command)> help) {
    // Adapts the dialogs' argument types to DWORD and UINT. An empty function is accepted, and
    // help requests are then ignored. Each call replaces the handler set before.
    macrodlg::SetHelpHandler([help = std::move(help)](unsigned long topic, int command) {
        if (help) help(static_cast<DWORD>(topic), static_cast<UINT>(command));
    });
}

void FrameDialogs::SetTextDialogRunner(TextDialogRunner runner) {
    FrameTextRunner() = std::move(runner);
}

const FrameDialogs::TextDialogRunner& FrameDialogs::GetTextDialogRunner() {
    return FrameTextRunner();
}

bool FrameDialogs::RunProjectOptions(CBrevantoDoc& document, ProjectOptionsData& data) {
    return RunProjectOptionsDialog(&m_parent, document, data, FrameTextRunner());
}

bool FrameDialogs::RunCompilerOptions(bool programmerLocked, bool configLocked) {
    return RunCompilerOptionsDialog(&m_parent, programmerLocked, configLocked, FrameTextRunner());
}

bool FrameDialogs::AskFile(bool open, const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                           std::wstring& path) {
    CloseDesktopAlert();
    const long style = open ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    // "*.qvp" as the initial name is the filter, not a file.
    const wxString name = initialName.find_first_of(L"*?") == std::wstring::npos ? wxString(initialName) : wxString();
    wxString folder;
    // Just the save dialog is given a starting folder, worked out from the open document's folder
    // or from an empty string when no document is open. For opening, the folder is left to the
    // dialog.
    if (!open) {
        const CBrevantoDoc* doc = m_owner.GetOpenDocument();
        folder = wxString(SaveDialogFolder(doc ? doc->GetDocumentFolder() : std::wstring()));
    }
    FileDialogRequest dialog(&m_parent, wxFileSelectorPromptStr, folder, name, FrameDialogWildcard(filterText), style);
    wxString chosen;
    const int answer = CBrevantoDocManager::RunDialog(dialog, chosen);
    if (answer != wxID_OK) return false;
    std::wstring ext = defaultExt;
    // The extension may come with or without its dot. With ".QVP", a chosen "motor" is saved as
    // "motor.qvp", while "motor.txt" keeps the extension the user typed.
    if (!ext.empty() && ext[0] == L'.') ext.erase(0, 1);
    if (!open && !ext.empty() && wxFileName(chosen).GetExt().empty()) chosen += L"." + wxString(ext).Lower();
    path = chosen.ToStdWstring();
    return true;
}

bool FrameDialogs::AskSaveFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                               std::wstring& path) {
    return AskFile(false, defaultExt, initialName, filterText, path);
}

bool FrameDialogs::AskOpenFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                               std::wstring& path) {
    return AskFile(true, defaultExt, initialName, filterText, path);
}

// The leading :: is needed, as the plain name would find this member, which hides the global
// function of the same name.
void FrameDialogs::ShowDesktopAlert(const std::wstring& text) {
    ::ShowDesktopAlert(&m_parent, wxString(text), 3, 30, 200, false, true, 4, IDI_INFORMATION);
}

// Without the leading :: this would call itself without end.
void FrameDialogs::CloseDesktopAlert() {
    ::CloseDesktopAlert();
}

void FrameDialogs::ShowLoadReport(const std::wstring& text) {
    ShowMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

bool FrameDialogs::RunMacroProperties(CBrevantoDoc& document, BVFlowline& macro, bool isMain, bool isInterrupt,
                                      bool& nameChanged) {
    ::CloseDesktopAlert();
    InstallMacroDialogHelp(OwnersHelp());
    macrodlg::DlgNewMacro dialog(&document, &macro, isMain, isInterrupt, false, &m_parent);
    // Variables are packed after OK and before the caller continues; on cancel nameChanged is not
    // written, so callers give it a starting value.
    if (dialog.DoModal() != IDOK) return false;
    dialog.PackVariables();
    nameChanged = dialog.m_nameChanged;
    return true;
}

bool FrameDialogs::RunNewMacro(CBrevantoDoc& document, std::wstring& name) {
    // A temporary flowline for the dialog to edit. It ends with this call, and just its name is
    // handed back.
    BVFlowline macro;
    macro.InitEmpty(L"");
    bool changed = false;
    if (!RunMacroProperties(document, macro, false, false, changed)) return false;
    name = macro.GetName();
    return true;
}

bool FrameDialogs::RunDeleteMacro(CBrevantoDoc& document, std::wstring& name) {
    InstallMacroDialogHelp(OwnersHelp());
    macrodlg::DlgDelEditMacro dialog(&document, 1, &m_parent);
    if (dialog.DoModal() != IDOK) return false;
    name = dialog.m_name;
    return true;
}

bool FrameDialogs::RunMacroDescription(CBrevantoDoc&, std::wstring& description) {
    InstallMacroDialogHelp(OwnersHelp());
    macrodlg::DlgEditMacroDesc dialog(&m_parent);
    // The present text is put in first, so the user edits it instead of starting from nothing.
    dialog.m_description = description;
    if (dialog.DoModal() != IDOK) return false;
    description = dialog.m_description;
    return true;
}

bool FrameDialogs::RunExportMacro(CBrevantoDoc& document, std::wstring& name, bool& locked, bool& hidden) {
    InstallMacroDialogHelp(OwnersHelp());
    macrodlg::DlgExportMacro dialog(&document, &m_parent);
    dialog.m_name = name;
    if (dialog.DoModal() != IDOK) return false;
    name = dialog.m_name;
    locked = dialog.m_exportLocked;
    hidden = dialog.m_exportHidden;
    // OK with an empty name counts as a refusal, though name, locked and hidden have been
    // overwritten by then; callers should use them after true.
    return !name.empty();
}

BVMacroExchangeDialogs::ConflictChoice FrameDialogs::RunVariableConflict(const std::wstring& existing,
                                                                         const std::wstring& imported,
                                                                         const NameTaken& takenInImport,
                                                                         std::wstring& newName) {
    InstallMacroDialogHelp(OwnersHelp());
    macrodlg::DlgVariableConflict dialog(m_owner.GetOpenDocument(), takenInImport, &m_parent);
    dialog.m_existing = existing;
    dialog.m_imported = imported;
    // The order matters: cancel is ruled out first, then keeping the existing variable, and
    // newName is written for a rename alone.
    if (dialog.DoModal() != IDOK) return ConflictChoice::cancel;
    if (dialog.m_useExisting) return ConflictChoice::keepExisting;
    newName = macrodlg::ConflictNamePart(dialog.m_newName);
    return ConflictChoice::rename;
}

void FrameDialogs::EditMacroDescription(BVFlowline* macro) {
    // The request goes round through the document, which knows its macros; with no document open
    // nothing happens.
    if (CBrevantoDoc* document = m_owner.GetOpenDocument()) document->EditMacroDescription(macro);
}
