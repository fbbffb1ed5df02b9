// The explorer as a drop-down under the virtual display: a combo whose chosen reference goes in
// at the editor's caret, group headings left to themselves, and the expression grid making its
// browse cells through the explorer's combo maker.
#include <gtest/gtest.h>
#include <wx/panel.h>

#include "document/ProjectFixture.h"
#include "explorer/ExplorerFixture.h"
#include "explorer/MacroTreeNode_Variable.h"
#include "explorer/ui/MacroTreeBrowse.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "model/VarManager.h"
#include "model/ui/CQVSyntaxControl.h"
#include "ui/UiTestSupport.h"

using namespace explorertest;

namespace {

// A heading holding one variable-like node per reference.
class ReferenceStyle : public MacroTreeStyle {
public:
    explicit ReferenceStyle(std::vector<std::wstring> references) : m_references(std::move(references)) {}
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<ReferenceStyle>(m_references); }
    std::wstring GetTitle() const override { return L"Refs"; }
    // Places the heading after the given sibling, then hangs one variable node under it for each
    // reference, in list order. If the heading can't be placed the result is null and no child is
    // tried; the unique_ptr still owns the node then and frees it.
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                      MacroTreePaths& paths) override {
        auto heading = std::make_unique<MacroTreeNode>(true, L"Refs", 0);
        heading->SetContext(context);
        MacroTreeNode* raw = heading.get();
        TreeItem item = raw->AddToTree(parent, after, paths, true);
        if (!item) return nullptr;
        // AddToTree gave back an item, so the node now belongs to the tree and the unique_ptr must
        // let go or it would be deleted twice. From here on only the item is used.
        heading.release();
        TreeItem last = nullptr;
        // last moves on only when a node was really added, so after a failed add the next
        // reference still follows the last sibling that exists.
        for (const std::wstring& reference : m_references)
            if (TreeItem added =
                    AddNode(context, std::make_unique<MacroTreeNode_Variable>(false, reference, 5), item, last, paths))
                last = added;
        // Has to come after the loop, because it needs the final last. With no references, or none
        // added, last is still null. A context without a view skips this step.
        if (context.view) context.view->DeleteStale(item, last, false);
        return item;
    }

private:
    std::vector<std::wstring> m_references;
};

class ExplorerBrowseUi : public qvdoc::ProjectTest {
protected:
    // The base SetUp comes first because it provides doc. The two variables give the references
    // s[20] and arr[4] a declared type, a string and an int array, which the caret cases depend
    // on.
    void SetUp() override {
        ProjectTest::SetUp();
        doc->GetVarManager().AddVariable(L"s[20]", VAR_STRING, L"");
        doc->GetVarManager().AddVariable(L"arr[4]", VAR_INT, L"");
        source.document = doc.get();
        m_frame = std::make_unique<uitest::TestFrame>(wxSize(420, 300), wxPoint(90, 70));
        panel = new wxPanel(m_frame->get(), wxID_ANY, wxPoint(0, 0), m_frame->get()->GetClientSize());
    }
    // The frame goes first and takes the panel and its child windows with it, so they are gone
    // before the base class tears down the document they look at.
    void TearDown() override {
        m_frame.reset();
        ProjectTest::TearDown();
    }
    // Searches only the direct children of the first top-level item, which is the style's heading.
    // Without a match the id is invalid, so callers check IsOk before using it.
    wxTreeItemId Child(MacroTreeViewCtrl& ctrl, const std::wstring& text) {
        TreeItem heading = ctrl.GetFirstChild(nullptr);
        for (TreeItem child = ctrl.GetFirstChild(heading); child; child = ctrl.GetNextSibling(child))
            if (ctrl.GetItemText(child) == text) return MacroTreeViewCtrl::Id(child);
        return wxTreeItemId();
    }

    DocumentSource source;
    std::unique_ptr<uitest::TestFrame> m_frame;
    wxPanel* panel = nullptr;
};

