// The explorer's logic over a tree in memory: node kinds, menu merging, selection paths with
// twins, rebuilds that keep expansion and selection, update batches, the key rules, and nodes
// whose macro was deleted before the rebuild.
#include <gtest/gtest.h>

#include "document/ProjectFixture.h"
#include "explorer/ExplorerFixture.h"
#include "model/DocFixture.h"
#include "platform/text/Text.h"

using namespace explorertest;

namespace {

// Each subclass puts its own tag in front of its base's path, so a KindB's path starts with [B][A]
// and then goes on with the plain node's. An override that left out the base call would drop the
// inherited tags from the path.
class KindA : public MacroTreeNode {
public:
    KindA() : MacroTreeNode(false, L"a", 0) {}
    std::wstring GetClassTag() const override { return L"[A]"; }
    std::wstring GetClassPath() const override { return L"[A]" + MacroTreeNode::GetClassPath(); }
};
class KindB : public KindA {
public:
    std::wstring GetClassTag() const override { return L"[B]"; }
    std::wstring GetClassPath() const override { return L"[B]" + KindA::GetClassPath(); }
};

TEST(ExplorerNodes, KindTestsSeeThroughHosts) {
    MacroTreeNode plain(false, L"p", 0);
    KindA a;
    KindB b;
    MacroTreeNode_Host hostOfB(std::make_unique<KindB>());
    MacroTreeNode_Host hostOfPlain(std::make_unique<MacroTreeNode>(true, L"g", 0));
    // A tag may be given bare or in brackets (A and [A] give the same answers), and case counts,
    // since b does not match B. The tag [] is the plain node's own, so derived nodes are of that
    // kind but not exactly it. A host answers for the node it wraps: hostOfB is exactly [B], with
    // no kind of its own showing.
    struct Case {
        const MacroTreeNode* node;
        const wchar_t* tag;
        bool kindOf, exactly;
    };
    const Case cases[] = {
        {&plain, L"[]", true, true},       {&a, L"[]", true, false},       {&b, L"[]", true, false},
        {&hostOfPlain, L"[]", true, true}, {&hostOfB, L"[]", true, false}, {&a, L"A", true, true},
        {&a, L"[A]", true, true},          {&b, L"A", true, false},        {&b, L"B", true, true},
        {&hostOfB, L"A", true, false},     {&hostOfB, L"[B]", true, true}, {&a, L"B", false, false},
        {&b, L"b", false, false},          {&plain, L"A", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.node->IsKindOf(c.tag), c.kindOf)
            << plat::ToUtf8(c.node->GetClassPath()) << " " << plat::ToUtf8(c.tag);
        EXPECT_EQ(c.node->IsExactly(c.tag), c.exactly)
            << plat::ToUtf8(c.node->GetClassPath()) << " " << plat::ToUtf8(c.tag);
    }
    EXPECT_TRUE(hostOfPlain.IsGroup());
    EXPECT_EQ(hostOfPlain.GetName(), L"g");
}

TEST(ExplorerNodes, HostTipIsEmptyButInfoTipIsTheWrappedOne) {
    Line line = Leaf(L"x");
    line.tip = L"the tip";
    MacroTreeNode_Host host(std::make_unique<LineNode>(line, nullptr));
    EXPECT_EQ(host.GetWrapped().GetTip(), L"the tip");
    EXPECT_EQ(host.GetTip(), L"");
    EXPECT_EQ(host.GetInfoTip(), L"the tip");
    // The inner node is compared by address: both calls must lead to the one object the host was
    // given, not to a copy of it.
    EXPECT_EQ(host.GetInner(), &host.GetWrapped());
}

TEST(ExplorerMenu, IntersectKeepsWhatBothMenusAllow) {
    using M = MacroTreeMenu;
    struct Case {
        std::uint32_t mine, theirs;
        int id;
        bool kept;
        std::uint32_t result;
    };
    // An entry that lacks kMulti on either side stays in the menu with all its flags gone, so it
    // shows but cannot be used. With kMulti on both sides, kEnabled and kWhileRunning survive
    // where both menus have them. kAlwaysMerge lifts the id limit (200 is kept), and it stays set
    // although the other menu lacks it.
    const Case cases[] = {
        {M::kMulti | M::kEnabled, M::kMulti | M::kEnabled, 5, true, M::kMulti | M::kEnabled},
        {M::kMulti | M::kEnabled, M::kEnabled, 5, true, 0},        // theirs not multi
        {M::kEnabled, M::kMulti | M::kEnabled, 5, true, 0},        // mine not multi
        {M::kMulti | M::kEnabled, M::kMulti, 5, true, M::kMulti},  // theirs disabled
        {M::kMulti | M::kEnabled | M::kWhileRunning, M::kMulti | M::kEnabled, 5, true, M::kMulti | M::kEnabled},
        {M::kMulti | M::kEnabled | M::kWhileRunning, M::kMulti | M::kEnabled | M::kWhileRunning, 5, true,
         M::kMulti | M::kEnabled | M::kWhileRunning},
        {M::kMulti | M::kEnabled, M::kMulti | M::kEnabled, 128, false, 0},  // above the merged ids
        {M::kMulti | M::kEnabled | M::kAlwaysMerge, M::kMulti | M::kEnabled, 200, true,
         M::kMulti | M::kEnabled | M::kAlwaysMerge},
    };
    for (const Case& c : cases) {
        M mine, theirs;
        mine.AddItem(L"x", c.id, c.mine);
        theirs.AddItem(L"y", c.id, c.theirs);
        // The id range is half open: with 0 and 128 an id of 128 is already outside, so that entry
        // is dropped even though both menus carry it.
        mine.Intersect(theirs, 0, 128);
        ASSERT_EQ(mine.GetCount(), c.kept ? 1 : 0) << c.mine << " " << c.theirs << " " << c.id;
        if (c.kept) {
            EXPECT_EQ(mine.GetEntry(0).flags, c.result) << c.mine << " " << c.theirs;
            // The two menus name the entry differently, x and y, to show that the text of the menu
            // being narrowed is the one kept.
            EXPECT_EQ(mine.GetEntry(0).text, L"x");
        }
    }
    // Order and absence: only ids both menus have, in this menu's order.
    M a, b;
    a.AddItem(L"one", 1, 3);
    a.AddItem(L"two", 2, 3);
    a.AddItem(L"three", 3, 3);
    b.AddItem(L"three", 3, 3);
    b.AddItem(L"one", 1, 3);
    a.Intersect(b, 0, 128);
    ASSERT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a.GetEntry(0).id, 1);
    EXPECT_EQ(a.GetEntry(1).id, 3);
    // Two entries are left, so 5 and -1 both miss. Such an index gives a blank entry, with empty
    // text and id 0, rather than a read outside the list.
    EXPECT_EQ(a.GetEntry(5).text, L"");
    EXPECT_EQ(a.GetEntry(-1).id, 0);
}

