// The panel pane's editing without a window: the z-order of new and re-ordered items, the
// placement points, selection, duplicating and deleting, simulation mode, the context menu's
// choice, and what clicks do, with drags played through a scripted pointer.
#include <gtest/gtest.h>

#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/CPanelCreatorPane.h"
#include "components/host/CPanelHost.h"
#include "components/host/CPanelLine.h"
#include "components/host/CPanelShape.h"
#include "components/host/CPanelText.h"
#include "components/host/PanelFixture.h"
#include "components/host/TrackerScript.h"
#include "platform/gfx/RecordingDC.h"
#include "support/TextUtilities.h"

using paneltest::ScriptLoop;

namespace {

// A pane that records what it asks of its window.
class RecordingPane : public CPanelCreatorPane {
public:
    std::vector<PanelContextMenu> menus;
    std::vector<CPanelItem*> shown;

protected:
    void ShowContextMenu(const PanelContextMenu& menu, POINT) override { menus.push_back(menu); }
    void ShowItemProperties(CPanelItem* item) override { shown.push_back(item); }
};

class PanelPaneTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        CPanelCreatorPane::ResetPlacementPoint();
        pane = std::make_unique<RecordingPane>();
        pane->InitBackground(L"Panel");
    }
    void TearDown() override {
        pane.reset();
        PanelTest::TearDown();
    }
    // The items from the head (the top) down, by name.
    std::vector<std::wstring> Order() const {
        std::vector<std::wstring> names;
        for (const auto& item : pane->GetItems()) names.push_back(item->GetName());
        return names;
    }
    CPanelItem* Named(const std::wstring& name) const { return pane->FindItem(name); }

    std::unique_ptr<RecordingPane> pane;
};

// An unbound component item counts as one whose control has a window; one bound to a
// component without a window of its own is windowless.
std::unique_ptr<CPanelComponent> ComponentItem(CPanelOwnerWnd* owner, BVComponent* bound, const std::wstring& name) {
    auto item = std::make_unique<CPanelComponent>(owner);
    if (bound) item->AttachComponent(bound);
    item->SetName(name);
    return item;
}

std::unique_ptr<CPanelText> TextItem(CPanelOwnerWnd* owner, const std::wstring& name) {
    auto item = std::make_unique<CPanelText>(owner, POINT{0, 0});
    item->SetName(name);
    return item;
}

TEST_F(PanelPaneTest, ItemsGoIntoTheirZOrderGroups) {
    BVComponent windowless;
    ASSERT_TRUE(pane->AddItem(TextItem(pane.get(), L"text")));
    ASSERT_TRUE(pane->AddItem(ComponentItem(pane.get(), &windowless, L"windowless")));
    ASSERT_TRUE(pane->AddItem(ComponentItem(pane.get(), nullptr, L"windowed")));
    auto shape = std::make_unique<CPanelShape>(pane.get(), POINT{0, 0}, 10, 10);
    shape->SetName(L"shape");
    ASSERT_TRUE(pane->AddItem(std::move(shape)));
    EXPECT_EQ(Order(), (std::vector<std::wstring>{L"windowed", L"windowless", L"shape", L"text"}));
    EXPECT_FALSE(pane->AddItem(nullptr));

    // The newest of each group is on top of it.
    BVComponent second;
    ASSERT_TRUE(pane->AddItem(ComponentItem(pane.get(), &second, L"windowless2")));
    ASSERT_TRUE(pane->AddItem(TextItem(pane.get(), L"text2")));
    EXPECT_EQ(Order(),
              (std::vector<std::wstring>{L"windowed", L"windowless2", L"windowless", L"text2", L"shape", L"text"}));

    // Sent to the back a component goes below every other item; brought to the front it
    // returns to the top of its group.
    ASSERT_TRUE(pane->SendToBack(Named(L"windowless")));
    EXPECT_EQ(Order().back(), L"windowless");
    ASSERT_TRUE(pane->AddItem(TextItem(pane.get(), L"text3")));
    EXPECT_EQ(Order().back(), L"windowless");
    ASSERT_TRUE(pane->BringToFront(Named(L"windowless")));
    EXPECT_EQ(Order(), (std::vector<std::wstring>{L"windowed", L"windowless", L"windowless2", L"text3", L"text2",
                                                  L"shape", L"text"}));
    ASSERT_TRUE(pane->BringToFront(Named(L"text")));
    EXPECT_EQ(Order()[3], L"text");

    CPanelText stranger(pane.get(), POINT{0, 0});
    EXPECT_FALSE(pane->SendToBack(&stranger));
    EXPECT_FALSE(pane->BringToFront(&stranger));
    EXPECT_FALSE(pane->RemoveItem(&stranger));
}

