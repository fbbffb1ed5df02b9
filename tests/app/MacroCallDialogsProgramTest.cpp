// The macro call dialogs in the running program: the call of a program macro on the Macros
// example, the call of an ADC's macro dropped from the icon toolbar and the call of macros
// added to an ADC, driven with real clicks and keys; the icon, its C code and the simulation follow, Undo gives back
// the document. Every wait is bounded.
#include <gtest/gtest.h>
#include <wx/listbox.h>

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
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/CCustomCode.h"
#include "controls/adc/AdcTexts.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/ui/CBrevantoView.h"
#include "editor/ui/dialogs/DlgEditCompMacro.h"
#include "editor/ui/dialogs/DlgEditMacro.h"
#include "explorer/ui/dialogs/DlgNewMacro.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVTreeWalk.h"
#include "model/Variable.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CQVSyntaxControl.h"
#include "model/ui/CSyntaxGrid.h"
#include "platform/com/ComServer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/MessageBoxUi.h"
#include "targets/BVPICDevice.h"
#include "targets/ui/DlgProjectOptions.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;
using apptest::kCmdRun;
using apptest::kCmdStop;

using apptest::PumpUntil;
using icondlg::DlgEditCompMacro;
using icondlg::DlgEditMacro;

constexpr unsigned kCmdUndo = 57643;

// Collects program macro calls and component calls alike, in the order of the tree walk, nested
// icons included. The tests pick an icon by its position in this list, so a call inserted earlier
// in the example shifts which icon at(0) or at(2) means. The pointers stay owned by the flowline.
std::vector<BVMacroCallCmd*> Calls(BVFlowline* macro) {
    std::vector<BVMacroCallCmd*> calls;
    for (BVCommand* icon = macro->GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll))
        if (auto* call = dynamic_cast<BVMacroCallCmd*>(icon)) calls.push_back(call);
    return calls;
}

// Gives -1 both when there is no run context and when the variable is not found, so a wait such as
// "w >= 3" simply goes on until the simulation has the variable. A variable that really holds -1
// cannot be told from a missing one.
std::int64_t GlobalValue(CBrevantoDoc& doc, const wchar_t* name) {
    BVExecContext* context = doc.GetExecContext();
    KTE_Var* v = context ? context->GetCore().GetGlobals().Find(name) : nullptr;
    return v ? v->GetInt64(0) : -1;
}

// The rows of the argument grid of either dialog: column 0 and column 2.
CSyntaxGrid* GridOf(wxDialog& d) {
    // The two call dialogs are told apart by cast, so one set of steps serves both. Another dialog
    // gives null, which the callers take as "no grid here".
    if (auto* m = dynamic_cast<DlgEditMacro*>(&d)) return m->GetGrid();
    if (auto* c = dynamic_cast<DlgEditCompMacro*>(&d)) return c->GetGrid();
    return nullptr;
}
// Reads one column from top to bottom. A missing grid gives an empty list and a cell without a
// position is left out, so the steps can use the size of the result to see whether the rows of a
// newly picked macro are there.
std::vector<std::wstring> Column(wxDialog& d, int column) {
    std::vector<std::wstring> texts;
    CSyntaxGrid* grid = GridOf(d);
    for (int row = 0; grid && row < grid->GetRowCount(); ++row) {
        CSyntaxGrid::CellPos pos = 0;
        if (grid->MakeCellPos(row, column, pos)) texts.push_back(grid->GetCellText(pos));
    }
    return texts;
}
// Has the same contract as GridOf: null for a dialog that is neither of the two call dialogs.
CQVSyntaxCombobox* ReturnOf(wxDialog& d) {
    if (auto* m = dynamic_cast<DlgEditMacro*>(&d)) return m->GetReturnField();
    if (auto* c = dynamic_cast<DlgEditCompMacro*>(&d)) return c->GetReturnField();
    return nullptr;
}
// A missing control reads as "?", so a wrong id shows up as a failed text comparison instead of a
// crash on a null window.
std::wstring Label(wxDialog& d, int id) {
    wxWindow* w = d.FindWindow(id);
    return w ? w->GetLabel().ToStdWstring() : L"?";
}

