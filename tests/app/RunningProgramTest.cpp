// The running program's main frame with the shipped example projects (real documents), as a
// user meets it: the flowchart view's right-click pop-up and its following of a run, opening
// files, the build's views. Pop-ups and boxes are answered by bounded timers and hooks.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/menuitem.h>
#include <wx/prntbase.h>
#include <wx/propgrid/manager.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/AppTestSupport.h"
#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "components/host/ui/CPanelPropertyGrid.h"
#include "components/host/ui/CPropertiesPane.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/FlowPainter.h"
#include "editor/ui/CBrevantoView.h"
#include "model/BVCCodeCmd.h"
#include "model/BVCommand.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/BVTreeWalk.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "support/MessageBox.h"
#include "support/TestLog.h"
#include "support/ui/DesktopAlert.h"

namespace {

using apptest::Choose;
using apptest::Frame;
using apptest::Template;

using apptest::PumpUntil;

// The icon of the macro that shows the simulation highlight (null when none does).
BVCommand* Highlighted(BVFlowline* macro) {
    for (BVCommand* icon = macro->GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll))
        if (icon->GetFlag(kFlagHighlighted, 0) || icon->GetFlag(kFlagHighlighted, 1)) return icon;
    return nullptr;
}

class RunningProgramTest : public apptest::ProgramProjectTest {
protected:
    int Answer(const std::wstring&, UINT) override { return IDNO; }

    // The example copied into the test's folder and opened; its flowchart view on screen.
    CBrevantoDoc* OpenExample(const std::string& name) {
        CBrevantoDoc* doc = OpenExampleCopy(name);
        if (!doc) return nullptr;
        view = ShownFlowView();
        if (!view) return nullptr;
        // The pointer in the view and a click on its empty right edge: the view has the input.
        const wxSize client = view->GetClientSize();
        sim.MouseMove(view->ClientToScreen(wxPoint(client.x - 10, client.y / 2)));
        PumpUntil([] { return false; }, 200);
        sim.MouseClick();
        view->SetFocus();
        PumpUntil([&] { return wxWindow::FindFocus() == view; }, 2000);
        PumpUntil([] { return false; }, 300);
        return doc;
    }
    // A point on the icon's own picture, near its top (a loop's rectangle holds its body).
    wxPoint ScreenCentre(BVCommand* icon) const {
        const RECT r = view->GetPainter()->GetIconRect(icon);
        POINT p{(r.left + r.right) / 2, r.top + (r.bottom > r.top ? 12 : -12)};
        view->LogicalToDevice(&p, 1);
        return view->ClientToScreen(wxPoint(p.x, p.y));
    }

    // Right-clicks the icon; once the real pop-up is open, types the keys into it. A pop-up
    // still open after the time is closed with Escape and the test fails.
    void ChooseFromPopup(BVCommand* icon, const std::vector<int>& keys) {
        bool opened = false, closed = false, timedOut = false;
        wxStopWatch watch;
        size_t typed = 0;
        int openTicks = 0;
        auto onOpen = [&](wxMenuEvent& e) {
            if (e.GetMenu() && !e.GetMenu()->GetParent()) opened = true;
            e.Skip();
        };
        auto onClose = [&](wxMenuEvent& e) {
            if (opened) closed = true;
            e.Skip();
        };
        int contextEvents = 0;
        auto onContext = [&](wxContextMenuEvent& e) {
            ++contextEvents;
            e.Skip();
        };
        view->Bind(wxEVT_CONTEXT_MENU, onContext);
        view->Bind(wxEVT_MENU_OPEN, onOpen);
        view->Bind(wxEVT_MENU_CLOSE, onClose);
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // The keys once the pop-up has had the keyboard for a moment.
            if (opened && !closed && ++openTicks > 3 && typed < keys.size()) sim.Char(keys[typed++]);
            if (!closed && watch.Time() > 6000) {
                timedOut = true;
                sim.Char(WXK_ESCAPE);
            }
        });
        timer.Start(100);
        sim.MouseMove(ScreenCentre(icon));
        PumpUntil([] { return false; }, 50);
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(PumpUntil([&] { return closed; }, qvtest::kHangMs)) << "the pop-up did not open or close";
        timer.Stop();
        view->Unbind(wxEVT_CONTEXT_MENU, onContext);
        EXPECT_EQ(contextEvents, 1);
        view->Unbind(wxEVT_MENU_OPEN, onOpen);
        view->Unbind(wxEVT_MENU_CLOSE, onClose);
        EXPECT_FALSE(timedOut) << "the pop-up had to be closed by the watchdog";
        PumpUntil([] { return false; }, 50);
    }

    // The icon's rectangle on the screen.
    wxRect ScreenRect(BVCommand* icon) const {
        const RECT r = view->GetPainter()->GetIconRect(icon);
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        view->LogicalToDevice(corners, 2);
        const wxPoint topLeft = view->ClientToScreen(wxPoint(corners[0].x, corners[0].y));
        return wxRect(topLeft, wxSize(corners[1].x - corners[0].x, corners[1].y - corners[0].y));
    }

    static constexpr UINT kCmdRun = 32783, kCmdStop = 32785, kCmdStepInto = 32787;
    wxUIActionSimulator sim;
    CBrevantoView* view = nullptr;
};

