// The shell's windows as a new user meets them in the running program: find and replace made
// again after its close box, the options' colour pickers, application page and looks, the help
// book in the help viewer of the settings, the chip window's place beside the flowcharts, the
// C code viewer's size and icons, and the menus. Every wait is bounded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/aui/framemanager.h>
#include <wx/aui/tabart.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/prntbase.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/CBrevantoApp.h"
#include "app/ChipWindowPlace.h"
#include "app/DialogDriver.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ui/CCompMsgFrm.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/ChipWindows.h"
#include "app/ui/CodeViewerPainter.h"
#include "app/ui/DlgOptions.h"
#include "app/ui/DlgStartApp.h"
#include "app/ui/FrameBars.h"
#include "app/ui/FrameLook.h"
#include "app/ui/SearchReplace.h"
#include "app/ui/ShellCommands.h"
#include "document/CBrevantoDoc.h"
#include "document/ui/CDlgCViewer.h"
#include "document/ui/DebugWindows.h"
#include "editor/FlowPainter.h"
#include "editor/Render.h"
#include "editor/ui/BVCommandsToolBar.h"
#include "editor/ui/CBrevantoView.h"
#include "model/BVFlowline.h"
#include "model/BVTreeWalk.h"
#include "model/ui/CSyntaxOverlay.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "support/AppProfile.h"
#include "support/ApplicationOptions.h"

namespace shellwin {

using apptest::Choose;
using apptest::Frame;
using apptest::PumpOnce;
using apptest::PumpUntil;

// Controls are named by resource number, which WxIdOf turns into the toolkit's id. A number with
// no such control gives null, and ShownWhole accepts that, so a missing control fails as not
// shown.
wxWindow* ItemOf(wxWindow& dialog, int id) {
    return dialog.FindWindow(plat::ui::WxIdOf(static_cast<UINT>(id)));
}

// Tools > Options in the running program; act(dialog) every 20 ms until it returns true. A
// dialog still open after the time is cancelled and fails the test.
void WithOptionsDialog(const std::function<bool(DlgOptions&)>& act) {
    // The command runs the dialog modally, so nothing after Choose is reached until the dialog
    // ends. The timer therefore starts first, and its ticks arrive in the dialog's own event loop.
    wxTimer timer;
    wxStopWatch watch;
    bool done = false, timedOut = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<DlgOptions*>(window);
            // Other top-level windows are passed over, and so is an options dialog that is not
            // modal, because EndModal is valid only for a dialog that runs modally.
            if (!dialog || !dialog->IsModal()) continue;
            // Once act has returned true it is not called again, even if ticks still come before
            // the dialog has gone. An act that is not ready returns false and is tried at the next
            // tick.
            if (!done && dialog->IsShownOnScreen()) done = act(*dialog);
            // The time is checked after act has finished too, so a pressed button that fails to
            // close the dialog also ends here instead of holding up the whole run.
            if (watch.Time() > qvtest::kHangMs) {
                timedOut = true;
                dialog->EndModal(IDCANCEL);
            }
        }
    });
    timer.Start(20);
    Choose(32965);
    timer.Stop();
    EXPECT_FALSE(timedOut) << "the options dialog had to be ended by the watchdog";
}

// The rectangle of a child within the window's client area is wholly visible in it.
bool ShownWhole(wxWindow& window, wxWindow* child) {
    // Null counts as not shown, so callers can pass the result of a lookup without a check of
    // their own.
    if (!child || !child->IsShown()) return false;
    // Going through screen coordinates makes this work for a child nested at any depth, not just
    // for a direct child of the window.
    const wxRect inWindow(window.ScreenToClient(child->GetScreenPosition()), child->GetSize());
    // A child 80 wide at x 300 reaches x 379, so it fails in a client area 360 wide. The width
    // test refuses a control squeezed to almost nothing, which Contains alone would accept.
    return wxRect(window.GetClientSize()).Contains(inWindow) && child->GetSize().x > 20;
}

