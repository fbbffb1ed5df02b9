#include "support/ui/FileDialogs.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace {

FileDialogRunner& DialogRunner() {
    static FileDialogRunner runner;
    return runner;
}

}  // namespace

std::wstring SaveDialogFolder(const std::wstring& projectFolder) {
    if (!projectFolder.empty() && wxFileName::DirExists(wxString(projectFolder))) return projectFolder;
    const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
    if (!documents.empty() && wxFileName::DirExists(documents)) return documents.ToStdWstring();
    return wxFileName::GetHomeDir().ToStdWstring();
}

int RunFileDialog(wxFileDialog& dialog, wxString& path) {
    if (DialogRunner()) return DialogRunner()(dialog, path);
    const int answer = dialog.ShowModal();
    path = dialog.GetPath();
    return answer;
}

void SetFileDialogRunner(FileDialogRunner runner) {
    DialogRunner() = std::move(runner);
}
