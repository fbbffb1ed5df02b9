// The macro commands in the running program on a shipped example: each opens its dialog, the
// dialog is typed into with real keys and closed; the document's macros, calls and
// descriptions change as the command says. Every wait is bounded: a dialog still open after
// its time is ended and the test fails.
#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
#include "explorer/ui/MacroTreeTool.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "explorer/ui/dialogs/DlgMacroChoosers.h"
#include "explorer/ui/dialogs/DlgNewMacro.h"
#include "explorer/ui/dialogs/DlgVariableConflict.h"
#include "model/BVCalculationCmd.h"
#include "model/BVFlowline.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVTreeWalk.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/MessageBoxUi.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::PumpUntil;

CMainFrame& MacroFrame() {
    // Looks the window up on each call and dereferences it at once, so it may be used only while
    // the program and its main window exist.
    return *CBrevantoApp::Get()->GetMainFrame();
}

// The first macro call icon of the document and the macro it calls.
BVMacroCallCmd* FirstMacroCall(CBrevantoDoc& doc) {
    // Takes the macros in document order and walks the nested icons of each. Component calls are
    // skipped because they name no macro of the document. Null means that the document has no such
    // call.
    for (int i = 0; i < doc.GetMacroCount(); ++i)
        for (BVCommand* icon = doc.GetMacro(i)->GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll))
            if (auto* call = dynamic_cast<BVMacroCallCmd*>(icon); call && !call->IsComponentCall()) return call;
    return nullptr;
}

// Pairs the running program with the dialog driver for commands that are sent to the main frame.
// Some of these commands work on the active macro, so a test calls Activate first and then
// RunCommand with the steps for the dialogs that follow.
class MacroDialogsInProgram : public apptest::ProgramProjectTest, protected apptest::DialogDriver {
protected:
    // Says yes to questions, which is what lets the deletion of an uncalled macro go through.
    int Answer(const std::wstring&, UINT type) override { return YesToQuestions(type); }

    CBrevantoDoc* OpenExample(const std::string& name) {
        CBrevantoDoc* doc = OpenExampleCopy(name);
        if (!doc) return nullptr;
        // The frame is brought to the front and given 200 ms, since the dialogs are driven with
        // real keys that go to the window in front.
        MacroFrame().Raise();
        PumpUntil([] { return false; }, 200);
        messages.clear();
        return doc;
    }
    bool Activate(CBrevantoDoc& doc, const std::wstring& macro) {
        doc.FindMacroViewByName(macro, 0, true, true);
        // Asking for the view is not taken as done: the wait ends only when the active macro has
        // the wanted name. A command for the active macro sent earlier could act on the previous
        // one.
        return PumpUntil([&] {
            BVFlowline* active = MacroFrame().GetMacroViews().GetActiveMacro();
            return active && active->GetName() == macro;
        });
    }
    // Sends the command and runs the steps in the dialogs it opens.
    bool RunCommand(unsigned command, const std::vector<Step>& steps, int timeoutMs = qvtest::kHangMs) {
        // The command is handed over as a callable, so the driver decides when to send it and has
        // the steps at hand for the dialog it opens.
        return RunWithDialogs([&] { apptest::ChooseCommand(MacroFrame(), command); }, steps, timeoutMs);
    }
};

}  // namespace

