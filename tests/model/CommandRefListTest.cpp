// The icon reference lists (find results, error lists, markers): one entry per reference, in
// the order first set, found again after entries before it are removed.
#include <gtest/gtest.h>

#include "model/CommandRefList.h"

namespace {

BVCommandRef Ref(std::uint32_t macro, std::uint32_t icon) {
    BVCommandRef ref;
    ref.macroId = macro;
    ref.iconId = icon;
    return ref;
}

}  // namespace

TEST(CommandRefList, SettingAReferenceAgainReplacesItsTextAndRemovalKeepsTheOthersFound) {
    CommandRefList list;
    for (std::uint32_t i = 1; i <= 5; ++i) EXPECT_EQ(list.Set(Ref(1, i), L"t" + std::to_wstring(i)), int(i) - 1);
    // Same icon id in another macro is another entry.
    EXPECT_EQ(list.Set(Ref(2, 3), L"other"), 5);
    EXPECT_EQ(list.Set(Ref(1, 3), L"again"), 2);
    EXPECT_EQ(list.GetCount(), 6);
    EXPECT_EQ(list.GetText(2), L"again");

    list.RemoveAt(1);
    EXPECT_EQ(list.Find(Ref(1, 2)), -1);
    EXPECT_EQ(list.Find(Ref(1, 3)), 1);
    EXPECT_EQ(list.Find(Ref(2, 3)), 4);
    EXPECT_EQ(list.Remove(Ref(1, 1)), 0);
    EXPECT_EQ(list.Find(Ref(1, 5)), 2);
    EXPECT_EQ(list.GetRef(2), Ref(1, 5));
    EXPECT_EQ(list.Remove(Ref(9, 9)), -1);
    // A removed reference set again goes to the end.
    EXPECT_EQ(list.Set(Ref(1, 2), L"back"), 4);
    EXPECT_EQ(list.GetText(list.Find(Ref(1, 2))), L"back");

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Find(Ref(1, 3)), -1);
    EXPECT_EQ(list.Set(Ref(1, 3), L"new"), 0);
}
