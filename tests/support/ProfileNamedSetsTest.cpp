// Named settings sets in a real user profile (a fresh settings folder per test).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/TestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/ProfileNamedSets.h"

using namespace plat;

namespace {

constexpr const wchar_t* kSection = L"iCompilerSaves";

// Records what the sets put into the combo box.
class RecordingCombo : public NamedSetsComboBox {
public:
    void ResetContent() override { items.clear(); }
    int AddString(const std::wstring& text) override {
        items.emplace_back(text, DWORD_PTR{99});
        return static_cast<int>(items.size() - 1);
    }
    void SetItemData(int index, DWORD_PTR data) override { items.at(static_cast<size_t>(index)).second = data; }
    void SetWindowText(const std::wstring& text) override { shown = text; }

    std::vector<std::pair<std::wstring, DWORD_PTR>> items;
    std::wstring shown;
};

class NamedSets : public ::testing::Test {
protected:
    static std::wstring Value(const wchar_t* entry) { return AppProfile::GetString(kSection, entry, L"<none>"); }

    qvtest::TempDir m_dir;
    qvtest::ScopedEnv m_settings{"QV_SETTINGS_DIR", m_dir.path().string()};
};

TEST_F(NamedSets, SaveAndGetIgnoreCaseAndKeepTheFirstSpelling) {
    ProfileNamedSets sets(kSection);
    EXPECT_TRUE(sets.SaveSet(L"Fast", L"-O2"));
    EXPECT_TRUE(sets.SaveSet(L"FAST", L"-O3"));
    EXPECT_EQ(Value(L"cat"), L"Fast");
    EXPECT_EQ(Value(L"current"), L"FAST");
    // One value: the registry keeps the first spelling of its name.
    EXPECT_EQ(Value(L"set_Fast"), L"-O3");
    RegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, AppProfile::SectionKey(kSection)), ERROR_SUCCESS);
    std::wstring name;
    std::vector<std::wstring> names;
    for (DWORD i = 0; key.EnumValue(i, name) == ERROR_SUCCESS; ++i) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"cat", L"set_Fast", L"current"}));

    EXPECT_EQ(sets.GetSet(L"fast"), L"-O3");
    EXPECT_EQ(sets.GetSet(L""), L"");
    EXPECT_EQ(sets.GetSet(L"Slow"), L"");
    // A second object on the section sees the changes at once.
    EXPECT_EQ(ProfileNamedSets(kSection).GetSet(L"Fast"), L"-O3");
}

TEST_F(NamedSets, EmptyNamesAndNamesWithCommasAreNotSaved) {
    ProfileNamedSets sets(kSection);
    EXPECT_FALSE(sets.SaveSet(L"", L"-O1"));
    EXPECT_FALSE(sets.SaveSet(L"a,b", L"-O1"));
    EXPECT_EQ(Value(L"cat"), L"<none>");
    EXPECT_EQ(Value(L"current"), L"<none>");
    EXPECT_EQ(Value(L"set_a,b"), L"<none>");
    EXPECT_EQ(sets.GetSet(L"a"), L"");
}

TEST_F(NamedSets, DeleteDropsEveryMatchingEntryAndKeepsTheOrder) {
    ProfileNamedSets sets(kSection);
    sets.SaveSet(L"one", L"1");
    sets.SaveSet(L"Two", L"2");
    sets.SaveSet(L"three", L"3");
    sets.DeleteSet(L"TWO");
    EXPECT_EQ(Value(L"cat"), L"one,three");
    EXPECT_EQ(Value(L"set_Two"), L"<none>");
    EXPECT_EQ(Value(L"set_one"), L"1");
    EXPECT_EQ(Value(L"set_three"), L"3");

    sets.DeleteSet(L"");
    EXPECT_EQ(Value(L"cat"), L"one,three");
}

