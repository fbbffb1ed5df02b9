// The document's macro commands over a frame that answers the macro dialogs: a new macro (also
// from another's header), the properties of the active macro with its rename reaching every
// call and its own icons, its description, and the deletion that a call or an interrupt refuses.
#include <gtest/gtest.h>

#include "document/ProjectFixture.h"
#include "model/BVInterruptCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/FlowchartBuilder.h"
#include "model/Variable.h"

using namespace qvdoc;

namespace {

// Gives the text of the first line in the first calculation icon, or an empty string when the
// macro has no such icon. The tests use it to see whether renamed slots reached the icons.
std::wstring FirstLine(BVFlowline& macro) {
    for (BVCommand* icon : macro.GetCommands())
        if (auto* calc = dynamic_cast<BVCalculationCmd*>(icon)) return calc->GetCalculations()[0]->GetText();
    return {};
}

class MacroCommands : public ProjectTest {
protected:
    // Builds a macro header by hand, with one parameter, one local and a return value, and adds it
    // to the document. The later steps work on the pointer that AddMacro returns, because the
    // local scale ends with SetUp.
    void SetUp() override {
        ProjectTest::SetUp();
        doc->GetVarManager().AddVariable(L"r", VAR_BYTE, L"");
        BVFlowline scale;
        scale.InitEmpty(L"Scale");
        Variable& value = *scale.GetParam(0);
        // Slot names carry the macro's name as a prefix, while the icons use the short form with a
        // leading dot, so a rename has to keep both in step.
        value.SetName(L"Scale.value");
        value.SetType(VAR_BYTE);
        scale.SetParamCount(1);
        scale.GetLocal(0)->SetName(L"Scale.product");
        scale.GetLocal(0)->SetType(VAR_BYTE);
        scale.SetLocalCount(1);
        scale.GetReturnValue()->SetType(VAR_BYTE);
        macro = doc->AddMacro(scale);
        AddCalculation(*macro, {L".product = .value * 2", L".Return = .product"});
        // This call in the main macro is what the rename must reach and what makes the deletion
        // refuse.
        call = flowtest::Add(doc->GetFirstMacro(), flowtest::Call(L"Scale", {L"3"}, L"r"));
        frame.activeMacro = macro;
    }

    BVFlowline* macro = nullptr;
    BVMacroCallCmd* call = nullptr;
    MessageLog log;
};

}  // namespace

TEST_F(MacroCommands, EditingTheActiveMacroRenamesItsCallsItsSlotsAndTheirUses) {
    // The callback plays the dialog: it edits the macro it is handed, and its result stands for OK
    // or Cancel.
    frame.editMacro = [](BVFlowline& m) {
        m.SetMacroName(L"Grow");
        m.GetLocal(0)->SetName(L"Grow.prod");
        m.SetDescription(L"grows");
        return true;
    };
    doc->EditCurrentMacro();
    EXPECT_FALSE(frame.macroWasMain);
    EXPECT_EQ(macro->GetName(), L"Grow");
    EXPECT_EQ(macro->GetDescription(), L"grows");
    EXPECT_EQ(macro->GetLocal(0)->GetQualifiedName(), L"Grow.prod");
    // The callback did not touch the parameter, so its new prefix comes from the document
    // following the macro's rename.
    EXPECT_EQ(macro->GetParam(0)->GetQualifiedName(), L"Grow.value");
    // The local's rename from product to prod is carried into the icon's text, while .value stays
    // as it was.
    EXPECT_EQ(FirstLine(*macro), L".prod = .value * 2");
    EXPECT_EQ(call->GetMacroName(), L"Grow");
    EXPECT_TRUE(doc->IsModified());

    // Cancel changes nothing; the main macro is edited as the main macro.
    frame.editMacro = [](BVFlowline& m) {
        m.SetMacroName(L"Other");
        return false;
    };
    doc->EditCurrentMacro();
    // The callback had already set the name Other before returning false, so a cancelled edit must
    // not leave its changes in the document's macro.
    EXPECT_EQ(macro->GetName(), L"Grow");
    frame.activeMacro = doc->GetFirstMacro();
    doc->EditCurrentMacro();
    EXPECT_TRUE(frame.macroWasMain);
}

