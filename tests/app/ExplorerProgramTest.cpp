// The explorer panes in the running program on the shipped examples: the panes made with the
// project and shown from the frame, one rebuild at idle time for many change notices, the
// macro nodes' commands, the marker commands, a macro dragged from the explorer onto a
// flowchart (a call icon after the marker; Undo takes it back), the placed ADC control's
// macros, and the icon dialogs' drop-down browsers inserting a chosen name at the caret.
// Every wait is bounded.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/AppTestSupport.h"
#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/ExplorerPanes.h"
#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/BVDeviceMacro.h"
#include "controls/adc/AdcTexts.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/FlowPainter.h"
#include "editor/ui/CBrevantoView.h"
#include "engine/KTE_ComponentMacros.h"
#include "explorer/MacroTreeComponents.h"
#include "explorer/MacroTreeMarkers.h"
#include "explorer/ui/MacroTreeCursors.h"
#include "explorer/ui/MacroTreePane.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "model/BVCalculationCmd.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVTreeWalk.h"
#include "platform/com/ComServer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/MessageBoxUi.h"

namespace {

using apptest::Frame;

using apptest::PumpUntil;

class ExplorerInProgram : public apptest::ProgramProjectTest {
protected:
    int Answer(const std::wstring&, UINT) override { return answer; }
    CBrevantoDoc* OpenExample(const std::string& name) {
        CBrevantoDoc* doc = OpenExampleCopy(name);
        if (!doc) return nullptr;
        view = ShownFlowView();
        if (!view) return nullptr;
        messages.clear();
        return doc;
    }
    // Pane index shown and rebuilt by the idle passes.
    MacroTree_Pane* ShowPane(int index) {
        Frame().GetExplorerPanes().ShowExplorerPane(index, true);
        MacroTree_Pane* pane = Frame().GetExplorerPanes().GetPane(index);
        if (!pane || !PumpUntil([&] { return pane->IsShownOnScreen() && pane->GetPendingCount() == 0; }))
            return nullptr;
        return pane;
    }
    static MacroTreeViewCtrl& Tree(MacroTree_Pane& pane) { return *pane.GetTool().GetViewCtrl(); }
    // The item under the top-level heading with that text; null when none.
    static TreeItem Child(MacroTreeViewCtrl& tree, const std::wstring& text) {
        for (TreeItem top = tree.GetFirstChild(nullptr); top; top = tree.GetNextSibling(top))
            for (TreeItem item = tree.GetFirstChild(top); item; item = tree.GetNextSibling(item))
                if (tree.GetItemText(item) == text) return item;
        return nullptr;
    }
    wxPoint ScreenBetween(BVCommand* a, BVCommand* b) const {
        const RECT ra = view->GetPainter()->GetIconRect(a);
        const RECT rb = view->GetPainter()->GetIconRect(b);
        POINT p{(ra.left + ra.right) / 2, (std::min(ra.top, ra.bottom) + std::max(rb.top, rb.bottom)) / 2};
        view->LogicalToDevice(&p, 1);
        return view->ClientToScreen(wxPoint(p.x, p.y));
    }

