#include "model/BVDecisionCmd.h"

#include "engine/KTE_Instr.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CodeBuffer.h"
#include "model/IconSupport.h"
#include "model/ValidatorData.h"
#include "model/VarManager.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"

QV_IMPLEMENT_SERIAL(BVDecisionCmd, BVCommand, 1)

namespace {

constexpr std::uint32_t kTextDecision = 232;
constexpr std::uint32_t kTextIf = 188;
constexpr std::uint32_t kTextElse = 189;
constexpr std::uint32_t kTextQuestionStart = 306;
constexpr std::uint32_t kTextQuestionEnd = 141;
constexpr const wchar_t* kGrammarExp = L"@exp";

}  // namespace

BVDecisionCmd::BVDecisionCmd() : BVDecisionCmd(std::wstring(), false) {}

BVDecisionCmd::BVDecisionCmd(const std::wstring& macroName) : BVDecisionCmd(macroName, true) {}

BVDecisionCmd::BVDecisionCmd(const std::wstring& macroName, bool withHiddenIcons) {
    m_elseBranch = NewBranch(macroName, withHiddenIcons);
    m_ifBranch = NewBranch(macroName, withHiddenIcons);
    m_elseBranch->AttachToIcon(this);
    m_ifBranch->AttachToIcon(this);
    m_condition.SetText(L"0", kGrammarExp);
    SetDescription(ModelText(kTextDecision));
}

BVFlowline* BVDecisionCmd::GetBranch(int index) const {
    return index == 0 ? m_elseBranch : index == 1 ? m_ifBranch : nullptr;
}

void BVDecisionCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_condition.GetText() << static_cast<LONG>(m_swapped ? 1 : 0);
        m_elseBranch->SerializeBranch(ar);
        m_ifBranch->SerializeBranch(ar);
        return;
    }
    std::wstring text;
    LONG swapped = 0;
    ar >> text >> swapped;
    m_condition.SetText(text, kGrammarExp);
    m_swapped = swapped != 0;
    m_elseBranch->SerializeBranch(ar);
    m_ifBranch->SerializeBranch(ar);
    m_elseBranch->AttachToIcon(this);
    m_ifBranch->AttachToIcon(this);
    m_elseBranch->SetMacroName(LoadingMacroName());
    m_ifBranch->SetMacroName(LoadingMacroName());
}

void BVDecisionCmd::SetSkinTexts(BVSkinTexts& texts, int) {
    texts.SetString(L"if", ModelText(m_swapped ? kTextElse : kTextIf), 0);
    texts.SetString(L"else", ModelText(m_swapped ? kTextIf : kTextElse), 0);
}

std::wstring BVDecisionCmd::GetIconText() const {
    return ModelText(kTextQuestionStart) + L" " + m_condition.GetText() + L" " + ModelText(kTextQuestionEnd);
}

void BVDecisionCmd::ListBranches(std::vector<BVCommand*>* list, std::wstring* text, int indent, int part) {
    if (list) {
        m_ifBranch->ListSelected(list, text, indent);
        m_elseBranch->ListSelected(list, text, indent);
        return;
    }
    if (!text) return;
    const std::wstring trueTag = L"TRUE BRANCH", falseTag = L"FALSE BRANCH";
    if (part == 0) ListTaggedBranch(m_ifBranch, *text, indent, m_swapped ? falseTag : trueTag);
    if (part == 1) ListTaggedBranch(m_elseBranch, *text, indent, m_swapped ? trueTag : falseTag);
}

std::wstring BVDecisionCmd::GetDetailsText(bool withDescription, const BVHitInfo*) const {
    BVFlowline* macro = GetTopFlowline();
    BVMacroScope scope(VariablesOf(macro), macro);
    if (withDescription) {
        const std::wstring d = m_description.empty() ? ModelText(kTextDecision) : m_description.str();
        return d + L":\n\n" + GetIconText();
    }
    std::uint32_t value = 0;
    const int constancy = GetConstancy(value);
    return GetHeaderText(0, constancy, value);
}

bool BVDecisionCmd::GetSearchTexts(ValidatorList& list) {
    BVCommand::GetSearchTexts(list);
    ValidatorData record(this);
    record.Reset();
    record.grammar = m_condition.GetGrammar();
    record.text = m_condition.GetText();
    record.assignType = 7;
    record.assignSize = 0;
    list.Add(record);
    return true;
}

bool BVDecisionCmd::SetSearchTexts(ValidatorList& list) {
    BVCommand::SetSearchTexts(list);
    ValidatorData record;
    if (list.GetNext(record) && record.text != m_condition.GetText()) m_condition.SetText(record.text, record.grammar);
    return true;
}

// --- Simulation ------------------------------------------------------------------------------