// Joins the fixture that runs the program with the driver that plays steps in its dialogs. A test
// opens a document, which sets the view, then passes an icon and a list of steps to
// EditByDoubleClick; the steps note what the dialog shows in locals of the test, and the icon is
// checked after the dialog has closed. Icons changed through the model need Relayout before they
// are clicked.
class MacroCallDialogsInProgram : public apptest::ProgramProjectTest, protected apptest::DialogDriver {
protected:
    void SetUp() override {
        ProgramProjectTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is asked for
        // here before going on.
        if (HasFatalFailure()) return;
        // The ADC's library has to be registered before a test adds the component by its class id.
        ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_ADC.so")), S_OK);
    }
    void TearDown() override {
        // A failed ASSERT leaves a test early, possibly in the middle of a run, so the simulation
        // is stopped here before the base class takes the project down. There may be no document
        // at all if opening failed.
        if (CBrevantoDoc* doc = CBrevantoApp::GetDocument(); doc && doc->IsSimulationRunning())
            apptest::ChooseCommand(Frame(), kCmdStop);
        ProgramProjectTest::TearDown();
    }
    // Answers the program's message boxes by their type alone; the text plays no part in the
    // answer.
    int Answer(const std::wstring&, UINT type) override { return YesToQuestions(type); }

    bool ShowView() {
        view = ShownFlowView();
        if (!view) return false;
        // The condition is never true, so this handles events for the full 200 ms and lets the
        // window settle before a test asks where its icons are.
        PumpUntil([] { return false; }, 200);
        return true;
    }
    CBrevantoDoc* OpenExample(const std::string& name) {
        CBrevantoDoc* doc = OpenExampleCopy(name);
        if (!doc || !ShowView()) return nullptr;
        // Messages shown while the example was opening are dropped, so a test sees those of its
        // own steps only.
        messages.clear();
        return doc;
    }
    void Relayout() {
        // Icons inserted through the model, or dropped a moment ago, need a place on the screen
        // before a real click can hit them; the pumping lets the refreshed layout take effect.
        view->RefreshViewsOfSameFlowline(true);
        PumpUntil([] { return false; }, 200);
    }
    bool EditByDoubleClick(BVCommand* icon, const std::vector<Step>& steps, int timeoutMs = qvtest::kHangMs) {
        // The base method is named in full because this overload hides it. It adds the current
        // view, so ShowView must have succeeded before.
        return DialogDriver::EditByDoubleClick(*view, icon, steps, timeoutMs);
    }
    // The value cell of the grid's row.
    Step TypeArgument(int row, std::string text) {
        // The target is looked up when the step runs, not when the list of steps is built, since
        // the dialog does not exist yet at that time. For the same reason the row, counted from 0,
        // is captured by value.
        return FocusAndReplace(
            [row](wxDialog& d) -> wxWindow* {
                CSyntaxGrid* grid = GridOf(d);
                CSyntaxGrid::CellPos pos = 0;
                if (!grid || !grid->MakeCellPos(row, 2, pos)) return nullptr;
                // The row is scrolled into sight before its editor is asked for, because the text
                // is typed with real keys into a window on the screen.
                grid->EnsureRowVisible(row);
                return grid->GetCellEditor(pos);
            },
            std::move(text));
    }
    Step TypeReturn(std::string text) {
        return FocusAndReplace(
            [](wxDialog& d) -> wxWindow* {
                CQVSyntaxCombobox* field = ReturnOf(d);
                // A disabled field gives no target, so a return variable cannot be typed for a
                // macro that returns nothing.
                return field && field->IsEnabled() ? field->GetEditor() : nullptr;
            },
            std::move(text));
    }
    void ExpectHexBuilds(CBrevantoDoc& doc) {
        std::string why;
        EXPECT_TRUE(apptest::CompileToHexInProgram(doc, why)) << why;
    }

    // Set by ShowView and not owned. It has to be fetched again when the document's windows may
    // have changed, as the ADC test does after saving and building.
    CBrevantoView* view = nullptr;
};

}  // namespace

