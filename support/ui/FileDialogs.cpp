#include "support/ui/FileDialogs.h"

#include <dlfcn.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/stopwatch.h>

namespace {

FileDialogRunner& DialogRunner() {
    static FileDialogRunner runner;
    return runner;
}

// The toolkit's chooser reads its folder in the background, its window showing the busy
// cursor meanwhile. Destroyed at once after its answer while it still reads, the chooser's own
// handlers run against its file list already gone (and complain): so what it has pending runs
// first, while it still exists, until the busy cursor is gone or for kChooserSettleMs at most.
// The functions are the toolkit's own, looked up in the running program (it builds without the
// toolkit's headers).
constexpr long kChooserSettleMs = 1500;

void LetChooserEndItsReading(wxFileDialog& dialog) {
    using WindowOf = void* (*)(void*);
    using CursorOf = void* (*)(void*);
    using Iterate = int (*)(void*, int);
    static const auto windowOf = reinterpret_cast<WindowOf>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto cursorOf = reinterpret_cast<CursorOf>(dlsym(RTLD_DEFAULT, "gdk_window_get_cursor"));
    static const auto iterate = reinterpret_cast<Iterate>(dlsym(RTLD_DEFAULT, "g_main_context_iteration"));
    void* widget = dialog.GetHandle();
    if (!windowOf || !cursorOf || !iterate || !widget) return;
    wxStopWatch watch;
    while (void* window = windowOf(widget)) {
        if (!cursorOf(window) || watch.Time() > kChooserSettleMs) break;
        if (!iterate(nullptr, 0)) wxMilliSleep(2);
    }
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
    LetChooserEndItsReading(dialog);
    return answer;
}

void SetFileDialogRunner(FileDialogRunner runner) {
    DialogRunner() = std::move(runner);
}