TEST_F(RunningProgramTest, TheRightClickPopupRunsItsCommandsOnTheIconUnderTheMouse) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    std::vector<BVCommand*> icons = main->GetCommands();
    ASSERT_GE(icons.size(), 3u);
    BVCommand* loop = nullptr;
    BVCommand* code = nullptr;
    for (BVCommand* icon : icons) {
        if (dynamic_cast<BVLoopCmd*>(icon)) loop = icon;
        if (dynamic_cast<BVCCodeCmd*>(icon)) code = icon;
    }
    ASSERT_TRUE(loop && code);

    // Toggle Breakpoint by its mnemonic, on the icon clicked.
    ChooseFromPopup(loop, {'b'});
    EXPECT_TRUE(loop->HasBreakpoint(0, nullptr));
    EXPECT_FALSE(code->HasBreakpoint(0, nullptr));

    // Delete removes the clicked icon only.
    ChooseFromPopup(code, {'d'});
    const std::vector<BVCommand*> after = main->GetCommands();
    ASSERT_EQ(after.size(), icons.size() - 1);
    EXPECT_EQ(std::find(after.begin(), after.end(), code), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), loop), after.end());
    EXPECT_TRUE(doc->IsModified());

    // Escape closes it and nothing changes.
    ChooseFromPopup(loop, {WXK_ESCAPE});
    EXPECT_EQ(main->GetCommands().size(), after.size());
    EXPECT_TRUE(loop->HasBreakpoint(0, nullptr));
}

TEST_F(RunningProgramTest, AFileThatIsNoProjectLeavesTheOpenProjectOpenAndSaysWhy) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    std::ofstream(dir / "notes.qvf") << "some notes, not a project";
    struct Case {
        std::filesystem::path file;
        const wchar_t* reason;
    } cases[] = {{dir / "notes.qvf", L"not a project file"}, {dir / "missing.qvf", L"does not exist"}};
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_EQ(Template().OpenDocumentFile(plat::FromUtf8(c.file.string())), nullptr) << c.file;
        ASSERT_EQ(messages.size(), 1u) << c.file;
        EXPECT_NE(messages[0].find(L"could not be opened"), std::wstring::npos) << plat::ToUtf8(messages[0]);
        EXPECT_NE(messages[0].find(c.reason), std::wstring::npos) << plat::ToUtf8(messages[0]);
        EXPECT_EQ(CBrevantoApp::GetDocument(), doc);
        EXPECT_EQ(Frame().GetMacroViews().GetActiveFlowView(), view);
        EXPECT_EQ(view->GetMacro(), doc->GetFirstMacro());
    }
}

