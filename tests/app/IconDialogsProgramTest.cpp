// The icon property dialogs in the running program on the shipped examples: each opened by a
// double-click on its icon, typed into with real keys and closed with OK; the icon, its text
// and its C code change, and Undo gives back the document byte for byte. Invalid input shows
// its message and keeps the dialog open; the resizable dialogs keep their placement. Every
// wait is bounded: a dialog still open after its time is ended and the test fails.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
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
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/FlowPainter.h"
#include "editor/IconDialogRules.h"
#include "editor/ui/CBrevantoView.h"
#include "editor/ui/dialogs/DlgEditCCode.h"
#include "editor/ui/dialogs/DlgEditCalculation.h"
#include "editor/ui/dialogs/DlgEditConPt.h"
#include "editor/ui/dialogs/DlgEditDecision.h"
#include "editor/ui/dialogs/DlgEditLoop.h"
#include "explorer/ui/MacroTreeBrowse.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "model/BVCCodeCmd.h"
#include "model/BVCalculationCmd.h"
#include "model/BVConPtCmd.h"
#include "model/BVDecisionCmd.h"
#include "model/BVDelayCmd.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/BVTreeWalk.h"
#include "model/Calculation.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CQVSyntaxControl.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/CMenuDDown.h"
#include "support/ui/MessageBoxUi.h"

namespace {

using apptest::Frame;

using apptest::PumpUntil;

// Gives the icon of the wanted type that comes after `skip` others of that type in walk order, or
// null when there are too few. The type test comes first in the condition, so icons of other types
// don't use up the count: skip 1 means the second match.
template <class Icon>
Icon* FindIcon(BVFlowline* macro, int skip = 0) {
    for (BVCommand* icon = macro->GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll)) {
        if (auto* found = dynamic_cast<Icon*>(icon); found && skip-- == 0) return found;
    }
    return nullptr;
}

// Puts a bar after each calculation, not between them, so an empty line stays visible: "a = 1", ""
// and "b = 2" read as "a = 1||b = 2|".
std::wstring Lines(BVCalculationCmd* calc) {
    std::wstring text;
    for (Calculation* c : calc->GetCalculations()) text += c->GetText() + L"|";
    return text;
}

// Each test opens a copy of an example, finds an icon by type, and hands the dialog driver a list
// of steps to carry out while the modal dialog is up. The icon is checked afterwards. The steps
// run inside EditByDoubleClick, so what they capture by reference must outlive that call.
class IconDialogsInProgram : public apptest::ProgramProjectTest, protected apptest::DialogDriver {
protected:
    CBrevantoDoc* OpenExample(const std::string& name) {
        CBrevantoDoc* doc = OpenExampleCopy(name);
        if (!doc) return nullptr;
        view = ShownFlowView();
        if (!view) return nullptr;
        // A constantly false condition makes this a plain 200 ms of pumping, which lets the view
        // lay out and paint before icons are looked for on the screen.
        PumpUntil([] { return false; }, 200);
        // Tests count the messages or read them by index, so the list has to start empty here.
        messages.clear();  // what opening the project said
        return doc;
    }
    // Supplies the view that OpenExample stored; call it only after OpenExample has succeeded,
    // because the view is dereferenced.
    bool EditByDoubleClick(BVCommand* icon, const std::vector<Step>& steps, int timeoutMs = qvtest::kHangMs) {
        return DialogDriver::EditByDoubleClick(*view, icon, steps, timeoutMs);
    }
    Step ExpectMessage(std::wstring start) { return ExpectMessageStarting(std::move(start)); }

    // Finds the typing control of either kind of dialog that has an expression field. Null means
    // that the dialog is of neither kind or that its field is not made.
    static wxWindow* FieldEditor(wxDialog& d) {
        if (auto* f = dynamic_cast<icondlg::ExpressionFieldDialog*>(&d))
            return f->GetField() ? static_cast<wxWindow*>(f->GetField()->GetEditor()) : nullptr;
        if (auto* l = dynamic_cast<icondlg::DlgEditLoop*>(&d))
            return l->GetField() ? static_cast<wxWindow*>(l->GetField()->GetEditor()) : nullptr;
        return nullptr;
    }