TEST_F(ExplorerBrowseUi, ChosenReferenceGoesInAtTheCaret) {
    auto* combo = new MacroTree_Combo;
    combo->GetTool().SetDocumentSource(&source);
    combo->AddStyle(ReferenceStyle({L"count", L"main.loc", L"arr[4]", L"s[20]", L"Macro()"}), true);
    ASSERT_TRUE(combo->CreateInGrid(panel, wxID_ANY, true, wxRect(10, 10, 300, 24)));
    combo->GetDropDown().ShowDropDown(nullptr, -1, -1);
    MacroTree_Popup& popup = combo->GetDropDown().GetPopup();
    // The popup is shown through the event loop, so the test waits for it to be open and for the
    // view window to exist; the next line dereferences that pointer.
    ASSERT_TRUE(uitest::PumpUntil([&] { return popup.IsOpen() && combo->GetTool().GetViewCtrl() != nullptr; }));
    MacroTreeViewCtrl& ctrl = *combo->GetTool().GetViewCtrl();
    struct Case {
        const wchar_t* node;
        const wchar_t* text;
        long caret;
    };
    // Carets count from the start of the text, and "a + " takes four characters. So count ends at
    // 4 + 5 = 9, while arr[4] goes in as arr[] with the caret at 8, between the brackets, and
    // Macro() puts it at 10, between the parentheses. The string s[20] loses its size, and
    // main.loc keeps only .loc.
    const Case cases[] = {
        {L"count", L"a + count", 9}, {L"main.loc", L"a + .loc", 8},    {L"arr[4]", L"a + arr[]", 8},
        {L"s[20]", L"a + s", 5},     {L"Macro()", L"a + Macro()", 10},
    };
    for (const Case& c : cases) {
        combo->SetText(L"a + ");
        combo->GetEditor()->SetSelection(4, 4);
        // The first pass finds the popup still open from above; later passes find it closed by the
        // command before and open it again. ctrl is used throughout, so the view window has to
        // survive the closing.
        if (!popup.IsOpen()) combo->GetDropDown().ShowDropDown(nullptr, -1, -1);
        ASSERT_TRUE(uitest::PumpUntil([&] { return popup.IsOpen(); }));
        const wxTreeItemId item = Child(ctrl, c.node);
        ASSERT_TRUE(item.IsOk()) << plat::ToUtf8(c.node);
        EXPECT_TRUE(ctrl.GetView().DoCommand(MacroTreeViewCtrl::Handle(item), 0));
        EXPECT_EQ(combo->GetText(), c.text);
        EXPECT_EQ(combo->GetEditor()->GetCurrentPos(), c.caret) << plat::ToUtf8(c.node);
        EXPECT_FALSE(popup.IsOpen());
        EXPECT_EQ(popup.GetResult(), CWndMenu::kResultOk);
    }
    // A group heading is left to itself: nothing inserted, the popup stays open.
    combo->SetText(L"keep");
    combo->GetDropDown().ShowDropDown(nullptr, -1, -1);
    ASSERT_TRUE(uitest::PumpUntil([&] { return popup.IsOpen(); }));
    EXPECT_FALSE(ctrl.GetView().DoCommand(ctrl.GetFirstChild(nullptr), 0));
    EXPECT_EQ(combo->GetText(), L"keep");
    EXPECT_TRUE(popup.IsOpen());
    // The heading left the popup open, so the test closes it itself before the frame is torn down.
    popup.Close(CWndMenu::kResultCancel);
}

TEST_F(ExplorerBrowseUi, GridBrowseCellsAreExplorerCombos) {
    ExplorerBrowseComboMaker maker(&source);
    auto* grid = new CSyntaxGrid;
    ASSERT_TRUE(grid->Create(panel, 1500, 0, wxRect(10, 10, 380, 200)));
    // The maker and both styles are set before GetCellWindow asks for the combo, which is then
    // expected to hold two styles with index 0, the one added with true, as the current one.
    grid->SetBrowseComboMaker(&maker);
    grid->AddBrowseStyle(ExplorerBrowseStyle(ReferenceStyle({L"x"})), true);
    grid->AddBrowseStyle(ExplorerBrowseStyle(ReferenceStyle({L"y", L"z"})), false);
    grid->AddColumn(80, L"Name", CSyntaxGrid::kDisabled);
    grid->AddColumn(-1, L"Value", CSyntaxGrid::kBrowseCombo);
    const int row = grid->AddRow();
    CSyntaxGrid::CellPos pos;
    ASSERT_TRUE(grid->MakeCellPos(row, 1, pos));
    // The cast gives null for any other kind of cell window, so the check after it proves that the
    // maker supplied the combo.
    auto* combo = dynamic_cast<MacroTree_Combo*>(grid->GetCellWindow(pos));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetTool().GetStyleCount(), 2);
    EXPECT_EQ(combo->GetTool().GetCurrentStyle(), 0);
    EXPECT_EQ(combo->GetTool().GetDocument(), doc.get());
    grid->SetCellText(pos, L"v");
    EXPECT_EQ(grid->GetCellText(pos), L"v");
}

}  // namespace