TEST_F(RunningProgramTest, AtAChosenSpeedTheViewFollowsTheRunAndScrollsToTheNextIcon) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    // 10 steps a second, and zoomed in so that the loop's body does not fit the view.
    doc->SetSimulationSpeed(7);
    view->SetZoom(400);
    view->SetDrawingSizeFromExtent();
    view->Refresh(true);
    PumpUntil([] { return false; }, 200);
    BVCommand* first = main->GetFirstCommand();
    const int firstTop = ScreenRect(first).y;
    int hidden = 0;

    Choose(kCmdRun);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning(); })) << messages.size();
    // Several icons are highlighted in turn; each one the view shows when it is highlighted,
    // drawn differently from when it is not.
    std::vector<BVCommand*> seen;
    bool scrolled = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            BVCommand* icon = Highlighted(main);
            if (!icon) return false;
            if (std::find(seen.begin(), seen.end(), icon) == seen.end()) seen.push_back(icon);
            hidden += !view->IsCommandVisible(icon, false, false);
            scrolled = scrolled || ScreenRect(first).y != firstTop;
            return seen.size() >= 4 && scrolled;
        },
        qvtest::kHangMs))
        << seen.size() << " icons highlighted, scrolled " << scrolled;
    EXPECT_EQ(hidden, 0) << "highlighted icons out of sight";
    EXPECT_TRUE(doc->IsSimulationRunning());

    // Stopped: the highlight is taken away.
    Choose(kCmdStop);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));
    EXPECT_EQ(Highlighted(main), nullptr);
}

// Pixels of the simulation highlight's red border.
int RedPixels(const wxImage& picture) {
    int n = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            n += picture.GetRed(x, y) > 150 && picture.GetGreen(x, y) < 80 && picture.GetBlue(x, y) < 80;
    return n;
}

TEST_F(RunningProgramTest, AStepDrawsTheHighlightRoundTheNextIconOnTheScreen) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    BVCommand* first = main->GetFirstCommand();
    ASSERT_NE(first, nullptr);
    BVCommand* second = GetNextCommand(first, nullptr, kWalkAll);
    ASSERT_NE(second, nullptr);
    // Each icon with a margin: the highlight is a border drawn round it. Across an icon only,
    // the border of the icon next to it is not seen.
    auto area = [&](BVCommand* icon) { return ScreenRect(icon).Inflate(16); };
    auto across = [&](BVCommand* icon) { return ScreenRect(icon).Inflate(16, 0); };
    view->Update();
    PumpUntil([] { return false; }, 200);
    ASSERT_LT(RedPixels(apptest::GrabScreen(area(first))), 5);
    ASSERT_LT(RedPixels(apptest::GrabScreen(area(second))), 5);
    // Each step's repaint reaches the screen without any further input: the border is round
    // the icon the run stands on and not round the one it left.
    struct Step {
        BVCommand* lit;
        BVCommand* plain;
    } steps[] = {{first, second}, {second, first}};
    for (const Step& step : steps) {
        Choose(kCmdStepInto);
        ASSERT_TRUE(PumpUntil([&] { return Highlighted(main) == step.lit; })) << messages.size();
        int red = 0, stray = 0;
        EXPECT_TRUE(PumpUntil(
            [&] {
                red = RedPixels(apptest::GrabScreen(area(step.lit)));
                stray = RedPixels(apptest::GrabScreen(across(step.plain)));
                return red > 40 && stray < 5;
            },
            qvtest::kHangMs))
            << "highlight pixels round the next icon " << red << ", round the other " << stray;
    }
    // Stopped: the run's context and its highlight are gone, on the screen too.
    Choose(kCmdStop);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));
    EXPECT_EQ(Highlighted(main), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return RedPixels(apptest::GrabScreen(area(second))) < 5; }, qvtest::kHangMs))
        << "the highlight stays on the screen after the run";
}

TEST_F(RunningProgramTest, AtFullSpeedNoIconStaysMarkedAsTheNextOne) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    doc->SetSimulationSpeed(0);
    Choose(kCmdRun);
    ASSERT_TRUE(PumpUntil([&] {
        return doc->IsSimulationRunning() && doc->GetExecContext() && doc->GetExecContext()->GetStepCount() > 100;
    }));
    EXPECT_EQ(Highlighted(main), nullptr);
}

