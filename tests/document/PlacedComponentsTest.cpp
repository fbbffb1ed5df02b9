// The placed components' list: look-ups by index and instance name, the free instance
// numbers of a class, and the selection leaving with its component.
#include <gtest/gtest.h>

#include <stdexcept>

#include "components/host/BVComponent.h"
#include "document/PlacedComponents.h"

namespace {

BVComponent* PlaceNumbered(PlacedComponents& list, LONG instance) {
    auto c = std::make_unique<BVComponent>();
    c->SetInstanceNumber(instance);
    BVComponent* placed = c.get();
    list.Add(std::move(c));
    return placed;
}

}  // namespace

TEST(PlacedComponents, LookUpsByIndexAndNameAndTheLowestFreeInstanceNumber) {
    PlacedComponents list;
    EXPECT_EQ(list.NextInstanceNumber(GUID{}), 0);
    BVComponent* zero = PlaceNumbered(list, 0);
    BVComponent* two = PlaceNumbered(list, 2);
    list.Add(nullptr);  // ignored
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.NextInstanceNumber(GUID{}), 1);  // the gap first
    EXPECT_EQ(list.Get(1), two);
    EXPECT_EQ(list.Get(2), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_THROW(list.At(2), std::out_of_range);
    EXPECT_EQ(list.Find(two->FormatName(1)), two);
    EXPECT_EQ(list.Find(L"nothing(7)"), nullptr);
    EXPECT_TRUE(list.Contains(zero));
    EXPECT_FALSE(list.Contains(nullptr));
    PlaceNumbered(list, 1);
    EXPECT_EQ(list.NextInstanceNumber(GUID{}), 3);
}

TEST(PlacedComponents, TheSelectionLeavesWithItsComponentOnly) {
    PlacedComponents list;
    BVComponent* first = PlaceNumbered(list, 0);
    BVComponent* second = PlaceNumbered(list, 1);
    list.Select(second);
    EXPECT_EQ(list.Take(first).get(), first);
    EXPECT_EQ(list.GetSelection(), second);
    BVComponent stranger;
    EXPECT_EQ(list.Take(&stranger), nullptr);  // not one of the list's: nothing leaves
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Take(second).get(), second);
    EXPECT_EQ(list.GetSelection(), nullptr);

    BVComponent* third = PlaceNumbered(list, 2);
    list.Select(third);
    PlacedComponents::List all = list.TakeAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].get(), third);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.GetSelection(), nullptr);

    // A selection the list does not hold is no placed selection.
    BVComponent outside;
    list.Select(&outside);
    EXPECT_EQ(list.GetPlacedSelection(), nullptr);
    BVComponent* fourth = PlaceNumbered(list, 3);
    list.Select(fourth);
    EXPECT_EQ(list.GetPlacedSelection(), fourth);
}