bool BVDecisionCmd::Compile(BVExecContext&, BVPICDevice*, BVProject*, std::wstring& error) {
    m_program.Clear();
    if (m_condition.CompileForCommand(this) != 0) {
        error = m_condition.GetErrorText();
        return false;
    }
    KTE_Code* code = m_condition.GetProgram(this);
    if (!code || code->GetSize() == 0) return true;
    m_program.AppendCopy(*code, false);
    std::uint8_t truePart = 0, falsePart = 0;
    BVCommand* onTrue = BranchEntry(GetTrueBranch(), truePart);
    BVCommand* onFalse = BranchEntry(GetFalseBranch(), falsePart);
    m_program.Append(std::make_unique<KTE_Instr_GotoCond>(onTrue, truePart, 0, false));
    m_program.Append(std::make_unique<KTE_Instr_Goto>(onFalse, falsePart));
    return true;
}

bool BVDecisionCmd::Execute(BVExecContext& context, BVPICDevice*, BVProject*, int part) {
    if (part != 0) return false;
    context.Execute(this, m_program);
    return true;
}

int BVDecisionCmd::FindExpressionError(BVCommand*& icon, std::wstring& text) {
    if (const int code = ReportExpressionError(m_condition, this, icon, text); code != 0) return code;
    return BVCommand::FindExpressionError(icon, text);
}

// --- C code ------------------------------------------------------------------------------------

int BVDecisionCmd::GetConstancy(std::uint32_t& value) const {
    value = 0;
    ValidatorList list;
    ValidatorData record(const_cast<BVDecisionCmd*>(this));
    record.grammar = m_condition.GetGrammar();
    record.text = m_condition.GetText();
    record.exactType = 7;
    record.exactSize = 0;
    record.checks = record.settings = kValNonEmpty | kValConstant;
    record.checkRequested = true;
    list.Add(record);
    if (list.FindFirstInvalid() >= 0) return 0;
    const ValidatorData& checked = list.GetAt(0);
    if (checked.parseResult.GetFlags() & (KTE_FLAG_TEMPORARY | kValueFlagIndexed)) {
        try {
            value = static_cast<std::uint32_t>(checked.value.GetUInt64(0));
        } catch (...) {
            return 0;
        }
        return 2;
    }
    return 1;
}

std::wstring BVDecisionCmd::GetHeaderText(int indent, int constancy, std::uint32_t value) const {
    if (m_customCodeOn) return m_customCode;
    const std::wstring p = MakeTabs(indent);
    std::wstring text;
    AppendComment(text, p + L"//" + CommentLineText(m_description.str()) + L"\n", true);
    AppendComment(text,
                  p + L"//" + ModelText(kTextDecision) + L": " + CommentLineText(m_condition.GetText()) +
                      ModelText(kTextQuestionEnd) + L"\n",
                  false);
    BVProject* document = GetTopFlowline() ? GetTopFlowline()->GetDocument() : nullptr;
    const bool conditional = document && document->UsesConditionalCompilation();
    const std::wstring c = m_condition.GetCCode(GetTopFlowline());
    if (conditional && constancy == 2)
        text += p + plat::Format(L"#if (%d) // ", static_cast<int>(value)) + c + L"\n";
    else if (conditional && constancy == 1)
        text += p + L"#if (" + c + L")\n";
    else
        text += p + L"if (" + c + L")\n" + p + L"{\n";
    return text;
}

void BVDecisionCmd::WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline*, int depth) {
    std::uint32_t value = 0;
    BVProject* document = GetTopFlowline() ? GetTopFlowline()->GetDocument() : nullptr;
    const bool conditional = document && document->UsesConditionalCompilation();
    // The constancy check evaluates the condition against the whole project: only the
    // conditional-compilation form uses it.
    const int constancy = conditional ? GetConstancy(value) : 0;
    const bool hash = conditional && constancy != 0;
    const std::wstring p = MakeTabs(depth);

    out.BeginSpan(this, 0, kKindDecision, depth, 0);
    out.Append(MakeAnsiSafe(GetHeaderText(depth, constancy, value)));
    out.SetSpanSlot(0, GetTrueBranch()->GetFirstCommand(), 0);
    out.EndSpan();
    out.Append(L"\n");
    GetTrueBranch()->WriteBody(chip, out, depth + 1, -1);

    const std::wstring commented = GetFalseBranch()->HasInnerIcons() ? L"" : L"// ";
    out.BeginSpan(this, 2, kKindDecision, depth, 1);
    out.Append(MakeAnsiSafe(p + commented + (hash ? L"#else\n" : L"} else {\n")));
    out.SetSpanSlot(0, GetFalseBranch()->GetFirstCommand(), 0);
    out.EndSpan();
    out.Append(L"\n");
    GetFalseBranch()->WriteBody(chip, out, depth + 1, -1);

    out.BeginSpan(this, 1, kKindDecision, depth, 1);
    out.Append(MakeAnsiSafe(p + (hash ? L"#endif\n" : L"}\n")));
    out.EndSpan();
    out.Append(L"\n");
}

bool BVDecisionCmd::EditProperties(BVProject* document, bool isNew, BVPoint) {
    return EditIconProperties(document, *this, 133, isNew);
}
