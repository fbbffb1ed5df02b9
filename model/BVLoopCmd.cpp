/*
 * Models a loop icon that owns its body as a branch and repeats it while a condition holds, until
 * it holds, or a fixed number of times. The icon has two halves, part 0 at the top and part 1 at
 * the bottom, each with its own breakpoint, bookmark and marker. For simulation, Compile must run
 * before Execute: it builds jump code for conditional loops, while count loops work directly on
 * m_remaining. For C output, NumberLoopCounters must run before DeclareLoopCounters and WriteCode,
 * so that the declared and the used counter names agree.
 */
#include "model/BVLoopCmd.h"

#include <limits>

#include "engine/KTE_Instr.h"
#include "model/BVCommandRef.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CNames.h"
#include "model/CodeBuffer.h"
#include "model/IconSupport.h"
#include "model/ValidatorData.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"
#include "support/TextUtilities.h"

QV_IMPLEMENT_SERIAL(BVLoopCmd, BVCommand, 1)

namespace {

constexpr std::uint32_t kTextLoop = 273;
constexpr std::uint32_t kTextWhile = 274;
constexpr std::uint32_t kTextUntil = 448;
constexpr std::uint32_t kTextLoopCount = 317;
constexpr std::uint32_t kTextTimes = 318;
constexpr const wchar_t* kGrammarExp = L"@exp";

// Null at the end of a branch; Compile passes that on to FindNextCommandToRun, which determines
// where the run continues.
BVCommand* NextSibling(const BVCommand* icon) {
    return icon->link.next ? AsCommand(icon->link.next->owner) : nullptr;
}

}  // namespace

BVLoopCmd::BVLoopCmd() : BVLoopCmd(std::wstring(), false) {}

BVLoopCmd::BVLoopCmd(const std::wstring& macroName) : BVLoopCmd(macroName, true) {}

// The other constructors end up here, so the body exists from the start and the methods use m_body
// without testing it. The condition 1 makes a new conditional loop a valid endless one.
BVLoopCmd::BVLoopCmd(const std::wstring& macroName, bool withHiddenIcons) {
    m_body = NewBranch(macroName, withHiddenIcons);
    m_body->AttachToIcon(this);
    m_condition.SetText(L"1", kGrammarExp);
    SetDescription(ModelText(kTextLoop));
}

std::wstring BVLoopCmd::GetCounterType() const {
    // The counter runs up to the count itself, so it must hold the count (a narrower
    // counter would wrap and never reach it).
    if (m_count <= 0xFF) return GetCTypeName(VAR_BYTE, false);
    if (m_count <= 0xFFFF) return GetCTypeName(VAR_UINT16, false);
    return GetCTypeName(VAR_UINT32, false);
}

// --- Archive -----------------------------------------------------------------------------------

void BVLoopCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    if (ar.IsStoring()) {
        // The body follows the icon's own fields in the stream, and the loading side reads it at
        // the same place.
        ar << m_condition.GetText() << static_cast<LONG>(m_testAtStart ? 1 : 0) << static_cast<LONG>(m_loopKind)
           << static_cast<LONG>(m_count) << static_cast<LONG>(m_startMarker) << static_cast<LONG>(m_endMarker);
        m_body->Serialize(ar);
        return;
    }
    const int v = plat::DocumentVersion();
    std::wstring text;
    LONG atStart = 1;
    ar >> text >> atStart;
    m_condition.SetText(text, kGrammarExp);
    m_testAtStart = atStart != 0;
    // Defaults for records older than version 12, which hold only a condition and the place of the
    // test.
    m_loopKind = kWhile;
    m_count = 1;
    if (v >= 12) {
        LONG kind = 0, count = 1;
        ar >> kind >> count;
        // Versions 12 to 22 stored a plain yes or no for counting, so any nonzero value there
        // means a count loop. From 23 on the number is the loop kind itself.
        m_loopKind = v < 23 ? (kind != 0 ? kCount : kWhile) : kind;
        m_count = count;
    }
    if (v >= 25) {
        LONG start = -1, end = -1;
        ar >> start >> end;
        m_startMarker = start;
        m_endMarker = end;
    }
    m_body->Serialize(ar);
    // The counter number is not stored; it stays at -1 until NumberLoopCounters assigns one for
    // the next C output.
    m_counterNumber = -1;
    m_body->AttachToIcon(this);
    m_body->SetMacroName(LoadingMacroName());
}

