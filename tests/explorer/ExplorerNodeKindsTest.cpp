// The node kinds of macros, components and markers against a real project document over trees
// in memory: the drop data words and the messages of a tracked drag, the text drags, the macro
// commands and menus, and the marker lists with their commands.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "document/ProjectFixture.h"
#include "explorer/ExplorerFixture.h"
#include "explorer/MacroTreeComponents.h"
#include "explorer/MacroTreeMarkers.h"
#include "explorer/MacroTreePaneStyles.h"
#include "explorer/MacroTreeProgram.h"
#include "explorer/MacroTreeStyles.h"
#include "explorer/MacroTreeWebLinks.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/DocFixture.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"

using namespace explorertest;

namespace {

// An unlisted number comes back in brackets, 999 as "[999]", so a heading or message with an
// unexpected number shows up in a failed comparison instead of as an empty text.
std::wstring NodeText(std::uint32_t number) {
    static const std::map<std::uint32_t, std::wstring> texts = {
        {163, L"Macros"},          {194, L"Components"},       {368, L"Delete"},        {390, L"Name"},
        {398, L"Return value"},    {33379, L"Bookmarks"},      {33384, L"Add New..."},  {33387, L"Remove All"},
        {33389, L"Bookmark All"},  {33459, L"Search Results"}, {33468, L"Breakpoints"}, {33474, L"Errors"},
        {33623, L"Disabled Icons"}};
    const auto it = texts.find(number);
    return it == texts.end() ? L"[" + std::to_wstring(number) + L"]" : it->second;
}

// Records what the nodes ask of the program.
class RecordingProgram : public MacroTreeProgram {
public:
    // Calls are kept in the order they arrive, which lets the drag test compare the whole sequence
    // of messages and not just their presence.
    void PostMainWindowMessage(int message, long wParam, long lParam) override {
        posted.emplace_back(message, wParam, lParam);
    }
    // An empty name stands for a new macro from scratch, as the heading asks for it; a leaf passes
    // its own macro's name.
    void NewMacro(CBrevantoDoc&, const std::wstring& from) override { newMacros.push_back(from); }
    void OpenAddress(const std::wstring& address) override { opened.push_back(address); }
    std::vector<std::tuple<int, long, long>> posted;
    std::vector<std::wstring> opened;
    std::vector<std::wstring> newMacros;
};

class ExplorerNodeKinds : public qvdoc::ProjectTest {
protected:
    // The base has to run first because it provides the document whose raw pointer goes into the
    // source. The text loader is in place before a test makes a style, so headings get the texts
    // that the tests use in their paths.
    void SetUp() override {
        ProjectTest::SetUp();
        SetNumberedTextLoader(NodeText);
        SetMacroTreeProgram(&program);
        source.document = doc.get();
        tool.SetDocumentSource(&source);
    }
    // Loader and program are registered globally, and the program is a member of this fixture.
    // Without the reset, the registration would still point at it after the fixture is destroyed.
    void TearDown() override {
        SetMacroTreeProgram(nullptr);
        SetNumberedTextLoader(nullptr);
        ProjectTest::TearDown();
    }
    // A failed ASSERT leaves just this helper, not the calling test, which would then go on
    // without a usable view.
    void Create(const MacroTreeStyle& style) {
        tool.AddStyle(style, true);
        ASSERT_TRUE(tool.CreateOver({&tree}, false));
    }
    // Valid after Create, which sets up the tool over the one tree in memory.
    MacroTreeView& View() { return *tool.GetView(0); }
    MacroTreeNode* Node(const std::wstring& path) { return View().NodeForItem(tree.Find(path)); }
    bool Command(const std::wstring& path, int command) { return View().DoCommand(tree.Find(path), command); }
    // The item is made the sole selection first, so that a selection left by an earlier step
    // cannot influence the menu. With enabledOnly, entries that are present but greyed are left
    // out, which lets a test tell "not offered" from "offered but disabled".
    std::vector<int> MenuIds(const std::wstring& path, bool enabledOnly = false) {
        tree.ClearSelection();
        tree.SelectItem(tree.Find(path));
        const MacroTreeMenu menu = View().BuildContextMenu(tree.Find(path));
        std::vector<int> ids;
        for (int i = 0; i < menu.GetCount(); ++i)
            if (!enabledOnly || (menu.GetEntry(i).flags & MacroTreeMenu::kEnabled)) ids.push_back(menu.GetEntry(i).id);
        return ids;
    }
    // The description is what the marker lists show as the leaf's text, so it doubles as the path
    // by which a test finds the icon.
    BVCalculationCmd* Calc(BVFlowline& macro, const wchar_t* description) {
        BVCalculationCmd* icon = qvdoc::AddCalculation(macro, {L"x = 1"});
        icon->SetDescription(description);
        return icon;
    }

