// The constant, variable and watch-element dialogs as real windows from the
// language templates over a real project document: refusals keep the dialog open with their
// texts, accepted input closes it with the cleaned results.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "document/ProjectFixture.h"
#include "explorer/ui/ImportWatchDialogs.h"
#include "explorer/ui/VariableDialogs.h"
#include "model/BVFlowline.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "model/ui/CQVSyntaxControl.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageDialog.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"
#include "support/ui/LanguageResources.h"
#include "ui/UiTestSupport.h"

namespace {

// Builds an expected message from the loaded language itself, so the tests pin the text number and
// its inserted values, not the wording. Messages without inserts leave values empty.
std::wstring Text(std::uint32_t number, const std::vector<std::wstring>& values = {}) {
    return FormatMessageText(LanguageText(number), values);
}

// Each test gets a fresh project document with four known variables, opens one dialog modally,
// drives its controls from a second lambda and reads the public result fields after the dialog has
// closed. Messages raised on the way are collected in messages.texts instead of being compared on
// screen.
class VariableDialogsUi : public qvdoc::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no dialog is
        // built without its language archive.
        ASSERT_TRUE(UseLanguageArchive(plat::ProgramPath(L"QuorENGB.zip")));
        // The loader is set globally, not per document, which is why TearDown has to put it back
        // to null.
        SetNumberedTextLoader(&LanguageText);
        VarManager& set = doc->GetVarManager();
        // The names are chosen for the tests: speed is the duplicate that both the constant and
        // the variable dialog must refuse, speed2 stays out of every calculation, and buffer has
        // the elements 0 to 9.
        set.AddVariable(L"speed", VAR_INT, L"");
        set.AddVariable(L"speed2", VAR_INT, L"");
        set.AddVariable(L"speed3", VAR_INT, L"");
        set.AddVariable(L"buffer[10]", VAR_BYTE, L"");
    }
    void TearDown() override {
        // Cleared before the base class tears the project down, so the loader does not outlast
        // this fixture and reach other tests.
        SetNumberedTextLoader(nullptr);
        ProjectTest::TearDown();
    }
    // Gives null when the item is missing or is not a text control. The callers test for that and
    // return false from their driver lambda before using the pointer.
    static wxTextCtrl* Edit(wxWindow& dialog, int id) {
        return dynamic_cast<wxTextCtrl*>(vardlg::DialogItem(dialog, id));
    }
    // OK that must be refused with the text, the dialog staying open.
    void ExpectRefused(plat::ui::Dialog& dialog, const std::wstring& text) {
        // Drops messages of earlier attempts, so the count below belongs to this press of OK
        // alone.
        messages.texts.clear();
        dialog.OnOK();
        EXPECT_TRUE(dialog.IsModal());
        // The ASSERT needs a function returning void, which the bool driver lambdas are not. It
        // guards the index below, but on failure it leaves only this helper; the calling lambda
        // goes on.
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], text);
    }
};