// Changes a call of Scale(3, 4) with target r1 into a call of Accumulate, which has one parameter
// and no return value. Row 0 keeps its "3", row 1 goes with the second parameter, and the target
// is cleared. The argument "3 +" is refused with its number, then " r2 " is accepted. One Undo has
// to take back the whole edit.
TEST_F(MacroCallDialogsInProgram, TheCalledMacroChangesKeepingArgumentsByRowAndBadOnesAreRefused) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    // at() throws on an empty list, so an example without calls fails the test cleanly instead of
    // reading past the end.
    BVMacroCallCmd* call = Calls(doc->GetFirstMacro()).at(0);
    ASSERT_EQ(call->GetMacroName(), L"Scale");
    // The saved bytes of the whole document are kept, so the comparison after Undo also catches a
    // change outside this one icon.
    const std::vector<std::uint8_t> before = doc->SaveToMemory();
    std::wstring scaleLabel, accumulateLabel;
    bool returnOff = false;
    std::vector<unsigned long> helpAsked;
    // Help is recorded instead of opened. The Help button and F1 must both ask for the same topic,
    // hence two equal entries are expected further down.
    icondlg::SetHelpHandler([&](unsigned long data, unsigned) { helpAsked.push_back(data); });
    ASSERT_TRUE(EditByDoubleClick(
        call, {Click(icondlg::IconDialogFrame::kHelpId), Key(WXK_F1), On<DlgEditMacro>([&](DlgEditMacro& d) {
                   wxListBox* list = d.GetList();
                   // Entry 0 is the one that makes a new macro; the document's macros come after
                   // it.
                   EXPECT_EQ(list->GetString(0).ToStdWstring(), L"..." + LanguageText(388) + L"...");
                   EXPECT_EQ(list->GetStringSelection().ToStdWstring(), L"Scale");
                   EXPECT_EQ(Column(d, 0), (std::vector<std::wstring>{L"value", L"factor"}));
                   EXPECT_EQ(Column(d, 2), (std::vector<std::wstring>{L"3", L"4"}));
                   EXPECT_EQ(d.GetReturnField()->GetText(), L"r1");
                   scaleLabel = Label(d, DlgEditMacro::kReturnLabelId);
                   return true;
               }),
               Pick(DlgEditMacro::kListId, L"Accumulate"), On<DlgEditMacro>([&](DlgEditMacro& d) {
                   // False until the grid has been rebuilt for Accumulate; reading it earlier
                   // would show the two rows of Scale.
                   if (Column(d, 2).size() != 1) return false;
                   // The first typed argument stays; the return target goes.
                   EXPECT_EQ(Column(d, 2), std::vector<std::wstring>{L"3"});
                   // Disabled alone is not enough: the old target r1 must be gone too, or it would
                   // be stored with a macro that returns nothing.
                   returnOff = !d.GetReturnField()->IsEnabled() && d.GetReturnField()->GetText().empty();
                   accumulateLabel = Label(d, DlgEditMacro::kReturnLabelId);
                   return true;
               }),
               TypeArgument(0, "3 +"), Click(plat::ui::kIdOk),
               ExpectMessageStarting(FormatMessageText(LanguageText(286), {L"1"}) + L"\n"), TypeArgument(0, " r2 "),
               Click(plat::ui::kIdOk)}));
    // Puts the program's own help back, as the recording handler refers to a local of this test.
    icondlg::SetHelpHandler([](unsigned long data, unsigned command) { CBrevantoApp::Get()->ShowHelp(data, command); });
    EXPECT_EQ(helpAsked, (std::vector<unsigned long>{131210, 131210}));
    EXPECT_TRUE(returnOff);
    // The label carries the return type in brackets only for a macro that returns something, so
    // the label of Accumulate is the plain part of the label of Scale.
    EXPECT_EQ(scaleLabel, accumulateLabel + L"(" + GetVarTypeText(VAR_INT, 0) + L")");
    EXPECT_EQ(call->GetMacroName(), L"Accumulate");
    // The spaces typed around r2 are not stored.
    EXPECT_EQ(call->GetArgumentTexts(), std::vector<std::wstring>{L"r2"});
    EXPECT_EQ(call->GetReturnTarget(), L"");
    EXPECT_EQ(call->GetSummaryText(), L"Accumulate(r2)");

    // Undo gives the call of Scale back.
    apptest::ChooseCommand(Frame(), kCmdUndo);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(doc->SaveToMemory(), before);
}

