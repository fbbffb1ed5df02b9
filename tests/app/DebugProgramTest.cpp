// The debug windows in the running program: Build > View C File shows the generated program
// in the code viewer (search wrapping round), watches follow a run
// step by step and a value changed in the watch view changes the run, the call stack follows a
// three-deep call, and a long delay shows its window. Dialogs are answered inside their real
// modal loops by bounded timers.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/AppTestSupport.h"
#include "app/CBrevantoApp.h"
#include "app/DialogDriver.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/CodeViewerPainter.h"
#include "app/ui/VariableBrowser.h"
#include "common/TestSupport.h"
#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "document/ProjectDocumentFactory.h"
#include "document/ui/DebugDialogRunner.h"
#include "document/ui/DebugWindows.h"
#include "document/ui/DlgSimulDelay.h"
#include "document/ui/WatchDialogs.h"
#include "explorer/ui/ImportWatchDialogs.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "model/BVDelayCmd.h"
#include "model/BVFlowline.h"
#include "model/ui/CSyntaxOverlay.h"
#include "platform/gfx/CairoDC.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/MessageBoxUi.h"
#include "targets/BVPICDevice.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Choose;
using apptest::Frame;
using apptest::kCmdRun;
using apptest::kCmdStepInto;
using apptest::kCmdStop;
using apptest::Template;

using apptest::PumpUntil;

constexpr UINT kCmdViewCFile = 32971;
constexpr UINT kCmdEditValue = 33055, kCmdAddWatch = 33056;

using apptest::AnswerModal;
using apptest::PressButton;

// A project on the ATmega328P, made headless and saved.
class MegaFrame : public HeadlessDocumentFrame {
public:
    // Answers the project options in code, with no dialog, and returns true to accept them, so
    // OpenBuilt can make a document with nobody at the screen.
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData& data) override {
        data.chipName = L"ATMEGA328P";
        return true;
    }
};

// The tests drive the program's real frame and windows. They share one pattern: build a project
// with OpenBuilt, install a runner that will answer the expected dialog, then send the command
// that opens it. The runner has to be in place first, because the command does not return until
// the dialog is closed.
class DebugProgramTest : public apptest::ProgramProjectTest {
protected:
    // The runners that tests install refer to their own locals, which are gone by now, so the
    // debug runner is cleared before anything else. Asking for the viewer "if made" avoids
    // creating one just to hide it.
    void TearDown() override {
        SetDebugDialogRunner({});
        if (CDlgCViewer* viewer = Frame().GetDebugWindows().GetCodeViewerIfMade()) viewer->Hide();
        ProgramProjectTest::TearDown();
    }
    // Builds a project, saves it and opens it in the program.
    CBrevantoDoc* OpenBuilt(const std::function<void(CBrevantoDoc&)>& build) {
        // A null return means that a step of making, saving or opening failed; the tests assert on
        // it before they use the document.
        const auto file = dir / "debug.qvf";
        {
            // The inner scope ends the headless document before the program opens the file. Locals
            // die in reverse order, so the document goes first, while the panel and the frame it
            // points to still exist.
            MegaFrame frame;
            CPanelHost panel;
            CBrevantoDoc made;
            // The roles and the panel host are set before OnNewDocument, so the document has both
            // while it is being created.
            made.SetRoles(frame.Roles());
            made.SetPanelHost(&panel);
            if (!made.OnNewDocument()) return nullptr;
            build(made);
            if (!made.OnSaveDocument(plat::FromUtf8(file.string()))) return nullptr;
            panel.DestroyPanel();
        }
        CBrevantoDoc* doc = Template().OpenDocumentFile(plat::FromUtf8(file.string()));
        if (!doc) return nullptr;
        // The frame's deferred work for the project first: its panel pane docks and focuses the
        // properties pane, which brings the frame to the front, over any dialog open by then.
        apptest::PumpOnce();
        Frame().Raise();
        return doc;
    }
    DebugWindows& Debug() { return Frame().GetDebugWindows(); }
    // The text of one column, top row first. Column 0 holds the watch names and column 2 the
    // values, as the tests below read them. With no watches the result is empty, so indexing [0]
    // needs a watch in the list.
    std::vector<std::wstring> WatchRows(int column) {
        std::vector<std::wstring> rows;
        wxListCtrl* list = Debug().GetVariableView()->GetList();
        for (long i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i, column).ToStdWstring());
        return rows;
    }
    // Setting the state of one row leaves the others as they were, so the old selection is taken
    // off row by row before the new one is set.
    void Select(wxListCtrl& list, long row) {
        for (long i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, 0, wxLIST_STATE_SELECTED);
        list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // The browser's tree of its current list, and the first item of that text in it.
    static MacroTreeViewCtrl* BrowserTree(DlgBrowseVar& browse) {
        // Null while the browser has no list for its tree; the tick callbacks then return false
        // and try again on the next tick.
        DlgBrowseVarList* list = GetBrowseVarList(browse.GetTree());
        return list ? list->GetViewCtrl() : nullptr;
    }
    // Searches depth first, testing an item before its children, from the top level when no parent
    // is given. The whole text must match, so an array is found as "table[4]" and not as "table".
    // Returns null when nothing matches.
    static TreeItem Listed(MacroTreeViewCtrl& tree, const std::wstring& text, TreeItem parent = nullptr) {
        for (TreeItem item = tree.GetFirstChild(parent); item; item = tree.GetNextSibling(item)) {
            if (tree.GetItemText(item) == text) return item;
            if (TreeItem inner = Listed(tree, text, item)) return inner;
        }
        return nullptr;
    }
    // A double click with the pointer on the item's text, as a user makes it, once the item
    // has stood still on the screen for a few ticks (the dialog laid out and placed); made
    // again every half second while the dialog stays open. Called on each tick.
    void DoubleClick(MacroTreeViewCtrl& tree, TreeItem item) {
        // Scrolled into view first, since an item off the visible part has no bounding rectangle
        // and the click would be given up for this tick.
        tree.EnsureVisible(MacroTreeViewCtrl::Id(item));
        wxRect text;
        if (!tree.GetBoundingRect(MacroTreeViewCtrl::Id(item), text, true)) return;
        const wxRect onScreen(tree.ClientToScreen(text.GetPosition()), text.GetSize());
        // A first sight of the item or a move of it starts the count again, so the mouse is not
        // sent to a place the item has just left.
        if (onScreen != m_itemOnScreen) {
            m_itemOnScreen = onScreen;
            m_steadyTicks = 0;
            return;
        }
        // The counter goes up before the test, so the clicks fall on steady ticks 5, 30, 55 and so
        // on; the ticks between do nothing and leave the dialog time to react.
        if (++m_steadyTicks % 25 != 5) return;
        sim.MouseMove(onScreen.GetPosition() + wxPoint(onScreen.width / 2, onScreen.height / 2));
        // Lets the pointer's move be handled before the double click is sent.
        apptest::PumpOnce();
        sim.MouseDblClick();
    }
    // The item selected alone, as a click on it selects it.
    static void SelectOnly(MacroTreeViewCtrl& tree, TreeItem item) {
        // Items selected earlier are dropped, so that OK picks this one alone.
        tree.ClearSelection();
        tree.SelectItem(item);
    }
    // Sends a menu command straight to the watch view. ProcessEvent is synchronous: when the
    // command opens a dialog, this returns after the dialog has been answered, and the caller can
    // check the outcome on the next line.
    void ViewCommand(UINT command) {
        wxCommandEvent event(wxEVT_MENU, plat::ui::WxIdOf(command));
        event.SetEventObject(Debug().GetVariableView());
        Debug().GetVariableView()->GetEventHandler()->ProcessEvent(event);
    }

    wxUIActionSimulator sim;
    // Where DoubleClick last saw its item, in screen coordinates. It starts as an empty rectangle,
    // so the first call records the place and does not click.
    wxRect m_itemOnScreen;
    // Ticks since the item last moved; see DoubleClick.
    int m_steadyTicks = 0;
};