// A program that writes its arguments, one a line, into the file, as a help viewer of the
// settings (a user names a browser there).
std::filesystem::path WriteRecordingViewer(const std::filesystem::path& folder) {
    const std::filesystem::path script = folder / "record-viewer";
    // The stream is a temporary, so the script is written out and closed at the end of this
    // statement. The script appends, so starts pile up in "opened" until the test removes it; the
    // inner quotes keep a folder with spaces in one piece.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \""
                          << (folder / "opened").string() << "\"\n";
    // A file made by a stream cannot be executed, so starting it as the viewer would fail without
    // this step.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

// A file that cannot be opened gives an empty text and no error. Waits rely on this when they poll
// for a file that another process has yet to write.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tests share one running program, whose options and profile outlive each of them. The fixture
// keeps copies of both settings it lets tests change and puts them back afterwards, so that a test
// does not depend on the ones run before it.
class ShellWindowsTest : public apptest::ProgramProjectTest {
protected:
    void SetUp() override {
        ProgramProjectTest::SetUp();
        // This is a copy by value: the tests write to the live object through the reference that
        // GetOptions returns, and the copy must not follow.
        m_options = CBrevantoApp::Get()->GetOptions();
        m_viewer = AppProfile::GetString(L"Help", L"Viewer", L"");
    }
    void TearDown() override {
        DestroySearchReplace();
        AppProfile::WriteString(L"Help", L"Viewer", m_viewer);
        // Three places hold the options: SaveAll writes the copy to the profile, the assignment
        // below resets the live object, and SetAppLook makes the frame follow, as the assignment
        // alone does not redraw it. The base class cleans up last, in the reverse of SetUp.
        m_options.SaveAll();
        CBrevantoApp::Get()->GetOptions() = m_options;
        Frame().SetAppLook(static_cast<int>(m_options.GetAppSkin()));
        ProgramProjectTest::TearDown();
    }
    CBrevantoDoc* OpenShown(const std::string& example) {
        CBrevantoDoc* doc = OpenExampleCopy(example);
        // Null stands for both failures, a copy that did not open and a flowchart view that is not
        // shown. A test that asserts the result may therefore use view without a further check.
        if (!doc) return nullptr;
        view = ShownFlowView();
        // Anything reported while opening is dropped, so later checks of messages concern the
        // test's own actions only.
        messages.clear();
        return view ? doc : nullptr;
    }
    // The view clicked and focused, so that the frame's keys reach it.
    void FocusView() {
        Frame().Raise();
        const wxSize client = view->GetClientSize();
        // The click goes 10 pixels inside the right edge at half height. The wait below has a
        // condition that is never true, so it is a fixed 100 ms in which the pointer's move is
        // handled before the click.
        sim.MouseMove(view->ClientToScreen(wxPoint(client.x - 10, client.y / 2)));
        PumpUntil([] { return false; }, 100);
        sim.MouseClick();
        view->SetFocus();
        PumpUntil([&] { return wxWindow::FindFocus() == view; }, 2000);
    }

    // Null until OpenShown has succeeded. FocusView uses it without a check, so it must come after
    // OpenShown.
    CBrevantoView* view = nullptr;
    wxUIActionSimulator sim;

private:
    ApplicationOptions m_options;
    std::wstring m_viewer;
};

// --- Find and replace -------------------------------------------------------------------------

TEST_F(ShellWindowsTest, FindAndReplaceOpensWhole_AfterItsCloseBoxByEveryWay) {
    ASSERT_NE(OpenShown("Macros.qvf"), nullptr);
    // The window manager's close box: the toolkit's own close request of the window.
    using CloseWindow = void (*)(void*);
    // The function is looked up among the libraries already loaded, so the test needs no toolkit
    // header. It takes the native window that GetHandle returns, hence the plain pointer in the
    // signature.
    auto* closeBox = reinterpret_cast<CloseWindow>(dlsym(RTLD_DEFAULT, "gtk_window_close"));
    ASSERT_NE(closeBox, nullptr);
    const struct {
        const char* way;
        std::function<void()> open;
    } ways[] = {
        {"Ctrl+F", [&] { sim.Char('F', wxMOD_CONTROL); }},
        {"Ctrl+H", [&] { sim.Char('H', wxMOD_CONTROL); }},
        {"Edit > Find", [] { Choose(kFindCommand); }},
    };
    // In two rounds every way runs after a close, including the first one: Ctrl+F opens again
    // after the dialog from Edit > Find was closed. A single round would test Ctrl+F on a first
    // opening only.
    for (int round = 0; round < 2; ++round)
        for (const auto& way : ways) {
            SCOPED_TRACE(way.way);
            // The dialog of the previous pass had the focus, and simulated keys go to whatever has
            // it now.
            FocusView();
            way.open();
            SearchReplace* dialog = nullptr;
            ASSERT_TRUE(PumpUntil([&] {
                // The pointer is fetched again on each pass, because the dialog may come into
                // being only while events are pumped, and one kept from before a close could be
                // stale.
                dialog = GetSearchReplace();
                return dialog && dialog->IsShownOnScreen();
            })) << "no dialog came up";
            wxWindow* find = ItemOf(*dialog, 33242);
            ASSERT_TRUE(PumpUntil([&] { return find && find->IsShownOnScreen(); }));
            for (int id : {33242, 33246, 33247, 33244, 33251})
                EXPECT_TRUE(ShownWhole(*dialog, ItemOf(*dialog, id))) << "control " << id << " is not shown";
            // The dialog on the screen shows its labels and boxes, not an empty window.
            PumpUntil([] { return false; }, 200);
            // The pixels come from the screen and not from the controls' state: a window can
            // report itself and its children as shown while nothing has been painted.
            const wxImage shot = apptest::GrabScreen(wxRect(dialog->GetScreenPosition(), dialog->GetSize()));
            // A pixel counts as dark when red and green are both under 90. Blue is ignored, so
            // dark blue text counts as well.
            int dark = 0;
            for (int y = 0; y < shot.GetHeight(); ++y)
                for (int x = 0; x < shot.GetWidth(); ++x) dark += shot.GetRed(x, y) < 90 && shot.GetGreen(x, y) < 90;
            EXPECT_GT(dark, 200) << "the dialog shows nothing";
            if (std::string(way.way) == "Ctrl+H") {
                auto* replace = dynamic_cast<wxCheckBox*>(ItemOf(*dialog, 33244));
                ASSERT_NE(replace, nullptr);
                EXPECT_TRUE(replace->GetValue());
            }
            closeBox(dialog->GetHandle());
            // The close may either destroy the dialog or only hide it; both are accepted, and the
            // next way must cope with either.
            ASSERT_TRUE(PumpUntil([&] {
                SearchReplace* shown = GetSearchReplace();
                return !shown || !shown->IsShown();
            })) << "the close box did not close it";
        }
}

// --- Options ----------------------------------------------------------------------------------

TEST_F(ShellWindowsTest, ThePickersShowEachStoredColourInEveryEntryAndOKChangesNothing) {
    // A fresh profile's Macros example colours: neither is in the colour table.
    constexpr COLORREF kIcon = 0xAAFFFF, kBack = 0xFFD7BB;
    ApplicationOptions& options = CBrevantoApp::Get()->GetOptions();
    options.SetIconColor(static_cast<LONG>(kIcon));
    options.SetBackColor(static_cast<LONG>(kBack));
    // The value -1 is no colour of its own: the picker is expected to show it as 0xFFFFFF, yet OK
    // must store -1 again and not the white on show.
    options.SetSelectedColor(-1);
    options.SaveAll();
    // The table is copied before the dialog opens, since opening it may add entries to the
    // program's own table.
    std::vector<COLORREF> table = CBrevantoApp::Get()->GetColourTable();
    // Both colours become first swatches: the background's (added last) before the icon's.
    std::vector<COLORREF> expected = table;
    // Each missing colour goes to the front. A table T becomes icon, T and then background, icon,
    // T, so entry 0 is 0xFFD7BB and entry 1 is 0xAAFFFF. A colour already in the table keeps its
    // place and is not doubled.
    for (COLORREF c : {kIcon, kBack})
        if (std::find(expected.begin(), expected.end(), c) == expected.end()) expected.insert(expected.begin(), c);
    WithOptionsDialog([&](DlgOptions& d) {
        DlgOptions_Flowchart* page = d.FlowchartPage();
        const struct {
            const char* name;
            CComboColorPicker* picker;
            COLORREF selected;
        } pickers[] = {
            {"icon", page->icon, kIcon}, {"background", page->back, kBack}, {"own", page->selected, 0xFFFFFF}};
        for (const auto& p : pickers) {
            SCOPED_TRACE(p.name);
            if (!p.picker) {
                // A fatal assertion returns void and cannot be used in a function that returns
                // bool. Recording the failure and going on also lets the dialog reach its OK
                // button.
                ADD_FAILURE() << "no picker";
                continue;
            }
            EXPECT_EQ(p.picker->GetSelectedColour(), p.selected);
            EXPECT_EQ(p.picker->GetCount(), expected.size());
            // With a wrong count the loop below would ask the picker for entries it does not have.
            if (p.picker->GetCount() != expected.size()) continue;
            // The entries carry their colour as a number in the client data pointer, so the whole
            // order of the list is compared, not just the chosen entry.
            for (unsigned i = 0; i < expected.size(); ++i)
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.picker->GetClientData(i)), expected[i]) << "entry " << i;
        }
        apptest::PressResourceButton(d, 1);
        return true;
    });
    // The expectations are put to a newly made object and not to the live options, which would
    // agree even if OK had saved nothing.
    const ApplicationOptions stored;
    EXPECT_EQ(static_cast<COLORREF>(stored.GetIconColor()), kIcon);
    EXPECT_EQ(static_cast<COLORREF>(stored.GetBackColor()), kBack);
    EXPECT_EQ(stored.GetSelectedColor(), -1);
    // A second opening finds both in the table and adds nothing.
    const size_t after = CBrevantoApp::Get()->GetColourTable().size();
    WithOptionsDialog([&](DlgOptions& d) {
        EXPECT_EQ(d.FlowchartPage()->icon->GetSelectedColour(), kIcon);
        EXPECT_EQ(d.FlowchartPage()->back->GetSelectedColour(), kBack);
        // This time the dialog is cancelled, so the table's size must stay the same through
        // opening alone.
        apptest::PressResourceButton(d, 2);
        return true;
    });
    EXPECT_EQ(CBrevantoApp::Get()->GetColourTable().size(), after);
}

