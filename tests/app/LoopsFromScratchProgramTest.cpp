// A program like the Loops example made in the running program through its windows only:
// File > New and the project options, the globals through the explorer's variable dialog,
// the icons dragged from the icon toolbar and filled in through their dialogs; then saved,
// closed, opened again, simulated and compiled. Every wait is bounded.
#include <gtest/gtest.h>
#include <wx/filedlg.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/AppTestSupport.h"
#include "app/CBrevantoApp.h"
#include "app/DialogDriver.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CBrevantoDocManager.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/ExplorerPanes.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/ui/CBrevantoView.h"
#include "editor/ui/dialogs/DlgEditCalculation.h"
#include "editor/ui/dialogs/DlgEditLoop.h"
#include "explorer/ui/MacroTreePane.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "explorer/ui/VariableDialogs.h"
#include "model/BVCalculationCmd.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CQVSyntaxControl.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/MessageBoxUi.h"
#include "targets/BVPICDevice.h"
#include "targets/ui/DlgProjectOptions.h"

namespace {

using apptest::Frame;
using apptest::kCmdRun;
using apptest::kCmdStop;

using apptest::PumpUntil;
using icondlg::DlgEditCalculation;
using icondlg::DlgEditLoop;

constexpr unsigned kCmdNew = 0xE100, kCmdOpen = 0xE101, kCmdClose = 0xE102, kCmdSave = 0xE103;
constexpr unsigned kCmdCalculation = 32810, kCmdLoop = 32808;

class LoopsFromScratch : public apptest::ProgramProjectTest, protected apptest::DialogDriver {
protected:
    void SetUp() override {
        ProgramProjectTest::SetUp();
        if (HasFatalFailure()) return;
        CBrevantoDocManager::SetDialogRunner([this](FileDialogRequest&, wxString& path) {
            path = wxString::FromUTF8((dir / "Counting.qvf").string());
            ++fileDialogs;
            return static_cast<int>(wxID_OK);
        });
    }
    void TearDown() override {
        CBrevantoDocManager::SetDialogRunner({});
        ProgramProjectTest::TearDown();
    }
    int Answer(const std::wstring&, UINT type) override { return YesToQuestions(type); }

    // The explorer's globals heading in the project explorer pane.
    static std::wstring Heading() { return LoadNumberedText(33372) + L"/" + LoadNumberedText(222); }
    TreeItem Item(const std::wstring& path) { return apptest::ItemAtPath(*pane->GetTool().GetViewCtrl(), path); }
    bool ShowGlobals() {
        Frame().GetExplorerPanes().ShowExplorerPane(0, true);
        pane = Frame().GetExplorerPanes().GetPane(0);
        if (!pane || !PumpUntil([&] { return pane->IsShownOnScreen() && pane->GetPendingCount() == 0; })) return false;
        for (int i = 0; i < pane->GetTool().GetStyleCount(); ++i) {
            pane->GetTool().SelectStyle(i);
            if (PumpUntil([&] { return pane->GetPendingCount() == 0 && Item(Heading()); }, 1000)) return true;
        }
        return false;
    }
    // Enter on the globals heading opens the new-variable dialog; the name is typed, OK.
    bool NewGlobal(const std::string& name) {
        MacroTreeViewCtrl& c = *pane->GetTool().GetViewCtrl();
        return RunWithDialogs(
            [&] {
                const TreeItem heading = Item(Heading());
                if (!heading) return;
                Frame().Raise();
                c.SetFocus();
                c.ClearSelection();
                c.CMultiTree::SelectItem(MacroTreeViewCtrl::Id(heading), true);
                PumpUntil([] { return false; }, 100);
                sim.Char(WXK_RETURN);
            },
            {FocusAndReplace([](wxDialog& d) { return vardlg::DialogItem(d, vardlg::kNameId); }, name),
             Click(plat::ui::kIdOk)},
            20000);
    }