TEST_F(VariableDialogsUi, TheConstantDialogRefusesArraysAndInfersTheType) {
    // Empty name and value texts open the dialog for a new constant; the edit case at the end of
    // AnItemInUseChangesOnlyAmongTheIntegerTypes passes both.
    DlgNewConstant dialog(doc.get(), nullptr, L"", L"", L"", nullptr);
    // DoModal blocks until the dialog ends, so the checks have to run from the second lambda while
    // the window is open. What DoModal returned comes back as the result.
    const int result =
        uitest::WithModal([&] { return dialog.DoModal(); },
                          [&] {
                              wxTextCtrl* name = Edit(dialog, vardlg::kNameId);
                              CQVSyntaxControl* value = dialog.GetValueEditor();
                              if (!name || !value) return false;
                              // The value is typed into the CQVSyntaxControl from GetValueEditor,
                              // so the placeholder item of the template must not show beside it.
                              EXPECT_FALSE(vardlg::DialogItem(dialog, vardlg::kValuePlaceholderId)->IsShown());
                              // The value 40000 is valid, which leaves the array brackets in the
                              // name as the only reason to refuse.
                              name->SetValue("K[4]");
                              value->SetText(L"40000");
                              ExpectRefused(dialog, Text(33456));
                              // The value is still 40000 from the step before. Only the name
                              // clashes now, with the document's variable speed, and the message
                              // has to quote it.
                              name->SetValue("speed");
                              ExpectRefused(dialog, Text(167, {L"speed"}));
                              // The blanks around the name are deliberate. It is not typed again
                              // before the accepted OK, so the final m_name also shows that they
                              // are trimmed.
                              name->SetValue(" LIMIT ");
                              // An unclosed bracket makes the expression invalid while the name is
                              // fine. The test asks for exactly one message and an open dialog but
                              // does not fix the wording, so ExpectRefused is not used.
                              value->SetText(L"(1");
                              messages.texts.clear();
                              dialog.OnOK();
                              EXPECT_TRUE(dialog.IsModal());
                              EXPECT_EQ(messages.texts.size(), 1u);
                              value->SetText(L" 40000 ");
                              dialog.OnOK();
                              return true;
                          });
    ASSERT_EQ(result, plat::ui::kIdOk);
    EXPECT_EQ(dialog.m_name, L"LIMIT");
    EXPECT_EQ(dialog.m_valueText, L"40000");
    // 40000 is above 32767, the top of a signed 16-bit VAR_INT. It would fit VAR_UINT16, but the
    // dialog is expected to choose the signed 32-bit type.
    EXPECT_EQ(dialog.m_type, VAR_LONG);
    EXPECT_EQ(dialog.m_value.integer, 40000);
}

TEST_F(VariableDialogsUi, TheVariableDialogStacksItsTypesAndGivesStringsTheirSize) {
    DlgNewVariable dialog(doc.get(), nullptr, L"", 0, 0, nullptr);
    const int result = uitest::WithModal(
        [&] { return dialog.DoModal(); },
        [&] {
            wxTextCtrl* name = Edit(dialog, vardlg::kNameId);
            if (!name || !dialog.GetValueEditor()) return false;
            // A new variable starts as a byte until another type button is chosen.
            EXPECT_EQ(dialog.GetSelectedType(), VAR_BYTE);
            // One column, bool at the top and float at the bottom.
            int lastY = -1;
            // The ids are listed from top to bottom. Each y must be strictly greater than the one
            // before, so two buttons sharing a row fail too; lastY starts at -1 so that a first
            // button at y = 0 passes.
            for (int id : {33234, 1251, 1252, 33231, 33232, 33233, 1254, 1397}) {
                wxWindow* b = vardlg::DialogItem(dialog, id);
                EXPECT_GT(b->GetPosition().y, lastY) << id;
                lastY = b->GetPosition().y;
            }
            // 300 characters are far beyond the 32 that the message quotes. The same text 166
            // answers a name with a leading digit in the next test.
            name->SetValue(wxString(std::string(300, 'x')));
            ExpectRefused(dialog, Text(166, {L"32"}));
            name->SetValue("speed");
            ExpectRefused(dialog, Text(167, {L"speed"}));
            auto* string = dynamic_cast<wxRadioButton*>(vardlg::DialogItem(dialog, DlgNewVariable::kStringId));
            // In wxWidgets SetValue selects the radio button without sending an event, so the
            // VAR_STRING result below has to come from the state of the button, not from a click
            // handler.
            string->SetValue(true);
            name->SetValue("msg");
            dialog.OnOK();
            return true;
        });
    ASSERT_EQ(result, plat::ui::kIdOk);
    // The name was typed without a size. A string needs one, so the dialog appends the default of
    // 20 characters and msg becomes msg[20].
    EXPECT_EQ(dialog.m_name, L"msg[20]");
    EXPECT_EQ(dialog.m_type, VAR_STRING);
}

