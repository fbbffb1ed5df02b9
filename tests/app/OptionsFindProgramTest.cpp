// The Options dialog, find and replace and the web catalogue in the running program: options
// applied at once, stored and read back, the defaults button, Cancel taking back what was
// applied; Find through the macros of an example, Replace All as one undo step or not at all;
// the web-links pane filled from a loopback catalogue. Every wait is bounded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/CBrevantoApp.h"
#include "app/DialogDriver.h"
#include "app/GuiPump.h"
#include "app/LoopbackHttp.h"
#include "app/ProgramProject.h"
#include "app/SearchReplaceCore.h"
#include "app/WebContent.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/DlgOptions.h"
#include "app/ui/ExplorerPanes.h"
#include "app/ui/SearchReplace.h"
#include "app/ui/ShellCommands.h"
#include "app/ui/WebPortal.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/ui/CBrevantoView.h"
#include "explorer/ui/MacroTreePane.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "model/BVCalculationCmd.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVTreeWalk.h"
#include "model/CommandRefList.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "support/AppProfile.h"
#include "support/MessageBox.h"
#include "support/ui/MessageBoxUi.h"

namespace {

using apptest::PumpOnce;
using apptest::PumpUntil;

CMainFrame& OptFrame() {
    return *CBrevantoApp::Get()->GetMainFrame();
}

// The event is handled before ProcessWindowEvent returns, so a command that opens a modal dialog
// comes back here after that dialog has closed, while one that opens a modeless dialog comes back
// with it still open. RunOptions and OpenFind each rely on one of these.
void SendCommand(int command) {
    wxCommandEvent event(wxEVT_MENU, plat::ui::WxIdOf(static_cast<UINT>(command)));
    OptFrame().ProcessWindowEvent(event);
}

// Runs the options command; act(dialog) is called every 20 ms while the dialog is modal until
// it returns true. A dialog still open after the time is ended as cancelled and fails.
bool RunOptions(const std::function<bool(DlgOptions&)>& act, int page = 0, bool viaCommand = false) {
    // The call that opens the dialog blocks in the dialog's own event loop, so a timer running
    // inside that loop is what drives it. It has to be started before the dialog is opened.
    wxTimer timer;
    wxStopWatch watch;
    bool done = false, timedOut = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<DlgOptions*>(window);
            // A tick can come before the dialog has entered its modal loop or after a button has
            // ended it; neither state may be driven or ended again.
            if (!dialog || !dialog->IsModal()) continue;
            // An act that returns false is tried again on the next tick, so it has to bear being
            // repeated from its start. Once it has returned true it is left alone, but the time
            // limit below goes on, which also catches a dialog that stays open after its button
            // was pressed.
            if (!done) done = act(*dialog);
            if (watch.Time() > qvtest::kHangMs) {
                timedOut = true;
                dialog->EndModal(IDCANCEL);
            }
        }
    });
    timer.Start(20);
    // Stays false when the dialog is opened through the command, whichever button closes it. A
    // test that checks the result must therefore use the direct call.
    bool ok = false;
    if (viaCommand)
        SendCommand(32965);
    else
        ok = CBrevantoApp::Get()->ShowOptions(page);
    // The handler holds references to the locals of this function, so no tick may come after this
    // point.
    timer.Stop();
    EXPECT_FALSE(timedOut) << "the options dialog had to be ended by the watchdog";
    return ok;
}