// --- Texts ------------------------------------------------------------------------------------------

std::wstring BVLoopCmd::GetSummaryText() const {
    if (m_loopKind == kCount)
        return ModelText(kTextLoopCount) + L" " + plat::Format(ModelText(kTextTimes), static_cast<int>(m_count));
    return ModelText(m_loopKind == kUntil ? kTextUntil : kTextWhile) + m_condition.GetText();
}

std::wstring BVLoopCmd::GetIconText() const {
    if (m_loopKind == kCount)
        return ModelText(kTextLoopCount) + L"\n" + plat::Format(ModelText(kTextTimes), static_cast<int>(m_count));
    return ModelText(m_loopKind == kUntil ? kTextUntil : kTextWhile) + L"\n" + m_condition.GetText();
}

std::wstring BVLoopCmd::GetDetailsText(bool withDescription, const BVHitInfo* hit) const {
    if (withDescription) {
        const std::wstring d = m_description.empty() ? ModelText(kTextLoop) : m_description.str();
        return d + L":\n\n" + GetSummaryText();
    }
    BVFlowline* macro = GetTopFlowline();
    // The scope object has to stay alive while the opening or closing text is built, since both
    // may translate the condition to C.
    BVMacroScope scope(VariablesOf(macro), macro);
    if (hit && hit->icon == this && hit->isBottom) return GetClosingCode(0);
    return GetOpeningCode(0);
}

void BVLoopCmd::ListBranches(std::vector<BVCommand*>* list, std::wstring* text, int indent, int) {
    // A list asks for the selected icons of the body; without one, the body is written as tagged
    // text.
    if (list) {
        m_body->ListSelected(list, text, indent);
        return;
    }
    if (text) ListTaggedBranch(m_body, *text, indent, L"LOOP");
}

bool BVLoopCmd::GetSearchTexts(ValidatorList& list) {
    // The base class adds its records first and the condition follows. SetSearchTexts takes them
    // back in exactly this order, so both methods must change together.
    BVCommand::GetSearchTexts(list);
    ValidatorData record(this);
    record.Reset();
    record.grammar = m_condition.GetGrammar();
    record.text = m_condition.GetText();
    list.Add(record);
    return true;
}

bool BVLoopCmd::SetSearchTexts(ValidatorList& list) {
    BVCommand::SetSearchTexts(list);
    ValidatorData record;
    // The condition is set only if its text really differs; an exhausted list leaves it alone.
    if (list.GetNext(record) && record.text != m_condition.GetText()) m_condition.SetText(record.text, record.grammar);
    return true;
}

// --- Flags and breakpoints --------------------------------------------------------------------------

bool BVLoopCmd::GetFlag(int number, int part) const {
    switch (number) {
        case kFlagBreakpoint:
            return part == 0 ? m_startBreakpoint : part == 1 ? m_endBreakpoint : false;
        case kFlagHighlighted:
            // The base class keeps one highlight flag for the whole icon, and m_currentPartIsStart
            // tells which half it belongs to. Thus the two halves are never highlighted together.
            if (!BVCommand::GetFlag(kFlagHighlighted, 0)) return false;
            return part == 0 ? m_currentPartIsStart : !m_currentPartIsStart;
        case kFlagBookmark:
            return part == 0 ? BVCommand::GetFlag(kFlagBookmark, 0) : m_endBookmark;
        case 10:
            // True only for a conditional loop that is tested at the bottom. Count loops are
            // excluded whatever m_testAtStart says, as they are written as "for" loops.
            return !m_testAtStart && m_loopKind != kCount;
        default:
            return BVCommand::GetFlag(number, part);
    }
}

