// Calls: built-in functions, macros and component macros, and their argument lists.
#include "engine/KTE_Compile.h"
#include "engine/KTE_CompileInternal.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Instr.h"
#include "model/BVProject.h"
#include "platform/text/Text.h"
#include "support/BitAndCLiteral.h"

using namespace kte_compile;

namespace {

// The length given to string parameters and results of built-in functions, which gives them the
// one dimension that marks them as arrays.
constexpr std::uint32_t kStringArgSize = 20;

// The nameless holder of a call's argument list: the entry before the last.
GS_PARSE_LINE* ArgumentHolder(const GS_PARSE_LINE* node) {
    // In a call the last entry is the closing parenthesis. If a token and not a child precedes it,
    // as with no arguments, the result is null and CompileArguments counts 0.
    const GS_PARSE_ENTRY* last = node ? node->last : nullptr;
    const GS_PARSE_ENTRY* e = last ? last->prev : nullptr;
    return e && e->kind == GS_ENTRY_CHILD ? e->child : nullptr;
}

// The callee's "Return" local with the temporary flag, or an operand of no type.
KTE_Var ResultOf(const KTE_MacroEntry& entry) {
    const KTE_Var* ret = entry.locals.Find(L"Return");
    if (!ret) return KTE_Var();
    // A copy, so that setting the flag leaves the callee's declared local as it is.
    KTE_Var result(*ret);
    result.SetFlags(KTE_FLAG_TEMPORARY, 0);
    return result;
}

KTE_Var TypedVar(std::uint32_t type, bool isString) {
    KTE_Var var(0, type);
    if (isString) var.AddDimension(kStringArgSize);
    return var;
}

}  // namespace

bool KTE_Compile::On_exp_args(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    m_lvalue = false;
    // Inside the list the parent operation is the comma, not the call that CompileArguments set
    // before.
    ParentScope scope(*this, L",");
    // The rest first, so that the first argument ends on top.
    if (GS_PARSE_LINE* rest = LastChild(node); rest && rest != FirstChild(node)) WalkNode(rest, false, 0);
    if (GS_PARSE_LINE* first = FirstChild(node)) WalkNode(first, false, 0);
    return true;
}

// Leaves the arguments on the stack, argument 0 on top, and returns how far the stack grew. The
// count therefore reflects operands really pushed, and the caller has to remove them.
std::uint32_t KTE_Compile::CompileArguments(GS_PARSE_LINE* holder, const wchar_t* operation) {
    const size_t before = m_stack.size();
    m_lvalue = false;
    ParentScope scope(*this, operation);
    if (holder) WalkNode(holder, false, 0);
    return static_cast<std::uint32_t>(m_stack.size() - before);
}

// Checks one argument against its parameter and, in C text mode, adds it to listText. Returns the
// parameter's type, or -1 when the argument does not fit. Callers must go from i = 0 upwards,
// since 0 starts the list text.
std::int32_t KTE_Compile::ConvertArgument(std::uint32_t i, KTE_Operand& list, const KTE_Operand& param,
                                          KTE_Operand& arg, const std::wstring& argRule, const std::wstring& listRule,
                                          bool& expand, std::uint32_t element, KTE_CText& listText) {
    // Example: for the constant "abc" and element 1 the argument becomes 'b'. Clearing expand
    // tells the caller that this argument was split and keeps later arguments in the same pass
    // from being split too.
    if (expand && (arg.ref.GetFlags() & KTE_FLAG_CONSTANT) && param.ref.IsInteger() && arg.ref.IsString()) {
        // One character of a string constant for a character parameter.
        const std::uint32_t count = arg.ref.GetRemainingCount();
        const char16_t c = element < count ? static_cast<char16_t>(arg.var.GetValue(element).u) : 0;
        KTE_Var ch = KTE_Var::FromChar(0, c);
        ch.SetFlags(arg.var.GetFlags());
        KTE_CText literal(L"'" + EscapeCChar(static_cast<wchar_t>(c)) + L"'");
        // Ready for re-expansion like any character literal.
        for (wchar_t x : literal.text) literal.passThrough += x == L'%' ? std::wstring(L"%%") : std::wstring(1, x);
        arg = KTE_Operand(ch, literal);
        expand = false;
    }
    bool oneDim = false;
    std::int32_t type = ResultType(param, arg, oneDim);
    const std::uint32_t paramType = param.ref.GetType();
    if (type == -1) {
        // A whole array of the same shape.
        if (paramType != arg.ref.GetType() || param.ref.GetRemainingCount() != arg.ref.GetRemainingCount()) return -1;
    } else if (oneDim && (arg.ref.GetFlags() & KTE_FLAG_TEMPORARY)) {
        return -1;
    }
    // The combined type only decided whether the argument fits; the conversion aims at the
    // declared type of the parameter.
    type = static_cast<std::int32_t>(paramType);

    if (m_ctextMode) {
        ParentScope scope(*this, listRule);
        const std::wstring prefix =
            KTE_CodeRules::OperandCode(static_cast<std::uint32_t>(type), oneDim ? 1 : 0, KTE_FLAG_TEMPORARY);
        m_rules.CastOperands(argRule, prefix, 1, &arg);
        const KTE_CText argText = m_rules.ReformOperation(argRule, prefix, 1, &arg);
        if (i == 0) {
            listText = argText;
        } else {
            // The text grows from the left: three arguments are joined as (a0, a1) and then with
            // a2.
            const KTE_Operand parts[2] = {TextOperand(listText), TextOperand(argText)};
            listText = m_rules.ReformOperation(listRule, std::wstring(), 2, parts);
        }
        list.ctext = listText;
    }
    return type;
}

