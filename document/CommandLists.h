#pragma once
// The explorer's command lists of the open project: list 0 the errors of the last check,
// build or simulation compile, the others find results and marker lists. They hold icon
// references only while the project is open and are emptied with it.
#include <array>

#include "model/CommandRefList.h"

class CommandLists {
public:
    static constexpr int kCount = 16;

    // Null outside 0 to kCount - 1.
    CommandRefList* Get(int index) {
        return index >= 0 && index < kCount ? &m_lists[static_cast<size_t>(index)] : nullptr;
    }
    void ClearAll() {
        for (auto& list : m_lists) list.Clear();
    }

private:
    std::array<CommandRefList, kCount> m_lists;
};
