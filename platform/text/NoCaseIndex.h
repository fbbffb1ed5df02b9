#pragma once
// Positions of names compared without case (as EqualsNoCase compares them), in one flat
// table of hash and position pairs: no copy of a name, no node per entry. The names stay
// with the caller, which gives the name at a position when a look-up must compare one.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text/Text.h"

namespace plat {

class NoCaseIndex {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // Equal for names that EqualsNoCase finds equal.
    static std::uint32_t Hash(std::wstring_view name) {
        std::uint32_t h = 2166136261u;
        for (const wchar_t c : name) {
            h ^= static_cast<std::uint32_t>(ToLowerChar(c));
            h *= 16777619u;
        }
        return h;
    }

    size_t Size() const { return m_count; }
    void Clear() {
        m_slots.clear();
        m_count = 0;
    }

    // The position of the name, or kNone; nameAt(position) gives the caller's name there.
    template <typename NameAt>
    size_t Find(std::wstring_view name, const NameAt& nameAt) const {
        return FindHashed(name, Hash(name), nameAt);
    }
    template <typename NameAt>
    size_t FindHashed(std::wstring_view name, std::uint32_t hash, const NameAt& nameAt) const {
        return FindIf(hash, [&](size_t position) { return EqualsNoCase(nameAt(position), name); });
    }
    // The first position of that hash that matches(position) accepts, or kNone: for callers
    // whose hash covers more than the name.
    template <typename Matches>
    size_t FindIf(std::uint32_t hash, const Matches& matches) const {
        if (m_slots.empty()) return kNone;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = m_slots[i];
            if (s.position == 0) return kNone;
            if (s.hash == hash && matches(s.position - 1)) return s.position - 1;
        }
    }

    // Room for count names in all, made at once.
    void Reserve(size_t count) {
        size_t size = m_slots.empty() ? 16 : m_slots.size();
        while (count * 2 > size) size *= 2;
        if (size != m_slots.size()) Rehash(size);
    }

    // Adds a name known to be absent at a position.
    void Insert(std::uint32_t hash, size_t position) {
        if ((m_count + 1) * 2 > m_slots.size()) Grow();
        Place(hash, static_cast<std::uint32_t>(position + 1));
        ++m_count;
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = 0;  // one past the caller's position; 0: free
    };
    void Place(std::uint32_t hash, std::uint32_t position) {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i].position != 0) i = (i + 1) & mask;
        m_slots[i] = Slot{hash, position};
    }
    void Grow() { Rehash(m_slots.empty() ? 16 : m_slots.size() * 2); }
    void Rehash(size_t size) {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(size, Slot{});
        for (const Slot& s : old)
            if (s.position != 0) Place(s.hash, s.position);
    }

    std::vector<Slot> m_slots;  // a power of two in size, at most half full
    size_t m_count = 0;
};

}  // namespace plat