void BVLoopCmd::SetFlag(int number, bool value, int part) {
    switch (number) {
        case kFlagBreakpoint:
            if (part == 0) m_startBreakpoint = value;
            if (part == 1) m_endBreakpoint = value;
            NoteBreakpointChange();
            TellTargetBreakpoint(value, part);
            break;
        case kFlagHighlighted:
            BVCommand::SetFlag(kFlagHighlighted, value, 0);
            // Removing the highlight does not touch the current half, which HasBreakpoint still
            // consults.
            if (value) m_currentPartIsStart = part == 0;
            break;
        case kFlagBookmark:
            if (part == 0)
                BVCommand::SetFlag(kFlagBookmark, value, 0);
            else
                m_endBookmark = value;
            break;
        default:
            BVCommand::SetFlag(number, value, part);
            break;
    }
}

void BVLoopCmd::SetHighlighted(bool value, int part) {
    SetFlag(kFlagHighlighted, value, part);
}

bool BVLoopCmd::HasBreakpoint(int useCurrent, const BVHitInfo* hit) const {
    // With useCurrent set, the half where the run stands decides; otherwise the clicked half does,
    // and no hit information means the top.
    const bool start = useCurrent ? m_currentPartIsStart : !(hit && hit->isBottom);
    return start ? m_startBreakpoint : m_endBreakpoint;
}

void BVLoopCmd::SetBreakpoint(bool value, int part) {
    // Any part other than 0 is taken as the bottom half, because SetFlag ignores breakpoint parts
    // above 1.
    SetFlag(kFlagBreakpoint, value, part == 0 ? 0 : 1);
}

void BVLoopCmd::ClearBreakpoints() {
    m_startBreakpoint = m_endBreakpoint = false;
    NoteBreakpointChange();
    m_body->ClearBreakpoints();
}

void BVLoopCmd::SetMarker(int number) {
    m_startMarker = number;
    // The order matters: the top half has its number, then the body numbers its icons, and the
    // bottom half takes its number last, just as the markers appear in the C text.
    m_body->AssignMarkers();
    m_endMarker = MarkerCounter()++;
}

void BVLoopCmd::CollectBreakpoints(std::vector<int>& markers) {
    if (m_startBreakpoint) markers.push_back(m_startMarker);
    if (m_endBreakpoint) markers.push_back(m_endMarker);
    m_body->CollectBreakpoints(markers);
}

BVCommand* BVLoopCmd::FindByMarker(int number) {
    // Both halves lead to the same icon, so the caller learns the icon but not which half the
    // marker belongs to.
    if (number == m_startMarker || number == m_endMarker) return this;
    return m_body->FindByMarker(number);
}

// --- Simulation --------------------------------------------------------------------------------------

bool BVLoopCmd::Compile(BVExecContext&, BVPICDevice*, BVProject*, std::wstring& error) {
    m_currentPartIsStart = true;
    m_fromEnd = false;
    m_startCode.Clear();
    m_endCode.Clear();
    // Execute decrements before it tests, so the start value is one above the count. A count of 3
    // starts at 4, runs the body at 3, 2 and 1, and leaves at 0. The largest 32-bit value is kept
    // as it is, because adding 1 would overflow.
    if (m_loopKind == kCount) m_remaining = m_count < std::numeric_limits<std::int32_t>::max() ? m_count + 1 : m_count;
    if (m_condition.CompileForCommand(this) != 0) {
        error = m_condition.GetErrorText();
        return false;
    }
    // Count loops need no jump code, since Execute steers them itself.
    if (m_loopKind == kCount) return true;
    KTE_Code* condition = m_condition.GetProgram(this);
    std::uint8_t bodyPart = 0;
    BVCommand* body = BranchEntry(m_body, bodyPart);
    int exitPart = 0;
    // The place where the run continues after the loop: the following icon, or whatever comes next
    // when the loop is the last one in its branch.
    BVCommand* exit = FindNextCommandToRun(GetFlowline(), NextSibling(this), exitPart);
    const bool leaveWhenTrue = m_loopKind == kUntil;
    // Tested at the top, the condition either jumps to the exit or falls through to the body, and
    // the bottom half returns to the top for the next test. The last GotoCond argument is true for
    // a jump on a false condition, which is how a while loop leaves.
    if (m_testAtStart) {
        if (condition) m_startCode.AppendCopy(*condition, false);
        m_startCode.Append(
            std::make_unique<KTE_Instr_GotoCond>(exit, static_cast<std::uint8_t>(exitPart), 0, !leaveWhenTrue));
        m_startCode.Append(std::make_unique<KTE_Instr_Pop>());
        m_startCode.Append(std::make_unique<KTE_Instr_Goto>(body, bodyPart));
        m_endCode.Append(std::make_unique<KTE_Instr_Goto>(this, 0));
    } else {
        // Tested at the bottom, the top half enters the body without a test, so the body runs at
        // least once. The bottom half jumps back as long as the loop goes on, hence the argument
        // is the reverse of the one used above.
        m_startCode.Append(std::make_unique<KTE_Instr_Goto>(body, bodyPart));
        if (condition) m_endCode.AppendCopy(*condition, false);
        m_endCode.Append(std::make_unique<KTE_Instr_GotoCond>(this, 0, 0, leaveWhenTrue));
        m_endCode.Append(std::make_unique<KTE_Instr_Pop>());
    }
    return true;
}