TEST_F(DebugProgramTest, ViewCFileShowsTheProgramAndSearchesIt) {
    CBrevantoDoc* doc = OpenBuilt([](CBrevantoDoc& d) {
        qvexamples::Global(d, L"count", VAR_BYTE);
        qvexamples::Calc(d.GetFirstMacro(), {L"count = count + 1"});
    });
    ASSERT_NE(doc, nullptr);
    Choose(kCmdViewCFile);
    CDlgCViewer* viewer = Debug().GetCodeViewerIfMade();
    ASSERT_NE(viewer, nullptr) << "Build > View C File made no viewer";
    ASSERT_TRUE(PumpUntil([&] { return viewer->IsShownOnScreen(); })) << "the viewer is not shown";
    CSyntaxOverlay* editor = viewer->GetEditor();
    ASSERT_NE(editor, nullptr);
    // A copy taken once. Offsets found in this UTF-8 text are compared directly with the editor's
    // selection positions below.
    const std::string text = editor->GetTextUtf8();
    EXPECT_NE(text.find("main"), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos) << "tabs are shown as spaces";
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');

    // Every occurrence of the variable's name in turn, then round to the first again.
    std::vector<int> found;
    // The variable was made as "count" but is looked for in capitals, as it stands in the
    // generated text. Going on from at + 1 finds each later occurrence; at least two are needed
    // for the search to have somewhere to step to.
    for (size_t at = text.find("COUNT"); at != std::string::npos; at = text.find("COUNT", at + 1))
        found.push_back(static_cast<int>(at));
    ASSERT_GE(found.size(), 2u);
    wxTextCtrl* search = viewer->GetSearchBox();
    ASSERT_NE(search, nullptr);
    // The caret goes to the top so that the first match from there is found[0].
    editor->SetSelection(0, 0);
    search->SetValue("COU");  // incremental: the first match grows as the text does
    EXPECT_EQ(editor->GetSelectionStart(), found[0]);
    EXPECT_EQ(editor->GetSelectionEnd(), found[0] + 3);
    search->SetValue("COUNT");
    EXPECT_EQ(editor->GetSelectionStart(), found[0]);
    EXPECT_EQ(editor->GetSelectionEnd(), found[0] + 5);
    // Each Enter moves to the next match, and the remainder brings the last one back to the start.
    // With three matches the expected positions are found[1], found[2] and then found[0].
    for (size_t i = 1; i <= found.size(); ++i) {
        wxCommandEvent enter(wxEVT_TEXT_ENTER, search->GetId());
        enter.SetEventObject(search);
        search->GetEventHandler()->ProcessEvent(enter);
        EXPECT_EQ(editor->GetSelectionStart(), found[i % found.size()]) << "match " << i;
    }
    search->SetValue("no such text anywhere");
    EXPECT_EQ(editor->GetSelectionStart(), found[0]);  // no match: nothing changes

    // The flowchart beside the code: the icons laid out for their lines and drawn.
    auto* overlay = dynamic_cast<CodeViewerPainter*>(&editor->GetPainter());
    ASSERT_NE(overlay, nullptr) << "the viewer has no flowchart painter";
    EXPECT_GT(overlay->GetLaidOutIconCount(), 0);
    // As tall as the program's lines, at the layout's line pitch.
    const int height = std::max(800, (editor->GetLineCount() + 1) * std::max(1, overlay->GetLayoutLineHeight()));
    plat::ImageDC picture(600, height);
    overlay->SetSourceTransform(POINT{24, 0}, 1.0, -1.0, 0.0);
    overlay->Paint(POINT{0, 0}, picture);
    // Drawing has to be flushed to the bitmap before its pixels are read.
    picture.Flush();
    int inked = 0;
    // Counts the pixels that are not white. The mask keeps the three colour bytes and ignores the
    // top byte, which would otherwise make white pixels compare unequal.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 600; ++x)
            if ((picture.GetBitmap().Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++inked;
    EXPECT_GT(inked, 100) << "no icon drawn beside the code";
}

TEST_F(DebugProgramTest, TheViewersRefreshShowsAnEditOfTheProgram) {
    CBrevantoDoc* doc = OpenBuilt([](CBrevantoDoc& d) {
        qvexamples::Global(d, L"count", VAR_BYTE);
        qvexamples::Calc(d.GetFirstMacro(), {L"count = count + 1"});
    });
    ASSERT_NE(doc, nullptr);
    Choose(kCmdViewCFile);
    CDlgCViewer* viewer = Debug().GetCodeViewerIfMade();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->GetEditor(), nullptr);
    // The edit is made to the open document behind the viewer's back. The check after it shows
    // that the viewer keeps its old text until the button is pressed, so the final check can be
    // met by the refresh alone.
    qvexamples::Calc(doc->GetFirstMacro(), {L"count = 77"});
    EXPECT_EQ(viewer->GetEditor()->GetTextUtf8().find("77"), std::string::npos);
    PressButton(*viewer, 1523);  // the refresh button
    EXPECT_NE(viewer->GetEditor()->GetTextUtf8().find("77"), std::string::npos);
}

TEST_F(DebugProgramTest, WatchesFollowTheRunAndAValueChangedInTheViewChangesIt) {
    CBrevantoDoc* doc = OpenBuilt([](CBrevantoDoc& d) {
        qvexamples::Global(d, L"count", VAR_BYTE);
        // A second variable gives the browser another global beside the one to be picked.
        qvexamples::Global(d, L"other", VAR_INT);
        BVFlowline* main = d.GetFirstMacro();
        // Four additions: three take count from 0 to 3 while stepping, and the fourth is left to
        // run after the value has been changed by hand.
        for (int i = 0; i < 4; ++i) qvexamples::Calc(main, {L"count = count + 1"});
    });
    ASSERT_NE(doc, nullptr);
    // Step Into with no run going starts one and leaves it where it can be stepped.
    Choose(kCmdStepInto);
    ASSERT_TRUE(doc->IsSimulationRunning());
    VariableView* view = Debug().GetVariableView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen(); })) << "the watch pane is not shown with the run";
    EXPECT_FALSE(view->HasWatches());

    // Add Watch: the real browser, count picked by a double click on its line of the tree.
    int browsers = 0;
    // A dialog of another kind is cancelled at once, so an unexpected one cannot hang the test;
    // the count of browsers then shows that the right one came up.
    SetDebugDialogRunner([&](plat::ui::Dialog& d) {
        auto* browse = dynamic_cast<DlgBrowseVar*>(&d);
        if (!browse) return IDCANCEL;
        ++browsers;
        // The callback is called on every tick of the modal loop. Returning false asks for another
        // tick and true says the answer is complete.
        return AnswerModal(d, [&](plat::ui::Dialog&) {
            MacroTreeViewCtrl* tree = BrowserTree(*browse);
            if (!tree || !tree->IsShownOnScreen()) return false;
            const TreeItem count = Listed(*tree, L"count");
            if (!count) return false;
            DoubleClick(*tree, count);
            return false;  // until the pick closes the dialog
        });
    });
    ViewCommand(kCmdAddWatch);
    EXPECT_EQ(browsers, 1);
    ASSERT_TRUE(view->HasWatches());
    ASSERT_EQ(WatchRows(0), std::vector<std::wstring>{L"count"});

    // Stepping: the value follows the run.
    std::vector<std::wstring> seen{WatchRows(2)[0]};
    // A step that leaves the value as it was adds nothing to the record, so the list holds the
    // changes and not the steps. Six steps bound the loop if the value should never reach 3.
    for (int i = 0; i < 6 && seen.back() != L"3 (0x3)"; ++i) {
        Choose(kCmdStepInto);
        // The condition is never met, so this simply handles events for 30 ms and lets the watch
        // view catch up with the step.
        PumpUntil([] { return false; }, 30);
        if (WatchRows(2)[0] != seen.back()) seen.push_back(WatchRows(2)[0]);
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"0 (0x0)", L"1 (0x1)", L"2 (0x2)", L"3 (0x3)"}));

    // Change Value: a text that does not read keeps the dialog open; then 100.
    Select(*view->GetList(), 0);
    int boxesBefore = 0;
    SetDebugDialogRunner([&](plat::ui::Dialog& d) {
        if (!dynamic_cast<DlgChangeVarVal*>(&d)) return IDCANCEL;
        // The document counts as busy while the dialog is open, and the check after the command
        // shows that the state is lifted again when it closes.
        EXPECT_TRUE(doc->IsWatchBusy());
        // The simulation keys leave the run alone meanwhile.
        EXPECT_TRUE(CBrevantoApp::Get()->GetSimulationKeyTarget()->IsWatchBusy());
        // Survives from tick to tick, because the tick callback takes it by reference: 0 while the
        // unreadable text is still to be tried, 1 once it has been refused.
        int step = 0;
        return AnswerModal(d, [&](plat::ui::Dialog& dialog) {
            auto* value = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1196));
            if (!value) return false;
            if (step == 0) {
                EXPECT_EQ(value->GetValue(), "3");
                // An opening bracket that is not closed cannot be read as a value. OK must then
                // add one message and leave the dialog modal.
                value->SetValue("(1");
                boxesBefore = static_cast<int>(messages.size());
                PressButton(dialog, 1);
                EXPECT_TRUE(dialog.IsModal()) << "a text that does not read closed the dialog";
                EXPECT_EQ(static_cast<int>(messages.size()), boxesBefore + 1);
                step = 1;
                return false;
            }
            value->SetValue("100");
            PressButton(dialog, 1);
            return true;
        });
    });
    ViewCommand(kCmdEditValue);
    EXPECT_FALSE(doc->IsWatchBusy());
    // The typed 100 is shown in both bases, 100 being 6 * 16 + 4, or 0x64. The watch shows it at
    // once, before any further step.
    EXPECT_EQ(WatchRows(2)[0], L"100 (0x64)");
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find(L"could not be read"), std::wstring::npos) << plat::ToUtf8(messages.back());
    // The fourth addition now runs on the changed value: 100 + 1 = 101. Had the view alone been
    // changed, the run would have gone from 3 to 4.
    Choose(kCmdStepInto);
    PumpUntil([] { return false; }, 30);
    EXPECT_EQ(WatchRows(2)[0], L"101 (0x65)") << "the run did not go on from the changed value";

    // The stop hides the pane.
    Choose(kCmdStop);
    EXPECT_TRUE(PumpUntil([&] { return !view->IsShownOnScreen(); }));
}