TEST_F(MacroCommands, ANewMacroFromAnotherTakesItsHeaderAndIconsUnderItsOwnName) {
    const int before = doc->GetMacroCount();
    frame.editMacro = [](BVFlowline& m) {
        EXPECT_TRUE(m.GetName().empty()) << "the name is for the user to give";
        EXPECT_EQ(m.GetParamCount(), 1);
        m.SetMacroName(L"Twice");
        return true;
    };
    doc->NewMacro(L"Scale");
    ASSERT_EQ(doc->GetMacroCount(), before + 1);
    BVFlowline* added = doc->FindMacro(L"Twice", true);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetParam(0)->GetQualifiedName(), L"Twice.value");
    EXPECT_EQ(FirstLine(*added), L".product = .value * 2");
    EXPECT_EQ(frame.shown.back(), L"Twice") << "its window opens";
    EXPECT_EQ(FirstLine(*macro), L".product = .value * 2") << "the original keeps its icons";

    frame.editMacro = nullptr;
    // With no dialog callback set, the command adds no macro and the count stays at the one added
    // above.
    doc->OnNewMacro();
    EXPECT_EQ(doc->GetMacroCount(), before + 1);
}

TEST_F(MacroCommands, AMacroThatAnIconCallsIsNotDeleted) {
    frame.deleteName = L"Scale";
    // The menu command takes the macro's name from the frame's deleteName; DeleteMacro below is
    // given the name directly.
    doc->OnDeleteMacro();
    EXPECT_NE(doc->FindMacro(L"Scale", true), nullptr);
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_TRUE(log.Saw(162));
    EXPECT_FALSE(log.Saw(179));

    // As an interrupt's handler it is named twice.
    doc->GetFirstMacro()->RemoveCommand(call);
    // RemoveCommand leaves the icon to the caller, so the test deletes it, and call must not be
    // used after this line.
    delete call;
    auto* interrupt = new BVInterruptCmd();
    interrupt->GetSettings().handlerMacro = L"Scale";
    flowtest::Add(doc->GetFirstMacro(), interrupt);
    log.texts.clear();
    doc->DeleteMacro(L"Scale");
    EXPECT_TRUE(log.Saw(162));
    EXPECT_TRUE(log.Saw(179));
    EXPECT_NE(doc->FindMacro(L"Scale", true), nullptr);

    // Unused, it goes after Yes (and stays after No).
    doc->GetFirstMacro()->RemoveCommand(interrupt);
    delete interrupt;
    log.texts.clear();
    // No answer is queued here, so the question does not get a Yes and the macro stays; the next
    // attempt queues IDYES first.
    doc->DeleteMacro(L"Scale");
    EXPECT_TRUE(log.Saw(164));
    EXPECT_NE(doc->FindMacro(L"Scale", true), nullptr);
    log.answers.push_back(IDYES);
    doc->DeleteMacro(L"Scale");
    EXPECT_EQ(doc->FindMacro(L"Scale", true), nullptr);
}

TEST_F(MacroCommands, TheDescriptionDialogChangesTheActiveMacrosDescriptionAsOneUndoStep) {
    macro->SetDescription(L"old");
    // The undo step is taken after the old text is set, so that undo has that text to return to.
    // Clearing the modified flag then shows that the dialog's change sets it again.
    doc->SaveUndoStep();
    doc->SetModifiedFlag(false);
    frame.newDescription = L"new words";
    doc->OnEditMacroDescription();
    EXPECT_EQ(macro->GetDescription(), L"new words");
    EXPECT_TRUE(doc->IsModified());
    doc->OnEditUndo();
    // The macro is looked up by name because the undo replaced the macro objects and the fixture's
    // pointer is stale.
    EXPECT_EQ(doc->FindMacro(L"Scale", true)->GetDescription(), L"old");
    frame.activeMacro = doc->FindMacro(L"Scale", true);  // the undo made the macros anew
    // An empty optional stands for a cancelled dialog, which leaves the description alone.
    frame.newDescription.reset();
    doc->OnEditMacroDescription();
    EXPECT_EQ(doc->FindMacro(L"Scale", true)->GetDescription(), L"old");
}
