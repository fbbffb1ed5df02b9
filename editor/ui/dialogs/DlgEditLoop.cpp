/*
 * Edits a loop that runs while or until a condition holds, or a given number of times. The three
 * radio handlers all go through ChooseKind, which keeps the buttons exclusive and enables only the
 * fields that the kind uses. OnOK runs Check first, which validates only the active field, and
 * then reads the buttons back into m_kind and m_testAtStart.
 */
#include "editor/ui/dialogs/DlgEditLoop.h"

#include "editor/IconDialogRules.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "support/ui/CMenuDDown.h"

namespace icondlg {

DlgEditLoop::DlgEditLoop(BVProject* document, BVCommand* icon, wxWindow* parent)
    : IconDialogFrame(kTemplate, document, icon, parent) {
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnWhile(); }, kWhileId);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnUntil(); }, kUntilId);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnCount(); }, kCountId);
}

void DlgEditLoop::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
    plat::ui::DDX_Text(dx, kCountEditId, m_countText);
}

bool DlgEditLoop::OnInitDialog() {
    IconDialogFrame::OnInitDialog();
    SetButtonOn(GetDlgItem(m_testAtStart ? kTestAtStartId : kTestAtEndId), true);
    LimitDescription();
    SetControlText(GetDlgItem(kCountEditId), m_countText);
    CreateCommentDropDown();
    m_field = CreateLineField(kConditionId, true, m_condition.GetGrammar(), m_condition.GetText());
    // The handlers are called directly so that the enabled state fits the stored kind from the
    // start. Any value other than 1 or 2 opens as a while loop.
    switch (m_kind) {
        case 1:
            OnUntil();
            break;
        case 2:
            OnCount();
            break;
        default:
            OnWhile();
            break;
    }
    return true;
}

void DlgEditLoop::ChooseKind(int radioId, bool conditional) {
    // The buttons are set here as well because OnInitDialog gets here without a click.
    for (int id : {kWhileId, kUntilId, kCountId}) SetButtonOn(GetDlgItem(id), id == radioId);
    for (int id : {kTestAtStartId, kTestAtEndId})
        if (wxWindow* w = GetDlgItem(id)) w->Enable(conditional);
    if (m_field) m_field->Enable(conditional);
    if (wxWindow* count = GetDlgItem(kCountEditId)) count->Enable(!conditional);
}

void DlgEditLoop::OnWhile() {
    ChooseKind(kWhileId, true);
}

void DlgEditLoop::OnUntil() {
    ChooseKind(kUntilId, true);
}

void DlgEditLoop::OnCount() {
    ChooseKind(kCountId, false);
}

bool DlgEditLoop::Check() {
    const std::wstring text = plat::Trim(m_field ? m_field->GetText() : m_condition.GetText());
    // The count text is trimmed and stored for every kind, even when the condition is then
    // refused, so " 10 " becomes "10".
    m_countText = plat::Trim(GetControlText(GetDlgItem(kCountEditId)));
    if (IsButtonOn(GetDlgItem(kWhileId)) || IsButtonOn(GetDlgItem(kUntilId))) {
        std::wstring message;
        // A count loop skips this parse, so a faulty condition in the disabled field does not keep
        // the dialog open.
        if (!ParseLoopCondition(text, *m_icon, m_condition, message)) {
            ShowMessageBox(message, MB_OK);
            return false;
        }
    } else if (IsButtonOn(GetDlgItem(kCountId))) {
        if (!LoopCountAccepted(m_countText)) {
            ShowMessageBox(LoopCountMessage(), MB_OK);
            return false;
        }
    }
    return true;
}

void DlgEditLoop::OnOK() {
    if (!Check()) return;
    m_testAtStart = IsButtonOn(GetDlgItem(kTestAtStartId));
    if (IsButtonOn(GetDlgItem(kWhileId)))
        m_kind = 0;
    else if (IsButtonOn(GetDlgItem(kUntilId)))
        m_kind = 1;
    else if (IsButtonOn(GetDlgItem(kCountId)))
        m_kind = 2;
    IconDialogFrame::OnOK();
}

}  // namespace icondlg