TEST_F(PanelPaneTest, NewItemsArePlacedSixteenPixelsApartUntilAPaneGoes) {
    ASSERT_TRUE(pane->AddText(L"one"));
    ASSERT_TRUE(pane->AddShape(PanelText(516)));
    ASSERT_TRUE(pane->AddLine());
    std::vector<POINT> positions;
    for (auto it = pane->GetItems().rbegin(); it != pane->GetItems().rend(); ++it)
        positions.push_back((*it)->GetPosition());
    EXPECT_EQ(positions, (std::vector<POINT>{{0, 0}, {16, 16}, {32, 32}}));
    // The line moved both ends with its start, keeping its direction.
    auto* line = CPanelLine::FromItem(pane->GetItems().front().get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetStart(), (POINT{32, 32}));
    EXPECT_EQ(line->GetEnd(), (POINT{32, 132}));
    // The shape was made 100 x 100 before it was placed.
    EXPECT_EQ(pane->GetItems()[1]->GetRect(), (RECT{16, 16, 116, 116}));

    // A picture that does not load adds nothing and does not move the point.
    EXPECT_FALSE(pane->AddImage(L"/nonexistent/picture.png"));
    EXPECT_EQ(pane->GetItems().size(), 3u);
    EXPECT_EQ(CPanelCreatorPane::GetNextPlacementPoint(), (POINT{48, 48}));

    pane.reset();
    pane = std::make_unique<RecordingPane>();
    ASSERT_TRUE(pane->AddBevel(PanelText(492)));
    EXPECT_EQ(pane->GetItems().front()->GetPosition(), (POINT{0, 0}));
}

TEST_F(PanelPaneTest, ComponentsAreBoundByNameOnceAndRemovedByName) {
    BVComponent component;
    const std::wstring name = component.FormatName(1);
    CPanelComponent* first = pane->AddComponent(&component);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), name);
    EXPECT_EQ(first->GetComponent(), &component);
    // Read a second time (a loaded file) it keeps its one item.
    EXPECT_EQ(pane->AddComponent(&component), first);
    EXPECT_EQ(pane->GetItems().size(), 1u);
    pane->Select(first);
    EXPECT_EQ(pane->GetCurrentComponent(), &component);
    EXPECT_TRUE(pane->RemoveComponent(&component));
    EXPECT_TRUE(pane->GetItems().empty());
    EXPECT_EQ(pane->GetCurrentComponent(), nullptr);
    EXPECT_FALSE(pane->RemoveComponent(&component));
}

TEST_F(PanelPaneTest, DuplicateCopiesMovedAndKeepsTheSelection) {
    ASSERT_TRUE(pane->AddText(L"copy me"));
    CPanelItem* source = pane->GetItems().front().get();
    EXPECT_FALSE(pane->Duplicate());
    pane->Select(source);
    source->SetHidden(true);
    ASSERT_TRUE(pane->OnCommand(kCmdPanelDuplicate));
    ASSERT_EQ(pane->GetItems().size(), 2u);
    CPanelItem* copy = pane->GetItems().front().get();
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->GetText(), L"copy me");
    EXPECT_NE(copy->GetName(), source->GetName());
    EXPECT_EQ(copy->GetPosition(), (POINT{25, 25}));
    EXPECT_FALSE(copy->IsHidden());
    EXPECT_EQ(pane->GetCurrentItem(), source);

    // A component item is not copied.
    BVComponent component;
    pane->Select(pane->AddComponent(&component));
    EXPECT_FALSE(pane->Duplicate());
}

