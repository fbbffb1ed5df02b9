#include "model/BVSwitchCmd.h"

#include "engine/KTE_Core.h"
#include "engine/KTE_Instr.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVOperand.h"
#include "model/CodeBuffer.h"
#include "model/IconSupport.h"
#include "model/ModelHooks.h"
#include "model/ValidatorData.h"
#include "model/VarManager.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"

QV_IMPLEMENT_SERIAL(BVSwitchCmd, BVCommand, 1)

namespace {

constexpr std::uint32_t kTextSwitchLabel = 440;
constexpr std::uint32_t kTextSwitch = 441;
constexpr std::uint32_t kTextQuestionEnd = 141;
constexpr const wchar_t* kGrammarExp = L"@exp";

// Pops the value and continues at the case's branch when the value, as the 32-bit signed
// integer C's switch compares, equals the case value; otherwise leaves it. (The plain
// conditional jump compares all 64 bits, so a negative value would match no case while
// the generated switch does select it.)
class KTE_Instr_SwitchCase final : public KTE_Instr {
public:
    KTE_Instr_SwitchCase(BVCommand* target, std::uint8_t part, std::int32_t value)
        : m_target(target), m_part(part), m_value(value) {}
    std::int32_t Execute(std::uint32_t, KTE_Core& core) override {
        const KTE_VarRef top = core.PeekRvalue(0);
        if (static_cast<std::int32_t>(static_cast<std::uint64_t>(top.GetInt64())) != m_value) return KTE_STATE_RUNNING;
        core.PopValues(1);
        core.SetNextCommand(m_target, m_part);
        return KTE_STATE_FINISHED;
    }
    std::unique_ptr<KTE_Instr> Clone() const override {
        return std::make_unique<KTE_Instr_SwitchCase>(m_target, m_part, m_value);
    }

private:
    BVCommand* m_target;
    std::uint8_t m_part;
    std::int32_t m_value;
};

void WriteOperandText(plat::Archive& ar, const std::wstring& text) {
    BVOperand operand;
    operand.SetText(text);
    operand.Serialize(ar);
}

std::wstring ReadOperandText(plat::Archive& ar) {
    BVOperand operand;
    operand.Serialize(ar);
    return operand.GetText();
}

}  // namespace

BVSwitchCmd::BVSwitchCmd() : BVSwitchCmd(std::wstring(), false) {}

BVSwitchCmd::BVSwitchCmd(const std::wstring& macroName) : BVSwitchCmd(macroName, true) {}

BVSwitchCmd::BVSwitchCmd(const std::wstring& macroName, bool withHiddenIcons) : m_macroName(macroName) {
    for (auto& b : m_branches) b = NewBranch(macroName, withHiddenIcons);
    for (int i = 0; i < kMaxCases; ++i) m_values[static_cast<size_t>(i)].SetText(std::to_wstring(i + 1), kGrammarExp);
    m_expression.SetText(L"0", kGrammarExp);
    m_caseCount = 1;
    AttachBranches();
    SetDescription(ModelText(kTextSwitch));
    SetAnnotationPos({36, GetIconAreaSize().height / 4});
}

BVSwitchCmd::~BVSwitchCmd() {
    // Attached branches go with the base; detached ones are ours.
    for (BVFlowline* b : m_branches) {
        if (b && b->GetOwnerCommand() != this) delete b;
    }
}

void BVSwitchCmd::AttachBranches() {
    for (BVFlowline* b : m_branches) b->AttachToIcon(nullptr);
    for (int i = 0; i <= m_caseCount; ++i) m_branches[static_cast<size_t>(i)]->AttachToIcon(this);
}

BVFlowline* BVSwitchCmd::GetBranch(int index) const {
    return index >= 0 && index <= m_caseCount ? m_branches[static_cast<size_t>(index)] : nullptr;
}

void BVSwitchCmd::SetMacroName(const std::wstring& name) {
    m_macroName = name;
    for (BVFlowline* b : m_branches) b->SetMacroName(name);
}

void BVSwitchCmd::SetCases(const std::array<bool, kMaxCases>& used, const std::array<std::wstring, kMaxCases>& values) {
    std::array<BVFlowline*, kMaxCases + 1> kept{};
    kept[0] = m_branches[0];
    int count = 0;
    for (int row = 1; row <= kMaxCases; ++row) {
        BVFlowline* branch = m_branches[static_cast<size_t>(row)];
        if (used[static_cast<size_t>(row - 1)]) {
            kept[static_cast<size_t>(++count)] = branch;
            m_values[static_cast<size_t>(count - 1)].SetText(values[static_cast<size_t>(row - 1)], kGrammarExp);
        } else {
            // Deleted while still attached, so its icons leave the macro's id map.
            delete branch;
        }
    }
    for (int i = count + 1; i <= kMaxCases; ++i) kept[static_cast<size_t>(i)] = NewBranch(m_macroName, true);
    m_branches = kept;
    m_caseCount = count;
    AttachBranches();
}