TEST_F(NamedSets, CurrentSetLabel) {
    ProfileNamedSets sets(kSection);
    sets.SaveSet(L"debug", L"-g -O0");
    sets.SaveSet(L"release", L"-O2");
    sets.SetCurrent(L"debug");
    const struct {
        const wchar_t* current;
        const wchar_t* settings;
        const wchar_t* label;
    } cases[] = {
        {L"debug", L"-g -O0", L"debug"},       {L"debug", L"-g -O1", L"<current>"},  // differs by one character
        {L"DEBUG", L"-g -O0", L"<current>"},  // the current name compares exactly
        {L"missing", L"-g -O0", L"<current>"}, {L"", L"", L"<current>"},
    };
    for (const auto& c : cases) {
        sets.SetCurrent(c.current);
        EXPECT_EQ(sets.GetCurrentSetLabel(L"<current>", c.settings), c.label) << ToUtf8(c.current);
    }
    // A listed set whose text is empty never counts.
    sets.SaveSet(L"empty", L"");
    EXPECT_EQ(sets.GetCurrentSetLabel(L"<current>", L""), L"<current>");
}

TEST_F(NamedSets, FillComboBoxListsSetsAndDropsThoseWithoutText) {
    ProfileNamedSets sets(kSection);
    sets.SaveSet(L"first", L"-O1");
    sets.SaveSet(L"second", L"-O2");
    AppProfile::DeleteEntry(kSection, L"set_second");
    sets.SetCurrent(L"first");

    RecordingCombo combo;
    combo.items.emplace_back(L"stale", 5);
    sets.FillComboBox(combo, L"<default>", L"<current>", L"-O1", true);
    const std::vector<std::pair<std::wstring, DWORD_PTR>> expected = {{L"<default>", 0}, {L"first", 1}};
    EXPECT_EQ(combo.items, expected);
    EXPECT_EQ(combo.shown, L"first");
    EXPECT_EQ(Value(L"cat"), L"first");

    // Without reset the items are added to what is there; other settings show the text given.
    sets.FillComboBox(combo, L"<default>,<factory>", L"<current>", L"-O3", false);
    ASSERT_EQ(combo.items.size(), 5u);
    EXPECT_EQ(combo.items[3], (std::pair<std::wstring, DWORD_PTR>{L"<factory>", 0}));
    EXPECT_EQ(combo.shown, L"<current>");
}

TEST_F(NamedSets, FillComboBoxRewritesTheListOnlyWhenItChanged) {
    AppProfile::WriteString(kSection, L"cat", L"One,two");
    AppProfile::WriteString(kSection, L"set_one", L"x");
    AppProfile::WriteString(kSection, L"set_two", L"y");
    RecordingCombo combo;
    ProfileNamedSets(kSection).FillComboBox(combo, L"", L"", L"", true);
    EXPECT_EQ(combo.items.size(), 2u);
    EXPECT_EQ(Value(L"cat"), L"One,two");

    AppProfile::WriteString(kSection, L"cat", L"one,,two,");
    ProfileNamedSets(kSection).FillComboBox(combo, L"", L"", L"", true);
    EXPECT_EQ(Value(L"cat"), L"one,two");
}

TEST_F(NamedSets, ProfileWritesOfNullDeleteValuesAndSections) {
    AppProfile::WriteString(kSection, L"cat", L"a");
    AppProfile::WriteInt(kSection, L"count", -3);
    EXPECT_EQ(AppProfile::GetInt(kSection, L"count", 0), -3);
    EXPECT_EQ(AppProfile::GetInt(kSection, L"cat", 7), 7);  // a string is no number
    EXPECT_TRUE(AppProfile::WriteString(kSection, L"cat", static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(Value(L"cat"), L"<none>");
    EXPECT_TRUE(AppProfile::WriteString(kSection, static_cast<const wchar_t*>(nullptr), nullptr));
    RegKey key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, AppProfile::SectionKey(kSection)), ERROR_FILE_NOT_FOUND);
}

}  // namespace