TEST_F(PanelPaneTest, DeleteAsksAndRemovesOnlyOnYes) {
    ASSERT_TRUE(pane->AddText(L"gone"));
    CPanelItem* item = pane->GetItems().front().get();
    pane->Select(item);
    pane->GetTracker().Add(item);
    std::vector<std::wstring> asked;
    int answer = IDNO;
    SetMessageBoxHook([&](const std::wstring& text, UINT, UINT) {
        asked.push_back(text);
        return answer;
    });
    EXPECT_FALSE(pane->OnCommand(kCmdPanelDelete));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], FormatMessageText(PanelText(164), {item->GetName()}));
    EXPECT_EQ(pane->GetItems().size(), 1u);
    answer = IDYES;
    EXPECT_TRUE(pane->OnDeleteKeyUp());
    EXPECT_TRUE(pane->GetItems().empty());
    EXPECT_FALSE(pane->HasSelection());
    EXPECT_EQ(pane->GetTracker().GetCount(), 0);
    EXPECT_FALSE(pane->OnCommand(kCmdPanelDelete));
}

TEST_F(PanelPaneTest, SimulationHidesTheGridAndKeepsTheUsersSetting) {
    auto gridDots = [&] {
        plat::RecordingDC dc;
        pane->Paint(dc, SIZE{64, 32});
        int dots = 0;
        for (const std::string& name : dc.Names()) dots += name == "SetPixel";
        return dots;
    };
    ASSERT_TRUE(pane->AddText(L"item"));
    pane->Select(pane->GetItems().front().get());
    pane->GetTracker().Add(pane->GetItems().front().get());
    EXPECT_EQ(gridDots(), 8 * 4);
    EXPECT_EQ(pane->SetSimulationMode(1), 0);
    EXPECT_EQ(gridDots(), 0);
    EXPECT_FALSE(pane->HasSelection());
    EXPECT_EQ(pane->GetTracker().GetCount(), 0);
    EXPECT_TRUE(pane->GetBackground().IsGridShown());
    // A click selects nothing while simulating.
    ScriptLoop loop({{5, 5}});
    EXPECT_FALSE(pane->OnLeftButtonDown(POINT{5, 5}, false, &loop));
    EXPECT_FALSE(pane->HasSelection());
    EXPECT_EQ(pane->SetSimulationMode(7), 1);
    EXPECT_EQ(pane->GetSimulationMode(), 1);
    EXPECT_EQ(pane->SetSimulationMode(0), 1);
    EXPECT_EQ(gridDots(), 8 * 4);
    // A grid switched off stays off after a run.
    pane->GetBackground().SetShowGrid(false);
    pane->SetSimulationMode(1);
    pane->SetSimulationMode(0);
    EXPECT_FALSE(pane->GetBackground().IsGridShown());
}

TEST_F(PanelPaneTest, ContextMenuSubMenuAndGreyedEntries) {
    ASSERT_TRUE(pane->AddText(L"plain"));
    BVComponent component;
    pane->AddComponent(&component);
    CPanelItem* component_item = pane->GetItems().front().get();
    CPanelItem* text = pane->GetItems().back().get();
    const std::vector<UINT> itemEntries{kCmdPanelBringToFront, kCmdPanelSendToBack, kCmdPanelItemProperties,
                                        kCmdPanelDelete};

    pane->OnRightButtonDown(POINT{300, 300});
    ASSERT_EQ(pane->menus.size(), 1u);
    EXPECT_EQ(pane->menus[0].subMenu, 0);
    EXPECT_EQ(pane->menus[0].disabled, itemEntries);
    EXPECT_FALSE(pane->HasSelection());

    const POINT onText{text->GetRect().left + 2, text->GetRect().top + 2};
    ASSERT_EQ(pane->HitTest(onText), text);
    EXPECT_FALSE(pane->OnRightButtonDown(onText));
    EXPECT_EQ(pane->menus[1].subMenu, 0);
    EXPECT_TRUE(pane->menus[1].disabled.empty());
    EXPECT_EQ(pane->GetCurrentItem(), text);
    EXPECT_EQ(pane->GetTracker().GetSelection(), (std::vector<CPanelItem*>{text}));

    pane->Select(component_item);
    EXPECT_EQ(pane->GetContextMenu(true).subMenu, 1);
    EXPECT_EQ(pane->GetContextMenu(true).disabled, (std::vector<UINT>{kCmdPanelCustomiseCode}));
}

