#pragma once
// A running frame of the stack machine: the code it runs, the position of the next
// instruction, the value stack and the temporary slots the code's results go into.
#include <cstdint>
#include <vector>

#include "engine/KTE_Code.h"
#include "engine/KTE_Var.h"
#include "engine/KTE_VarRef.h"

class BVCommand;

// Plain references to variables owned elsewhere. Popping only lowers the depth, so the
// array is reused and pushes allocate nothing once it has grown.
class KTE_ValueStack {
public:
    KTE_ValueStack() { m_entries.reserve(8); }

    std::uint32_t GetDepth() const { return m_depth; }
    void Push(const KTE_VarRef& ref) {
        if (m_depth < m_entries.size())
            m_entries[m_depth] = ref;
        else
            m_entries.push_back(ref);
        ++m_depth;
    }
    // The caller checks that the stack is not empty.
    const KTE_VarRef& Pop() { return m_entries[--m_depth]; }
    // The entry `depth` places below the top (0 = top), or null.
    const KTE_VarRef* Peek(std::uint32_t depth) const {
        return depth < m_depth ? &m_entries[m_depth - 1 - depth] : nullptr;
    }
    void Clear() { m_depth = 0; }
    // Puts ref in place of the entry `depth` places below the top (nothing when there is none).
    void Replace(std::uint32_t depth, const KTE_VarRef& ref) {
        if (depth < m_depth) m_entries[m_depth - 1 - depth] = ref;
    }

private:
    std::uint32_t m_depth = 0;
    std::vector<KTE_VarRef> m_entries;
};

class KTE_Frame {
public:
    KTE_Frame() = default;
    KTE_Frame(const KTE_Frame&) = delete;
    KTE_Frame& operator=(const KTE_Frame&) = delete;

    // Binds owner, code and flags: index 0, running, empty stack, one empty slot per local.
    void Init(BVCommand* owner, KTE_Code* code, std::uint32_t flags);
    // As Init, but the slots' storage is kept from earlier runs, so that a frame run again
    // and again allocates nothing once it has grown.
    void Rebind(BVCommand* owner, KTE_Code* code, std::uint32_t flags);
    // No owner, code or flags, running, no slots, empty stack.
    void Reset();
    // Clamped to the code's size.
    void SetIndex(std::uint32_t i) {
        std::uint32_t size = m_code ? m_code->GetSize() : 0;
        m_index = i < size ? i : size;
    }
    void Step(KTE_Core& core) {
        if (m_state == KTE_STATE_FINISHED) m_index = 0;  // a finished frame starts over
        if (m_index == 0) m_stack.Clear();
        if (!m_code) {
            m_state = KTE_STATE_IDLE;
            return;
        }
        std::uint32_t size = m_code->GetSize();
        if (m_index < size) {
            std::uint32_t at = m_index++;
            std::int32_t result = m_code->At(at)->Execute(at, core);
            m_state = (result == KTE_STATE_RUNNING && m_index == size) ? KTE_STATE_FINISHED : result;
        } else {
            m_state = m_index == size ? KTE_STATE_FINISHED : KTE_STATE_IDLE;
        }
    }
    // Makes this frame the suspended form of `frame`: owner, code, index, state and stack
    // are copied and the flags set. The slots move over with the stack, since its entries
    // may refer to them; `frame` is left with fresh empty slots and an empty stack.
    // Copying a frame onto itself only sets the flags.
    void CopyFrom(KTE_Frame& frame, std::uint32_t flags);

    BVCommand* GetOwner() const { return m_owner; }
    KTE_Code* GetCode() const { return m_code; }
    std::uint32_t GetIndex() const { return m_index; }
    std::int32_t GetState() const { return m_state; }
    void SetState(std::int32_t state) { m_state = state; }
    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    KTE_ValueStack& GetStack() { return m_stack; }
    const KTE_ValueStack& GetStack() const { return m_stack; }
    std::uint32_t GetSlotCount() const { return m_slotCount; }
    // Slot i, or null when i is not below the slot count.
    KTE_Var* GetSlot(std::uint32_t i) { return i < m_slotCount ? &m_slots[i] : nullptr; }

private:
    void MakeSlots();

    BVCommand* m_owner = nullptr;
    KTE_Code* m_code = nullptr;
    std::uint32_t m_index = 0;
    std::vector<KTE_Var> m_slots;  // the first m_slotCount are the frame's; the rest are kept for reuse
    std::uint32_t m_slotCount = 0;
    KTE_ValueStack m_stack;
    std::uint32_t m_flags = 0;
    std::int32_t m_state = KTE_STATE_RUNNING;
};