    // `before` must be taken right before the edit under test. The first check keeps the second
    // meaningful: if the edit had changed nothing, the documents would match without Undo doing
    // any work.
    void ExpectUndoGivesBack(CBrevantoDoc* doc, const std::vector<std::uint8_t>& before) {
        EXPECT_NE(doc->SaveToMemory(), before) << "the edit changed the document";
        // Undo is sent once only, so everything changed through one OK has to come back as a
        // single step.
        apptest::ChooseCommand(Frame(), 57643);
        PumpUntil([] { return false; }, 100);
        EXPECT_EQ(doc->SaveToMemory(), before) << "Undo gives back the document byte for byte";
    }

    CBrevantoView* view = nullptr;
};

}  // namespace

TEST_F(IconDialogsInProgram, DelayRefusesOutOfRangeValuesAndTakesATypedOne) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    auto* delay = FindIcon<BVDelayCmd>(doc->GetFirstMacro());
    ASSERT_NE(delay, nullptr);
    // Saved before the dialog opens, as the state that Undo has to restore.
    const std::vector<std::uint8_t> before = doc->SaveToMemory();
    // The three refused values, one too large, one negative and one empty, are typed into the same
    // dialog, which therefore has to stay open after each message. Only the fourth value, with the
    // unit changed to seconds, may close it.
    ASSERT_TRUE(EditByDoubleClick(
        delay,
        {FocusAndReplace(FieldEditor, "70000"), Key(WXK_RETURN), ExpectMessage(L""), FocusAndReplace(FieldEditor, "-1"),
         Key(WXK_RETURN), ExpectMessage(L""), FocusAndReplace(FieldEditor, ""), Key(WXK_RETURN), ExpectMessage(L""),
         FocusAndReplace(FieldEditor, "1500"), Click(icondlg::DlgEditDelay::kSecondsId), Key(WXK_RETURN)}));
    // One message for each refused value and none for 1500; the list was emptied when the example
    // opened.
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(delay->GetLength().GetText(), L"1500");
    // 2 is the unit that the click on the seconds button has to leave in the icon.
    EXPECT_EQ(delay->GetUnit(), 2);
    EXPECT_NE(delay->GetIconText().find(L"1500"), std::wstring::npos) << plat::ToUtf8(delay->GetIconText());
    EXPECT_NE(delay->GetCode(0, L"main").find(L"1500"), std::wstring::npos) << plat::ToUtf8(delay->GetCode(0, L"main"));
    ExpectUndoGivesBack(doc, before);
}

TEST_F(IconDialogsInProgram, TheEditedIconsTipIsGoneWhileItsDialogIsOpen) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    auto* delay = FindIcon<BVDelayCmd>(doc->GetFirstMacro());
    ASSERT_NE(delay, nullptr);
    // Real mouse moves go to the window on top at that point, so the frame has to be in front.
    Frame().Raise();
    const wxPoint on = apptest::IconScreenPoint(*view, delay);
    sim.MouseMove(on);
    // Waits for the icon as well as the tip, since a tip alone could belong to another icon.
    ASSERT_TRUE(PumpUntil([&] { return view->GetTooltipIcon() == delay && view->GetToolTip(); }))
        << "the icon under the mouse has its tip";
    // Starts as true so that the check below fails if the step never ran.
    bool tipWhileOpen = true;
    ASSERT_TRUE(EditByDoubleClick(delay, {[&](wxDialog&) {
                                              tipWhileOpen = view->GetToolTip() != nullptr;
                                              return true;
                                          },
                                          FocusAndReplace(FieldEditor, "1500"), Key(WXK_RETURN)}));
    EXPECT_FALSE(tipWhileOpen) << "a tip shown when the dialog closes stays at the mouse";
    // Closing the dialog must not bring the tip back by itself; that is left to the next mouse
    // move.
    EXPECT_EQ(view->GetToolTip(), nullptr);
    // The next move over the icon gives it its tip again.
    sim.MouseMove(on + wxPoint(2, 1));
    EXPECT_TRUE(PumpUntil([&] { return view->GetTooltipIcon() == delay && view->GetToolTip(); }));
}

