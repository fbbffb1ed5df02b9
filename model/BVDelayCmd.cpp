#include "model/BVDelayCmd.h"

#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVOperand.h"
#include "model/BVProject.h"
#include "model/CodeBuffer.h"
#include "model/IconSupport.h"
#include "model/ModelHooks.h"
#include "model/ValidatorData.h"
#include "model/VarManager.h"
#include "platform/archive/Archive.h"
#include "platform/sys/Sys.h"

QV_IMPLEMENT_SERIAL(BVDelayCmd, BVCommand, 1)

namespace {

constexpr std::uint32_t kTextDelay = 231;
constexpr std::uint32_t kTextMicroseconds = 447;
constexpr std::uint32_t kTextMilliseconds = 238;
constexpr std::uint32_t kTextSeconds = 237;
constexpr std::uint32_t kLongDelayMs = 2000;
constexpr const wchar_t* kGrammarExp = L"@exp";

std::uint32_t (*&TickSource())() {
    static std::uint32_t (*source)() = &plat::TickCount;
    return source;
}

bool IsPaused(KTE_Core& core) {
    return (core.GetCallFlags() & kCallFlagPaused) != 0;
}

}  // namespace

std::uint32_t DelayTickCount() {
    return TickSource()();
}

void SetDelayTickSource(std::uint32_t (*source)()) {
    TickSource() = source ? source : &plat::TickCount;
}

// --- Instructions ---------------------------------------------------------------------------

std::int32_t KTE_Instr_Delay_Start::Execute(std::uint32_t, KTE_Core& core) {
    const KTE_VarRef value = core.PopRvalue();
    if (m_state->state != 0) return KTE_STATE_FINISHED;
    const auto length = static_cast<std::int64_t>(value.GetUInt64());
    const std::uint32_t n = length < 0 ? 0u : static_cast<std::uint32_t>(length);
    m_state->duration = n * static_cast<std::uint32_t>(m_state->msPerUnit);
    m_state->startTick = DelayTickCount();
    core.AddSteps(1);
    if (m_state->duration == 0) return KTE_STATE_FINISHED;
    if (m_state->duration >= kLongDelayMs && m_window) {
        // Whole seconds, rounded to the nearest.
        m_window->Start((m_state->duration + 500) / 1000, !IsPaused(core));
        m_state->state = 1;
        return KTE_STATE_RUNNING;
    }
    if (IsPaused(core)) {
        core.AddSteps(m_state->clockHz / 4 / 1000 * m_state->duration);
        return KTE_STATE_FINISHED;
    }
    m_state->state = 1;
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Delay_Start::Clone() const {
    return std::make_unique<KTE_Instr_Delay_Start>(m_state, m_window);
}

std::int32_t KTE_Instr_Delay_End::Execute(std::uint32_t index, KTE_Core& core) {
    const std::uint32_t elapsed = DelayTickCount() - m_state->startTick;
    if (elapsed < m_state->duration && m_state->state == 1) {
        if (m_state->duration >= kLongDelayMs && elapsed / 100 != m_lastElapsed / 100 && m_window)
            m_window->SetProgress(static_cast<int>(static_cast<std::uint64_t>(elapsed) * 256 / m_state->duration));
        core.AddSteps(1);
        m_lastElapsed = elapsed;
        core.JumpTo(index);
        core.SuspendCurrentFrame();
        return kWaiting;
    }
    if (m_state->duration >= kLongDelayMs && m_window) m_window->Hide();
    m_state->state = 0;
    return KTE_STATE_RUNNING;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Delay_End::Clone() const {
    return std::make_unique<KTE_Instr_Delay_End>(m_state, m_window);
}

// --- The icon -----------------------------------------------------------------------------------

BVDelayCmd::BVDelayCmd() {
    m_length.SetText(L"1", kGrammarExp);
    SetDescription(ModelText(kTextDelay));
}

BVDelayCmd::~BVDelayCmd() = default;

std::wstring BVDelayCmd::GetUnitName() const {
    switch (m_unit) {
        case kMicroseconds:
            return ModelText(kTextMicroseconds);
        case kSeconds:
            return ModelText(kTextSeconds);
        default:
            return ModelText(kTextMilliseconds);
    }
}

void BVDelayCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    BVOperand length;
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(m_unit);
        length.SetText(m_length.GetText());
        length.Serialize(ar);
        return;
    }
    LONG unit = 0;
    ar >> unit;
    m_unit = plat::DocumentVersion() >= 23 ? unit : (unit == 0 ? kSeconds : kMilliseconds);
    length.Serialize(ar);
    m_length.SetText(length.GetText(), kGrammarExp);
}

