#include "document/ProgramGenerator.h"

#include <optional>

#include "model/CNames.h"
#include "model/CodeBuffer.h"
#include "model/CommandRefList.h"
#include "targets/BVPICDevice.h"

ProgramGenerator::ProgramGenerator() = default;
ProgramGenerator::~ProgramGenerator() = default;

KTE_RuleSet& ProgramGenerator::GetCodeRules(const BVPICDevice* chip) {
    m_codeRules.SetRuleFileName(chip ? std::optional<std::wstring>(chip->GetCodeReformerFile()) : std::nullopt);
    if (!m_codeRules.SizeNameProvider()) m_codeRules.SetSizeNameProvider(&GetCStringSizeName);
    return m_codeRules;
}

CodeBuffer& ProgramGenerator::GetCodeBuffer() {
    if (!m_codeBuffer) m_codeBuffer = std::make_unique<CodeBuffer>();
    return *m_codeBuffer;
}

bool ProgramGenerator::ListCodeErrors(CommandRefList& errors) {
    errors.Clear();
    CodeBuffer& code = GetCodeBuffer();
    if (code.GetErrorCount() == 0) return false;
    for (int i = 0; i < code.GetErrorCount(); ++i) {
        const CodeError error = code.GetError(i);
        const CodeSpan span = code.FindSpanAt(error.line);
        std::wstring text = error.message;
        if (!error.detail.empty()) text += L" : " + error.detail;
        if (span.command.IsSet()) errors.Set(span.command, text);
    }
    return true;
}

void ProgramGenerator::StampTime(int slot, DWORD now) {
    if (slot >= 0 && slot < kStampSlots) m_stamps[static_cast<size_t>(slot)] = now;
}

DWORD ProgramGenerator::GetTimeStamp(int slot) const {
    return slot >= 0 && slot < kStampSlots ? m_stamps[static_cast<size_t>(slot)] : 0;
}

int ProgramGenerator::CompareTimeStamps(int a, int b) const {
    if (static_cast<unsigned>(a) >= kStampSlots || static_cast<unsigned>(b) >= kStampSlots) return 0;
    const DWORD x = m_stamps[static_cast<size_t>(a)], y = m_stamps[static_cast<size_t>(b)];
    return x < y ? -1 : x > y ? 1 : 0;
}
