/*
 * Edits the tool paths and switches on four tab pages. The caller fills values and defaults before
 * the dialog opens; OnInitDialog copies values into the controls, which hold the working state
 * from then on, and OnOK copies them back once compiler and linker are filled in. Named sets,
 * import and export share one text form: BuildOptionText makes it from the controls and
 * ApplyOptionText writes it back to them. Code that fills the controls must then bring the enabled
 * state into line with the check boxes, which is the work of ApplyCheckRules.
 */
#include "targets/ui/DlgCompilerOption.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/FileDialogs.h"

namespace {

// Control finds a field by its number alone, so these must match the numbers the dialog and its
// pages give their controls.
enum : int {
    IDC_COMPILER = 1080,
    IDC_COMPILER_SWITCHES = 1210,
    IDC_COMPILER_BROWSE = 1081,
    IDC_LINKER = 1082,
    IDC_LINKER_SWITCHES = 1211,
    IDC_LINKER_BROWSE = 1083,
    IDC_PROGRAMMER = 1084,
    IDC_PROGRAMMER_SWITCHES = 1213,
    IDC_PROGRAMMER_BROWSE = 1085,
    IDC_CONFIG_ALLOWED = 1260,
    IDC_CONFIG_PROGRAM = 1399,
    IDC_CONFIG_SWITCHES = 1214,
    IDC_CONFIG_BROWSE = 1400,
    IDC_VIEWER_ALLOWED = 33210,
    IDC_VIEWER = 1086,
    IDC_VIEWER_SWITCHES = 1221,
    IDC_VIEWER_BROWSE = 1087,
    IDC_SETS = 33213,
    IDC_SAVE_SET = 33214,
    IDC_DELETE_SET = 33215,
    IDC_IMPORT = 33207,
    IDC_EXPORT = 33208,
    IDC_HELP = 1136,
};

constexpr const wchar_t* kQvsFilter = L"QVS files (*.qvs)|*.QVS|All Files (*.*)|*.*||";
constexpr UINT kHelpContext = 131230;

// Lets ProfileNamedSets fill a wxComboBox. It holds a reference, so it must not outlive the box;
// FillSets creates one for a single call. Entries are told apart by their text, so item data is
// dropped.
class ComboSets : public NamedSetsComboBox {
public:
    explicit ComboSets(wxComboBox& combo) : m_combo(combo) {}
    void ResetContent() override { m_combo.Clear(); }
    int AddString(const std::wstring& text) override { return m_combo.Append(wxString(text)); }
    void SetItemData(int, DWORD_PTR) override {}
    void SetWindowText(const std::wstring& text) override { m_combo.ChangeValue(wxString(text)); }

private:
    wxComboBox& m_combo;
};

// Turns a filter with closing bars into the wxWidgets form, which has none: "QVS files
// (*.qvs)|*.QVS||" becomes "QVS files (*.qvs)|*.QVS".
wxString Wildcard(std::wstring filter) {
    while (!filter.empty() && filter.back() == L'|') filter.pop_back();
    return wxString(filter);
}

}  // namespace

DlgCompilerOption::DlgCompilerOption(bool programmerLocked, bool configLocked, wxWindow* parent)
    : plat::ui::Dialog(156, parent),
      m_programmerLocked(programmerLocked),
      m_configLocked(configLocked),
      m_sets(kCompilerOptionSetSection) {}

// The pages are searched before the dialog because the hidden placeholder in the dialog also
// carries IDC_COMPILER; the other order could return it instead of the edit field. Until the tabs
// exist, only the dialog is searched. The result may be null.
wxWindow* DlgCompilerOption::Control(int id) const {
    if (m_tabs)
        for (size_t i = 0; i < m_tabs->GetPageCount(); ++i)
            if (wxWindow* found = m_tabs->GetPage(i)->FindWindow(plat::ui::WxIdOf(id))) return found;
    return Ctl(id);
}

wxComboBox* DlgCompilerOption::GetSetList() const {
    return dynamic_cast<wxComboBox*>(Ctl(IDC_SETS));
}