TEST(ExplorerMenu, AppendToGraysDisabledAndRunningEntries) {
    // Writes each appended entry as its text plus a sign, + for usable and - for grayed, so a
    // whole menu can be compared as one string.
    struct Target : MacroTreeMenu::Target {
        void AppendItem(int id, const std::wstring& text, bool grayed) override {
            out += text + (grayed ? L"-" : L"+");
        }
        std::wstring out;
    };
    MacroTreeMenu menu;
    menu.AddItem(L"a", 1, MacroTreeMenu::kEnabled);
    menu.AddItem(L"b", 2, MacroTreeMenu::kEnabled | MacroTreeMenu::kWhileRunning);
    menu.AddItem(L"c", 3, 0);
    Target idle, running;
    menu.AppendTo(idle, false);
    // The second argument says whether something is running. Then a lacks kWhileRunning and turns
    // gray while b stays usable; c has no flags and is gray in both states.
    menu.AppendTo(running, true);
    EXPECT_EQ(idle.out, L"a+b+c-");
    EXPECT_EQ(running.out, L"a-b+c-");
}

// A tool over memory trees with a real (new) project document.
class ExplorerViewTest : public qvdoc::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        source.document = doc.get();
        tool.SetDocumentSource(&source);
        // The vector is shared with the LineStyle that CreateLines makes, so a test can edit
        // *lines after creation and see the change at the next Rebuild.
        lines = std::make_shared<std::vector<Line>>();
    }
    // The styles passed in are destroyed when this returns, which works because the tool keeps
    // clones of them. It has to return void for ASSERT_TRUE, and a failure there leaves this
    // helper but not the test that called it.
    void Create(std::vector<std::unique_ptr<MacroTreeStyle>> styles, bool toolbar = true) {
        for (auto& style : styles) tool.AddStyle(*style, false);
        std::vector<ExplorerTree*> list;
        // All the trees are handed over even when there are fewer styles. Trees and styles pair up
        // by index, so view 0 works on trees[0].
        for (auto& tree : trees) list.push_back(&tree);
        ASSERT_TRUE(tool.CreateOver(list, toolbar));
    }
    void CreateLines() {
        std::vector<std::unique_ptr<MacroTreeStyle>> styles;
        styles.push_back(std::make_unique<LineStyle>(lines, &log));
        Create(std::move(styles));
    }
    MacroTreeView& view() { return *tool.GetView(0); }
    MemoryTree& tree() { return trees[0]; }

    DocumentSource source;
    MacroTreeToolCore tool;
    MemoryTree trees[MacroTreeToolCore::kMaxStyles];
    std::shared_ptr<std::vector<Line>> lines;
    Log log;
};