    RecordingProgram program;
    DocumentSource source;
    MacroTreeToolCore tool;
    MemoryTree tree;
};

// The position fills the low 16 bits and the macro index the high 16, negative values in two's
// complement: position 2 with macro -3 gives 0xFFFD in the high half and 0x0002 in the low. The
// result is cast to unsigned because a negative macro sets the top bit.
TEST(ExplorerDropData, ComponentMacroWords) {
    const struct {
        int position, macro;
        std::uint32_t word;
    } cases[] = {
        {3, 2, 0x00020003u}, {3, -1, 0xFFFF0003u}, {1, 0, 0x00000001u}, {0, 5, 0x00050000u}, {2, -3, 0xFFFD0002u}};
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(MakeComponentMacroDropData(c.position, c.macro)), c.word)
            << c.position << " " << c.macro;
}

TEST_F(ExplorerNodeKinds, AMacroDraggedOutPostsItsPositionAndTheMainMacroStays) {
    // Zed is appended before Alpha, so their positions are 1 and 2 behind the main macro at 0, the
    // opposite of their order by name.
    doc->AppendMacro(std::make_unique<qvfix::TestMacro>(L"Zed"));
    doc->AppendMacro(std::make_unique<qvfix::TestMacro>(L"Alpha"));
    const std::wstring main = doc->GetFirstMacro()->GetName();
    Create(MacroTreeStyle_Macros(true));
    // Listed by name, but the data word is the position in the document's list.
    std::wstring text;
    ASSERT_EQ(View().BeginDrag(tree.Find(L"Macros/Zed"), {5, 6}, text), MacroTreeView::DragKind::Tracked);
    ASSERT_TRUE(View().TrackDrag({300, 40}));
    View().EndDrag({310, 45}, false);
    using Post = std::tuple<int, long, long>;
    // The start posts 1144, tracking posts 1134 with 1, and the release posts 1134 with 0 before
    // 1124 delivers the data word. The point is packed with y in the high half, so {300, 40}
    // becomes (40 << 16) | 300.
    EXPECT_EQ(program.posted,
              (std::vector<Post>{
                  {1144, 0, 0}, {1134, 1, (40L << 16) | 300}, {1134, 0, (45L << 16) | 310}, {1124, 32809, 1}}));
    program.posted.clear();
    ASSERT_EQ(View().BeginDrag(tree.Find(L"Macros/Alpha"), {5, 6}, text), MacroTreeView::DragKind::Tracked);
    // There is no TrackDrag this time, so the release point directly follows the start message, at
    // index 1.
    View().EndDrag({-2, 3}, false);
    EXPECT_EQ(program.posted.back(), Post(1124, 32809, 2));
    EXPECT_EQ(program.posted[1], Post(1134, 0, (3L << 16) | 0xFFFE));  // x packed as signed 16 bits
    // The main macro, and a release inside the tree, post nothing.
    program.posted.clear();
    // The list of posts is not cleared between these drags. The single entry counted at the end
    // therefore also shows that the two refused ones posted nothing, not even a start.
    EXPECT_EQ(View().BeginDrag(tree.Find(L"Macros/" + main), {5, 6}, text), MacroTreeView::DragKind::None);
    EXPECT_EQ(View().BeginDrag(tree.Find(L"Macros"), {5, 6}, text), MacroTreeView::DragKind::None);
    ASSERT_EQ(View().BeginDrag(tree.Find(L"Macros/Zed"), {5, 6}, text), MacroTreeView::DragKind::Tracked);
    View().EndDrag({10, 10}, true);
    EXPECT_EQ(program.posted.size(), 1u);  // only the start
}