bool DlgCompilerOption::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    m_tabs = new CDlgTabCtrl;
    // This control only marks the place of the tabs. Ctl is used since there are no pages to
    // search yet.
    wxWindow* placeholder = Ctl(IDC_COMPILER);
    m_tabs->CreateOver(this, wxID_ANY, 0, placeholder);
    if (placeholder)
        if (wxSizer* sizer = placeholder->GetContainingSizer()) {
            // Replace swaps the sizer entry but does not destroy the old window, so the
            // placeholder must be hidden separately.
            sizer->Replace(placeholder, m_tabs);
            placeholder->Hide();
        }
    m_tabs->AddPage(33597, 3157, new CChildDialog);
    m_tabs->AddPage(33598, 3158, new CChildDialog);
    m_tabs->AddPage(33599, 3159, new CChildDialog);
    m_tabs->AddPage(33600, 3160, new CChildDialog);
    // Has to follow AddPage, since the fields are looked up on the pages, and precede the enabling
    // below, which reads the check boxes.
    WriteControls(values);
    // Locked fields are only disabled. They still show their values, and ReadControls still reads
    // them.
    for (int id :
         std::initializer_list<int>{IDC_PROGRAMMER, IDC_PROGRAMMER_SWITCHES, IDC_PROGRAMMER_BROWSE, 1390, 1391})
        if (wxWindow* w = Control(id)) w->Enable(!m_programmerLocked);
    if (wxWindow* w = Control(IDC_CONFIG_ALLOWED)) w->Enable(!m_configLocked);
    auto* config = dynamic_cast<wxCheckBox*>(Control(IDC_CONFIG_ALLOWED));
    // The configuration fields need both an unlocked configuration and a ticked box.
    const bool configOn = !m_configLocked && config && config->GetValue();
    for (int id : std::initializer_list<int>{IDC_CONFIG_PROGRAM, IDC_CONFIG_BROWSE, IDC_CONFIG_SWITCHES, 1392, 1398})
        if (wxWindow* w = Control(id)) w->Enable(configOn);
    auto* viewer = dynamic_cast<wxCheckBox*>(Control(IDC_VIEWER_ALLOWED));
    for (int id : std::initializer_list<int>{IDC_VIEWER, IDC_VIEWER_SWITCHES, IDC_VIEWER_BROWSE})
        if (wxWindow* w = Control(id)) w->Enable(viewer && viewer->GetValue());

    if (config)
        config->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
            for (int id :
                 std::initializer_list<int>{IDC_CONFIG_PROGRAM, IDC_CONFIG_BROWSE, IDC_CONFIG_SWITCHES, 1392, 1398})
                if (wxWindow* w = Control(id)) w->Enable(e.IsChecked());
        });
    if (viewer)
        viewer->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
            for (int id : std::initializer_list<int>{IDC_VIEWER, IDC_VIEWER_SWITCHES, IDC_VIEWER_BROWSE})
                if (wxWindow* w = Control(id)) w->Enable(e.IsChecked());
        });
    // Pairs each browse button with the edit field that receives the chosen path.
    const std::pair<int, int> browse[] = {{IDC_COMPILER_BROWSE, IDC_COMPILER},
                                          {IDC_LINKER_BROWSE, IDC_LINKER},
                                          {IDC_PROGRAMMER_BROWSE, IDC_PROGRAMMER},
                                          {IDC_CONFIG_BROWSE, IDC_CONFIG_PROGRAM},
                                          {IDC_VIEWER_BROWSE, IDC_VIEWER}};
    for (const auto& [button, edit] : browse) {
        if (wxWindow* b = Control(button))
            b->Bind(wxEVT_BUTTON, [this, edit = edit](wxCommandEvent&) {
                std::wstring filter = LanguageText(156);
                const size_t bars = filter.find(L"||");
                // Adds an entry for all files at the first double bar: "A|*.a||" becomes
                // "A|*.a|All Files (*.*)|*.*||", and Wildcard then removes the closing bars. A
                // text without a double bar is used as it is.
                if (bars != std::wstring::npos) filter.replace(bars, 2, L"|All Files (*.*)|*.*||");
                FileDialogRequest request(this, wxFileSelectorPromptStr, wxString(), wxString(), Wildcard(filter),
                                          wxFD_OPEN);
                wxString chosen;
                // Cancelling leaves the field as it was.
                if (RunFileDialog(request, chosen) != wxID_OK) return;
                if (auto* text = dynamic_cast<wxTextCtrl*>(Control(edit))) text->SetValue(chosen);
            });
    }
    // Button events travel up to the parent window, so the dialog can bind them by id without
    // looking up the buttons.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SaveSet(); }, plat::ui::WxIdOf(IDC_SAVE_SET));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSet(); }, plat::ui::WxIdOf(IDC_DELETE_SET));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Import(); }, plat::ui::WxIdOf(IDC_IMPORT));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Export(); }, plat::ui::WxIdOf(IDC_EXPORT));
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (showHelp) showHelp(kHelpContext);
        },
        IDC_HELP);
    // The hook sees keys before the focused control does. Keys other than F1 must be skipped, or
    // typing in the fields would stop working.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() != WXK_F1) return e.Skip();
        if (showHelp) showHelp(kHelpContext);
    });
    if (wxComboBox* sets = GetSetList())
        sets->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) { ChooseSet(e.GetSelection()); });
    // Comes after WriteControls, because FillSets passes on the option text built from the
    // controls.
    FillSets(true, std::wstring());
    Layout();
    Fit();
    return true;
}

