#include "model/CommandRefList.h"

int CommandRefList::Find(const BVCommandRef& ref) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (m_entries[static_cast<size_t>(i)].ref == ref) return i;
    }
    return -1;
}

int CommandRefList::Set(const BVCommandRef& ref, const std::wstring& text) {
    const int at = Find(ref);
    if (at >= 0) {
        m_entries[static_cast<size_t>(at)].text = text;
        return at;
    }
    m_entries.push_back({ref, text});
    return GetCount() - 1;
}

int CommandRefList::SetForCommand(const BVCommand* icon, const std::wstring& text) {
    BVCommandRef ref;
    ref.Set(icon);
    return Set(ref, text);
}

void CommandRefList::RemoveAt(int i) {
    if (InRange(i)) m_entries.erase(m_entries.begin() + i);
}

int CommandRefList::Remove(const BVCommandRef& ref) {
    const int at = Find(ref);
    RemoveAt(at);
    return at;
}