TEST_F(IconDialogsInProgram, CalculationNamesABadLineAndTakesTypedLines) {
    CBrevantoDoc* doc = OpenExample("Loops.qvf");
    ASSERT_NE(doc, nullptr);
    auto* calc = FindIcon<BVCalculationCmd>(doc->GetFirstMacro());
    ASSERT_NE(calc, nullptr);
    // Pins the content of the shipped example, which the edits below are judged against.
    ASSERT_EQ(Lines(calc), L"total = 0|product = 1|");
    const std::vector<std::uint8_t> before = doc->SaveToMemory();
    // Null for any other dialog, so the typing steps can't reach a wrong window.
    auto editor = [](wxDialog& d) -> wxWindow* {
        auto* c = dynamic_cast<icondlg::DlgEditCalculation*>(&d);
        return c ? c->GetEditor() : nullptr;
    };
    std::wstring selected;
    // Only the first of the two lines is wrong, which shows that the dialog finds the failing line
    // and does not just select everything. The selection is read before the next step replaces the
    // text, as typing would lose it.
    ASSERT_TRUE(EditByDoubleClick(
        calc, {FocusAndReplace(editor, "total = = 1\nproduct = 2"), Click(plat::ui::kIdOk),
               ExpectMessage(LanguageText(33326)),
               [&](wxDialog& d) {
                   selected =
                       static_cast<icondlg::DlgEditCalculation&>(d).GetEditor()->GetSelectedText().ToStdWstring();
                   return true;
               },
               FocusAndReplace(editor, "total = 7\n\nproduct = total - 2"), Click(plat::ui::kIdOk)}));
    EXPECT_EQ(selected, L"total = = 1") << "the failing line is selected";
    // The blank line typed in the middle is kept as a calculation with empty text, hence the two
    // bars in a row.
    EXPECT_EQ(Lines(calc), L"total = 7||product = total - 2|");
    // Looks for the assigned value alone, so the check does not depend on how the variable's name
    // is written in C.
    EXPECT_NE(calc->GetCode(0, L"main").find(L"= 7"), std::wstring::npos) << plat::ToUtf8(calc->GetCode(0, L"main"));
    EXPECT_NE(calc->GetIconText().find(L"product = total - 2"), std::wstring::npos);
    ExpectUndoGivesBack(doc, before);
}

TEST_F(IconDialogsInProgram, DecisionTrimsItsConditionAndSwapsItsBranches) {
    CBrevantoDoc* doc = OpenExample("Decisions.qvf");
    ASSERT_NE(doc, nullptr);
    auto* decision = FindIcon<BVDecisionCmd>(doc->GetFirstMacro());
    ASSERT_NE(decision, nullptr);
    // Remembered rather than assumed, so the check below holds whichever way round the example's
    // branches are.
    const bool swapped = decision->IsSwapped();
    std::uint32_t constant = 0;
    const std::wstring codeBefore = decision->GetHeaderText(0, decision->GetConstancy(constant), constant);
    const std::vector<std::uint8_t> before = doc->SaveToMemory();
    // An empty condition and one that breaks off after its operator are both refused with the
    // dialog left open. The third has blanks at both ends and is accepted together with the swap.
    ASSERT_TRUE(EditByDoubleClick(decision, {FocusAndReplace(FieldEditor, ""), Key(WXK_RETURN), ExpectMessage(L""),
                                             FocusAndReplace(FieldEditor, "n MOD"), Key(WXK_RETURN), ExpectMessage(L""),
                                             FocusAndReplace(FieldEditor, "  n = 3  "),
                                             Click(icondlg::DlgEditDecision::kSwapId), Key(WXK_RETURN)}));
    // "  n = 3  " was typed; the blanks at the ends are gone while those around the equals sign
    // stay.
    EXPECT_EQ(decision->GetCondition().GetText(), L"n = 3");
    EXPECT_EQ(decision->IsSwapped(), !swapped);
    const std::wstring code = decision->GetHeaderText(0, decision->GetConstancy(constant), constant);
    EXPECT_NE(code, codeBefore);
    EXPECT_NE(code.find(L"3"), std::wstring::npos) << plat::ToUtf8(code);
    // The condition and the swap came from one OK, so the single Undo has to take back both.
    ExpectUndoGivesBack(doc, before);
}

