#include "document/ProgramGenerator.h"

#include <optional>

#include "model/CNames.h"
#include "model/CodeBuffer.h"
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