TEST_F(ShellWindowsTest, TheApplicationPageShowsTheProxyFieldsAtItsOpeningSize) {
    WithOptionsDialog([&](DlgOptions& d) {
        d.GetTabs()->SetSelection(2);
        wxWindow* page = d.GetTabs()->GetPage(2);
        // If the page has not appeared within this wait, false hands control back to the timer,
        // which calls again until the watchdog's time is up.
        if (!PumpUntil([&] { return page->IsShownOnScreen(); })) return false;
        for (int id : {33627, 33628, 33629, 33630, 33636, 33626}) {
            // Both checks are needed: a page larger than the dialog could hold a control whole and
            // still have it cut off at the dialog's edge.
            EXPECT_TRUE(ShownWhole(*page, d.Control(2, id))) << "control " << id << " is outside the page";
            EXPECT_TRUE(ShownWhole(d, d.Control(2, id))) << "control " << id << " is outside the dialog";
        }
        apptest::PressResourceButton(d, 2);
        return true;
    });
}

// The picture draw(dc) makes on a white bitmap of the size, as RGB bytes.
std::vector<unsigned char> Drawn(wxSize size, const std::function<void(wxDC&)>& draw) {
    wxBitmap bitmap(size, 24);
    {
        // The inner block ends the drawing context before the bitmap is converted. While a memory
        // context still holds the bitmap, its contents may not be complete.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        draw(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    // The image has three bytes a pixel and no padding between rows, so 220 by 40 gives 26400
    // bytes, and callers can work out the place of a pixel from the width alone.
    return std::vector<unsigned char>(image.GetData(), image.GetData() + size.x * size.y * 3);
}

// The frame's dock art draws captions and grippers as the default art of the same colours does:
// grippers to the pixel, a caption's gradient to a step of rounding. The default's lines only
// half cover the caption's first row or column, which the fill covers: the edge is left out.
void ExpectDrawnAsDefaultArt(wxAuiDockArt& art, wxWindow& window) {
    wxAuiDefaultDockArt plain;
    // The default art borrows the gradient type and the five colours from the art under test. What
    // remains different is the drawing code itself, and that is what gets compared.
    plain.SetMetric(wxAUI_DOCKART_GRADIENT_TYPE, art.GetMetric(wxAUI_DOCKART_GRADIENT_TYPE));
    for (int id : {wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR,
                   wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR,
                   wxAUI_DOCKART_BACKGROUND_COLOUR})
        plain.SetColour(id, art.GetColour(id));
    const wxSize size(220, 40);
    const wxRect caption(2, 4, 210, 22), side(4, 2, 10, 36), top(2, 4, 200, 10);
    for (bool active : {false, true}) {
        wxAuiPaneInfo pane = wxAuiPaneInfo().Caption("Explorer of the macros and their icons").CloseButton();
        pane.SetFlag(wxAuiPaneInfo::optionActive, active);
        auto captionOf = [&](wxAuiDockArt& a) {
            return Drawn(size, [&](wxDC& dc) { a.DrawCaption(dc, &window, pane.caption, caption, pane); });
        };
        const std::vector<unsigned char> mine = captionOf(art), theirs = captionOf(plain);
        int worst = 0;
        // GetBottom and GetRight name the last row and column inside the rectangle. The caption
        // covers rows 4 to 25 and columns 2 to 211, so rows 5 to 24 and columns 3 to 210 are
        // compared.
        for (int y = caption.y + 1; y < caption.GetBottom(); ++y)
            for (int x = caption.x + 1; x < caption.GetRight(); ++x)
                for (int c = 0; c < 3; ++c) {
                    // Red of the pixel at x 3, y 5 is at (5 * 220 + 3) * 3 = 3309. The bytes widen
                    // to int in the subtraction below, so a negative difference is kept until abs.
                    const size_t i = (static_cast<size_t>(y) * size.x + x) * 3 + c;
                    worst = std::max(worst, std::abs(mine[i] - theirs[i]));
                }
        EXPECT_LE(worst, 1) << (active ? "active" : "inactive") << " caption";
    }
    for (bool gripperTop : {false, true}) {
        wxAuiPaneInfo pane = wxAuiPaneInfo().ToolbarPane().Gripper().GripperTop(gripperTop);
        const wxRect& place = gripperTop ? top : side;
        auto gripperOf = [&](wxAuiDockArt& a) {
            return Drawn(size, [&](wxDC& dc) { a.DrawGripper(dc, &window, place, pane); });
        };
        // The whole bitmaps are compared, so a stray pixel outside the gripper's rectangle fails
        // as well.
        EXPECT_EQ(gripperOf(art), gripperOf(plain)) << (gripperTop ? "gripper at the top" : "gripper at the side");
    }
}

TEST_F(ShellWindowsTest, TheLookAndTheTabsOfTheApplicationPageReachTheFrame) {
    ASSERT_NE(OpenShown("Blink.qvf"), nullptr);
    wxAuiManager* aui = wxAuiManager::GetManager(&Frame());
    ASSERT_NE(aui, nullptr);
    wxAuiNotebook* tabs = Frame().GetNotebook();
    ASSERT_NE(tabs, nullptr);
    // Each case expects a different gradient, so a look left over from the case before cannot pass
    // for the new one.
    const struct {
        int look;
        bool tabStyle, colours;
        int gradient;
    } cases[] = {
        {3, false, true, wxAUI_GRADIENT_VERTICAL},
        {1, true, false, wxAUI_GRADIENT_NONE},
        {4, true, true, wxAUI_GRADIENT_HORIZONTAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        WithOptionsDialog([&](DlgOptions& d) {
            apptest::TickCheckBox(d.Control(-1, 1202), true);
            // The same number serves as the entry's index in the list and as the stored look,
            // which the check of GetAppSkin below relies on.
            apptest::ChooseListEntry(d.Control(2, 1478), c.look);
            apptest::TickCheckBox(d.Control(2, 1480), c.tabStyle);
            apptest::TickCheckBox(d.Control(2, 1481), c.colours);
            apptest::PressResourceButton(d, 1);
            return true;
        });
        // The art is asked for anew at each use, because a change of look may replace it and a
        // pointer kept from the last case would dangle.
        EXPECT_EQ(aui->GetArtProvider()->GetMetric(wxAUI_DOCKART_GRADIENT_TYPE), c.gradient);
        ExpectDrawnAsDefaultArt(*aui->GetArtProvider(), Frame());
        // The simple tab art stands for an unticked box, which is stored as 3; a ticked box is
        // stored as 4 and must not have that art.
        EXPECT_EQ(dynamic_cast<wxAuiSimpleTabArt*>(tabs->GetArtProvider()) != nullptr, !c.tabStyle);
        EXPECT_EQ(TabsHaveOwnColours(*tabs), c.colours);
        const ApplicationOptions stored;
        EXPECT_EQ(stored.GetAppSkin(), c.look);
        EXPECT_EQ(stored.GetTabStyle(), c.tabStyle ? 4 : 3);
    }
}

// --- Help -------------------------------------------------------------------------------------

TEST_F(ShellWindowsTest, HelpOpensTheBookAtItsContentsOrAWindowsSectionInTheViewerOfTheSettings) {
    ASSERT_NE(OpenShown("Blink.qvf"), nullptr);
    const std::filesystem::path script = WriteRecordingViewer(dir.path());
    AppProfile::WriteString(L"Help", L"Viewer", plat::FromUtf8(script.string()));
    // The program folder ends with its separator, as "help/" is joined on directly. The path must
    // be spelled just as the program spells it, since the address is compared as text.
    const std::string book = plat::ToUtf8(apptest::ProgramFolder()) + "help/QuorEN.html";
    ASSERT_TRUE(std::filesystem::is_regular_file(book)) << "the program folder has no help book";
    const std::string bookText = ReadAll(book);
    const std::filesystem::path opened = dir.path() / "opened";
    auto asked = [&](const std::string& section) {
        // The shell creates the file before the first argument is written to it. Waiting for a
        // line end and not for the file keeps a half-done start from being read.
        const bool came = PumpUntil([&] { return ReadAll(opened).find('\n') != std::string::npos; }, qvtest::kHangMs);
        const std::string line = ReadAll(opened);
        // The viewer appends, so without the removal the next request would read this address
        // again.
        std::filesystem::remove(opened);
        EXPECT_TRUE(came) << "the viewer was not started";
        // Comparing all of the text also shows that the viewer got a single argument, since a
        // second one would add a line. The check below then makes sure that the section exists in
        // the book.
        EXPECT_EQ(line, "file://" + book + "#" + section + "\n");
        EXPECT_NE(bookText.find("id=\"" + section + "\""), std::string::npos) << section;
    };
    // Help > Contents, Index and Search.
    for (UINT command : {57670u, 57667u, 57669u}) {
        SCOPED_TRACE(command);
        Choose(command);
        asked("contents");
    }
    // The Options dialog's Help button: its own section.
    WithOptionsDialog([&](DlgOptions& d) {
        apptest::PressResourceButton(d, 1136);
        // The viewer is a process of its own, so the dialog can close at once; the wait for its
        // output follows after the dialog.
        apptest::PressResourceButton(d, 2);
        return true;
    });
    asked("context-" + std::to_string(DlgOptions::kHelpContext));
    // This also prepares the end of the test, where the count of messages must be exactly one.
    EXPECT_TRUE(messages.empty()) << Messages();

    // The start dialog's Help button, then F1 pressed in it: the dialog's own section.
    for (const bool key : {false, true}) {
        SCOPED_TRACE(key ? "F1" : "Help");
        DlgStartApp start(&Frame());
        wxUIActionSimulator sim;
        bool sent = false;
        apptest::ModalDriver driver(
            [&](wxDialog& d) {
                // The driver's function goes through three states over its calls: it asks for help
                // once, waits until the viewer has left its file, then cancels the dialog. False
                // means call again, and any other dialog is left alone.
                if (&d != &start) return false;
                if (!sent) {
                    sent = true;
                    if (key) {
                        // The key is sent to a control within the dialog, as when a user is
                        // working there, so F1 has to be handled from a child's focus too.
                        start.GetDlgItem(1002)->SetFocus();
                        sim.Char(WXK_F1);
                    } else {
                        apptest::PressResourceButton(d, 1136);
                    }
                    return false;
                }
                if (!std::filesystem::exists(opened)) return false;
                apptest::PressResourceButton(d, 2);
                return true;
            },
            qvtest::kHangMs);
        start.DoModal();
        driver.Stop();
        EXPECT_FALSE(driver.timedOut);
        const std::string line = ReadAll(opened);
        std::filesystem::remove(opened);
        EXPECT_EQ(line, "file://" + book + "#context-" + std::to_string(DlgStartApp::kHelpContext) + "\n");
    }

    // A viewer that cannot be started is named in a message.
    AppProfile::WriteString(L"Help", L"Viewer", plat::FromUtf8((dir.path() / "no-such-viewer").string()));
    Choose(57670);
    ASSERT_EQ(messages.size(), 1u) << Messages();
    EXPECT_NE(messages[0].find(L"could not be started"), std::wstring::npos) << Messages();
    EXPECT_NE(messages[0].find(L"no-such-viewer"), std::wstring::npos) << Messages();
}

// --- The chip window and the docks -------------------------------------------------------------

TEST_F(ShellWindowsTest, TheChipWindowComesUpBesideTheBarsAndPanesWithItsTitleWhole) {
    // A remembered place would be used instead of the one worked out for a first opening. Both
    // this and the workspace reset must come before the project is opened, which brings up the
    // chip window.
    AppProfile::DeleteEntry(L"WindowPlacement", ChipViewRole::kPlacementName);
    // The first start's layout: no workspace stored, the explorer and the panel shown.
    CBrevantoApp::Get()->ResetWorkspace();
    ASSERT_NE(OpenShown("Blink.qvf"), nullptr);
    PICView* chip = Frame().GetChipView().GetView();
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return chip->IsShownOnScreen(); }));
    // Past the opening's layout of the panes.
    PumpUntil([] { return false; }, 300);
    apptest::ExpectChipWindowBesideTheBarsAndPanes(Frame(), *chip);
    const wxRect window(chip->GetScreenPosition(), chip->GetSize());
    const wxRect flowcharts = ChipViewRole::FlowchartArea(Frame());
    EXPECT_TRUE(flowcharts.Contains(window)) << "the chip window " << apptest::RectText(window)
                                             << " lies outside the flowchart windows " << apptest::RectText(flowcharts);
    wxAuiManager* aui = wxAuiManager::GetManager(&Frame());
    ASSERT_NE(aui, nullptr);

    // The left dock is as wide as the icon toolbar it holds.
    wxAuiPaneInfo& icons = aui->GetPane(FrameBars::kIconToolBarPane);
    // An unknown name yields an invalid pane and not an error, so the pane is checked before its
    // window is used.
    ASSERT_TRUE(icons.IsOk() && icons.window);
    const wxRect toolbar(icons.window->GetScreenPosition(), icons.window->GetSize());
    // The search for the dock's right side starts at the flowcharts and moves left to the nearest
    // pane. With the toolbar ending at 39, the flowcharts at 300 and the explorer at 44, next
    // becomes 44 and the gap is 5.
    int next = flowcharts.x;
    for (size_t i = 0; i < aui->GetAllPanes().GetCount(); ++i) {
        const wxAuiPaneInfo& pane = aui->GetAllPanes().Item(i);
        // Hidden and floating panes take no room in a dock, and the toolbar must not be measured
        // against itself.
        if (!pane.IsShown() || !pane.window || pane.IsFloating() || pane.window == icons.window) continue;
        const wxRect other(pane.window->GetScreenPosition(), pane.window->GetSize());
        // Only a pane that begins to the right of the toolbar and shares some of its rows can
        // bound the dock; one wholly above or below says nothing about its width.
        if (other.x >= toolbar.GetRight() && other.y < toolbar.GetBottom() && other.GetBottom() > toolbar.y)
            next = std::min(next, other.x);
    }
    EXPECT_LE(next - toolbar.GetRight(), 16)
        << "the icon toolbar of " << toolbar.width << " px lies in a dock " << next - toolbar.x << " px wide";
    // Its buttons fill it: a column as high as the buttons, no wider than one.
    auto* iconBar = dynamic_cast<BVCommandsToolBar*>(icons.window);
    ASSERT_NE(iconBar, nullptr);
    EXPECT_LE(toolbar.width, BVCommandsToolBar::kButtonSize + 12) << "the left dock is wider than its buttons";
    // The buttons end with this one, so if it lies inside the client area the column is not cut
    // off at the bottom.
    const wxRect last = iconBar->GetButtonRect(BVCommandsToolBar::kButtonCount - 1);
    EXPECT_TRUE(wxRect(iconBar->GetClientSize()).Contains(last)) << "the last button lies outside the bar";
}

