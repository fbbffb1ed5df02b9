// The explorer tool in a window under the virtual display, with a real project document: the
// test styles' trees, the option toolbar and banner, rebuilds keeping expansion and selection,
// the keys with their repeat rule, context menus, double clicks, and the owner's first say.
#include <gtest/gtest.h>
#include <wx/panel.h>

#include "document/ProjectFixture.h"
#include "explorer/ExplorerFixture.h"
#include "explorer/MacroTreeStyles.h"
#include "explorer/MacroTreeWebLinks.h"
#include "explorer/ui/MacroTreeBanner.h"
#include "explorer/ui/MacroTreeOpts.h"
#include "explorer/ui/MacroTreeTool.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "model/DocFixture.h"
#include "ui/UiTestSupport.h"

using namespace explorertest;

namespace {

class Owner : public MacroTreeOwner {
public:
    // The command is noted before the answer is given, so claimed commands are listed as well.
    // Returning true keeps a menu command from the node; false lets it go on.
    bool OnTreeCommand(const MacroTreeCommand& command) override {
        commands.push_back(command.command);
        return claim;
    }
    void OnTreeRebuilt() override { ++rebuilds; }
    std::vector<int> commands;
    bool claim = false;
    int rebuilds = 0;
};

// Every test starts with two styles in the tool, the macro tree at index 0 and the lines tree at
// index 1, but with no window until it calls Create. Log records what the nodes are told, owner
// what the owner is told.
class ExplorerToolUi : public qvdoc::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The document already holds one macro of its own, so with alpha and beta the count is 3,
        // which the deletion tests start from.
        doc->AppendMacro(std::make_unique<qvfix::TestMacro>(L"alpha"));
        doc->AppendMacro(std::make_unique<qvfix::TestMacro>(L"beta"));
        source.document = doc.get();
        // The tree is A with A1 (holding leaf) and a2, then B with b1. leaf and a2 are flagged
        // true and have actions; b1 has none, which the hot tracking test needs.
        lines = std::make_shared<std::vector<Line>>(std::vector<Line>{
            Group(L"A", {Group(L"A1", {Leaf(L"leaf", true)}), Leaf(L"a2", true)}), Group(L"B", {Leaf(L"b1")})});
        m_frame = std::make_unique<uitest::TestFrame>(wxSize(360, 480), wxPoint(80, 60));
        panel = new wxPanel(m_frame->get(), wxID_ANY, wxPoint(0, 0), m_frame->get()->GetClientSize());
        tool.SetDocumentSource(&source);
        tool.SetOwner(&owner);
        tool.AddStyle(TestMacroStyle(&log), false);
        tool.AddStyle(LineStyle(lines, &log, L"Lines", 3), false);
    }
    // The menu tracker is static and would carry over into the next test, so it is cleared. The
    // tool is reset while its parent panel still exists, then the frame goes, and the document
    // last.
    void TearDown() override {
        MacroTreeViewCtrl::SetMenuTracker(nullptr);
        tool.Reset();
        m_frame.reset();
        ProjectTest::TearDown();
    }
    // An ASSERT here leaves only this helper, not the calling test. The 340 by 440 area is what
    // the layout checks calculate with.
    void Create(bool toolbar = true) {
        ASSERT_TRUE(tool.Create(panel, 0, toolbar));
        tool.Layout(wxRect(0, 0, 340, 440));
        uitest::Pump(50);
    }
    MacroTreeViewCtrl& ctrl(int index = -1) { return *tool.GetViewCtrl(index); }
    // The item at a path of texts ("Macros/alpha") in the current view's window.
    wxTreeItemId Item(const std::wstring& path) {
        // Goes down one level for each part of the path, beginning at the top-level items. If
        // siblings share a text the last one wins, since the inner loop doesn't stop at a match. A
        // missing part gives an invalid id.
        MacroTreeViewCtrl& c = ctrl();
        TreeItem at = nullptr;
        size_t start = 0;
        for (;;) {
            const size_t end = path.find(L'/', start);
            // For "Macros/alpha" the first round has end 6 and takes "Macros"; the second starts
            // at 7, finds no slash, and npos as the count takes the rest, "alpha".
            const std::wstring part = path.substr(start, end == std::wstring::npos ? end : end - start);
            TreeItem found = nullptr;
            for (TreeItem child = c.GetFirstChild(at); child; child = c.GetNextSibling(child))
                if (c.GetItemText(child) == part) found = child;
            if (!found) return wxTreeItemId();
            at = found;
            if (end == std::wstring::npos) return MacroTreeViewCtrl::Id(at);
            start = end + 1;
        }
    }
    // Sends the key straight to the current view's handler, so no keyboard focus is needed. repeat
    // marks it as coming from a key held down. Pumping afterwards lets work that was put off, such
    // as a rebuild, happen before the checks.
    void Key(int code, bool repeat = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_isRepeat = repeat;
        event.SetEventObject(&ctrl());
        ctrl().GetEventHandler()->ProcessEvent(event);
        uitest::Pump(10);
    }
    void Select(const std::wstring& path) {
        // Adds to the selection and does not replace it: two calls leave two items selected, which
        // the context menu and double click tests rely on.
        ctrl().CMultiTree::SelectItem(Item(path), true);
        uitest::Pump(10);
    }

    DocumentSource source;
    Owner owner;
    Log log;
    // Declared after source, owner and log, whose addresses it is given, so it is destroyed before
    // them.
    MacroTreeTool tool;
    std::shared_ptr<std::vector<Line>> lines;
    std::unique_ptr<uitest::TestFrame> m_frame;
    wxPanel* panel = nullptr;
};

