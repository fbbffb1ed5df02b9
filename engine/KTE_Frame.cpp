/*
 * Binds a frame to a code block and hands its contents over to another frame on suspension. Stack
 * entries may refer to slots, so whenever a frame's slots are rebuilt or moved, its stack is
 * cleared or moved too.
 */
#include "engine/KTE_Frame.h"

void KTE_Frame::MakeSlots() {
    std::uint32_t n = m_code ? m_code->GetLocalCount() : 0;
    // Clearing first makes resize build each slot anew; resize alone would keep old values.
    m_slots.clear();
    m_slots.resize(n);
    m_slotCount = n;
}

void KTE_Frame::Rebind(BVCommand* owner, KTE_Code* code, std::uint32_t flags) {
    m_owner = owner;
    m_code = code;
    m_flags = flags;
    m_index = 0;
    m_state = KTE_STATE_RUNNING;
    m_stack.Clear();
    const std::uint32_t n = code ? code->GetLocalCount() : 0;
    // With 5 stored slots and n = 3, slots 0 to 2 are reset; 3 and 4 stay stale behind m_slotCount
    // until a larger block resets them.
    const std::uint32_t kept = n < m_slots.size() ? n : static_cast<std::uint32_t>(m_slots.size());
    for (std::uint32_t i = 0; i < kept; ++i) m_slots[i].Init(0, 0);  // as a fresh slot
    if (n > m_slots.size()) m_slots.resize(n);
    m_slotCount = n;
}

void KTE_Frame::Init(BVCommand* owner, KTE_Code* code, std::uint32_t flags) {
    m_owner = owner;
    m_code = code;
    m_flags = flags;
    m_index = 0;
    m_state = KTE_STATE_RUNNING;
    m_stack.Clear();
    MakeSlots();
}

void KTE_Frame::Reset() {
    m_owner = nullptr;
    m_code = nullptr;
    m_index = 0;
    m_flags = 0;
    m_state = KTE_STATE_RUNNING;
    m_slots.clear();
    m_slotCount = 0;
    m_stack.Clear();
}

void KTE_Frame::CopyFrom(KTE_Frame& frame, std::uint32_t flags) {
    m_flags = flags;
    // Going on would wipe the frame's own slots and stack below.
    if (&frame == this) return;
    m_owner = frame.m_owner;
    m_code = frame.m_code;
    m_index = frame.m_index;
    m_state = frame.m_state;
    m_stack = frame.m_stack;
    // A moved vector keeps its elements where they are, so references stay valid.
    m_slots = std::move(frame.m_slots);
    m_slotCount = frame.m_slotCount;
    frame.MakeSlots();
    frame.m_stack.Clear();  // its entries now belong to this frame
}
