// The working chip as the programmer hand-shake sees it: a real chip's configuration
// through the target, a chip that fixes its configuration, and a chip replaced mid-way.
#include <gtest/gtest.h>

#include "targets/ChipConfigTarget.h"
#include "targets/ChipFixture.h"

namespace {

TEST(ChipConfigTargetTest, TheTargetReadsAndWritesTheWorkingChipOfTheMoment) {
    chiptest::ChipFixture first, second;
    second.Set("Device", "ChipName", "OTHER");
    second.Set("Device", "ConfigOverride", "1");
    BVPICDevice a, b;
    ASSERT_EQ(first.Load(a), 0);
    ASSERT_EQ(second.Load(b, "OTHER"), 0);
    BVPICDevice* working = &a;
    std::vector<std::wstring> selected;
    BVPICConfigTarget target([&] { return working; },
                             [&](const std::wstring& name) {
                                 selected.push_back(name);
                                 working = &b;
                             });
    EXPECT_EQ(target.GetChipName(), a.GetChipName());
    std::array<std::int32_t, 18> values;
    std::array<std::wstring, 18> names;
    for (int i = 0; i < 18; ++i) {
        values[static_cast<size_t>(i)] = 0x100 + i;
        names[static_cast<size_t>(i)] = L"W" + std::to_wstring(i);
    }
    target.SetConfigWords(values, names);
    target.SetConfigOptions({L"one", L"two"});
    EXPECT_EQ(target.GetConfigValue(5), 0x105);
    EXPECT_EQ(a.GetConfigName(16), L"W16");
    std::vector<std::wstring> options;
    a.GetConfigOptions(options);
    EXPECT_EQ(options, (std::vector<std::wstring>{L"one", L"two"}));

    // After the choice of another chip the values go to that one; it fixes its own.
    target.SelectChip(L"OTHER");
    EXPECT_EQ(selected, std::vector<std::wstring>{L"OTHER"});
    EXPECT_EQ(target.GetChipName(), L"OTHER");
    const std::int32_t kept = b.GetConfigValue(0);
    target.SetConfigWords(values, names);
    EXPECT_EQ(b.GetConfigValue(0), kept);

    // Without a chip nothing is read or written.
    working = nullptr;
    EXPECT_EQ(target.GetChipName(), L"");
    EXPECT_EQ(target.GetConfigValue(0), -1);
    target.SetConfigOptions({L"x"});
}

}  // namespace