// A control that is not found, or is of another kind, reads as an empty text or 0. For compiler
// and linker that makes OnOK refuse to close.
CompilerOptionValues DlgCompilerOption::ReadControls() const {
    auto text = [this](int id) {
        auto* t = dynamic_cast<wxTextCtrl*>(Control(id));
        return t ? t->GetValue().ToStdWstring() : std::wstring();
    };
    auto check = [this](int id) {
        auto* c = dynamic_cast<wxCheckBox*>(Control(id));
        return c && c->GetValue() ? 1 : 0;
    };
    CompilerOptionValues v;
    v.compiler = text(IDC_COMPILER);
    v.compilerSwitches = text(IDC_COMPILER_SWITCHES);
    v.linker = text(IDC_LINKER);
    v.linkerSwitches = text(IDC_LINKER_SWITCHES);
    v.programmer = text(IDC_PROGRAMMER);
    v.programmerSwitches = text(IDC_PROGRAMMER_SWITCHES);
    v.configAllowed = check(IDC_CONFIG_ALLOWED);
    v.configSwitches = text(IDC_CONFIG_SWITCHES);
    v.configProgram = text(IDC_CONFIG_PROGRAM);
    v.viewerAllowed = check(IDC_VIEWER_ALLOWED);
    v.viewer = text(IDC_VIEWER);
    v.viewerSwitches = text(IDC_VIEWER_SWITCHES);
    return v;
}

// Neither ChangeValue nor SetValue on a check box sends an event, so the handlers that enable the
// dependent fields do not run. Callers do that themselves afterwards.
void DlgCompilerOption::WriteControls(const CompilerOptionValues& v) {
    auto text = [this](int id, const std::wstring& value) {
        if (auto* t = dynamic_cast<wxTextCtrl*>(Control(id))) t->ChangeValue(wxString(value));
    };
    auto check = [this](int id, int value) {
        if (auto* c = dynamic_cast<wxCheckBox*>(Control(id))) c->SetValue(value != 0);
    };
    text(IDC_COMPILER, v.compiler);
    text(IDC_COMPILER_SWITCHES, v.compilerSwitches);
    text(IDC_LINKER, v.linker);
    text(IDC_LINKER_SWITCHES, v.linkerSwitches);
    text(IDC_PROGRAMMER, v.programmer);
    text(IDC_PROGRAMMER_SWITCHES, v.programmerSwitches);
    check(IDC_CONFIG_ALLOWED, v.configAllowed);
    text(IDC_CONFIG_SWITCHES, v.configSwitches);
    text(IDC_CONFIG_PROGRAM, v.configProgram);
    check(IDC_VIEWER_ALLOWED, v.viewerAllowed);
    text(IDC_VIEWER, v.viewer);
    text(IDC_VIEWER_SWITCHES, v.viewerSwitches);
}

// Enables the configuration and viewer fields according to their check boxes, doing for values set
// by code what the click handlers do for the user.
void DlgCompilerOption::ApplyCheckRules() {
    auto* config = dynamic_cast<wxCheckBox*>(Control(IDC_CONFIG_ALLOWED));
    for (int id : std::initializer_list<int>{IDC_CONFIG_PROGRAM, IDC_CONFIG_BROWSE, IDC_CONFIG_SWITCHES, 1392, 1398})
        if (wxWindow* w = Control(id)) w->Enable(config && config->GetValue());
    auto* viewer = dynamic_cast<wxCheckBox*>(Control(IDC_VIEWER_ALLOWED));
    for (int id : std::initializer_list<int>{IDC_VIEWER, IDC_VIEWER_SWITCHES, IDC_VIEWER_BROWSE})
        if (wxWindow* w = Control(id)) w->Enable(viewer && viewer->GetValue());
}

std::wstring DlgCompilerOption::BuildOptionText() const {
    // The leading colons are required: without them the name would find this method, which takes
    // no arguments, and not the free function.
    return ::BuildOptionText(ReadControls());
}

bool DlgCompilerOption::ApplyOptionText(const std::wstring& text) {
    // Starts from the present controls, not from an empty record. If the text is refused, nothing
    // is written and the controls keep their contents.
    CompilerOptionValues v = ReadControls();
    if (!::ApplyOptionText(text, v)) return false;
    WriteControls(v);
    return true;
}