TEST_F(RunningProgramTest, TheAlertAtTheEndOfARunIsReadable) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    Choose(kCmdRun);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning(); }));
    Choose(kCmdStop);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));
    KtDesktopAlertWnd* alert = GetDesktopAlert();
    ASSERT_NE(alert, nullptr);
    // Kept open however long a loaded machine takes to get to the picture.
    alert->SetAutoCloseTime(0);
    wxStaticText* label = nullptr;
    for (wxWindow* child : alert->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child)) label = text;
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->GetLabel().Find("Simulation stopped"), wxNOT_FOUND) << label->GetLabel();
    // Once its animation has ended it is drawn in full.
    ASSERT_TRUE(PumpUntil([&] { return alert->IsShownOnScreen() && alert->IsFullyShown(); }));
    alert->Update();
    const wxImage picture = apptest::GrabScreen(label->GetScreenRect());
    ASSERT_TRUE(picture.IsOk());
    // The text's pixels stand out from the background around them.
    auto luma = [&](int x, int y) {
        return (picture.GetRed(x, y) * 299 + picture.GetGreen(x, y) * 587 + picture.GetBlue(x, y) * 114) / 1000;
    };
    const int background = luma(0, 0);
    int contrasting = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) contrasting += std::abs(luma(x, y) - background) > 100;
    EXPECT_GT(contrasting, 30) << "background luminance " << background;
}

// The toolkit's own calls, looked up in the running program (the tests build without its headers).
template <typename F>
F* Toolkit(const char* name) {
    return reinterpret_cast<F*>(dlsym(RTLD_DEFAULT, name));
}

TEST_F(RunningProgramTest, TheWindowMenuOpensFirstTimeWithEveryMacroOfTheProjectInFull) {
    CBrevantoDoc* doc = OpenExample("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    ASSERT_GE(doc->GetMacroCount(), 3);
    auto* toplevel = Toolkit<void*(void*)>("gtk_widget_get_toplevel");
    auto* window = Toolkit<void*(void*)>("gtk_widget_get_window");
    auto* origin = Toolkit<int(void*, int*, int*)>("gdk_window_get_origin");
    auto* height = Toolkit<int(void*)>("gtk_widget_get_allocated_height");
    auto* width = Toolkit<int(void*)>("gtk_widget_get_allocated_width");
    auto* preferred = Toolkit<void(void*, int*, int*)>("gtk_widget_get_preferred_height");
    ASSERT_TRUE(toplevel && window && origin && height && width && preferred);
    wxMenuBar* bar = Frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const int index = bar->FindMenu("Window");
    ASSERT_NE(index, wxNOT_FOUND);
    wxMenu* menu = bar->GetMenu(static_cast<size_t>(index));

    // Opened by its mnemonic as a user opens it; measured once it is on the screen.
    bool opened = false, closed = false;
    int shownHeight = 0, wanted = 0, textRows = 0;
    std::vector<wxString> labels;
    auto onOpen = [&](wxMenuEvent& e) {
        if (e.GetMenu() == menu) opened = true;
        e.Skip();
    };
    auto onClose = [&](wxMenuEvent& e) {
        if (opened) closed = true;
        e.Skip();
    };
    Frame().Bind(wxEVT_MENU_OPEN, onOpen);
    Frame().Bind(wxEVT_MENU_CLOSE, onClose);
    wxStopWatch watch;
    int openTicks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Measured from the fourth tick on, until its text is drawn (bounded by the ticks).
        if (opened && !closed && ++openTicks >= 4 && labels.empty()) {
            void* top = toplevel(menu->m_menu);
            shownHeight = height(top);
            int minimum = 0;
            preferred(menu->m_menu, &minimum, &wanted);
            int x = 0, y = 0;
            origin(window(top), &x, &y);
            const wxImage picture = apptest::GrabScreen(wxRect(x, y, width(top), shownHeight));
            // The rows of the picture that hold dark (text) pixels.
            int rows = 0;
            for (int row = 0; row < picture.GetHeight(); ++row) {
                int dark = 0;
                for (int col = 0; col < picture.GetWidth(); ++col)
                    dark += picture.GetRed(col, row) + picture.GetGreen(col, row) + picture.GetBlue(col, row) < 200;
                rows += dark > 2;
            }
            textRows = std::max(textRows, rows);
            if (textRows < 3 * 3 && openTicks < 30) return;
            for (wxMenuItem* item : menu->GetMenuItems()) labels.push_back(item->GetItemLabelText());
            sim.Char(WXK_ESCAPE);
        }
        if (!closed && watch.Time() > 6000) sim.Char(WXK_ESCAPE);
    });
    timer.Start(100);
    sim.Char('w', wxMOD_ALT);
    EXPECT_TRUE(PumpUntil([&] { return closed; }, qvtest::kHangMs)) << "the Window menu did not open or close";
    timer.Stop();
    Frame().Unbind(wxEVT_MENU_OPEN, onOpen);
    Frame().Unbind(wxEVT_MENU_CLOSE, onClose);
    ASSERT_TRUE(opened);
    ASSERT_EQ(labels.size(), static_cast<size_t>(doc->GetMacroCount()));
    for (int n = 0; n < doc->GetMacroCount(); ++n) EXPECT_EQ(labels[n], wxString(doc->GetMacro(n)->GetName()));
    // As tall as its items ask (no scroll arrows), and a line of text for each.
    EXPECT_GE(shownHeight, wanted);
    EXPECT_GT(wanted, 3 * 12);
    EXPECT_GE(textRows, 3 * 3) << "rows with text in the open menu";
}