// The dragged text is the name with empty parentheses, even though this macro has a parameter. The
// full signature appears in the tip and the banner, which look the macro up in the document.
TEST_F(ExplorerNodeKinds, MacrosForACallDragTheirNameAndTipLikeTheMacro) {
    auto sub = std::make_unique<qvfix::TestMacro>(L"Sub");
    sub->AddParam(L"n", 1);
    sub->SetReturnType(1);
    sub->SetDescription(L"adds one");
    doc->AppendMacro(std::move(sub));
    Create(MacroTreeStyle_Macros(false));
    std::wstring text;
    EXPECT_EQ(View().BeginDrag(tree.Find(L"Macros/Sub()"), {1, 1}, text), MacroTreeView::DragKind::Text);
    EXPECT_EQ(text, L"Sub()");
    BVFlowline* macro = doc->FindMacro(L"Sub");
    const std::wstring tip = View().GetInfoTip(tree.Find(L"Macros/Sub()"));
    EXPECT_EQ(tip, macro->GetSignatureText(true, true) + L"\nadds one");
    std::wstring labels, values;
    Node(L"Macros/Sub()")->GetBannerText(labels, values);
    // The trailing line break leaves an empty third label, so the description stands in the values
    // without a caption. The return value in between is not compared here.
    EXPECT_EQ(labels, L"Name\nReturn value\n");
    EXPECT_EQ(values.substr(0, values.find(L'\n')), macro->GetSignatureText(false, true));
    EXPECT_EQ(values.substr(values.rfind(L'\n') + 1), L"adds one");
    // Gone: the name alone, no tip.
    doc->RemoveMacro(L"Sub");
    // The tree is deliberately not rebuilt after the removal: the node outlives its macro for a
    // while and has to answer from its own text.
    Node(L"Macros/Sub()")->GetBannerText(labels, values);
    EXPECT_EQ(labels, L"Name");
    EXPECT_EQ(values, L"Sub()");
    EXPECT_EQ(Node(L"Macros/Sub()")->GetInfoTip(), L"");
}

TEST_F(ExplorerNodeKinds, MacroMenusAndCommands) {
    doc->AppendMacro(std::make_unique<qvfix::TestMacro>(L"Sub"));
    const std::wstring main = doc->GetFirstMacro()->GetName();
    Create(MacroTreeStyle_Macros(true));
    // Entry 3 is Delete, and it is the one entry that the main macro's menu lacks compared with
    // this one.
    EXPECT_EQ(MenuIds(L"Macros/Sub"), (std::vector<int>{1, 129, 65, 4, 5, 3, 2}));
    EXPECT_EQ(MenuIds(L"Macros/" + main), (std::vector<int>{1, 129, 65, 4, 5, 2}));  // no delete
    EXPECT_EQ(MenuIds(L"Macros"), (std::vector<int>{2}));
    // Double click on the heading: a new macro; on a leaf: its flowchart.
    tree.ClearSelection();
    // OnDoubleClick takes no item and works on the selection, so the heading must be selected
    // first. Its command creates a macro, while command 0 on a leaf shows the flowchart.
    tree.SelectItem(tree.Find(L"Macros"));
    EXPECT_TRUE(View().OnDoubleClick());
    EXPECT_EQ(program.newMacros, (std::vector<std::wstring>{L""}));
    EXPECT_TRUE(Command(L"Macros/Sub", 0));
    EXPECT_EQ(frame.shown, (std::vector<std::wstring>{L"Sub"}));
    EXPECT_TRUE(Command(L"Macros/Sub", 5));
    EXPECT_EQ(program.newMacros.back(), L"Sub");
    // Delete asks; No keeps the macro, Yes removes it and the rebuild drops its line.
    messages.answers = {IDNO};
    // True means that the command was handled, not that something was deleted: it comes back after
    // No as well. Message 164 is the question.
    EXPECT_TRUE(Command(L"Macros/Sub", 3));
    EXPECT_TRUE(messages.Saw(164));
    EXPECT_NE(doc->FindMacro(L"Sub"), nullptr);
    messages.answers = {IDYES};
    EXPECT_TRUE(Command(L"Macros/Sub", 3));
    EXPECT_EQ(doc->FindMacro(L"Sub"), nullptr);
    // No rebuild is called here, unlike in the marker tests, so the deletion itself has to refresh
    // the tree.
    EXPECT_EQ(tree.Find(L"Macros/Sub"), nullptr);
}

