/*
 * Lets the user pick a component, one of its macros, the arguments and a target for the return
 * value. Control runs from left to right through the choices: a component fills the macro list, a
 * macro sets the parameters, and these shape the argument grid, the validators and the return
 * field. m_entries mirrors the rows of the macro list, while m_functions keeps the details of the
 * component's custom functions that those entries refer to. OnInitDialog restores an earlier
 * choice by name, and OnOK stores the new one after Check has accepted it.
 */
#include "editor/ui/dialogs/DlgEditCompMacro.h"

#include <wx/listbox.h>

#include "components/host/BVComponent.h"
#include "components/host/Function.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_ComponentMacros.h"
#include "model/CNames.h"
#include "model/VarValue.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CSyntaxGrid.h"
#include "platform/com/ComError.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "support/ui/CSyntaxControl.h"
#include "support/ui/KTPaneDialog.h"

namespace icondlg {

namespace {
constexpr UINT kTextChooseMacro = 346;

// FillMacroList leaves out custom functions with these ids, 1000 to 1002 inclusive, so the user
// cannot choose them as macros.
bool IsFixedSection(int id) {
    return id >= 1000 && id <= 1002;
}

std::unique_ptr<KTE_ComponentMacros> ControlOf(BVComponent& component) {
    std::unique_ptr<KTE_ComponentMacros> control = component.QueryComponentInterface();
    // A component without a macro interface ends in a COM error here, which is why the callers use
    // the result without testing it.
    if (!control) plat::ComIssueError(E_POINTER);
    return control;
}
}  // namespace

DlgEditCompMacro::DlgEditCompMacro(BVProject* document, BVCommand* icon, wxWindow* parent)
    : IconDialogFrame(kTemplate, document, icon, parent) {
    Bind(
        wxEVT_LISTBOX,
        [this](wxCommandEvent&) {
            // The macro list must be refilled first, because OnMacroChanged reads its selection. A
            // refilled list has none, so the parameters become empty and the grid is disabled
            // until a macro is picked.
            FillMacroList();
            OnMacroChanged();
        },
        kComponentListId);
    Bind(
        wxEVT_LISTBOX, [this](wxCommandEvent&) { OnMacroChanged(); }, kMacroListId);
    Bind(
        wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOK(); }, kMacroListId);
}

CBrevantoDoc* DlgEditCompMacro::Document() const {
    // Gives null for a null document or one of another kind; the users of this method test for
    // that.
    return dynamic_cast<CBrevantoDoc*>(m_document);
}

wxListBox* DlgEditCompMacro::GetMacroList() const {
    return dynamic_cast<wxListBox*>(GetDlgItem(kMacroListId));
}

wxListBox* DlgEditCompMacro::GetComponentList() const {
    return dynamic_cast<wxListBox*>(GetDlgItem(kComponentListId));
}

void DlgEditCompMacro::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
}

BVComponent* DlgEditCompMacro::ChosenComponent() const {
    wxListBox* list = GetComponentList();
    CBrevantoDoc* doc = Document();
    const int at = list ? list->GetSelection() : wxNOT_FOUND;
    if (!doc || at == wxNOT_FOUND) return nullptr;
    // By name: a component removed meanwhile is not taken for the one after it.
    return doc->FindComponent(list->GetString(static_cast<unsigned>(at)).ToStdWstring());
}

// A row number doubles as an index into m_entries, so the list must keep the order in which
// FillMacroList appends. The pointer leads into that vector and is no longer valid once
// FillMacroList has run again.
const ComponentMacroEntry* DlgEditCompMacro::ChosenMacro() const {
    wxListBox* list = GetMacroList();
    const int at = list ? list->GetSelection() : wxNOT_FOUND;
    if (at == wxNOT_FOUND || static_cast<size_t>(at) >= m_entries.size()) return nullptr;
    return &m_entries[static_cast<size_t>(at)];
}

void DlgEditCompMacro::FillComponentList() {
    wxListBox* list = GetComponentList();
    if (!list) return;
    list->Clear();
    CBrevantoDoc* doc = Document();
    for (int i = 0; doc && i < doc->GetComponentCount(); ++i)
        if (BVComponent* c = doc->GetComponent(i)) list->Append(c->FormatName(1));
}

