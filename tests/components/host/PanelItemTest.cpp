// The panel item base: unique names, hit and area tests, sizing, property edits and
// duplicates of every copyable item class.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "components/host/CPanelBevel.h"
#include "components/host/CPanelImage.h"
#include "components/host/CPanelLine.h"
#include "components/host/CPanelShape.h"
#include "components/host/CPanelText.h"

using paneltest::PanelTest;
using paneltest::TestOwner;

namespace {

// Exercises the behaviour shared by panel items: registering unique names, testing points and
// areas, sizing and moving, and passing grid edits on to the item. Edits enter through an entry's
// SetValueFromUser and are read back both from the item and from the entry, since the two must
// stay in step. The name registry is reached through static calls and so is shared by all items of
// a test; the fixture empties it before and after each one. The last test copies derived items
// through their own copy constructors and compares each copy with its source.
class PanelItemTest : public PanelTest {};

TEST_F(PanelItemTest, MakeUniqueNameTakesTheFirstFreeCounter) {
    // The search starts at 0 and takes the first gap, not the highest number plus one: with S1 and
    // S2 used, the answer is S0. With S0 to S9 used, the counter simply grows to two digits.
    struct Case {
        std::vector<std::wstring> used;
        std::wstring expected;
    };
    const Case cases[] = {
        {{}, L"S0"},
        {{L"S0", L"S1"}, L"S2"},
        {{L"S1", L"S2"}, L"S0"},
        {{L"s0", L"S 0"}, L"S0"},  // exact, case-sensitive comparison
        {{L"S0", L"S1", L"S2", L"S3", L"S4", L"S5", L"S6", L"S7", L"S8", L"S9"}, L"S10"},
    };
    for (const Case& c : cases) {
        // Names registered here belong to no item, so no destructor frees them. Without clearing,
        // S1 from the second case would still be taken when the third registers it, and the
        // assertion below would stop the test.
        CPanelItem::ClearNames();
        for (const auto& name : c.used) ASSERT_TRUE(CPanelItem::RegisterName(name));
        EXPECT_EQ(CPanelItem::MakeUniqueName(L"S"), c.expected);
    }
}

TEST_F(PanelItemTest, NamesAreUniqueAndCaseSensitive) {
    CPanelItem a(nullptr, POINT{0, 0}, 10, 10), b(nullptr, POINT{0, 0}, 10, 10);
    a.SetName(L"Lamp");
    b.SetName(L"lamp");
    EXPECT_EQ(a.GetName(), L"Lamp");
    EXPECT_EQ(b.GetName(), L"lamp");

    // A taken name is refused: the name and its entry stay as they were.
    EXPECT_EQ(b.SetName(L"Lamp"), L"lamp");
    EXPECT_EQ(b.GetName(), L"lamp");
    EXPECT_EQ(b.FindProperty(kPropName)->GetText(), L"lamp");

    // Renaming frees the old name; deleting an item frees its name.
    EXPECT_EQ(a.SetName(L"Lamp2"), L"Lamp");
    EXPECT_FALSE(CPanelItem::IsNameUsed(L"Lamp"));
    {
        // The inner block ends the item's life, so that its destructor releases the name before
        // the check that follows.
        CPanelItem c(nullptr, POINT{0, 0}, 10, 10);
        c.SetName(L"Gone");
        EXPECT_TRUE(CPanelItem::IsNameUsed(L"Gone"));
    }
    EXPECT_FALSE(CPanelItem::IsNameUsed(L"Gone"));
}

TEST_F(PanelItemTest, HitTestHasAFivePixelMargin) {
    CPanelItem item(nullptr, POINT{10, 10}, 10, 10);
    struct Case {
        POINT p;
        bool hit;
    };
    // The item covers (10,10)-(20,20), and the margin widens that to (5,5)-(25,25). Left and top
    // edges belong to the area, right and bottom edges do not: 5 and 24 hit, 4 and 25 miss.
    const Case cases[] = {{{5, 5}, true},   {{24, 24}, true},  {{4, 10}, false}, {{25, 10}, false},
                          {{15, 4}, false}, {{15, 25}, false}, {{15, 15}, true}};
    for (const Case& c : cases) EXPECT_EQ(item.HitTest(c.p), c.hit) << c.p.x << "," << c.p.y;
}

TEST_F(PanelItemTest, IntersectsRectTellsInsidePartlyAndApart) {
    CPanelItem item(nullptr, POINT{10, 10}, 10, 10);
    struct Case {
        RECT r;
        int expected;
    };
    // The result is 1 when the item lies wholly within the given rectangle, 2 when only part of it
    // does and 0 when they share no area. The third rectangle starts at x = 15 and so takes in
    // only the right half of the item, which spans 10 to 20.
    const Case cases[] = {
        {{10, 10, 20, 20}, 1},  // equal
        {{0, 0, 100, 100}, 1},  // around it
        {{15, 0, 30, 30}, 2},   // covers half of it
        {{20, 10, 30, 20}, 0},  // touches its right edge from outside
        {{30, 30, 40, 40}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(item.IntersectsRect(c.r), c.expected) << c.r.left << "," << c.r.top;
}

TEST_F(PanelItemTest, SizeChangesOnlyWhileSizable) {
    CPanelItem item(nullptr, POINT{3, 4}, 10, 20);
    item.SetSizable(false);
    EXPECT_FALSE(item.FindProperty(kPropWidth)->IsEnabled());
    // The returned size is the one in force, and the refused call leaves the rectangle at 3 + 10 =
    // 13 and 4 + 20 = 24 for its right and bottom edges.
    EXPECT_EQ(item.SetSize(SIZE{50, 60}), (SIZE{10, 20}));
    EXPECT_EQ(item.GetRect(), (RECT{3, 4, 13, 24}));
    item.SetSizable(true);
    item.SetSize(SIZE{50, 60});
    EXPECT_EQ(item.GetRect(), (RECT{3, 4, 53, 64}));
    EXPECT_EQ(item.FindProperty(kPropWidth)->GetInteger(), 50);
    EXPECT_EQ(item.FindProperty(kPropHeight)->GetInteger(), 60);
    // Moving keeps the size and shows the point.
    item.SetPosition(POINT{100, 50});
    EXPECT_EQ(item.GetRect(), (RECT{100, 50, 150, 110}));
    EXPECT_EQ(item.FindProperty(kPropX)->GetInteger(), 100);
}

TEST_F(PanelItemTest, EditingAnEntryChangesTheItemAndRepaintsWhenModified) {
    TestOwner owner;
    CPanelItem item(&owner, POINT{0, 0}, 40, 30);
    CPanelProperty* width = item.FindProperty(kPropWidth);

    // The same value: nothing changes, no modified flag, no repaint.
    EXPECT_TRUE(width->SetValueFromUser(LONG{40}));
    // SetValueFromUser answers true for an equal value too, so its result does not tell whether
    // the item changed; the modified flag does.
    EXPECT_FALSE(item.IsModified());
    EXPECT_EQ(owner.repaints, 0);

    EXPECT_TRUE(width->SetValueFromUser(LONG{70}));
    EXPECT_EQ(item.GetSize(), (SIZE{70, 30}));
    EXPECT_TRUE(item.IsModified());
    EXPECT_EQ(owner.repaints, 1);

    // Unchanged again, but the item is modified already: the owner is repainted.
    EXPECT_TRUE(width->SetValueFromUser(LONG{70}));
    EXPECT_EQ(owner.repaints, 2);

    item.FindProperty(kPropY)->SetValueFromUser(LONG{12});
    EXPECT_EQ(item.GetPosition(), (POINT{0, 12}));
    item.FindProperty(kPropText)->SetValueFromUser(std::wstring(L"caption"));
    EXPECT_EQ(item.GetText(), L"caption");

    // A taken name typed into the grid shows the item's name again.
    CPanelItem other(nullptr, POINT{0, 0}, 1, 1);
    other.SetName(L"Taken");
    item.SetName(L"Mine");
    item.FindProperty(kPropName)->SetValueFromUser(std::wstring(L"Taken"));
    EXPECT_EQ(item.GetName(), L"Mine");
    // The entry is checked besides the item because the typed text went into the entry first;
    // after a refusal it must be set back, or the grid would show a name the item does not have.
    EXPECT_EQ(item.FindProperty(kPropName)->GetText(), L"Mine");

    // An integer outside the spin range is kept inside it.
    width->SetValueFromUser(LONG{-5});
    // The edit is not refused but raised to the lower limit: the width goes from 70 to 0, not to
    // -5.
    EXPECT_EQ(item.GetSize().cx, 0);

    // Ids of other classes are not the base's.
    EXPECT_FALSE(item.OnPropertyChanged(526));
}

TEST_F(PanelItemTest, BaseEntriesComeInTheirOrder) {
    CPanelItem item(nullptr, POINT{0, 0}, 10, 10);
    const auto& list = item.GetProperties();
    // An assertion that ends the test, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetData(), DWORD{kPropItemGroup});
    EXPECT_EQ(list[1]->GetData(), DWORD{kPropNameGroup});
    std::vector<DWORD> members;
    for (int i = 0; i < list[0]->GetSubItemsCount(); ++i) members.push_back(list[0]->GetSubItem(i)->GetData());
    EXPECT_EQ(members, (std::vector<DWORD>{kPropText, kPropSizeGroup, kPropPositionGroup}));
    const CPanelProperty* size = list[0]->GetSubItem(1);
    EXPECT_TRUE(size->IsValueList());
    EXPECT_EQ(size->GetSubItem(0)->GetData(), DWORD{kPropHeight});  // height before width
    EXPECT_EQ(size->GetSubItem(0)->GetName(), L"Height");
    EXPECT_EQ(size->GetSubItem(0)->GetDescription(), L"The height of the item in pixels.");
}

// Every copyable class: a new id, a new name from its stem, 25 pixels right and down.
TEST_F(PanelItemTest, DuplicatesHaveNewIdsNamesAndLie25PixelsAway) {
    // Declared before the cases so that it outlives the items built with its address.
    TestOwner owner;
    // Without a window a text item is not measured, so the size comparison below does not depend
    // on font metrics.
    owner.window = false;
    struct Case {
        std::unique_ptr<CPanelItem> source;
        // Copying needs the concrete class, as a copy made through the base type would lose the
        // derived part. Each function casts to the class of the source beside it; a mismatched
        // pair would be undefined behaviour.
        std::function<std::unique_ptr<CPanelItem>(const CPanelItem&)> copy;
        std::wstring stem;
    };
    // Filled by push_back because the owning pointer makes a case movable but not copyable, and an
    // initializer list would have to copy.
    std::vector<Case> cases;
    cases.push_back(
        {std::make_unique<CPanelShape>(&owner, POINT{40, 60}, 30, 20),
         [](const CPanelItem& s) { return std::make_unique<CPanelShape>(static_cast<const CPanelShape&>(s)); },
         L"Shape"});
    cases.push_back(
        {std::make_unique<CPanelBevel>(&owner, POINT{40, 60}, 30, 20),
         [](const CPanelItem& s) { return std::make_unique<CPanelBevel>(static_cast<const CPanelBevel&>(s)); },
         L"Bevel"});
    cases.push_back(
        {std::make_unique<CPanelText>(&owner, POINT{40, 60}),
         [](const CPanelItem& s) { return std::make_unique<CPanelText>(static_cast<const CPanelText&>(s)); }, L"Text"});
    cases.push_back(
        {std::make_unique<CPanelImage>(&owner, POINT{40, 60}, 30, 20),
         [](const CPanelItem& s) { return std::make_unique<CPanelImage>(static_cast<const CPanelImage&>(s)); },
         L"Image"});
    cases.push_back(
        {std::make_unique<CPanelLine>(&owner),
         [](const CPanelItem& s) { return std::make_unique<CPanelLine>(static_cast<const CPanelLine&>(s)); }, L"Line"});
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.source->GetRuntimeClass()->m_lpszClassName));
        c.source->SetModified(true);
        std::unique_ptr<CPanelItem> copy = c.copy(*c.source);
        EXPECT_NE(copy->GetIdText(), c.source->GetIdText());
        EXPECT_FALSE(copy->IsSameItem(*c.source));
        // Every class has its own stem and a single source, made before this loop, so each source
        // holds counter 0 and its copy gets 1.
        EXPECT_EQ(c.source->GetName(), c.stem + L"0");
        EXPECT_EQ(copy->GetName(), c.stem + L"1");
        // For the items placed at (40,60) the copy lies at (65,85). The line is given no point and
        // starts from its default position, so the offset is checked relative to the source.
        const POINT from = c.source->GetPosition(), to = copy->GetPosition();
        EXPECT_EQ(to.x, from.x + 25);
        EXPECT_EQ(to.y, from.y + 25);
        EXPECT_EQ(copy->GetSize(), c.source->GetSize());
        EXPECT_TRUE(copy->IsModified());
        EXPECT_FALSE(copy->IsHidden());
        EXPECT_EQ(copy->GetIdText().size(), 36u);
    }
}

}  // namespace
