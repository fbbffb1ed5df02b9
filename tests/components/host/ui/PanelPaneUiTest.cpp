// The panel pane's window under the virtual display: real mouse and keys through
// wxUIActionSimulator move, select, band-select and cancel, the context menu's sub-menus, and
// the docking record through wxAUI. Input runs from a timer, so it also reaches the pane's
// modal mouse loop; every wait is bounded.
#include <gtest/gtest.h>
#include <wx/aui/aui.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/CPanelShape.h"
#include "components/host/CPanelText.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "platform/sys/Sys.h"
#include "platform/ui/Commands.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/LanguageResources.h"
#include "ui/UiTestSupport.h"

using uitest::Pump;
using uitest::PumpUntil;

namespace {

using Step = std::function<void()>;

// Runs the steps one by one from a timer (inside any modal loop the input starts), then
// waits for done. A loop still running long after the last step is ended, so nothing hangs.
bool Play(const std::vector<Step>& steps, const std::function<bool()>& done, int timeoutMs = 6000) {
    size_t next = 0;
    wxStopWatch watch;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (next < steps.size()) {
            steps[next++]();
        } else if (watch.Time() > timeoutMs) {
            wxEventLoopBase* loop = wxEventLoopBase::GetActive();
            if (loop && loop->IsRunning()) loop->Exit();
        }
    });
    timer.Start(60);
    const bool ok = PumpUntil([&] { return next >= steps.size() && done(); }, timeoutMs + 1000);
    timer.Stop();
    return ok;
}

class PanelPaneUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UseLanguageArchive(plat::ProgramPath(LanguageLibraryFileName(L"ENGB"))));
        SetNumberedTextLoader(&LanguageText);
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            messages.push_back(text);
            return IDYES;
        });
        CPanelItem::ClearNames();
        CPanelCreatorPane::ResetPlacementPoint();
        frame = new wxFrame(nullptr, wxID_ANY, "Panel", wxPoint(40, 40), wxSize(800, 700));
        aui = std::make_unique<wxAuiManager>(frame);
        aui->SetDockSizeConstraint(0.8, 0.8);
        aui->AddPane(new wxPanel(frame), wxAuiPaneInfo().Name("centre").CenterPane());
        pane = MakePane(PanelDockState::kAlignBottom, RECT{0, 0, 700, 500});
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && pane->GetClientSize().y > 400; }));
    }
    void TearDown() override {
        CPanelCreatorPaneWnd::SetMenuRunner(nullptr);
        pane.reset();
        aui->UnInit();
        aui.reset();
        frame->Destroy();
        Pump(50);
        SetMessageBoxHook(nullptr);
        SetNumberedTextLoader(nullptr);
    }

    std::unique_ptr<CPanelCreatorPaneWnd> MakePane(DWORD alignment, RECT rect, bool floating = false,
                                                   bool visible = true) {
        return MakePaneIn(frame, *aui, alignment, rect, floating, visible);
    }
    static std::unique_ptr<CPanelCreatorPaneWnd> MakePaneIn(wxFrame* owner, wxAuiManager& manager, DWORD alignment,
                                                            RECT rect, bool floating, bool visible) {
        auto made = std::make_unique<CPanelCreatorPaneWnd>(owner);
        made->InitBackground(L"Panel");
        EXPECT_TRUE(
            made->CreatePane(nullptr, L"Panel", rect, floating, visible, alignment, CPanelCreatorPane::kPaneStyle));
        made->DockInto(manager);
        return made;
    }

    CPanelItem* AddShape(const RECT& rect) {
        EXPECT_TRUE(pane->AddShape(LanguageText(516)));
        CPanelItem* item = pane->GetItems().front().get();
        item->SetRect(rect);
        pane->InvalidateAndUpdate();
        return item;
    }
    wxPoint Screen(int x, int y) const { return pane->ClientToScreen(wxPoint(x, y)); }

    // A click (press and release) at a client point, with Ctrl held when asked.
    std::vector<Step> Click(int x, int y, bool ctrl = false) {
        std::vector<Step> steps;
        if (ctrl) steps.push_back([this] { sim.KeyDown(WXK_CONTROL); });
        steps.push_back([this, x, y] { sim.MouseMove(Screen(x, y)); });
        steps.push_back([this] { sim.MouseDown(); });
        steps.push_back([this] { sim.MouseUp(); });
        if (ctrl) steps.push_back([this] { sim.KeyUp(WXK_CONTROL); });
        return steps;
    }
    // A press, moves in a few steps, and (unless cancelled first) a release.
    std::vector<Step> Drag(wxPoint from, wxPoint to, bool escape = false) {
        std::vector<Step> steps{[this, from] { sim.MouseMove(Screen(from.x, from.y)); }, [this] { sim.MouseDown(); }};
        for (int i = 1; i <= 4; ++i) {
            const wxPoint p = from + wxPoint((to.x - from.x) * i / 4, (to.y - from.y) * i / 4);
            steps.push_back([this, p] { sim.MouseMove(Screen(p.x, p.y)); });
        }
        if (escape) steps.push_back([this] { sim.Char(WXK_ESCAPE); });
        steps.push_back([this] { sim.MouseUp(); });
        return steps;
    }

    wxFrame* frame = nullptr;
    std::unique_ptr<wxAuiManager> aui;
    std::unique_ptr<CPanelCreatorPaneWnd> pane;
    wxUIActionSimulator sim;
    std::vector<std::wstring> messages;
};

