// Message boxes shown as real dialogs through the support library's hook.
#include <gtest/gtest.h>
#include <wx/button.h>

#include "platform/ui/MessageDialog.h"
#include "support/MessageBox.h"
#include "support/TestLog.h"
#include "support/ui/MessageBoxUi.h"
#include "ui/UiTestSupport.h"

using namespace plat::ui;

namespace {

// Returns null when no modal dialog is open or when it is of another type. The callbacks below
// then return false, which lets WithModal call them again later.
MessageDialog* OpenBox() {
    return dynamic_cast<MessageDialog*>(uitest::OpenModalDialog());
}

// Collects the ids of the direct child buttons in the order of the child list, so comparisons
// check the button order as well as the set.
std::vector<int> ButtonIds(wxWindow* dialog) {
    std::vector<int> ids;
    for (wxWindow* child : dialog->GetChildren())
        if (dynamic_cast<wxButton*>(child)) ids.push_back(child->GetId());
    return ids;
}

class MessageBoxUiTest : public ::testing::Test {
protected:
    void SetUp() override { InstallMessageBoxHook(); }
    // The hook and the batch mode state are shared by the whole process. Resetting them here keeps
    // a test, even a failed one, from changing how message boxes behave in the next.
    void TearDown() override {
        SetMessageBoxHook({});
        KT_ATE::SetRunning(false);
        KT_ATE::ClearUnwrittenLog();
    }
};

}  // namespace

TEST_F(MessageBoxUiTest, ButtonSetsDefaultsAndEscape) {
    struct Case {
        UINT type;
        std::vector<int> ids;
        int defaultId;
        int escape;
    };
    // An escape value of 0 means that the box cannot be dismissed without choosing a button, as
    // with Abort/Retry/Ignore and Yes/No. A lone OK is its own escape answer. MB_DEFBUTTON4 on the
    // two-button Yes/No box falls back to the first button, Yes.
    const Case cases[] = {
        {MB_OK, {IDOK}, IDOK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, 0},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON4, {IDYES, IDNO}, IDYES, 0},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDTRYAGAIN, IDCANCEL},
        {MB_OK | MB_HELP, {IDOK, kIdHelp}, IDOK, IDOK},
    };
    for (const Case& c : cases) {
        const MessageBoxLayout layout = MessageBoxLayoutOf(c.type);
        std::vector<int> ids;
        for (const MessageButton& b : layout.buttons) {
            ids.push_back(b.id);
            EXPECT_FALSE(b.label.empty());
        }
        EXPECT_EQ(ids, c.ids) << c.type;
        // defaultIndex is a position in the button list, not an id. For MB_OKCANCEL with
        // MB_DEFBUTTON2 it has to select the second entry, IDCANCEL.
        EXPECT_EQ(layout.buttons[layout.defaultIndex].id, c.defaultId) << c.type;
        EXPECT_EQ(layout.escapeId, c.escape) << c.type;
    }
    // MB_OK is zero, so an icon flag alone is a complete type with a single OK button.
    EXPECT_EQ(MessageBoxLayoutOf(MB_ICONSTOP).icon, MessageIcon::Error);
    EXPECT_EQ(MessageBoxLayoutOf(MB_ICONQUESTION).icon, MessageIcon::Question);
    EXPECT_EQ(MessageBoxLayoutOf(MB_ICONWARNING).icon, MessageIcon::Warning);
    EXPECT_EQ(MessageBoxLayoutOf(MB_ICONINFORMATION).icon, MessageIcon::Information);
}

