// Run-time commands of the panel command icon on named panel items.
#include "components/host/CPanelCreatorPane.h"

#include <cwctype>

CPanelItem* CPanelCreatorPane::FindItemByName(const std::wstring& name) const {
    auto lower = [](std::wstring s) {
        for (wchar_t& c : s)
            c = static_cast<wchar_t>(std::towlower(c));
        return s;
    };
    const std::wstring wanted = lower(name);
    for (const auto& item : m_items)
        if (lower(item->GetName()) == wanted)
            return item.get();
    return nullptr;
}

void CPanelCreatorPane::ExecuteObjectCommand(BVCommand*, const std::wstring&, int, bool, int, const std::wstring*) {}