// A path runs from the item up to its topmost parent. Each step is the number of earlier siblings
// with the same name, as two hex digits, followed by the name: the eleventh x under the first G is
// 0ax, 00G, and the x under the second G is 00x, 01G.
TEST_F(ExplorerViewTest, SelectionPathsCountTwinsInHex) {
    std::vector<Line> children;
    for (int i = 0; i < 12; ++i) children.push_back(Leaf(L"x"));
    children.push_back(Leaf(L"y"));
    *lines = {Group(L"G", children), Group(L"G", {Leaf(L"x")})};
    CreateLines();
    struct Case {
        const wchar_t* parent;
        int twin;
        std::vector<std::wstring> path;
    };
    const Case cases[] = {
        {L"G", 0, {L"00x", L"00G"}},  {L"G", 1, {L"01x", L"00G"}},  {L"G", 10, {L"0ax", L"00G"}},
        {L"G", 11, {L"0bx", L"00G"}}, {L"G2", 0, {L"00x", L"01G"}},
    };
    for (const Case& c : cases) {
        TreeItem parent = tree().GetFirstChild(nullptr);
        // G2 is just this table's label for the second group; both groups are named G in the tree,
        // which is what makes them twins.
        if (std::wstring(c.parent) == L"G2") parent = tree().GetNextSibling(parent);
        TreeItem item = tree().GetFirstChild(parent);
        // The twelve x leaves come before y, so stepping c.twin siblings on from the first child
        // lands on the twin with that count.
        for (int i = 0; i < c.twin; ++i) item = tree().GetNextSibling(item);
        EXPECT_EQ(view().SelectionPath(item), c.path);
        EXPECT_EQ(view().FollowPath(c.path), item);
        // The same twin is selected again after a rebuild.
        tree().ClearSelection();
        tree().SelectItem(item);
        view().Rebuild(false);
        ASSERT_EQ(tree().GetSelectedItems().size(), 1u);
        // The pointer itself must be unchanged: a rebuild without clearing reuses the items, so
        // the selection comes back on the same one.
        EXPECT_EQ(tree().GetSelectedItems()[0], item);
        EXPECT_EQ(view().SelectionPath(tree().GetSelectedItems()[0]), c.path);
    }
    // A path leads nowhere when a parent on it does not exist, as with H, or when its first two
    // characters are not a hex number, as with zz.
    EXPECT_EQ(view().FollowPath({L"00x", L"00H"}), nullptr);
    EXPECT_EQ(view().FollowPath({L"zzx"}), nullptr);
}

TEST_F(ExplorerViewTest, RebuildKeepsExpansionAndSelectionAndReusesItems) {
    *lines = {Group(L"A", {Group(L"A1", {Leaf(L"leaf")}), Leaf(L"a2")}), Group(L"B", {Leaf(L"b1")}), Leaf(L"C")};
    CreateLines();
    // In a dump + marks an expanded item, * a selected one, and ! stands on the groups, while the
    // indent shows the depth. After a first population the groups are all expanded.
    EXPECT_EQ(tree().Dump(), L"A + !\n  A1 + !\n    leaf\n  a2\nB + !\n  b1\nC\n");
    // The user collapses B and selects leaf.
    static_cast<MemoryTree::Item*>(tree().Find(L"B"))->expanded = false;
    tree().SelectItem(tree().Find(L"A/A1/leaf"));
    // The tree counts the items it has created, so an equal count after the rebuild proves that
    // none was deleted and made again.
    const int appended = tree().appended;
    view().Rebuild(false);
    EXPECT_EQ(tree().Dump(), L"A + !\n  A1 + !\n    leaf *\n  a2\nB !\n  b1\nC\n");
    EXPECT_EQ(tree().appended, appended);  // every item reused
    EXPECT_EQ(view().GetNodeCount(), 7);
    // A line that disappears takes its item with it; the selection follows its path.
    (*lines)[0].children.erase((*lines)[0].children.begin() + 1);
    lines->pop_back();
    view().Rebuild(false);
    EXPECT_EQ(tree().Dump(), L"A + !\n  A1 + !\n    leaf *\nB !\n  b1\n");
    // Seven nodes less a2 and C leaves five. Item and node lists have to shrink together, as items
    // refer to their nodes by number.
    EXPECT_EQ(view().GetNodeCount(), 5);
    // Clearing rebuilds from nothing: groups expanded again, and no selection to follow.
    view().Rebuild(true);
    EXPECT_EQ(tree().Dump(), L"A + !\n  A1 + !\n    leaf\nB + !\n  b1\n");
}