TEST_F(ExplorerToolUi, ShowsTheTestStylesTreeWithToolbarAndBanner) {
    Create();
    ASSERT_TRUE(tool.IsCreated());
    EXPECT_TRUE(ctrl().IsShownOnScreen());
    EXPECT_FALSE(ctrl(1).IsShown());
    EXPECT_TRUE(Item(L"Macros/alpha").IsOk());
    EXPECT_TRUE(Item(L"Macros/beta").IsOk());
    EXPECT_TRUE(ctrl().IsExpanded(Item(L"Macros")));
    EXPECT_TRUE(ctrl().IsBold(Item(L"Macros")));
    EXPECT_FALSE(ctrl().IsBold(Item(L"Macros/alpha")));
    EXPECT_EQ(ctrl().GetItemImage(Item(L"Macros/alpha")), 8);
    MacroTreeOpts* opts = tool.GetOptionBar();
    ASSERT_NE(opts, nullptr);
    EXPECT_EQ(opts->GetButtonCount(), 2);
    EXPECT_EQ(opts->GetChecked(), 0);
    EXPECT_EQ(opts->GetButtonTip(1), L"Lines");
    // The layout: toolbar on top, the banner below the frame.
    EXPECT_EQ(opts->GetRect(), wxRect(0, 0, 340, 28));
    MacroTreeBanner* banner = tool.GetBanner();
    ASSERT_NE(banner, nullptr);
    // The banner is three text lines plus 4 pixels high, and the frame gets what lies between it
    // and the 28 pixel toolbar. With a line height of 16, b is 48, the banner starts at 388 and is
    // 52 high, and the frame runs from 28 to 388.
    const int b = banner->GetLineHeight() * 3;
    EXPECT_EQ(tool.GetBorder()->GetRect(), wxRect(0, 28, 340, 440 - 28 - b - 4));
    EXPECT_EQ(banner->GetRect(), wxRect(0, 440 - b - 4, 340, b + 4));
    EXPECT_TRUE(banner->IsShown());
    // Selecting a macro describes it in the banner.
    Select(L"Macros/alpha");
    // Labels and values are two separate texts whose lines pair up by position: "Macro:" with
    // "alpha", "Parameters:" with "0".
    EXPECT_EQ(banner->GetLabels(), L"Macro:\nParameters:");
    EXPECT_EQ(banner->GetValues(), L"alpha\n0");
    // A click on the second button shows the other style.
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(opts->GetButtonRect(1).GetPosition() + wxPoint(3, 3));
    opts->GetEventHandler()->ProcessEvent(up);
    uitest::Pump(20);
    EXPECT_EQ(tool.GetCurrentStyle(), 1);
    EXPECT_EQ(opts->GetChecked(), 1);
    EXPECT_TRUE(ctrl(1).IsShown());
    EXPECT_FALSE(ctrl(0).IsShown());
    EXPECT_TRUE(Item(L"A/A1/leaf").IsOk());
}

