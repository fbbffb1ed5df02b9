/*
 * Runs the dialogs that are built around one expression field. SetUpField places the editor and
 * the shared base keeps its validator list, while CheckAndParse decides whether OK may go on. The
 * decision and the delay add their own buttons and write m_swap or m_unit only after that check
 * has passed, so a refused OK leaves those two as they were.
 */
#include "editor/ui/dialogs/DlgEditDecision.h"

#include "model/ui/CQVSyntaxCombobox.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace icondlg {

void ExpressionFieldDialog::SetUpField(int placeholderId, bool trim, bool allSix) {
    m_trim = trim;
    m_field =
        CreateLineField(placeholderId, allSix, m_calculation.GetGrammar(), m_calculation.GetText(), &m_validators, 0);
    if (!m_field) return;
    BuildValidators();
}

std::wstring ExpressionFieldDialog::FieldText() const {
    // Without an editor the working expression's own text is used, so the check and the parse
    // still have something to work on.
    const std::wstring text = m_field ? m_field->GetText() : m_calculation.GetText();
    return m_trim ? plat::Trim(text) : text;
}

void ExpressionFieldDialog::BuildValidators() {
    // The list is rebuilt from the template on each call, so it holds exactly one record, with the
    // text as it stands now.
    m_validators.RemoveAll();
    ValidatorData record = m_validatorTemplate;
    record.grammar = m_calculation.GetGrammar();
    record.text = FieldText();
    record.checkRequested = true;
    m_validators.Add(record);
    m_validators.SetOwner(GetMacro(), m_icon);
}

bool ExpressionFieldDialog::CheckAndParse(bool force) {
    BuildValidators();
    // A negative index means that no record failed. The parse comes second, so text the validators
    // refuse never reaches m_calculation.
    if (const int failed = m_validators.FindFirstInvalid(); failed >= 0) {
        ShowMessageBox(m_validators.GetAt(failed).GetResultMessage(), MB_OK);
        return false;
    }
    const std::wstring grammar = m_calculation.GetGrammar();
    if (m_calculation.ParseForCommand(FieldText(), grammar, m_icon, force) != 0) {
        ShowMessageBox(m_calculation.GetErrorText(), MB_OK);
        return false;
    }
    return true;
}

// --- Decision --------------------------------------------------------------------------------

DlgEditDecision::DlgEditDecision(BVProject* document, BVCommand* icon, wxWindow* parent)
    : ExpressionFieldDialog(kTemplate, document, icon, parent) {}

void DlgEditDecision::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
}

bool DlgEditDecision::OnInitDialog() {
    ExpressionFieldDialog::OnInitDialog();
    SetButtonOn(GetDlgItem(kSwapId), m_swap != 0);
    LimitDescription();
    CreateCommentDropDown();
    SetUpField(kConditionId, true);
    return true;
}

void DlgEditDecision::OnOK() {
    if (!CheckAndParse(false)) return;
    m_swap = IsButtonOn(GetDlgItem(kSwapId)) ? 1 : 0;
    ExpressionFieldDialog::OnOK();
}

// --- Delay -----------------------------------------------------------------------------------

DlgEditDelay::DlgEditDelay(BVProject* document, BVCommand* icon, wxWindow* parent)
    : ExpressionFieldDialog(kTemplate, document, icon, parent) {}

void DlgEditDelay::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
}

bool DlgEditDelay::OnInitDialog() {
    ExpressionFieldDialog::OnInitDialog();
    // Unit 0 is microseconds, 2 is seconds and anything else shows as milliseconds. A unit of 5
    // thus opens on milliseconds and is stored as 1 on OK.
    const int shown = m_unit == 0 ? kMicrosecondsId : m_unit == 2 ? kSecondsId : kMillisecondsId;
    for (int id : {kMicrosecondsId, kMillisecondsId, kSecondsId}) SetButtonOn(GetDlgItem(id), id == shown);
    LimitDescription();
    CreateCommentDropDown();
    SetUpField(kLengthId, false);
    m_initialised = true;
    return true;
}

void DlgEditDelay::OnOK() {
    if (!CheckAndParse(true)) return;
    if (IsButtonOn(GetDlgItem(kMicrosecondsId)))
        m_unit = 0;
    else if (IsButtonOn(GetDlgItem(kMillisecondsId)))
        m_unit = 1;
    else if (IsButtonOn(GetDlgItem(kSecondsId)))
        m_unit = 2;
    else
        m_unit = 1;
    ExpressionFieldDialog::OnOK();
}

}  // namespace icondlg
