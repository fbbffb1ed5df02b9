/*
 * Runs the property dialogs of the flowchart icons and decides which of their results reach the
 * model. EditIcon picks a helper by dialog template and by the icon's real class; the helper
 * builds the dialog on the stack, fills its members, calls RunModal and writes the members back
 * after OK. The other edits take fields or texts that their caller owns and change those instead
 * of calling the icon's setters. The macro and interrupt helpers also reach the document through
 * DocumentLinks, which has to outlive the dialog using it. True means OK, except from
 * EditCurrentMacro, where it only means that the document had the right class.
 */
#include "editor/ui/dialogs/EditorIconDialogs.h"

#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "editor/IconDialogRules.h"
#include "editor/ui/dialogs/DlgEditCCode.h"
#include "editor/ui/dialogs/DlgEditCalculation.h"
#include "editor/ui/dialogs/DlgEditCompMacro.h"
#include "editor/ui/dialogs/DlgEditConPt.h"
#include "editor/ui/dialogs/DlgEditDecision.h"
#include "editor/ui/dialogs/DlgEditInterrupt.h"
#include "editor/ui/dialogs/DlgEditLoop.h"
#include "editor/ui/dialogs/DlgEditMacro.h"
#include "editor/ui/dialogs/DlgEditPort.h"
#include "editor/ui/dialogs/DlgEditSwitch.h"
#include "model/BVCommand.h"
#include "model/BVDecisionCmd.h"
#include "model/BVDelayCmd.h"
#include "model/BVFlowline.h"
#include "model/BVInterruptCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVPortCmds.h"
#include "model/BVSwitchCmd.h"