TEST_F(ExplorerNodeKinds, AMacroThatIsCalledIsNotDeleted) {
    doc->AppendMacro(std::make_unique<qvfix::TestMacro>(L"Sub"));
    auto* call = new BVMacroCallCmd();
    call->SetCall(L"Sub", {}, L"");
    call->SetDescription(L"the call");
    doc->GetFirstMacro()->InsertCommand(call, doc->GetFirstMacro()->GetCommands().front());
    Create(MacroTreeStyle_Macros(true));
    // Yes is prepared although no question is expected. If the check for callers were skipped, the
    // macro would really be deleted and the last expectation would fail. Message 162 reports the
    // refusal, and 164 must not appear.
    messages.answers = {IDYES};
    EXPECT_TRUE(Command(L"Macros/Sub", 3));
    EXPECT_TRUE(messages.Saw(162));
    EXPECT_FALSE(messages.Saw(164));
    EXPECT_NE(doc->FindMacro(L"Sub"), nullptr);
}

TEST_F(ExplorerNodeKinds, BookmarksListEitherPartAndDeleteClearsBoth) {
    BVFlowline& main = *doc->GetFirstMacro();
    BVCalculationCmd* first = Calc(main, L"first");
    auto* loop = new BVLoopCmd(main.GetName());
    loop->SetDescription(L"the loop\nsecond line");
    // The loop goes in after "first", which is also the order in which the list shows them.
    main.InsertCommand(loop, first);
    BVCalculationCmd* plain = Calc(main, L"plain");
    first->SetFlag(kFlagBookmark, true, 0);
    // The flags are kept per part of an icon, and the last argument picks the part. A list that
    // looked at part 0 alone would miss this loop.
    loop->SetFlag(kFlagBookmark, true, 1);  // only its second part
    Create(MacroTreeStyle_Bookmarks());
    EXPECT_EQ(tree.Dump(), L"Bookmarks + !\n  first\n  the loop\n");
    // Only the first line of the description is used as the leaf's text, and the image is the
    // icon's kind plus 22.
    EXPECT_EQ(static_cast<MemoryTree::Item*>(tree.Find(L"Bookmarks/the loop"))->image, kKindLoop + 22);
    EXPECT_EQ(View().GetInfoTip(tree.Find(L"Bookmarks/first")), main.GetName() + L": first");
    std::wstring labels, values;
    Node(L"Bookmarks/the loop")->GetBannerText(labels, values);
    EXPECT_EQ(labels, L"Macros");
    EXPECT_EQ(values, main.GetName() + L"\nthe loop");
    // Delete on the heading changes nothing; on the leaf it clears both parts.
    EXPECT_FALSE(Command(L"Bookmarks", 3));
    EXPECT_TRUE(loop->GetFlag(kFlagBookmark, 1));
    EXPECT_TRUE(Command(L"Bookmarks/the loop", 3));
    EXPECT_FALSE(loop->GetFlag(kFlagBookmark, 0));
    EXPECT_FALSE(loop->GetFlag(kFlagBookmark, 1));
    tool.RebuildCurrentView();
    EXPECT_EQ(tree.Dump(), L"Bookmarks + !\n  first\n");
    // Disable and enable through the menu's commands.
    EXPECT_TRUE(Command(L"Bookmarks/first", 130));
    EXPECT_TRUE(first->GetFlag(kFlagDisabled, 0));
    EXPECT_TRUE(Command(L"Bookmarks/first", 129));
    EXPECT_FALSE(first->GetFlag(kFlagDisabled, 0));
    EXPECT_FALSE(plain->GetFlag(kFlagBookmark, 0));
}

