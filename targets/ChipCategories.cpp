#include "targets/ChipCategories.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/text/Text.h"
#include "support/TextUtilities.h"
#include "support/XMLReader.h"
#include "support/XMLTag.h"

namespace {

constexpr std::uint32_t kBuiltInCategories = 33489;

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = plat::ToUpperChar(c);
    return text;
}

std::vector<ChipCategory> CategoriesOf(const XMLTag* root) {
    std::vector<ChipCategory> list;
    if (!root) return list;
    for (const XMLTag* tag = root->firstChild; tag; tag = tag->nextSibling) {
        if (!tag->NameIs(L"category")) continue;
        list.push_back({tag->GetAttribute(L"name", L""), Upper(tag->GetAttribute(L"filter", L""))});
    }
    return list;
}

// The document element of a loaded tree (the reader may hand back a holder of it).
const XMLTag* RootOf(const XMLTag* loaded) {
    if (!loaded) return nullptr;
    if (loaded->FindChild(L"category")) return loaded;
    for (const XMLTag* tag = loaded->firstChild; tag; tag = tag->nextSibling)
        if (tag->FindChild(L"category")) return tag;
    return loaded;
}

}  // namespace

std::vector<std::wstring> ListKnownChips(const std::wstring& folder) {
    std::vector<std::wstring> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(plat::ToUtf8(folder), ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string ext = entry.path().extension().string();
        if (ext.size() != 4 || !plat::EqualsNoCase(plat::FromUtf8(ext), L".qvd")) continue;
        names.push_back(Upper(plat::FromUtf8(entry.path().stem().string())));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<ChipCategory> BuiltInChipCategories() {
    XMLReader reader;
    XMLTagPtr tree(reader.LoadResource(kBuiltInCategories, L"TEXT"));
    return CategoriesOf(RootOf(tree.Get()));
}

std::vector<ChipCategory> ReadChipCategories(const std::wstring& path) {
    XMLReader reader;
    XMLTagPtr tree(reader.LoadFile(path));
    if (!tree) return BuiltInChipCategories();
    return CategoriesOf(RootOf(tree.Get()));
}

int CountMatchingChips(const std::vector<std::wstring>& names, const std::wstring& filter, bool others) {
    int count = 0;
    for (const std::wstring& name : names) {
        const bool matches = !filter.empty() && MatchWildcardList(filter, Upper(name));
        if (matches != others) ++count;
    }
    return count;
}

ChipListViews BuildChipListViews(const std::vector<ChipCategory>& categories, const std::vector<std::wstring>& names,
                                 const std::wstring& chipName, const std::wstring& othersTitle) {
    ChipListViews result;
    const std::wstring chip = Upper(chipName);
    std::wstring allFilters;
    for (const ChipCategory& category : categories) {
        const std::wstring filter = Upper(category.filter);
        if (category.name.empty() || filter.empty()) continue;
        if (CountMatchingChips(names, filter, false) > 0) {
            if (result.current < 0 && MatchWildcardList(filter, chip))
                result.current = static_cast<int>(result.views.size());
            result.views.push_back({category.name, filter, false});
        }
        if (!allFilters.empty()) allFilters += L'|';
        allFilters += filter;
    }
    if (CountMatchingChips(names, allFilters, true) > 0) {
        if (result.current < 0) result.current = static_cast<int>(result.views.size());
        result.views.push_back({othersTitle, allFilters, true});
    }
    return result;
}

std::vector<std::wstring> ChipsOfView(const ChipListView& view, const std::vector<std::wstring>& names) {
    std::vector<std::wstring> list;
    for (const std::wstring& name : names) {
        const bool matches = !view.filter.empty() && MatchWildcardList(view.filter, Upper(name));
        if (matches != view.others) list.push_back(name);
    }
    return list;
}

std::wstring RunChipDefinitionCheck(const std::vector<std::wstring>& names,
                                    const std::function<int(const std::wstring&)>& load) {
    std::wstring lines;
    int count = 0;
    for (const std::wstring& name : names) {
        const int error = load(name);
        if (error == 0) continue;
        wchar_t number[32];
        std::swprintf(number, 32, L" (0x%x)\n", static_cast<unsigned>(error));
        lines += name + number;
        ++count;
    }
    return std::to_wstring(count) + L" error(s) found.\n\n" + lines;
}