// The picture's pixels sorted for comparing a page with the image export.
struct PagePixels {
    const wxImage& picture;
    std::uint32_t fill;
    int Luma(int x, int y) const {
        return (picture.GetRed(x, y) * 3 + picture.GetGreen(x, y) * 6 + picture.GetBlue(x, y)) / 10;
    }
    bool Fill(int x, int y) const {
        auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
        return near(picture.GetRed(x, y), fill >> 16) && near(picture.GetGreen(x, y), (fill >> 8) & 0xFF) &&
               near(picture.GetBlue(x, y), fill & 0xFF);
    }
    // The smallest luma within r pixels.
    int DarkestNear(int x, int y, int r) const {
        int darkest = 255;
        for (int j = std::max(0, y - r); j <= std::min(picture.GetHeight() - 1, y + r); ++j)
            for (int i = std::max(0, x - r); i <= std::min(picture.GetWidth() - 1, x + r); ++i)
                darkest = std::min(darkest, Luma(i, j));
        return darkest;
    }
    wxRect FillBox() const {
        wxRect box;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                if (Fill(x, y)) box = box.IsEmpty() ? wxRect(x, y, 1, 1) : box.Union(wxRect(x, y, 1, 1));
        return box;
    }
};

TEST_F(RunningProgramTest, ThePrintPreviewShowsTheIconsFilledAndOutlinedAsTheImageExportDoes) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    // The icons' fill: the commonest colour of the exported picture that is neither the
    // paper nor a line.
    const std::unique_ptr<wxImage> exported = RenderFlowchartImage(doc->GetFirstMacro(), 100);
    ASSERT_TRUE(exported && exported->IsOk());
    std::map<std::uint32_t, int> colours;
    for (int y = 0; y < exported->GetHeight(); ++y)
        for (int x = 0; x < exported->GetWidth(); ++x) {
            const int r = exported->GetRed(x, y), g = exported->GetGreen(x, y), b = exported->GetBlue(x, y);
            if ((r > 235 && g > 235 && b > 235) || r + g + b < 200) continue;
            ++colours[(r << 16) | (g << 8) | b];
        }
    ASSERT_FALSE(colours.empty());
    const std::uint32_t fill =
        std::max_element(colours.begin(), colours.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;

    view->PrintPreview();
    wxPreviewFrame* frame = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* f = dynamic_cast<wxPreviewFrame*>(w)) frame = f;
    ASSERT_NE(frame, nullptr) << "no preview window";
    wxWindow* canvas = nullptr;
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
        if (dynamic_cast<wxPreviewCanvas*>(w)) canvas = w;
        for (wxWindow* child : w->GetChildren()) find(child);
    };
    find(frame);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(
        PumpUntil([&] { return canvas->IsShownOnScreen() && canvas->GetClientSize().y > 200; }, qvtest::kHangMs));
    PumpUntil([] { return false; }, 500);
    canvas->Update();
    const wxImage shown = apptest::GrabScreen(canvas->GetScreenRect());
    frame->Close(true);
    PumpUntil([&] { return !view->IsPrintPreview(); }, 3000);
    ASSERT_TRUE(shown.IsOk());

    // The column of icons, from the top of BEGIN to the foot of END, sets the page's scale
    // and place against the export.
    const PagePixels page{shown, fill}, picture{*exported, fill};
    const wxRect onPage = page.FillBox(), inPicture = picture.FillBox();
    ASSERT_GT(onPage.height, 200) << "no icons on the previewed page";
    const double scale = static_cast<double>(onPage.height) / inPicture.height;
    EXPECT_NEAR(static_cast<double>(onPage.width) / inPicture.width, scale, 0.08) << "icons out of shape";
    auto toPage = [&](int x, int y) {
        return wxPoint(onPage.x + static_cast<int>(std::lround((x - inPicture.x) * scale)),
                       onPage.y + static_cast<int>(std::lround((y - inPicture.y) * scale)));
    };
    // Over the export's whole drawing: its fill is filled on the page, its lines (outlines,
    // flowlines, text) have a line near them on the page, and its bare paper stays bare.
    int fills = 0, filled = 0, lines = 0, drawn = 0, bare = 0, stray = 0;
    for (int y = 0; y < exported->GetHeight(); y += 2)
        for (int x = 0; x < exported->GetWidth(); x += 2) {
            const wxPoint at = toPage(x, y);
            if (at.x < 2 || at.y < 2 || at.x >= shown.GetWidth() - 2 || at.y >= shown.GetHeight() - 2) continue;
            if (picture.Fill(x, y) && picture.DarkestNear(x, y, 2) > 200) {
                ++fills;
                filled += page.Fill(at.x, at.y);
            } else if (picture.Luma(x, y) < 120) {
                ++lines;
                drawn += page.DarkestNear(at.x, at.y, 2) < 200;
            } else if (picture.DarkestNear(x, y, 6) > 235) {
                ++bare;
                stray += page.DarkestNear(at.x, at.y, 0) < 200;
            }
        }
    ASSERT_GT(fills, 500);
    ASSERT_GT(lines, 300);
    EXPECT_GT(filled, fills * 9 / 10) << "of " << fills << " fill pixels of the export";
    EXPECT_GT(drawn, lines * 8 / 10) << "of " << lines << " line pixels of the export";
    EXPECT_LT(stray, bare / 500 + 5) << "dark pixels on the page where the export has bare paper (of " << bare << ")";
}

