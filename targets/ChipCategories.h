#pragma once
// The target chips offered for a project: the known chip names (the definition files of the
// chip folder), the categories that sort them into views ("QVD/categories.xml", or the
// built-in list), and the check that loads every definition.
#include <functional>
#include <string>
#include <vector>

struct ChipCategory {
    std::wstring name;
    std::wstring filter;  // "|"-separated wildcard patterns, upper case
};

// One view of the chip list: the chips matching the filter, or (others) matching none of
// its patterns.
struct ChipListView {
    std::wstring title;
    std::wstring filter;
    bool others = false;
};

// The names of the ".qvd" files of the folder, in upper case, sorted.
std::vector<std::wstring> ListKnownChips(const std::wstring& folder);

// The "category" children of the file's root (a file that cannot be read gives the built-in
// categories). Entries with an empty name or filter are kept: the views skip them.
std::vector<ChipCategory> ReadChipCategories(const std::wstring& path);
std::vector<ChipCategory> BuiltInChipCategories();

// How many of the names match the filter (others: match none of its patterns; an empty
// filter then counts every name).
int CountMatchingChips(const std::vector<std::wstring>& names, const std::wstring& filter, bool others);

// The views for the known chips, with the one that holds the chip name (-1 when none).
struct ChipListViews {
    std::vector<ChipListView> views;
    int current = -1;
};
ChipListViews BuildChipListViews(const std::vector<ChipCategory>& categories, const std::vector<std::wstring>& names,
                                 const std::wstring& chipName, const std::wstring& othersTitle);
// The chips a view lists, in the order of names.
std::vector<std::wstring> ChipsOfView(const ChipListView& view, const std::vector<std::wstring>& names);

// Loads every name (load answers 0 or the loader's error number) and reports the failures:
// "%d error(s) found.\n\n" and a line "name (0x%x)\n" for each.
std::wstring RunChipDefinitionCheck(const std::vector<std::wstring>& names,
                                    const std::function<int(const std::wstring&)>& load);