TEST_F(IconDialogsInProgram, LoopCountOutsideOneTo255IsRefused) {
    CBrevantoDoc* doc = OpenExample("Loops.qvf");
    ASSERT_NE(doc, nullptr);
    auto* loop = FindIcon<BVLoopCmd>(doc->GetFirstMacro());
    ASSERT_NE(loop, nullptr);
    // Kind 2 is the count loop. The test needs one, because its first step expects the count edit
    // to be enabled when the dialog opens.
    ASSERT_EQ(loop->GetLoopKind(), 2);
    const std::vector<std::uint8_t> before = doc->SaveToMemory();
    auto count = [](wxDialog& d) { return d.FindWindow(icondlg::DlgEditLoop::kCountEditId); };
    bool conditionDisabled = false;
    // 0 and 256 are the nearest values outside the range 1 to 255, so a limit that is off by one
    // at either end would show. 12 is then accepted in the same dialog.
    ASSERT_TRUE(EditByDoubleClick(
        loop, {[&](wxDialog& d) {
                   // Read before anything is typed or clicked, so it shows the state the dialog
                   // gives its controls from the icon's own kind.
                   conditionDisabled = !FieldEditor(d)->IsEnabled() && count(d)->IsEnabled();
                   return true;
               },
               FocusAndReplace(count, "0"), Click(plat::ui::kIdOk), ExpectMessage(icondlg::LoopCountMessage()),
               FocusAndReplace(count, "256"), Click(plat::ui::kIdOk), ExpectMessage(icondlg::LoopCountMessage()),
               FocusAndReplace(count, "12"), Click(plat::ui::kIdOk)}));
    EXPECT_TRUE(conditionDisabled) << "a count loop opens with the count edit on and the condition off";
    EXPECT_EQ(loop->GetCount(), 12);
    EXPECT_NE(loop->GetOpeningCode(0).find(L"12"), std::wstring::npos) << plat::ToUtf8(loop->GetOpeningCode(0));
    ExpectUndoGivesBack(doc, before);
}

TEST_F(IconDialogsInProgram, LoopConditionIsParsedWhenTheKindUsesIt) {
    CBrevantoDoc* doc = OpenExample("Loops.qvf");
    ASSERT_NE(doc, nullptr);
    // Skip 1 takes the second loop of the macro; the first is the count loop that the test above
    // uses.
    auto* loop = FindIcon<BVLoopCmd>(doc->GetFirstMacro(), 1);
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(loop->GetLoopKind(), 0);
    // Until is chosen before the text is typed, so that the condition is in use when OK is clicked
    // and the incomplete "j =" is parsed and refused. The test position is changed only after the
    // refusal, in the dialog that stayed open.
    ASSERT_TRUE(EditByDoubleClick(
        loop, {Click(icondlg::DlgEditLoop::kUntilId), FocusAndReplace(FieldEditor, "j ="), Click(plat::ui::kIdOk),
               ExpectMessage(LanguageText(158)), FocusAndReplace(FieldEditor, "j = i"),
               Click(icondlg::DlgEditLoop::kTestAtEndId), Click(plat::ui::kIdOk)}));
    // The kind went from 0 to 1 through the Until button alone.
    EXPECT_EQ(loop->GetLoopKind(), 1);
    EXPECT_FALSE(loop->IsTestAtStart());
    EXPECT_EQ(loop->GetCondition().GetText(), L"j = i");
}

TEST_F(IconDialogsInProgram, CCodeAndCommentKeepTheirLines) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    auto* code = FindIcon<BVCCodeCmd>(doc->GetFirstMacro());
    auto* comment = FindIcon<BVCommentCmd>(doc->GetFirstMacro());
    // Both icons are edited in this test, so both have to be there before the first dialog opens.
    ASSERT_TRUE(code && comment);
    auto codeEditor = [](wxDialog& d) -> wxWindow* {
        auto* c = dynamic_cast<icondlg::DlgEditCCode*>(&d);
        return c ? c->GetEditor() : nullptr;
    };
    // Starts as true, the value that fails, so a step that never ran can't pass for a hidden
    // button.
    bool removeShown = true;
    ASSERT_TRUE(EditByDoubleClick(code, {[&](wxDialog& d) {
                                             removeShown = d.FindWindow(icondlg::DlgEditCCode::kRemoveId)->IsShown();
                                             return true;
                                         },
                                         FocusAndReplace(codeEditor, "a;\nb;\nc;\nd;\ne;"), Click(plat::ui::kIdOk)}));
    EXPECT_FALSE(removeShown) << "the remove button is for customised code only";
    // Has to stop the test on a wrong count, because the next line reads the first message by
    // index.
    ASSERT_EQ(messages.size(), 1u) << "five lines: the notice once";
    EXPECT_EQ(messages[0], icondlg::CodeLineNoticeText());
    EXPECT_EQ(code->GetCode(0, L"main").find(L"a;\nb;\nc;\nd;\ne;") != std::wstring::npos, true)
        << plat::ToUtf8(code->GetCode(0, L"main"));

    auto commentEdit = [](wxDialog& d) { return d.FindWindow(icondlg::IconDialogFrame::kCommentEditId); };
    // Taken after the C code was already changed. Undo therefore has to take back the comment's
    // edit alone and leave the five lines of code in place.
    const std::vector<std::uint8_t> before = doc->SaveToMemory();
    ASSERT_TRUE(EditByDoubleClick(comment, {FocusAndReplace(commentEdit, "first\nsecond"), Click(plat::ui::kIdOk)}));
    EXPECT_EQ(comment->GetComment(), L"first\nsecond");
    // The second line is the one to look for, since code that took only the first line of the
    // comment would lose it.
    EXPECT_NE(comment->GetCode(0, L"").find(L"second"), std::wstring::npos);
    ExpectUndoGivesBack(doc, before);
}