// --- The C code viewer ------------------------------------------------------------------------

TEST_F(ShellWindowsTest, TheCodeViewerOpensLargeWithEachIconBesideItsLinesAsTheTextScrolls) {
    CBrevantoDoc* doc = OpenShown("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    Choose(32971);  // Build > View C File
    // The viewer is made on demand, so it is asked for only after the command has run.
    CDlgCViewer* viewer = Frame().GetDebugWindows().GetCodeViewerIfMade();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return viewer->IsShownOnScreen(); }));
    CSyntaxOverlay* editor = viewer->GetEditor();
    ASSERT_NE(editor, nullptr);
    // Sizes are measured in the editor's own font, so the limits hold on any display: with a W of
    // 8 pixels, 100 columns ask for a width of 800.
    const int column = editor->TextWidth(0, "W"), line = editor->TextHeight(0);
    EXPECT_GE(editor->GetClientSize().x, 100 * column) << "the code is cut at " << editor->GetClientSize().x;
    EXPECT_GE(editor->GetClientSize().y, 30 * line);
    // Long lines scroll sideways as far as they reach.
    EXPECT_TRUE(editor->GetUseHorizontalScrollBar());
    EXPECT_TRUE(editor->GetScrollWidthTracking());

    auto* painter = dynamic_cast<CodeViewerPainter*>(&editor->GetPainter());
    ASSERT_NE(painter, nullptr);
    const std::vector<SourceSpanRecord>& records = painter->GetFlowPainter().GetSourceSpans();
    ASSERT_GT(records.size(), 5u);
    const std::vector<CodeSpan>& spans = editor->GetCode().GetSpans();
    int paints = 0;
    auto countPaint = [&](wxPaintEvent& e) {
        ++paints;
        // Skip passes the event on to the editor; without it the counting would stop the text from
        // being painted.
        e.Skip();
    };
    editor->Bind(wxEVT_PAINT, countPaint);
    for (int scrolled : {0, 40}) {
        SCOPED_TRACE(scrolled);
        editor->ScrollToLine(scrolled);
        // The picture is placed as the text is painted.
        const int before = paints;
        editor->Refresh();
        EXPECT_TRUE(PumpUntil([&] { return paints > before; }));
        PumpOnce();
        // The first line is read back because the editor stops scrolling at the end of its text
        // and may not reach the line asked for.
        const int first = editor->GetFirstVisibleLine();
        Render* skin = painter->GetFlowPainter().GetSkin(kFlowViewSource);
        ASSERT_NE(skin, nullptr);
        int lastLine = 0, checked = 0;
        for (const SourceSpanRecord& record : records) {
            // A drawn icon and its code are matched by macro, icon and part together, as one icon
            // can own several parts. Lines count from 1, so a span at 0 has no place in the text.
            const auto span = std::find_if(spans.begin(), spans.end(), [&](const CodeSpan& s) {
                return s.command.macroId == record.command.macroId && s.command.iconId == record.command.iconId &&
                       s.part == record.part && s.startLine > 0;
            });
            // Icons without code are passed over; the count of checked ones below keeps the test
            // from passing with nothing compared.
            if (span == spans.end()) continue;
            POINT top = record.origin;
            skin->TransformPoint(POINT{0, 0}, top);
            EXPECT_NEAR(top.y, (span->startLine - 1 - first) * line, line / 2 + 1)
                << "the icon of line " << span->startLine << " is drawn elsewhere";
            lastLine = std::max(lastLine, span->startLine);
            ++checked;
        }
        EXPECT_GT(checked, 5);
        // The macros' code, well below the program's head, has its icons too.
        EXPECT_GT(lastLine, 60);
    }
    // The handler refers to local variables of this test, so it must be gone before they are,
    // while the viewer may live on.
    editor->Unbind(wxEVT_PAINT, countPaint);
}

