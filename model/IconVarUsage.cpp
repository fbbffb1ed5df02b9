// The names that the expression icons use and their renaming: decision, delay, loop, switch,
// input, output, interrupt and macro call icons.
#include "model/BVDecisionCmd.h"
#include "model/BVDelayCmd.h"
#include "model/BVFlowline.h"
#include "model/BVInterruptCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVPortCmds.h"
#include "model/BVProject.h"
#include "model/BVSwitchCmd.h"
#include "model/ValidatorData.h"
#include "model/VarUsage.h"
#include "model/Variable.h"
#include "platform/text/Text.h"

namespace {

// Renames in one expression; marks the icon modified when the text changed.
bool RenameIn(BVCommand& icon, Calculation& calc, const std::wstring& oldName, const std::wstring& newName, int kinds) {
    // The modified flag is set only after a real change, so a rename that misses this expression
    // leaves the icon's flag alone.
    if (!calc.ChangeVarNames(oldName, newName, kinds)) return false;
    icon.SetFlag(kFlagModified, true, 0);
    return true;
}

// Renames in an operand's text parsed for the grammar; true when the text changed.
bool RenameInText(BVOperand& operand, const std::wstring& grammar, const std::wstring& oldName,
                  const std::wstring& newName, int kinds) {
    // An operand is handled here as plain text, so a scratch expression parses it under the
    // grammar, does the renaming and hands the new text back. The operand is not touched when
    // nothing matched.
    Calculation scratch;
    scratch.SetText(operand.GetText(), grammar);
    if (!scratch.ChangeVarNames(oldName, newName, kinds)) return false;
    operand.SetText(scratch.GetText());
    return true;
}

}  // namespace

void BVDecisionCmd::RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) {
    RenameIn(*this, m_condition, oldName, newName, kinds);
}

void BVDecisionCmd::CollectVarUsage(VarUsageSet& set) {
    m_condition.CollectUsageForCommand(this, false, set);
}

void BVDelayCmd::RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) {
    RenameIn(*this, m_length, oldName, newName, kinds);
}

void BVDelayCmd::CollectVarUsage(VarUsageSet& set) {
    m_length.CollectUsageForCommand(this, false, set);
}

void BVLoopCmd::RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) {
    RenameIn(*this, m_condition, oldName, newName, kinds);
}

void BVLoopCmd::CollectVarUsage(VarUsageSet& set) {
    // A kCount loop reports no names from its condition, while the other loop kinds do.
    if (m_loopKind != kCount) m_condition.CollectUsageForCommand(this, false, set);
}

void BVSwitchCmd::RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) {
    RenameIn(*this, m_expression, oldName, newName, kinds);
    // Cases are numbered from 1, so the loop runs up to and including m_caseCount.
    for (int i = 1; i <= m_caseCount; ++i) RenameIn(*this, GetCaseValue(i), oldName, newName, kinds);
}

void BVSwitchCmd::CollectVarUsage(VarUsageSet& set) {
    m_expression.CollectUsageForCommand(this, false, set);
    for (int i = 1; i <= m_caseCount; ++i) GetCaseValue(i).CollectUsageForCommand(this, false, set);
}

void BVInputCmd::RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) {
    RenameIn(*this, m_variable, oldName, newName, kinds);
}

void BVInputCmd::CollectVarUsage(VarUsageSet& set) {
    // The flag is true here, unlike for the other expressions in these icons: an input stores into
    // this variable instead of reading it.
    m_variable.CollectUsageForCommand(this, true, set);
}

void BVOutputCmd::RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) {
    RenameIn(*this, m_value, oldName, newName, kinds);
}

void BVOutputCmd::CollectVarUsage(VarUsageSet& set) {
    m_value.CollectUsageForCommand(this, false, set);
}

void BVInterruptCmd::CollectVarUsage(VarUsageSet& set) {
    // The handler is a macro name, not an expression, so its usage record is built directly. An
    // empty name adds no record.
    if (!m_settings.handlerMacro.empty()) set.insert(VarUsage{this, kUsageMacroCall, m_settings.handlerMacro, false});
}