TEST_F(ExplorerNodeKinds, RemoveAllBreakpointsAsksOnce) {
    BVFlowline& main = *doc->GetFirstMacro();
    Calc(main, L"a")->SetFlag(kFlagBreakpoint, true, 0);
    Calc(main, L"b")->SetFlag(kFlagBreakpoint, true, 0);
    Create(MacroTreeStyle_Breakpoints());
    // The count is compared with the one from before the command, so that messages recorded
    // earlier do not matter. Two breakpoints must still lead to a single question.
    const size_t asked = messages.texts.size();
    messages.answers = {IDNO};
    EXPECT_TRUE(Command(L"Breakpoints", 67));
    EXPECT_EQ(messages.texts.size(), asked + 1);
    // The rebuild reads the flags again, so the unchanged dump shows that No left both breakpoints
    // set and did not merely leave old lines in the tree.
    tool.RebuildCurrentView();
    EXPECT_EQ(tree.Dump(), L"Breakpoints + !\n  a\n  b\n");
    messages.answers = {IDYES};
    EXPECT_TRUE(Command(L"Breakpoints", 67));
    tool.RebuildCurrentView();
    EXPECT_EQ(tree.Dump(), L"Breakpoints + !\n");
}

TEST_F(ExplorerNodeKinds, DisabledIconsAreDeletedUnlessTheirMacroIsLocked) {
    BVFlowline& main = *doc->GetFirstMacro();
    BVCalculationCmd* off = Calc(main, L"off");
    off->SetFlag(kFlagDisabled, true, 0);
    auto* loop = new BVLoopCmd(main.GetName());
    loop->SetDescription(L"loop");
    main.InsertCommand(loop, off);
    Create(MacroTreeStyle_Disabled());
    EXPECT_EQ(tree.Dump(), L"Disabled Icons + !\n  off\n");
    EXPECT_EQ(MenuIds(L"Disabled Icons/off"), (std::vector<int>{1, 129, 3, 67}));
    main.SetLocked(true);
    // With the macro locked the command still counts as handled, but it ends in message 617 and
    // neither the icon nor its flag changes.
    EXPECT_TRUE(Command(L"Disabled Icons/off", 3));
    EXPECT_TRUE(messages.Saw(617));
    EXPECT_EQ(main.GetCommands().size(), 4u);
    EXPECT_TRUE(off->GetFlag(kFlagDisabled, 0));
    main.SetLocked(false);
    EXPECT_TRUE(Command(L"Disabled Icons/off", 3));
    // One command fewer than the 4 above: the loop is not disabled and stays.
    EXPECT_EQ(main.GetCommands().size(), 3u);
    tool.RebuildCurrentView();
    EXPECT_EQ(tree.Dump(), L"Disabled Icons + !\n");
}