// Changes to the options reach the running program, the stored profile and the web fetcher. The
// fixture keeps a copy of the options from before the test and puts it back in all three, so that
// the tests do not depend on their order.
class OptionsInProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(CBrevantoApp::Get(), nullptr);
        // This is a copy, not a reference: the tests change the program's own set through
        // Options().
        saved = CBrevantoApp::Get()->GetOptions();
        KT_ATE::SetRunning(false);
        // The hook answers OK at once, so that a message cannot hold up the test, and keeps the
        // text for the checks.
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        // The profile is written from the copy first, then the program's set is replaced, then the
        // web settings are handed on. Leaving one out would let the next test start with a mixture
        // of old and new values.
        saved.SaveAll();
        CBrevantoApp::Get()->GetOptions() = saved;
        HandWebSettings(saved);
        GetWebContent().ClearQueue();
        GetWebContent().Cancel();
        // The hook set in SetUp refers to this fixture and must be replaced before the fixture is
        // destroyed.
        InstallMessageBoxHook();
        KT_ATE::SetRunning(true);
    }
    ApplicationOptions& Options() { return CBrevantoApp::Get()->GetOptions(); }
    ApplicationOptions saved;
    std::vector<std::wstring> messages;
};

TEST_F(OptionsInProgram, SizeFromTheListIsAppliedAtOnceAndStoredOnOK) {
    // Both starting values differ from the expected ones (40 against 20, 6 against 4), so the
    // checks at the end cannot pass on values that were left unchanged.
    Options().SetFontSize(40);
    Options().SetTabStyle(6);
    bool appliedWhileOpen = false;
    // Tools > Options in the running program.
    RunOptions(
        [&](DlgOptions& d) {
            // With box 1202 ticked, a choice on a page goes into the program's options without
            // waiting for OK. It is ticked first because the choice that follows has to be applied
            // that way.
            apptest::TickCheckBox(d.Control(-1, 1202), true);
            // The list's entry "20"; the edit text may still say 40 while the choice is made.
            apptest::ChooseListEntry(d.Control(0, 1209), 2);
            // Read before OK is pressed; afterwards the value 20 could just as well have come from
            // OK.
            appliedWhileOpen = Options().GetFontSize() == 20;
            apptest::PressResourceButton(d, 1);
            return true;
        },
        0, true);
    EXPECT_TRUE(appliedWhileOpen);
    EXPECT_EQ(Options().GetFontSize(), 20);
    // Read back as after a restart: a fresh set from the profile.
    ApplicationOptions stored;
    EXPECT_EQ(stored.GetFontSize(), 20);
    // TabStyle 6 showed the tab-style box ticked; OK stored 4.
    EXPECT_EQ(stored.GetTabStyle(), 4);
}