// Tries a malformed name, a taken name and a good one in a single opening of the dialog. Each
// refusal must leave the dialog open for the next try and add nothing, so the count may grow by
// exactly one.
TEST_F(MacroDialogsInProgram, NewMacroRefusesABadOrTakenNameAndAddsTheTypedOne) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    const int before = doc->GetMacroCount();
    // The last macro's name serves as the taken one, whatever the example calls it.
    const std::wstring taken = doc->GetMacro(before - 1)->GetName();
    using D = macrodlg::DlgNewMacro;
    bool nameEnabled = false;
    // "2 bad" starts with a digit and holds a space, so it fails as a name before the question of
    // duplicates arises. The taken name is well formed and must give the other message, which
    // quotes it.
    ASSERT_TRUE(RunCommand(
        32779, {[&](wxDialog& d) {
                    nameEnabled = d.FindWindow(D::kNameId)->IsEnabled();
                    EXPECT_EQ(d.GetTitle().ToStdWstring(), LanguageText(388));
                    return true;
                },
                Type(D::kNameId, "2 bad"), Click(plat::ui::kIdOk),
                ExpectMessage(FormatMessageText(LanguageText(159), {L"32"})), Type(D::kNameId, plat::ToUtf8(taken)),
                Click(plat::ui::kIdOk), ExpectMessage(FormatMessageText(LanguageText(160), {taken})),
                Type(D::kNameId, "Flash"), Type(D::kDescriptionId, "blinks twice"), Click(plat::ui::kIdOk)}));
    EXPECT_TRUE(nameEnabled);
    ASSERT_EQ(doc->GetMacroCount(), before + 1);
    BVFlowline* added = doc->FindMacro(L"Flash", true);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetDescription(), L"blinks twice");
    EXPECT_TRUE(PumpUntil([&] { return MacroFrame().GetMacroViews().GetActiveMacro() == added; }))
        << "its window opens";

    // Cancel adds nothing.
    ASSERT_TRUE(RunCommand(32779, {Type(D::kNameId, "Other"), Click(plat::ui::kIdCancel)}));
    EXPECT_EQ(doc->GetMacroCount(), before + 1);
}

// Opens the new macro dialog twice and cancels, to see that its explorer is filled on each
// opening, then adds a parameter through it. The parameter is entered while the macro does not
// exist in the document yet, and must belong to it after OK.
TEST_F(MacroDialogsInProgram, TheMacroDialogListsItsParametersAndLocalsInsideItselfEveryTime) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    using D = macrodlg::DlgNewMacro;
    const std::wstring parameters = LanguageText(33376);
    // The explorer is filled, with the parameters' heading first, and drawn inside the dialog.
    auto listed = [&](std::vector<std::wstring>& shown) {
        // Makes a step that waits for the explorer and then checks it. The step writes into the
        // caller's vector through a reference, so that vector must outlive the RunCommand call.
        return On<D>([&](D& m) {
            MacroTreeTool* tool = m.GetExplorer();
            MacroTreeViewCtrl* tree = tool ? tool->GetViewCtrl() : nullptr;
            // False until the tree exists, is on screen and has its first item; measuring it
            // earlier would compare an unfinished layout.
            if (!tree || !tree->IsShownOnScreen() || !tree->GetFirstChild(nullptr)) return false;
            EXPECT_EQ(tool->GetStyleCount(), 3);
            EXPECT_TRUE(m.FindWindow(D::kReturnTypeId)->IsEnabled());
            shown = apptest::ChildTexts(*tree, nullptr);
            // The client area is turned into screen coordinates, because the tree's rectangle is
            // given in those too.
            const wxRect inside(m.ClientToScreen(wxPoint(0, 0)), m.GetClientSize());
            EXPECT_TRUE(inside.Contains(tree->GetScreenRect()))
                << "tree at " << tree->GetScreenRect().x << "," << tree->GetScreenRect().y << " in " << inside.x << ","
                << inside.y;
            const wxRect placeholder = m.FindWindow(D::kPlaceholderId)->GetScreenRect();
            EXPECT_TRUE(placeholder.Intersects(tree->GetScreenRect()));
            return true;
        });
    };
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        std::vector<std::wstring> shown;
        ASSERT_TRUE(RunCommand(32779, {listed(shown), Click(plat::ui::kIdCancel)}));
        // A macro not yet made has no parameters or locals, so the heading is the only entry at
        // the top level.
        EXPECT_EQ(shown, std::vector<std::wstring>{parameters});
    }
    // Enter on the heading asks for a new parameter; it is listed at once and the new macro has it.
    std::vector<std::wstring> shown;
    ASSERT_TRUE(RunCommand(32779, {listed(shown), Type(D::kNameId, "Adder"), On<D>([&](D& m) {
                                       MacroTreeViewCtrl& tree = *m.GetExplorer()->GetViewCtrl();
                                       tree.SetFocus();
                                       // The old selection is cleared first, so that Enter applies
                                       // to the heading alone.
                                       tree.ClearSelection();
                                       tree.SelectItem(tree.GetFirstChild(nullptr));
                                       mark = messages.size();
                                       sim.Char(WXK_RETURN);
                                       return true;
                                   }),
                                   [](wxDialog& d) { return dynamic_cast<D*>(&d) == nullptr; },  // the variable dialog
                                   Type(1099, "count"), Click(plat::ui::kIdOk), On<D>([&](D& m) {
                                       MacroTreeViewCtrl& tree = *m.GetExplorer()->GetViewCtrl();
                                       return apptest::ChildTexts(tree, tree.GetFirstChild(nullptr)) ==
                                              std::vector<std::wstring>{L"count"};
                                   }),
                                   Click(plat::ui::kIdOk)}));
    BVFlowline* added = doc->FindMacro(L"Adder", true);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(added->GetParamCount(), 1);
    // The parameter was typed as "count"; its full name carries the macro's name from the same
    // dialog.
    EXPECT_EQ(added->GetParam(0)->GetQualifiedName(), L"Adder.count");
    // The text after << is evaluated only when the check fails, that is when there is a message,
    // so front() is not called on an empty list.
    EXPECT_TRUE(messages.empty()) << plat::ToUtf8(messages.front());
}

