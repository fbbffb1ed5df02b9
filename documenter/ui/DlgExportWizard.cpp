/*
 * Lets the user pick a report style and an output file, previews the headings of the style and
 * writes the project's report as HTML. The index chosen in the list leads through m_stylePaths to
 * the style's path, which ExportTOC runs in contents mode for the preview and ExportHtml runs for
 * the report on OK. OnInitDialog has to come first, as it fills m_stylePaths and creates
 * m_preview. The last style name and output file live in statics shared by successive wizards,
 * until ForgetLastChoices empties them.
 */
#include "documenter/ui/DlgExportWizard.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/mimetype.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <filesystem>

#include "document/CBrevantoDoc.h"
#include "documenter/ExportData.h"
#include "documenter/ExportHost.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/XMLReader.h"
#include "support/ui/FileDialogs.h"

namespace {

constexpr UINT kTemplate = 33485;
constexpr UINT IDC_STYLES = 33242;
constexpr UINT IDC_OUTPUT = 33208;
constexpr int IDC_BROWSE = 1087;
constexpr int IDC_OPEN_REPORT = 1106;
constexpr int IDC_PREVIEW = 1202;
constexpr int IDC_HELP = 1136;

// Live for the program run; emptied when the project closes.
std::wstring& LastStyleName() {
    static std::wstring name;
    return name;
}

std::wstring& LastOutputFile() {
    static std::wstring file;
    return file;
}

}  // namespace

DlgExportWizard::DlgExportWizard(wxWindow* parent, ExportHost& host)
    : plat::ui::Dialog(kTemplate, parent), m_host(host) {
    // A remembered file wins over the project's own name. Otherwise folder "/home/u/p" and base
    // "lamp" give "/home/u/p/lamp.html". The proposal is stored at once, so it outlasts a
    // cancelled dialog. If the document has no folder it is just "lamp.html", and OnOK then asks
    // for a place.
    if (!LastOutputFile().empty()) return;
    CBrevantoDoc* doc = m_host.GetDocument();
    if (!doc) return;
    std::wstring folder = doc->GetDocumentFolder();
    if (!folder.empty() && folder.back() != L'/') folder += L'/';
    std::wstring base = doc->GetFileBaseName(false);
    if (base.empty()) base = doc->GetTitle();
    LastOutputFile() = folder + base + L".html";
}

DlgExportWizard::~DlgExportWizard() = default;

// Needed when the project changes: the constructor keeps a file name that is not empty, so the
// next project would be offered the old one's report.
void DlgExportWizard::ForgetLastChoices() {
    LastStyleName().clear();
    LastOutputFile().clear();
}

const std::wstring& DlgExportWizard::GetLastStyleName() {
    return LastStyleName();
}

const std::wstring& DlgExportWizard::GetLastOutputFile() {
    return LastOutputFile();
}

bool DlgExportWizard::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    auto* styles = dynamic_cast<wxChoice*>(GetDlgItem(plat::ui::WxIdOf(IDC_STYLES)));
    // Runs parallel to the list in the dialog. Entry 0 is an empty path and belongs to the fixed
    // first choice, so the list must keep the order in which it is filled.
    m_stylePaths.assign(1, std::wstring());
    if (styles) {
        styles->Clear();
        styles->Append(wxString(LanguageText(442)));
        const std::wstring folder = m_host.GetAppFolder() + L"AutoDoc/";
        std::vector<std::wstring> files, kinds, names;
        FindXmlStyles(folder, L"info", files, kinds, names);
        for (size_t i = 0; i < files.size(); ++i) {
            // A skipped file enters neither the list nor m_stylePaths, which keeps their indexes
            // in step.
            if (kinds[i] != L"autodoc" || names[i].empty()) continue;
            styles->Append(wxString(names[i]));
            m_stylePaths.push_back(folder + files[i]);
        }
        // The last style is found again by its name. The first of equal names wins, and an unknown
        // or empty name falls back to entry 0.
        int selected = 0;
        for (unsigned i = 0; i < styles->GetCount(); ++i)
            if (styles->GetString(i).ToStdWstring() == LastStyleName()) {
                selected = static_cast<int>(i);
                break;
            }
        styles->SetSelection(selected);
        styles->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnStyleChanged(); });
    }
    if (auto* output = dynamic_cast<wxTextCtrl*>(GetDlgItem(plat::ui::WxIdOf(IDC_OUTPUT))))
        output->SetValue(wxString(LastOutputFile()));
    if (wxWindow* placeholder = GetDlgItem(IDC_PREVIEW)) {
        m_preview = new wxTextCtrl(
            placeholder->GetParent(), wxID_ANY, wxEmptyString, placeholder->GetPosition(), placeholder->GetSize(),
            wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL);
        // The new control takes over the placeholder's slot in the sizer, if it has one, as well
        // as its position, size and tab order. The placeholder is only hidden, not destroyed.
        if (wxSizer* sizer = placeholder->GetContainingSizer()) sizer->Replace(placeholder, m_preview);
        m_preview->MoveAfterInTabOrder(placeholder);
        placeholder->Hide();
        m_preview->SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma"));
        Layout();
    }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_BROWSE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHelp(); }, IDC_HELP);
    // Setting a selection from code sends no choice event, so the first preview is filled by this
    // call, once the selection and m_preview are in place.
    OnStyleChanged();
    return true;
}

std::wstring DlgExportWizard::SelectedStylePath() const {
    auto* styles = dynamic_cast<wxChoice*>(GetDlgItem(plat::ui::WxIdOf(IDC_STYLES)));
    const int selected = styles ? styles->GetSelection() : -1;
    // No list, no selection or an index out of range gives an empty path, the same result as entry
    // 0.
    if (selected < 0 || static_cast<size_t>(selected) >= m_stylePaths.size()) return {};
    return m_stylePaths[static_cast<size_t>(selected)];
}