TEST_F(VariableDialogsUi, AParameterIsRenamedWhileTheReturnValueKeepsItsName) {
    BVFlowline* macro = doc->AddMacro(BVFlowline());
    macro->SetMacroName(L"Worker");
    Variable* arg = macro->GetParam(0);
    // The records carry names qualified with the macro, while the dialog shows and returns the
    // bare part. That is why the table below expects count and Return without Worker.
    arg->SetName(QualifyVarName(L"arg", L"Worker"));
    arg->SetType(VAR_BYTE);
    macro->SetParamCount(1);
    Variable* local = macro->GetLocal(0);
    local->SetName(QualifyVarName(L"temp", L"Worker"));
    local->SetType(VAR_INT);
    macro->SetLocalCount(1);
    macro->GetReturnValue()->SetName(QualifyVarName(L"Return", L"Worker"));
    macro->GetReturnValue()->SetType(VAR_INT);
    // Which boxes each kind of record may change: the name, the value.
    struct Case {
        // The record goes to the dialog together with its kind: 1 for the local, 2 for the
        // parameter, 3 for the return value. A null typed means that the name box is left alone,
        // and closed is the m_name expected after OK.
        Variable* record;
        int kind;
        bool nameEnabled, valueEnabled;
        const char* typed;
        const wchar_t* closed;
    };
    const Case cases[] = {
        {local, 1, true, true, "count", L"count"},
        {arg, 2, true, false, "count", L"count"},
        {macro->GetReturnValue(), 3, false, false, nullptr, L"Return"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        DlgNewVariable dialog(doc.get(), macro, c.record, c.kind, nullptr);
        const int result = uitest::WithModal([&] { return dialog.DoModal(); },
                                             [&] {
                                                 wxTextCtrl* name = Edit(dialog, vardlg::kNameId);
                                                 if (!name || !dialog.GetValueEditor()) return false;
                                                 // Locals, parameters and return values share the
                                                 // caption for editing a variable.
                                                 EXPECT_EQ(dialog.GetTitle().ToStdWstring(),
                                                           LanguageText(DlgNewVariable::kEditVariableCaption));
                                                 EXPECT_EQ(name->IsEnabled(), c.nameEnabled);
                                                 EXPECT_EQ(dialog.GetValueEditor()->IsEnabled(), c.valueEnabled);
                                                 // The return value has its name box disabled, so
                                                 // nothing is typed and a plain OK must hand back
                                                 // Return unchanged. For the others a leading digit
                                                 // is refused first, then count is accepted.
                                                 if (c.typed) {
                                                     name->SetValue("1abc");
                                                     ExpectRefused(dialog, Text(166, {L"32"}));
                                                     name->SetValue(c.typed);
                                                 }
                                                 dialog.OnOK();
                                                 return true;
                                             });
        // A dialog that did not close with OK ends the whole test here, since its m_name would
        // mean nothing; the trace tells which kind it was.
        ASSERT_EQ(result, plat::ui::kIdOk);
        EXPECT_EQ(dialog.m_name, c.closed);
    }
}

TEST_F(VariableDialogsUi, EveryTypeButtonShowsItsWholeLabel) {
    DlgNewVariable dialog(doc.get(), nullptr, L"speed", 0, 0, nullptr);
    const int result = uitest::WithModal(
        [&] { return dialog.DoModal(); },
        [&] {
            if (!dialog.GetValueEditor()) return false;
            for (int id : {33234, 1251, 1252, 33231, 33232, 33233, 1254, 1397}) {
                wxWindow* b = vardlg::DialogItem(dialog, id);
                // The best size is what wxWidgets computes as enough for the control's label, so a
                // narrower button would cut its text off.
                EXPECT_GE(b->GetSize().x, b->GetBestSize().x) << id;
                // Being wide enough is not sufficient: the right edge must also stay within that
                // of item 1250.
                EXPECT_LE(b->GetRect().GetRight(), vardlg::DialogItem(dialog, 1250)->GetRect().GetRight()) << id;
            }
            // Only the layout is under test, so the dialog ends with Cancel and the checks behind
            // OK do not run.
            dialog.EndModal(plat::ui::kIdCancel);
            return true;
        });
    EXPECT_EQ(result, plat::ui::kIdCancel);
}

TEST_F(VariableDialogsUi, AnItemInUseChangesOnlyAmongTheIntegerTypes) {
    VarManager& set = doc->GetVarManager();
    set.AddVariable(L"ratio", VAR_FLOAT, L"");
    // One calculation in the first macro puts speed and ratio in use. speed2 does not occur in it
    // and serves as the unused case.
    qvdoc::AddCalculation(*doc->GetFirstMacro(), {L"speed = speed + 1", L"ratio = ratio * 2"});
    // The order matters: the loop below takes the indices 0 to 5 as bool and the integer types and
    // 6 and 7 as string and float. A button added or moved here needs the limit of 6 adjusted as
    // well.
    const int buttons[] = {DlgNewVariable::kBoolId,   DlgNewVariable::kByteId, DlgNewVariable::kIntId,
                           DlgNewVariable::kUintId,   DlgNewVariable::kLongId, DlgNewVariable::kUlongId,
                           DlgNewVariable::kStringId, DlgNewVariable::kFloatId};
    struct Case {
        const wchar_t* name;
        // The first flag holds for bool and the five integer buttons, the second for string and
        // float.
        bool integersEnabled, othersEnabled;
    };
    const Case cases[] = {
        {L"speed", true, false},   // used: among the integer types and bool only
        {L"ratio", false, false},  // a used float keeps its type
        {L"speed2", true, true},   // unused: any type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.name));
        DlgNewVariable dialog(doc.get(), nullptr, c.name, 0, 0, nullptr);
        const int result = uitest::WithModal(
            [&] { return dialog.DoModal(); },
            [&] {
                if (!dialog.GetValueEditor()) return false;
                // For speed the indices 0 to 5 must be enabled and 6 and 7 disabled; for ratio all
                // eight are disabled, for speed2 all eight enabled. The streamed id names the
                // button that differs.
                for (size_t i = 0; i < 8; ++i)
                    EXPECT_EQ(vardlg::DialogItem(dialog, buttons[i])->IsEnabled(),
                              i < 6 ? c.integersEnabled : c.othersEnabled)
                        << buttons[i];
                EXPECT_EQ(dialog.GetTitle().ToStdWstring(), LanguageText(DlgNewVariable::kEditVariableCaption));
                EXPECT_EQ(vardlg::DialogItem(dialog, vardlg::kLabelId)->GetLabel(), wxString(LanguageText(393)));
                dialog.EndModal(plat::ui::kIdCancel);
                return true;
            });
        EXPECT_EQ(result, plat::ui::kIdCancel);
    }
    // The constant dialog keeps its own caption when it edits.
    DlgNewConstant constant(doc.get(), nullptr, L"LIMIT", L"5", L"", nullptr);
    uitest::WithModal([&] { return constant.DoModal(); },
                      [&] {
                          if (!constant.GetValueEditor()) return false;
                          EXPECT_EQ(constant.GetTitle().ToStdWstring(), LanguageText(392));
                          EXPECT_EQ(vardlg::DialogItem(constant, vardlg::kLabelId)->GetLabel(),
                                    wxString(LanguageText(393)));
                          constant.EndModal(plat::ui::kIdCancel);
                          return true;
                      });
}

TEST_F(VariableDialogsUi, TheWatchDialogTakesAnElementInsideTheArray) {
    // The empty brackets of an array name are dropped when the dialog opens, so the box shows
    // buffer and the user adds the index.
    DlgWatchVariable dialog(doc.get(), L"buffer[]", -1, nullptr);
    const int result = uitest::WithModal([&] { return dialog.DoModal(); },
                                         [&] {
                                             wxTextCtrl* text = Edit(dialog, DlgWatchVariable::kTextId);
                                             if (!text) return false;
                                             EXPECT_EQ(text->GetValue(), "buffer");
                                             EXPECT_EQ(dialog.GetTitle().ToStdWstring(), LanguageText(605));
                                             // buffer[10] declares the elements 0 to 9, so index
                                             // 10 is one past the end and the message quotes 9 as
                                             // the highest.
                                             text->SetValue("buffer[10]");
                                             ExpectRefused(dialog, Text(606, {L"buffer", L"9"}));
                                             // No variable is called buf. The name must match in
                                             // full, not just as the beginning of buffer, and the
                                             // refusal differs from the one for a bad index.
                                             text->SetValue("buf[2]");
                                             ExpectRefused(dialog, Text(302));
                                             // Index 9 is the last one allowed, and the blanks
                                             // around the text must be gone from m_text.
                                             text->SetValue(" buffer[9] ");
                                             dialog.OnOK();
                                             return true;
                                         });
    ASSERT_EQ(result, plat::ui::kIdOk);
    EXPECT_EQ(dialog.m_text, L"buffer[9]");
}

}  // namespace
