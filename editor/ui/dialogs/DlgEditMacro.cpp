/*
 * Edits a call to one of the project's macros: the macro, an argument per parameter and the target
 * of the return value. The selection in the list drives the rest, as SelectedMacro turns it into a
 * macro from which the grid, the return field and the validators are rebuilt. The first list row
 * is not a macro but the entry that makes a new one, so index 0 is treated apart throughout. OnOK
 * stores the macro's name only after Check has accepted the texts.
 */
#include "editor/ui/dialogs/DlgEditMacro.h"

#include <wx/listbox.h>

#include "editor/MacroCallDialogRules.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/VarValue.h"
#include "model/Variable.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CSyntaxGrid.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/CSyntaxControl.h"
#include "support/ui/KTPaneDialog.h"

namespace icondlg {

namespace {
constexpr UINT kTextChooseMacro = 346;
constexpr UINT kTextNewMacro = 388;

std::vector<GridParameter> ParametersOfMacro(BVFlowline* macro) {
    std::vector<GridParameter> parameters;
    // The loop condition tests the macro too, so a null macro gives an empty list.
    for (int i = 0; macro && i < macro->GetParamCount(); ++i) {
        Variable* param = macro->GetParam(i);
        parameters.push_back({param->GetName(), param->GetDescription(), param->GetType(), param->GetArraySize()});
    }
    return parameters;
}
}  // namespace

DlgEditMacro::DlgEditMacro(BVProject* document, BVCommand* icon, wxWindow* parent)
    : IconDialogFrame(kTemplate, document, icon, parent) {
    Bind(
        wxEVT_LISTBOX, [this](wxCommandEvent&) { OnMacroChosen(); }, kListId);
    Bind(
        wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOK(); }, kListId);
    Commands().On(kOkOpenId, [this] {
        // The flag is set before OnOK because a successful OK ends the dialog. If the dialog is
        // still modal afterwards, OK was refused or made a new macro, and the flag is taken back.
        m_openMacro = true;
        OnOK();
        if (IsModal()) m_openMacro = false;
    });
}

bool DlgEditMacro::MacroReturnsString(BVProject* document, const std::wstring& name) {
    BVFlowline* macro = document ? document->FindMacro(name, true) : nullptr;
    return macro && macro->GetReturnValue()->GetType() == VAR_STRING;
}

wxListBox* DlgEditMacro::GetList() const {
    return dynamic_cast<wxListBox*>(GetDlgItem(kListId));
}

void DlgEditMacro::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
}

void DlgEditMacro::FillMacroList() {
    wxListBox* list = GetList();
    if (!list) return;
    list->Clear();
    list->Append(L"..." + LanguageText(kTextNewMacro) + L"...");
    for (int i = 0; m_document && i < m_document->GetMacroCount(); ++i)
        list->Append(m_document->GetMacro(i)->GetName());
}

BVFlowline* DlgEditMacro::SelectedMacro() const {
    wxListBox* list = GetList();
    const int at = list ? list->GetSelection() : wxNOT_FOUND;
    // Nothing selected, the new macro row and a missing document all count as no macro, so callers
    // have a single null case to handle.
    if (at == wxNOT_FOUND || at == 0 || !m_document) return nullptr;
    return m_document->FindMacro(list->GetString(static_cast<unsigned>(at)).ToStdWstring(), true);
}

bool DlgEditMacro::OnInitDialog() {
    IconDialogFrame::OnInitDialog();
    // The plain label is kept because OnMacroChosen adds the return type to it each time. Adding
    // to the label on screen would pile up one type after another.
    if (wxWindow* label = GetDlgItem(kReturnLabelId)) m_returnLabel = label->GetLabel().ToStdWstring();
    CreateCommentDropDown();
    FillMacroList();

    m_returnField = CreateLineField(kReturnId, false, L"", m_returnText, &m_validators, 0);
    m_grid.Create(this, kGridId, GetMacro(), &m_validators, MakeStandardStyles(false));
    BuildValidators();

    // The stored call is shown only if its macro is still in the list. Otherwise no row is
    // selected, and OnMacroChosen below empties and disables the argument and return controls.
    if (!m_macroName.empty()) {
        wxListBox* list = GetList();
        const int at = list ? list->FindString(m_macroName, true) : wxNOT_FOUND;
        // The name is compared once more in full, and row 0 is ruled out so that a macro name
        // cannot match the new macro entry.
        if (at != wxNOT_FOUND && at != 0 && list->GetString(static_cast<unsigned>(at)).ToStdWstring() == m_macroName) {
            list->SetSelection(at);
            FillGrid(true);
            BVFlowline* macro = SelectedMacro();
            const bool returns = macro && macro->GetReturnValue()->GetType() != VAR_NONE;
            // A stored return target is dropped when the macro no longer returns anything.
            if (m_returnField) m_returnField->SetText(returns ? m_returnText : std::wstring());
        }
    }
    LimitDescription();
    // OnMacroChosen does nothing until this is set, so the flag has to come before the call.
    m_initialised = true;
    OnMacroChosen();
    MakeResizable(25 / 4, 18,
                  {{kDescriptionId, true, true, false, false},
                   {kCommentButtonId, true, false, false, false},
                   {kHelpId, false, false, true, false},
                   {kOkOpenId, false, false, true, false},
                   {plat::ui::kIdOk, true, false, true, false},
                   {plat::ui::kIdCancel, true, false, true, false}},
                  nullptr);
    return true;
}