TEST_F(PanelPaneUiTest, DraggingAnItemMovesItOntoTheGrid) {
    CPanelItem* shape = AddShape(RECT{16, 16, 96, 96});
    bool idle = false;
    ASSERT_TRUE(Play(Drag(wxPoint(40, 40), wxPoint(93, 69)), [&] {
        idle = !wxWindow::GetCapture();
        return idle && !(shape->GetRect() == RECT{16, 16, 96, 96});
    }));
    // Moved by (53, 29) to (69, 45), then snapped to the 8 x 8 grid.
    EXPECT_EQ(shape->GetRect(), (RECT{64, 40, 144, 120}));
    EXPECT_EQ(pane->GetCurrentItem(), shape);
    EXPECT_EQ(pane->GetTracker().GetSelection(), (std::vector<CPanelItem*>{shape}));

    // Without snapping it lands where the pointer took it.
    pane->GetBackground().SetSnapToGrid(false);
    ASSERT_TRUE(Play(Drag(wxPoint(70, 50), wxPoint(81, 53)),
                     [&] { return !wxWindow::GetCapture() && shape->GetRect().left != 64; }));
    EXPECT_EQ(shape->GetRect(), (RECT{75, 43, 155, 123}));
}

TEST_F(PanelPaneUiTest, ThePropertiesPaneFollowsTheCurrentItem) {
    pane.reset();
    Pump(50);
    auto made = std::make_unique<CPanelCreatorPaneWnd>(frame);
    made->InitBackground(L"Panel");
    ASSERT_TRUE(made->CreatePane(nullptr, L"Panel", RECT{0, 0, 500, 400}, false, true, PanelDockState::kAlignBottom,
                                 CPanelCreatorPane::kPaneStyle));
    ASSERT_TRUE(made->CreatePropertiesPane());
    made->DockInto(*aui);
    pane = std::move(made);
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && pane->GetClientSize().y > 100; }));
    CPropertiesPane* properties = pane->GetPropertiesPane();
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(pane->IsPropertiesPaneVisible());
    EXPECT_EQ(properties->GetShownItem(), nullptr);

    CPanelItem* shape = AddShape(RECT{16, 16, 96, 96});
    ASSERT_TRUE(Play(Click(40, 40), [&] { return !wxWindow::GetCapture() && pane->GetCurrentItem() == shape; }));
    EXPECT_EQ(properties->GetShownItem(), shape);
    pane->Select(nullptr);
    EXPECT_EQ(properties->GetShownItem(), nullptr);

    pane->ShowPropertiesPane(false);
    EXPECT_FALSE(pane->IsPropertiesPaneVisible());
    EXPECT_FALSE(properties->IsShown());
}