TEST_F(IconDialogsInProgram, CalculationDialogKeepsItsPlacementAndMinimum) {
    CBrevantoDoc* doc = OpenExample("Loops.qvf");
    ASSERT_NE(doc, nullptr);
    auto* first = FindIcon<BVCalculationCmd>(doc->GetFirstMacro());
    auto* second = FindIcon<BVCalculationCmd>(doc->GetFirstMacro(), 1);
    ASSERT_TRUE(first && second);
    wxRect chosen, reopened;
    wxSize smallest;
    int helpAsked = 0;
    // Takes the place of the program's help handler, so the click on Help is recorded here and
    // opens nothing. It writes to a local variable of this test, so it must not stay installed
    // after the test.
    icondlg::SetHelpHandler([&](unsigned long data, unsigned command) {
        EXPECT_EQ(command, 15u);
        helpAsked = static_cast<int>(data);
    });
    // 20 by 20 is far below what the dialog allows, and the following step reads the size it
    // really took. The dialog is then moved and enlarged, so that a reopening at some default
    // place could be told from one that remembers. The last step before Cancel succeeds only once
    // the help handler has been called.
    ASSERT_TRUE(EditByDoubleClick(first, {[&](wxDialog& d) {
                                              d.SetSize(20, 20);
                                              return true;
                                          },
                                          [&](wxDialog& d) {
                                              smallest = d.GetSize();
                                              d.SetSize(d.GetPosition().x + 30, d.GetPosition().y + 20, 720, 560);
                                              return true;
                                          },
                                          Click(icondlg::IconDialogFrame::kHelpId),
                                          [&](wxDialog& d) {
                                              chosen = d.GetRect();
                                              return helpAsked != 0;
                                          },
                                          Click(plat::ui::kIdCancel)}));
    CBrevantoApp* app = CBrevantoApp::Get();
    // Puts back the program's own way of showing help, for the dialogs opened from here on.
    icondlg::SetHelpHandler([app](unsigned long data, unsigned command) { app->ShowHelp(data, command); });
    EXPECT_EQ(helpAsked, 131206);
    wxWindow* cancel = nullptr;
    // Another icon of the same type is opened, so the placement has to be kept for the dialog and
    // not for the icon. The first dialog was closed with Cancel, which shows that the placement is
    // kept without OK.
    ASSERT_TRUE(EditByDoubleClick(second, {[&](wxDialog& d) {
                                               reopened = d.GetRect();
                                               cancel = d.FindWindow(plat::ui::kIdCancel);
                                               return true;
                                           },
                                           Click(plat::ui::kIdCancel)}));
    EXPECT_EQ(reopened.GetSize(), chosen.GetSize());
    EXPECT_EQ(reopened.GetPosition(), chosen.GetPosition());
    // 12 * 28 = 336 pixels high here, and 6 * 80 = 480 wide below.
    EXPECT_GE(smallest.y, 12 * 28) << "no lower than 12 Cancel-button heights";
    EXPECT_GE(smallest.x, 6 * 80);
    EXPECT_EQ(Lines(first), L"total = 0|product = 1|") << "Cancel changes nothing";
}