void DlgEditMacro::LayoutExtras(int dx, int dy) {
    // The extra height goes where it is useful. If the grid scrolls, the list and the parameter
    // label get 0 and the grid takes dy; otherwise dy is passed to the list and the label as well.
    const bool scrolls = m_grid.Scrolls();
    ResizeChildControl(GetDlgItem(kListId), true, !scrolls, true, true, dx, scrolls ? 0 : dy);
    ResizeChildControl(GetDlgItem(kParameterLabelId), false, !scrolls, true, false, 0, scrolls ? 0 : dy);
    if (CSyntaxGrid* grid = m_grid.Get()) ResizeChildControl(grid, scrolls, true, true, true, dx, dy);
    ResizeChildControl(GetDlgItem(kReturnLabelId), false, true, true, false, 0, dy);
    if (m_returnField) ResizeChildControl(m_returnField, false, true, true, true, dx, dy);
}

void DlgEditMacro::FillGrid(bool first) {
    m_grid.Fill(ParametersOfMacro(SelectedMacro()), m_arguments, first);
}

void DlgEditMacro::OnMacroChosen() {
    if (!m_initialised) return;
    std::wstring label = m_returnLabel;
    BVFlowline* macro = SelectedMacro();
    if (macro) {
        BuildValidators();
        FillGrid(false);
        if (wxWindow* w = GetDlgItem(kParameterLabelId)) w->Enable();
        if (CSyntaxGrid* grid = m_grid.Get()) grid->EnableGrid(macro->GetParamCount() > 0);
        const int type = macro->GetReturnValue()->GetType();
        const bool returns = type != VAR_NONE;
        if (wxWindow* w = GetDlgItem(kReturnLabelId)) w->Enable(returns);
        if (m_returnField) {
            m_returnField->Enable(returns);
            // A target typed for the previous macro is cleared, since this one has no value to
            // store in it.
            if (!returns) m_returnField->SetText(L"");
        }
        if (returns) label += L"(" + GetVarTypeText(type, macro->GetReturnValue()->GetArraySize()) + L")";
    } else {
        if (wxWindow* w = GetDlgItem(kParameterLabelId)) w->Disable();
        if (CSyntaxGrid* grid = m_grid.Get()) {
            grid->EnableGrid(false);
            // Removing from row 0 empties the grid, so no arguments of an earlier macro stay
            // visible.
            grid->RemoveRowsFrom(0);
        }
        if (wxWindow* w = GetDlgItem(kReturnLabelId)) w->Disable();
        if (m_returnField) {
            m_returnField->Enable(false);
            m_returnField->SetText(L"");
        }
    }
    if (wxWindow* w = GetDlgItem(kReturnLabelId)) w->SetLabel(label);
    RecolourSyntaxControls(this);
}

void DlgEditMacro::BuildValidators() {
    // The records depend on the selected macro and the current return text, so they are built anew
    // when the macro changes and again in Check. Without a macro the list stays empty.
    m_validators.RemoveAll();
    if (BVFlowline* macro = SelectedMacro()) {
        Variable* result = macro->GetReturnValue();
        // The return target's record goes in first, ahead of those for the arguments.
        m_validators.Add(ReturnTargetValidator(result->GetType(), result->GetArraySize(),
                                               m_returnField ? m_returnField->GetText() : m_returnText));
        m_grid.AddArgumentRecords(m_validators, ParametersOfMacro(macro), false);
    }
    m_validators.SetIcon(m_icon);
}

bool DlgEditMacro::Check() {
    const std::vector<std::wstring> texts = m_grid.Texts();
    if (!SelectedMacro()) {
        ShowMessageBoxId(kTextChooseMacro);
        return false;
    }
    BuildValidators();
    // A refusal here leaves m_returnText unchanged and keeps the dialog open.
    if (!m_grid.Accept(m_validators, texts, m_arguments)) return false;
    m_returnText = m_returnField ? m_returnField->GetText() : m_returnText;
    return true;
}

void DlgEditMacro::OnNewMacro() {
    // Without a callback the new macro row has no effect; an empty name from it likewise changes
    // nothing.
    if (!m_newMacro) return;
    const std::wstring name = m_newMacro();
    if (name.empty()) return;
    FillMacroList();
    wxListBox* list = GetList();
    const int at = list ? list->FindString(name, true) : wxNOT_FOUND;
    if (at != wxNOT_FOUND) {
        list->SetSelection(at);
        // Selecting a row from code raises no list box event, so the update is called directly.
        OnMacroChosen();
    }
}

void DlgEditMacro::OnOK() {
    wxListBox* list = GetList();
    const int at = list ? list->GetSelection() : wxNOT_FOUND;
    // OK or a double click on the first row makes a new macro and selects it. The dialog stays
    // open so that its arguments can be filled in before the next OK.
    if (at == 0) {
        OnNewMacro();
        return;
    }
    if (!Check()) return;
    m_macroName = at == wxNOT_FOUND ? std::wstring() : list->GetString(static_cast<unsigned>(at)).ToStdWstring();
    IconDialogFrame::OnOK();
}

}  // namespace icondlg