std::wstring BVDelayCmd::GetIconText() const {
    return L"  " + m_length.GetText() + GetUnitName() + L"  ";
}

std::wstring BVDelayCmd::GetDetailsText(bool withDescription, const BVHitInfo*) const {
    if (withDescription) {
        const std::wstring d = m_description.empty() ? ModelText(kTextDelay) : m_description.str();
        return d + L":\n\n" + m_length.GetText() + GetUnitName();
    }
    BVFlowline* macro = GetTopFlowline();
    BVMacroScope scope(VariablesOf(macro), macro);
    return GetCode(0, {});
}

bool BVDelayCmd::GetSearchTexts(ValidatorList& list) {
    BVCommand::GetSearchTexts(list);
    ValidatorData record(this);
    record.Reset();
    record.grammar = m_length.GetGrammar();
    record.text = m_length.GetText();
    record.exactType = 1;
    record.exactSize = 0;
    record.checks |= kValNonEmpty | kValRange;
    record.settings |= kValNonEmpty | kValRange;
    record.rangeLow = 0;
    record.rangeHigh = 2000;
    list.Add(record);
    return true;
}

bool BVDelayCmd::SetSearchTexts(ValidatorList& list) {
    BVCommand::SetSearchTexts(list);
    ValidatorData record;
    if (list.GetNext(record) && record.text != m_length.GetText()) m_length.SetText(record.text, record.grammar);
    return true;
}

bool BVDelayCmd::Compile(BVExecContext&, BVPICDevice*, BVProject* document, std::wstring& error) {
    if (m_length.CompileForCommand(this) != 0) {
        error = m_length.GetErrorText();
        return false;
    }
    m_program.Clear();
    m_waitState.state = 0;
    m_waitState.startTick = 0;
    m_waitState.duration = 0;
    m_waitState.msPerUnit = m_unit == kMilliseconds ? 1 : m_unit == kSeconds ? 1000 : 0;
    m_waitState.clockHz = document ? document->GetClockSpeed() : 0;
    if (!m_window) {
        if (BVDelayWindowFactory factory = GetDelayWindowFactory()) m_window.reset(factory());
        if (m_window) m_window->SetDelayState(&m_waitState);
    }
    if (KTE_Code* code = m_length.GetProgram(this)) m_program.AppendCopy(*code, false);
    m_program.Append(std::make_unique<KTE_Instr_Delay_Start>(&m_waitState, m_window.get()));
    m_program.Append(std::make_unique<KTE_Instr_Delay_End>(&m_waitState, m_window.get()));
    return true;
}

bool BVDelayCmd::Execute(BVExecContext& context, BVPICDevice*, BVProject*, int) {
    context.Execute(this, m_program);
    return true;
}

void BVDelayCmd::ResetSimulation(BVExecContext&, BVPICDevice*, BVProject*) {
    m_waitState.state = 2;
    if (m_window) m_window->Hide();
}

int BVDelayCmd::FindExpressionError(BVCommand*& icon, std::wstring& text) {
    if (const int code = ReportExpressionError(m_length, this, icon, text); code != 0) return code;
    return 0;
}

std::wstring BVDelayCmd::GetCode(int indent, const std::wstring&) const {
    if (m_customCodeOn) return m_customCode;
    const std::wstring p = MakeTabs(indent);
    std::wstring text;
    AppendComment(text, p + L"//" + CommentLineText(m_description.str()) + L"\n", true);
    AppendComment(
        text, p + L"//" + ModelText(kTextDelay) + L": " + CommentLineText(m_length.GetText() + GetUnitName()) + L"\n",
        false);
    BVFlowline* macro = GetTopFlowline();
    BVProject* document = macro ? macro->GetDocument() : nullptr;
    if (document) {
        // The chip's form depends on whether the length is a constant, which a compile tells.
        Calculation length(m_length);
        length.Compile(macro, document);
        document->GenerateDelayCode(text, m_unit, macro, length, indent);
    }
    return text;
}

void BVDelayCmd::WriteCode(BVPICDevice*, CodeBuffer& out, BVFlowline* macro, int depth) {
    WriteCodeSpan(out, GetCode(depth, macro ? macro->GetName() : std::wstring()), kKindDelay, depth);
}

bool BVDelayCmd::EditProperties(BVProject* document, bool isNew, BVPoint) {
    return EditIconProperties(document, *this, 135, isNew);
}
