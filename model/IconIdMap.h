#pragma once
// A macro's map from icon id to icon: one flat table with open addressing (linear probing,
// kept at most three quarters full), so entering an icon allocates nothing and a macro of
// many icons grows its table a few times instead of allocating a node per icon. Ids are
// never 0, which marks a free slot; they are handed out one after another, which
// Fibonacci hashing spreads evenly over the table.
#include <cstddef>
#include <cstdint>
#include <memory>

class BVCommand;

class IconIdMap {
public:
    BVCommand* Find(std::uint32_t id) const {
        if (m_count == 0 || id == 0) return nullptr;
        for (std::size_t i = Home(id);; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.id == id) return slot.icon;
            if (slot.id == 0) return nullptr;
        }
    }

    // Enters the icon under the id, or replaces the icon entered under it.
    void Set(std::uint32_t id, BVCommand* icon) {
        if (id == 0) return;
        if ((m_count + 1) * 4 > Capacity() * 3) Rehash(Capacity() ? Capacity() * 2 : kSmallest);
        std::size_t i = Home(id);
        while (m_slots[i].id != 0 && m_slots[i].id != id) i = (i + 1) & m_mask;
        if (m_slots[i].id == 0) ++m_count;
        m_slots[i] = Slot{id, icon};
        ++m_changes;
    }

    void Erase(std::uint32_t id) {
        if (m_count == 0 || id == 0) return;
        std::size_t hole = Home(id);
        while (m_slots[hole].id != id) {
            if (m_slots[hole].id == 0) return;
            hole = (hole + 1) & m_mask;
        }
        // Later entries of the probe run move back into the hole when their home allows,
        // so that no lookup stops early at it.
        for (std::size_t next = (hole + 1) & m_mask; m_slots[next].id != 0; next = (next + 1) & m_mask) {
            const std::size_t home = Home(m_slots[next].id);
            if (((next - home) & m_mask) >= ((next - hole) & m_mask)) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot{};
        --m_count;
        ++m_changes;
    }

    std::size_t Size() const { return m_count; }
    // Grows with every entry set or erased: while it stands, each id finds the icon it found.
    std::uint64_t Changes() const { return m_changes; }

    // Room for that many entries in all without growing again.
    void Reserve(std::size_t entries) {
        std::size_t capacity = Capacity() ? Capacity() : kSmallest;
        while (entries * 4 > capacity * 3) capacity *= 2;
        if (capacity > Capacity()) Rehash(capacity);
    }

    // Empties the map and gives its table back.
    void Release() {
        m_slots.reset();
        m_mask = 0;
        m_shift = 0;
        m_count = 0;
        ++m_changes;
    }

private:
    struct Slot {
        std::uint32_t id = 0;
        BVCommand* icon = nullptr;
    };
    static constexpr std::size_t kSmallest = 16;

    std::size_t Capacity() const { return m_slots ? m_mask + 1 : 0; }
    std::size_t Home(std::uint32_t id) const {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    void Rehash(std::size_t capacity) {
        const std::size_t oldCapacity = Capacity();
        std::unique_ptr<Slot[]> old = std::move(m_slots);
        m_slots = std::make_unique<Slot[]>(capacity);
        m_mask = capacity - 1;
        int bits = 0;
        while ((std::size_t{1} << bits) < capacity) ++bits;
        m_shift = 64 - bits;
        for (std::size_t k = 0; k < oldCapacity; ++k) {
            if (old[k].id == 0) continue;
            std::size_t i = Home(old[k].id);
            while (m_slots[i].id != 0) i = (i + 1) & m_mask;
            m_slots[i] = old[k];
        }
    }

    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_mask = 0;
    int m_shift = 0;
    std::size_t m_count = 0;
    std::uint64_t m_changes = 0;
};