// A cell of the toolkit's lists.
struct GListLike {
    void* data;
    GListLike* next;
    GListLike* prev;
};

// The toolkit's tooltip window when it is on the screen (null when none is).
void* ShownTooltip() {
    auto* list = Toolkit<GListLike*()>("gtk_window_list_toplevels");
    auto* name = Toolkit<const char*(void*)>("gtk_widget_get_name");
    auto* mapped = Toolkit<int(void*)>("gtk_widget_get_mapped");
    auto* freeList = Toolkit<void(GListLike*)>("g_list_free");
    if (!list || !name || !mapped || !freeList) return nullptr;
    void* shown = nullptr;
    GListLike* all = list();
    for (GListLike* at = all; at; at = at->next)
        if (mapped(at->data) &&
            (std::string(name(at->data)) == "gtk-tooltip" || std::string(name(at->data)) == "GtkTooltipWindow"))
            shown = at->data;
    freeList(all);
    return shown;
}

TEST_F(RunningProgramTest, TheTooltipOfADeletedIconLeavesTheScreenWithIt) {
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    BVCommand* code = nullptr;
    for (BVCommand* icon : main->GetCommands())
        if (dynamic_cast<BVCCodeCmd*>(icon)) code = icon;
    ASSERT_NE(code, nullptr);
    // Selected by a click; the pointer rests on it until its tooltip shows.
    sim.MouseMove(ScreenCentre(code));
    PumpUntil([] { return false; }, 100);
    sim.MouseClick();
    PumpUntil([] { return false; }, 100);
    // The toolkit shows no tip after a click until the pointer has left the window and come
    // back; then it rests on the icon.
    sim.MouseMove(view->GetScreenRect().GetTopRight() + wxPoint(40, 40));
    PumpUntil([] { return false; }, 300);
    for (int step = 0; step < 3; ++step) {
        sim.MouseMove(ScreenCentre(code) + wxPoint(step, 0));
        PumpUntil([] { return false; }, 100);
    }
    ASSERT_TRUE(PumpUntil([] { return ShownTooltip() != nullptr; }, qvtest::kHangMs)) << "no tooltip over the icon";
    ASSERT_EQ(view->GetTooltipIcon(), code);
    sim.Char(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<BVCommand*> icons = main->GetCommands();
        return std::find(icons.begin(), icons.end(), code) == icons.end();
    }));
    EXPECT_TRUE(PumpUntil([] { return ShownTooltip() == nullptr; }, qvtest::kHangMs))
        << "the tooltip stays on the screen";
    EXPECT_EQ(view->GetTooltipIcon(), nullptr);
}