    static wxWindow* CalculationEditor(wxDialog& d) {
        auto* c = dynamic_cast<DlgEditCalculation*>(&d);
        return c ? c->GetEditor() : nullptr;
    }
    // The icon of the command dropped from the toolbar at the point into the flowline, then
    // double-clicked and filled in by the steps; null when it did not arrive.
    BVCommand* DropAndEdit(unsigned command, wxPoint at, BVFlowline* into, const std::vector<Step>& steps) {
        const std::vector<BVCommand*> before = into->GetCommands();
        if (!apptest::DropFromIconToolBar(sim, command, *view, at)) return nullptr;
        BVCommand* added = nullptr;
        for (BVCommand* icon : into->GetCommands())
            if (std::find(before.begin(), before.end(), icon) == before.end()) added = icon;
        if (!added) return nullptr;
        Relayout();
        if (!EditByDoubleClick(*view, added, steps, 20000)) return nullptr;
        Relayout();
        return added;
    }
    BVCommand* DropCalculation(wxPoint at, BVFlowline* into, const std::string& lines) {
        return DropAndEdit(kCmdCalculation, at, into,
                           {FocusAndReplace(CalculationEditor, lines), Click(plat::ui::kIdOk)});
    }
    // A count loop, or a while loop with its condition.
    BVLoopCmd* DropLoop(wxPoint at, BVFlowline* into, int count, const std::string& condition) {
        std::vector<Step> steps;
        if (count > 0) {
            steps = {Click(DlgEditLoop::kCountId), Type(DlgEditLoop::kCountEditId, std::to_string(count))};
        } else {
            steps = {Click(DlgEditLoop::kWhileId), FocusAndReplace(
                                                       [](wxDialog& d) -> wxWindow* {
                                                           auto* l = dynamic_cast<DlgEditLoop*>(&d);
                                                           return l && l->GetField() ? l->GetField()->GetEditor()
                                                                                     : nullptr;
                                                       },
                                                       condition)};
        }
        steps.push_back(Click(plat::ui::kIdOk));
        return dynamic_cast<BVLoopCmd*>(DropAndEdit(kCmdLoop, at, into, steps));
    }
    void Relayout() {
        view->RefreshViewsOfSameFlowline(true);
        PumpUntil([] { return false; }, 200);
    }
    wxPoint Between(BVCommand* above, BVCommand* below) {
        return apptest::ScreenBetween(*view, apptest::IconRectOf(*view, above), apptest::IconRectOf(*view, below));
    }
    // Inside the loop, after the icon (the loop itself: at the top of its body).
    wxPoint InLoopAfter(BVLoopCmd* loop, BVCommand* after) {
        return apptest::ScreenBetween(*view, apptest::IconRectOf(*view, after), apptest::TailRectOf(*view, loop));
    }
    static std::int64_t Global(CBrevantoDoc& doc, const wchar_t* name) {
        BVExecContext* context = doc.GetExecContext();
        KTE_Var* v = context ? context->GetCore().GetGlobals().Find(name) : nullptr;
        return v ? v->GetInt64(0) : -1;
    }

    MacroTree_Pane* pane = nullptr;
    CBrevantoView* view = nullptr;
    int fileDialogs = 0;
};

}  // namespace