TEST_F(ExplorerViewTest, NonGroupsAreNeverBoldAndItemsPastTheNodesHaveNone) {
    *lines = {Leaf(L"plain")};
    CreateLines();
    EXPECT_FALSE(tree().IsItemBold(tree().Find(L"plain")));
    EXPECT_EQ(view().NodeAt(5), nullptr);
    MemoryTree::Item stray;
    // An item's data is the number of its node. This view has one node, so 99 points past the end
    // and must be answered with null, and a command on such an item with false.
    stray.data = 99;
    EXPECT_EQ(view().NodeForItem(&stray), nullptr);
    EXPECT_EQ(view().NodeForItem(nullptr), nullptr);
    EXPECT_FALSE(view().DoCommand(&stray, 0));
}

TEST_F(ExplorerViewTest, RebuildsAskedDuringACommandRunOnceAfterIt) {
    *lines = {Leaf(L"a", true), Leaf(L"b", true)};
    CreateLines();
    const int before = view().GetPopulateCount();
    const int appendedBefore = tree().appended;
    log.onCommand = [&](MacroTreeNode& node, int command) {
        // The command asks ten times and only the fifth request clears. Nothing may be populated
        // while the command runs, because the node being used belongs to the population that a
        // rebuild replaces.
        for (int i = 0; i < 10; ++i) node.GetContext().view->Rebuild(i == 4);
        EXPECT_EQ(view().GetPopulateCount(), before);
        return true;
    };
    EXPECT_TRUE(view().DoCommand(tree().Find(L"a"), 7));
    EXPECT_EQ(view().GetPopulateCount(), before + 1);
    // The clearing request counts even though five plain ones follow it: a and b are both created
    // anew, hence two more items.
    EXPECT_EQ(tree().appended, appendedBefore + 2);  // one of the requests cleared the tree
    EXPECT_EQ(log.Joined(), L"cmd 7 a");
    // Without a clearing request the items are reused.
    log.onCommand = [&](MacroTreeNode& node, int) {
        // This handler replaces the first one, whose check against the old populate count would
        // fail in a second command.
        node.GetContext().view->Rebuild(false);
        node.GetContext().view->Rebuild(false);
        return true;
    };
    view().DoCommand(tree().Find(L"b"), 7);
    EXPECT_EQ(view().GetPopulateCount(), before + 2);
    EXPECT_EQ(tree().appended, appendedBefore + 2);
}

TEST_F(ExplorerViewTest, EnterAndDeleteActOnlyOnAFirstKeyPress) {
    *lines = {Leaf(L"a", true), Leaf(L"b", true), Leaf(L"c")};
    CreateLines();
    // The nodes are selected in the reverse of their display order, so that the Delete case can
    // tell the two orders apart: it must give a before b. The item selected last is the caret, the
    // one Enter acts on.
    tree().SelectItem(tree().Find(L"c"));
    tree().SelectItem(tree().Find(L"b"));
    tree().SelectItem(tree().Find(L"a"));  // the caret
    struct Case {
        MacroTreeView::Key key;
        int repeat;
        const wchar_t* events;
    };
    const Case cases[] = {
        {MacroTreeView::Key::Enter, 1, L"default a"},
        {MacroTreeView::Key::Enter, 2, L""},
        {MacroTreeView::Key::Enter, 5, L""},
        // Delete reaches every selected action node, in display order (c has no actions).
        {MacroTreeView::Key::Delete, 1, L"cmd 3 a|cmd 3 b"},
        {MacroTreeView::Key::Delete, 2, L""},
    };
    for (const Case& c : cases) {
        log.events.clear();
        // A repeated press does nothing, yet it is still reported as handled, so a held key does
        // not go on to the tree.
        EXPECT_TRUE(view().OnKeyDown(c.key, c.repeat, false, false));
        EXPECT_EQ(log.Joined(), c.events) << static_cast<int>(c.key) << " x" << c.repeat;
    }
    EXPECT_FALSE(view().OnKeyDown(MacroTreeView::Key::Other, 1, false, false));
    // One style only: Left and Right go on to the tree.
    EXPECT_FALSE(view().OnKeyDown(MacroTreeView::Key::Left, 1, false, false));
}

