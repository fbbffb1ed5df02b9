/*
 * Keeps menu entries in the order they were added, and that order becomes the item order.
 * Intersect narrows one menu to what another also offers, and AppendTo turns the flags that are
 * left into active or grayed items.
 */
#include "explorer/MacroTreeMenu.h"

MacroTreeMenu::Entry MacroTreeMenu::GetEntry(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    return m_entries[static_cast<size_t>(index)];
}

void MacroTreeMenu::Intersect(const MacroTreeMenu& other, int low, int high) {
    std::vector<Entry> kept;
    for (const Entry& entry : m_entries) {
        if (!((entry.id >= low && entry.id < high) || (entry.flags & kAlwaysMerge))) continue;
        const Entry* match = nullptr;
        for (const Entry& o : other.m_entries)
            if (o.id == entry.id) {
                match = &o;
                break;
            }
        if (!match) continue;
        Entry result = entry;
        const std::uint32_t theirs = match->flags;
        // Enabled survives only if both entries are enabled and both apply to several nodes. Flags
        // 7 and 3 give 3, but 2 and 3 give 0: that entry stays listed and comes out grayed.
        const bool enabled =
            (entry.flags & kEnabled) && (theirs & kMulti) && (theirs & kEnabled) && (entry.flags & kMulti);
        // Flag 8 is not cleared, so the entry passes the id test of a later merge too.
        result.flags &= ~(kEnabled | kMulti | kWhileRunning);
        if (enabled) result.flags |= kEnabled;
        if ((entry.flags & kMulti) && (theirs & kMulti)) result.flags |= kMulti;
        if ((entry.flags & kWhileRunning) && (theirs & kWhileRunning)) result.flags |= kWhileRunning;
        kept.push_back(result);
    }
    m_entries = std::move(kept);
}

void MacroTreeMenu::AppendTo(Target& target, bool simulationRunning) const {
    for (const Entry& entry : m_entries) {
        const bool grayed = !(entry.flags & kEnabled) || (!(entry.flags & kWhileRunning) && simulationRunning);
        target.AppendItem(entry.id, entry.text, grayed);
    }
}
