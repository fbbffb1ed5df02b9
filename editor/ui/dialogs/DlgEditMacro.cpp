#include "editor/ui/dialogs/DlgEditMacro.h"

#include <wx/listbox.h>

#include "editor/MacroCallDialogRules.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/VarValue.h"
#include "model/Variable.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CQVSyntaxControl.h"
#include "model/ui/CSyntaxGrid.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/CSyntaxControl.h"
#include "support/ui/KTPaneDialog.h"

namespace icondlg {

namespace {
constexpr UINT kTextArgumentInvalid = 286;
constexpr UINT kTextChooseMacro = 346;
constexpr UINT kTextNewMacro = 388;
constexpr UINT kTextName = 390;
constexpr UINT kTextType = 391;
constexpr UINT kTextValue = 33361;
constexpr UINT kTextReturnInvalid = 33471;
constexpr int kGridFlags =
    CSyntaxGrid::kValidated | CSyntaxGrid::kMarkErrors | CSyntaxGrid::kBrowseCombo | CSyntaxGrid::kKindContext;
}  // namespace

DlgEditMacro::DlgEditMacro(BVProject* document, BVCommand* icon, wxWindow* parent)
    : IconDialogFrame(kTemplate, document, icon, parent) {
    Bind(
        wxEVT_LISTBOX, [this](wxCommandEvent&) { OnMacroChosen(); }, kListId);
    Bind(
        wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOK(); }, kListId);
    Commands().On(kOkOpenId, [this] {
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
    if (at == wxNOT_FOUND || at == 0 || !m_document) return nullptr;
    return m_document->FindMacro(list->GetString(static_cast<unsigned>(at)).ToStdWstring(), true);
}

std::vector<std::wstring> DlgEditMacro::GridTexts() const {
    std::vector<std::wstring> texts;
    if (!m_grid) return texts;
    for (int row = 0; row < m_grid->GetRowCount(); ++row) {
        CSyntaxGrid::CellPos pos = 0;
        if (m_grid->MakeCellPos(row, 2, pos)) texts.push_back(m_grid->GetCellText(pos));
    }
    return texts;
}

bool DlgEditMacro::OnInitDialog() {
    IconDialogFrame::OnInitDialog();
    if (wxWindow* label = GetDlgItem(kReturnLabelId)) m_returnLabel = label->GetLabel().ToStdWstring();
    CreateCommentDropDown();
    FillMacroList();

    m_returnField = CreateExpressionField(kReturnId, false);
    if (m_returnField) {
        if (CQVSyntaxControl* editor = m_returnField->GetEditor()) {
            editor->SetMarkErrors(true);
            editor->SetContext(L"", GetMacro());
            editor->SetSingleLine(true);
            editor->SetValidator(&m_validators, 0);
        }
        m_returnField->SetText(m_returnText);
    }

    if (wxWindow* placeholder = GetDlgItem(kGridId)) {
        m_grid = new CSyntaxGrid;
        if (!m_grid->CreateOver(this, kGridId, 0, placeholder)) {
            delete m_grid;
            m_grid = nullptr;
        }
    }
    if (m_grid) {
        m_grid->SetContext(L"@exp", GetMacro());
        m_grid->SetValidatorList(&m_validators);
        const auto styles = MakeStandardStyles(false);
        for (size_t i = 0; i < styles.size(); ++i) m_grid->AddBrowseStyle(*styles[i], i == 1);
        if (IconDialogExplorer* explorer = GetIconDialogExplorer())
            m_grid->SetBrowseComboMaker(&explorer->GetComboMaker());
    }
    BuildValidators();

    if (!m_macroName.empty()) {
        wxListBox* list = GetList();
        const int at = list ? list->FindString(m_macroName, true) : wxNOT_FOUND;
        if (at != wxNOT_FOUND && at != 0 && list->GetString(static_cast<unsigned>(at)).ToStdWstring() == m_macroName) {
            list->SetSelection(at);
            FillGrid(true);
            BVFlowline* macro = SelectedMacro();
            const bool returns = macro && macro->GetReturnValue()->GetType() != VAR_NONE;
            if (m_returnField) m_returnField->SetText(returns ? m_returnText : std::wstring());
        }
    }
    LimitDescription();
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
    const bool scrolls = m_grid && m_grid->GetHiddenRows() > 0;
    ResizeChildControl(GetDlgItem(kListId), true, !scrolls, true, true, dx, scrolls ? 0 : dy);
    ResizeChildControl(GetDlgItem(kParameterLabelId), false, !scrolls, true, false, 0, scrolls ? 0 : dy);
    if (m_grid) ResizeChildControl(m_grid, scrolls, true, true, true, dx, dy);
    ResizeChildControl(GetDlgItem(kReturnLabelId), false, true, true, false, 0, dy);
    if (m_returnField) ResizeChildControl(m_returnField, false, true, true, true, dx, dy);
}

void DlgEditMacro::FillGrid(bool first) {
    if (!m_grid) return;
    BVFlowline* macro = SelectedMacro();
    const std::vector<std::wstring> typed = GridTexts();
    if (first || m_grid->GetColumnCount() == 0) {
        m_grid->RemoveRowsFrom(0);
        if (m_grid->GetColumnCount() == 0) {
            const int width = m_grid->GetClientSize().x;
            m_grid->AddColumn(width / 4 - 8, LanguageText(kTextName), CSyntaxGrid::kDisabled);
            m_grid->AddColumn(width / 5 - 8, LanguageText(kTextType), CSyntaxGrid::kDisabled);
            m_grid->AddColumn(-1, LanguageText(kTextValue), kGridFlags);
        }
    }
    const int count = macro ? macro->GetParamCount() : 0;
    const std::vector<std::wstring> values =
        CarryOverArguments(first ? std::vector<std::wstring>() : typed, m_arguments, count);
    const int existing = m_grid->GetRowCount();
    for (int i = 0; i < count; ++i) {
        Variable* param = macro->GetParam(i);
        if (i >= existing) m_grid->AddRow();
        CSyntaxGrid::CellPos pos = 0;
        if (!m_grid->MakeCellPos(i, 0, pos)) continue;
        m_grid->SetCellText(pos, ParameterDisplayName(param->GetName()));
        m_grid->SetCellTooltip(pos, param->GetDescription());
        m_grid->SetCellColumn(1, pos);
        m_grid->SetCellText(pos, GetVarTypeText(param->GetType(), param->GetArraySize()));
        m_grid->SetCellColumn(2, pos);
        m_grid->SetCellText(pos, values[static_cast<size_t>(i)]);
        m_grid->SetCellValidator(pos, i + 1);
    }
    m_grid->RemoveRowsFrom(count);
    m_grid->Show();
}

void DlgEditMacro::OnMacroChosen() {
    if (!m_initialised) return;
    std::wstring label = m_returnLabel;
    BVFlowline* macro = SelectedMacro();
    if (macro) {
        BuildValidators();
        FillGrid(false);
        if (wxWindow* w = GetDlgItem(kParameterLabelId)) w->Enable();
        if (m_grid) m_grid->EnableGrid(macro->GetParamCount() > 0);
        const int type = macro->GetReturnValue()->GetType();
        const bool returns = type != VAR_NONE;
        if (wxWindow* w = GetDlgItem(kReturnLabelId)) w->Enable(returns);
        if (m_returnField) {
            m_returnField->Enable(returns);
            if (!returns) m_returnField->SetText(L"");
        }
        if (returns) label += L"(" + GetVarTypeText(type, macro->GetReturnValue()->GetArraySize()) + L")";
    } else {
        if (wxWindow* w = GetDlgItem(kParameterLabelId)) w->Disable();
        if (m_grid) {
            m_grid->EnableGrid(false);
            m_grid->RemoveRowsFrom(0);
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
    m_validators.RemoveAll();
    if (BVFlowline* macro = SelectedMacro()) {
        Variable* result = macro->GetReturnValue();
        m_validators.Add(ReturnTargetValidator(result->GetType(), result->GetArraySize(),
                                               m_returnField ? m_returnField->GetText() : m_returnText));
        const std::vector<std::wstring> texts = GridTexts();
        for (int i = 0; i < macro->GetParamCount(); ++i) {
            Variable* param = macro->GetParam(i);
            const size_t k = static_cast<size_t>(i);
            m_validators.Add(
                ArgumentValidator(param->GetType(), param->GetArraySize(), k < texts.size() ? texts[k] : L"", false));
        }
    }
    m_validators.SetIcon(m_icon);
}

bool DlgEditMacro::Check() {
    const std::vector<std::wstring> texts = GridTexts();
    if (!SelectedMacro()) {
        ShowMessageBoxId(kTextChooseMacro);
        return false;
    }
    BuildValidators();
    const int b = m_validators.FindFirstInvalid();
    if (b == -1) {
        m_arguments.clear();
        for (const std::wstring& t : texts) m_arguments.push_back(plat::Trim(t));
        m_returnText = m_returnField ? m_returnField->GetText() : m_returnText;
        return true;
    }
    std::wstring message;
    if (b > 0) {
        CSyntaxGrid::CellPos pos = 0;
        if (m_grid && m_grid->MakeCellPos(b - 1, 2, pos)) m_grid->FocusCell(pos);
        message = FormatMessageText(LanguageText(kTextArgumentInvalid), {std::to_wstring(b)});
    } else {
        message = LanguageText(kTextReturnInvalid);
    }
    message += L"\n" + m_validators.GetAt(b).GetResultMessage();
    ShowMessageBox(message, MB_OK);
    return false;
}

void DlgEditMacro::OnNewMacro() {
    if (!m_newMacro) return;
    const std::wstring name = m_newMacro();
    if (name.empty()) return;
    FillMacroList();
    wxListBox* list = GetList();
    const int at = list ? list->FindString(name, true) : wxNOT_FOUND;
    if (at != wxNOT_FOUND) {
        list->SetSelection(at);
        OnMacroChosen();
    }
}

void DlgEditMacro::OnOK() {
    wxListBox* list = GetList();
    const int at = list ? list->GetSelection() : wxNOT_FOUND;
    if (at == 0) {
        OnNewMacro();
        return;
    }
    if (!Check()) return;
    m_macroName = at == wxNOT_FOUND ? std::wstring() : list->GetString(static_cast<unsigned>(at)).ToStdWstring();
    IconDialogFrame::OnOK();
}

}  // namespace icondlg