// A start may dock the panel's properties pane while the frame is still narrow (before it has
// its size): the pane takes its first width once the frame is wide, and its labels fit.
TEST_F(RunningProgramTest, ThePropertiesPaneDockedIntoANarrowFrameTakesItsFirstWidthOnceTheFrameIsWide) {
    const bool maximized = Frame().IsMaximized();
    const wxRect placed = Frame().GetRect();
    Frame().Maximize(false);
    Frame().SetSize(wxSize(300, 700));
    PumpUntil([] { return Frame().GetSize().x <= 310; }, 3000);
    CBrevantoDoc* doc = OpenExample("Blink.qvf");
    ASSERT_NE(doc, nullptr);
    CPropertiesPane* pane = nullptr;
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
        if (auto* p = dynamic_cast<CPropertiesPane*>(w)) pane = p;
        for (wxWindow* child : w->GetChildren()) find(child);
    };
    find(&Frame());
    ASSERT_NE(pane, nullptr) << "the example's panel has no properties pane";
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen(); }, qvtest::kHangMs));
    Frame().SetSize(wxSize(1200, 900));
    // Its first width is 200 px, less the gripper and the borders for the window.
    const bool wide =
        PumpUntil([&] { return Frame().GetClientSize().x >= 1100 && pane->GetSize().x >= 180; }, qvtest::kHangMs);
    const int width = pane->GetSize().x, frameWidth = Frame().GetClientSize().x;
    // Every label of the grid inside the label column.
    CPanelPropertyGridCtrl* grid = pane->GetGrid();
    ASSERT_NE(grid, nullptr);
    wxPropertyGrid* labels = grid->GetGrid();
    int widest = 0;
    wxClientDC dc(labels);
    dc.SetFont(labels->GetFont());
    for (wxPropertyGridIterator it = labels->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it)
        if (!(*it)->IsCategory()) widest = std::max(widest, dc.GetTextExtent((*it)->GetLabel()).x);
    const int column = labels->GetSplitterPosition();
    if (maximized)
        Frame().Maximize(true);
    else
        Frame().SetSize(placed);
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(wide) << "the pane stayed " << width << " px wide in a frame of " << frameWidth;
    EXPECT_GT(widest, 0);
    EXPECT_LE(widest + labels->GetMarginWidth(), column) << "labels clipped in a " << width << " px pane";
}

}  // namespace