bool KTE_Compile::On_exp_call(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    const std::wstring name = TokenText(node);
    // Lookup order: the macros declared in the core, then the extra functions, then the built-in
    // table. A macro therefore hides a function of the same name.
    if (m_core) {
        const KTE_MacroTable& macros = m_core->GetMacros();
        // The first declared macro (the main macro) cannot be called from an expression.
        if (macros.GetSize() > 0 && macros.At(0)->name != name && macros.IndexOf(name) >= 0)
            return CompileMacroCall(node);
    }
    const KTE_Function* fn = FindExtraFunction(name);
    if (!fn) {
        const std::int32_t index = KTE_FindFunction(name);
        if (index >= 0) fn = KTE_BuiltinFunctions[index];
    }
    if (!fn) KTE_RaiseErrorText(9, 33313, name);

    // The call takes its slot before its arguments take theirs. For f(g(), h()) starting at 0, f
    // gets 0, h gets 1 because it is compiled first, and g gets 2; afterwards only slot 0 stays in
    // use.
    const std::uint32_t slot = AllocTemp();
    const std::uint32_t count = CompileArguments(ArgumentHolder(node), L"f()");
    // Both counts are checked before the loop, so each pop has an argument to take and each index
    // has a declared parameter.
    if (count < fn->GetArgCount()) KTE_RaiseErrorText(12, 33314, name);
    if (count > fn->GetArgCount()) KTE_RaiseErrorText(12, 33315, name);

    KTE_Operand list;
    KTE_CText listText;
    for (std::uint32_t i = 0; i < count; ++i) {
        bool isString = false;
        const std::uint32_t type = fn->GetArgType(i, isString);
        const KTE_Operand param(TypedVar(type, isString));
        // Argument 0 is on top, so popping runs through the parameters in their declared order.
        KTE_Operand arg = Pop();
        fn->CheckArgument(i, param, arg);
        // Strings are not split into characters for functions; only component calls do that.
        bool expand = false;
        if (ConvertArgument(i, list, param, arg, L"fa", L"f,", expand, 0, listText) == -1)
            KTE_RaiseErrorText(12, 33316, name);
    }

    bool resultString = false;
    const std::uint32_t resultType = fn->GetResultType(resultString);
    KTE_Var resultVar = TypedVar(resultType, resultString);
    resultVar.SetFlags(KTE_FLAG_TEMPORARY, 0);
    KTE_Operand result(resultVar);

    if (m_ctextMode) {
        const KTE_Operand ops[2] = {TextOperand(KTE_CText(name)), TextOperand(listText)};
        const std::wstring prefix = KTE_CodeRules::OperandCode(result) + KTE_CodeRules::PlaceholderCodes(2);
        // Three sources are tried in order: a rule for this very function, matched with its result
        // type, then the template the function brings along, then the general rule for calls.
        const int rule = m_rules.MatchRuleWithResult(L"f():" + fn->GetName(), result, 2, ops);
        KTE_CText tmpl;
        if (rule >= 0)
            result.ctext = m_rules.ApplyRule(rule, prefix, 2, ops);
        else if (fn->GetCTemplate(tmpl))
            result.ctext = m_rules.ExpandFormat(tmpl.text, L"f()", prefix, 2, ops, KTE_CodeRules::kKeep);
        else
            result.ctext = ReformWithResult(L"f()", result, 2, ops);
    }
    if (m_instrMode) AppendInstr(std::make_unique<KTE_Instr_Func>(fn, count, slot));
    Push(result);
    ReleaseTemps(slot, true);
    return true;
}

bool KTE_Compile::On_exp_macro(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    return CompileMacroCall(node);
}