void BVMacroCallCmd::RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) {
    bool changed = false;
    // Bit 8 of kinds selects macro names. With kinds 8, renaming "init" also catches a call to
    // "Init", because case is ignored; with kinds 4 the name stays, though the operands below are
    // still searched. Component calls keep their name.
    if ((kinds & 8) && !oldName.empty() && !m_isComponentCall && plat::EqualsNoCase(m_macroName, oldName)) {
        m_macroName = m_displayName = newName;
        changed = true;
    }
    if (HasReturnTarget()) {
        changed |= RenameInText(m_returnTarget, L"@lval", oldName, newName, kinds);
    } else if (!m_returnTarget.GetText().empty()) {
        m_returnTarget.SetText(L"");  // a "0" target is no target
    }
    // The |= does not short-circuit, so every argument is renamed even when an earlier one has
    // already set changed.
    for (auto& a : m_arguments) changed |= RenameInText(*a, L"@exp", oldName, newName, kinds);
    if (changed) {
        SetFlag(kFlagModified, true, 0);
        // Runs last, once the name, target and arguments all hold their new texts.
        UpdateCall();
    }
}

bool BVMacroCallCmd::GetSearchTexts(ValidatorList& list) {
    BVFlowline* top = GetTopFlowline();
    BVProject* document = top ? top->GetDocument() : nullptr;
    BVFlowline* callee = !m_isComponentCall && document ? document->FindMacro(m_macroName, true) : nullptr;
    // A macro call whose macro is not found lists nothing, not even the base class's records. Past
    // this point callee is non-null whenever this is not a component call, which the type lookups
    // below rely on.
    if (!m_isComponentCall && !callee) return false;
    BVCommand::GetSearchTexts(list);

    // The records go in as name, return target, then arguments in order. SetSearchTexts reads them
    // back purely by position, so a record added or moved here needs the same change there.
    ValidatorData name(this);
    name.Reset();
    name.text = m_isComponentCall && !m_componentName.empty()
                    ? StripParentheses(m_componentName) + L"::" + m_displayName
                    : m_displayName;
    name.checks = name.settings = kValEmpty;
    list.Add(name);

    ValidatorData target(this);
    target.Reset();
    target.grammar = L"@lval";
    target.text = m_returnTarget.GetText();
    target.checks = target.settings = kValPlainVariable;
    // A component call carries its own return type; a macro call takes it from the called macro's
    // return variable.
    target.assignType = m_isComponentCall ? m_returnType : callee->GetReturnValue()->GetType();
    target.assignSize = 0;
    list.Add(target);

    // Without a macro name the arguments are left out. SetSearchTexts tests the same condition,
    // which keeps both sides in step.
    if (m_macroName.empty()) return false;
    for (size_t i = 0; i < m_arguments.size(); ++i) {
        ValidatorData argument(this);
        argument.Reset();
        argument.grammar = L"@exp";
        argument.text = m_arguments[i]->GetText();
        argument.checks = kValNonEmpty;
        argument.settings = kValNonEmpty | kValTemporaryType;
        argument.tempType = 2;
        argument.tempSize = 0;
        if (m_isComponentCall) {
            // Arguments beyond the known parameter types get -2: with two types and three
            // arguments, the argument at index 2 does.
            argument.assignType = i < m_parameterTypes.size() ? m_parameterTypes[i] : -2;
            argument.assignSize = 0;
        } else if (static_cast<int>(i) < callee->GetParamCount()) {
            // Only arguments that have a matching parameter get its type and array size; surplus
            // ones keep what Reset left.
            Variable* param = callee->GetParam(static_cast<int>(i));
            argument.assignType = param->GetType();
            argument.assignSize = param->GetArraySize();
        }
        list.Add(argument);
    }
    return false;
}

bool BVMacroCallCmd::SetSearchTexts(ValidatorList& list) {
    // The base class takes its records first, as it also added them first, leaving the list at the
    // name record.
    BVCommand::SetSearchTexts(list);
    ValidatorData record;
    list.GetNext(record);  // the name is not taken back
    // GetNext stands first in the condition so that the record is consumed even when its text is
    // unchanged. The same holds for each argument below; otherwise later texts would land in the
    // wrong operand.
    if (list.GetNext(record) && record.text != m_returnTarget.GetText()) m_returnTarget.SetText(record.text);
    if (!m_macroName.empty()) {
        for (auto& a : m_arguments)
            if (list.GetNext(record) && record.text != a->GetText()) a->SetText(record.text);
    }
    UpdateCall();
    return true;
}
