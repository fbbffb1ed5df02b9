#include "support/ProfileNamedSets.h"

#include "platform/text/Text.h"
#include "support/AppProfile.h"

namespace {

constexpr const wchar_t* kList = L"cat";
constexpr const wchar_t* kCurrent = L"current";

std::wstring SetEntry(std::wstring_view name) {
    return L"set_" + std::wstring(name);
}

// The names of a list text; empty entries do not count.
std::vector<std::wstring> SplitList(std::wstring_view list) {
    std::vector<std::wstring> names;
    for (std::wstring& name : plat::Split(list, L','))
        if (!name.empty()) names.push_back(std::move(name));
    return names;
}

}  // namespace

ProfileNamedSets::ProfileNamedSets(std::wstring section) : m_section(std::move(section)) {}

std::vector<std::wstring> ProfileNamedSets::ReadList() const {
    return SplitList(AppProfile::GetString(m_section, kList));
}

void ProfileNamedSets::WriteList(const std::vector<std::wstring>& names) const {
    AppProfile::WriteString(m_section, std::wstring_view(kList), std::wstring_view(plat::Join(names, L",")));
}

std::wstring ProfileNamedSets::ReadSet(std::wstring_view name) const {
    return AppProfile::GetString(m_section, SetEntry(name));
}

std::wstring ProfileNamedSets::GetSet(std::wstring_view name) const {
    if (name.empty()) return {};
    std::wstring text;
    for (const std::wstring& entry : ReadList())
        if (plat::EqualsNoCase(entry, name)) text = ReadSet(entry);
    return text;
}

bool ProfileNamedSets::SaveSet(std::wstring_view name, std::wstring_view text) {
    if (name.empty()) return false;
    if (name.find(L',') != std::wstring_view::npos) return false;
    std::vector<std::wstring> names = ReadList();
    bool listed = false;
    for (const std::wstring& entry : names) listed = listed || plat::EqualsNoCase(entry, name);
    if (!listed) {
        names.emplace_back(name);
        WriteList(names);
    }
    AppProfile::WriteString(m_section, std::wstring_view(SetEntry(name)), text);
    SetCurrent(name);
    return true;
}

void ProfileNamedSets::DeleteSet(std::wstring_view name) {
    if (name.empty()) return;
    std::vector<std::wstring> kept;
    std::vector<std::wstring> dropped;
    for (std::wstring& entry : ReadList()) {
        if (plat::EqualsNoCase(entry, name))
            dropped.push_back(std::move(entry));
        else
            kept.push_back(std::move(entry));
    }
    WriteList(kept);
    for (const std::wstring& entry : dropped) AppProfile::DeleteEntry(m_section, SetEntry(entry));
}

void ProfileNamedSets::SetCurrent(std::wstring_view name) {
    AppProfile::WriteString(m_section, std::wstring_view(kCurrent), name);
}

std::wstring ProfileNamedSets::GetCurrentSetLabel(std::wstring_view label, std::wstring_view settingsText) const {
    const std::wstring current = AppProfile::GetString(m_section, kCurrent);
    std::wstring result(label);
    for (const std::wstring& entry : ReadList()) {
        if (entry != current) continue;
        const std::wstring text = ReadSet(entry);
        if (!text.empty() && text == settingsText) result = entry;
    }
    return result;
}

void ProfileNamedSets::FillComboBox(NamedSetsComboBox& combo, std::wstring_view fixedLabels,
                                    std::wstring_view shownText, std::wstring_view settingsText, bool reset) const {
    if (reset) combo.ResetContent();
    for (const std::wstring& label : SplitList(fixedLabels)) combo.SetItemData(combo.AddString(label), 0);

    std::wstring display(shownText);
    const std::wstring list = AppProfile::GetString(m_section, kList);
    const std::wstring current = AppProfile::GetString(m_section, kCurrent);
    std::vector<std::wstring> kept;
    for (const std::wstring& entry : SplitList(list)) {
        const std::wstring text = ReadSet(entry);
        if (text.empty()) continue;
        if (entry == current && text == settingsText) display = entry;
        combo.SetItemData(combo.AddString(entry), 1);
        kept.push_back(entry);
    }
    // Names whose sets have disappeared leave the list.
    if (!plat::EqualsNoCase(plat::Join(kept, L","), list)) WriteList(kept);
    combo.SetWindowText(display);
}