// Renames a macro that is called somewhere and follows the new name into the call icon and its
// text. The main macro then has to show its name and return type locked, and at last the
// description editor is used on the renamed macro.
TEST_F(MacroDialogsInProgram, EditingTheActiveMacroRenamesEveryCallAndTheDescriptionEditorKeepsTheText) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    BVMacroCallCmd* call = FirstMacroCall(*doc);
    ASSERT_NE(call, nullptr) << "the example calls a macro";
    // A copy, as the old name is still needed after the call has taken the new one.
    const std::wstring called = call->GetMacroName();
    ASSERT_TRUE(Activate(*doc, called));
    using D = macrodlg::DlgNewMacro;
    ASSERT_TRUE(RunCommand(32780, {[&](wxDialog& d) {
                                       EXPECT_EQ(d.GetTitle().ToStdWstring(), LanguageText(389));
                                       auto* name = dynamic_cast<wxTextCtrl*>(d.FindWindow(D::kNameId));
                                       EXPECT_EQ(name ? name->GetValue().ToStdWstring() : L"", called);
                                       return true;
                                   },
                                   Type(D::kNameId, "Renamed"), Click(plat::ui::kIdOk)}));
    EXPECT_EQ(call->GetMacroName(), L"Renamed");
    // The call keeps its macro's name and its call text, and the rename has to reach both.
    EXPECT_NE(call->GetCall().GetText().find(L"Renamed"), std::wstring::npos);
    ASSERT_NE(doc->FindMacro(L"Renamed", true), nullptr);
    EXPECT_EQ(doc->FindMacro(called, true), nullptr);

    // The main macro's name and return type cannot change.
    ASSERT_TRUE(Activate(*doc, doc->GetFirstMacro()->GetName()));
    bool locked = false;
    ASSERT_TRUE(RunCommand(32780, {[&](wxDialog& d) {
                                       locked = !d.FindWindow(D::kNameId)->IsEnabled() &&
                                                !d.FindWindow(D::kReturnTypeId)->IsEnabled();
                                       return true;
                                   },
                                   Click(plat::ui::kIdCancel)}));
    EXPECT_TRUE(locked);

    using E = macrodlg::DlgEditMacroDesc;
    // The main macro is still active from the check before, so the renamed one is activated again;
    // otherwise the description would go to the main macro.
    ASSERT_TRUE(Activate(*doc, L"Renamed"));
    ASSERT_TRUE(RunCommand(32958, {Type(E::kDescriptionId, "counts up"), Click(plat::ui::kIdOk)}));
    EXPECT_EQ(doc->FindMacro(L"Renamed", true)->GetDescription(), L"counts up");
    EXPECT_TRUE(doc->IsModified());
}

