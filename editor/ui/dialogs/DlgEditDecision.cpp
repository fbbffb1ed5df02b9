#include "editor/ui/dialogs/DlgEditDecision.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CQVSyntaxControl.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace icondlg {

namespace {
bool IsOn(wxWindow* w) {
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) return radio->GetValue();
    if (auto* check = dynamic_cast<wxCheckBox*>(w)) return check->GetValue();
    return false;
}
void SetOn(wxWindow* w, bool on) {
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) radio->SetValue(on);
    if (auto* check = dynamic_cast<wxCheckBox*>(w)) check->SetValue(on);
}
}  // namespace

void ExpressionFieldDialog::SetUpField(int placeholderId, bool trim, bool allSix) {
    m_trim = trim;
    m_field = CreateExpressionField(placeholderId, allSix);
    if (!m_field) return;
    if (CQVSyntaxControl* editor = m_field->GetEditor()) {
        editor->SetMarkErrors(true);
        editor->SetContext(m_calculation.GetGrammar().c_str(), GetMacro());
        editor->SetSingleLine(true);
        editor->SetValidator(&m_validators, 0);
    }
    m_field->SetText(m_calculation.GetText());
    BuildValidators();
}

std::wstring ExpressionFieldDialog::FieldText() const {
    const std::wstring text = m_field ? m_field->GetText() : m_calculation.GetText();
    return m_trim ? plat::Trim(text) : text;
}

void ExpressionFieldDialog::BuildValidators() {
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
    SetOn(GetDlgItem(kSwapId), m_swap != 0);
    LimitDescription();
    CreateCommentDropDown();
    SetUpField(kConditionId, true);
    return true;
}

void DlgEditDecision::OnOK() {
    if (!CheckAndParse(false)) return;
    m_swap = IsOn(GetDlgItem(kSwapId)) ? 1 : 0;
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
    const int shown = m_unit == 0 ? kMicrosecondsId : m_unit == 2 ? kSecondsId : kMillisecondsId;
    for (int id : {kMicrosecondsId, kMillisecondsId, kSecondsId}) SetOn(GetDlgItem(id), id == shown);
    LimitDescription();
    CreateCommentDropDown();
    SetUpField(kLengthId, false);
    m_initialised = true;
    return true;
}

void DlgEditDelay::OnOK() {
    if (!CheckAndParse(true)) return;
    if (IsOn(GetDlgItem(kMicrosecondsId)))
        m_unit = 0;
    else if (IsOn(GetDlgItem(kMillisecondsId)))
        m_unit = 1;
    else if (IsOn(GetDlgItem(kSecondsId)))
        m_unit = 2;
    else
        m_unit = 1;
    ExpressionFieldDialog::OnOK();
}

}  // namespace icondlg
