// The macro's id map against a standard map doing the same: ids in order, scattered and
// near the top of the range, entered, replaced, erased and looked up.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "model/IconIdMap.h"

namespace {

BVCommand* FakeIcon(std::uint32_t n) {
    return reinterpret_cast<BVCommand*>(static_cast<std::uintptr_t>(n) * 16 + 8);
}

}  // namespace

TEST(IconIdMap, AgreesWithAStandardMapThroughEntersErasesAndLookups) {
    struct Case {
        const char* name;
        std::uint32_t first;
        std::uint32_t spread;  // 1: ids one after another
        bool reserve;
    };
    const Case cases[] = {
        {"in order", 1, 1, false},
        {"in order, reserved", 1, 1, true},
        {"scattered", 1, 7919, false},
        {"at the top of the range", 0xFFFFF000u, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IconIdMap map;
        std::unordered_map<std::uint32_t, BVCommand*> expected;
        std::vector<std::uint32_t> ids;
        for (std::uint32_t i = 0; i < 3000; ++i) {
            const std::uint32_t id = c.first + i * c.spread;
            if (id != 0) ids.push_back(id);
        }
        if (c.reserve) map.Reserve(ids.size());
        std::mt19937 random(7);
        for (int step = 0; step < 20000; ++step) {
            const std::uint32_t id = ids[random() % ids.size()];
            switch (random() % 4) {
                case 0:
                case 1:
                    map.Set(id, FakeIcon(static_cast<std::uint32_t>(step)));
                    expected[id] = FakeIcon(static_cast<std::uint32_t>(step));
                    break;
                case 2:
                    map.Erase(id);
                    expected.erase(id);
                    break;
                default: {
                    const auto found = expected.find(id);
                    ASSERT_EQ(map.Find(id), found == expected.end() ? nullptr : found->second) << "step " << step;
                }
            }
            ASSERT_EQ(map.Size(), expected.size()) << "step " << step;
        }
        for (std::uint32_t id : ids) {
            const auto found = expected.find(id);
            ASSERT_EQ(map.Find(id), found == expected.end() ? nullptr : found->second);
        }
        // Emptied entry by entry, nothing is found any more; given back, it fills again.
        for (std::uint32_t id : ids) map.Erase(id);
        EXPECT_EQ(map.Size(), 0u);
        for (std::uint32_t id : ids) ASSERT_EQ(map.Find(id), nullptr);
        map.Set(ids[0], FakeIcon(1));
        map.Release();
        EXPECT_EQ(map.Size(), 0u);
        EXPECT_EQ(map.Find(ids[0]), nullptr);
        map.Set(ids[0], FakeIcon(2));
        EXPECT_EQ(map.Find(ids[0]), FakeIcon(2));
    }
    // Id 0 (never an icon's) is never entered.
    IconIdMap map;
    map.Set(0, FakeIcon(3));
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.Find(0), nullptr);
}