TEST_F(DebugProgramTest, TheCallStackFollowsAThreeDeepCallInAndOut) {
    CBrevantoDoc* doc = OpenBuilt([](CBrevantoDoc& d) {
        qvexamples::Global(d, L"x", VAR_BYTE);
        BVFlowline& inner = qvexamples::NewMacro(d, L"Inner", L"");
        qvexamples::Calc(&inner, {L"x = 3"});
        BVFlowline& middle = qvexamples::NewMacro(d, L"Middle", L"");
        qvexamples::Call(&middle, L"Inner", {});
        // A calculation after the call gives the run a place to stop in Middle once Inner has
        // returned. The one after the call in the main macro does the same there; without them the
        // way out could not be seen step by step.
        qvexamples::Calc(&middle, {L"x = 2"});
        qvexamples::Call(d.GetFirstMacro(), L"Middle", {});
        qvexamples::Calc(d.GetFirstMacro(), {L"x = 1"});
    });
    ASSERT_NE(doc, nullptr);
    const std::wstring main = doc->GetFirstMacro()->GetName();
    Choose(kCmdStepInto);
    CallStackView* stack = Debug().GetCallStackView();
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return stack->IsShownOnScreen(); })) << "the call stack pane is not shown";
    // The rows before the first further step are the first entry; after that an entry is added
    // when the rows differ from the last one.
    std::vector<std::vector<std::wstring>> seen{stack->GetRows()};
    for (int i = 0; i < 20 && doc->IsSimulationRunning(); ++i) {
        Choose(kCmdStepInto);
        PumpUntil([] { return false; }, 20);
        // Asked again after the step, because that step may have ended the run, and the rows left
        // at that point are not part of the sequence.
        if (doc->IsSimulationRunning() && stack->GetRows() != seen.back()) seen.push_back(stack->GetRows());
    }
    // The innermost macro stands first. The five states are the way in, one macro deeper each
    // time, and the way out in the opposite order.
    const std::vector<std::vector<std::wstring>> expected = {
        {main}, {L"Middle", main}, {L"Inner", L"Middle", main}, {L"Middle", main}, {main}};
    EXPECT_EQ(seen, expected);
}

