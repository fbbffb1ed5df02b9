#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "model/NibbleMap.h"
#include "platform/types.h"

namespace {

using IdMap = NibbleMap<DWORD, int>;

// Counts the nodes below (and including) node.
int CountNodes(const IdMap::Node* node) {
    if (!node) return 0;
    int count = 1;
    for (const IdMap::Node* child : node->children) count += CountNodes(child);
    return count;
}

// Checks the map against a reference map: every value, the count, and the walk order.
void ExpectSame(const IdMap& map, const std::map<DWORD, int>& reference) {
    ASSERT_EQ(map.GetCount(), static_cast<int>(reference.size()));
    for (const auto& [key, value] : reference) {
        int found = 0;
        ASSERT_TRUE(map.Lookup(key, found)) << key;
        ASSERT_EQ(found, value) << key;
    }
    if (reference.empty()) {
        EXPECT_EQ(map.GetRoot(), nullptr);
    } else {
        const IdMap::Node* first = map.FirstLeaf(map.GetRoot(), 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(*first->value, reference.begin()->second);
    }
}

TEST(NibbleMap, AgreesWithStdMapOnARandomSequence) {
    std::mt19937 random(20240613);
    // Keys from a small pool collide often; others spread over all 32 bits.
    std::uniform_int_distribution<DWORD> anyKey;
    std::uniform_int_distribution<DWORD> smallKey(0, 300);
    std::uniform_int_distribution<int> action(0, 9);
    IdMap map;
    std::map<DWORD, int> reference;
    for (int step = 0; step < 20000; ++step) {
        const DWORD key = (step % 3 == 0) ? anyKey(random) : smallKey(random) * 0x01010101u;
        const int value = static_cast<int>(random());
        switch (action(random)) {
            case 0:
            case 1:
            case 2:
            case 3:
                EXPECT_TRUE(map.SetAt(key, value));
                reference[key] = value;
                break;
            case 4:
            case 5:
                EXPECT_EQ(map.SetIfAbsent(key, value), reference.emplace(key, value).second);
                break;
            case 6:
            case 7:
            case 8:
                EXPECT_EQ(map.RemoveKey(key), reference.erase(key) == 1);
                break;
            default: {
                int found = -1;
                const auto it = reference.find(key);
                EXPECT_EQ(map.Lookup(key, found), it != reference.end());
                if (it != reference.end()) {
                    EXPECT_EQ(found, it->second);
                }
                EXPECT_EQ(map.LookupPtr(key) != nullptr, it != reference.end());
            }
        }
        if (step % 1000 == 0) ExpectSame(map, reference);
    }
    ExpectSame(map, reference);

    // Copies mirror the trie; removing everything frees every node.
    IdMap copy(map);
    ExpectSame(copy, reference);
    IdMap assigned(false);
    assigned.SetAt(7, 7);
    assigned = map;
    EXPECT_FALSE(assigned.IsMostSignificantFirst());
    EXPECT_EQ(assigned.GetCount(), map.GetCount());
    for (const auto& [key, value] : reference) {
        ASSERT_NE(assigned.LookupPtr(key), nullptr) << key;
        EXPECT_EQ(*assigned.LookupPtr(key), value);
    }
    IdMap back;  // and from the other order back again
    back.SetAt(7, -7);
    back.CopyFrom(assigned);
    std::map<DWORD, int> merged = reference;
    merged.emplace(7, -7);
    ExpectSame(back, merged);
    for (const auto& [key, value] : reference) EXPECT_TRUE(map.RemoveKey(key));
    ExpectSame(map, {});
    ExpectSame(copy, reference);
}

TEST(NibbleMap, EmptyMap) {
    IdMap map;
    int value = 5;
    EXPECT_FALSE(map.Lookup(1, value));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(map.LookupPtr(1), nullptr);
    EXPECT_FALSE(map.RemoveKey(1));
    EXPECT_EQ(map.FirstLeaf(map.GetRoot(), 0), nullptr);
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.GetRoot(), nullptr);  // lookups and removals never create nodes
}

TEST(NibbleMap, PathsPartAtTheFirstLevelAndRemovalFreesWhatItLeavesEmpty) {
    IdMap map;
    map.SetAt(1, 10);
    EXPECT_EQ(CountNodes(map.GetRoot()), 9);  // the root and one node per nibble
    map.SetAt(1u << 28, 20);
    EXPECT_EQ(map.GetRoot()->childMask, (1u << 0) | (1u << 1));
    EXPECT_EQ(CountNodes(map.GetRoot()), 17);

    EXPECT_TRUE(map.RemoveKey(1u << 28));
    EXPECT_EQ(map.GetRoot()->childMask, 1u << 0);
    EXPECT_EQ(CountNodes(map.GetRoot()), 9);
    EXPECT_EQ(*map.LookupPtr(1), 10);

    EXPECT_TRUE(map.RemoveKey(1));
    EXPECT_EQ(map.GetRoot(), nullptr);
    EXPECT_EQ(map.GetCount(), 0);
    map.SetAt(3, 30);
    ASSERT_NE(map.GetRoot(), nullptr);
    EXPECT_EQ(map.GetCount(), 1);

    // Least significant nibble first parts the same keys at the first level the other way.
    IdMap low(false);
    low.SetAt(0x12, 1);
    low.SetAt(0x22, 2);
    EXPECT_EQ(low.GetRoot()->childMask, 1u << 2);
    EXPECT_EQ(CountNodes(low.GetRoot()), 16);
}

TEST(NibbleMap, ReplacingAndFirstLeaf) {
    IdMap map;
    EXPECT_TRUE(map.SetAt(32, 1));
    EXPECT_TRUE(map.SetAt(17, 2));
    EXPECT_TRUE(map.SetAt(32, 3));
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(*map.LookupPtr(32), 3);
    EXPECT_FALSE(map.SetIfAbsent(32, 4));
    EXPECT_EQ(*map.LookupPtr(32), 3);
    EXPECT_TRUE(map.SetIfAbsent(5, 5));
    EXPECT_EQ(map.GetCount(), 3);

    map.RemoveKey(5);
    EXPECT_EQ(*map.FirstLeaf(map.GetRoot(), 0)->value, 2);  // 17 before 32
    // From an inner node the walk starts at that node's level.
    const IdMap::Node* node = map.GetRoot();
    for (int level = 0; level < 6; ++level) node = node->children[0];
    EXPECT_EQ(node->childMask, (1u << 1) | (1u << 2));  // 0x11 and 0x20 part here
    EXPECT_EQ(*map.FirstLeaf(node->children[2], 7)->value, 3);
}

TEST(NibbleMap, CopyFromMergesAndSelfAssignmentKeepsEverything) {
    IdMap a;
    a.SetAt(1, 1);
    a.SetAt(2, 2);
    IdMap b;
    b.SetAt(2, 20);
    b.SetAt(0xFFFFFFFF, 30);
    EXPECT_TRUE(a.CopyFrom(b));
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_EQ(*a.LookupPtr(1), 1);
    EXPECT_EQ(*a.LookupPtr(2), 20);
    EXPECT_EQ(*a.LookupPtr(0xFFFFFFFF), 30);

    EXPECT_TRUE(a.CopyFrom(a));
    EXPECT_EQ(a.GetCount(), 3);
    IdMap& same = a;
    a = same;
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_EQ(*a.LookupPtr(2), 20);

    IdMap empty;
    EXPECT_TRUE(a.CopyFrom(empty));
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_TRUE(empty.CopyFrom(IdMap()));
    EXPECT_EQ(empty.GetRoot(), nullptr);
}

// The skin engine's shape: a 12-byte name key and maps held as values.
struct IconName {
    std::array<char, 12> text{};
};

IconName Name(const char* s) {
    IconName name;
    for (size_t i = 0; s[i] && i < name.text.size(); ++i) name.text[i] = s[i];
    return name;
}

TEST(NibbleMap, StructKeysAndNestedMaps) {
    using Inner = NibbleMap<IconName, std::string>;
    static_assert(Inner::kLevels == 24);
    NibbleMap<IconName, Inner> outer;
    Inner calc;
    calc.SetAt(Name("fill"), "red");
    calc.SetAt(Name("line"), "black");
    outer.SetAt(Name("calc"), calc);
    calc.SetAt(Name("fill"), "blue");  // the stored map is a copy
    outer.SetAt(Name("decision"), Inner());

    Inner found;
    ASSERT_TRUE(outer.Lookup(Name("calc"), found));
    EXPECT_EQ(found.GetCount(), 2);
    EXPECT_EQ(*found.LookupPtr(Name("fill")), "red");
    EXPECT_EQ(outer.LookupPtr(Name("decision"))->GetCount(), 0);
    EXPECT_EQ(outer.LookupPtr(Name("calcx")), nullptr);

    Inner reversed(false);  // a map of the other nibble order finds the same names
    reversed = calc;
    EXPECT_EQ(*reversed.LookupPtr(Name("fill")), "blue");
    EXPECT_EQ(*reversed.LookupPtr(Name("line")), "black");

    NibbleMap<IconName, Inner> copy(outer);
    outer.RemoveAll();
    EXPECT_EQ(*copy.LookupPtr(Name("calc"))->LookupPtr(Name("line")), "black");
}

// An instance that decides how values are made and freed, as the pointer maps do.
class TrackingMap : public NibbleMap<DWORD, int*> {
public:
    ~TrackingMap() override { RemoveAll(); }
    int made = 0;
    int freed = 0;

protected:
    void FreeValue(int** value) override {
        ++freed;
        NibbleMap::FreeValue(value);
    }
    int** NewValue(int* const& value) override {
        ++made;
        return NibbleMap::NewValue(value);
    }
};

TEST(NibbleMap, ValuesGoThroughTheVirtualOperations) {
    int target = 42;
    {
        TrackingMap map;
        map.SetAt(1, &target);
        map.SetAt(1, &target);
        map.SetAt(2, &target);
        map.RemoveKey(2);
        EXPECT_EQ(map.made, 3);
        EXPECT_EQ(map.freed, 2);
        EXPECT_EQ(*map.LookupPtr(1), &target);
    }
    EXPECT_EQ(target, 42);  // the pointer's target is never freed
}

}  // namespace