    CBrevantoView* view = nullptr;
    int answer = IDYES;
};

TEST_F(ExplorerInProgram, ThePanesComeWithTheProjectAndRebuildOnceForManyNotices) {
    ASSERT_NE(OpenExample("Interrupt.qvf"), nullptr);
    for (int index = 0; index < ExplorerPanes::kPaneCount; ++index)
        EXPECT_NE(Frame().GetExplorerPanes().GetPane(index), nullptr) << index;
    EXPECT_FALSE(Frame().GetExplorerPanes().IsExplorerPaneVisible(0));
    MacroTree_Pane* pane = ShowPane(0);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(Frame().GetExplorerPanes().IsExplorerPaneVisible(0));
    // The current style is the first the pane has; the macros are listed under their heading.
    pane->GetTool().SelectStyle(pane->GetTool().GetStyleCount() - 2);
    ASSERT_TRUE(PumpUntil([&] { return Child(Tree(*pane), L"Tick") != nullptr; }));
    MacroTreeView& macros = *pane->GetTool().GetView();
    ASSERT_TRUE(PumpUntil([&] { return pane->GetPendingCount() == 0; }));
    PumpUntil([] { return false; }, 300);
    const int before = macros.GetPopulateCount();
    for (int i = 0; i < 10; ++i) Frame().GetExplorerPanes().InvalidateExplorer();
    EXPECT_EQ(pane->GetPendingCount(), 10);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetPendingCount() == 0; }));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(macros.GetPopulateCount(), before + 1);
    Frame().GetExplorerPanes().ShowExplorerPane(0, false);
    EXPECT_FALSE(Frame().GetExplorerPanes().IsExplorerPaneVisible(0));
}

TEST_F(ExplorerInProgram, MacroCommandsOpenRefuseAndDelete) {
    CBrevantoDoc* doc = OpenExample("Interrupt.qvf");
    ASSERT_NE(doc, nullptr);
    MacroTree_Pane* pane = ShowPane(0);
    ASSERT_NE(pane, nullptr);
    pane->GetTool().SelectStyle(pane->GetTool().GetStyleCount() - 2);
    MacroTreeViewCtrl& tree = Tree(*pane);
    ASSERT_TRUE(PumpUntil([&] { return Child(tree, L"Tick") != nullptr; }));
    // Open: the macro's flowchart becomes the active view.
    EXPECT_TRUE(tree.GetView().DoCommand(Child(tree, L"Tick"), 0));
    ASSERT_TRUE(PumpUntil([&] {
        CBrevantoView* active = Frame().GetMacroViews().GetActiveFlowView();
        return active && active->GetMacro() && active->GetMacro()->GetName() == L"Tick";
    }));
    // Delete: the interrupt icons call it, so it stays, with the message naming the caller.
    EXPECT_TRUE(tree.GetView().DoCommand(Child(tree, L"Tick"), 3));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"Main"), std::wstring::npos) << plat::ToUtf8(messages[0]);
    EXPECT_NE(doc->FindMacro(L"Tick"), nullptr);
    // An uncalled macro goes on Yes, and its line with the next rebuild.
    auto spare = std::make_unique<BVFlowline>();
    spare->InitEmpty(L"Spare");
    doc->AppendMacro(std::move(spare));
    pane->RebuildNow();
    ASSERT_NE(Child(tree, L"Spare"), nullptr);
    messages.clear();
    EXPECT_TRUE(tree.GetView().DoCommand(Child(tree, L"Spare"), 3));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(doc->FindMacro(L"Spare"), nullptr);
    EXPECT_EQ(Child(tree, L"Spare"), nullptr);
}

