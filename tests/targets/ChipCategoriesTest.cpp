// The chip list's categories: the built-in list and the categories file, the views they give
// for the known chips with the "others" view, the known chips of a folder, and the check of
// every definition (a listed chip whose file is missing among them).
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"
#include "targets/ChipCategories.h"

namespace {

std::vector<std::wstring> Titles(const ChipListViews& v) {
    std::vector<std::wstring> t;
    for (const auto& view : v.views) t.push_back(view.title);
    return t;
}

TEST(ChipCategoriesTest, TheBuiltInCategoriesGiveTheirViewsAndAnOthersView) {
    const auto builtIn = BuiltInChipCategories();
    ASSERT_EQ(builtIn.size(), 3u);
    EXPECT_EQ(builtIn[0].name, L"10/12");
    EXPECT_EQ(builtIn[0].filter, L"10*|12*|RF12*");

    const std::vector<std::wstring> chips = {L"12F675", L"16F877A", L"18F4520", L"ATMEGA32"};
    const struct {
        const wchar_t* chip;
        int current;
    } cases[] = {{L"16F877A", 1}, {L"ATMEGA32", 3}, {L"12f675", 0}, {L"", 3}};
    for (const auto& c : cases) {
        const ChipListViews v = BuildChipListViews(builtIn, chips, c.chip, L"Other");
        EXPECT_EQ(Titles(v), (std::vector<std::wstring>{L"10/12", L"16", L"18", L"Other"}));
        EXPECT_EQ(v.current, c.current) << plat::ToUtf8(c.chip);
        EXPECT_EQ(ChipsOfView(v.views[3], chips), std::vector<std::wstring>{L"ATMEGA32"});
        EXPECT_EQ(ChipsOfView(v.views[1], chips), std::vector<std::wstring>{L"16F877A"});
    }
}

TEST(ChipCategoriesTest, TheCategoriesFileDecidesTheViews) {
    qvtest::TempDir dir;
    const std::vector<std::wstring> chips = {L"ATMEGA16", L"ATMEGA328P", L"ATTINY85", L"XMEGA1"};
    const struct {
        const char* xml;
        std::vector<std::wstring> titles;
        std::vector<size_t> sizes;
    } cases[] = {
        // Two categories and the rest; "Category" matches without case; other elements ignored.
        {"<list><Category name='Mega' filter='atmega*'/><note/><category name='Tiny' filter='ATTINY*'/></list>",
         {L"Mega", L"Tiny", L"Other"},
         {2, 1, 1}},
        // No category matches: one view with every chip.
        {"<list><category name='PIC' filter='16*'/></list>", {L"Other"}, {4}},
        // A category without a name or filter adds nothing, not even to the others' filter;
        // one that matches nothing keeps the others view to the chips of no category.
        {"<list><category name='' filter='ATMEGA*'/><category name='Tiny' filter=''/>"
         "<category name='Mega' filter='ATMEGA*'/><category name='None' filter='Z*'/></list>",
         {L"Mega", L"Other"},
         {2, 2}},
    };
    for (const auto& c : cases) {
        qvtest::WriteAll(dir / "categories.xml", std::string(c.xml));
        const auto categories = ReadChipCategories(plat::FromUtf8((dir / "categories.xml").string()));
        const ChipListViews v = BuildChipListViews(categories, chips, L"ATTINY85", L"Other");
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(Titles(v), c.titles);
        for (size_t i = 0; i < v.views.size() && i < c.sizes.size(); ++i)
            EXPECT_EQ(ChipsOfView(v.views[i], chips).size(), c.sizes[i]) << i;
    }
    // A missing file, or one without any element: the built-in list.
    EXPECT_EQ(ReadChipCategories(plat::FromUtf8((dir / "none.xml").string())).size(), 3u);
    qvtest::WriteAll(dir / "bad.xml", std::string("no markup at all"));
    EXPECT_EQ(ReadChipCategories(plat::FromUtf8((dir / "bad.xml").string())).size(), 3u);
    // No categories at all: every chip is an other.
    EXPECT_EQ(CountMatchingChips(chips, L"", true), 4);
}

TEST(ChipCategoriesTest, KnownChipsAreTheDefinitionFilesAndTheCheckReportsTheFailures) {
    qvtest::TempDir dir;
    qvtest::WriteAll(dir / "attiny85.qvd", std::string("[Device]\n"));
    qvtest::WriteAll(dir / "B.QVD", std::string("[Device]\n"));
    qvtest::WriteAll(dir / "notes.txt", std::string("x"));
    const std::wstring folder = plat::FromUtf8(dir.path().string());
    EXPECT_EQ(ListKnownChips(folder), (std::vector<std::wstring>{L"ATTINY85", L"B"}));

    // The shipped chips load; a listed chip without a file and a broken file are reported.
    const std::wstring shipped = plat::FromUtf8((qvtest::SourceDir() / "resources" / "QVD").string());
    std::vector<std::wstring> names = ListKnownChips(shipped);
    ASSERT_GE(names.size(), 7u);
    names.push_back(L"GONE");
    std::vector<std::wstring> tried;
    const std::wstring report = RunChipDefinitionCheck(names, [&](const std::wstring& name) {
        tried.push_back(name);
        BVPICDevice chip;
        return chip.LoadFromFolder(shipped, name);
    });
    EXPECT_EQ(tried, names);
    BVPICDevice gone;
    wchar_t line[64];
    std::swprintf(line, 64, L"GONE (0x%x)\n", static_cast<unsigned>(gone.LoadFromFolder(shipped, L"GONE")));
    EXPECT_EQ(report, std::wstring(L"1 error(s) found.\n\n") + line);
    EXPECT_EQ(RunChipDefinitionCheck({}, {}), L"0 error(s) found.\n\n");
}

}  // namespace