// Takes one call through two edits: first to a macro made from within the dialog, which has no
// parameters, then to one with the largest number of parameters. The second edit checks that the
// grid, the numbering of errors and the build hold at that limit.
TEST_F(MacroCallDialogsInProgram, ANewMacroFromTheListAndACallOfTwelveArgumentsThatBuilds) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    BVFlowline& twelve = qvexamples::NewMacro(*doc, L"Twelve", L"twelve bytes");
    for (int i = 0; i < BVFlowline::kMaxParams; ++i) qvexamples::AddParam(twelve, L"p" + std::to_wstring(i), VAR_BYTE);
    ASSERT_EQ(twelve.GetParamCount(), 12);
    // Uses the first and the last parameter, so the build needs both ends of the argument list.
    // The leading dot names a parameter of the macro itself.
    qvexamples::Calc(&twelve, {L"sum = .p0 + .p11"});
    BVMacroCallCmd* call = Calls(doc->GetFirstMacro()).at(2);

    // The list's first entry makes a new macro through the macro dialog; it is then chosen.
    std::wstring chosen;
    bool gridOff = false;
    ASSERT_TRUE(EditByDoubleClick(
        call, {Pick(DlgEditMacro::kListId, L"..." + LanguageText(388) + L"..."), Click(plat::ui::kIdOk),
               On<macrodlg::DlgNewMacro>([](auto&) { return true; }), Type(macrodlg::DlgNewMacro::kNameId, "Triple"),
               Click(plat::ui::kIdOk), On<DlgEditMacro>([&](DlgEditMacro& d) {
                   chosen = d.GetList()->GetStringSelection().ToStdWstring();
                   // Both are asked for, since an enabled grid without rows and a disabled one
                   // still holding old rows would each be wrong.
                   gridOff = !d.GetGrid()->IsEnabled() && d.GetGrid()->GetRowCount() == 0;
                   return true;
               }),
               Click(plat::ui::kIdOk)}));
    EXPECT_EQ(chosen, L"Triple");
    EXPECT_TRUE(gridOff) << "a macro without parameters has no arguments";
    ASSERT_NE(doc->FindMacro(L"Triple", true), nullptr);
    EXPECT_EQ(call->GetMacroName(), L"Triple");
    EXPECT_TRUE(call->GetArgumentTexts().empty());

    // Twelve arguments: one with a syntax error is refused with its number, then the call builds.
    std::vector<std::wstring> names;
    std::vector<Step> steps = {Pick(DlgEditMacro::kListId, L"Twelve"), On<DlgEditMacro>([&](DlgEditMacro& d) {
                                   names = Column(d, 0);
                                   // False until the twelve rows of the picked macro are there, so
                                   // that no argument is typed into an older grid.
                                   if (names.size() != 12) return false;
                                   // Tall enough for every row.
                                   d.SetSize(d.GetPosition().x, 20, d.GetSize().x, 900);
                                   return true;
                               })};
    // Row 0 gets "1", row 1 gets "2" and so on to "11" in row 10. Row 11 gets "(1", whose bracket
    // is not closed.
    for (int i = 0; i < 12; ++i) steps.push_back(TypeArgument(i, i == 11 ? "(1" : std::to_string(i + 1)));
    // Rows count from 0 but the message counts from 1, so the fault in row 11 is reported as
    // argument 12. The dialog stays open, and only that row is typed again.
    steps.insert(steps.end(),
                 {Click(plat::ui::kIdOk), ExpectMessageStarting(FormatMessageText(LanguageText(286), {L"12"}) + L"\n"),
                  TypeArgument(11, "12"), Click(plat::ui::kIdOk)});
    // Twelve typed rows take longer than a usual edit, so this call brings its own limit of 60
    // seconds.
    ASSERT_TRUE(EditByDoubleClick(call, steps, 60000));
    EXPECT_EQ(names.front(), L"p0");
    EXPECT_EQ(names.back(), L"p11");
    ASSERT_EQ(call->GetArgumentTexts().size(), 12u);
    EXPECT_EQ(call->GetArgumentTexts().back(), L"12");
    EXPECT_EQ(call->GetSummaryText(), L"Twelve(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)");
    ExpectHexBuilds(*doc);
}

