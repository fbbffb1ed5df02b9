// The component-macro call icon's side of its component: display names from the control,
// and calls read from older project files brought up to date.
#include "components/host/ComponentFixture.h"
#include "model/BVMacroCallCmd.h"
#include "platform/archive/Archive.h"

using namespace comptest;

namespace {

// Checks how a component call icon brings stored component and macro names up to date. The name
// functions are tested on plain strings first. The icon tests then put a call into the document's
// main macro with OldCall, run FixupAfterLoad or ResolveComponentMacro on it, and read back its
// names, flags, arguments or return type. Tests of FixupAfterLoad set a document version
// beforehand, because the conversion depends on it. The last test converts by saving and reopening
// a file, then checks that undo keeps the converted name.
TEST(ComponentIconNames, TheTableOfOldMacroNames) {
    struct Case {
        int row;
        const wchar_t* name;
        bool matched;
        const wchar_t* renamed;
    };
    // The row picks the one table entry tried, so LEDOn in row 0 is no match. Letter case does not
    // matter: allumer_led matches here and Allumer_LED in the fix-up test below. Row 29 returns
    // its name unchanged, so a true result does not prove that the name differs.
    const Case cases[] = {
        {0, L"allumer_led", true, L"LEDOn"},
        {1, L"LEDEncendido", true, L"LEDOn"},
        {0, L"LEDOn", false, L""},
        {17, L"NaytaNumero", true, L"ShowDigit"},
        {21, L"Ech_ADC", true, L"SampleADC"},
        {28, L"Start_Slave_Service", true, L"Run_Slave_Service"},
        {29, L"Anything", true, L"Anything"},
        {30, L"Init", false, L""},
        {-1, L"Init", false, L""},
    };
    for (const Case& c : cases) {
        std::wstring renamed;
        EXPECT_EQ(BVMacroCallCmd::MapLegacyMacroName(c.row, c.name, renamed), c.matched) << c.row;
        // The output is compared only after a match; the empty strings in the unmatched rows are
        // never checked.
        if (c.matched) EXPECT_EQ(renamed, c.renamed) << c.row;
    }
    // Only the parentheses go and the number stays, which turns a new-style name back into the old
    // form. TextBeforeParenthesis drops the number too, and returns the whole text when there is
    // no parenthesis.
    EXPECT_EQ(StripParentheses(L"LCD(0)"), L"LCD0");
    EXPECT_EQ(TextBeforeParenthesis(L"PWM(1)"), L"PWM");
    EXPECT_EQ(TextBeforeParenthesis(L"PWM"), L"PWM");
}

class ComponentIconTest : public ComponentTest {
protected:
    // Leaves the icon unconverted, so the caller decides when the fix-up or the macro look-up
    // runs.
    BVMacroCallCmd* OldCall(const wchar_t* component, const wchar_t* macro, std::vector<std::wstring> args) {
        auto* icon = new BVMacroCallCmd(true);
        icon->SetComponentName(component);
        icon->SetCall(macro, args, L"");
        BVFlowline* main = doc->GetMacro(0);
        const std::vector<BVCommand*> icons = main->GetCommands();
        // Passing the second-to-last icon puts the call right after it, just before the macro's
        // final icon. The last test relies on this when it looks for the call at size - 2.
        main->InsertCommand(icon, icons.size() >= 2 ? icons[icons.size() - 2] : nullptr);
        return icon;
    }
};

TEST_F(ComponentIconTest, OldCallsTakeTheNewNameFormsAndTheControlsDisplayNames) {
    Add();
    BVComponent* twelve = Add();
    twelve->SetInstanceNumber(12);
    // Must come before the FixupAfterLoad calls, which depend on the document version.
    plat::DocumentVersionScope version(31);

    BVMacroCallCmd* add = OldCall(L"HOSTTEST0", L"add", {L"1", L"2"});
    add->FixupAfterLoad();
    EXPECT_EQ(add->GetComponentName(), L"HOSTTEST(0)");
    // The display text comes from the control, while the stored macro name stays "add".
    EXPECT_EQ(add->GetDisplayName(), L"Add to total");
    EXPECT_EQ(add->GetMacroName(), L"add");

    // More than one digit: the component that exists is taken.
    BVMacroCallCmd* half = OldCall(L"HOSTTEST12", L"Half", {L"3"});
    half->FixupAfterLoad();
    EXPECT_EQ(half->GetComponentName(), L"HOSTTEST(12)");
    EXPECT_EQ(half->GetDisplayName(), L"Half");

    // An old French name the table knows.
    BVMacroCallCmd* led = OldCall(L"LED0", L"Allumer_LED", {});
    led->FixupAfterLoad();
    // This test places no LED component, yet the number still moves into parentheses and the table
    // still renames the macro. With no control to ask, the display name equals the new macro name.
    EXPECT_EQ(led->GetComponentName(), L"LED(0)");
    EXPECT_EQ(led->GetMacroName(), L"LEDOn");
    EXPECT_EQ(led->GetDisplayName(), L"LEDOn");
    EXPECT_FALSE(led->GetFlag(kFlagDisabled, 0));
}

TEST_F(ComponentIconTest, TheConvertersSamplingCallIsReportedAndDisabled) {
    plat::DocumentVersionScope version(35);
    BVMacroCallCmd* sample = OldCall(L"ADC0", L"Ech_ADC", {});
    sample->FixupAfterLoad();
    EXPECT_EQ(sample->GetMacroName(), L"SampleADC");
    EXPECT_TRUE(sample->GetFlag(kFlagDisabled, 0));
    // The report holds the converted names, not ADC0 and Ech_ADC, so the entry is written after
    // both have been brought up to date.
    EXPECT_NE(doc->GetFileIO().GetLoadReport().find(L"ADC(0)::SampleADC\n\n"), std::wstring::npos);
    EXPECT_TRUE(sample->IsUnsupportedComponentCall());

    // Another macro of the same kind of component stays enabled: the macro decides, not the
    // component's type.
    BVMacroCallCmd* other = OldCall(L"ADC1", L"ReadLow", {});
    other->FixupAfterLoad();
    EXPECT_FALSE(other->GetFlag(kFlagDisabled, 0));
    EXPECT_FALSE(other->IsUnsupportedComponentCall());
}

TEST_F(ComponentIconTest, PwmChannelsMoveFromTheFirstArgumentIntoTheName) {
    struct Case {
        LONG version;
        const wchar_t* first;
        const wchar_t* component;
        size_t arguments;
    };
    // In a version 39 file a constant first argument counts channels from one: 2 gives PWM(1) and
    // 3 gives PWM(2), while 0 stays at PWM(0) instead of going negative. The argument is then
    // removed, leaving only 128. In the version 40 row the name still changes from PWM0 to PWM(0),
    // but both arguments remain.
    const Case cases[] = {
        {39, L"2", L"PWM(1)", 1}, {39, L"0", L"PWM(0)", 1},
        {39, L"3", L"PWM(2)", 1}, {39, L"x", L"PWM(0)", 2},  // not a constant: unchanged
        {40, L"2", L"PWM(0)", 2},                            // a newer file is never converted
    };
    for (const Case& c : cases) {
        plat::DocumentVersionScope version(c.version);
        BVMacroCallCmd* call = OldCall(L"PWM0", L"SetDutyCycle", {c.first, L"128"});
        call->FixupAfterLoad();
        EXPECT_EQ(call->GetComponentName(), c.component) << plat::ToUtf8(c.first) << " " << c.version;
        EXPECT_EQ(call->GetArgumentTexts().size(), c.arguments) << plat::ToUtf8(c.first);
    }
}

TEST_F(ComponentIconTest, ReturnTypesComeFromTheControlOrTheUsersMacros) {
    BVComponent* c = Add();
    const int id = c->GetCustomCode().AddFunction(L"Blink");
    FunctionSignature sig;
    // The signature carries the id from AddFunction, which ties the update to the function just
    // added.
    sig.id = id;
    sig.name = L"Blink";
    sig.returnType = 5;
    c->GetCustomCode().UpdateFunction(sig);
    BVMacroCallCmd* call = OldCall(L"HOSTTEST(0)", L"mix", {});
    call->ResolveComponentMacro(true, true);
    // The look-up ignores case and the icon takes over the declared spelling, here for a macro of
    // the control and below for the user's Blink.
    EXPECT_EQ(call->GetMacroName(), L"Mix");
    EXPECT_EQ(call->GetReturnType(), 5);
    BVMacroCallCmd* blink = OldCall(L"HOSTTEST(0)", L"blink", {});
    blink->ResolveComponentMacro(true, true);
    EXPECT_EQ(blink->GetMacroName(), L"Blink");
    EXPECT_EQ(blink->GetReturnType(), 5);
    BVMacroCallCmd* nowhere = OldCall(L"NONE(0)", L"Mix", {});
    nowhere->ResolveComponentMacro(true, true);
    // No component has this name, so the return type is -1.
    EXPECT_EQ(nowhere->GetReturnType(), -1);
}

}  // namespace