void DlgEditCompMacro::FillMacroList() {
    wxListBox* list = GetMacroList();
    if (list) list->Clear();
    // Entries and functions are cleared before the early return, so that without a component no
    // stale entry can be taken for a choice.
    m_entries.clear();
    m_functions.clear();
    BVComponent* component = ChosenComponent();
    if (!component || !list) return;
    std::unique_ptr<KTE_ComponentMacros> control = ControlOf(*component);
    const std::vector<std::wstring> signatures = control->MacroNames();
    std::vector<bool> hidden;
    // The index in the signature list is also the number by which the component knows the macro,
    // so hidden runs parallel to signatures.
    for (size_t i = 0; i < signatures.size(); ++i) hidden.push_back(control->MacroIsPrivate(static_cast<int>(i)));
    std::vector<Function> functions;
    component->GetCustomFunctions(functions);
    for (const Function& f : functions) {
        // Skipped functions take no slot in m_functions. Later indexes therefore count the
        // functions kept here, not the component's full list.
        if (IsFixedSection(f.GetId())) continue;
        ComponentFunctionInfo info;
        info.name = f.GetName();
        info.returnType = f.GetReturnType();
        info.isPrivate = f.IsPrivate();
        for (int p = 0; p < f.GetParameterNameCount(); ++p) {
            info.parameterNames.push_back(f.GetParameterName(p));
            info.parameterTypes.push_back(f.GetParameterType(p));
        }
        m_functions.push_back(std::move(info));
    }
    m_entries = ListComponentMacros(signatures, hidden, m_functions);
    for (const ComponentMacroEntry& e : m_entries) list->Append(e.display);
}

// Rebuilds the names and types of the chosen macro's parameters as two parallel vectors. Both stay
// empty when no macro or component is chosen, which callers take as having no parameters.
void DlgEditCompMacro::FillParameters() {
    m_parameterNames.clear();
    m_parameterTypes.clear();
    const ComponentMacroEntry* macro = ChosenMacro();
    BVComponent* component = ChosenComponent();
    if (!macro || !component) return;
    // The sign of itemValue tells the two sources apart: zero and above is the component's own
    // macro number, below zero is a custom function kept in m_functions.
    if (macro->itemValue >= 0) {
        std::unique_ptr<KTE_ComponentMacros> control = ControlOf(*component);
        for (const std::wstring& text : control->MacroParameters(macro->itemValue)) {
            const KTE_Signature s = KTE_SplitSignature(text);
            m_parameterNames.push_back(s.name);
            m_parameterTypes.push_back(static_cast<std::uint8_t>(ParseVarTypeName(s.type)));
        }
        return;
    }
    // Custom functions are numbered downwards from -1, so that 0 stays free for the first
    // component macro: -1 gives index 0 and -3 gives index 2.
    const size_t j = static_cast<size_t>(-macro->itemValue - 1);
    if (j >= m_functions.size()) return;
    const ComponentFunctionInfo& f = m_functions[j];
    for (size_t p = 0; p < f.parameterNames.size(); ++p) {
        m_parameterNames.push_back(f.parameterNames[p]);
        // A type is pushed for every name, even when the function has fewer types than names, to
        // keep the two vectors the same length.
        m_parameterTypes.push_back(
            static_cast<std::uint8_t>(ParseVarTypeName(p < f.parameterTypes.size() ? f.parameterTypes[p] : L"")));
    }
}

bool DlgEditCompMacro::ChosenMacroReturns() {
    const ComponentMacroEntry* macro = ChosenMacro();
    BVComponent* component = ChosenComponent();
    if (!macro || !component) return false;
    // A component macro is asked through the interface whether it returns a value; for a custom
    // function the return type's text decides, with an empty text or "void" meaning no value.
    if (macro->itemValue >= 0) return ControlOf(*component)->MacroIsFunction(macro->itemValue);
    return !macro->returnType.empty() && macro->returnType != L"void";
}

std::vector<GridParameter> DlgEditCompMacro::GridParameters() const {
    std::vector<GridParameter> parameters;
    // Stops at the shorter of the two vectors, so a mismatch cannot read past an end.
    for (size_t p = 0; p < m_parameterNames.size() && p < m_parameterTypes.size(); ++p)
        parameters.push_back({m_parameterNames[p], L"", m_parameterTypes[p], 0});
    return parameters;
}

