#pragma once
// Compiled code of the stack machine: the instruction base and a code block.
#include <cstdint>
#include <memory>
#include <vector>

class KTE_Core;
class KTE_FlatCode;

// Frame states that Execute returns (and that a frame takes on).
constexpr std::int32_t KTE_STATE_IDLE = 0;
constexpr std::int32_t KTE_STATE_RUNNING = 1;   // continue
constexpr std::int32_t KTE_STATE_FINISHED = 2;  // for a frame; for Execute: the next command was chosen
constexpr std::int32_t KTE_STATE_MACRO_CALL = 3;

class KTE_Instr {
public:
    virtual ~KTE_Instr() = default;
    // Performs the instruction on the core's current frame; index is the instruction's own
    // position in its code block (the frame's index already points past it).
    virtual std::int32_t Execute(std::uint32_t index, KTE_Core& core) = 0;
    // A new copy with the same operands; null for an instruction that cannot be copied.
    virtual std::unique_ptr<KTE_Instr> Clone() const = 0;
};

class KTE_Code {
public:
    KTE_Code();
    KTE_Code(const KTE_Code& other);
    KTE_Code& operator=(const KTE_Code& other);
    ~KTE_Code() = default;

    // Takes ownership; returns the instruction's position (a null instruction is not added).
    std::uint32_t Append(std::unique_ptr<KTE_Instr> instr);
    // Appends clones of other's instructions, after a Pop when `separate` is set and this
    // block is not empty; the local count rises to other's when that is larger.
    void AppendCopy(const KTE_Code& other, bool separate);
    void Clear();

    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_instrs.size()); }
    KTE_Instr* At(std::uint32_t i) const { return m_instrs[i].get(); }
    std::uint32_t GetLocalCount() const { return m_localCount; }
    void SetLocalCount(std::uint32_t n) {
        m_localCount = n;
        DropFlat();
    }

    // The flat execution form lowered from these instructions (engine/KTE_Flat.h); null
    // until the first run, and again after every change to the block.
    const std::shared_ptr<KTE_FlatCode>& GetFlat() const { return m_flat; }
    void SetFlat(std::shared_ptr<KTE_FlatCode> flat) const { m_flat = std::move(flat); }
    // Set once lowering has failed for a reason that lies in the instructions themselves.
    bool IsFlatRefused() const { return m_flatRefused; }
    void SetFlatRefused() const { m_flatRefused = true; }
    // A number that no other block and no earlier state of this one had: it changes with every
    // change to the block, so what was made from the block can tell that it still holds.
    std::uint64_t GetVersion() const { return m_version; }

private:
    void DropFlat() {
        m_flat.reset();
        m_flatRefused = false;
        m_version = ++s_versions;
    }

    static inline std::uint64_t s_versions = 0;  // code blocks belong to one thread
    std::uint64_t m_version = ++s_versions;

    std::vector<std::unique_ptr<KTE_Instr>> m_instrs;
    std::uint32_t m_localCount = 0;  // temporary slots a frame running this code needs
    mutable std::shared_ptr<KTE_FlatCode> m_flat;
    mutable bool m_flatRefused = false;
};