TEST_F(ExplorerToolUi, ButtonLabelsGoWhenTheToolIsNarrowAndComeBack) {
    Create();
    MacroTreeOpts* opts = tool.GetOptionBar();
    const int labelled = opts->MeasureButtons(true);
    // Labels need their measured width plus 8 pixels; one pixel less hides them. The last check of
    // the three also needs the labelled buttons to fit into 340.
    tool.Layout(wxRect(0, 0, labelled + 8, 300));
    EXPECT_TRUE(opts->LabelsShown());
    tool.Layout(wxRect(0, 0, labelled + 7, 300));
    EXPECT_FALSE(opts->LabelsShown());
    tool.Layout(wxRect(0, 0, 340, 300));
    EXPECT_TRUE(opts->LabelsShown());
    // Too low for a banner line below half its height: no banner.
    tool.Layout(wxRect(0, 0, 340, 40));
    EXPECT_FALSE(tool.GetBanner()->IsShown());
}

TEST_F(ExplorerToolUi, RebuildKeepsExpansionAndSelectionInTheWindow) {
    Create();
    tool.SelectStyle(1);
    // B is collapsed while A stays open, so a rebuild that expanded or collapsed everything alike
    // would fail one of the checks below.
    ctrl().Collapse(Item(L"B"));
    Select(L"A/A1/leaf");
    const wxTreeItemId leaf = Item(L"A/A1/leaf");
    tool.RebuildCurrentView();
    uitest::Pump(20);
    EXPECT_FALSE(ctrl().IsExpanded(Item(L"B")));
    EXPECT_TRUE(ctrl().IsExpanded(Item(L"A")));
    EXPECT_TRUE(ctrl().IsExpanded(Item(L"A/A1")));
    EXPECT_EQ(Item(L"A/A1/leaf"), leaf);  // the same item, reused
    ASSERT_EQ(ctrl().GetSelectedCount(), 1u);
    EXPECT_EQ(ctrl().GetFirstSelectedItem(), leaf);
    EXPECT_GE(owner.rebuilds, 2);
}

TEST_F(ExplorerToolUi, ManyRebuildRequestsDuringACommandMakeOneRebuild) {
    Create();
    tool.SelectStyle(1);
    Select(L"A/a2");
    // Runs inside the command, so all ten requests arrive while it is still being handled. They
    // have to be held back until it ends and merged into one rebuild.
    log.onCommand = [](MacroTreeNode& node, int) {
        for (int i = 0; i < 10; ++i) node.GetContext().view->Rebuild(false);
        return true;
    };
    // Taken after the style switch and the selection, so rebuilds caused by the preparation aren't
    // counted.
    const int before = owner.rebuilds;
    Key(WXK_RETURN);
    EXPECT_EQ(log.Joined(), L"default a2");
    EXPECT_EQ(owner.rebuilds, before + 1);
}

TEST_F(ExplorerToolUi, EnterAndDeleteWithARepeatCountDoNothing) {
    Create();
    Select(L"Macros/alpha");
    // Repeated keys must leave both the log and the document untouched; the same keys without the
    // repeat flag then run the default action and delete alpha, which also leaves the tree.
    Key(WXK_RETURN, true);
    Key(WXK_DELETE, true);
    EXPECT_EQ(log.Joined(), L"");
    EXPECT_EQ(doc->GetMacroCount(), 3);
    Key(WXK_RETURN);
    EXPECT_EQ(log.Joined(), L"default alpha");
    Key(WXK_DELETE);
    EXPECT_EQ(doc->GetMacroCount(), 2);
    EXPECT_FALSE(Item(L"Macros/alpha").IsOk());
    EXPECT_TRUE(Item(L"Macros/beta").IsOk());
}