// --- Archive ------------------------------------------------------------------------------------

void BVSwitchCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    if (ar.IsStoring()) {
        WriteOperandText(ar, m_expression.GetText());
        ar << static_cast<LONG>(m_caseCount);
        for (int i = 0; i <= kMaxCases; ++i) {
            if (i >= 1) WriteOperandText(ar, m_values[static_cast<size_t>(i - 1)].GetText());
            m_branches[static_cast<size_t>(i)]->SerializeBranch(ar);
        }
        return;
    }
    m_expression.SetText(ReadOperandText(ar), kGrammarExp);
    LONG count = 0;
    ar >> count;
    // More cases than branches would index past them.
    if (count < 0 || count > kMaxCases) throw plat::ArchiveException(plat::ArchiveException::genericException);
    // Every branch hangs under the icon while it is read, so that its icons enter no map
    // of its own (the icon enters those of its cases when it is placed).
    for (BVFlowline* b : m_branches) b->AttachToIcon(this);
    for (int i = 0; i <= kMaxCases; ++i) {
        if (i >= 1) m_values[static_cast<size_t>(i - 1)].SetText(ReadOperandText(ar), kGrammarExp);
        m_branches[static_cast<size_t>(i)]->SerializeBranch(ar);
    }
    m_caseCount = count;
    AttachBranches();
    if (m_macroName.empty()) m_macroName = LoadingMacroName();
    for (BVFlowline* b : m_branches) b->SetMacroName(LoadingMacroName());
}

// --- Texts -----------------------------------------------------------------------------------------

void BVSwitchCmd::SetSkinTexts(BVSkinTexts& texts, int part) {
    // part: the branch being drawn.
    if (part >= 1 && part <= m_caseCount)
        texts.SetString(L"desc", L"=" + m_values[static_cast<size_t>(part - 1)].GetText(), 0);
}

std::wstring BVSwitchCmd::GetIconText() const {
    return ModelText(kTextSwitchLabel) + m_expression.GetText();
}

void BVSwitchCmd::ListBranches(std::vector<BVCommand*>* list, std::wstring* text, int indent, int part) {
    if (list) {
        for (int i = 0; i <= m_caseCount; ++i) m_branches[static_cast<size_t>(i)]->ListSelected(list, text, indent);
        return;
    }
    if (!text || part < 0 || part > m_caseCount) return;
    ListTaggedBranch(m_branches[static_cast<size_t>(part)], *text, indent, plat::Format(L"CASE %d", part));
}

bool BVSwitchCmd::ContainsCommand(const BVCommand* icon) const {
    for (int i = 0; i <= m_caseCount; ++i) {
        if (m_branches[static_cast<size_t>(i)]->Encloses(icon)) return true;
    }
    return false;
}

std::wstring BVSwitchCmd::GetDetailsText(bool withDescription, const BVHitInfo*) const {
    if (withDescription) {
        const std::wstring d = m_description.empty() ? ModelText(kTextSwitch) : m_description.str();
        return d + L":\n\n" + ModelText(kTextSwitchLabel) + m_expression.GetText() + ModelText(kTextQuestionEnd);
    }
    BVFlowline* macro = GetTopFlowline();
    BVMacroScope scope(VariablesOf(macro), macro);
    return GetHeadText(0);
}

bool BVSwitchCmd::GetSearchTexts(ValidatorList& list) {
    BVCommand::GetSearchTexts(list);
    ValidatorData record(this);
    record.Reset();
    record.grammar = m_expression.GetGrammar();
    record.text = m_expression.GetText();
    record.checks = record.settings = kValNonEmpty;
    record.exactType = 7;
    list.Add(record);
    for (int i = 0; i < m_caseCount; ++i) {
        ValidatorData value(this);
        value.Reset();
        const Calculation& c = m_values[static_cast<size_t>(i)];
        value.grammar = c.GetGrammar();
        value.text = c.GetText();
        value.exactType = 7;
        value.checkRequested = true;
        value.checks = value.settings = kValNonEmpty | kValConstant | kValDistinct |
                                        (c.GetText().empty() ? static_cast<std::uint32_t>(kValEmpty) : 0u);
        list.Add(value);
    }
    return true;
}

bool BVSwitchCmd::SetSearchTexts(ValidatorList& list) {
    BVCommand::SetSearchTexts(list);
    ValidatorData record;
    if (list.GetNext(record) && record.text != m_expression.GetText())
        m_expression.ParseForCommand(record.text, record.grammar, this, false);
    for (int i = 0; i < m_caseCount; ++i) {
        Calculation& c = m_values[static_cast<size_t>(i)];
        if (list.GetNext(record) && record.text != c.GetText())
            c.ParseForCommand(record.text, record.grammar, this, false);
    }
    return true;
}

// --- Simulation ------------------------------------------------------------------------------------