TEST_F(DebugProgramTest, AFiveSecondDelayShowsTheDelayWindowAndItsSkipEndsIt) {
    CBrevantoDoc* doc = OpenBuilt([](CBrevantoDoc& d) {
        qvexamples::Global(d, L"x", VAR_BYTE);
        qvexamples::Delay(d.GetFirstMacro(), L"5", BVDelayCmd::kSeconds);
        qvexamples::Calc(d.GetFirstMacro(), {L"x = 1"});
    });
    ASSERT_NE(doc, nullptr);
    Choose(kCmdRun);
    DlgSimulDelay* window = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        // The delay window belongs to the run and is not handed to the test, so it is looked for
        // among the top level windows until one of its type is on the screen.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<DlgSimulDelay*>(w); d && d->IsShownOnScreen()) window = d;
        return window != nullptr;
    })) << "no delay window";
    EXPECT_NE(window->GetText().Find("5"), wxNOT_FOUND) << window->GetText();
    EXPECT_TRUE(window->FindWindow(3)->IsEnabled());
    // The progress is read twice, 400 ms apart, which is well inside the five seconds, so the
    // window is still there for the second reading.
    const int early = window->GetPosition();
    PumpUntil([] { return false; }, 400);
    EXPECT_GT(window->GetPosition(), early) << "the progress does not move";
    // Skip: the delay ends long before its 5 s and the run goes on to its end.
    PressButton(*window, 2);
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }, qvtest::kHangMs)) << "the run did not go on";
}

