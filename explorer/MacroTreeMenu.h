#pragma once
// The entries of an explorer context menu. Flags: 1 the command applies to several selected
// nodes, 2 enabled, 4 allowed while the simulation runs, 8 kept in a merge whatever its id.
#include <cstdint>
#include <string>
#include <vector>

class MacroTreeMenu {
public:
    enum Flags : std::uint32_t { kMulti = 1, kEnabled = 2, kWhileRunning = 4, kAlwaysMerge = 8 };
    struct Entry {
        std::wstring text;
        std::uint32_t flags = 0;
        int id = 0;
    };
    // Something that takes menu items (the window's popup menu).
    class Target {
    public:
        virtual ~Target() = default;
        virtual void AppendItem(int id, const std::wstring& text, bool grayed) = 0;
    };

    void AddItem(const std::wstring& text, int id, std::uint32_t flags) { m_entries.push_back({text, flags, id}); }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Out of range: an empty entry.
    Entry GetEntry(int index) const;
    void Clear() { m_entries.clear(); }

    // Keeps the entries with an id in [low, high) or flag 8 that the other menu also has, with
    // the flags both allow.
    void Intersect(const MacroTreeMenu& other, int low, int high);
    // One item per entry, grayed when not enabled, or while running when not allowed then.
    void AppendTo(Target& target, bool simulationRunning) const;

private:
    std::vector<Entry> m_entries;
};