TEST_F(ExplorerToolUi, LeftAndRightKeysSwitchStylesRoundTheEnds) {
    Create();
    Select(L"Macros/alpha");
    Key(WXK_RIGHT);
    EXPECT_EQ(tool.GetCurrentStyle(), 1);
    EXPECT_TRUE(ctrl(1).IsShown());
    // Selected in the view that the key before made current, because Item searches only that one.
    // With two styles, Right from 1 wraps to 0 and Left from 0 wraps to 1.
    Select(L"A");
    Key(WXK_RIGHT);
    EXPECT_EQ(tool.GetCurrentStyle(), 0);
    Select(L"Macros");
    Key(WXK_LEFT);
    EXPECT_EQ(tool.GetCurrentStyle(), 1);
    EXPECT_EQ(tool.GetOptionBar()->GetChecked(), 1);
}

TEST_F(ExplorerToolUi, ContextMenuOffersWhatEverySelectedMacroOffers) {
    Create();
    std::vector<std::pair<wxString, bool>> shown;
    // Stands in for the real popup menu, which would wait for a user. It notes each entry's label
    // and enabled state and returns the chosen command.
    MacroTreeViewCtrl::SetMenuTracker([&](wxWindow&, wxMenu& menu, const wxPoint&) {
        shown.clear();
        for (wxMenuItem* item : menu.GetMenuItems()) shown.emplace_back(item->GetItemLabelText(), item->IsEnabled());
        return 3;  // Delete
    });
    Select(L"Macros/alpha");
    Select(L"Macros/beta");
    const int before = owner.rebuilds;
    wxRect rect;
    // The event carries screen coordinates, so a point 2 pixels inside alpha's label is converted.
    // Landing on a selected item keeps both macros selected.
    ASSERT_TRUE(ctrl().GetBoundingRect(Item(L"Macros/alpha"), rect, true));
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, ctrl().GetId(),
                             ctrl().ClientToScreen(rect.GetPosition() + wxPoint(2, 2)));
    event.SetEventObject(&ctrl());
    ctrl().GetEventHandler()->ProcessEvent(event);
    uitest::Pump(20);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, "Open");
    EXPECT_FALSE(shown[0].second);  // not for several macros
    EXPECT_EQ(shown[1].first, "Delete");
    EXPECT_TRUE(shown[1].second);
    // Both macros deleted, one rebuild after both.
    EXPECT_EQ(log.Joined(), L"cmd 3 alpha|cmd 3 beta");
    EXPECT_EQ(doc->GetMacroCount(), 1);
    EXPECT_EQ(owner.rebuilds, before + 1);
    EXPECT_EQ(owner.commands, (std::vector<int>{3, 3}));
    // With actions disabled no menu opens.
    shown.clear();
    tool.SetHoverSelect(false);
    ctrl().OpenContextMenu(wxPoint(5, 5), false);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ExplorerToolUi, TheOwnerSeesCommandsBeforeTheNode) {
    Create();
    tool.SelectStyle(1);
    Select(L"A/a2");
    // The two keys take opposite routes. Enter asks the node first, and its false passes the
    // command on to the owner as 0. Delete reaches the owner first as 3, and the claim keeps it
    // from the node, so the log has one entry.
    owner.claim = true;
    MacroTreeViewCtrl::SetMenuTracker([](wxWindow&, wxMenu&, const wxPoint&) { return 3; });
    log.onCommand = [](MacroTreeNode&, int) { return false; };  // the node's default action declines
    Key(WXK_RETURN);
    Key(WXK_DELETE);
    EXPECT_EQ(owner.commands, (std::vector<int>{0, 3}));
    EXPECT_EQ(log.Joined(), L"default a2");  // the default action is the node's first
}

