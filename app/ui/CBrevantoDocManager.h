#pragma once
// The project file dialogs: they start in the remembered folder and list the project file
// types of the document strings, then all files.
#include <functional>
#include <string>
#include <vector>

#include "app/DocumentFilters.h"
#include "platform/types.h"
#include "support/ui/FileDialogs.h"

class wxString;
class wxWindow;

class CBrevantoDocManager {
public:
    // The document strings of the template (language text 426) for the project dialogs.
    explicit CBrevantoDocManager(std::vector<UINT> templateStrings = {426}) : m_templates(std::move(templateStrings)) {}

    // Open or save dialog for the template's types; true when the user pressed OK, with the
    // chosen path in fileName.
    bool DoPromptFileName(std::wstring& fileName, UINT titleId, long extraFlags, bool open, wxWindow* parent = nullptr);
    // The same for the three document strings of texts 129, 427 and 436.
    bool PromptFileName(std::wstring& fileName, UINT titleId, long extraFlags, bool open, wxWindow* parent = nullptr);

    void SetInitialFolder(const std::wstring& folder) { m_initialFolder = folder; }
    const std::wstring& GetInitialFolder() const { return m_initialFolder; }

    // The filter list a dialog gets from those document strings.
    static FileFilterList FiltersOf(const std::vector<UINT>& textNumbers);

    // Shows the dialog (tests replace it): the answer is wxID_OK, with the chosen path, or
    // wxID_CANCEL.
    using DialogRunner = std::function<int(FileDialogRequest& request, wxString& path)>;
    static void SetDialogRunner(DialogRunner runner);
    static int RunDialog(FileDialogRequest& request, wxString& path);

private:
    bool Prompt(std::wstring& fileName, UINT titleId, long extraFlags, bool open, const FileFilterList& filters,
                wxWindow* parent);

    std::vector<UINT> m_templates;
    std::wstring m_initialFolder;
};