TEST_F(DebugProgramTest, PickingAnArrayAsksForItsElements) {
    CBrevantoDoc* doc = OpenBuilt([](CBrevantoDoc& d) {
        qvexamples::Global(d, L"table[4]", VAR_BYTE);
        qvexamples::Calc(d.GetFirstMacro(), {L"table[2] = 5"});
    });
    ASSERT_NE(doc, nullptr);
    Choose(kCmdStepInto);
    ASSERT_NE(Debug().GetVariableView(), nullptr);
    // The two ways to answer the question about elements. Refusing it leaves the picked name as
    // "table[]"; accepting it replaces the name with the range "table[1-2]".
    const struct {
        bool answer;
        const wchar_t* elements;
        std::vector<std::wstring> picked;
    } rows[] = {{false, L"", {L"table[]"}}, {true, L"table[1-2]", {L"table[1-2]"}}};
    for (const auto& r : rows) {
        std::vector<std::wstring> asked, picked;
        // The picker is set on the class and not on one dialog. This one refers to locals of the
        // current pass, so each pass installs its own, and the program's picker is put back after
        // the loop.
        DlgBrowseVar::SetElementPicker([&](std::wstring& name) {
            asked.push_back(name);
            EXPECT_TRUE(doc->IsWatchBusy());
            if (r.answer) name = r.elements;
            return r.answer;
        });
        SetDebugDialogRunner([&](plat::ui::Dialog& d) {
            auto* browse = dynamic_cast<DlgBrowseVar*>(&d);
            if (!browse) return IDCANCEL;
            const int result = AnswerModal(d, [&](plat::ui::Dialog&) {
                MacroTreeViewCtrl* tree = BrowserTree(*browse);
                const TreeItem table = tree ? Listed(*tree, L"table[4]") : nullptr;
                if (!table) return false;
                // OK works on the selection, so the array's line is selected here and not double
                // clicked.
                SelectOnly(*tree, table);
                PressButton(d, 1);  // OK picks the selected variables
                return true;
            });
            // Read inside the runner, after the modal loop has ended and while the dialog object
            // still exists.
            picked = browse->GetPicked();
            return result;
        });
        ViewCommand(kCmdAddWatch);
        EXPECT_EQ(asked, std::vector<std::wstring>{L"table[]"});
        EXPECT_EQ(picked, r.picked);
        EXPECT_FALSE(doc->IsWatchBusy());
    }
    // The program's own picker again: the element dialog, answered with a typed range.
    DlgBrowseVar::SetElementPicker(
        [](std::wstring& name) { return PickWatchElements(CBrevantoApp::GetDocument(), name, wxGetActiveWindow()); });
    // Two picks, three rows: the range 1-2 accounts for table[1] and table[2], which leaves
    // table[0] to the pick whose name stayed "table[]".
    EXPECT_EQ(WatchRows(0), (std::vector<std::wstring>{L"table[0]", L"table[1]", L"table[2]"}));

    std::vector<std::wstring> picked;
    bool refused = false;
    SetDebugDialogRunner([&](plat::ui::Dialog& d) {
        auto* browse = dynamic_cast<DlgBrowseVar*>(&d);
        if (!browse) return IDCANCEL;
        const int result = AnswerModal(d, [&](plat::ui::Dialog&) {
            MacroTreeViewCtrl* tree = BrowserTree(*browse);
            const TreeItem table = tree ? Listed(*tree, L"table[4]") : nullptr;
            if (!table) return false;
            SelectOnly(*tree, table);
            // The element dialog comes up inside the OK; it is answered from a timer.
            auto* answer = new wxTimer;
            int tries = 0;
            // The handler refers to locals of this callback. They stay alive because the OK
            // pressed below does not return while the element dialog is open.
            answer->Bind(wxEVT_TIMER, [&, answer](wxTimerEvent&) {
                auto* element = dynamic_cast<DlgWatchVariable*>(apptest::TopModalDialog());
                // Looks for the dialog every 30 ms and gives up at the 200th try, after about six
                // seconds.
                if (!element && ++tries < 200) return;
                // Stopped before any button is pressed, so that a tick during the answer cannot
                // start a second one.
                answer->Stop();
                if (!element) return;
                auto* text = dynamic_cast<wxTextCtrl*>(element->FindWindow(DlgWatchVariable::kTextId));
                if (!text) return element->EndModal(IDCANCEL);
                // Four elements are numbered 0 to 3, so 4 is the first index beyond the array and
                // 3 the last one inside it. The first must bring a message and keep the dialog
                // open; the second must close it.
                text->SetValue("table[4]");
                PressButton(*element, 1);
                refused = !messages.empty() && element->IsModal();
                text->SetValue("table[3]");
                PressButton(*element, 1);
            });
            answer->Start(30);
            PressButton(d, 1);
            // The timer is stopped and deleted here and not in its own handler, which may still be
            // running when the dialog closes.
            answer->Stop();
            delete answer;
            return true;
        });
        picked = browse->GetPicked();
        return result;
    });
    // Emptied so that the refusal is judged by a message from this dialog and not by one left from
    // earlier steps.
    messages.clear();
    ViewCommand(kCmdAddWatch);
    EXPECT_TRUE(refused) << "an element beyond the array is refused";
    EXPECT_EQ(picked, std::vector<std::wstring>{L"table[3]"});
}