TEST_F(ShellWindowsTest, CompilerMessagesScrollSidewaysToTheEndOfALongLine) {
    CCompMsgFrm* messagesWindow = Frame().GetBuildWindows().GetCompilerMessages();
    ASSERT_NE(messagesWindow, nullptr);
    messagesWindow->Show();
    CListBoxCutCopy* list = messagesWindow->GetList();
    ASSERT_NE(list, nullptr);
    // Earlier output is removed so that the widths below come from the lines added here.
    list->DeleteAllLines();
    // As a tool's output reaches the window: whole lines, a long one among them.
    messagesWindow->AddText(L"first line\n" + std::wstring(600, L'x') + L"END\nshort\n", false, false);
    ASSERT_TRUE(PumpUntil([&] { return list->IsShownOnScreen(); }));
    // The column has to grow with the longest line, here 603 characters, or its END could never be
    // scrolled into view.
    EXPECT_GT(list->GetColumnWidth(), list->GetClientSize().x);
    EXPECT_GT(list->GetVirtualSize().x, list->GetClientSize().x);
    EXPECT_TRUE(list->HasScrollbar(wxHORIZONTAL));
    messagesWindow->Hide();
}

TEST_F(ShellWindowsTest, ThePrintPreviewPutsThePanelsPropertiesBackAsTheyWere) {
    ASSERT_NE(OpenShown("Blink.qvf"), nullptr);
    // Both states are tried, because code that simply always showed or always hid the properties
    // afterwards would pass one of them.
    for (bool propertiesShown : {false, true}) {
        SCOPED_TRACE(propertiesShown);
        Frame().GetPanel().ShowPanel(true);
        Frame().GetPanel().ShowPanelProperties(propertiesShown);
        PumpOnce();
        ASSERT_TRUE(Frame().GetPanel().IsPanelVisible());
        ASSERT_EQ(Frame().GetFlowViewHost().panel.IsPanelPropertiesVisible(), propertiesShown);
        view->PrintPreview();
        wxPreviewFrame* preview = nullptr;
        // The view does not hand out its preview window, so it is looked for among the top-level
        // windows. This works only while no earlier preview is left, which the wait after Close
        // sees to.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* f = dynamic_cast<wxPreviewFrame*>(w)) preview = f;
        ASSERT_NE(preview, nullptr) << "no preview window";
        PumpUntil([&] { return preview->IsShownOnScreen(); });
        EXPECT_FALSE(Frame().GetFlowViewHost().panel.IsPanelPropertiesVisible()) << "put away for the preview";
        // A forced close cannot be refused. The frame is destroyed later, from the event loop, so
        // the view is asked until it has left the preview.
        preview->Close(true);
        ASSERT_TRUE(PumpUntil([&] { return !view->IsPrintPreview(); }));
        PumpOnce();
        EXPECT_TRUE(Frame().GetPanel().IsPanelVisible());
        EXPECT_EQ(Frame().GetFlowViewHost().panel.IsPanelPropertiesVisible(), propertiesShown);
    }
}

