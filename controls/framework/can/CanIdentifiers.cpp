#include "controls/framework/can/CanIdentifiers.h"

#include "controls/framework/can/CanEntry.h"

namespace can {

std::vector<int> AcceptedIdentifiers(int filter, int mask) {
    std::vector<int> ids;
    for (int id = 0; id <= kMaxStandardId; ++id)
        if (Passes(id, filter, mask)) ids.push_back(id);
    return ids;
}

std::vector<std::wstring> FilterList(int filter, int mask, bool enabled, bool hex) {
    if (!enabled) return {L"Filter disabled"};
    std::vector<std::wstring> items;
    for (int id : AcceptedIdentifiers(filter, mask)) items.push_back(ShowNumber(id, hex));
    return items;
}

}  // namespace can