TEST_F(DebugProgramTest, TheBrowserListsPortsGlobalsAndTheRunsLocalsOnTheExplorersTree) {
    CBrevantoDoc* doc = OpenBuilt([](CBrevantoDoc& d) {
        qvexamples::Global(d, L"count", VAR_BYTE);
        BVFlowline& inner = qvexamples::NewMacro(d, L"Inner", L"");
        qvexamples::AddLocal(inner, L"step", VAR_BYTE);
        // The leading dot names the macro's own variable; in the watch list the same variable
        // appears as "Inner.step".
        qvexamples::Calc(&inner, {L".step = 2"});
        qvexamples::Calc(&inner, {L"count = count + .step"});
        qvexamples::Call(d.GetFirstMacro(), L"Inner", {});
    });
    ASSERT_NE(doc, nullptr);
    // Into the call: the run's macro is Inner.
    Choose(kCmdStepInto);
    CallStackView* stack = Debug().GetCallStackView();
    ASSERT_NE(stack, nullptr);
    // Steps until Inner is the innermost macro, ten steps at most. The test for empty rows comes
    // first because front() needs at least one row.
    for (int i = 0; i < 10 && (stack->GetRows().empty() || stack->GetRows().front() != L"Inner"); ++i) {
        Choose(kCmdStepInto);
        PumpUntil([] { return false; }, 20);
    }
    ASSERT_FALSE(stack->GetRows().empty());
    ASSERT_EQ(stack->GetRows().front(), L"Inner");

    std::vector<std::wstring> titles, ports, picked;
    int current = -1;
    // These start at the opposite of what is expected, as current starts at -1, so the checks fail
    // if the dialog never comes up.
    bool hoverSelects = true, okShown = false;
    wxString cancel;
    SetDebugDialogRunner([&](plat::ui::Dialog& d) {
        auto* browse = dynamic_cast<DlgBrowseVar*>(&d);
        if (!browse) return IDCANCEL;
        int step = 0;
        const int result = AnswerModal(d, [&](plat::ui::Dialog&) {
            DlgBrowseVarList* tool = GetBrowseVarList(browse->GetTree());
            MacroTreeViewCtrl* tree = BrowserTree(*browse);
            if (!tool || !tree || !tree->IsShownOnScreen()) return false;
            if (step == 0) {
                for (int i = 0; i < tool->GetStyleCount(); ++i) titles.push_back(tool->GetStyle(i)->GetTitle());
                current = tool->GetCurrentStyle();
                hoverSelects = tool->GetHoverSelect();
                okShown = d.FindWindow(1)->IsShown();
                cancel = d.FindWindow(2)->GetLabel();
                // Each change of list ends the tick, and its contents are read on the next one,
                // when the tree has had time to show them.
                tool->SelectStyle(0);
                step = 1;
                return false;
            }
            if (step == 1) {
                // The ports lie one level down, under headings, so the headings' children are
                // collected and the headings themselves left out.
                for (TreeItem heading = tree->GetFirstChild(nullptr); heading; heading = tree->GetNextSibling(heading))
                    for (const std::wstring& port : apptest::ChildTexts(*tree, heading)) ports.push_back(port);
                tool->SelectStyle(2);
                step = 2;
                return false;
            }
            if (const TreeItem local = Listed(*tree, L"step")) DoubleClick(*tree, local);
            return false;  // until the pick closes the dialog
        });
        picked = browse->GetPicked();
        return result;
    });
    ViewCommand(kCmdAddWatch);
    EXPECT_EQ(titles, (std::vector<std::wstring>{LanguageText(33371), LanguageText(33372), LanguageText(33373)}));
    EXPECT_EQ(current, 1) << "the globals come first";
    EXPECT_FALSE(hoverSelects);
    EXPECT_TRUE(okShown);
    EXPECT_EQ(cancel.ToStdWstring(), LanguageText(33619));
    EXPECT_FALSE(ports.empty()) << "the chip's registers are listed";
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // name begins with a dollar sign.
    for (const std::wstring& port : ports) EXPECT_EQ(port.rfind(L"$", 0), 0u) << plat::ToUtf8(port);
    EXPECT_EQ(picked, std::vector<std::wstring>{L"Inner.step"});
    EXPECT_EQ(WatchRows(0), std::vector<std::wstring>{L"Inner.step"});
}