TEST_F(PanelPaneUiTest, EscapeCancelsADrag) {
    CPanelItem* shape = AddShape(RECT{16, 16, 96, 96});
    bool moved = false;
    ASSERT_TRUE(Play(Drag(wxPoint(40, 40), wxPoint(200, 150), true), [&] {
        moved = moved || !pane->GetTracker().GetFeedbackFrames().empty();
        return !wxWindow::GetCapture();
    }));
    Pump(100);
    EXPECT_EQ(shape->GetRect(), (RECT{16, 16, 96, 96}));
    // The press selected it all the same.
    EXPECT_EQ(pane->GetCurrentItem(), shape);
}

TEST_F(PanelPaneUiTest, CtrlClickTogglesTheSelection) {
    CPanelItem* a = AddShape(RECT{16, 16, 96, 96});
    CPanelItem* b = AddShape(RECT{200, 16, 280, 96});
    CMultiPanelTracker& tracker = pane->GetTracker();
    ASSERT_TRUE(Play(Click(40, 40), [&] { return tracker.GetCount() == 1 && !wxWindow::GetCapture(); }));
    auto steps = Click(240, 40, true);
    ASSERT_TRUE(Play(steps, [&] { return tracker.GetCount() == 2 && !wxWindow::GetCapture(); }));
    EXPECT_EQ(tracker.GetSelection(), (std::vector<CPanelItem*>{a, b}));
    EXPECT_EQ(pane->GetCurrentItem(), nullptr);
    ASSERT_TRUE(Play(Click(40, 40, true), [&] { return tracker.GetCount() == 1 && !wxWindow::GetCapture(); }));
    EXPECT_EQ(tracker.GetSelection(), (std::vector<CPanelItem*>{b}));
    // Nothing moved.
    EXPECT_EQ(a->GetRect(), (RECT{16, 16, 96, 96}));
    EXPECT_EQ(b->GetRect(), (RECT{200, 16, 280, 96}));
}

TEST_F(PanelPaneUiTest, ARubberBandSelectsPartlyCoveredItems) {
    CPanelItem* a = AddShape(RECT{16, 16, 96, 96});
    CPanelItem* b = AddShape(RECT{200, 16, 280, 96});
    CPanelItem* c = AddShape(RECT{16, 300, 96, 380});
    CMultiPanelTracker& tracker = pane->GetTracker();
    // From empty space over a's right part and b's left part, missing c.
    ASSERT_TRUE(
        Play(Drag(wxPoint(150, 200), wxPoint(60, 60)), [&] { return tracker.Contains(a) && !wxWindow::GetCapture(); }));
    EXPECT_FALSE(tracker.Contains(b));
    EXPECT_EQ(pane->GetCurrentItem(), a);
    // Nothing moved under the band.
    EXPECT_EQ(a->GetRect(), (RECT{16, 16, 96, 96}));
    ASSERT_TRUE(Play(Drag(wxPoint(150, 200), wxPoint(220, 60)),
                     [&] { return tracker.Contains(b) && !wxWindow::GetCapture(); }));
    EXPECT_FALSE(tracker.Contains(a));
    EXPECT_FALSE(tracker.Contains(c));
    EXPECT_EQ(pane->GetCurrentItem(), b);
    // Ctrl and a band add to what is selected.
    std::vector<Step> steps{[this] { sim.KeyDown(WXK_CONTROL); }};
    for (const Step& s : Drag(wxPoint(150, 330), wxPoint(60, 360))) steps.push_back(s);
    steps.push_back([this] { sim.KeyUp(WXK_CONTROL); });
    ASSERT_TRUE(Play(steps, [&] { return tracker.GetCount() == 2 && !wxWindow::GetCapture(); }));
    EXPECT_TRUE(tracker.Contains(b));
    EXPECT_TRUE(tracker.Contains(c));
    // The band held one item: that one is current.
    EXPECT_EQ(pane->GetCurrentItem(), c);
}