std::wstring DlgCompilerOption::GetSetName() const {
    wxComboBox* sets = GetSetList();
    const std::wstring name = sets ? sets->GetValue().ToStdWstring() : std::wstring();
    // A name with an angle bracket counts as a label, so "<current>" gives an empty name. SaveSet
    // and DeleteSet therefore never touch the labels, and a typed name with such a character is
    // not saved either.
    return name.find_first_of(L"<>") == std::wstring::npos ? name : std::wstring();
}

void DlgCompilerOption::FillSets(bool withCurrent, const std::wstring& shown) {
    wxComboBox* sets = GetSetList();
    if (!sets) return;
    ComboSets combo(*sets);
    // "<default>" comes first in both lists, which ChooseSet relies on when it treats entry 0 as
    // the defaults.
    m_sets.FillComboBox(combo, withCurrent ? L"<default>,<current>" : L"<default>", shown, BuildOptionText(), true);
}

// Stores the controls as they stand, before OK is pressed. The list is refilled afterwards with
// the name still shown; an empty name stores nothing.
void DlgCompilerOption::SaveSet() {
    const std::wstring name = GetSetName();
    if (!name.empty()) m_sets.SaveSet(name, BuildOptionText());
    FillSets(false, name);
}

void DlgCompilerOption::DeleteSet() {
    const std::wstring name = GetSetName();
    if (!name.empty()) m_sets.DeleteSet(name);
    FillSets(true, std::wstring());
}

// Loads the chosen entry into the controls; values stays as it is until OnOK.
void DlgCompilerOption::ChooseSet(int index) {
    wxComboBox* sets = GetSetList();
    if (!sets || index < 0 || index >= static_cast<int>(sets->GetCount())) return;
    if (index == 0) {
        WriteControls(defaults);
        ApplyCheckRules();
        return;
    }
    const std::wstring name = sets->GetString(static_cast<unsigned>(index)).ToStdWstring();
    // The remaining labels, such as "<current>", stand for what the controls already hold, so
    // there is nothing to load.
    if (name.find_first_of(L"<>") != std::wstring::npos) return;
    const std::wstring text = m_sets.GetSet(name);
    // An empty or refused set text leaves the controls and their enabled state alone.
    if (text.empty() || !ApplyOptionText(text)) return;
    ApplyCheckRules();
    sets->ChangeValue(wxString(m_sets.GetCurrentSetLabel(L"<current>", BuildOptionText())));
}

bool DlgCompilerOption::ChooseFile(bool open, std::wstring& path) {
    // A chooser set by the caller replaces the dialog entirely, and its path is used as given,
    // without the added ending below.
    if (chooseFile) return chooseFile(open, path);
    const long style = open ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    FileDialogRequest request(this, wxFileSelectorPromptStr, wxString(), wxString(), Wildcard(kQvsFilter), style);
    wxString chosen;
    if (RunFileDialog(request, chosen) != wxID_OK) return false;
    // When saving, a name without any dot gets the ending: "tools" becomes "tools.qvs", while
    // "tools.txt" and "TOOLS.QVS" stay as they are.
    if (!open && !chosen.Lower().EndsWith(".qvs") && chosen.AfterLast('/').Find('.') == wxNOT_FOUND) chosen += ".qvs";
    path = chosen.ToStdWstring();
    return true;
}

void DlgCompilerOption::Import() {
    std::wstring path;
    if (!ChooseFile(true, path)) return;
    std::wstring line;
    if (!ReadOptionSetFile(path, line)) {
        ShowMessageBox(FormatMessageText(LanguageText(149), {path}), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A line that ApplyOptionText refuses changes nothing, so the check rules need no new run.
    if (ApplyOptionText(line)) ApplyCheckRules();
}

// Writes what the controls show now, including edits not yet confirmed with OK.
void DlgCompilerOption::Export() {
    std::wstring path;
    if (!ChooseFile(false, path)) return;
    if (!WriteOptionSetFile(path, BuildOptionText()))
        ShowMessageBox(FormatMessageText(LanguageText(149), {path}), MB_OK | MB_ICONEXCLAMATION);
}

// The compiler is checked before the linker, and the first empty one gives a message and returns
// without EndDialog, so the dialog stays open with its contents.
void DlgCompilerOption::OnOK() {
    const CompilerOptionValues v = ReadControls();
    if (v.compiler.empty()) {
        ShowMessageBoxId(250, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (v.linker.empty()) {
        ShowMessageBoxId(251, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The name is empty when the drop-down shows a label.
    m_sets.SetCurrent(GetSetName());
    // The one place where the dialog changes values, so closing it in another way leaves the
    // caller's settings as they were. Sets saved or deleted before that are not taken back here.
    values = v;
    EndDialog(IDOK);
}