bool BVLoopCmd::Execute(BVExecContext& context, BVPICDevice*, BVProject*, int part) {
    if (m_loopKind != kCount) {
        context.Execute(this, part == 0 ? m_startCode : m_endCode);
        return true;
    }
    // The bottom of a count loop returns to the top. m_fromEnd marks this as another pass, so the
    // count below is continued and not restarted.
    if (part == 1) {
        m_currentPartIsStart = true;
        m_fromEnd = true;
        context.JumpTo(this);
        return true;
    }
    // Entered from before the loop (or again after leaving it by a jump): a fresh count,
    // as the generated "for" starts its counter at 0.
    if (!m_fromEnd) m_remaining = m_count < std::numeric_limits<std::int32_t>::max() ? m_count + 1 : m_count;
    m_fromEnd = false;
    // A count of 0 starts at 1 and leaves on the first visit without entering the body.
    if (--m_remaining <= 0) {
        m_remaining = m_count < std::numeric_limits<std::int32_t>::max() ? m_count + 1 : m_count;
        m_currentPartIsStart = true;
        return true;
    }
    if (m_body->HasInnerIcons()) {
        std::uint8_t bodyPart = 0;
        context.JumpTo(BranchEntry(m_body, bodyPart));
    } else {
        // An empty body has no icon to jump to, so the loop returns to itself. m_fromEnd is set
        // here too; without it each visit would start a fresh count and the loop would never end.
        m_currentPartIsStart = false;
        m_fromEnd = true;
        context.JumpTo(this);
    }
    return true;
}

const KTE_Code* BVLoopCmd::GetSimulationCode(int part) const {
    // Count loops have no compiled code, so callers must expect null.
    if (m_loopKind == kCount) return nullptr;
    return part == 0 ? &m_startCode : &m_endCode;
}

int BVLoopCmd::FindExpressionError(BVCommand*& icon, std::wstring& text) {
    // The loop's own condition is checked before the body, so the first error in reading order is
    // the one reported.
    if (const int code = ReportExpressionError(m_condition, this, icon, text); code != 0) return code;
    return m_body->FindExpressionError(icon, text);
}

// --- C code ---------------------------------------------------------------------------------------------

bool BVLoopCmd::InCircuitDebugging() const {
    BVFlowline* top = GetTopFlowline();
    BVProject* document = top ? top->GetDocument() : nullptr;
    return document && document->IsInCircuitDebugging();
}

std::wstring BVLoopCmd::ConditionC() const {
    return m_condition.GetCCode(GetTopFlowline());
}

void BVLoopCmd::NumberLoopCounters(int& next) {
    // The outer loop takes its number before the loops inside it. Two nested count loops starting
    // from 0 become QVLV_LOOP0 and QVLV_LOOP1, so an inner loop cannot overwrite the outer
    // counter.
    if (m_loopKind == kCount) m_counterNumber = next++;
    m_body->NumberLoopCounters(next);
}

void BVLoopCmd::DeclareLoopCounters(std::wstring& text) {
    // Visits the loops in the same order as the numbering. The number is printed unchecked, so it
    // must already have been assigned.
    if (m_loopKind == kCount) text += GetCounterType() + plat::Format(L" QVLV_LOOP%d;\n", m_counterNumber);
    m_body->DeclareLoopCounters(text);
}