void DlgExportWizard::OnStyleChanged() {
    if (!m_preview) return;
    m_preview->Clear();
    ExportTOC contents(m_host);
    contents.SetContentsMode(true);
    contents.Run(SelectedStylePath());
    const wxFont base = m_preview->GetFont();
    const int height = base.GetPointSize();
    for (const std::wstring& entry : contents.GetContents()) {
        if (entry.size() < 2) continue;
        // An entry is one digit for the level followed by the heading: "2Ports" is level 2 with
        // the text "Ports", indented by four spaces. Entries shorter than two characters have no
        // text and were skipped above.
        const int level = entry[0] - L'0';
        const std::wstring text = entry.substr(1);
        // The indent is written in the base font, so it is not underlined and its width does not
        // grow with the heading's size.
        m_preview->SetDefaultStyle(wxTextAttr(*wxBLACK, wxNullColour, base));
        m_preview->AppendText(wxString(std::wstring(static_cast<size_t>(std::max(level, 0)) * 2, L' ')));
        wxFont font = base;
        if (level <= 3) font.SetWeight(wxFONTWEIGHT_BOLD);
        if (level <= 1) font.SetUnderlined(true);
        // With the base size of 8, level 1 gives (13 - 1) * 8 * 2 / 16 = 12 points and level 4
        // gives 9. Deeper levels stay at 8.
        font.SetPointSize(level >= 0 && level <= 4 ? std::max(1, (13 - level) * height * 2 / 16) : height);
        m_preview->SetDefaultStyle(wxTextAttr(*wxBLACK, wxNullColour, font));
        m_preview->AppendText(wxString(text) + wxT("\n"));
    }
    m_preview->SetDefaultStyle(wxTextAttr(*wxBLACK, wxNullColour, base));
    // Appending moves the view to the end, so it is brought back to the top.
    m_preview->ShowPosition(0);
}

bool DlgExportWizard::AskOutputFile(std::wstring& path) {
    std::wstring name, folder;
    if (CBrevantoDoc* doc = m_host.GetDocument()) {
        name = doc->GetTitle();
        // The project file's extension is no part of the report's name.
        if (name.size() > 4 && plat::EqualsNoCase(name.substr(name.size() - 4), L".qvf")) name.resize(name.size() - 4);
        folder = doc->GetDocumentFolder();
    }
    // Remaining dots would look like an extension: "lamp.v2.qvf" is proposed as "lamp_v2.html".
    plat::Replace(name, L'.', L'_');
    FileDialogRequest dialog(this, wxEmptyString, wxString(SaveDialogFolder(folder)), wxString(name + L".html"),
                             wxT("HTML (*.html)|*.html;*.HTML|All Files (*)|*"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    wxString chosen;
    if (RunFileDialog(dialog, chosen) != wxID_OK) return false;
    path = chosen.ToStdWstring();
    // Only the part after the last slash is searched, so the dot in "/a.b/report" does not count
    // and ".html" is added. Without a slash, npos + 1 wraps to 0 and the whole text is searched.
    if (path.find(L'.', path.find_last_of(L'/') + 1) == std::wstring::npos) path += L".html";
    return true;
}

void DlgExportWizard::OnBrowse() {
    std::wstring path;
    if (!AskOutputFile(path)) return;
    if (auto* output = dynamic_cast<wxTextCtrl*>(GetDlgItem(plat::ui::WxIdOf(IDC_OUTPUT))))
        output->SetValue(wxString(path));
}

void DlgExportWizard::ShowHelp() {
    m_host.ShowHelp(0x20000 + kTemplate, 15);
}

void DlgExportWizard::OnOK() {
    const std::wstring style = SelectedStylePath();
    auto* output = dynamic_cast<wxTextCtrl*>(GetDlgItem(plat::ui::WxIdOf(IDC_OUTPUT)));
    std::wstring path = output ? output->GetValue().ToStdWstring() : std::wstring();
    const size_t slash = path.find_last_of(L'/');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    std::error_code ec;
    // A bare file name or a folder that does not exist leads to the file dialog. Cancelling that
    // returns to the wizard with nothing written.
    if (folder.empty() || !std::filesystem::is_directory(plat::ToPath(folder), ec)) {
        if (!AskOutputFile(path)) return;
        if (output) output->SetValue(wxString(path));
    }
    ExportHtml report(m_host);
    // The choices are remembered only once the file could be opened, so a path that fails does not
    // become the next proposal.
    if (!report.Open(path)) {
        ShowMessageBox(FormatMessageText(LanguageText(406), {path}), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (auto* styles = dynamic_cast<wxChoice*>(GetDlgItem(plat::ui::WxIdOf(IDC_STYLES))))
        LastStyleName() = styles->GetStringSelection().ToStdWstring();
    LastOutputFile() = path;
    // The result is held back so that the file is closed in both cases, before the error message
    // or the viewer appears. A failed run leaves the wizard open for another style.
    const bool done = report.Run(style);
    report.Close();
    if (!done) {
        ShowMessageBox(FormatMessageText(LanguageText(403), {style}), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    auto* open = dynamic_cast<wxCheckBox*>(GetDlgItem(IDC_OPEN_REPORT));
    if (open && open->GetValue()) wxLaunchDefaultApplication(wxString(path));
    EndDialog(IDOK);
}

void RunExportWizard(ExportHost& host) {
    if (!host.GetDocument()) return;
    DlgExportWizard dialog(nullptr, host);
    dialog.DoModal();
}
