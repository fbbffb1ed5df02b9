/*
 * Lays a syntax grid over a dialog's placeholder and moves a macro call's arguments between the
 * grid, the validators and the caller's list. Create comes first; without a grid, Fill does
 * nothing and Texts returns an empty list. Fill gives each parameter a row and ties its value cell
 * to a validator number. To finish, AddArgumentRecords turns the current texts into validators,
 * and Accept then hands back the trimmed arguments or reports the first failure, relying on the
 * validators' numbering to find the row.
 */
#include "editor/ui/dialogs/MacroArgumentGrid.h"

#include "editor/MacroCallDialogRules.h"
#include "editor/ui/dialogs/IconDialogFrame.h"
#include "model/VarValue.h"
#include "model/ui/CSyntaxGrid.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

namespace icondlg {

namespace {
constexpr UINT kArgGridTextInvalid = 286;
constexpr UINT kArgGridTextName = 390;
constexpr UINT kArgGridTextType = 391;
constexpr UINT kArgGridTextValue = 33361;
constexpr UINT kArgGridTextReturnInvalid = 33471;
constexpr int kArgGridValueColumn = 2;
constexpr int kArgGridValueFlags =
    CSyntaxGrid::kValidated | CSyntaxGrid::kMarkErrors | CSyntaxGrid::kBrowseCombo | CSyntaxGrid::kKindContext;
}  // namespace

void MacroArgumentGrid::Create(wxWindow* dialog, int placeholderId, BVFlowline* macro, ValidatorList* validators,
                               const std::vector<std::unique_ptr<BrowseStyle>>& lists) {
    wxWindow* placeholder = dialog ? dialog->FindWindow(placeholderId) : nullptr;
    if (!placeholder) return;
    m_grid = new CSyntaxGrid;
    // On failure the pointer goes back to null, which the other methods test before they touch the
    // grid.
    if (!m_grid->CreateOver(dialog, placeholderId, 0, placeholder)) {
        delete m_grid;
        m_grid = nullptr;
        return;
    }
    m_grid->SetContext(L"@exp", macro);
    m_grid->SetValidatorList(validators);
    for (size_t i = 0; i < lists.size(); ++i) m_grid->AddBrowseStyle(*lists[i], i == 1);
    if (IconDialogExplorer* explorer = GetIconDialogExplorer()) m_grid->SetBrowseComboMaker(&explorer->GetComboMaker());
}

std::vector<std::wstring> MacroArgumentGrid::Texts() const {
    std::vector<std::wstring> texts;
    if (!m_grid) return texts;
    for (int row = 0; row < m_grid->GetRowCount(); ++row) {
        CSyntaxGrid::CellPos pos = 0;
        if (m_grid->MakeCellPos(row, kArgGridValueColumn, pos)) texts.push_back(m_grid->GetCellText(pos));
    }
    return texts;
}

void MacroArgumentGrid::Fill(const std::vector<GridParameter>& parameters,
                             const std::vector<std::wstring>& iconArguments, bool anew) {
    if (!m_grid) return;
    // Read before any row is touched, since the loop below overwrites the value cells. An anew
    // fill discards these texts, so only the icon's arguments are left to carry over.
    std::vector<std::wstring> typed = Texts();
    if (anew) {
        m_grid->RemoveRowsFrom(0);
        typed.clear();
    }
    // The columns are added on the first fill and reused by later ones. With a client width of 400
    // the name column gets 92 and the type column 72.
    if (m_grid->GetColumnCount() == 0) {
        const int width = m_grid->GetClientSize().x;
        m_grid->AddColumn(width / 4 - 8, LanguageText(kArgGridTextName), CSyntaxGrid::kDisabled);
        m_grid->AddColumn(width / 5 - 8, LanguageText(kArgGridTextType), CSyntaxGrid::kDisabled);
        m_grid->AddColumn(-1, LanguageText(kArgGridTextValue), kArgGridValueFlags);
    }
    const int count = static_cast<int>(parameters.size());
    // The loop reads values[k] for each k below count, so this list must hold at least count
    // strings.
    const std::vector<std::wstring> values = CarryOverArguments(typed, iconArguments, count);
    const int existing = m_grid->GetRowCount();
    for (int i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        const GridParameter& parameter = parameters[k];
        // With 2 rows on hand and 4 parameters, rows 0 and 1 are rewritten in place and rows 2 and
        // 3 are added.
        if (i >= existing) m_grid->AddRow();
        CSyntaxGrid::CellPos pos = 0;
        if (!m_grid->MakeCellPos(i, 0, pos)) continue;
        m_grid->SetCellText(pos, ParameterDisplayName(parameter.name));
        m_grid->SetCellTooltip(pos, parameter.description);
        m_grid->SetCellColumn(1, pos);
        m_grid->SetCellText(pos, GetVarTypeText(parameter.type, parameter.size));
        m_grid->SetCellColumn(kArgGridValueColumn, pos);
        m_grid->SetCellText(pos, values[k]);
        m_grid->SetCellValidator(pos, i + 1);
    }
    m_grid->RemoveRowsFrom(count);
    m_grid->Show();
}

void MacroArgumentGrid::AddArgumentRecords(ValidatorList& validators, const std::vector<GridParameter>& parameters,
                                           bool componentCall) const {
    // A parameter without a row is checked as empty text, so one record is added per parameter
    // whatever the grid holds.
    const std::vector<std::wstring> texts = Texts();
    for (size_t i = 0; i < parameters.size(); ++i)
        validators.Add(ArgumentValidator(parameters[i].type, parameters[i].size, i < texts.size() ? texts[i] : L"",
                                         componentCall));
}

bool MacroArgumentGrid::Accept(ValidatorList& validators, const std::vector<std::wstring>& texts,
                               std::vector<std::wstring>& arguments) {
    // -1 means that no record failed. Otherwise 0 is the return target and a positive number
    // belongs to the row one below it, so record 3 puts the focus on row 2. On failure the
    // arguments list keeps its former content.
    const int failed = validators.FindFirstInvalid();
    if (failed == -1) {
        arguments.clear();
        for (const std::wstring& t : texts) arguments.push_back(plat::Trim(t));
        return true;
    }
    std::wstring message;
    if (failed > 0) {
        CSyntaxGrid::CellPos pos = 0;
        if (m_grid && m_grid->MakeCellPos(failed - 1, kArgGridValueColumn, pos)) m_grid->FocusCell(pos);
        message = FormatMessageText(LanguageText(kArgGridTextInvalid), {std::to_wstring(failed)});
    } else {
        message = LanguageText(kArgGridTextReturnInvalid);
    }
    message += L"\n" + validators.GetAt(failed).GetResultMessage();
    ShowMessageBox(message, MB_OK);
    return false;
}

bool MacroArgumentGrid::Scrolls() const {
    return m_grid && m_grid->GetHiddenRows() > 0;
}

}  // namespace icondlg