// Reached from a macro node and also from On_exp_call, when the called name turns out to be a
// declared macro.
bool KTE_Compile::CompileMacroCall(GS_PARSE_LINE* node) {
    const std::wstring name = TokenText(node);
    const std::uint32_t slot = AllocTemp();
    // Without a core the index stays -1 and the call ends in the error below, so m_core can be
    // used freely after it.
    const std::int32_t index = m_core ? m_core->GetMacros().IndexOf(name) : -1;
    if (index < 0) KTE_RaiseErrorText(9, 33305, name);

    const std::uint32_t count = CompileArguments(ArgumentHolder(node), L"m()");
    const KTE_MacroEntry& entry = *m_core->GetMacros().At(index);
    const std::uint32_t params = entry.parameters.GetSize();
    if (count < params) KTE_RaiseErrorText(12, 33306, name);
    if (count > params) KTE_RaiseErrorText(12, 33307, name);

    KTE_Operand list;
    KTE_CText listText;
    for (std::uint32_t i = 0; i < count; ++i) {
        const KTE_Operand param(*entry.parameters.At(i));
        KTE_Operand arg = Pop();
        bool expand = false;
        if (ConvertArgument(i, list, param, arg, L"ma", L"m,", expand, 0, listText) == -1)
            KTE_RaiseErrorText(12, 33308, name);
    }

    KTE_Operand result(ResultOf(entry));
    if (m_ctextMode) {
        const KTE_Operand ops[2] = {TextOperand(KTE_CText(L"QVM_" + name)), TextOperand(listText)};
        result.ctext = ReformWithResult(L"m()", result, 2, ops);
    }
    // The instruction gets the macro's position in the core's table as well as its name, so the
    // position is tied to the order in which this core declared its macros.
    if (m_instrMode) AppendInstr(std::make_unique<KTE_Instr_Macro>(index, name, count, slot));
    Push(result);
    ReleaseTemps(slot, true);
    return true;
}

bool KTE_Compile::On_exp_component(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    const std::wstring component = TokenText(node, 0);
    const std::wstring macro = TokenText(node, 1);
    const std::uint32_t slot = AllocTemp();
    std::wstring qualified;
    // This plain form is the name looked up when there is no project to resolve it.
    qualified = component + L"." + macro;
    if (m_project) m_project->ResolveComponentMacroName(component, macro, qualified);
    const std::int32_t index = m_core ? m_core->GetComponents().IndexOf(qualified) : -1;
    if (index < 0) KTE_RaiseErrorText(9, 33309, qualified);

    const std::uint32_t count = CompileArguments(ArgumentHolder(node), L"c()");
    const KTE_MacroEntry& entry = *m_core->GetComponents().At(index);
    const std::uint32_t params = entry.parameters.GetSize();
    if (count < params) KTE_RaiseErrorText(12, 33310, qualified);
    if (count > params) KTE_RaiseErrorText(12, 33311, qualified);

    KTE_Operand result(ResultOf(entry));
    std::wstring callee = L"QVD_" + qualified;
    // A dot cannot be part of a C identifier: "A.B" becomes QVD_A_B.
    plat::Replace(callee, L'.', L'_');
    KTE_CText accumulated;
    std::uint32_t passes = 1;
    std::int32_t expanded = -1;
    // A constant string given for a character parameter turns one call into a series, one for each
    // character. The first pass finds out whether there is such an argument and sets the number of
    // passes; without one the loop ends after it.
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        bool expand = true;
        KTE_Operand list;
        KTE_CText listText;
        for (std::uint32_t i = 0; i < count; ++i) {
            const KTE_Operand param(*entry.parameters.At(i));
            // The arguments are copied, not popped, because every pass converts them afresh from
            // the original operands. They leave the stack together after the loop.
            KTE_Operand arg = *Peek(i);
            // Read before the conversion, which may replace the string by a single character.
            const std::uint32_t elements = arg.ref.GetRemainingCount();
            const bool before = expand;
            if (ConvertArgument(i, list, param, arg, L"ca", L"c,", expand, pass, listText) == -1)
                KTE_RaiseErrorText(12, 33312, qualified);
            // The change of expand from true to false during this argument shows that it was the
            // one split; its position is kept for the instruction.
            if (pass == 0 && before && !expand && expanded == -1) {
                expanded = static_cast<std::int32_t>(i);
                // The characters without the closing zero.
                passes = elements > 1 ? elements - 1 : elements;
            }
        }
        // For instructions one pass is enough: the arguments are checked, and the single
        // instruction receives the position of the split argument in place of repeated calls.
        if (!m_ctextMode) break;
        const KTE_Operand ops[2] = {TextOperand(KTE_CText(callee)), TextOperand(listText)};
        const KTE_CText call = ReformWithResult(L"c()", result, 2, ops);
        if (pass == 0) {
            accumulated = call;
        } else {
            // Each further call is joined to the text so far, so the whole series ends as the text
            // of one operand.
            const KTE_Operand joined[2] = {TextOperand(accumulated), TextOperand(call)};
            accumulated = ReformWithResult(L"c+c", result, 2, joined);
        }
    }
    PopN(count);
    // When no argument was split, expanded is still -1.
    if (m_instrMode) AppendInstr(std::make_unique<KTE_Instr_Component>(index, component, macro, count, expanded, slot));
    result.ctext = accumulated;
    Push(result);
    ReleaseTemps(slot, true);
    return true;
}