void DlgEditCompMacro::FillGrid(bool buildColumns) {
    // The parameters are read again first, so the grid matches the macro chosen now. The values
    // come from m_arguments.
    FillParameters();
    m_grid.Fill(GridParameters(), m_arguments, buildColumns);
}

void DlgEditCompMacro::BuildValidators() {
    // The records describe one macro, so they are built anew each time: the return target goes in
    // first and the arguments follow. A return type of -2 stands for no return value.
    m_validators.RemoveAll();
    const ComponentMacroEntry* macro = ChosenMacro();
    if (!macro) return;
    const int returnType = ChosenMacroReturns() ? ParseVarTypeName(macro->returnType) : -2;
    m_validators.Add(ReturnTargetValidator(returnType, 0, m_returnField ? m_returnField->GetText() : m_returnText));
    m_grid.AddArgumentRecords(m_validators, GridParameters(), true);
    m_validators.SetIcon(m_icon);
}

void DlgEditCompMacro::UpdateDisplay() {
    // Does nothing while OnInitDialog is still setting up; that method calls it once more at the
    // end, when the fields and lists are ready.
    if (!m_initialised) return;
    BuildValidators();
    FillGrid(false);
    std::wstring label = m_returnLabel;
    const bool returns = ChosenMacroReturns();
    if (m_returnField) {
        m_returnField->Enable(returns);
        // A target left over from a macro that returned a value would make no sense for one that
        // does not.
        if (!returns) m_returnField->SetText(L"");
    }
    // The type is added to the saved label, not to the one on screen, so types do not pile up from
    // macro to macro. ChosenMacro cannot be null here, since returns is true only with a macro
    // chosen.
    if (returns) label += L"(" + GetVarTypeText(ParseVarTypeName(ChosenMacro()->returnType), 0) + L")";
    if (wxWindow* w = GetDlgItem(kReturnLabelId)) w->SetLabel(label);
    RecolourSyntaxControls(this);
}

void DlgEditCompMacro::OnMacroChanged() {
    FillParameters();
    // A macro without parameters disables the grid, which is why FillParameters has to run before
    // this.
    if (CSyntaxGrid* grid = m_grid.Get()) grid->EnableGrid(!m_parameterNames.empty());
    UpdateDisplay();
}

bool DlgEditCompMacro::OnInitDialog() {
    IconDialogFrame::OnInitDialog();
    // Kept before UpdateDisplay first changes the label, because later labels are built from this
    // text.
    if (wxWindow* label = GetDlgItem(kReturnLabelId)) m_returnLabel = label->GetLabel().ToStdWstring();
    CreateCommentDropDown();

    // The return field and the grid both receive the address of m_validators, so rebuilding its
    // records later reaches them without connecting them again.
    m_returnField = CreateLineField(kReturnId, false, L"", m_returnText, &m_validators, 0);
    m_grid.Create(this, kGridId, GetMacro(), &m_validators, MakeStandardStyles(false));
    BuildValidators();
    FillComponentList();

    wxListBox* components = GetComponentList();
    wxListBox* macros = GetMacroList();
    bool macroChosen = false;
    if (!m_componentName.empty() && components && macros) {
        const int at = components->FindString(m_componentName, false);
        if (at != wxNOT_FOUND) {
            // Selecting a row from code sends no list box event, so the macro list is filled by a
            // direct call.
            components->SetSelection(at);
            FillMacroList();
            int found = wxNOT_FOUND;
            // Looks for the stored macro by its plain name first, ignoring case, then by its
            // display text, and last by its plain name among the displayed rows. If all three
            // fail, the component stays chosen but no macro is.
            for (size_t i = 0; i < m_entries.size() && found == wxNOT_FOUND; ++i)
                if (plat::EqualsNoCase(m_entries[i].name, m_macroName)) found = static_cast<int>(i);
            if (found == wxNOT_FOUND) found = macros->FindString(m_displayName, false);
            if (found == wxNOT_FOUND) found = macros->FindString(m_macroName, false);
            if (found != wxNOT_FOUND) {
                macros->SetSelection(found);
                macroChosen = true;
            }
        }
    }
    if (macroChosen) {
        FillParameters();
        if (CSyntaxGrid* grid = m_grid.Get()) grid->EnableGrid(!m_parameterNames.empty());
        FillGrid(true);
        if (m_returnField) m_returnField->SetText(m_returnText);
    }
    LimitDescription();
    // Must come before the call below, which returns at once while the flag is false.
    m_initialised = true;
    UpdateDisplay();

    MakeResizable(6, 16,
                  {{kHelpId, false, false, true, false},
                   {plat::ui::kIdOk, false, false, true, false},
                   {plat::ui::kIdCancel, false, false, true, false},
                   {kReturnLabelId, false, false, true, false}},
                  nullptr);
    // Taller only: the width stays.
    const int width = GetSize().x;
    SetMinSize(wxSize(width, GetMinSize().y));
    // A height of -1 sets no upper limit, while equal minimum and maximum widths fix the width.
    SetMaxSize(wxSize(width, -1));
    return true;
}