TEST_F(ExplorerViewTest, LeftAndRightWalkTheStylesRoundTheEnds) {
    std::vector<std::unique_ptr<MacroTreeStyle>> styles;
    for (int i = 0; i < 3; ++i) {
        // Every style gets lines of its own, s0 to s2, so the text found in a tree tells which
        // style filled it.
        auto own = std::make_shared<std::vector<Line>>(std::vector<Line>{Leaf(L"s" + std::to_wstring(i))});
        styles.push_back(std::make_unique<LineStyle>(own, &log));
    }
    Create(std::move(styles));
    const struct {
        MacroTreeView::Key key;
        bool shift;
        int expected;
    } steps[] = {
        {MacroTreeView::Key::Left, false, 2},
        {MacroTreeView::Key::Right, false, 0},
        {MacroTreeView::Key::Right, false, 1},
        {MacroTreeView::Key::Right, true, 1},
    };
    for (const auto& step : steps) {
        // An index of -1 means the current view. The steps build on each other: from style 0 Left
        // wraps to 2, Right wraps back to 0 and then goes to 1, and Right with Shift leaves it at
        // 1.
        MacroTreeView& current = *tool.GetView(-1);
        current.GetTree()->SelectItem(current.GetTree()->GetFirstChild(nullptr));
        current.OnKeyDown(step.key, 1, step.shift, false);
        EXPECT_EQ(tool.GetCurrentStyle(), step.expected);
        EXPECT_NE(trees[step.expected].Find(L"s" + std::to_wstring(step.expected)), nullptr);
    }
}

TEST_F(ExplorerViewTest, ContextMenuOfASelectionHoldsWhatEveryActionNodeOffers) {
    Line a = Leaf(L"a", true), b = Leaf(L"b", true), c = Leaf(L"c");
    a.menu = {{L"Open", 3, 0}, {L"Delete", 1, 0}, {L"Rename", 1, 0}};
    a.menu[0] = {L"Open", MacroTreeMenu::kEnabled, 0};
    a.menu[1] = {L"Delete", MacroTreeMenu::kEnabled | MacroTreeMenu::kMulti, 3};
    a.menu[2] = {L"Rename", MacroTreeMenu::kEnabled, 9};
    b.menu = {{L"Delete", MacroTreeMenu::kEnabled | MacroTreeMenu::kMulti, 3}, {L"Open", MacroTreeMenu::kEnabled, 0}};
    c.menu = {{L"Other", MacroTreeMenu::kEnabled, 40}};  // no actions: not asked
    *lines = {a, b, c};
    CreateLines();
    // Nothing is selected yet, so the menu is a's own with all three entries, unmerged.
    const MacroTreeMenu single = view().BuildContextMenu(tree().Find(L"a"));
    EXPECT_EQ(single.GetCount(), 3);
    tree().SelectItem(tree().Find(L"b"));
    tree().SelectItem(tree().Find(L"c"));
    const MacroTreeMenu merged = view().BuildContextMenu(tree().Find(L"a"));
    // Rename goes because b has no id 9, and the order is a's although b lists Delete first. Had c
    // been asked as well, its single id 40 would have left nothing in common.
    ASSERT_EQ(merged.GetCount(), 2);
    EXPECT_EQ(merged.GetEntry(0).text, L"Open");
    EXPECT_EQ(merged.GetEntry(0).flags, 0u);  // not multi-capable: disabled
    EXPECT_EQ(merged.GetEntry(1).text, L"Delete");
    EXPECT_EQ(merged.GetEntry(1).flags, MacroTreeMenu::kEnabled | MacroTreeMenu::kMulti);
}