TEST_F(DebugProgramTest, OutsideARunTheBrowserCopiesTheListedNamesOneALine) {
    CBrevantoDoc* doc = OpenBuilt([](CBrevantoDoc& d) {
        qvexamples::Global(d, L"count", VAR_BYTE);
        qvexamples::Global(d, L"table[4]", VAR_BYTE);
        qvexamples::Calc(d.GetFirstMacro(), {L"count = table[1]"});
    });
    ASSERT_NE(doc, nullptr);
    // Set against the expected results, so that a browser which never opened fails both checks.
    bool okShown = true, opened = false;
    // Outside a run this command's dialog goes through the frame's own runner and not through
    // SetDebugDialogRunner.
    FrameDialogs::SetTextDialogRunner([&](wxDialog& d) {
        auto* browse = dynamic_cast<DlgBrowseVar*>(&d);
        // The cast gives both returns of the lambda the type int, which its deduced return type
        // requires.
        if (!browse) return static_cast<int>(wxID_CANCEL);
        opened = true;
        return AnswerModal(*browse, [&](plat::ui::Dialog& dialog) {
            MacroTreeViewCtrl* tree = BrowserTree(*browse);
            if (!tree || !tree->IsShownOnScreen() || !Listed(*tree, L"count")) return false;
            okShown = dialog.FindWindow(1)->IsShown();
            PressButton(dialog, 1394);
            // The dialog is cancelled after the copy, so what is on the clipboard came from the
            // copy button and not from accepting the dialog.
            dialog.EndModal(IDCANCEL);
            return true;
        });
    });
    // Emptied first, so that text left by something else cannot pass for the copy.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    Choose(32821);
    // The runner refers to this test's locals, and TearDown clears only the debug runner, so it is
    // removed here.
    FrameDialogs::SetTextDialogRunner({});
    EXPECT_TRUE(opened);
    EXPECT_FALSE(okShown) << "browsing only copies";
    std::wstring copied;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) copied = data.GetText().ToStdWstring();
        wxTheClipboard->Close();
    }
    // The constants' and the variables' lines: the built-in constants come with the project.
    EXPECT_EQ(copied, L"false\ntrue\ncount\ntable[4]\n");
}

TEST_F(DebugProgramTest, TheAnaloguePaneHasOneBarPerInputOfTheChip) {
    CBrevantoDoc* doc = OpenBuilt([](CBrevantoDoc& d) {
        qvexamples::Global(d, L"x", VAR_BYTE);
        qvexamples::Calc(d.GetFirstMacro(), {L"x = 1"});
    });
    ASSERT_NE(doc, nullptr);
    const int inputs = doc->GetDevice()->GetADCCount();
    ASSERT_GT(inputs, 0);
    Choose(kCmdStepInto);
    BVAnalogueView* pane = Debug().GetAnalogueView();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen(); }));
    ASSERT_EQ(static_cast<int>(pane->GetBars().size()), inputs);
    for (int i = 0; i < inputs; ++i) {
        EXPECT_NE(pane->GetLabels()[static_cast<size_t>(i)]->GetLabel().Find(std::to_string(i)), wxNOT_FOUND);
        EXPECT_EQ(pane->GetBars()[static_cast<size_t>(i)]->GetRange(), 100);
        // From the second input on, each bar must lie lower than the one before it, which puts
        // them in the order of the inputs.
        if (i > 0) {
            EXPECT_GT(pane->GetBars()[static_cast<size_t>(i)]->GetPosition().y,
                      pane->GetBars()[static_cast<size_t>(i - 1)]->GetPosition().y);
        }
    }
    // The number of inputs is unchanged; the false alone has to empty the pane of its bars.
    pane->Rebuild(inputs, false);
    EXPECT_TRUE(pane->GetBars().empty());
    EXPECT_NE(pane->FindWindow(1139), nullptr);  // the template's own bar stays
}