TEST_F(ExplorerToolUi, DoubleClickActsInsteadOfExpanding) {
    Create();
    tool.SelectStyle(1);
    Select(L"A/A1/leaf");
    wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, &ctrl(), Item(L"A/A1/leaf"));
    // A true result means the event was used up, so the control doesn't go on to its own
    // expanding.
    EXPECT_TRUE(ctrl().GetEventHandler()->ProcessEvent(event));
    EXPECT_EQ(log.Joined(), L"default leaf");
    // Two selected: the control handles it.
    Select(L"A/a2");
    wxTreeEvent again(wxEVT_TREE_ITEM_ACTIVATED, &ctrl(), Item(L"A/a2"));
    ctrl().GetEventHandler()->ProcessEvent(again);
    EXPECT_EQ(log.Joined(), L"default leaf");
}

TEST_F(ExplorerToolUi, ToolWithoutToolbarOrStylesAndBannerSwitch) {
    MacroTreeTool empty;
    EXPECT_FALSE(empty.Create(panel, 0, true));
    EXPECT_EQ(empty.GetBorder(), nullptr);
    Create(false);
    EXPECT_EQ(tool.GetOptionBar(), nullptr);
    // Without a toolbar the request has no effect and style 0 stays current. The frame also starts
    // at y 0, and with the banner off only the 4 pixel margin is taken from its height.
    tool.SelectStyle(1);
    EXPECT_EQ(tool.GetCurrentStyle(), 0);
    EXPECT_EQ(tool.GetBorder()->GetRect().y, 0);
    tool.ShowBanner(false);
    EXPECT_FALSE(tool.GetBanner()->IsShown());
    EXPECT_EQ(tool.GetBorder()->GetRect().height, 440 - 4);
    EXPECT_EQ(tool.GetControlId(), MacroTreeTool::kDefaultControlId);
}

TEST_F(ExplorerToolUi, HotTrackingShowsTheActionImageOnlyWithActions) {
    Create();
    tool.SelectStyle(1);
    MacroTreeView& view = ctrl().GetView();
    const wxTreeItemId a2 = Item(L"A/a2");
    EXPECT_TRUE(view.SetHotItem(MacroTreeViewCtrl::Handle(a2)));
    EXPECT_EQ(ctrl().GetItemImage(a2), MacroTreeViewCtrl::kHotImage);
    // The refused item still ends the hot state of the one before, so a2 gets its normal image
    // back although b1 doesn't become hot.
    EXPECT_FALSE(view.SetHotItem(MacroTreeViewCtrl::Handle(Item(L"B/b1"))));  // no actions
    EXPECT_EQ(ctrl().GetItemImage(a2), 4);                                    // restored from its node
    tool.SetHoverSelect(false);
    EXPECT_FALSE(view.SetHotItem(MacroTreeViewCtrl::Handle(a2)));
}

}  // namespace

namespace {

// The explorer pane's styles in a window: functions, macros and web links from a catalogue file.
TEST_F(ExplorerToolUi, ContentStylesInTheWindow) {
    MacroTreeTool styles;
    styles.SetDocumentSource(&source);
    WebLinkCatalogue catalogue;
    // Links are held against this site: Manual lies under it and is listed, while Away points to
    // another host and is left out, so Manual has no next sibling below.
    catalogue.site = L"https://support.example";
    ASSERT_TRUE(
        catalogue.LoadText(L"<root><title name=\"Help\"><entry name=\"Manual\" link=\"https://support.example/m\"/>"
                           L"<entry name=\"Away\" link=\"https://away.example/m\"/></title></root>"));
    const std::wstring status;
    styles.AddStyle(MacroTreeStyle_Functions_Num(), false);
    styles.AddStyle(MacroTreeStyle_Macros(false), false);
    styles.AddStyle(MacroTreeStyle_WebLinks(&catalogue, &status), false);
    ASSERT_TRUE(styles.Create(panel, 0, true));
    styles.Layout(wxRect(0, 0, 340, 440));
    uitest::Pump(30);
    // Lists the texts directly under the first heading of the given view; deeper levels are not
    // read.
    auto children = [&](int view) {
        MacroTreeViewCtrl& c = *styles.GetViewCtrl(view);
        std::vector<std::wstring> texts;
        TreeItem heading = c.GetFirstChild(nullptr);
        for (TreeItem i = c.GetFirstChild(heading); i; i = c.GetNextSibling(i)) texts.push_back(c.GetItemText(i));
        return texts;
    };
    EXPECT_EQ(children(0).size(), 52u);
    styles.SelectStyle(1);
    EXPECT_EQ(children(1), (std::vector<std::wstring>{L"alpha()", L"beta()"}));
    styles.SelectStyle(2);
    EXPECT_EQ(children(2), (std::vector<std::wstring>{L"Help"}));
    MacroTreeViewCtrl& links = *styles.GetViewCtrl(2);
    TreeItem help = links.GetFirstChild(links.GetFirstChild(nullptr));
    ASSERT_NE(links.GetFirstChild(help), nullptr);
    EXPECT_EQ(links.GetItemText(links.GetFirstChild(help)), L"Manual");
    EXPECT_EQ(links.GetNextSibling(links.GetFirstChild(help)), nullptr);
    EXPECT_EQ(links.GetView().GetInfoTip(links.GetFirstChild(help)), L"Manual\r\nhttps://support.example/m");
    // styles was declared before catalogue and status and would be destroyed after them, so it is
    // reset while the objects it points to still exist.
    styles.Reset();
}

}  // namespace

