#include "model/BVPortCmds.h"

#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CodeBuffer.h"
#include "model/IconSupport.h"
#include "model/ValidatorData.h"
#include "model/VarManager.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"

QV_IMPLEMENT_SERIAL(BVInputCmd, BVCommand, 1)
QV_IMPLEMENT_SERIAL(BVOutputCmd, BVCommand, 1)

namespace {

constexpr std::uint32_t kTextInput = 233;
constexpr std::uint32_t kTextOutput = 234;

BVProject* DocumentOf(const BVCommand* icon) {
    BVFlowline* top = icon->GetTopFlowline();
    return top ? top->GetDocument() : nullptr;
}

BVPICDevice* ChipOf(const BVCommand* icon) {
    BVProject* document = DocumentOf(icon);
    return document ? document->GetDevice() : nullptr;
}

// The C text of a port icon: its comments, then the chip's statement.
std::wstring PortCode(const BVCommand& icon, bool output, const BVPortSelection& s, const Calculation& expression,
                      const std::wstring& kindText, const std::wstring& summary, int indent) {
    const std::wstring p = MakeTabs(indent);
    std::wstring text;
    BVCommand::AppendComment(text, p + L"//" + CommentLineText(icon.GetDescription()) + L"\n", true);
    BVCommand::AppendComment(text, p + L"//" + kindText + L": " + CommentLineText(summary) + L"\n", false);
    if (BVProject* document = DocumentOf(&icon))
        document->GeneratePortCode(text, output, s.singleBit, s.masked, s.mask, s.port, icon.GetTopFlowline(),
                                   expression, indent);
    return text;
}

// Shown for an icon whose port the chip does not have.
const wchar_t* const kNoSuchPort = L"The chip has no such port: choose one in the icon's properties.";

bool CheckPortTarget(BVCommand* self, const BVPortSelection& s, BVPICDevice* chip, BVCommand*& icon) {
    if (s.FitsChip(chip)) return true;
    icon = self;
    return false;
}

}  // namespace

// --- Input ---------------------------------------------------------------------------------------

BVInputCmd::BVInputCmd() {
    m_variable.SetText(L"0", L"@lval");
    SetDescription(ModelText(kTextInput));
}

std::wstring BVInputCmd::GetSummaryText(bool multiline) const {
    return m_selection.GetPlaceText(ChipOf(this)) + (multiline ? L" ->\n" : L" -> ") + m_variable.GetText();
}

void BVInputCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    m_selection.Serialize(ar, m_variable, L"@lval");
}

std::wstring BVInputCmd::GetDetailsText(bool withDescription, const BVHitInfo*) const {
    if (withDescription) {
        const std::wstring d = m_description.empty() ? ModelText(kTextInput) : m_description.str();
        return d + L":\n\n" + GetSummaryText(false);
    }
    BVFlowline* macro = GetTopFlowline();
    BVMacroScope scope(VariablesOf(macro), macro);
    return GetCode(0, {});
}

bool BVInputCmd::GetSearchTexts(ValidatorList& list) {
    BVCommand::GetSearchTexts(list);
    ValidatorData port(this);
    port.Reset();
    m_selection.FillPortRecord(port, ChipOf(this));
    list.Add(port);
    ValidatorData variable(this);
    variable.Reset();
    variable.grammar = m_variable.GetGrammar();
    variable.text = m_variable.GetText();
    variable.exactType = 1;
    variable.checks |= kValNonEmpty | kValPlainVariable;
    variable.settings |= kValNonEmpty | kValPlainVariable;
    list.Add(variable);
    return true;
}

bool BVInputCmd::SetSearchTexts(ValidatorList& list) {
    BVCommand::SetSearchTexts(list);
    ValidatorData record;
    if (list.GetNext(record)) m_selection.TakePortRecord(record, ChipOf(this));
    if (list.GetNext(record) && record.text != m_variable.GetText())
        m_variable.ParseForCommand(record.text, record.grammar, this, false);
    return true;
}

bool BVInputCmd::Compile(BVExecContext&, BVPICDevice*, BVProject*, std::wstring& error) {
    BVPICDevice* chip = ChipOf(this);
    const std::wstring p = chip ? chip->GetPortName(m_selection.port) : std::wstring();
    if (p.empty()) {
        error = kNoSuchPort;
        return false;
    }
    const std::wstring r = L"$" + p, v = m_variable.GetText();
    std::wstring s;
    if (m_selection.singleBit)
        s = plat::Format(L"%s = !!((%s) & 0x%x)", v, r, m_selection.mask);
    else if (m_selection.masked)
        s = plat::Format(L"%s = (%s) & 0x%x", v, r, m_selection.mask);
    else
        s = v + L" = " + r;
    if (m_assignment.ParseForCommand(s, L"@set", this, true) == 0) return true;
    error = m_assignment.GetErrorText();
    return false;
}

bool BVInputCmd::Execute(BVExecContext& context, BVPICDevice*, BVProject*, int) {
    context.ExecuteCalculation(this, m_assignment);
    return true;
}

