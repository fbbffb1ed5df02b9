#pragma once
// The program's file dialogs: where a save dialog starts, and one place that shows them all
// (tests answer them there instead, and then no toolkit chooser is made at all).
#include <wx/string.h>

#include <functional>
#include <string>

class wxWindow;

// The folder a save dialog starts in: the project's own folder when it has one, else the
// user's documents folder (the home folder when there is none), never the folder the program
// happened to be started from.
std::wstring SaveDialogFolder(const std::wstring& projectFolder);

// What a file dialog asks: its owner, title, starting folder and name, the filter list
// ("text|pattern|..."), the wxFD_ style and the selected filter (the answer may change it).
class FileDialogRequest {
public:
    FileDialogRequest(wxWindow* parent, const wxString& message, const wxString& directory, const wxString& filename,
                      const wxString& wildcard, long style)
        : m_parent(parent),
          m_message(message),
          m_directory(directory),
          m_filename(filename),
          m_wildcard(wildcard),
          m_style(style) {}
    wxWindow* GetParent() const { return m_parent; }
    const wxString& GetMessage() const { return m_message; }
    const wxString& GetDirectory() const { return m_directory; }
    const wxString& GetFilename() const { return m_filename; }
    const wxString& GetWildcard() const { return m_wildcard; }
    long GetWindowStyle() const { return m_style; }
    int GetFilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int index) { m_filterIndex = index; }

private:
    wxWindow* m_parent;
    wxString m_message, m_directory, m_filename, m_wildcard;
    long m_style;
    int m_filterIndex = 0;
};

// Asks: the answer is wxID_OK with the chosen path, or wxID_CANCEL. The toolkit's chooser is
// made, shown and gone within the call, and only when no runner answers.
using FileDialogRunner = std::function<int(FileDialogRequest& request, wxString& path)>;
int RunFileDialog(FileDialogRequest& request, wxString& path);
// Replaces the showing (an empty runner shows the chooser again).
void SetFileDialogRunner(FileDialogRunner runner);
