#include "engine/KTE_Code.h"

#include "engine/KTE_Instr.h"

// Most blocks stay empty (every icon and calculation holds one before it is compiled), so
// room is made at the first instruction.
KTE_Code::KTE_Code() = default;

KTE_Code::KTE_Code(const KTE_Code& other) : KTE_Code() {
    *this = other;
}

KTE_Code& KTE_Code::operator=(const KTE_Code& other) {
    if (this == &other) return *this;
    Clear();
    for (const auto& instr : other.m_instrs) Append(instr->Clone());
    SetLocalCount(other.m_localCount);
    return *this;
}

std::uint32_t KTE_Code::Append(std::unique_ptr<KTE_Instr> instr) {
    if (!instr) return GetSize();
    DropFlat();
    if (m_instrs.capacity() == 0) m_instrs.reserve(16);
    m_instrs.push_back(std::move(instr));
    return GetSize() - 1;
}

void KTE_Code::AppendCopy(const KTE_Code& other, bool separate) {
    if (this == &other) {
        KTE_Code copy(other);
        AppendCopy(copy, separate);
        return;
    }
    if (separate && !m_instrs.empty()) Append(std::make_unique<KTE_Instr_Pop>());
    // A branch's target counts from the start of its own block: it moves with the block.
    const std::uint32_t base = GetSize();
    for (const auto& instr : other.m_instrs) {
        std::unique_ptr<KTE_Instr> copy = instr->Clone();
        if (auto* branch = dynamic_cast<KTE_Instr_BranchCond*>(copy.get()))
            branch->SetTarget(branch->GetTarget() + base);
        Append(std::move(copy));
    }
    if (other.m_localCount > m_localCount) SetLocalCount(other.m_localCount);
}

void KTE_Code::Clear() {
    DropFlat();
    m_instrs.clear();
}
