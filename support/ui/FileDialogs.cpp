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

int RunFileDialog(FileDialogRequest& request, wxString& path) {
    if (DialogRunner()) return DialogRunner()(request, path);
    wxFileDialog dialog(request.GetParent(), request.GetMessage(), request.GetDirectory(), request.GetFilename(),
                        request.GetWildcard(), request.GetWindowStyle());
    dialog.SetFilterIndex(request.GetFilterIndex());
    const int answer = dialog.ShowModal();
    path = dialog.GetPath();
    request.SetFilterIndex(dialog.GetFilterIndex());
    return answer;
}

void SetFileDialogRunner(FileDialogRunner runner) {
    DialogRunner() = std::move(runner);
}