// --- Menus and commands -----------------------------------------------------------------------

TEST_F(ShellWindowsTest, AProjectsMenusHaveAboutAndWebLinksOnceAndARunLocksCustomCode) {
    CBrevantoDoc* doc = OpenShown("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    wxMenuBar* bar = Frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const int viewMenu = bar->FindMenu("View");
    ASSERT_NE(viewMenu, wxNOT_FOUND);
    int webLinks = 0;
    // Each comparison adds 0 or 1, so an entry put in twice gives 2 and fails, where a plain
    // search would find the first and be content.
    for (wxMenuItem* item : bar->GetMenu(static_cast<size_t>(viewMenu))->GetMenuItems())
        webLinks += item->GetId() == plat::ui::WxIdOf(kWebLinksCommand);
    EXPECT_EQ(webLinks, 1);
    wxMenuItem* about = bar->FindItem(plat::ui::WxIdOf(57664));
    ASSERT_NE(about, nullptr) << "no Help > About with a project open";
    wxUpdateUIEvent aboutState(about->GetId());
    // The event is the question the toolkit asks before it shows a menu; sending it directly gets
    // the answer without opening one.
    Frame().ProcessWindowEvent(aboutState);
    EXPECT_TRUE(aboutState.GetEnabled());

    // Customise C Code on the selected icon: enabled when editing, not during a run.
    BVFlowline* main = doc->GetFirstMacro();
    BVCommand* icon = GetNextCommand(main->GetFirstCommand(), nullptr, kWalkAll);
    ASSERT_NE(icon, nullptr);
    main->SelectCommand(icon);
    auto customState = [&] {
        // A new event is made for each question, since an event keeps the answer that a handler
        // has put into it.
        wxUpdateUIEvent state(plat::ui::WxIdOf(33261));
        state.SetEventObject(view);
        view->ProcessWindowEvent(state);
        return state.GetEnabled();
    };
    EXPECT_TRUE(customState());
    Choose(apptest::kCmdStepInto);
    // The run may start only after the command has returned, so the state is awaited before the
    // menu is asked again.
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning(); }));
    EXPECT_FALSE(customState()) << "Customise C Code is offered during a run";
    // The run is ended before the fixture closes the project, and the wait gives it time to
    // finish.
    Choose(apptest::kCmdStop);
    PumpUntil([&] { return !doc->IsSimulationRunning(); });
}

}  // namespace shellwin