std::wstring BVLoopCmd::GetOpeningCode(int indent) const {
    if (m_customCodeOn) return m_customCode;
    const std::wstring t = MakeTabs(indent);
    std::wstring summary;
    if (m_loopKind == kCount)
        summary = ModelText(kTextLoopCount) + L" " + plat::Format(ModelText(kTextTimes), static_cast<int>(m_count));
    else
        summary = ModelText(kTextWhile) + m_condition.GetText();
    std::wstring header;
    if (m_loopKind == kCount) {
        // Before numbering, for instance in a details view of a freshly loaded icon, counter 0
        // stands in for the missing number.
        const std::wstring c = plat::Format(L"QVLV_LOOP%d", m_counterNumber < 0 ? 0 : m_counterNumber);
        header = t + L"for (" + c + L"=0; " + c + L"<" + std::to_wstring(m_count) + L"; " + c + L"++)\n" + t + L"{\n";
    } else if (!m_testAtStart || InCircuitDebugging()) {
        header = t + L"while (1)\n" + t + L"{\n";
    } else if (m_loopKind == kWhile) {
        header = t + L"while (" + ConditionC() + L")\n" + t + L"{\n";
    } else {
        header = t + L"while (!(" + ConditionC() + L"))\n" + t + L"{\n";
    }
    std::wstring text;
    AppendComment(text, t + L"//" + CommentLineText(m_description.str()) + L"\n", true);
    AppendComment(text, t + L"//" + ModelText(kTextLoop) + L": " + CommentLineText(summary) + L"\n", false);
    return text + header;
}

std::wstring BVLoopCmd::GetBreakTest(int indent) const {
    // Needed only where the debugging header has replaced a test at the top. For a while loop with
    // the condition x<5 it gives "if ((x<5) == 0) break;", and an until loop compares with != 0.
    if (m_loopKind == kCount || !m_testAtStart || !InCircuitDebugging()) return {};
    const std::wstring t = MakeTabs(indent);
    return t + L"\tif ((" + ConditionC() + (m_loopKind == kWhile ? L") == 0) break;\n" : L") != 0) break;\n");
}

std::wstring BVLoopCmd::GetClosingCode(int indent) const {
    const std::wstring t = MakeTabs(indent);
    // Only a conditional loop tested at the bottom has its exit test here, as the last statement
    // before the brace.
    if (m_testAtStart || m_loopKind == kCount) return t + L"}\n";
    return t + L"\tif ((" + ConditionC() + (m_loopKind == kWhile ? L") == 0) break;\n" : L") != 0) break;\n") + t +
           L"}\n";
}

void BVLoopCmd::WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline*, int depth) {
    const bool icd = InCircuitDebugging();
    out.BeginSpan(this, 0, kKindLoop, depth, 0);
    out.Append(MakeAnsiSafe(GetOpeningCode(depth)));
    // Links the top half to what runs after it: the first icon of the body, or the loop's own
    // bottom half if the body is empty.
    if (m_body->HasInnerIcons()) {
        std::uint8_t part = 0;
        out.SetSpanSlot(0, BranchEntry(m_body, part), 0);
    } else {
        out.SetSpanSlot(0, this, 1);
    }
    out.EndSpan();
    out.Append(L"\n");
    if (icd) {
        // The top marker precedes the exit test, so a breakpoint there is reached on every pass,
        // including the one that leaves the loop.
        out.Append(MakeTabs(depth + 1) + plat::Format(L"QV_MARKER(%d);\n", m_startMarker));
        out.Append(MakeAnsiSafe(GetBreakTest(depth)));
    }
    m_body->WriteBody(chip, out, depth + 1, -1);
    // The bottom marker comes after the body and before the closing code, so it is reached before
    // a test at the bottom can leave the loop.
    if (icd) out.Append(MakeTabs(depth + 1) + plat::Format(L"QV_MARKER(%d);\n", m_endMarker));
    out.BeginSpan(this, 1, -kKindLoop, depth, 0);
    out.Append(L"\n");
    out.Append(MakeAnsiSafe(GetClosingCode(depth)));
    out.EndSpan();
    out.Append(L"\n");
}

bool BVLoopCmd::EditProperties(BVProject* document, bool isNew, BVPoint) {
    return EditIconProperties(document, *this, 185, isNew);
}