TEST_F(OptionsInProgram, CancelTakesBackWhatApplyAtOnceWrote) {
    Options().SetBackStyle(1);
    // Stores 1 in the profile too, so that the last check has a known value to find there.
    Options().SaveAll();
    const bool ok = RunOptions([&](DlgOptions& d) {
        apptest::TickCheckBox(d.Control(-1, 1202), true);
        apptest::ChooseListEntry(d.Control(0, 1476), 3);
        // Cancel is pressed only after the new style has really reached the options. Otherwise the
        // test would pass with nothing to take back; until then the steps are repeated on the next
        // tick.
        if (Options().GetBackStyle() != 3) return false;
        apptest::PressResourceButton(d, 2);
        return true;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(Options().GetBackStyle(), 1);
    // A fresh set reads the profile, so this shows that the stored value is back as well as the
    // one in memory.
    EXPECT_EQ(ApplicationOptions().GetBackStyle(), 1);
}

TEST_F(OptionsInProgram, DefaultsWithoutApplyAtOnceChangeOnlyTheDialog) {
    Options().SetFontFace(L"DejaVu Sans");
    // Face and port lie on different pages (0 and 2), so one press of the defaults button is
    // checked on more than the page being shown.
    Options().SetWebPort(8080);
    Options().SaveAll();
    std::wstring faceInDialog, portInDialog;
    const bool ok = RunOptions([&](DlgOptions& d) {
        apptest::PressResourceButton(d, 1137);
        EXPECT_EQ(Options().GetFontFace(), L"DejaVu Sans");  // the program's own set is untouched
        // The texts are taken while the dialog is still open and before OK, and compared with the
        // machine defaults once it has closed.
        faceInDialog = dynamic_cast<wxComboBox*>(d.Control(0, 1208))->GetValue().ToStdWstring();
        portInDialog = dynamic_cast<wxTextCtrl*>(d.Control(2, 33627))->GetValue().ToStdWstring();
        apptest::PressResourceButton(d, 1);
        return true;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(faceInDialog, Options().FontFace.GetMachineDefault());
    EXPECT_EQ(portInDialog, std::to_wstring(Options().WebPort.GetMachineDefault()));
    EXPECT_EQ(ApplicationOptions().GetFontFace(), Options().FontFace.GetMachineDefault());
}

TEST_F(OptionsInProgram, AStoredColourOutsideTheTableIsANewFirstSwatchEverywhere) {
    // A COLORREF holds red in its lowest byte, so this is red 0x56, green 0x34 and blue 0x12.
    constexpr COLORREF kCustom = 0x123456;
    Options().SetIconColor(static_cast<LONG>(kCustom));
    const size_t tableBefore = CBrevantoApp::Get()->GetColourTable().size();
    RunOptions([&](DlgOptions& d) {
        DlgOptions_Flowchart* page = d.FlowchartPage();
        EXPECT_EQ(page->icon->GetSelectedColour(), kCustom);
        // The colour is set for the icon alone, yet entry 0 of all three pickers must hold it. The
        // client data carries the colour value itself in place of a pointer, hence the cast to an
        // integer.
        for (CComboColorPicker* picker : {page->icon, page->back, page->selected})
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(picker->GetClientData(0)), kCustom);
        apptest::PressResourceButton(d, 2);
        return true;
    });
    // The table grows by one entry although three pickers show the colour, and the entry stays
    // after Cancel.
    EXPECT_EQ(CBrevantoApp::Get()->GetColourTable().size(), tableBefore + 1);
    EXPECT_EQ(CBrevantoApp::Get()->GetColourTable().front(), kCustom);
}

TEST_F(OptionsInProgram, WebSettingsReachTheFetcherAndAnUnstorablePasswordIsReported) {
    // Fills in the proxy page and presses OK. It is used twice with different passwords, so the
    // other fields are the same in both runs and the password is what makes the difference.
    auto enterProxy = [&](const wchar_t* password) {
        return RunOptions(
            [&](DlgOptions& d) {
                apptest::TickCheckBox(d.Control(2, 33636), true);
                auto* named = dynamic_cast<wxRadioButton*>(d.Control(2, 33626));
                named->SetValue(true);
                // ChangeValue sends no text event, so the dialog has to read these fields from the
                // controls themselves. The letter after the digits tests how the port is
                // converted.
                dynamic_cast<wxTextCtrl*>(d.Control(2, 33627))->ChangeValue("8080x");
                dynamic_cast<wxTextCtrl*>(d.Control(2, 33628))->ChangeValue("proxy.example");
                dynamic_cast<wxTextCtrl*>(d.Control(2, 33629))->ChangeValue("me");
                dynamic_cast<wxTextCtrl*>(d.Control(2, 33630))->ChangeValue(password);
                apptest::PressResourceButton(d, 1);
                return true;
            },
            2);
    };
    ASSERT_TRUE(enterProxy(L"pa55"));
    // Asked of the fetcher, not of the options, to show that OK hands the settings on without a
    // restart.
    const WebProxySettings proxy = CWebGrab::GetProxySettings();
    EXPECT_EQ(proxy.mode, 2);
    EXPECT_EQ(proxy.server, L"proxy.example");
    EXPECT_EQ(proxy.port, 8080);  // the number at the start of the text
    EXPECT_EQ(proxy.user, L"me");
    EXPECT_EQ(ApplicationOptions().GetWebPassword(), L"pa55");
    EXPECT_TRUE(messages.empty());

    // A key file others may read is never used: the password cannot be stored and the user is told.
    const std::string key = std::string(std::getenv("QV_SETTINGS_DIR")) + "/userdata.key";
    // Mode 0644 lets group and others read the key file, 0600 the owner alone.
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    // The result is kept and checked after the mode has been put back: a fatal assertion leaves
    // the test body at once and would leave the key file unusable for later tests.
    const bool ok = enterProxy(L"other");
    ::chmod(key.c_str(), 0600);
    ASSERT_TRUE(ok);
    // OK still closes the dialog as accepted; the failure shows in one message, which must not
    // repeat the password.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"could not be stored"), std::wstring::npos);
    EXPECT_EQ(messages[0].find(L"other"), std::wstring::npos);
}

// --- Matching in one text -------------------------------------------------------------------

TEST(SearchText, MatchingRules) {
    struct Case {
        const wchar_t* text;
        const wchar_t* pattern;
        std::uint32_t flags;
        // Zero-based position of the first match, or -1 for none. In "Count = COUNT" the second
        // word starts at 8, which is what a search that minds case must give for COUNT. In "a_b"
        // nothing is found because the underscore belongs to the word.
        int found;
    } cases[] = {
        {L"a_b", L"a", kSearchWholeWord, -1},
        {L"ab", L"a", kSearchWholeWord, -1},
        {L"a+b", L"a", kSearchWholeWord, 0},
        {L"b+a", L"a", kSearchWholeWord, 2},
        {L"x\u00e9a", L"a", kSearchWholeWord, 2},  // characters above 127 delimit words
        {L"Count = COUNT", L"count", 0, 0},
        {L"Count = COUNT", L"COUNT", kSearchMatchCase, 8},
        {L"Count = count", L"COUNT", kSearchMatchCase | kSearchWholeWord, -1},
        {L"\u00c9t\u00e9", L"\u00e9", 0, 2},  // only A to Z are folded
        {L"a.*b", L".*", 0, 1},               // no regular expressions
        {L"x[1] = (y)", L"[1]", 0, 1},
        {L"short", L"longer pattern", 0, -1},
    };
    for (const Case& c : cases) {
        int length = 0;
        // The second argument is the position of the previous match and the search begins behind
        // it, so -1 takes in the first character.
        EXPECT_EQ(FindInText(c.text, -1, c.pattern, c.flags, length), c.found) << plat::ToUtf8(c.text);
        // The length is set to that of the pattern even when nothing is found.
        EXPECT_EQ(length, static_cast<int>(std::wstring(c.pattern).size()));
    }
    int length = 0;
    // A position beyond the end gives no match and is not an error. In the next check the match at
    // 0 counts as already found, so the one at 2 is returned.
    EXPECT_EQ(FindInText(L"abc", 5, L"a", 0, length), -1);
    EXPECT_EQ(FindInText(L"aXa", 0, L"a", 0, length), 2);
}

TEST(SearchText, ReplaceEveryOccurrenceOnce) {
    struct Case {
        const wchar_t* text;
        const wchar_t* find;
        const wchar_t* replace;
        std::uint32_t flags;
        const wchar_t* result;
        // Number of replacements made. In "xx" each x becomes "xx", giving "xxxx" and 2: inserted
        // text is not searched again, or this case would not end. In "ab a" as a whole word the
        // first a is part of a longer word, so the count is 1.
        int count;
    } cases[] = {
        {L"xx", L"x", L"xx", 0, L"xxxx", 2},
        {L"a + a", L"a", L"", 0, L" + ", 2},
        {L"count = count + 1", L"COUNT", L"n", 0, L"n = n + 1", 2},
        {L"ab a", L"a", L"b", kSearchWholeWord, L"ab b", 1},
        {L"$x", L"$", L"\\", 0, L"\\x", 1},
        {L"none", L"q", L"r", 0, L"none", 0},
    };
    for (const Case& c : cases) {
        SearchReplaceCore core;
        core.findText = c.find;
        core.replaceText = c.replace;
        // The flag for replacing is added here, so the table above holds just the matching rules.
        core.flags = c.flags | kSearchReplace;
        std::wstring text = c.text;
        bool changed = false;
        EXPECT_EQ(core.ReplaceInText(text, changed), c.count) << plat::ToUtf8(c.text);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(changed, c.count > 0);
    }
}

// --- Find and replace in the running program ------------------------------------------------

std::wstring IconTexts(BVCommand* icon) {
    ValidatorList list;
    icon->GetSearchTexts(list);
    std::wstring all;
    // The bar after each text keeps neighbours apart: the texts "ab" and "c" give another result
    // than "a" and "bc", and a searched word cannot be found across two texts. The tests also use
    // the whole string as a snapshot of an icon.
    for (int i = 0; i < list.GetCount(); ++i) all += list.GetAt(i).text + L"|";
    return all;
}

class FindInProgram : public apptest::ProgramProjectTest {
protected:
    void TearDown() override {
        // The search window works on the open project, so it goes before the base class cleans up.
        DestroySearchReplace();
        ProgramProjectTest::TearDown();
    }
    // Returns null when the copy cannot be opened or its flowchart view does not appear in time.
    // Messages that came up while opening are dropped, so the tests can count their own from zero.
    CBrevantoDoc* OpenExample(const std::string& name) {
        CBrevantoDoc* doc = OpenExampleCopy(name);
        if (!doc) return nullptr;
        OptFrame().Raise();
        CBrevantoView* view = OptFrame().GetMacroViews().GetActiveFlowView();
        if (!view || !PumpUntil([&] { return view->IsShownOnScreen(); })) return nullptr;
        messages.clear();
        return doc;
    }
    // The dialog is modeless: the command returns while it is open, and the tests go on using it
    // together with the document.
    SearchReplace* OpenFind(int command) {
        SendCommand(command);
        SearchReplace* dialog = GetSearchReplace();
        if (!dialog || !PumpUntil([&] { return dialog->IsShownOnScreen(); })) return nullptr;
        return dialog;
    }
    static void SetText(SearchReplace& d, int id, const wchar_t* text) {
        dynamic_cast<wxComboBox*>(d.FindWindow(plat::ui::WxIdOf(static_cast<UINT>(id))))->SetValue(text);
    }
    static wxWindow* Item(SearchReplace& d, int id) { return d.FindWindow(plat::ui::WxIdOf(static_cast<UINT>(id))); }
    // Every icon of the document whose texts hold the text (in tree order, macro by macro).
    static std::vector<BVCommand*> IconsHolding(CBrevantoDoc& doc, const std::wstring& text) {
        // Works out the expected matches without the search code under test. Commands of kind 0
        // are left out, the comparison minds case, and an icon is listed once however many of its
        // texts match.
        std::vector<BVCommand*> icons;
        for (int m = 0; m < doc.GetMacroCount(); ++m)
            for (BVCommand* c = doc.GetMacro(m)->GetFirstCommand(); c; c = GetNextCommand(c, nullptr, kWalkAll))
                if (c->GetKind() != 0 && IconTexts(c).find(text) != std::wstring::npos) icons.push_back(c);
        return icons;
    }
};

TEST_F(FindInProgram, FindAllAndFindNextThroughEveryMacro) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    SearchReplace* find = OpenFind(kFindCommand);
    ASSERT_NE(find, nullptr);
    SetText(*find, 33242, L"sum");
    apptest::TickCheckBox(Item(*find, 33251), true);
    apptest::TickCheckBox(Item(*find, 33250), true);
    const std::vector<BVCommand*> expected = IconsHolding(*doc, L"sum");
    // Two calculations and an output icon.
    ASSERT_EQ(expected.size(), 3u);
    apptest::PressResourceButton(*find, 33247);
    CommandRefList* results = doc->GetCommandRefList(1);
    ASSERT_EQ(results->GetCount(), 3);
    std::vector<BVCommand*> found;
    // Results are references and must be resolved against the document before they can be compared
    // with icons.
    for (int i = 0; i < results->GetCount(); ++i) found.push_back(results->GetRef(i).Resolve(doc));
    // Both lists are sorted by address because the check is about which icons were found, not in
    // which order.
    std::sort(found.begin(), found.end());
    std::vector<BVCommand*> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(found, sortedExpected);

    // Find Next selects each match in turn, opening its macro's window, and wraps round.
    std::vector<BVCommand*> visited;
    // Three matches and four presses: the first three must reach each icon once, and the fourth
    // must come back to the first.
    for (int i = 0; i < 4; ++i) {
        apptest::PressResourceButton(*find, 33246);
        BVCommand* selected = nullptr;
        for (BVCommand* icon : expected)
            if (icon->IsSelected()) selected = icon;
        ASSERT_NE(selected, nullptr);
        visited.push_back(selected);
        BVFlowline* macro = doc->FindMacroOfCommand(selected);
        // The macro's window may become active some time after the selection, so the view is
        // waited for, not read once.
        EXPECT_TRUE(PumpUntil([&] {
            CBrevantoView* view = OptFrame().GetMacroViews().GetActiveFlowView();
            return view && view->GetMacro() == macro;
        }));
    }
    std::vector<BVCommand*> firstRound(visited.begin(), visited.begin() + 3);
    std::sort(firstRound.begin(), firstRound.end());
    EXPECT_EQ(firstRound, sortedExpected);
    EXPECT_EQ(visited[3], visited[0]);
    // Characters of regular expressions are plain text.
    SetText(*find, 33242, L"*");
    apptest::TickCheckBox(Item(*find, 33251), false);
    apptest::PressResourceButton(*find, 33247);
    // One result is expected per icon, even for an icon that holds the asterisk several times.
    EXPECT_EQ(results->GetCount(), static_cast<int>(IconsHolding(*doc, L"*").size()));
}

TEST_F(FindInProgram, ReplaceAllIsOneUndoStepOrNothing) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    SearchReplace* find = OpenFind(kReplaceCommand);
    ASSERT_NE(find, nullptr);
    // Replace All can be used as soon as the dialog is open, while item 33255 is still disabled.
    EXPECT_TRUE(Item(*find, 33249)->IsEnabled());
    EXPECT_FALSE(Item(*find, 33255)->IsEnabled());
    apptest::TickCheckBox(Item(*find, 33251), true);
    apptest::TickCheckBox(Item(*find, 33250), true);

    // One result is not valid (r1 + 1 cannot take a return value): no icon changes.
    const size_t steps = doc->GetUndoCount();
    const std::vector<BVCommand*> users = IconsHolding(*doc, L"r1");
    // Texts are compared, not just the undo count, so a replacement made in some icons before the
    // invalid one turned up would be noticed.
    std::vector<std::wstring> before;
    for (BVCommand* icon : users) before.push_back(IconTexts(icon));
    SetText(*find, 33242, L"r1");
    SetText(*find, 33243, L"r1 + 1");
    apptest::PressResourceButton(*find, 33249);
    for (size_t i = 0; i < users.size(); ++i) EXPECT_EQ(IconTexts(users[i]), before[i]);
    // One message for the whole refusal, however many icons would have changed.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"The replacement was not made."), std::wstring::npos);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetUndoCount(), steps);

    // Valid everywhere: icons of two macros change, and one Undo takes them all back.
    std::vector<std::wstring> original;
    // The texts are kept, not the icon pointers. After Undo the icons are looked up anew, so the
    // check holds whether Undo restores the same objects or puts others in their place; the order
    // is that of the tree both times.
    for (BVCommand* icon : IconsHolding(*doc, L"sum")) original.push_back(IconTexts(icon));
    ASSERT_EQ(original.size(), 3u);
    SetText(*find, 33242, L"sum");
    SetText(*find, 33243, L"total");
    apptest::PressResourceButton(*find, 33249);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(IconsHolding(*doc, L"sum").empty());
    // Three icons change, yet the count rises by one.
    EXPECT_EQ(doc->GetUndoCount(), steps + 1);
    ASSERT_TRUE(doc->CanEditUndo());
    doc->OnEditUndo();
    std::vector<std::wstring> restored;
    for (BVCommand* icon : IconsHolding(*doc, L"sum")) restored.push_back(IconTexts(icon));
    EXPECT_EQ(restored, original);
}

TEST_F(FindInProgram, ReplaceWithAnEmptyTextOnTheSelectedIcon) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    std::vector<BVCommand*> icons = IconsHolding(*doc, L".product + 1");
    ASSERT_EQ(icons.size(), 1u);
    doc->GoToCommand(nullptr, icons[0]);
    BVFlowline* macro = doc->FindMacroOfCommand(icons[0]);
    // Going to the icon may have selected it already; it is selected here only when it is not the
    // first selected one.
    if (macro->GetFirstSelected() != icons[0]) macro->SelectCommand(icons[0]);
    // The replace dialog is opened after the macro's view has become active, so that it starts
    // with the icon's macro in front.
    ASSERT_TRUE(PumpUntil([&] {
        CBrevantoView* view = OptFrame().GetMacroViews().GetActiveFlowView();
        return view && view->GetMacro() == macro;
    }));
    SearchReplace* find = OpenFind(kReplaceCommand);
    ASSERT_NE(find, nullptr);
    // The blank before the plus is part of the search text, so removing it from ".product + 1"
    // leaves ".product" without a blank at the end.
    SetText(*find, 33242, L" + 1");
    SetText(*find, 33243, L"");
    apptest::PressResourceButton(*find, 33248);
    icons = IconsHolding(*doc, L".Return = .product");
    ASSERT_EQ(icons.size(), 1u);
    // The shortened text is also contained in the longer one, so the check above would not show
    // the change by itself; this one does.
    EXPECT_EQ(IconsHolding(*doc, L".product + 1").size(), 0u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FindInProgram, KindStripLimitsTheSearchOnlyWhenOpen) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    SearchReplace* find = OpenFind(kFindCommand);
    ASSERT_NE(find, nullptr);
    SearchReplace_CmdList* strip = find->GetKindStrip();
    // Collapsed: every button shows disabled, yet no kind is excluded.
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(strip->IsButtonDisabled(i));
    SetText(*find, 33242, L"r1");
    apptest::TickCheckBox(Item(*find, 33251), true);
    apptest::PressResourceButton(*find, 33247);
    // The count with the strip collapsed is the measure for the filtered search further down.
    const int all = doc->GetCommandRefList(1)->GetCount();
    EXPECT_EQ(all, static_cast<int>(IconsHolding(*doc, L"r1").size()));
    // Open: a double click on the calculation button (kind 11) keeps only calculations.
    apptest::TickCheckBox(Item(*find, 33256), true);
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(strip->IsButtonDisabled(i));
    // Buttons count from 0 and kinds from 1, so button 10 stands for kind 11.
    strip->DoubleClick(10);
    apptest::PressResourceButton(*find, 33247);
    int calculations = 0;
    for (BVCommand* icon : IconsHolding(*doc, L"r1")) calculations += icon->GetKind() == 11;
    EXPECT_EQ(doc->GetCommandRefList(1)->GetCount(), calculations);
    // At least one icon with r1 must be of another kind; without it the filter would have nothing
    // to remove and the comparison above would prove little.
    EXPECT_LT(calculations, all);
}