TEST_F(ExplorerViewTest, ANodeWhoseMacroWentIsDroppedAtTheRebuild) {
    doc->AppendMacro(std::make_unique<qvfix::TestMacro>(L"alpha"));
    doc->AppendMacro(std::make_unique<qvfix::TestMacro>(L"beta"));
    std::vector<std::unique_ptr<MacroTreeStyle>> styles;
    styles.push_back(std::make_unique<TestMacroStyle>(&log));
    Create(std::move(styles));
    // The new document already holds one macro, and its name is read from there rather than
    // assumed.
    const std::wstring main = doc->GetMacro(0)->GetName();
    EXPECT_EQ(tree().Dump(), L"Macros + !\n  " + main + L"\n  alpha\n  beta\n");
    TreeItem alpha = tree().Find(L"Macros/alpha");
    // The macro goes between the notice and the rebuild: the node finds nothing and does nothing.
    doc->RemoveMacro(L"alpha");
    // The item is still in the tree, as no rebuild has run. Command 0 tries the node's default
    // action first and then goes on as an ordinary command, which is why the log has two entries
    // for it; command 3 has one.
    EXPECT_FALSE(view().DoCommand(alpha, 0));
    EXPECT_FALSE(view().DoCommand(alpha, 3));
    EXPECT_EQ(log.Joined(), L"default alpha gone|cmd 0 alpha gone|cmd 3 alpha gone");
    view().Rebuild(false);
    EXPECT_EQ(tree().Dump(), L"Macros + !\n  " + main + L"\n  beta\n");
    EXPECT_EQ(view().GetNodeCount(), 3);
    // Deleting two selected macros with one key press: one rebuild, after both.
    doc->AppendMacro(std::make_unique<qvfix::TestMacro>(L"gamma"));
    // An appended macro has no item until the view is populated again, so this has to come before
    // gamma can be found and selected.
    view().Rebuild(false);
    tree().SelectItem(tree().Find(L"Macros/gamma"));
    tree().SelectItem(tree().Find(L"Macros/beta"));
    const int before = view().GetPopulateCount();
    log.events.clear();
    view().OnKeyDown(MacroTreeView::Key::Delete, 1, false, false);
    EXPECT_EQ(log.Joined(), L"cmd 3 beta|cmd 3 gamma");
    // A rebuild between the two deletions would replace the nodes while the second was still to be
    // handled. The count may therefore rise by one at most, and the dump shows both macros gone.
    EXPECT_EQ(view().GetPopulateCount(), before + 1);
    EXPECT_EQ(doc->GetMacroCount(), 1);
    EXPECT_EQ(tree().Dump(), L"Macros + !\n  " + main + L"\n");
}

TEST_F(ExplorerViewTest, BannerDescribesASingleSelectedNonGroup) {
    doc->AppendMacro(std::make_unique<qvfix::TestMacro>(L"alpha"));
    std::vector<std::unique_ptr<MacroTreeStyle>> styles;
    styles.push_back(std::make_unique<TestMacroStyle>(&log));
    Create(std::move(styles));
    TreeItem alpha = tree().Find(L"Macros/alpha");
    tree().SelectItem(alpha);
    // The change is reported by hand, as the control would do it. Labels and values match line by
    // line: Macro is alpha, Parameters is 0.
    view().OnSelectionChanged(alpha, nullptr);
    EXPECT_EQ(tool.GetBannerLabels(), L"Macro:\nParameters:");
    EXPECT_EQ(tool.GetBannerValues(), L"alpha\n0");
    TreeItem heading = tree().Find(L"Macros");
    tree().SelectItem(heading);
    view().OnSelectionChanged(heading, nullptr);
    EXPECT_EQ(tool.GetBannerLabels(), L"");  // two selected
    // SelectItem adds to the selection instead of replacing it, so alpha has to be cleared before
    // the heading can be the single selected item.
    tree().ClearSelection();
    tree().SelectItem(heading);
    view().OnSelectionChanged(heading, nullptr);
    EXPECT_EQ(tool.GetBannerValues(), L"");  // a group
}

TEST_F(ExplorerViewTest, WithoutADocumentAPopulationEmptiesTheView) {
    *lines = {Leaf(L"a")};
    CreateLines();
    EXPECT_NE(tree().Find(L"a"), nullptr);
    // The source itself stays set and merely has no document to give; the next rebuild then
    // removes the items that were there.
    source.document = nullptr;
    view().Rebuild(false);
    EXPECT_EQ(tree().Dump(), L"");
}