TEST_F(IconDialogsInProgram, ConnectionPointsNameTheirLabelAndChooseTheTarget) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    // Points made with true are the labels, numbered 3 and 0. The one made with false jumps to a
    // label, and its number 5 belongs to neither, so it starts without a valid target.
    auto* label = new BVConPtCmd(true, 3, main);
    auto* other = new BVConPtCmd(true, 0, main);
    other->SetLabelText(L"top");
    auto* go = new BVConPtCmd(false, 5, main);
    main->InsertCommand(other, main->GetFirstCommand());
    main->InsertCommand(label, other);
    main->InsertCommand(go, label);
    // The icons were put into the model directly, so the view has to be laid out again before they
    // have a place to be double-clicked.
    view->RefreshViewsOfSameFlowline(true);
    PumpUntil([] { return false; }, 200);

    auto name = [](wxDialog& d) { return d.FindWindow(icondlg::DlgEditConPt::kNameId); };
    std::wstring caption;
    // The caption is read first. OK on an empty name must then leave the dialog modal without a
    // message, and the same dialog goes on to take the name "again".
    ASSERT_TRUE(EditByDoubleClick(label, {[&](wxDialog& d) {
                                              caption =
                                                  GetControlText(d.FindWindow(icondlg::DlgEditConPt::kNameCaptionId));
                                              return true;
                                          },
                                          FocusAndReplace(name, ""), Click(plat::ui::kIdOk),
                                          [](wxDialog& d) { return d.IsModal(); },  // an empty name: OK does nothing
                                          FocusAndReplace(name, "again"), Click(plat::ui::kIdOk)}));
    // The number gives the letter, counted from A for 0, so 3 is D.
    EXPECT_EQ(caption, LanguageText(443) + L"[D]:");
    EXPECT_EQ(label->GetLabelText(), L"again");

    std::vector<std::wstring> offered;
    // The first OK is refused because number 5 matches no label. The offered texts are collected
    // before one is selected.
    ASSERT_TRUE(EditByDoubleClick(go, {Click(plat::ui::kIdOk), ExpectMessage(LanguageText(446)),
                                       [&](wxDialog& d) {
                                           auto* choice = dynamic_cast<wxComboBox*>(
                                               d.FindWindow(icondlg::DlgEditConPt::kLabelChoiceId));
                                           if (!choice) return false;
                                           for (unsigned i = 0; i < choice->GetCount(); ++i)
                                               offered.push_back(choice->GetString(i).ToStdWstring());
                                           choice->SetSelection(1);
                                           // SetSelection changes the combo box without sending an
                                           // event, so the event a user's choice would cause is
                                           // sent by hand; the dialog would otherwise not be told
                                           // of it.
                                           wxCommandEvent chosen(wxEVT_COMBOBOX, choice->GetId());
                                           chosen.SetEventObject(choice);
                                           choice->GetEventHandler()->ProcessEvent(chosen);
                                           return true;
                                       },
                                       Click(plat::ui::kIdOk)}));
    // The list is in order of the numbers, 0 then 3, and shows the name typed in the previous
    // dialog, so it is made from the current labels.
    EXPECT_EQ(offered, (std::vector<std::wstring>{L"A: top", L"D: again"}));
    // Index 1 of the list is "D: again", and what the icon stores is that label's number, 3, not
    // the index.
    EXPECT_EQ(go->GetNumber(), 3);
    EXPECT_NE(go->GetCode(0, L"Main").find(L"_D;"), std::wstring::npos) << plat::ToUtf8(go->GetCode(0, L"Main"));
}

TEST_F(IconDialogsInProgram, ANameChosenInTheExplorerIsInsertedAtTheCaret) {
    // The dialogs get their explorer from the running program; without one there would be nothing
    // to choose from.
    ASSERT_NE(icondlg::GetIconDialogExplorer(), nullptr);
    CBrevantoDoc* doc = OpenExample("Loops.qvf");
    ASSERT_NE(doc, nullptr);
    auto* calc = FindIcon<BVCalculationCmd>(doc->GetFirstMacro());
    ASSERT_NE(calc, nullptr);
    // The choice is passed to the dialog directly, with no click in the tree. The editor is
    // emptied first so that its whole text is what was inserted: "Main.total" goes in as ".total",
    // without the name of the macro being edited. Cancel leaves the icon as it was.
    ASSERT_TRUE(EditByDoubleClick(calc, {[](wxDialog& d) {
                                             auto& dialog = static_cast<icondlg::DlgEditCalculation&>(d);
                                             EXPECT_NE(dialog.GetExplorer(), nullptr);
                                             dialog.GetEditor()->ClearAll();
                                             EXPECT_TRUE(dialog.OnNodeChosen(L"Main.total", false));
                                             EXPECT_EQ(dialog.GetEditor()->GetText(), L".total");
                                             return true;
                                         },
                                         Click(plat::ui::kIdCancel)}));
}