// --- The web-links pane from a loopback catalogue -------------------------------------------

class CatalogueInProgram : public FindInProgram {
protected:
    void SetUp() override {
        FindInProgram::SetUp();
        const std::string base = server.Base();
        // The handler reads body when a request arrives, so a test changes the next answer by
        // assigning to body.
        server.SetHandler([this, base](const std::string& target, const std::string&, int socket) {
            // Comparing with rfind at position 0 tests how the target begins. Other targets are
            // not answered here.
            if (target.rfind("/quorvane/resources/catalogue.php?u=0&v=", 0) != 0) return false;
            apptest::LoopbackHttp::Answer(socket, 200, body);
            return true;
        });
        body = "<root><title name=\"Help\"><entry name=\"Manual\" link=\"" + base + "/manual\"/></title></root>";
        // Points the program at the loopback server; this has to be done before a test asks for
        // the catalogue.
        AppProfile::WriteString(L"Web", L"Server", server.WideBase());
    }
    void TearDown() override {
        // Pending requests are ended while the server still exists, and the address is then set to
        // a loopback port other than the server's.
        GetWebContent().ClearQueue();
        GetWebContent().Cancel();
        AppProfile::WriteString(L"Web", L"Server", L"http://127.0.0.1:1");
        FindInProgram::TearDown();
    }
    // Gives the top level of the tree alone: the catalogue's title "Help" appears, the entry
    // "Manual" below it does not.
    static std::vector<std::wstring> Titles(MacroTree_Pane& pane) {
        const MacroTreeViewCtrl& tree = *pane.GetTool().GetViewCtrl();
        return apptest::ChildTexts(tree, tree.GetFirstChild(nullptr));
    }
    apptest::LoopbackHttp server;
    std::string body;
};

