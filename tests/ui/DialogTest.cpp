// Numbered dialog templates from a language archive, data exchange round trips, validation
// through the message boxes, command maps and pane updates.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "common/TestSupport.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ResourceModule.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TestLog.h"
#include "support/ui/KTPaneDialog.h"
#include "support/ui/LanguageResources.h"
#include "support/ui/MessageBoxUi.h"
#include "ui/UiTestSupport.h"

using namespace plat::ui;

namespace {

// Builds a small language archive from this XRC text and runs a dialog and a pane on its
// templates. The object names are numbers, which become the template and control ids that data
// exchange, command maps and the helpers below work with. The fixture makes the archive the
// current source of texts and templates and restores the earlier one afterwards. In the modal
// tests WithModal runs DoModal together with a callback that plays the user; the callback returns
// false to be called again and true once it is done. Message boxes end up in the KT_ATE log, where
// a test can read them.
const char* const kDialogs = R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxDialog" name="130">
    <title>Counter settings</title>
    <object class="wxBoxSizer"><orient>wxVERTICAL</orient>
      <object class="sizeritem"><object class="wxTextCtrl" name="1001"/></object>
      <object class="sizeritem"><object class="wxTextCtrl" name="1002"/></object>
      <object class="sizeritem"><object class="wxCheckBox" name="1003"><label>Enabled</label></object></object>
      <object class="sizeritem"><object class="wxRadioButton" name="1004"><label>Up</label><style>wxRB_GROUP</style></object></object>
      <object class="sizeritem"><object class="wxRadioButton" name="1005"><label>Down</label></object></object>
      <object class="sizeritem"><object class="wxRadioButton" name="1006"><label>Both</label></object></object>
      <object class="sizeritem"><object class="wxChoice" name="1007">
        <content><item>Slow</item><item>Normal</item><item>Fast</item></content></object></object>
      <object class="sizeritem"><object class="wxButton" name="1010"><label>Reset</label></object></object>
      <object class="sizeritem"><object class="wxButton" name="1"><label>OK</label><default>1</default></object></object>
      <object class="sizeritem"><object class="wxButton" name="2"><label>Cancel</label></object></object>
    </object>
  </object>
  <object class="wxPanel" name="131">
    <object class="wxBoxSizer"><orient>wxVERTICAL</orient>
      <object class="sizeritem"><object class="wxButton" name="1020"><label>Updated</label></object></object>
      <object class="sizeritem"><object class="wxButton" name="1021"><label>No handler</label></object></object>
      <object class="sizeritem"><object class="wxButton" name="1022"><label>Command only</label></object></object>
      <object class="sizeritem"><object class="wxCheckBox" name="1023"><label>A check box</label></object></object>
      <object class="sizeritem"><object class="wxTextCtrl" name="1024"/></object>
    </object>
  </object>
</resource>
)";

// Every member starts with a value that shows in its control, so a transfer that never happened
// can't pass for one that did.
class CounterDialog : public Dialog {
public:
    CounterDialog() : Dialog(130) {}
    // The same list serves both directions, members to controls when the dialog opens and back on
    // OK. The range check stands right after the exchange of count because it judges the value
    // just read.
    void DoDataExchange(DataExchange& dx) override {
        DDX_Text(dx, 1001, name);
        DDX_Text(dx, 1002, count);
        DDV_MinMaxInt(dx, count, 1, 99);
        DDX_Check(dx, 1003, enabled);
        DDX_Radio(dx, 1004, direction);
        DDX_CBIndex(dx, 1007, speed);
    }
    std::wstring name = L"LED1";
    int count = 12;
    int enabled = 1;
    // Counts from 0 within the radio group that begins at 1004, so 2 is 1006, "Both".
    int direction = 2;
    // Counts from 0 in the choice's items, so 1 is "Normal".
    int speed = 1;
};

// Exchanges the one text field of panel 131, enough to see data move in both directions.
class PaneUnderTest : public KTPaneDialog {
public:
    void DoDataExchange(DataExchange& dx) override { DDX_Text(dx, 1024, text); }
    std::wstring text = L"first";
};

// Gives null both when no control has the id and when it is of another type, so a non-null result
// proves the two together.
template <class T>
T* Item(wxWindow* dialog, int id) {
    return dynamic_cast<T*>(dialog->FindWindow(id));
}