bool BVSwitchCmd::Compile(BVExecContext& context, BVPICDevice*, BVProject*, std::wstring& error) {
    m_program.Clear();
    if (m_expression.CompileForCommand(this) != 0) {
        error = m_expression.GetErrorText();
        return false;
    }
    for (int i = 0; i < m_caseCount; ++i) {
        Calculation& c = m_values[static_cast<size_t>(i)];
        if (c.CompileForCommand(this) != 0) {
            error = c.GetErrorText();
            return false;
        }
    }
    KTE_Code* code = m_expression.GetProgram(this);
    if (!code || code->GetSize() == 0) return true;
    m_program.AppendCopy(*code, false);
    for (int i = 1; i <= m_caseCount; ++i) {
        std::uint8_t part = 0;
        BVCommand* target = BranchEntry(m_branches[static_cast<size_t>(i)], part);
        int value = 0;
        context.EvaluateToInteger(this, m_values[static_cast<size_t>(i - 1)], value);
        m_program.Append(std::make_unique<KTE_Instr_SwitchCase>(target, part, value));
    }
    std::uint8_t part = 0;
    BVCommand* target = BranchEntry(m_branches[0], part);
    m_program.Append(std::make_unique<KTE_Instr_Pop>());
    m_program.Append(std::make_unique<KTE_Instr_Goto>(target, part));
    return true;
}

bool BVSwitchCmd::Execute(BVExecContext& context, BVPICDevice*, BVProject*, int part) {
    if (part != 0) return false;
    context.Execute(this, m_program);
    return true;
}

void BVSwitchCmd::ClearBreakpoints() {
    BVCommand::SetFlag(kFlagBreakpoint, false, 0);
    for (int i = 0; i <= m_caseCount; ++i) m_branches[static_cast<size_t>(i)]->ClearBreakpoints();
}

int BVSwitchCmd::FindExpressionError(BVCommand*& icon, std::wstring& text) {
    if (const int code = ReportExpressionError(m_expression, this, icon, text); code != 0) return code;
    for (int i = 0; i < m_caseCount; ++i) {
        Calculation& c = m_values[static_cast<size_t>(i)];
        if (const int code = ReportExpressionError(c, this, icon, text); code != 0) return code;
    }
    return BVCommand::FindExpressionError(icon, text);
}

// --- C code -------------------------------------------------------------------------------------------

std::wstring BVSwitchCmd::GetHeadText(int n) const {
    if (m_customCodeOn) return m_customCode;
    const std::wstring t = MakeTabs(n);
    std::wstring text;
    AppendComment(text, t + L"//" + CommentLineText(m_description.str()) + L"\n", true);
    AppendComment(text,
                  t + L"//" + ModelText(kTextSwitch) + L": " + CommentLineText(m_expression.GetText()) +
                      ModelText(kTextQuestionEnd) + L"\n",
                  false);
    text += t + L"switch (" + m_expression.GetCCode(GetTopFlowline()) + L")\n" + t + L"{\n";
    return text;
}

void BVSwitchCmd::WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline*, int n) {
    BVFlowline* macro = GetTopFlowline();
    out.BeginSpan(this, 0, kKindSwitch, n, 0);
    out.Append(MakeAnsiSafe(GetHeadText(n)));
    out.SetSpanSlot(0, this, 1);
    out.EndSpan();
    const std::wstring t1 = MakeTabs(n + 1), t2 = MakeTabs(n + 2);
    for (int i = 1; i <= m_caseCount; ++i) {
        BVFlowline* branch = m_branches[static_cast<size_t>(i)];
        out.BeginSpan(this, 2, kKindSwitch, n, 1);
        out.Append(
            MakeAnsiSafe(t1 + L"case " + m_values[static_cast<size_t>(i - 1)].GetCCode(macro) + L":\n" + t1 + L"{\n"));
        if (branch->HasInnerIcons()) out.SetSpanSlot(0, branch->GetFirstCommand(), 0);
        out.EndSpan();
        branch->WriteBody(chip, out, n + 2, -1);
        out.Append(t2 + L"break;\n" + t1 + L"}\n");
    }
    BVFlowline* fallback = m_branches[0];
    out.BeginSpan(this, 3, kKindSwitch, n, 1);
    if (fallback->HasInnerIcons()) {
        out.Append(t1 + L"default:\n" + t1 + L"{\n");
        out.SetSpanSlot(0, fallback->GetFirstCommand(), 0);
        out.EndSpan();
        fallback->WriteBody(chip, out, n + 2, -1);
        out.Append(t1 + L"}\n");
    } else {
        out.Append(t1 + L"// default:\n");
        out.EndSpan();
        out.Append(L"\n");
        fallback->WriteBody(chip, out, n + 2, -1);
    }
    out.BeginSpan(this, 1, kKindSwitch, n, 1);
    out.Append(MakeTabs(n) + L"}\n");
    out.EndSpan();
    out.Append(L"\n");
}

bool BVSwitchCmd::EditProperties(BVProject* document, bool isNew, BVPoint) {
    return EditIconProperties(document, *this, 195, isNew);
}