TEST_F(PanelPaneUiTest, RightClicksShowTheItemOrComponentSubMenu) {
    CPanelItem* shape = AddShape(RECT{16, 16, 96, 96});
    AddShape(RECT{40, 40, 120, 120});
    BVComponent component;
    CPanelComponent* componentItem = pane->AddComponent(&component);
    componentItem->SetPosition(POINT{300, 300});
    struct Shown {
        std::vector<UINT> commands;
        std::map<UINT, bool> enabled;
    };
    std::vector<Shown> shown;
    int choose = 0;
    CPanelCreatorPaneWnd::SetMenuRunner([&](wxWindow&, wxMenu& menu, const wxPoint&) {
        Shown s;
        for (wxMenuItem* item : menu.GetMenuItems()) {
            if (item->IsSeparator()) continue;
            const UINT command = plat::ui::CommandOf(item->GetId());
            s.commands.push_back(command);
            s.enabled[command] = item->IsEnabled();
        }
        shown.push_back(s);
        return choose;
    });
    auto rightClick = [&](int x, int y) {
        const size_t before = shown.size();
        return Play({[this, x, y] { sim.MouseMove(Screen(x, y)); }, [this] { sim.MouseClick(wxMOUSE_BTN_RIGHT); }},
                    [&] { return shown.size() == before + 1; });
    };

    // Empty space: the item entries are greyed.
    ASSERT_TRUE(rightClick(500, 200));
    ASSERT_FALSE(shown[0].commands.empty());
    EXPECT_EQ(shown[0].commands.front(), static_cast<UINT>(kCmdPanelBringToFront));
    for (UINT command : {kCmdPanelBringToFront, kCmdPanelSendToBack, kCmdPanelItemProperties, kCmdPanelDelete})
        EXPECT_FALSE(shown[0].enabled[command]) << command;

    // On the shape underneath: it becomes the selection, and Send to Back acts on it.
    choose = plat::ui::WxIdOf(kCmdPanelSendToBack);
    ASSERT_TRUE(rightClick(20, 20));
    EXPECT_EQ(pane->GetCurrentItem(), shape);
    EXPECT_TRUE(shown[1].enabled[kCmdPanelSendToBack]);
    EXPECT_TRUE(shown[1].enabled[kCmdPanelDelete]);
    EXPECT_EQ(pane->GetItems().back().get(), shape);

    // On the component: sub-menu 1 with the customise-code entry greyed.
    choose = 0;
    ASSERT_TRUE(rightClick(300, 300));
    EXPECT_EQ(pane->GetCurrentItem(), componentItem);
    ASSERT_FALSE(shown[2].commands.empty());
    EXPECT_EQ(shown[2].commands.front(), static_cast<UINT>(kCmdPanelComponentProperties));
    EXPECT_FALSE(shown[2].enabled[kCmdPanelCustomiseCode]);
}