// Sends the click to the button's own handler; being a command event, it then travels up to the
// dialog. All handlers have run when this returns. The id must exist, since the found window is
// used without a check.
void Press(wxWindow* dialog, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog->FindWindow(id));
    dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The archive holds the range text 61714 but not the integer text 61712, so the validation
        // test meets both an archive text and the built-in English one.
        uitest::WriteZip(m_dir / "QuorTEST.zip",
                         {{"strings.txt", uitest::Bytes("617 \"The macro is locked.\"\n"
                                                        "61714 \"Enter a whole number from %1 to %2.\"\n")},
                          {"dialogs/counter.xrc", uitest::Bytes(kDialogs)}});
        // Must be read before UseLanguageArchive, which replaces both.
        m_oldTexts = GetResourceLibrary();
        m_oldModule = GetResourceModule();
        ASSERT_TRUE(UseLanguageArchive((m_dir / "QuorTEST.zip").wstring()));
        InstallMessageBoxHook();
        // While this is set, a message box goes to the log. One that waited for an answer would
        // hold up the test.
        KT_ATE::SetRunning(true);
        KT_ATE::ClearUnwrittenLog();
    }
    // The log, the texts and the templates are shared by the whole process, so they are put back
    // for the tests that follow.
    void TearDown() override {
        KT_ATE::SetRunning(false);
        KT_ATE::ClearUnwrittenLog();
        SetResourceLibrary(m_oldTexts);
        SetResourceModule(m_oldModule);
    }
    qvtest::TempDir m_dir;
    // Holding shared pointers keeps the earlier library and module alive while the test's own are
    // in use.
    std::shared_ptr<const LanguageLibrary> m_oldTexts;
    std::shared_ptr<const ResourceModule> m_oldModule;
};

}  // namespace

TEST_F(DialogTest, ArchiveGivesTextsAndNumberedTemplates) {
    EXPECT_EQ(LanguageText(617), L"The macro is locked.");
    const auto module = GetResourceModule();
    ASSERT_TRUE(module);
    // Only the two top-level objects count as templates; the numbered controls inside them do not.
    EXPECT_EQ(module->GetTemplateIds(), (std::set<UINT>{130, 131}));
    CounterDialog dialog;
    ASSERT_TRUE(dialog.CreateFromTemplate());
    // Controls carry the numbers of the template.
    EXPECT_NE(Item<wxTextCtrl>(&dialog, 1001), nullptr);
    EXPECT_NE(Item<wxButton>(&dialog, 1), nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Counter settings");
}

TEST_F(DialogTest, TemplatesMustBeNumberedOnce) {
    ResourceModule module;
    std::wstring why;
    // A template name has to be a number. The refusal names the offending one, so that it can be
    // found in the file.
    EXPECT_FALSE(module.AddXrc(
        "a.xrc", uitest::Bytes("<resource><object class=\"wxPanel\" name=\"IDD_ABOUT\"/></resource>"), &why));
    EXPECT_NE(why.find(L"IDD_ABOUT"), std::wstring::npos);
    EXPECT_FALSE(module.AddXrc("b.xrc", uitest::Bytes("<resource><object"), &why));
    EXPECT_TRUE(
        module.AddXrc("c.xrc", uitest::Bytes("<resource><object class=\"wxPanel\" name=\"200\"/></resource>"), &why));
    // A number already taken by another file is refused, and the first template stays. The set
    // checked below holds 200 alone, so the refused files added nothing.
    EXPECT_FALSE(
        module.AddXrc("d.xrc", uitest::Bytes("<resource><object class=\"wxPanel\" name=\"200\"/></resource>"), &why));
    EXPECT_EQ(module.GetTemplateIds(), std::set<UINT>{200});
    Dialog missing(999);
    // Without a template DoModal fails at once with -1. The callback never reports being done, as
    // there is no dialog to act on.
    EXPECT_EQ(uitest::WithModal([&] { return missing.DoModal(); }, [] { return false; }, 2000), -1);
}

TEST_F(DialogTest, DataExchangeRoundTrip) {
    CounterDialog dialog;
    bool seen = false;
    const int result = uitest::WithModal([&] { return dialog.DoModal(); },
                                         [&] {
                                             // The callback can run before the modal loop has
                                             // started; returning false asks for another call.
                                             if (!dialog.IsModal()) return false;
                                             // The members reached the controls before the dialog showed.
                                             seen = Item<wxTextCtrl>(&dialog, 1001)->GetValue() == "LED1" &&
                                                    Item<wxTextCtrl>(&dialog, 1002)->GetValue() == "12" &&
                                                    Item<wxCheckBox>(&dialog, 1003)->GetValue() &&
                                                    Item<wxRadioButton>(&dialog, 1006)->GetValue() &&
                                                    Item<wxChoice>(&dialog, 1007)->GetSelection() == 1;
                                             Item<wxTextCtrl>(&dialog, 1001)->SetValue("Counter");
                                             // The blanks around the number are on purpose: the
                                             // exchange has to read " 42 " as 42.
                                             Item<wxTextCtrl>(&dialog, 1002)->SetValue(" 42 ");
                                             Item<wxCheckBox>(&dialog, 1003)->SetValue(false);
                                             // Selecting 1004, the first of the group, clears
                                             // 1006, so direction goes from 2 to 0.
                                             Item<wxRadioButton>(&dialog, 1004)->SetValue(true);
                                             Item<wxChoice>(&dialog, 1007)->SetSelection(2);
                                             // OK runs the exchange back into the members and then
                                             // ends the modal loop.
                                             Press(&dialog, 1);
                                             return true;
                                         });
    EXPECT_TRUE(seen);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.name, L"Counter");
    EXPECT_EQ(dialog.count, 42);
    EXPECT_EQ(dialog.enabled, 0);
    EXPECT_EQ(dialog.direction, 0);
    EXPECT_EQ(dialog.speed, 2);
}