TEST_F(DebugProgramTest, TheDebugWindowsOpenTheHelpOnTheirOwnContexts) {
    std::vector<DWORD> asked;
    // Help requests are recorded in place of being shown; the order of the record is compared at
    // the end.
    SetDebugWindowHelp([&](DWORD context) { asked.push_back(context); });
    DlgChangeVarVal change(nullptr, &Frame());
    DlgAddWatchAddress address(&Frame());
    DlgBrowseVar browse(nullptr, false, &Frame());
    // The list's type is spelled out because the three pointers have different types and none
    // could be deduced.
    for (plat::ui::Dialog* dialog : std::initializer_list<plat::ui::Dialog*>{&change, &address, &browse})
        AnswerModal(*dialog, [](plat::ui::Dialog& d) {
            PressButton(d, 1136);
            d.EndModal(IDCANCEL);
            return true;
        });
    // The panes take the help event (F1 over them).
    for (wxWindow* pane :
         {static_cast<wxWindow*>(Debug().GetVariableView()), static_cast<wxWindow*>(Debug().GetCallStackView())}) {
        ASSERT_NE(pane, nullptr);
        wxHelpEvent help(wxEVT_HELP, pane->GetId());
        help.SetEventObject(pane);
        pane->GetEventHandler()->ProcessEvent(help);
    }
    // The program's own help is put back before the check, since the recording one refers to a
    // local.
    SetDebugWindowHelp([](DWORD context) { CBrevantoApp::Get()->ShowHelp(context, 15); });
    // Three dialogs and then two panes, in the order they were asked. 131268 comes twice because
    // the address dialog and the watch pane share one context.
    EXPECT_EQ(asked, (std::vector<DWORD>{131378, 131268, 131226, 131268, 131250}));
}

TEST_F(DebugProgramTest, TheAddressDialogTakesHexadecimalTextOnly) {
    // Empty text and a text with a letter beyond F are refused and leave the address at -1. "1F4"
    // is read as 1 * 256 + 15 * 16 + 4 = 500.
    const struct {
        const char* text;
        bool closes;
        LONG address;
    } rows[] = {{"", false, -1}, {"12G", false, -1}, {"1F4", true, 500}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        messages.clear();
        DlgAddWatchAddress dialog(&Frame());
        bool stayedOpen = false;
        const int result = AnswerModal(dialog, [&](plat::ui::Dialog& d) {
            auto* text = dynamic_cast<wxTextCtrl*>(d.FindWindow(1519));
            if (!text) return false;
            text->SetValue(r.text);
            PressButton(d, 1);
            // Whether the dialog is still modal after OK tells if it refused the text. If so it is
            // ended by hand, as nothing else would close it.
            stayedOpen = d.IsModal();
            if (stayedOpen) d.EndModal(IDCANCEL);
            return true;
        });
        EXPECT_EQ(result == IDOK, r.closes);
        EXPECT_EQ(stayedOpen, !r.closes);
        EXPECT_EQ(dialog.m_address, r.address);
        EXPECT_EQ(messages.size(), r.closes ? 0u : 1u);
    }
}

}  // namespace

// The panes a run shows stand in a column of the right dock, each with room for its list: at
// the frame's first size and in a frame 480 pixels high.
TEST_F(DebugProgramTest, ARunsPanesEachHaveRoomAtTheFirstSizeAndInALowFrame) {
    CBrevantoDoc* doc = OpenBuilt([](CBrevantoDoc& d) {
        qvexamples::Global(d, L"x", VAR_BYTE);
        qvexamples::Calc(d.GetFirstMacro(), {L"x = 1"});
    });
    ASSERT_NE(doc, nullptr);
    ASSERT_GT(doc->GetDevice()->GetADCCount(), 0) << "the analogue pane comes with the chip's inputs";
    const wxSize first = Frame().GetSize();
    // The panes are fetched before the run starts, so they exist while hidden and the run merely
    // shows them. The analogue pane has bars and no list, hence the null.
    const struct {
        const char* name;
        wxWindow* pane;
        wxWindow* list;
    } panes[] = {{"watches", Debug().GetVariableView(), Debug().GetVariableView()->GetList()},
                 {"call stack", Debug().GetCallStackView(), Debug().GetCallStackView()->GetList()},
                 {"analogue inputs", Debug().GetAnalogueView(), nullptr}};
    auto allShown = [&] {
        for (const auto& p : panes)
            if (!p.pane->IsShownOnScreen()) return false;
        return true;
    };
    // An ASSERT in here leaves the lambda and not the test, so the steps after the call, the
    // return to the first size among them, still run.
    auto expectRoom = [&](int height) {
        SCOPED_TRACE(height);
        Frame().SetSize(first.GetWidth(), height);
        // The window system may apply a new size later, so the height is waited for before the
        // panes are measured.
        ASSERT_TRUE(PumpUntil([&] { return Frame().GetSize().GetHeight() == height; }));
        PumpUntil([] { return false; }, 200);  // the docks laid out again
        for (const auto& p : panes) {
            EXPECT_GT(p.pane->GetClientSize().GetHeight(), 0) << p.name << " pane";
            if (p.list) EXPECT_GT(p.list->GetClientSize().GetHeight(), 0) << p.name << " list";
        }
    };
    Choose(kCmdStepInto);
    ASSERT_TRUE(doc->IsSimulationRunning());
    ASSERT_TRUE(PumpUntil(allShown)) << "the run's panes are not shown";
    expectRoom(first.GetHeight());
    expectRoom(480);
    // The frame belongs to the program and not to this test, so its size is put back.
    Frame().SetSize(first);
    Choose(kCmdStop);
    EXPECT_TRUE(PumpUntil([&] { return !Debug().GetVariableView()->IsShownOnScreen(); }));
}