namespace icondlg {

namespace {

// Works on any dialog that has members of these two names, so the dialogs need no common interface
// for it. It must run before RunModal: CopyOut later writes both members over the icon's texts,
// whether or not the user touched them.
template <class Dialog>
void CopyIn(Dialog& dialog, const BVCommand& icon) {
    dialog.m_description = icon.GetDescription();
    dialog.m_comment = icon.GetComment();
}

// To be called only after OK, since it overwrites both texts without comparing them.
template <class Dialog>
void CopyOut(const Dialog& dialog, BVCommand& icon) {
    icon.SetDescription(dialog.m_description);
    icon.SetComment(dialog.m_comment);
}

bool EditDecision(BVProject* document, BVDecisionCmd& icon) {
    DlgEditDecision dialog(document, &icon, nullptr);
    CopyIn(dialog, icon);
    dialog.m_calculation = icon.GetCondition();
    // The validator is chosen from the condition as it stands when the dialog opens, so the same
    // dialog can check different icons differently.
    dialog.m_validatorTemplate = DecisionValidator(icon.GetCondition());
    // The dialog keeps the swap as an int, 0 or 1; on the way back any value but 0 counts as
    // swapped.
    dialog.m_swap = icon.IsSwapped() ? 1 : 0;
    if (dialog.RunModal() != plat::ui::kIdOk) return false;
    CopyOut(dialog, icon);
    icon.SetSwapped(dialog.m_swap != 0);
    icon.GetCondition() = dialog.m_calculation;
    return true;
}

bool EditDelay(BVProject* document, BVDelayCmd& icon) {
    DlgEditDelay dialog(document, &icon, nullptr);
    CopyIn(dialog, icon);
    dialog.m_calculation = icon.GetLength();
    // Unlike the decision's validator, this one does not depend on the icon's present text.
    dialog.m_validatorTemplate = DelayValidator();
    dialog.m_unit = icon.GetUnit();
    if (dialog.RunModal() != plat::ui::kIdOk) return false;
    CopyOut(dialog, icon);
    icon.SetUnit(dialog.m_unit);
    icon.GetLength() = dialog.m_calculation;
    return true;
}

// Kind, condition, count and test position are all copied both ways whatever the loop kind is, so
// a setting that the chosen kind does not use still survives the edit.
bool EditLoop(BVProject* document, BVLoopCmd& icon) {
    DlgEditLoop dialog(document, &icon, nullptr);
    CopyIn(dialog, icon);
    dialog.m_testAtStart = icon.IsTestAtStart();
    dialog.m_kind = icon.GetLoopKind();
    dialog.m_condition = icon.GetCondition();
    // The count is edited as text: a count of 10 goes in as the characters 10, and LoopCountValue
    // turns the edited text back into a number after OK. What becomes of text that is no number is
    // decided there.
    dialog.m_countText = std::to_wstring(icon.GetCount());
    if (dialog.RunModal() != plat::ui::kIdOk) return false;
    CopyOut(dialog, icon);
    icon.SetTestAtStart(dialog.m_testAtStart);
    icon.SetLoopKind(dialog.m_kind);
    icon.GetCondition() = dialog.m_condition;
    icon.SetCount(LoopCountValue(dialog.m_countText));
    return true;
}

// A port icon's selection and expression through its dialog.
template <class Dialog, class Icon>
bool EditPort(BVProject* document, Icon& icon, Calculation& expression, std::uint32_t checks) {
    Dialog dialog(document, &icon, nullptr);
    CopyIn(dialog, icon);
    // This refers to the icon's own selection, so the assignments after OK change the icon
    // directly. The expression parameter works the same way: the caller passes the variable of an
    // input icon or the value of an output icon.
    BVPortSelection& selection = icon.GetSelection();
    dialog.m_singleBit = selection.singleBit;
    dialog.m_maskMode = selection.masked;
    dialog.m_bits = selection.mask;
    dialog.m_port = selection.port;
    dialog.m_calculation = expression;
    // Reset has to come first, because the checks are then added with |= to whatever the record
    // holds. The same bits go into both checks and settings: an input asks for a non-empty plain
    // variable, an output only for a non-empty expression.
    ValidatorData record;
    record.Reset();
    record.checks |= checks;
    record.settings |= checks;
    record.exactType = 1;
    record.exactSize = 0;
    dialog.m_validatorTemplate = record;
    if (dialog.RunModal() != plat::ui::kIdOk) return false;
    CopyOut(dialog, icon);
    selection.singleBit = dialog.m_singleBit;
    selection.masked = dialog.m_maskMode;
    selection.mask = dialog.m_bits;
    selection.port = dialog.m_port;
    expression = dialog.m_calculation;
    return true;
}

// The project document's part: a new macro through the frame's macro dialog.
class DocumentLinks : public InterruptDialogDocument {
public:
    // The cast gives null for a project that is not a CBrevantoDoc. Both methods test for that, so
    // such a project simply gets no new macro and no opened view.
    explicit DocumentLinks(BVProject* document) : m_document(dynamic_cast<CBrevantoDoc*>(document)) {}
    // Returns the name of the macro added, or an empty string when nothing was added. The caller
    // cannot tell the reasons apart: no roles, a cancelled dialog, an empty name and a name
    // already taken all look the same.
    std::wstring AddNewMacro() override {
        if (!m_document || !m_document->GetRoles()) return {};
        // The dialog edits the fresh macro itself, so its parameters and return type stay.
        BVFlowline fresh;
        fresh.InitEmpty(L"");
        bool nameChanged = false;
        if (!m_document->GetRoles()->dialogs.RunMacroProperties(*m_document, fresh, false, true, nameChanged))
            return {};
        const std::wstring name = fresh.GetName();
        // This is tested after the dialog because the user settles the name there; a name that
        // exists already must not enter the document twice.
        if (name.empty() || m_document->MacroExists(name)) return {};
        // The fresh macro is a local that ends with this call, so the name is read from the macro
        // the document returned.
        BVFlowline* added = m_document->AddMacro(fresh);
        return added ? added->GetName() : std::wstring();
    }
    void OpenMacro(const std::wstring& name) override {
        if (m_document) m_document->FindMacroViewByName(name, -1, true, true);
    }

private:
    CBrevantoDoc* m_document;
};

bool EditInterrupt(BVProject* document, BVInterruptCmd& icon) {
    // Declared before the dialog and therefore destroyed after it, which matters because the
    // dialog is given a pointer to it.
    DocumentLinks links(document);
    DlgEditInterrupt dialog(document, &icon, nullptr, &links);
    CopyIn(dialog, icon);
    dialog.m_enable = icon.IsEnabling();
    dialog.m_settings = icon.GetSettings();
    if (dialog.RunModal() != plat::ui::kIdOk) return false;
    CopyOut(dialog, icon);
    icon.SetEnabling(dialog.m_enable);
    icon.GetSettings() = dialog.m_settings;
    // The macro is opened last, when the icon already holds its new settings, and only after OK.
    if (dialog.m_openMacro) links.OpenMacro(dialog.m_settings.handlerMacro);
    return true;
}

bool EditSwitch(BVProject* document, BVSwitchCmd& icon) {
    DlgEditSwitch dialog(document, &icon, nullptr);
    CopyIn(dialog, icon);
    dialog.m_expression = icon.GetExpression();
    dialog.m_caseCount = icon.GetCaseCount();
    // The dialog counts cases from 0 and the icon from 1, so index 0 is case 1. All kSwitchCases
    // values are loaded, but a branch is looked up only for cases the icon has: with three cases,
    // index 2 asks for branch 3, while index 3 gets null and is marked as having no icons.
    for (int i = 0; i < kSwitchCases; ++i) {
        dialog.m_values[static_cast<size_t>(i)] = icon.GetCaseValue(i + 1);
        BVFlowline* branch = i < icon.GetCaseCount() ? icon.GetBranch(i + 1) : nullptr;
        dialog.m_hasIcons[static_cast<size_t>(i)] = branch && branch->HasInnerIcons();
    }
    if (dialog.RunModal() != plat::ui::kIdOk) return false;
    CopyOut(dialog, icon);
    icon.GetExpression() = dialog.m_expression;
    std::array<std::wstring, kSwitchCases> values;
    for (size_t i = 0; i < values.size(); ++i) values[i] = dialog.m_values[i].GetText();
    // The values of unticked cases are passed along with the ticks, so SetCases sees the full set
    // and decides what to keep.
    icon.SetCases(dialog.m_ticked, values);
    return true;
}

bool EditMacroCall(BVProject* document, BVMacroCallCmd& icon) {
    DocumentLinks links(document);
    DlgEditMacro dialog(document, &icon, nullptr);
    CopyIn(dialog, icon);
    dialog.m_macroName = icon.GetMacroName();
    dialog.m_returnText = icon.GetReturnTarget();
    dialog.m_arguments = icon.GetArgumentTexts();
    // The lambda holds links by reference, so links must stay declared ahead of the dialog. It
    // lets the dialog add a macro while it is still open; a macro added this way stays in the
    // document even if the dialog is then cancelled.
    dialog.m_newMacro = [&links] { return links.AddNewMacro(); };
    if (dialog.RunModal() != plat::ui::kIdOk) return false;
    CopyOut(dialog, icon);
    icon.SetComponentName(L"");
    icon.SetCall(dialog.m_macroName, dialog.m_arguments, dialog.m_returnText);
    if (dialog.m_openMacro) links.OpenMacro(dialog.m_macroName);
    return true;
}

bool EditComponentCall(BVProject* document, BVMacroCallCmd& icon) {
    DlgEditCompMacro dialog(document, &icon, nullptr);
    CopyIn(dialog, icon);
    dialog.m_macroName = icon.GetMacroName();
    dialog.m_displayName = icon.GetDisplayName();
    dialog.m_componentName = icon.GetComponentName();
    dialog.m_returnText = icon.GetReturnTarget();
    dialog.m_arguments = icon.GetArgumentTexts();
    if (dialog.RunModal() != plat::ui::kIdOk) return false;
    CopyOut(dialog, icon);
    icon.SetComponentName(dialog.m_componentName);
    icon.SetCall(dialog.m_macroName, dialog.m_arguments, dialog.m_returnText);
    icon.SetDisplayName(dialog.m_displayName);
    // The dialog's parameter types are copied one by one into a vector of BYTE, the form the icon
    // takes them in, and go in together with the return type.
    icon.SetComponentCallTypes(std::vector<BYTE>(dialog.m_parameterTypes.begin(), dialog.m_parameterTypes.end()),
                               dialog.m_returnType);
    // Comes last so that it works from the new component, macro, arguments, display name and
    // types; called earlier, it would see some of the old ones.
    icon.UpdateCall();
    return true;
}

}  // namespace

// True says only that the request was passed to the document, not that the user changed anything.
bool EditorIconDialogs::EditCurrentMacro(BVProject* document) {
    auto* doc = dynamic_cast<CBrevantoDoc*>(document);
    if (!doc) return false;
    doc->EditCurrentMacro();
    return true;
}

bool EditorIconDialogs::EditCCode(BVProject* document, BVCommand& icon, CCodeFields& fields) {
    DlgEditCCode dialog(document, &icon, nullptr);
    dialog.m_description = fields.description;
    dialog.m_comment = fields.comment;
    dialog.m_code = fields.code;
    dialog.m_customised = fields.customisation;
    const bool ok = dialog.RunModal() == plat::ui::kIdOk;
    // Set before the early return, because the caller needs it after Cancel. It is true only when
    // the code came in customised, the dialog was not confirmed and its flag is still set; after
    // OK it is false.
    fields.removedCustomisation = fields.customisation && !ok && dialog.m_customised;
    if (!ok) return false;
    fields.description = dialog.m_description;
    fields.comment = dialog.m_comment;
    fields.code = dialog.m_code;
    return true;
}

bool EditorIconDialogs::EditComment(BVProject* document, BVCommand& icon, std::wstring& comment) {
    DlgEditComment dialog(document, &icon, nullptr);
    dialog.m_comment = comment;
    if (dialog.RunModal() != plat::ui::kIdOk) return false;
    comment = dialog.m_comment;
    return true;
}

// Whether the point is a label is only passed in; the number and the label text are both copied
// back, whichever of them is in use.
bool EditorIconDialogs::EditConPt(BVProject* document, BVCommand& icon, ConPtFields& fields) {
    DlgEditConPt dialog(document, &icon, nullptr);
    dialog.m_description = fields.description;
    dialog.m_comment = fields.comment;
    dialog.m_isLabel = fields.isLabel;
    dialog.m_number = fields.number;
    dialog.m_labelText = fields.labelText;
    if (dialog.RunModal() != plat::ui::kIdOk) return false;
    fields.description = dialog.m_description;
    fields.comment = dialog.m_comment;
    fields.number = dialog.m_number;
    fields.labelText = dialog.m_labelText;
    return true;
}

// The calculations themselves go to the dialog through its constructor; only the two texts are
// copied here, so a change to how the list is committed belongs in the dialog.
bool EditorIconDialogs::EditCalculation(BVProject* document, BVCommand& icon, std::vector<Calculation*>& list,
                                        std::wstring& description, std::wstring& comment) {
    DlgEditCalculation dialog(document, &icon, list, nullptr);
    dialog.m_description = description;
    dialog.m_comment = comment;
    if (dialog.RunModal() != plat::ui::kIdOk) return false;
    description = dialog.m_description;
    comment = dialog.m_comment;
    return true;
}

// Must name the same templates as the switch in EditIcon: one missing here would be reported as
// having no dialog although EditIcon can open it.
bool EditorIconDialogs::HasIconDialog(int dialogTemplate) {
    return dialogTemplate == DlgEditDecision::kTemplate || dialogTemplate == DlgEditDelay::kTemplate ||
           dialogTemplate == DlgEditLoop::kTemplate || dialogTemplate == DlgEditInput::kTemplate ||
           dialogTemplate == DlgEditOutput::kTemplate || dialogTemplate == DlgEditInterrupt::kTemplate ||
           dialogTemplate == DlgEditSwitch::kTemplate || dialogTemplate == DlgEditMacro::kTemplate ||
           dialogTemplate == DlgEditCompMacro::kTemplate;
}

// Each case checks the icon's class as well as the template, and a mismatch returns false without
// opening a dialog. False can therefore mean Cancel, an unknown template or the wrong kind of
// icon.
bool EditorIconDialogs::EditIcon(BVProject* document, BVCommand& icon, int dialogTemplate, bool) {
    switch (dialogTemplate) {
        case DlgEditDecision::kTemplate:
            if (auto* decision = dynamic_cast<BVDecisionCmd*>(&icon)) return EditDecision(document, *decision);
            return false;
        case DlgEditDelay::kTemplate:
            if (auto* delay = dynamic_cast<BVDelayCmd*>(&icon)) return EditDelay(document, *delay);
            return false;
        case DlgEditLoop::kTemplate:
            if (auto* loop = dynamic_cast<BVLoopCmd*>(&icon)) return EditLoop(document, *loop);
            return false;
        case DlgEditInput::kTemplate:
            if (auto* input = dynamic_cast<BVInputCmd*>(&icon))
                return EditPort<DlgEditInput>(document, *input, input->GetVariable(), kValNonEmpty | kValPlainVariable);
            return false;
        case DlgEditOutput::kTemplate:
            if (auto* output = dynamic_cast<BVOutputCmd*>(&icon))
                return EditPort<DlgEditOutput>(document, *output, output->GetValue(), kValNonEmpty);
            return false;
        case DlgEditInterrupt::kTemplate:
            if (auto* interrupt = dynamic_cast<BVInterruptCmd*>(&icon)) return EditInterrupt(document, *interrupt);
            return false;
        case DlgEditSwitch::kTemplate:
            if (auto* choice = dynamic_cast<BVSwitchCmd*>(&icon)) return EditSwitch(document, *choice);
            return false;
        case DlgEditMacro::kTemplate:
            // Macro calls and component calls share one class, so the cast alone is not enough;
            // IsComponentCall decides which of the two dialogs fits.
            if (auto* call = dynamic_cast<BVMacroCallCmd*>(&icon); call && !call->IsComponentCall())
                return EditMacroCall(document, *call);
            return false;
        case DlgEditCompMacro::kTemplate:
            if (auto* call = dynamic_cast<BVMacroCallCmd*>(&icon); call && call->IsComponentCall())
                return EditComponentCall(document, *call);
            return false;
        default:
            return false;
    }
}

}  // namespace icondlg