TEST_F(DialogTest, ValidationKeepsTheDialogOpenAndLogsInBatchMode) {
    CounterDialog dialog;
    // Survives between calls of the callback, so the bad entries are tried once and the good one
    // in a later call.
    int step = 0;
    const int result = uitest::WithModal([&] { return dialog.DoModal(); },
                                         [&] {
                                             if (!dialog.IsModal()) return false;
                                             auto* count = Item<wxTextCtrl>(&dialog, 1002);
                                             if (step == 0) {
                                                 // "twelve" fails as a number, while "500" is a
                                                 // number but fails the range 1 to 99. Each press
                                                 // must leave the dialog modal and log its own
                                                 // message.
                                                 count->SetValue("twelve");
                                                 Press(&dialog, 1);
                                                 EXPECT_TRUE(dialog.IsModal());
                                                 count->SetValue("500");
                                                 Press(&dialog, 1);
                                                 EXPECT_TRUE(dialog.IsModal());
                                                 ++step;
                                                 return false;
                                             }
                                             // 7 lies within the range, so this press closes the
                                             // dialog with IDOK.
                                             count->SetValue("7");
                                             Press(&dialog, 1);
                                             return true;
                                         });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.count, 7);
    const std::wstring log = KT_ATE::GetUnwrittenLog();
    // The integer text is the framework's English one (the archive has none); the range text
    // is the archive's.
    EXPECT_NE(log.find(L"AfxMessageBox: Please enter an integer."), std::wstring::npos) << log;
    // The placeholders %1 and %2 of the archive's text are filled with the limits given to
    // DDV_MinMaxInt.
    EXPECT_NE(log.find(L"AfxMessageBox: Enter a whole number from 1 to 99."), std::wstring::npos) << log;
}