TEST_F(ExplorerNodeKinds, IconListsShowLiveEntriesAndBookmarkThem) {
    BVFlowline& main = *doc->GetFirstMacro();
    BVCalculationCmd* a = Calc(main, L"a");
    BVCalculationCmd* gone = Calc(main, L"gone");
    CommandRefList& list = *doc->GetCommandRefList(1);
    // The first line of an entry's text becomes the leaf. An entry with an empty text falls back
    // to the icon's description, which is why "gone" is listed under that name.
    list.SetForCommand(a, L"found here\nmore");
    list.SetForCommand(gone, L"");
    Create(MacroTreeStyle_Iconlist(1, false));
    EXPECT_EQ(tree.Dump(), L"Search Results + !\n  found here\n  gone\n");
    main.DeleteCommand(gone);
    tool.RebuildCurrentView();
    EXPECT_EQ(tree.Dump(), L"Search Results + !\n  found here\n");
    EXPECT_TRUE(Command(L"Search Results", 66));  // skips the deleted icon
    EXPECT_TRUE(a->GetFlag(kFlagBookmark, 0));
    EXPECT_TRUE(Command(L"Search Results/found here", 3));
    EXPECT_EQ(list.GetCount(), 1);  // the dead entry stays in the list, not in the tree
    // This deletion updates the tree without a call to rebuild.
    EXPECT_EQ(tree.Dump(), L"Search Results + !\n");
    list.Clear();
    // An empty list offers Bookmark All and Remove All disabled.
    EXPECT_EQ(MenuIds(L"Search Results"), (std::vector<int>{66, 67}));
    EXPECT_EQ(MenuIds(L"Search Results", true), (std::vector<int>{}));
}

// Kinds 1 to 14 map to the image kind + 22, and a negative kind counts like its positive one: -8
// gives 8 + 22 = 30. Values outside the range, such as 0 and 15, get image 1.
TEST_F(ExplorerNodeKinds, MarkerImagesByIconKind) {
    for (int kind = 1; kind <= 14; ++kind)
        EXPECT_EQ(MacroTreeNode_Marker::GetKindImages(kind), MakeTreeImages(kind + 22, kind + 22));
    EXPECT_EQ(MacroTreeNode_Marker::GetKindImages(-8), MakeTreeImages(30, 30));
    EXPECT_EQ(MacroTreeNode_Marker::GetKindImages(0), MakeTreeImages(1, 1));
    EXPECT_EQ(MacroTreeNode_Marker::GetKindImages(15), MakeTreeImages(1, 1));
}

TEST_F(ExplorerNodeKinds, PaneStylesInToolbarOrder) {
    std::vector<std::wstring> titles;
    for (const auto& style : MakeExplorerPaneStyles(1)) titles.push_back(style->GetTitle());
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"Bookmarks", L"Breakpoints", L"Disabled Icons", L"Search Results",
                                                 L"Errors"}));
    // The registration outlives this test, so the null factory at the end has to take it back
    // under the same pair 0 and 5. The final size check confirms that exactly one style went away.
    RegisterExplorerPaneStyle(0, 5, [] { return std::make_unique<MacroTreeStyle_Bookmarks>(); });
    titles.clear();
    for (const auto& style : MakeExplorerPaneStyles(0)) titles.push_back(style->GetTitle());
    EXPECT_EQ(titles.front(), L"Bookmarks");
    RegisterExplorerPaneStyle(0, 5, nullptr);
    EXPECT_EQ(MakeExplorerPaneStyles(0).size(), titles.size() - 1);
}

}  // namespace

TEST_F(ExplorerNodeKinds, AWebLinkOpensOnlyAWebAddress) {
    const struct {
        const wchar_t* link;
        bool opens;
    } cases[] = {{L"http://www.example.org/a", true},  {L"https://www.example.org/a", true},
                 {L"HTTP://www.example.org/a", false}, {L"file:///etc/passwd", false},
                 {L"javascript:alert(1)", false},      {L" https://www.example.org", false}};
    for (const auto& c : cases) {
        program.opened.clear();
        // The node is built on its own, without a tree or catalogue. Its command reaches the
        // recorder through the program that SetUp registered.
        MacroTreeNode_WebLink link(false, L"link", 0, c.link);
        link.OnCommand(0);
        EXPECT_EQ(program.opened.size(), c.opens ? 1u : 0u) << plat::ToUtf8(c.link);
    }
}