// Tries to delete a macro that a call still needs, which must change nothing, then one that
// nothing calls. The count has to be the same at both ends: Spare adds one and its deletion takes
// it away.
TEST_F(MacroDialogsInProgram, DeletingACalledMacroIsRefusedAndAnUncalledOneGoesAfterYes) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    BVMacroCallCmd* call = FirstMacroCall(*doc);
    ASSERT_NE(call, nullptr);
    const std::wstring called = call->GetMacroName();
    const int before = doc->GetMacroCount();
    using L = macrodlg::DlgDelEditMacro;
    // Starts as true, so the check below fails if the step that looks at the list has not run.
    bool mainOffered = true;
    ASSERT_TRUE(RunCommand(32782, {[&](wxDialog& d) {
                                       auto* list = dynamic_cast<wxListBox*>(d.FindWindow(L::kListId));
                                       // The second argument makes the search respect upper and
                                       // lower case, so a macro whose name differs only in case is
                                       // not taken for the main one.
                                       mainOffered = list->FindString(wxString(doc->GetFirstMacro()->GetName()),
                                                                      true) != wxNOT_FOUND;
                                       return true;
                                   },
                                   Pick(L::kListId, called), Click(plat::ui::kIdOk)}));
    EXPECT_FALSE(mainOffered);
    ASSERT_EQ(messages.size(), 1u);
    const std::wstring refused = LanguageText(162);
    // Only the part of the text in front of its %1 is compared, since the rest depends on what is
    // filled in. rfind with position 0 finds the part only at the very start of the message.
    EXPECT_EQ(messages[0].rfind(refused.substr(0, refused.find(L"%1")), 0), 0u) << plat::ToUtf8(messages[0]);
    EXPECT_EQ(doc->GetMacroCount(), before);

    auto spare = std::make_unique<BVFlowline>();
    spare->InitEmpty(L"Spare");
    // The document takes ownership, so spare is empty afterwards and the macro is looked up by
    // name.
    doc->AppendMacro(std::move(spare));
    // The refusal from the first half is removed, so the single message expected next is the
    // question about Spare.
    messages.clear();
    ASSERT_TRUE(RunCommand(32782, {Pick(L::kListId, L"Spare"), Click(plat::ui::kIdOk)}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], FormatMessageText(LanguageText(164), {L"Spare"}));
    EXPECT_EQ(doc->FindMacro(L"Spare", true), nullptr);
    EXPECT_EQ(doc->GetMacroCount(), before);
}

// Exports Accumulate and imports it into the same document, so its name and its global variable
// are both taken already. The macro name is settled first, the variable after it. Two bad variable
// names are refused, one malformed and one in use, before the proposed sum2 is accepted.
TEST_F(MacroDialogsInProgram, AnImportedMacroTakesANewNameAndItsClashingVariableTheProposedOne) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    const std::filesystem::path file = dir / "Accumulate.qvm";
    ASSERT_TRUE(doc->ExportMacro(plat::FromUtf8(file.string()), doc->FindMacro(L"Accumulate", true), false, false));
    using N = macrodlg::DlgNewMacro;
    using C = macrodlg::DlgVariableConflict;
    std::wstring proposed, existing;
    bool keepOffered = false;
    // The macro's name is taken: a new one; its global sum is taken: the proposal sum2.
    ASSERT_TRUE(RunWithDialogs(
        [&] { doc->ImportMacro(plat::FromUtf8(file.string())); },
        {Type(N::kNameId, "Accumulate2"), Click(plat::ui::kIdOk),
         [&](wxDialog& d) {
             auto* conflict = dynamic_cast<C*>(&d);
             // False as long as another dialog is in front, such as the name dialog that comes
             // before this one.
             if (!conflict) return false;
             proposed = dynamic_cast<wxTextCtrl*>(d.FindWindow(C::kNewNameId))->GetValue().ToStdWstring();
             existing = conflict->m_existing;
             keepOffered = d.FindWindow(C::kKeepId)->IsEnabled();
             return true;
         },
         Type(C::kNewNameId, "2x"), Click(C::kRenameId), ExpectMessage(FormatMessageText(LanguageText(166), {L"32"})),
         Type(C::kNewNameId, "total"), Click(C::kRenameId),
         ExpectMessage(FormatMessageText(LanguageText(167), {L"total"})), Type(C::kNewNameId, "sum2"),
         Click(C::kRenameId)}));
    EXPECT_EQ(existing, L"sum");
    EXPECT_EQ(proposed, L"sum2");
    EXPECT_TRUE(keepOffered);
    BVFlowline* imported = doc->FindMacro(L"Accumulate2", true);
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(doc->GetVarManager().HasVariable(L"sum2"));
    BVFlowline* macro = nullptr;
    BVCommand* icon = nullptr;
    // Finding the new variable in an icon shows that the macro's code was rewritten too, not just
    // that a variable was added.
    ASSERT_TRUE(doc->FindVariable(L"sum2", &macro, &icon));
    EXPECT_EQ(macro, imported) << "the imported macro uses its renamed variable";
}