// Builds a small program around one ADC call and follows it from the toolbar to the hex file. The
// value 77 in v is the marker: only a call that really runs between the calculation and the loop
// can turn it into the knob's 0. At the end the same icon is pointed at a component that does not
// exist, to check the refusal and Cancel.
TEST_F(MacroCallDialogsInProgram, AnAdcMacroCallDroppedFromTheToolbarReadsTheKnobAndBuilds) {
    // A new project through File > New, its options dialog answered with OK.
    CBrevantoDoc* doc = nullptr;
    ASSERT_TRUE(RunWithDialogs([] { apptest::ChooseCommand(Frame(), 0xE100); },
                               {On<DlgProjectOptions>([](auto&) { return true; }), Click(plat::ui::kIdOk)}));
    // The document exists only once the options dialog has been closed, so it is fetched after the
    // steps.
    doc = CBrevantoApp::GetDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(ShowView());
    BVComponent* adc = Frame().GetComponents().AddComponent(*doc, adc::kClsidADC, -1);
    ASSERT_NE(adc, nullptr);
    doc->SetupComponentsForTarget();    // the control reads its macro table for the chip
    adc->GetInterface().PutPort(0, 0);  // its pin on converter channel 0
    const std::wstring adcName = adc->FormatName(1);
    qvexamples::Global(*doc, L"v", VAR_BYTE);
    qvexamples::Global(*doc, L"w", VAR_BYTE);
    BVFlowline* main = doc->GetFirstMacro();
    qvexamples::Calc(main, {L"v = 77"});
    // The endless loop keeps the run alive, and w grows only after the call in front of the loop
    // has been passed.
    qvexamples::Calc(qvexamples::WhileLoop(main, L"1")->GetBody(), {L"w = w + 1"});
    Relayout();
    const std::vector<BVCommand*> icons = main->GetCommands();
    // Four icons put the calculation at index 1 and the loop at index 2; the drop point between
    // these two depends on it.
    ASSERT_EQ(icons.size(), 4u);

    // The toolbar's icon comes without a dialog; a double-click opens it.
    ASSERT_TRUE(apptest::DropFromIconToolBar(
        sim, 32814, *view,
        apptest::ScreenBetween(*view, apptest::IconRectOf(*view, icons[1]), apptest::IconRectOf(*view, icons[2]))));
    ASSERT_EQ(Calls(main).size(), 1u) << "the icon is dropped";
    BVMacroCallCmd* call = Calls(main)[0];
    EXPECT_TRUE(call->IsComponentCall());
    Relayout();

    std::vector<std::wstring> components, macros;
    std::wstring label, typedLabel;
    unsigned long helpAsked = 0;
    // Two hooks are watched. Help with nothing chosen goes to this one with the dialog's topic,
    // while Help after a macro has been picked must reach the component's hook below with a page
    // and a place.
    icondlg::SetHelpHandler([&](unsigned long data, unsigned) { helpAsked = data; });
    // With a component and its macro chosen, Help opens the control's page at the macro.
    std::wstring pageAsked, placeAsked;
    BVComponent::SetHelpHook([&](const std::wstring& page, const std::wstring& place) {
        pageAsked = page;
        placeAsked = place;
    });
    ASSERT_TRUE(EditByDoubleClick(
        call, {Click(icondlg::IconDialogFrame::kHelpId), On<DlgEditCompMacro>([&](DlgEditCompMacro& d) {
                   for (const wxString& s : d.GetComponentList()->GetStrings()) components.push_back(s.ToStdWstring());
                   label = Label(d, DlgEditCompMacro::kReturnLabelId);
                   return true;
               }),
               Click(plat::ui::kIdOk), ExpectMessage(LanguageText(346)),
               Pick(DlgEditCompMacro::kComponentListId, adcName), On<DlgEditCompMacro>([&](DlgEditCompMacro& d) {
                   // False until the pick of the component has filled the macro list.
                   if (d.GetMacroList()->GetCount() == 0) return false;
                   for (const wxString& s : d.GetMacroList()->GetStrings()) macros.push_back(s.ToStdWstring());
                   return true;
               }),
               Pick(DlgEditCompMacro::kMacroListId, L"ReadAsByte"), Click(icondlg::IconDialogFrame::kHelpId),
               TypeReturn("v"), On<DlgEditCompMacro>([&](auto& d) {
                   typedLabel = Label(d, DlgEditCompMacro::kReturnLabelId);
                   return true;
               }),
               Click(plat::ui::kIdOk)}));
    icondlg::SetHelpHandler([](unsigned long data, unsigned command) { CBrevantoApp::Get()->ShowHelp(data, command); });
    BVComponent::SetHelpHook(
        [](const std::wstring& page, const std::wstring& place) { CBrevantoApp::Get()->ShowHelpPage(page, place); });
    EXPECT_EQ(helpAsked, 131383u);
    EXPECT_EQ(pageAsked, plat::ProgramPath(L"help/QV5_AVR_ADC.html"));
    EXPECT_EQ(placeAsked, L"macro-ReadAsByte");
    EXPECT_EQ(components, std::vector<std::wstring>{adcName});
    EXPECT_EQ(macros, (std::vector<std::wstring>{L"SampleADC", L"ReadAsByte", L"ReadAsInt", L"ReadAsVoltage",
                                                 L"ReadAsString"}));
    EXPECT_EQ(typedLabel, label + L"(" + GetVarTypeText(VAR_BYTE, 0) + L")");
    EXPECT_EQ(call->GetComponentName(), adcName);
    EXPECT_EQ(call->GetMacroName(), L"ReadAsByte");
    EXPECT_EQ(call->GetReturnTarget(), L"v");
    EXPECT_EQ(call->GetReturnType(), VAR_BYTE);

    // The run reads the knob (at 0) into v after the calculation set it to 77.
    apptest::ChooseCommand(Frame(), kCmdRun);
    // While w is missing GlobalValue gives -1, so this also waits for the run to start. Once w has
    // reached 3 the call has been carried out, and v can be read.
    EXPECT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning() && GlobalValue(*doc, L"w") >= 3; }, qvtest::kHangMs));
    EXPECT_EQ(GlobalValue(*doc, L"v"), 0) << "the knob's value";
    if (doc->IsSimulationRunning()) apptest::ChooseCommand(Frame(), kCmdStop);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));
    const std::filesystem::path file = dir / "adc.qvf";
    // The new project has no file yet, so it is saved and given its path before the build.
    ASSERT_TRUE(doc->OnSaveDocument(plat::FromUtf8(file.string())));
    doc->SetPathName(plat::FromUtf8(file.string()));
    ExpectHexBuilds(*doc);

    // A call naming a component the project no longer has: nothing is chosen and OK is refused.
    ASSERT_TRUE(ShowView());
    // The name is set in the model, past the dialog, to get a reference that the dialog itself
    // would not offer.
    call->SetComponentName(L"ADC(7)");
    bool nothingChosen = false;
    ASSERT_TRUE(EditByDoubleClick(
        call, {On<DlgEditCompMacro>([&](DlgEditCompMacro& d) {
                   nothingChosen =
                       d.GetComponentList()->GetSelection() == wxNOT_FOUND && d.GetMacroList()->GetCount() == 0;
                   return true;
               }),
               Click(plat::ui::kIdOk), ExpectMessage(LanguageText(346)), Click(plat::ui::kIdCancel)}));
    EXPECT_TRUE(nothingChosen);
    EXPECT_EQ(call->GetMacroName(), L"ReadAsByte") << "Cancel leaves the icon as it was";
    EXPECT_EQ(call->GetComponentName(), L"ADC(7)");
}