TEST_F(PanelPaneTest, ClicksSelectDragToggleAndBand) {
    // Three shapes: a at (0,0), b at (16,16), c at (32,32), each 100 x 100 but moved apart.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pane->AddShape(PanelText(516)));
    CPanelItem* a = pane->GetItems()[2].get();
    CPanelItem* b = pane->GetItems()[1].get();
    CPanelItem* c = pane->GetItems()[0].get();
    a->SetRect(RECT{8, 8, 48, 48});
    b->SetRect(RECT{200, 8, 240, 48});
    c->SetRect(RECT{400, 8, 440, 48});
    CMultiPanelTracker& tracker = pane->GetTracker();

    // A press on an unselected item selects it and drags it at once (snapped to 8).
    ScriptLoop drag({{30, 30}, {53, 45}});
    EXPECT_TRUE(pane->OnLeftButtonDown(POINT{20, 20}, false, &drag));
    EXPECT_EQ(pane->GetCurrentItem(), a);
    EXPECT_EQ(a->GetRect(), (RECT{40, 32, 80, 72}));
    EXPECT_EQ(pane->shown.back(), a);

    // Ctrl adds an item, Ctrl on a selected one takes it out again.
    ScriptLoop still;
    EXPECT_TRUE(pane->OnLeftButtonDown(POINT{210, 20}, true, &still));
    EXPECT_EQ(tracker.GetSelection(), (std::vector<CPanelItem*>{a, b}));
    EXPECT_EQ(pane->GetCurrentItem(), nullptr);
    EXPECT_TRUE(pane->OnLeftButtonDown(POINT{50, 40}, true, &still));
    EXPECT_EQ(tracker.GetSelection(), (std::vector<CPanelItem*>{b}));

    // A band from empty space selects what it touches, wholly or partly.
    ScriptLoop band({{250, 20}, {420, 30}});
    EXPECT_TRUE(pane->OnLeftButtonDown(POINT{150, 100}, false, &band));
    EXPECT_EQ(tracker.GetSelection(), (std::vector<CPanelItem*>{c, b}));
    EXPECT_EQ(pane->GetCurrentItem(), nullptr);
    // A band that touches one item makes it current.
    ScriptLoop one({{430, 20}});
    EXPECT_TRUE(pane->OnLeftButtonDown(POINT{500, 100}, false, &one));
    EXPECT_EQ(tracker.GetSelection(), (std::vector<CPanelItem*>{c}));
    EXPECT_EQ(pane->GetCurrentItem(), c);
    // A press on empty space without a band clears the selection.
    EXPECT_TRUE(pane->OnLeftButtonDown(POINT{300, 300}, false, &still));
    EXPECT_EQ(tracker.GetCount(), 0);
    EXPECT_FALSE(pane->HasSelection());
}

TEST_F(PanelPaneTest, HostMakesTheDefaultPanelThroughItsFactory) {
    CPanelHost host(200);
    int made = 0;
    host.SetPaneFactory([&] {
        ++made;
        return std::make_unique<CPanelCreatorPane>();
    });
    ASSERT_TRUE(host.CreateDefaultPanel(nullptr));
    EXPECT_EQ(made, 1);
    CPanelCreatorPane* pane = host.GetPanelPane();
    ASSERT_NE(pane, nullptr);
    // A quarter of 200 is below 65.
    EXPECT_EQ(pane->GetBackground().GetSize(), (SIZE{300, 65}));
    EXPECT_EQ(pane->GetDockState().alignment, PanelDockState::kAlignBottom);
    EXPECT_TRUE(pane->HasPropertiesPane());
    std::vector<CPanelCreatorPane*> destroyed;
    host.SetDestroyHook([&](CPanelCreatorPane* p) { destroyed.push_back(p); });
    host.DestroyPanel();
    EXPECT_EQ(destroyed, (std::vector<CPanelCreatorPane*>{pane}));
    EXPECT_EQ(host.GetPanelPane(), nullptr);
}

}  // namespace
