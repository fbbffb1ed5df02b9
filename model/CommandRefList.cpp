#include "model/CommandRefList.h"

int CommandRefList::Find(const BVCommandRef& ref) const {
    const auto it = m_index.find(KeyOf(ref));
    return it == m_index.end() ? -1 : it->second;
}

int CommandRefList::Set(const BVCommandRef& ref, const std::wstring& text) {
    const int at = Find(ref);
    if (at >= 0) {
        m_entries[static_cast<size_t>(at)].text = text;
        return at;
    }
    m_entries.push_back({ref, text});
    m_index.emplace(KeyOf(ref), GetCount() - 1);
    return GetCount() - 1;
}

int CommandRefList::SetForCommand(const BVCommand* icon, const std::wstring& text) {
    BVCommandRef ref;
    ref.Set(icon);
    return Set(ref, text);
}

void CommandRefList::RemoveAt(int i) {
    if (!InRange(i)) return;
    m_index.erase(KeyOf(m_entries[static_cast<size_t>(i)].ref));
    m_entries.erase(m_entries.begin() + i);
    for (size_t k = static_cast<size_t>(i); k < m_entries.size(); ++k)
        m_index[KeyOf(m_entries[k].ref)] = static_cast<int>(k);
}

int CommandRefList::Remove(const BVCommandRef& ref) {
    const int at = Find(ref);
    RemoveAt(at);
    return at;
}