int BVInputCmd::FindExpressionError(BVCommand*& icon, std::wstring& text) {
    if (const int code = ReportExpressionError(m_variable, this, icon, text); code != 0) return code;
    return 0;
}

bool BVInputCmd::CheckTarget(BVPICDevice* chip, BVCommand*& icon) {
    return CheckPortTarget(this, m_selection, chip, icon);
}

std::wstring BVInputCmd::GetCode(int indent, const std::wstring&) const {
    if (m_customCodeOn) return m_customCode;
    return PortCode(*this, false, m_selection, m_variable, ModelText(kTextInput), GetSummaryText(false), indent);
}

void BVInputCmd::WriteCode(BVPICDevice*, CodeBuffer& out, BVFlowline* macro, int depth) {
    WriteCodeSpan(out, GetCode(depth, macro ? macro->GetName() : std::wstring()), kKindInput, depth);
}

// --- Output ----------------------------------------------------------------------------------------

BVOutputCmd::BVOutputCmd() {
    m_value.SetText(L"0", L"@exp");
    SetDescription(ModelText(kTextOutput));
}

std::wstring BVOutputCmd::GetSummaryText(bool multiline) const {
    return m_value.GetText() + (multiline ? L"\n-> " : L" -> ") + m_selection.GetPlaceText(ChipOf(this));
}

void BVOutputCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    m_selection.Serialize(ar, m_value, L"@exp");
}

std::wstring BVOutputCmd::GetDetailsText(bool withDescription, const BVHitInfo*) const {
    if (withDescription) {
        const std::wstring d = m_description.empty() ? ModelText(kTextOutput) : m_description.str();
        return d + L":\n\n" + GetSummaryText(false);
    }
    BVFlowline* macro = GetTopFlowline();
    BVMacroScope scope(VariablesOf(macro), macro);
    return GetCode(0, {});
}

bool BVOutputCmd::GetSearchTexts(ValidatorList& list) {
    BVCommand::GetSearchTexts(list);
    ValidatorData port(this);
    port.Reset();
    m_selection.FillPortRecord(port, ChipOf(this));
    list.Add(port);
    ValidatorData value(this);
    value.Reset();
    value.grammar = m_value.GetGrammar();
    value.text = m_value.GetText();
    value.exactType = 1;
    value.checks |= kValNonEmpty;
    value.settings |= kValNonEmpty;
    list.Add(value);
    return true;
}

bool BVOutputCmd::SetSearchTexts(ValidatorList& list) {
    BVCommand::SetSearchTexts(list);
    ValidatorData record;
    if (list.GetNext(record)) m_selection.TakePortRecord(record, ChipOf(this));
    if (list.GetNext(record) && record.text != m_value.GetText())
        m_value.ParseForCommand(record.text, record.grammar, this, false);
    return true;
}

bool BVOutputCmd::Compile(BVExecContext&, BVPICDevice*, BVProject*, std::wstring& error) {
    BVPICDevice* chip = ChipOf(this);
    const std::wstring p = chip ? chip->GetPortName(m_selection.port) : std::wstring();
    if (p.empty()) {
        error = kNoSuchPort;
        return false;
    }
    const std::wstring r = L"$" + p, v = m_value.GetText();
    const DWORD m = m_selection.mask, n = ~m_selection.mask;
    std::wstring s;
    if (m_selection.singleBit)
        s = plat::Format(L"%s = ((%s) & 0x%x) | (!!(%s) * 0x%x)", r, r, n, v, m);
    else if (m_selection.masked)
        s = plat::Format(L"%s = ((%s) & 0x%x) | ((%s) & 0x%x)", r, r, n, v, m);
    else
        s = r + L" = " + v;
    if (m_assignment.ParseForCommand(s, L"@set", this, true) == 0) return true;
    error = m_assignment.GetErrorText();
    return false;
}

bool BVOutputCmd::Execute(BVExecContext& context, BVPICDevice*, BVProject*, int) {
    context.ExecuteCalculation(this, m_assignment);
    return true;
}

int BVOutputCmd::FindExpressionError(BVCommand*& icon, std::wstring& text) {
    if (const int code = ReportExpressionError(m_value, this, icon, text); code != 0) return code;
    return 0;
}

bool BVOutputCmd::CheckTarget(BVPICDevice* chip, BVCommand*& icon) {
    return CheckPortTarget(this, m_selection, chip, icon);
}

std::wstring BVOutputCmd::GetCode(int indent, const std::wstring&) const {
    if (m_customCodeOn) return m_customCode;
    return PortCode(*this, true, m_selection, m_value, ModelText(kTextOutput), GetSummaryText(false), indent);
}

void BVOutputCmd::WriteCode(BVPICDevice*, CodeBuffer& out, BVFlowline* macro, int depth) {
    WriteCodeSpan(out, GetCode(depth, macro ? macro->GetName() : std::wstring()), kKindOutput, depth);
}

bool BVInputCmd::EditProperties(BVProject* document, bool isNew, BVPoint) {
    return EditIconProperties(document, *this, 162, isNew);
}

bool BVOutputCmd::EditProperties(BVProject* document, bool isNew, BVPoint) {
    return EditIconProperties(document, *this, 163, isNew);
}