namespace {

TEST_F(IconDialogsInProgram, TheDropDownOfAnExpressionFieldInsertsTheChosenNameAtTheCaret) {
    CBrevantoDoc* doc = OpenExample("Decisions.qvf");
    ASSERT_NE(doc, nullptr);
    auto* decision = FindIcon<BVDecisionCmd>(doc->GetFirstMacro());
    ASSERT_NE(decision, nullptr);
    // Set by the first step and used by the second. It belongs to the open dialog, so it must not
    // be used after Cancel; text and caret are copied out for the checks.
    MacroTree_Combo* combo = nullptr;
    std::wstring inserted;
    long caret = -1;
    bool groupKeptOpen = false;
    ASSERT_TRUE(EditByDoubleClick(
        decision, {[&](wxDialog& d) {
                       auto* dialog = dynamic_cast<icondlg::ExpressionFieldDialog*>(&d);
                       combo = dialog ? dynamic_cast<MacroTree_Combo*>(dialog->GetField()) : nullptr;
                       EXPECT_NE(combo, nullptr) << "the field is an explorer combo";
                       // The failure is already recorded, so the step counts as done and the list
                       // can go on to Cancel and close the dialog.
                       if (!combo) return true;
                       combo->GetEditor()->SetText(L"n > ");
                       // The caret goes to the middle of the text, so that an insertion at the end
                       // or over the whole text would give a different result.
                       combo->GetEditor()->SetSelection(2, 2);  // after "n "
                       combo->GetDropDown().ShowDropDown(nullptr, 0, 0);
                       return true;
                   },
                   [&](wxDialog&) {
                       if (!combo) return true;
                       // Not done until the popup is on the screen, as the rest of the step works
                       // on the list it shows.
                       if (!combo->GetDropDown().GetPopup().IsShownOnScreen()) return false;
                       // The numeric functions' list (both function lists are titled
                       // "Functions"; the numeric one has image 6); the heading handles
                       // its own default action and inserts nothing.
                       MacroTreeTool& tool = combo->GetTool();
                       for (int s = 0; s < tool.GetStyleCount(); ++s)
                           if (tool.GetStyle(s)->GetTitle() == LanguageText(33377) && tool.GetStyle(s)->GetImage() == 6)
                               tool.SelectStyle(s);
                       MacroTreeViewCtrl& tree = *tool.GetViewCtrl();
                       TreeItem heading = tree.GetFirstChild(nullptr);
                       EXPECT_EQ(tree.GetItemText(heading), LanguageText(33381));
                       tree.GetView().DoCommand(heading, 0);
                       // Both halves matter: choosing the heading must neither close the popup nor
                       // change the typed text.
                       groupKeptOpen = combo->GetDropDown().GetPopup().IsShownOnScreen() &&
                                       combo->GetEditor()->GetText() == L"n > ";
                       TreeItem item = tree.GetFirstChild(heading);
                       while (item && tree.GetItemText(item) != L"fadd()") item = tree.GetNextSibling(item);
                       EXPECT_NE(item, nullptr);
                       // A missing entry is recorded as a failure above and skipped here, so that
                       // the dialog can still be closed.
                       if (item) tree.GetView().DoCommand(item, 0);
                       inserted = combo->GetEditor()->GetText();
                       caret = combo->GetEditor()->GetSelectionStart();
                       return true;
                   },
                   Click(plat::ui::kIdCancel)}));
    EXPECT_TRUE(groupKeptOpen);
    // "n " before the caret, the chosen "fadd()", then the "> " that was behind the caret.
    EXPECT_EQ(inserted, L"n fadd()> ");
    // 2 for "n " and 5 for "fadd(", so an argument can be typed at once.
    EXPECT_EQ(caret, 7);  // between the parentheses
}

}  // namespace
