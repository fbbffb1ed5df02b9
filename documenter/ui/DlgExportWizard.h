#pragma once
// The export wizard: a style (the built-in one or one of the "AutoDoc" folder) with a preview
// of its headings, the output file and whether to open the report; OK writes the report. The
// chosen style and file are remembered until the project closes.
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

class ExportHost;
class wxTextCtrl;

class DlgExportWizard : public plat::ui::Dialog {
public:
    DlgExportWizard(wxWindow* parent, ExportHost& host);
    ~DlgExportWizard() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnStyleChanged();
    void OnBrowse();
    void ShowHelp();

    // The document calls it when it closes.
    static void ForgetLastChoices();
    static const std::wstring& GetLastStyleName();
    static const std::wstring& GetLastOutputFile();

    // The style paths of the list (the first, empty, is the built-in style).
    const std::vector<std::wstring>& GetStylePaths() const { return m_stylePaths; }
    wxTextCtrl* GetPreview() const { return m_preview; }

private:
    std::wstring SelectedStylePath() const;
    // A save-file dialog; false when the user cancels.
    bool AskOutputFile(std::wstring& path);

    ExportHost& m_host;
    std::vector<std::wstring> m_stylePaths;
    wxTextCtrl* m_preview = nullptr;
};

// Runs the wizard modally for the open project (nothing without one).
void RunExportWizard(ExportHost& host);
