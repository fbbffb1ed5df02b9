#pragma once
// A growable list of icon references with a text each: the errors of the last check,
// build or simulation compile, find results, and the explorer's marker lists.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/BVCommandRef.h"

class BVCommand;

class CommandRefList {
public:
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    BVCommandRef GetRef(int i) const { return InRange(i) ? m_entries[static_cast<size_t>(i)].ref : BVCommandRef(); }
    std::wstring GetText(int i) const { return InRange(i) ? m_entries[static_cast<size_t>(i)].text : std::wstring(); }
    int Find(const BVCommandRef& ref) const;
    // Replaces the text of the reference's entry, or appends one; the entry's index.
    int Set(const BVCommandRef& ref, const std::wstring& text);
    int SetForCommand(const BVCommand* icon, const std::wstring& text);
    void RemoveAt(int i);
    int Remove(const BVCommandRef& ref);
    void Clear() {
        m_entries.clear();
        m_index.clear();
    }

private:
    struct Entry {
        BVCommandRef ref;
        std::wstring text;
    };
    bool InRange(int i) const { return i >= 0 && i < GetCount(); }
    static std::uint64_t KeyOf(const BVCommandRef& ref) {
        return (static_cast<std::uint64_t>(ref.macroId) << 32) | ref.iconId;
    }
    std::vector<Entry> m_entries;
    std::unordered_map<std::uint64_t, int> m_index;  // each entry's reference to its index
};
