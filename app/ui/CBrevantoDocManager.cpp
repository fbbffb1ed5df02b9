/*
 * Asks the user for a project file path and hands it back only when the dialog ends with OK. Both
 * public prompts turn a list of document-string numbers into file filters and meet in one shared
 * routine, which chooses folder, title and style, shows the dialog and completes the path. The
 * dialog goes through a replaceable runner, so that routine relies on nothing but the answer code,
 * the path and the filter index.
 */
#include "app/ui/CBrevantoDocManager.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "support/LanguageText.h"
#include "support/ui/DesktopAlert.h"
#include "support/ui/FileDialogs.h"

void CBrevantoDocManager::SetDialogRunner(DialogRunner runner) {
    SetFileDialogRunner(std::move(runner));
}

int CBrevantoDocManager::RunDialog(FileDialogRequest& request, wxString& path) {
    return RunFileDialog(request, path);
}

FileFilterList CBrevantoDocManager::FiltersOf(const std::vector<UINT>& textNumbers) {
    std::vector<std::wstring> docs;
    for (UINT n : textNumbers) docs.push_back(LanguageText(n));
    return BuildFileFilters(docs, LanguageText(61442));
}

bool CBrevantoDocManager::DoPromptFileName(std::wstring& fileName, UINT titleId, long extraFlags, bool open,
                                           wxWindow* parent) {
    return Prompt(fileName, titleId, extraFlags, open, FiltersOf(m_templates), parent);
}

bool CBrevantoDocManager::PromptFileName(std::wstring& fileName, UINT titleId, long extraFlags, bool open,
                                         wxWindow* parent) {
    return Prompt(fileName, titleId, extraFlags, open, FiltersOf({129, 427, 436}), parent);
}

bool CBrevantoDocManager::Prompt(std::wstring& fileName, UINT titleId, long extraFlags, bool open,
                                 const FileFilterList& filters, wxWindow* parent) {
    CloseDesktopAlert();
    long style = (open ? wxFD_OPEN : wxFD_SAVE | wxFD_OVERWRITE_PROMPT) | extraFlags;
    const std::wstring title = titleId ? LanguageText(titleId) : std::wstring();
    const wxFileName current(fileName);
    // The remembered folder wins over the one in fileName. A save with neither asks
    // SaveDialogFolder, while an open goes on with an empty folder.
    wxString folder = m_initialFolder.empty() ? current.GetPath() : wxString(m_initialFolder);
    if (!open && folder.empty()) folder = wxString(SaveDialogFolder({}));
    FileDialogRequest dialog(parent, title.empty() ? wxString(wxFileSelectorPromptStr) : wxString(title), folder,
                             current.GetFullName(), filters.ToWildcard(), style);
    // The index is set before the dialog runs and compared after it, because the default extension
    // belongs to this filter alone. With default "abc", a save as "plan" becomes "plan.abc",
    // "plan.x" stays, and another chosen type adds nothing.
    dialog.SetFilterIndex(filters.selected);
    wxString path;
    const int answer = RunDialog(dialog, path);
    // On any other answer fileName keeps what the caller passed in.
    if (answer != wxID_OK) return false;
    // A save without extension takes the selected type's.
    if (!open && !filters.defaultExtension.empty() && wxFileName(path).GetExt().empty() &&
        dialog.GetFilterIndex() == filters.selected)
        path += L"." + filters.defaultExtension;
    fileName = path.ToStdWstring();
    return true;
}