TEST_F(ExplorerInProgram, AMacroDraggedOntoTheFlowchartInsertsACallThatUndoTakesBack) {
    CBrevantoDoc* doc = OpenExample("Interrupt.qvf");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    ASSERT_EQ(view->GetMacro(), main);
    MacroTree_Pane* pane = ShowPane(0);
    ASSERT_NE(pane, nullptr);
    pane->GetTool().SelectStyle(pane->GetTool().GetStyleCount() - 2);
    MacroTreeViewCtrl& tree = Tree(*pane);
    ASSERT_TRUE(PumpUntil([&] { return Child(tree, L"Tick") != nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen(); }));
    const std::vector<BVCommand*> icons = main->GetCommands();
    ASSERT_GE(icons.size(), 3u);
    const wxPoint drop = ScreenBetween(icons[0], icons[1]);
    // The tree's drag: started on the node, moved over the flowchart, released outside the tree.
    std::wstring text;
    ASSERT_EQ(tree.GetView().BeginDrag(Child(tree, L"Tick"), {2, 2}, text), MacroTreeView::DragKind::Tracked);
    // The macro's own drag cursor while dragging, from the program's pictures.
    EXPECT_EQ(Frame().GetExplorerPanes().GetDragCursor(), 154);
    EXPECT_TRUE(Frame().GetCursor().IsOk());
    const wxImage picture = LoadMacroTreeCursorImage(154);
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X), 0);
    EXPECT_TRUE(picture.HasAlpha() && picture.GetAlpha(31, 0) == 0) << "outside the arrow is transparent";
    EXPECT_TRUE(LoadMacroTreeCursorImage(312).IsOk()) << "the component macro's cursor";
    ASSERT_TRUE(tree.GetView().TrackDrag({drop.x, drop.y}));
    apptest::PumpOnce();
    tree.GetView().EndDrag({drop.x, drop.y}, false);
    EXPECT_EQ(Frame().GetExplorerPanes().GetDragCursor(), 0);
    EXPECT_FALSE(Frame().GetCursor().IsOk());
    ASSERT_TRUE(PumpUntil([&] { return main->GetCommands().size() == icons.size() + 1; }));
    auto* call = dynamic_cast<BVMacroCallCmd*>(main->GetCommands()[1]);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->GetMacroName(), L"Tick");
    doc->OnEditUndo();
    ASSERT_TRUE(PumpUntil([&] { return doc->GetFirstMacro()->GetCommands().size() == icons.size(); }));
    EXPECT_EQ(dynamic_cast<BVMacroCallCmd*>(doc->GetFirstMacro()->GetCommands()[1]), nullptr);
}

TEST_F(ExplorerInProgram, MarkerCommandsListSetAndClearBookmarks) {
    CBrevantoDoc* doc = OpenExample("Interrupt.qvf");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    BVCommand* marked = main->GetCommands()[1];
    marked->SetFlag(kFlagBookmark, true, 0);
    Frame().GetExplorerPanes().ShowExplorerList(1, true, -1, true);
    MacroTree_Pane* pane = ShowPane(1);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->GetTool().GetCurrentStyle(), 0);  // the bookmarks
    MacroTreeViewCtrl& tree = Tree(*pane);
    ASSERT_TRUE(PumpUntil([&] { return apptest::ChildTexts(tree, tree.GetFirstChild(nullptr)).size() == 1; }));
    // Show: the icon's flowchart with the icon selected.
    TreeItem leaf = tree.GetFirstChild(tree.GetFirstChild(nullptr));
    EXPECT_TRUE(tree.GetView().DoCommand(leaf, 0));
    EXPECT_TRUE(marked->IsSelected());
    // Remove all, asked: No keeps the mark, Yes clears it and the list empties.
    answer = IDNO;
    EXPECT_TRUE(tree.GetView().DoCommand(tree.GetFirstChild(nullptr), 67));
    EXPECT_TRUE(marked->GetFlag(kFlagBookmark, 0));
    answer = IDYES;
    EXPECT_TRUE(tree.GetView().DoCommand(tree.GetFirstChild(nullptr), 67));
    EXPECT_FALSE(marked->GetFlag(kFlagBookmark, 0));
    EXPECT_EQ(messages.size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return apptest::ChildTexts(tree, tree.GetFirstChild(nullptr)).empty(); }));
    // The error list: the pane's icon-list style of kind 0, rebuilt at once with the entry.
    doc->GetCommandRefList(0)->SetForCommand(marked, L"an error");
    Frame().GetExplorerPanes().ShowExplorerList(1, true, 0, true);
    auto* style = dynamic_cast<MacroTreeStyle_Iconlist*>(pane->GetTool().GetStyle());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetListKind(), 0);
    EXPECT_EQ(apptest::ChildTexts(Tree(*pane), Tree(*pane).GetFirstChild(nullptr)),
              (std::vector<std::wstring>{L"an error"}));
    // A kind no list style has: the last icon-list style.
    Frame().GetExplorerPanes().ShowExplorerList(1, true, 7, true);
    EXPECT_EQ(pane->GetTool().GetCurrentStyle(), pane->GetTool().GetStyleCount() - 1);
}