TEST_F(LoopsFromScratch, NestedLoopsAreBuiltThroughTheDialogsSavedReopenedSimulatedAndCompiled) {
    // File > New: the project options dialog comes up modally and is answered with OK.
    ASSERT_TRUE(RunWithDialogs([] { apptest::ChooseCommand(Frame(), kCmdNew); },
                               {On<DlgProjectOptions>([](auto&) { return true; }), Click(plat::ui::kIdOk)}));
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    ASSERT_NE(doc, nullptr);
    view = ShownFlowView();
    ASSERT_NE(view, nullptr);

    // The globals, each through the new-variable dialog.
    ASSERT_TRUE(ShowGlobals());
    for (const char* name : {"i", "j", "total"}) {
        ASSERT_TRUE(NewGlobal(name)) << name;
        ASSERT_NE(doc->GetVarManager().FindVariable(plat::FromUtf8(name)), nullptr) << name;
    }
    Frame().GetExplorerPanes().ShowExplorerPane(0, false);
    PumpUntil([] { return false; }, 200);

    // total = 0 and i = 0; five passes of: i = i + 1, j = 0, and while j < i: total = total + i * j, j = j + 1.
    BVFlowline* main = doc->GetFirstMacro();
    std::vector<BVCommand*> icons = main->GetCommands();
    ASSERT_EQ(icons.size(), 2u) << "a new project's main macro holds its start and end";
    BVCommand* first = DropCalculation(Between(icons[0], icons[1]), main, "total = 0\ni = 0");
    ASSERT_NE(first, nullptr);
    // The program ends waiting in a loop of its own, so that its result can be read in the run.
    BVLoopCmd* wait = DropLoop(Between(first, main->GetCommands().back()), main, 0, "1");
    ASSERT_NE(wait, nullptr);
    BVLoopCmd* outer = DropLoop(Between(first, wait), main, 5, "");
    ASSERT_NE(outer, nullptr);
    BVCommand* step = DropCalculation(InLoopAfter(outer, outer), outer->GetBody(), "i = i + 1\nj = 0");
    ASSERT_NE(step, nullptr) << "the calculation is in the loop";
    BVLoopCmd* inner = DropLoop(InLoopAfter(outer, step), outer->GetBody(), 0, "j < i");
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(DropCalculation(InLoopAfter(inner, inner), inner->GetBody(), "total = total + i * j\nj = j + 1"),
              nullptr);
    // Each flowline lists its start and end icons too.
    auto kinds = [](BVFlowline* f) {
        std::vector<int> k;
        for (BVCommand* icon : f->GetCommands()) k.push_back(icon->GetKind());
        return k;
    };
    const std::vector<int> mainKinds = kinds(main), outerKinds = kinds(outer->GetBody()),
                           innerKinds = kinds(inner->GetBody());
    EXPECT_EQ(mainKinds.size(), 5u);
    EXPECT_EQ(outerKinds.size(), 4u);
    EXPECT_EQ(innerKinds.size(), 3u);
    EXPECT_EQ(outer->GetCount(), 5);
    EXPECT_EQ(inner->GetCondition().GetText(), L"j < i");

    // Saved through File > Save (the file chooser answered), closed and opened again.
    apptest::ChooseCommand(Frame(), kCmdSave);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(dir / "Counting.qvf") && !doc->IsModified(); }));
    apptest::ChooseCommand(Frame(), kCmdClose);
    ASSERT_TRUE(PumpUntil([] { return CBrevantoApp::GetDocument() == nullptr; }));
    apptest::ChooseCommand(Frame(), kCmdOpen);
    ASSERT_TRUE(PumpUntil([] { return CBrevantoApp::GetDocument() != nullptr; }));
    doc = CBrevantoApp::GetDocument();
    EXPECT_GE(fileDialogs, 2);
    main = doc->GetFirstMacro();
    ASSERT_EQ(kinds(main), mainKinds) << "the project reads back as it was written";
    outer = dynamic_cast<BVLoopCmd*>(main->GetCommands()[2]);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(kinds(outer->GetBody()), outerKinds);
    EXPECT_EQ(outer->GetCount(), 5);
    ASSERT_TRUE(view = Frame().GetMacroViews().GetActiveFlowView());

    // Simulated: the sum of i * j for j below i, i from 1 to 5.
    apptest::ChooseCommand(Frame(), kCmdRun);
    EXPECT_TRUE(PumpUntil([&] { return Global(*doc, L"total") == 85 && Global(*doc, L"i") == 5; }, qvtest::kHangMs))
        << "total " << Global(*doc, L"total") << ", i " << Global(*doc, L"i");
    if (doc->IsSimulationRunning()) apptest::ChooseCommand(Frame(), kCmdStop);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));

    // Compiled by the program's own command.
    std::string why;
    EXPECT_TRUE(apptest::CompileToHexInProgram(*doc, why)) << why;
}