TEST_F(MessageBoxUiTest, TheHookShowsADialogAndReturnsTheAnswer) {
    std::vector<int> ids;
    wxString text;
    // ShowMessageBox blocks until the box is answered, so the second callback inspects and answers
    // it while it is open. What the checks below need is copied out there, because the box is gone
    // once the call returns.
    const int answer =
        uitest::WithModal([] { return ShowMessageBox(L"Save the changes to \"x.qvf\"?", MB_YESNOCANCEL); },
                          [&] {
                              MessageDialog* box = OpenBox();
                              if (!box) return false;
                              ids = ButtonIds(box);
                              text = box->GetMessage();
                              return box->PressButton(IDNO);
                          });
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(ids, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(text, "Save the changes to \"x.qvf\"?");
}

TEST_F(MessageBoxUiTest, CloseBoxAnswersEscapeOrIsRefused) {
    int step = 0;
    // Abort/Retry/Ignore has no way out but its buttons: closing is refused.
    const int answer = uitest::WithModal([] { return ShowMessageBox(L"Device not found", MB_ABORTRETRYIGNORE); },
                                         [&] {
                                             MessageDialog* box = OpenBox();
                                             if (!box) return false;
                                             // The first pass tries to close the box and returns
                                             // false to be called again. The second pass must find
                                             // it still modal, which proves the refusal, and only
                                             // then answers with Retry.
                                             if (step++ == 0) {
                                                 box->Close();
                                                 return false;
                                             }
                                             EXPECT_TRUE(box->IsModal());
                                             return box->PressButton(IDRETRY);
                                         });
    EXPECT_EQ(answer, IDRETRY);
    const int cancelled = uitest::WithModal([] { return ShowMessageBox(L"Continue?", MB_OKCANCEL); },
                                            [&] {
                                                MessageDialog* box = OpenBox();
                                                if (!box) return false;
                                                // This box has a Cancel button, so here the same
                                                // close request ends it, with IDCANCEL as the
                                                // answer.
                                                box->Close();
                                                return true;
                                            });
    EXPECT_EQ(cancelled, IDCANCEL);
}

TEST_F(MessageBoxUiTest, HelpButtonAsksTheOwnerForHelp) {
    uitest::TestFrame frame;
    frame->SetFocus();
    // Starts at a value other than the help id passed below, so 4321 can only come from the help
    // event.
    int helpId = -1;
    frame->Bind(wxEVT_HELP, [&](wxHelpEvent& event) { helpId = event.GetId(); });
    const int answer = uitest::WithModal([] { return ShowMessageBox(L"Help me", MB_OK | MB_HELP, 4321); },
                                         [&] {
                                             MessageDialog* box = OpenBox();
                                             if (!box) return false;
                                             // The result is ignored because Help is not an
                                             // answer: the box stays open and needs the OK press
                                             // below to end.
                                             box->PressButton(kIdHelp);
                                             EXPECT_TRUE(box->IsModal()) << "help does not end the box";
                                             return box->PressButton(IDOK);
                                         });
    EXPECT_EQ(answer, IDOK);
    // The owner is the active window when there is one; without a window manager there may be none.
    if (DefaultOwner() == frame.get()) {
        EXPECT_EQ(helpId, 4321);
    }
}

TEST_F(MessageBoxUiTest, BatchModeLogsInsteadOfShowing) {
    KT_ATE::SetRunning(true);
    // Starts from an empty log, so the text found at the end must come from this call.
    KT_ATE::ClearUnwrittenLog();
    bool shown = false;
    const int answer = uitest::WithModal([] { return ShowMessageBox(L"Overwrite?", MB_YESNO); },
                                         [&] {
                                             // If a box does appear, it is answered with No so
                                             // that the test fails on the flag and does not hang
                                             // in a modal loop. Without one the callback keeps
                                             // returning false and shown stays false.
                                             if (OpenBox()) shown = OpenBox()->PressButton(IDNO);
                                             return shown;
                                         },
                                         2000);
    EXPECT_FALSE(shown);
    // Compares with BatchMessageBoxAnswer for the same type, so the test does not itself fix which
    // button batch mode chooses.
    EXPECT_EQ(answer, BatchMessageBoxAnswer(MB_YESNO));
    EXPECT_NE(KT_ATE::GetUnwrittenLog().find(L"AfxMessageBox: Overwrite?"), std::wstring::npos);
}