void DlgEditCompMacro::LayoutExtras(int, int dy) {
    // Read once before anything is resized, so one answer holds for the whole pass. With a
    // scrolling grid, the grid takes the change in height and the lists stay as they are;
    // otherwise the lists, the parameter label and the grid are all adjusted. The horizontal
    // change is passed as 0, as the width is fixed.
    const bool scrolls = m_grid.Scrolls();
    if (m_returnField) ResizeChildControl(m_returnField, false, true, true, false, 0, dy);
    if (scrolls) {
        ResizeChildControl(m_grid.Get(), true, true, true, false, 0, dy);
        return;
    }
    ResizeChildControl(GetComponentList(), true, true, true, false, 0, dy);
    ResizeChildControl(GetMacroList(), true, true, true, false, 0, dy);
    ResizeChildControl(GetDlgItem(kParameterLabelId), false, true, true, false, 0, dy);
    if (CSyntaxGrid* grid = m_grid.Get()) ResizeChildControl(grid, false, true, true, false, 0, dy);
}

bool DlgEditCompMacro::Check() {
    // The texts are taken from the grid before the steps below can refill it.
    const std::vector<std::wstring> texts = m_grid.Texts();
    if (!ChosenMacro() || !ChosenComponent()) {
        // A component removed while the dialog was open leaves nothing chosen.
        if (!ChosenComponent()) {
            FillComponentList();
            FillMacroList();
            UpdateDisplay();
        }
        ShowMessageBoxId(kTextChooseMacro);
        return false;
    }
    BuildValidators();
    // When the arguments are refused, the method returns before m_returnText is updated and OnOK
    // leaves the dialog open.
    if (!m_grid.Accept(m_validators, texts, m_arguments)) return false;
    m_returnText = m_returnField ? m_returnField->GetText() : m_returnText;
    return true;
}

void DlgEditCompMacro::OnOK() {
    if (!Check()) return;
    m_componentName.clear();
    m_displayName.clear();
    m_macroName.clear();
    wxListBox* components = GetComponentList();
    if (components && components->GetSelection() != wxNOT_FOUND)
        m_componentName = components->GetString(static_cast<unsigned>(components->GetSelection())).ToStdWstring();
    const ComponentMacroEntry* macro = ChosenMacro();
    if (macro) {
        m_displayName = macro->display;
        m_macroName = macro->name;
    }
    // The same -2 as in BuildValidators marks a macro that returns nothing.
    m_returnType = macro && ChosenMacroReturns() ? ParseVarTypeName(macro->returnType) : -2;
    // Brings the parameter names and types in line with the macro being stored, for the caller to
    // read after the dialog closes.
    FillParameters();
    IconDialogFrame::OnOK();
}

void DlgEditCompMacro::OnHelpAsked() {
    BVComponent* component = ChosenComponent();
    // Without a chosen component or a help page of its own, the general dialog help is shown
    // instead.
    if (!component || component->GetHelpPage().empty()) {
        IconDialogFrame::OnHelpAsked();
        return;
    }
    const ComponentMacroEntry* macro = ChosenMacro();
    // A custom function, with its negative itemValue, or no macro at all passes an empty name; a
    // component macro passes its own.
    component->ShowHelp(macro && macro->itemValue >= 0 ? macro->name : std::wstring());
}

}  // namespace icondlg