TEST_F(ComponentIconTest, UndoAfterOpeningKeepsTheCallsAsTheOpeningConvertedThem) {
    // A call naming its component the old way is converted when the file opens, by the
    // components placed then: HOSTTEST12 is HOSTTEST(12) while that component exists.
    Add()->SetInstanceNumber(12);
    OldCall(L"HOSTTEST12", L"Half", {L"3"});
    const auto file = dir / "calls.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(qvdoc::W(file)));
    // Reads the icon where OldCall put it. If that icon is no macro call, the text "no call" makes
    // the comparison fail instead of a null pointer being followed.
    auto callOf = [](CBrevantoDoc& d) {
        const auto icons = d.GetMacro(0)->GetCommands();
        auto* call = dynamic_cast<BVMacroCallCmd*>(icons[icons.size() - 2]);
        return call ? call->GetComponentName() : std::wstring(L"no call");
    };
    const std::unique_ptr<CBrevantoDoc> fresh = Reload(file);
    ASSERT_EQ(callOf(*fresh), L"HOSTTEST(12)");
    fresh->SaveUndoStep();
    // The reference bytes: the document as converted on opening, before any edit.
    const std::vector<std::uint8_t> opened = fresh->GetCurrentSnapshot();

    const std::unique_ptr<CBrevantoDoc> d = Reload(file);
    ASSERT_TRUE(d->HasLoadedFileStep());
    EXPECT_EQ(d->GetCurrentSnapshot(), opened);
    // The component takes another number (undo leaves components as they are), then the
    // program is edited and the edit undone.
    ASSERT_EQ(d->GetComponentCount(), 1);
    // With number 3 no component matches HOSTTEST12 any more, so undo can only give HOSTTEST(12)
    // if the step it returns to already holds the converted name.
    d->GetComponent(0)->SetInstanceNumber(3);
    BVCommand* first = d->GetMacro(0)->GetCommands()[1];
    first->SetDescription(L"edited");
    first->OnChanged(d.get());
    d->OnEditUndo();
    EXPECT_FALSE(d->CanEditUndo());
    EXPECT_EQ(callOf(*d), L"HOSTTEST(12)");
    // Takes a new snapshot of the document after the undo, so the comparison covers its actual
    // contents.
    d->SaveUndoStep();
    EXPECT_EQ(d->GetCurrentSnapshot(), opened);
}