TEST_F(CatalogueInProgram, WebLinksPaneIsFilledAndABadAnswerKeepsIt) {
    ASSERT_NE(OpenExample("Blink.qvf"), nullptr);
    ExplorerPanes& panes = OptFrame().GetExplorerPanes();
    OptFrame().GetExplorerPanes().ShowExplorerPane(2, true);
    MacroTree_Pane* pane = panes.GetPane(2);
    ASSERT_NE(pane, nullptr);
    // Read before the request is sent, so an answer that comes quickly still counts as new.
    const int arrivals = panes.GetArrivalCount();
    panes.RequestCatalogue();
    ASSERT_TRUE(PumpUntil([&] { return panes.GetArrivalCount() > arrivals; }, qvtest::kHangMs));
    EXPECT_EQ(panes.GetCatalogueStatus(), L"");
    // The arrival of the answer and the filling of the pane are separate steps, so each has its
    // own wait.
    ASSERT_TRUE(PumpUntil([&] { return Titles(*pane) == std::vector<std::wstring>{L"Help"}; }));
    const std::vector<std::string> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().find("&p=Quorvane_AVR&k=&d=&l=&r=&t="), std::string::npos);

    // Not XML: the old links stay.
    const XMLTag* tree = panes.GetCatalogue().GetTree();
    body = "Service unavailable";
    panes.RequestCatalogue();
    // The first answer raised the count by one, so it takes a second arrival to pass this. The bad
    // answer counts as an arrival too.
    ASSERT_TRUE(PumpUntil([&] { return panes.GetArrivalCount() > arrivals + 1; }, qvtest::kHangMs));
    EXPECT_EQ(panes.GetCatalogue().GetTree(), tree);
    // Outstanding work on the pane has to finish before the titles are read; otherwise a late
    // change could be missed.
    ASSERT_TRUE(PumpUntil([&] { return pane->GetPendingCount() == 0; }));
    EXPECT_EQ(Titles(*pane), std::vector<std::wstring>{L"Help"});
}

TEST_F(CatalogueInProgram, PortalOpensTheBrowserWithTheQuery) {
    std::vector<std::wstring> opened;
    // Takes the place of the browser and records the address.
    SetWebAddressOpener([&](const std::wstring& address) {
        opened.push_back(address);
        return true;
    });
    SendCommand(kWebPortalCommand);
    // Reset before the checks, because the opener refers to a local list and a failed ASSERT would
    // leave the test with it still in place.
    SetWebAddressOpener({});
    ASSERT_EQ(opened.size(), 1u);
    // The portal's query begins with u=1, where the catalogue request has u=0.
    EXPECT_EQ(opened[0].rfind(server.WideBase() + L"/quorvane/portal.php?u=1&v=", 0), 0u);
    EXPECT_NE(opened[0].find(L"&t=" + CBrevantoApp::Get()->GetLanguageCode()), std::wstring::npos);
    // An address the browser must not get as it stands.
    EXPECT_FALSE(OpenWebAddress(L"http://host/a b"));
    EXPECT_FALSE(OpenWebAddress(L"javascript:alert(1)"));
}

}  // namespace