TEST_F(ExplorerViewTest, EmptySelectionDisallowedSelectsTheFirstUsableNode) {
    *lines = {Group(L"G", {Group(L"H", {})})};
    // This is set before creation because the first population already picks the item. With groups
    // alone in the tree the first of them, G, is taken.
    tool.SetAllowEmptySelection(false);
    CreateLines();
    ASSERT_EQ(tree().GetSelectedItems().size(), 1u);
    EXPECT_EQ(tree().GetSelectedItems()[0], tree().Find(L"G"));
    // The control reports an emptied selection: the old item is selected again, nothing reported.
    TreeItem g = tree().Find(L"G");
    tree().ClearSelection();
    // The arguments are the new item, none, and the old one, g. False tells the caller that there
    // was no change to report.
    EXPECT_FALSE(view().OnSelectionChanged(nullptr, g));
    EXPECT_EQ(tree().GetSelectedItems().size(), 1u);
}

TEST_F(ExplorerViewTest, FirstNonGroupIsPreferredWhenSelectionMayNotBeEmpty) {
    *lines = {Group(L"G", {Leaf(L"x")})};
    tool.SetAllowEmptySelection(false);
    CreateLines();
    ASSERT_EQ(tree().GetSelectedItems().size(), 1u);
    // G comes first in the tree, but a leaf is chosen over a group even when it lies deeper.
    EXPECT_EQ(tree().GetSelectedItems()[0], tree().Find(L"G/x"));
}

TEST(ExplorerTool, StylesAreLimitedAndFixedAtCreation) {
    MacroTreeToolCore tool;
    MacroTreeStyle style;
    EXPECT_FALSE(tool.CreateOver({}, true));  // no style: nothing made
    EXPECT_FALSE(tool.IsCreated());
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(tool.AddStyle(style, false), i);
    // AddStyle returns the new number of styles. A seventeenth is refused, so the number stays at
    // 16, and passing true does not move the current style from 0.
    EXPECT_EQ(tool.AddStyle(style, true), 16);
    EXPECT_EQ(tool.GetStyleCount(), 16);
    EXPECT_EQ(tool.GetStyle(16), nullptr);
    EXPECT_EQ(tool.GetView(16), nullptr);
    EXPECT_EQ(tool.GetCurrentStyle(), 0);
    MemoryTree tree;
    EXPECT_TRUE(tool.CreateOver({&tree}, false));
    // Once the tool is created the set of styles is closed and AddStyle answers 0, which Reset
    // does not undo.
    EXPECT_EQ(tool.AddStyle(style, false), 0);
    tool.Reset();
    EXPECT_EQ(tool.AddStyle(style, false), 0);  // a reset tool is not made again
}

TEST(ExplorerTool, ClonedStylesStartWithoutPopulations) {
    MacroTreeStyle style;
    style.CountPopulation();
    EXPECT_EQ(style.GetPopulationCount(), 1);
    EXPECT_EQ(style.Clone()->GetPopulationCount(), 0);
    MacroTreeToolCore tool;
    tool.AddStyle(style, true);
    // The tool keeps a clone, so the count of 1 on the style passed in does not carry over.
    EXPECT_EQ(tool.GetStyle()->GetPopulationCount(), 0);
}

TEST(ExplorerTool, WithoutAToolbarSelectingAStyleOnlyRebuilds) {
    MacroTreeToolCore tool;
    Log log;
    for (int i = 0; i < 2; ++i)
        tool.AddStyle(LineStyle(std::make_shared<std::vector<Line>>(std::vector<Line>{Leaf(L"x")}), &log), false);
    MemoryTree trees[2];
    DocumentSource source;
    CBrevantoDoc document;
    source.document = &document;
    tool.SetDocumentSource(&source);
    ASSERT_TRUE(tool.CreateOver({&trees[0], &trees[1]}, false));
    const int before = tool.GetView(0)->GetPopulateCount();
    tool.SelectStyle(1);
    EXPECT_EQ(tool.GetCurrentStyle(), 0);
    // Without a toolbar the request for style 1 leaves style 0 current and populates its view once
    // more; the second tree stays empty.
    EXPECT_EQ(tool.GetView(0)->GetPopulateCount(), before + 1);
    EXPECT_EQ(trees[1].Dump(), L"");
}

}  // namespace
