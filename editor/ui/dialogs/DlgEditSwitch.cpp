/*
 * Edits a switch expression and a row of cases, each a tick box paired with a value field. A
 * changed tick runs UpdateCases, which lets the shared tick rules adjust the whole set, enables
 * the fields to match and rebuilds the validators. OK rebuilds them once more from the current
 * texts, checks the expression before the cases, and parses each accepted text into its
 * Calculation. The validator list has a fixed layout that BuildValidators and Check must agree on:
 * the expression first, then one record per case.
 */
#include "editor/ui/dialogs/DlgEditSwitch.h"

#include <wx/checkbox.h>
#include <wx/utils.h>

#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CQVSyntaxControl.h"
#include "support/MessageBox.h"
#include "support/ui/CSyntaxControl.h"

namespace icondlg {

namespace {
wxCheckBox* CaseBox(wxWindow* dialog, int i) {
    return dynamic_cast<wxCheckBox*>(dialog->FindWindow(DlgEditSwitch::kFirstCheckId + i));
}
}  // namespace

DlgEditSwitch::DlgEditSwitch(BVProject* document, BVCommand* icon, wxWindow* parent)
    : IconDialogFrame(kTemplate, document, icon, parent) {
    for (int i = 0; i < kSwitchCases; ++i)
        Bind(
            wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateCases(); }, kFirstCheckId + i);
}

void DlgEditSwitch::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
}

bool DlgEditSwitch::OnInitDialog() {
    IconDialogFrame::OnInitDialog();
    LimitDescription();
    CreateCommentDropDown();
    auto setUp = [this](int placeholderId, bool allSix, const Calculation& calc) {
        // An empty grammar falls back to the plain expression grammar; BuildValidators and Check
        // repeat this for the case values so that a field and its check agree.
        const std::wstring& grammar = calc.GetGrammar();
        return CreateLineField(placeholderId, allSix, grammar.empty() ? L"@exp" : grammar, calc.GetText());
    };
    m_expressionField = setUp(kExpressionId, true, m_expression);
    const CaseFlags ticked = InitialCaseTicks(m_caseCount);
    const CaseFlags enabled = CaseBoxesEnabled(m_caseCount, m_hasIcons);
    for (int i = 0; i < kSwitchCases; ++i) {
        const size_t k = static_cast<size_t>(i);
        m_valueFields[k] = setUp(kFirstValueId + i, false, m_values[k]);
        if (wxCheckBox* box = CaseBox(this, i)) {
            box->SetValue(ticked[k]);
            box->Enable(enabled[k]);
        }
    }
    UpdateCases();
    return true;
}

std::wstring DlgEditSwitch::TextOf(CQVSyntaxCombobox* field, const Calculation& fallback) const {
    // A field that was not created leaves its pointer null; the stored text then stands in, so
    // checking and parsing still have something to work on.
    return field ? field->GetText() : fallback.GetText();
}

void DlgEditSwitch::UpdateCases() {
    CaseFlags ticked{};
    for (int i = 0; i < kSwitchCases; ++i) {
        wxCheckBox* box = CaseBox(this, i);
        ticked[static_cast<size_t>(i)] = box && box->GetValue();
    }
    ticked = UpdateCaseTicks(ticked);
    for (int i = 0; i < kSwitchCases; ++i) {
        const size_t k = static_cast<size_t>(i);
        // In wxWidgets SetValue on a check box sends no wxEVT_CHECKBOX, so writing the adjusted
        // ticks back does not call this method again.
        if (wxCheckBox* box = CaseBox(this, i)) box->SetValue(ticked[k]);
        if (m_valueFields[k]) m_valueFields[k]->Enable(ticked[k]);
        m_ticked[k] = ticked[k];
    }
    BuildValidators();
    RecolourSyntaxControls(this);
}

void DlgEditSwitch::BuildValidators() {
    m_validators.RemoveAll();
    ValidatorData expression = SwitchExpressionValidator();
    expression.grammar = m_expression.GetGrammar();
    expression.text = TextOf(m_expressionField, m_expression);
    expression.checkRequested = true;
    m_validators.Add(expression);
    for (int i = 0; i < kSwitchCases; ++i) {
        const size_t k = static_cast<size_t>(i);
        ValidatorData value = SwitchCaseValidator();
        value.grammar = m_values[k].GetGrammar().empty() ? L"@exp" : m_values[k].GetGrammar();
        value.text = TextOf(m_valueFields[k], m_values[k]);
        value.checkRequested = true;
        wxCheckBox* box = CaseBox(this, i);
        // An unticked case still gets a record, only switched off, so that case i stays at index i
        // + 1: case 4 is record 5 whatever the ticks before it.
        if (!box || !box->GetValue()) SwitchOffRecord(value);
        m_validators.Add(value);
    }
    m_validators.SetOwner(GetMacro(), m_icon);
}

bool DlgEditSwitch::Check() {
    BuildValidators();
    if (m_validators.Check(0) != 0) {
        ShowMessageBox(m_validators.GetAt(0).GetResultMessage(), MB_OK);
        FlashExpression();
        return false;
    }
    m_expression.ParseForCommand(TextOf(m_expressionField, m_expression), m_expression.GetGrammar(), m_icon, true);
    // The count starts again at 0 on each attempt and grows with each accepted case. Cases are
    // checked in order and the first bad one ends the attempt with its own message.
    m_caseCount = 0;
    for (int q = 0; q < kSwitchCases; ++q) {
        const size_t k = static_cast<size_t>(q);
        wxCheckBox* box = CaseBox(this, q);
        if (!box || !box->GetValue()) {
            m_ticked[k] = false;
            continue;
        }
        if (m_validators.Check(q + 1) != 0) {
            ShowMessageBox(m_validators.GetAt(q + 1).GetResultMessage(), MB_OK);
            return false;
        }
        const std::wstring grammar = m_values[k].GetGrammar().empty() ? L"@exp" : m_values[k].GetGrammar();
        m_values[k].ParseForCommand(TextOf(m_valueFields[k], m_values[k]), grammar, m_icon, true);
        m_ticked[k] = true;
        ++m_caseCount;
    }
    // With no case ticked the count stays 0 and OK is refused without a message.
    return m_caseCount > 0;
}

void DlgEditSwitch::FlashExpression() {
    if (!m_expressionField) return;
    const std::wstring kept = m_expressionField->GetText();
    for (int i = 0; i < 3; ++i) {
        m_expressionField->SetText(L"**ERROR**");
        // The loop never returns to event handling, so Update has to paint each step at once. The
        // three rounds of two 100 ms waits hold up the dialog for about 600 ms.
        Update();
        wxMilliSleep(100);
        m_expressionField->SetText(L"");
        Update();
        wxMilliSleep(100);
    }
    // The user's text goes back only after the last round, as the flashing overwrote it; the focus
    // then moves to the editor for the correction.
    m_expressionField->SetText(kept);
    if (CQVSyntaxControl* editor = m_expressionField->GetEditor()) editor->SetFocus();
}

void DlgEditSwitch::OnOK() {
    if (!Check()) return;
    IconDialogFrame::OnOK();
}

}  // namespace icondlg