TEST_F(ExplorerInProgram, APlacedControlIsListedWithItsPublicMacrosAndDeletedFromItsNode) {
    ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_ADC.so")), S_OK);
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* adc = Frame().GetComponents().AddComponent(adc::kClsidADC, doc);
    ASSERT_NE(adc, nullptr);
    doc->SetupComponentsForTarget();  // the control reads its macro table for the chip
    const std::wstring name = adc->FormatName(1);
    // What the control itself offers, private macros left out.
    std::vector<std::wstring> expected;
    {
        std::unique_ptr<KTE_ComponentMacros> control = adc->QueryComponentInterface();
        ASSERT_NE(control, nullptr);
        const std::vector<std::wstring> names = control->MacroNames();
        for (size_t i = 0; i < names.size(); ++i) {
            if (control->MacroIsPrivate(static_cast<int>(i))) continue;
            BVDeviceMacro macro;
            macro.ParseSignature(names[i]);
            expected.push_back(macro.displayName);
        }
    }
    ASSERT_GE(expected.size(), 2u);
    MacroTree_Pane* pane = ShowPane(0);
    ASSERT_NE(pane, nullptr);
    pane->GetTool().SelectStyle(pane->GetTool().GetStyleCount() - 1);
    pane->RebuildNow();
    MacroTreeViewCtrl& tree = Tree(*pane);
    TreeItem node = Child(tree, name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(apptest::ChildTexts(tree, node), expected);
    // A component macro's drop word: the component's position, the macro's number above it.
    TreeItem second = tree.GetNextSibling(tree.GetFirstChild(node));
    auto* macro = dynamic_cast<MacroTreeNode_CMacro*>(tree.GetView().NodeForItem(second));
    ASSERT_NE(macro, nullptr);
    macro->SetContextFromView(tree.GetView(), second);
    EXPECT_EQ(macro->GetDropData(), MakeComponentMacroDropData(doc->GetComponentCount(), macro->GetMacroNumber()));
    std::wstring labels, values;
    macro->GetBannerText(labels, values);
    EXPECT_EQ(values, name + L"." + expected[1] + L"()");
    // Delete, asked and answered Yes: the component goes, and its line with it.
    answer = IDYES;
    EXPECT_TRUE(tree.GetView().DoCommand(node, 3));
    EXPECT_EQ(doc->FindComponent(name), nullptr);
    EXPECT_EQ(Child(tree, name), nullptr);
}

TEST_F(ExplorerInProgram, TheMouseOpensTheMenuOfTheItemItIsOn) {
    ASSERT_NE(OpenExample("Interrupt.qvf"), nullptr);
    MacroTree_Pane* pane = ShowPane(0);
    ASSERT_NE(pane, nullptr);
    pane->GetTool().SelectStyle(pane->GetTool().GetStyleCount() - 2);
    MacroTreeViewCtrl& tree = Tree(*pane);
    ASSERT_TRUE(PumpUntil([&] { return Child(tree, L"Tick") != nullptr; }));
    Frame().Raise();
    // What each menu offered and where it opened; no command is chosen.
    struct Shown {
        std::vector<std::wstring> entries;
        wxPoint screen;
    };
    std::vector<Shown> menus;
    MacroTreeViewCtrl::SetMenuTracker([&](wxWindow& window, wxMenu& menu, const wxPoint& point) {
        Shown shown{{}, window.ClientToScreen(point)};
        for (wxMenuItem* item : menu.GetMenuItems())
            shown.entries.push_back(item->GetItemLabelText().ToStdWstring() + (item->IsEnabled() ? L"" : L" (grey)"));
        menus.push_back(shown);
        return -1;
    });
    struct Reset {
        ~Reset() { MacroTreeViewCtrl::SetMenuTracker(nullptr); }
    } reset;
    const TreeItem heading = tree.GetFirstChild(nullptr);
    const TreeItem tick = Child(tree, L"Tick");
    const wxTreeItemId tickId = MacroTreeViewCtrl::Id(tick);
    auto label = [](std::uint32_t text) {
        return wxMenuItem::GetLabelText(wxString(LoadNumberedText(text))).ToStdWstring();
    };
    const std::vector<std::wstring> tickMenu = {label(33607), label(33385), label(33561), label(369),
                                                label(33604), label(368),   label(33384)};
    wxRect text;
    ASSERT_TRUE(tree.GetBoundingRect(tickId, text, true));
    wxUIActionSimulator sim;

    // A right click on the macro's name: its menu at the mouse.
    const wxPoint onName = tree.ClientToScreen(wxPoint(text.x + text.width / 2, text.y + text.height / 2));
    sim.MouseMove(onName);
    ASSERT_TRUE(PumpUntil([&] { return tree.GetView().GetHotItem() == tick; }));
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return !menus.empty(); })) << "no menu for the right click";
    EXPECT_EQ(menus[0].entries, tickMenu);
    EXPECT_LE(std::abs(menus[0].screen.x - onName.x) + std::abs(menus[0].screen.y - onName.y), 4);

    // A right click on the heading offers what the heading offers.
    wxRect headingText;
    ASSERT_TRUE(tree.GetBoundingRect(MacroTreeViewCtrl::Id(heading), headingText, true));
    sim.MouseMove(tree.ClientToScreen(headingText.GetPosition() + wxPoint(4, headingText.height / 2)));
    PumpUntil([] { return false; }, 100);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return menus.size() == 2; }));
    EXPECT_EQ(menus[1].entries, std::vector<std::wstring>{label(33384)});

    // With the heading selected, a left click on the macro's image: the macro's own menu at the
    // strip's lower left, not what the heading and the macro have in common.
    tree.ClearSelection();
    tree.SelectItem(heading);
    const wxPoint onImage =
        tree.ClientToScreen(wxPoint(text.x - MacroTreeViewCtrl::kImageStrip / 2, text.y + text.height / 2));
    sim.MouseMove(onImage);
    ASSERT_TRUE(PumpUntil([&] { return tree.GetView().GetHotItem() == tick; })) << "the image makes the item hot";
    sim.MouseClick(wxMOUSE_BTN_LEFT);
    ASSERT_TRUE(PumpUntil([&] { return menus.size() == 3; })) << "no menu for the click on the image";
    EXPECT_EQ(menus[2].entries, tickMenu);
    EXPECT_EQ(menus[2].screen, tree.ClientToScreen(wxPoint(text.x - MacroTreeViewCtrl::kImageStrip, text.GetBottom())));
    // A click on the name itself opens no menu.
    sim.MouseMove(onName);
    PumpUntil([] { return false; }, 100);
    sim.MouseClick(wxMOUSE_BTN_LEFT);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(menus.size(), 3u);
}

TEST_F(ExplorerInProgram, TheMacrosHeadingAsksForANewMacro) {
    CBrevantoDoc* doc = OpenExample("Interrupt.qvf");
    ASSERT_NE(doc, nullptr);
    MacroTree_Pane* pane = ShowPane(0);
    ASSERT_NE(pane, nullptr);
    pane->GetTool().SelectStyle(pane->GetTool().GetStyleCount() - 2);
    MacroTreeViewCtrl& tree = Tree(*pane);
    ASSERT_TRUE(PumpUntil([&] { return tree.GetFirstChild(nullptr) != nullptr; }));
    bool sawDialog = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal()) {
                sawDialog = true;
                dialog->EndModal(wxID_CANCEL);
            }
    });
    timer.Start(100);
    tree.GetView().DoCommand(tree.GetFirstChild(nullptr), 0);  // a double click on the heading
    timer.Stop();
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(doc->GetMacroCount(), 2);  // cancelled: no new macro
}

}  // namespace