// Covers a clash inside the import itself. In the target only speed and count are taken, so speed2
// looks free there, yet the imported macro brings its own speed2. Accepting that name would merge
// two variables of the macro into one, so the dialog has to refuse it.
TEST_F(MacroDialogsInProgram, AnImportWhoseVariablesClashTwiceRefusesANameOfTheImportInTheDialogAndGoesThrough) {
    // The macro file: Work uses speed, speed2 and count.
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    qvexamples::Global(*doc, L"speed", VAR_INT);
    qvexamples::Global(*doc, L"speed2", VAR_BYTE);
    qvexamples::Global(*doc, L"count", VAR_BYTE);
    qvexamples::Calc(&qvexamples::NewMacro(*doc, L"Work", L""), {L"speed = speed2 + count"});
    const std::filesystem::path file = dir / "Work.qvm";
    ASSERT_TRUE(doc->ExportMacro(plat::FromUtf8(file.string()), doc->FindMacro(L"Work", true), false, false));
    // The changes were made only to write the macro file, so the flag is cleared and the document
    // closes as an unchanged one.
    doc->SetModifiedFlag(false);
    CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();

    // Into the example with speed and count of its own: two clashes. speed2, proposed for
    // speed, is the import's own and refused; count takes its proposal.
    doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    // Here speed is a byte, while the one in the file is an int, which lets the type check at the
    // end tell the two apart.
    qvexamples::Global(*doc, L"speed", VAR_BYTE);
    qvexamples::Global(*doc, L"count", VAR_BYTE);
    using C = macrodlg::DlgVariableConflict;
    std::vector<std::wstring> proposed;
    // Used once for each of the two conflicts, so the list shows what was proposed and in which
    // order: speed2 first, then count2.
    const auto seeProposal = [&](wxDialog& d) {
        if (!dynamic_cast<C*>(&d)) return false;
        proposed.push_back(dynamic_cast<wxTextCtrl*>(d.FindWindow(C::kNewNameId))->GetValue().ToStdWstring());
        return true;
    };
    ASSERT_TRUE(RunWithDialogs(
        [&] { doc->ImportMacro(plat::FromUtf8(file.string())); },
        {seeProposal, Click(C::kRenameId), ExpectMessage(FormatMessageText(LanguageText(167), {L"speed2"})),
         Type(C::kNewNameId, "speed5"), Click(C::kRenameId), seeProposal, Click(C::kRenameId)}));
    EXPECT_EQ(proposed, (std::vector<std::wstring>{L"speed2", L"count2"}));
    for (const std::wstring& m : messages) EXPECT_EQ(m.find(LanguageText(300)), std::wstring::npos) << plat::ToUtf8(m);
    BVFlowline* work = doc->FindMacro(L"Work", true);
    ASSERT_NE(work, nullptr) << "the import failed";
    VarManager& g = doc->GetVarManager();
    // speed5 has the int type of the imported speed, not the byte type of the target's own, and
    // speed2 came in under its own name as a byte.
    EXPECT_EQ(g.GetVarType(L"speed5"), VAR_INT);
    EXPECT_EQ(g.GetVarType(L"speed2"), VAR_BYTE);
    EXPECT_TRUE(g.HasVariable(L"count2"));
    auto* calculation = dynamic_cast<BVCalculationCmd*>(work->GetCommands()[1]);
    ASSERT_NE(calculation, nullptr);
    // The names are replaced as whole names: speed becomes speed5 and count becomes count2, while
    // speed2, which starts with "speed", stays as it is.
    EXPECT_EQ(calculation->GetCalculations()[0]->GetText(), L"speed5 = speed2 + count2");
}