TEST_F(DialogTest, CancelEscapeAndCommands) {
    CounterDialog dialog;
    int resets = 0;
    // Handlers are bound by control number. The Reset button runs this one and leaves the dialog
    // open, so Cancel can still be pressed after it.
    dialog.Commands().On(1010, [&] { ++resets; });
    int result = uitest::WithModal([&] { return dialog.DoModal(); },
                                   [&] {
                                       if (!dialog.IsModal()) return false;
                                       // Cancel skips the exchange back to the members, so this
                                       // edit is lost and name is still "LED1" afterwards.
                                       Item<wxTextCtrl>(&dialog, 1001)->SetValue("changed");
                                       Press(&dialog, 1010);
                                       Press(&dialog, 2);
                                       return true;
                                   });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(dialog.name, L"LED1");
    // The same object is run a second time, so DoModal has to build its window anew after an
    // earlier close.
    result = uitest::WithModal([&] { return dialog.DoModal(); },
                               [&] {
                                   if (!dialog.IsModal()) return false;
                                   // Escape is sent as a char hook event, which a dialog sees
                                   // before the focused control gets the key.
                                   wxKeyEvent escape(wxEVT_CHAR_HOOK);
                                   escape.m_keyCode = WXK_ESCAPE;
                                   escape.SetEventObject(&dialog);
                                   dialog.GetEventHandler()->ProcessEvent(escape);
                                   return true;
                               });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogTest, PaneUpdatesItsControlsThroughTheTarget) {
    uitest::TestFrame frame;
    // Allocated with new because the frame, as its parent, destroys it.
    auto* pane = new PaneUnderTest;
    ASSERT_TRUE(pane->Create(frame.get(), 131));
    EXPECT_TRUE(pane->IsKindOf(wxCLASSINFO(KTPaneDialog)));
    // PaneUnderTest declares no class information of its own, so it reports that of its base.
    EXPECT_EQ(wxString(pane->GetClassInfo()->GetClassName()), "KTPaneDialog");
    EXPECT_EQ(Item<wxTextCtrl>(pane, 1024)->GetValue(), "first") << "OnInitDialog moved the members";

    // Three cases for push buttons: 1020 has an update handler, 1022 just a command handler, and
    // 1021 neither.
    CommandMap target;
    target.OnUpdate(1020, [](CmdUI& ui) { ui.Enable(false); });
    target.On(1022, [] {});
    // With false, a button without a handler keeps its state; with true, it is disabled. An update
    // handler decides for its own control in both cases.
    pane->OnUpdateCmdUI(target, false);
    EXPECT_FALSE(pane->FindWindow(1020)->IsEnabled());
    EXPECT_TRUE(pane->FindWindow(1021)->IsEnabled());
    pane->OnUpdateCmdUI(target, true);
    EXPECT_FALSE(pane->FindWindow(1021)->IsEnabled()) << "a push button without a handler";
    EXPECT_TRUE(pane->FindWindow(1022)->IsEnabled());
    EXPECT_TRUE(pane->FindWindow(1023)->IsEnabled()) << "check boxes are not push buttons";
    // A second update handler for the same number takes over from the first, and so re-enables the
    // button.
    target.OnUpdate(1020, [](CmdUI& ui) { ui.Enable(true); });
    pane->OnUpdateCmdUI(target, true);
    EXPECT_TRUE(pane->FindWindow(1020)->IsEnabled());

    Item<wxTextCtrl>(pane, 1024)->SetValue("second");
    // True moves the controls' contents into the members; false would be the other direction.
    EXPECT_TRUE(pane->UpdateData(true));
    EXPECT_EQ(pane->text, L"second");
}

TEST_F(DialogTest, TheProgramsArchiveLoads) {
    // From here on the test uses the archive installed beside the program instead of the
    // fixture's.
    const std::filesystem::path archive(plat::ProgramPath(LanguageLibraryFileName(L"ENGB")));
    std::vector<std::wstring> errors;
    // Loads a separate module and reports problems in errors. It does not become the current one,
    // which is why UseLanguageArchive is called as well.
    const auto module = LoadResourceModule(archive.wstring(), &errors);
    ASSERT_TRUE(module) << archive;
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : plat::ToUtf8(errors.front()));
    ASSERT_TRUE(UseLanguageArchive(archive.wstring()));
    EXPECT_EQ(LanguageText(33602), L"Copy");
    EXPECT_EQ(LanguageText(61712), L"Please enter an integer.");
    // Each load of a bitmap is a picture of its own: a change to one leaves the next as read.
    wxImage first = module->LoadImage(109);
    ASSERT_TRUE(first.IsOk());
    const unsigned char red = first.GetRed(0, 0);
    // The cast wraps 255 to 0, so the changed value differs from the original whatever the pixel
    // held.
    first.GetData()[0] = static_cast<unsigned char>(red + 1);
    EXPECT_EQ(module->LoadImage(109).GetRed(0, 0), red);
    // A number without a bitmap gives an invalid image, which callers have to test with IsOk.
    EXPECT_FALSE(module->LoadImage(1).IsOk());
}