TEST_F(PanelPaneUiTest, DeleteKeyRemovesTheCurrentItemAfterAsking) {
    AddShape(RECT{16, 16, 96, 96});
    ASSERT_TRUE(Play(Click(40, 40), [&] { return pane->HasSelection() && !wxWindow::GetCapture(); }));
    ASSERT_TRUE(Play({[this] { sim.Char(WXK_DELETE); }}, [&] { return pane->GetItems().empty(); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"Delete"), std::wstring::npos);
}

TEST_F(PanelPaneUiTest, TheDockingRecordSurvivesWxAui) {
    pane.reset();
    struct Case {
        DWORD alignment;
        RECT rect;
        bool floating, visible;
    } cases[] = {
        {PanelDockState::kAlignBottom, {0, 0, 300, 150}, false, true},
        {PanelDockState::kAlignLeft, {0, 0, 220, 300}, false, true},
        {PanelDockState::kAlignRight, {0, 0, 180, 300}, false, true},
        {PanelDockState::kAlignTop, {0, 0, 300, 120}, false, true},
        {PanelDockState::kAlignBottom, {0, 0, 300, 140}, false, false},
        {PanelDockState::kAlignRight, {120, 140, 420, 340}, true, true},
    };
    for (const Case& c : cases) {
        // A frame of its own each time: wxAUI keeps the size of a dock it has laid out.
        auto* owner = new wxFrame(nullptr, wxID_ANY, "Docking", wxPoint(60, 60), wxSize(800, 700));
        wxAuiManager manager(owner);
        manager.AddPane(new wxPanel(owner), wxAuiPaneInfo().Name("centre").CenterPane());
        auto made = MakePaneIn(owner, manager, c.alignment, c.rect, c.floating, c.visible);
        const PanelDockState applied = made->GetDockState();
        owner->Show();
        manager.Update();
        Pump(150);
        const wxAuiPaneInfo& info = manager.GetPane(made.get());
        ASSERT_TRUE(info.IsOk());
        EXPECT_EQ(info.IsFloating(), c.floating);
        EXPECT_EQ(info.IsShown(), c.visible);
        PanelDockState back = applied;
        ReadPanelDockState(info, *made, back);
        EXPECT_EQ(back, applied) << "alignment " << c.alignment << (c.floating ? " floating" : "");

        // Stored and read again by a pane of its own, the record is the same.
        const std::vector<std::uint8_t> bytes = [&] {
            plat::MemFile file;
            plat::Archive ar(file, plat::Archive::store);
            made->Serialize(ar);
            ar.Close();
            return file.Data();
        }();
        made.reset();
        manager.UnInit();
        owner->Destroy();
        CPanelItem::ClearNames();
        plat::MemFile file(bytes);
        plat::Archive ar(file, plat::Archive::load);
        CPanelCreatorPane reread;
        reread.Serialize(ar);
        EXPECT_EQ(reread.GetDockState(), applied);
    }
}

// The background's x, y, width and height entries: enabled or not.
std::vector<bool> GeometryEnabled(CPanelCreator& background) {
    std::vector<bool> out;
    for (DWORD id : {kPropHeight, kPropWidth, kPropX, kPropY}) out.push_back(background.FindProperty(id)->IsEnabled());
    return out;
}

TEST_F(PanelPaneUiTest, DraggingTheCaptionFloatsThePaneAndWxAuiDocksItBack) {
    CPanelCreator& background = pane->GetBackground();
    const std::vector<bool> off(4, false), on(4, true);
    ASSERT_EQ(GeometryEnabled(background), off);
    ASSERT_FALSE(pane->GetDockState().floating);

    // The user drags the caption (above the pane's window) away: wxAUI floats the pane.
    const int caption = aui->GetArtProvider()->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
    const wxPoint grip = pane->GetScreenPosition() + wxPoint(pane->GetSize().x / 3, -caption / 2 - 1);
    std::vector<Step> drag{[this, grip] { sim.MouseMove(grip); }, [this] { sim.MouseDown(); }};
    for (int i = 1; i <= 8; ++i) drag.push_back([this, grip, i] { sim.MouseMove(grip + wxPoint(i * 6, -i * 30)); });
    drag.push_back([this] { sim.MouseUp(); });
    ASSERT_TRUE(Play(drag, [&] { return pane->GetDockState().floating; }))
        << "floating in wxAUI: " << aui->GetPane(pane.get()).IsFloating();

    // The record holds the floating frame's place; the background follows the frame and
    // its geometry can be edited.
    const wxWindow* floatingFrame = wxGetTopLevelParent(pane.get());
    ASSERT_NE(floatingFrame, frame);
    ASSERT_TRUE(PumpUntil([&] {
        const wxPoint at = floatingFrame->GetPosition();
        return background.GetPosition().x == at.x && background.GetPosition().y == at.y;
    }));
    const PanelDockState floated = pane->GetDockState();
    const wxAuiPaneInfo& info = aui->GetPane(pane.get());
    EXPECT_EQ(floated.floatingRect.left, info.floating_pos.x);
    EXPECT_EQ(floated.floatingRect.top, info.floating_pos.y);
    EXPECT_EQ(GeometryEnabled(background), on);
    EXPECT_EQ(background.GetSize().cx, pane->GetClientSize().x);

    // Docked again at the left through wxAUI: docked record, entries disabled again.
    aui->GetPane(pane.get()).Dock().Left();
    aui->Update();
    ASSERT_TRUE(PumpUntil([&] { return !pane->GetDockState().floating; }));
    EXPECT_EQ(pane->GetDockState().alignment, PanelDockState::kAlignLeft);
    EXPECT_EQ(wxGetTopLevelParent(pane.get()), frame);
    EXPECT_EQ(GeometryEnabled(background), off);
    ASSERT_TRUE(PumpUntil([&] { return background.GetSize().cx == pane->GetClientSize().x; }));
}

}  // namespace
