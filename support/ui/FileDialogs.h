#pragma once
// The program's file dialogs: where a save dialog starts, and one place that shows them all
// (tests answer them there instead).
#include <functional>
#include <string>

class wxFileDialog;
class wxString;

// The folder a save dialog starts in: the project's own folder when it has one, else the
// user's documents folder (the home folder when there is none), never the folder the program
// happened to be started from.
std::wstring SaveDialogFolder(const std::wstring& projectFolder);

// Shows the dialog; the answer is wxID_OK with the chosen path, or wxID_CANCEL.
using FileDialogRunner = std::function<int(wxFileDialog& dialog, wxString& path)>;
int RunFileDialog(wxFileDialog& dialog, wxString& path);
// Replaces the showing (an empty runner shows the dialog again).
void SetFileDialogRunner(FileDialogRunner runner);