// Switches a component call from Blend (a, b, text) to Fade (level) and back within one dialog.
// The "5" typed in row 0 survives both changes because it is kept by row, not by parameter name.
// Rows 1 and 2, dropped for Fade, come back as "2" and "hi" from the icon, which is not changed
// until OK.
TEST_F(MacroCallDialogsInProgram, AComponentCallsArgumentsFollowTheAddedMacrosParametersByRow) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* adc = Frame().GetComponents().AddComponent(*doc, adc::kClsidADC, -1);
    ASSERT_NE(adc, nullptr);
    doc->SetupComponentsForTarget();
    const std::wstring adcName = adc->FormatName(1);
    // Two macros added to the component (type codes: 0 char, 1 short, 2 char*).
    CCustomCode& store = adc->GetCustomCode();
    auto addMacro = [&](const std::wstring& name, std::vector<std::pair<std::wstring, int>> parameters,
                        int returnType) {
        FunctionSignature signature;
        // AddFunction creates the entry and gives its id; UpdateFunction then stores the rest of
        // the signature under that id, so the order matters.
        signature.id = store.AddFunction(name);
        signature.name = name;
        signature.returnType = returnType;
        // The count is set apart from the names and types and must match the number of entries the
        // loop fills.
        signature.parameterCount = static_cast<int>(parameters.size());
        for (size_t i = 0; i < parameters.size(); ++i) {
            signature.parameterNames[i] = parameters[i].first;
            signature.parameterTypes[i] = parameters[i].second;
        }
        store.UpdateFunction(signature);
    };
    addMacro(L"Blend", {{L"a", 0}, {L"b", 1}, {L"text", 2}}, -1);
    addMacro(L"Fade", {{L"level", 1}}, 1);
    auto* call = new BVMacroCallCmd(true);
    call->SetComponentName(adcName);
    call->SetCall(L"Blend", {L"1", L"2", L"\"hi\""}, L"");
    // At the top of the macro, in sight.
    BVFlowline* main = doc->GetFirstMacro();
    main->InsertCommand(call, main->GetFirstCommand());
    Relayout();

    std::vector<std::wstring> names, types, shown, afterFade, fadeNames, backToBlend;
    bool fadeReturns = false;
    ASSERT_TRUE(EditByDoubleClick(
        call, {On<DlgEditCompMacro>([&](DlgEditCompMacro& d) {
                   // Waits for the three rows of Blend. The type codes 0, 1 and 2 given above must
                   // show up as byte, int and string in column 1.
                   if (Column(d, 2).size() != 3) return false;
                   names = Column(d, 0);
                   types = Column(d, 1);
                   shown = Column(d, 2);
                   return true;
               }),
               TypeArgument(0, "5"), Pick(DlgEditCompMacro::kMacroListId, L"Fade"),
               On<DlgEditCompMacro>([&](DlgEditCompMacro& d) {
                   if (Column(d, 2).size() != 1) return false;
                   afterFade = Column(d, 2);
                   fadeNames = Column(d, 0);
                   fadeReturns = d.GetReturnField()->IsEnabled();
                   return true;
               }),
               Pick(DlgEditCompMacro::kMacroListId, L"Blend"), On<DlgEditCompMacro>([&](DlgEditCompMacro& d) {
                   // Three rows again mean that the grid has been rebuilt for Blend, so the
                   // mixture of typed and stored arguments can be read.
                   if (Column(d, 2).size() != 3) return false;
                   backToBlend = Column(d, 2);
                   return true;
               }),
               TypeArgument(1, "2 +"), Click(plat::ui::kIdOk),
               ExpectMessageStarting(FormatMessageText(LanguageText(286), {L"2"}) + L"\n"), TypeArgument(1, " 7 "),
               Click(plat::ui::kIdOk)}));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b", L"text"}));
    EXPECT_EQ(types, (std::vector<std::wstring>{GetVarTypeText(VAR_BYTE, 0), GetVarTypeText(VAR_INT, 0),
                                                GetVarTypeText(VAR_STRING, 0)}));
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"1", L"2", L"\"hi\""}));
    // The typed first argument stays through both changes; the other rows come from the icon.
    EXPECT_EQ(afterFade, std::vector<std::wstring>{L"5"});
    EXPECT_EQ(fadeNames, std::vector<std::wstring>{L"level"});
    EXPECT_TRUE(fadeReturns);
    EXPECT_EQ(backToBlend, (std::vector<std::wstring>{L"5", L"2", L"\"hi\""}));
    EXPECT_EQ(call->GetComponentName(), adcName);
    EXPECT_EQ(call->GetMacroName(), L"Blend");
    // Row 1 went from "2" through the refused "2 +" to " 7 ", which is stored without its spaces.
    EXPECT_EQ(call->GetArgumentTexts(), (std::vector<std::wstring>{L"5", L"7", L"\"hi\""}));
}