// Stepping along siblings (which the window does from its last step) gives the control's own
// order after items are added, deleted and sorted, and after walks of other parents between.
TEST_F(ExplorerToolUi, SiblingStepsFollowTheControlsOrderThroughDeletesAndSorts) {
    Create();
    MacroTreeViewCtrl& c = ctrl();
    TreeItem group = c.AppendItem(nullptr, L"group");
    TreeItem other = c.AppendItem(nullptr, L"other");
    for (const wchar_t* name : {L"d", L"b", L"e", L"a", L"c"}) c.AppendItem(group, name);
    c.AppendItem(other, L"x");
    c.AppendItem(other, L"y");
    // The walk of other between two steps disturbs any position remembered from the last step, so
    // each step has to find its place from the item it is given.
    auto texts = [&](TreeItem parent) {
        std::wstring all;
        for (TreeItem item = c.GetFirstChild(parent); item; item = c.GetNextSibling(item)) {
            all += c.GetItemText(item);
            // A walk of another parent in between.
            if (TreeItem x = c.GetFirstChild(other)) c.GetNextSibling(x);
        }
        return all;
    };
    // wx's own step, for comparison.
    auto wxTexts = [&](TreeItem parent) {
        // The calls are qualified with wxTreeCtrl to go round the control's own stepping, which
        // makes this an independent answer to compare with.
        std::wstring all;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = c.wxTreeCtrl::GetFirstChild(MacroTreeViewCtrl::Id(parent), cookie); item.IsOk();
             item = c.wxTreeCtrl::GetNextSibling(item))
            all += c.wxTreeCtrl::GetItemText(item).ToStdWstring();
        return all;
    };
    EXPECT_EQ(texts(group), L"dbeac");
    // Stepping from an item reached otherwise.
    TreeItem second = c.GetNextSibling(c.GetFirstChild(group));
    TreeItem third = c.GetNextSibling(second);
    // Starts the walk over, so the step from third, which is e, doesn't continue the last one.
    // After e come a and c, and the third step gives null.
    c.GetFirstChild(group);
    EXPECT_EQ(c.GetItemText(c.GetNextSibling(third)), L"a");
    EXPECT_EQ(c.GetNextSibling(c.GetNextSibling(c.GetNextSibling(third))), nullptr);
    // Removes e from the middle. second, which is b, stays valid, and its next sibling must now be
    // a, not the deleted item.
    c.DeleteItem(third);
    EXPECT_EQ(texts(group), L"dbac");
    EXPECT_EQ(c.GetItemText(c.GetNextSibling(second)), L"a");
    // Sorting moves the items without adding or removing any, so an order remembered from before
    // would be wrong here even though the items are the same.
    c.SortChildren(group);
    EXPECT_EQ(texts(group), L"abcd");
    EXPECT_EQ(texts(group), wxTexts(group));
    c.AppendItem(group, L"f");
    EXPECT_EQ(texts(group), L"abcdf");
    EXPECT_EQ(texts(other), L"xy");
}
