// Every menu command of the main frame on an example project in the running program: its
// enabled state before and during a simulation run, and what it does when it is run (a dialog
// opened and cancelled, a change of the project undone, a window or pane shown). And the
// window layout kept across a restart of the program. Every wait is bounded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/prntbase.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppFrame.h"
#include "app/AppTestSupport.h"
#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ProgramRunner.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CBrevantoDocManager.h"
#include "app/ui/CBrevantoView.h"
#include "app/ui/CCompMsgFrm.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "document/IcdSimTarget.h"
#include "document/ProjectDocumentFactory.h"
#include "model/BVFlowline.h"
#include "platform/com/ComServer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "support/AppProfile.h"
#include "support/MessageBox.h"
#include "support/ui/MessageBoxUi.h"
#include "tests/components/host/plugin/HostTestIds.h"

namespace {

using apptest::Frame;

using apptest::PumpOnce;
using apptest::PumpUntil;

// Closes every modal dialog that opens, the toolkit's own ones (file chooser, printing)
// included, and counts them.
class DialogCloser {
public:
    DialogCloser() {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(30);
    }
    ~DialogCloser() { m_timer.Stop(); }
    int count = 0;
    std::vector<std::string> titles;

private:
    void Tick() {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(w);
            if (!dialog || !dialog->IsModal()) continue;
            ++count;
            titles.push_back(dialog->GetTitle().utf8_string());
            dialog->EndModal(wxID_CANCEL);
            return;
        }
        CloseToolkitDialogs();
    }
    void CloseToolkitDialogs() {
        using List = struct GList {
            void* data;
            GList* next;
            GList* prev;
        };
        static auto* toplevels = reinterpret_cast<List* (*)()>(dlsym(RTLD_DEFAULT, "gtk_window_list_toplevels"));
        static auto* dialogType = reinterpret_cast<unsigned long (*)()>(dlsym(RTLD_DEFAULT, "gtk_dialog_get_type"));
        static auto* isA =
            reinterpret_cast<int (*)(void*, unsigned long)>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
        static auto* visible = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
        static auto* respond = reinterpret_cast<void (*)(void*, int)>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
        static auto* freeList = reinterpret_cast<void (*)(List*)>(dlsym(RTLD_DEFAULT, "g_list_free"));
        if (!toplevels || !dialogType || !isA || !visible || !respond || !freeList) return;
        List* all = toplevels();
        for (List* item = all; item; item = item->next) {
            if (!isA(item->data, dialogType()) || !visible(item->data)) continue;
            ++count;
            titles.push_back("(toolkit dialog)");
            respond(item->data, -6);  // cancel
            break;
        }
        freeList(all);
    }
    wxTimer m_timer;
};

// What a command can change, seen from outside.
struct Snapshot {
    int dialogs = 0, boxes = 0;
    std::set<wxWindow*> windows;
    std::string panes, status;
    bool hasDoc = false, modified = false, canUndo = false, canRedo = false, simulating = false, paused = false,
         icd = false;
    int macros = 0, icons = 0, pages = 0, zoom = 0, kind = 0, checked = -1;
    bool operator==(const Snapshot&) const = default;
};

std::string Describe(const Snapshot& s) {
    std::ostringstream out;
    out << "dialogs " << s.dialogs << " boxes " << s.boxes << " windows " << s.windows.size() << " panes [" << s.panes
        << "] status [" << s.status << "] doc " << s.hasDoc << " modified " << s.modified << " undo " << s.canUndo
        << s.canRedo << " sim " << s.simulating << s.paused << " icd " << s.icd << " macros " << s.macros << " icons "
        << s.icons << " pages " << s.pages << " zoom " << s.zoom << " kind " << s.kind << " checked " << s.checked;
    return out.str();
}

struct UpdateState {
    bool enabled = true, checked = false, checkSet = false;
};

UpdateState Update(UINT command) {
    wxUpdateUIEvent event(plat::ui::WxIdOf(command));
    event.SetEventObject(&Frame());
    Frame().GetEventHandler()->ProcessEvent(event);
    UpdateState s;
    if (event.GetSetEnabled()) s.enabled = event.GetEnabled();
    s.checkSet = event.GetSetChecked();
    s.checked = event.GetChecked();
    return s;
}

// Every command of the menu bar, in menu order, without the lists the frame fills itself.
void CollectCommands(wxMenu& menu, std::vector<UINT>& out) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (wxMenu* sub = item->GetSubMenu()) {
            CollectCommands(*sub, out);
            continue;
        }
        if (item->IsSeparator()) continue;
        const UINT command = plat::ui::CommandOf(item->GetId());
        if ((command >= 2048 && command < 4096) || (command >= 57616 && command <= 57631)) continue;
        if (std::find(out.begin(), out.end(), command) == out.end()) out.push_back(command);
    }
}

enum class On { yes, no, any };

// A row of the walk: the expected enabled states, and what the command is checked by when
// it is not the generic before-and-after comparison.
struct Row {
    On idle = On::any;
    On running = On::any;
    int ownerIssue = 0;  // built by another issue: not walked here
    const char* notRun = nullptr;
    // What the program lacks for the command: it must say so and do nothing else until that
    // is built (the walk reports it as missing).
    const char* missing = nullptr;
};

// A message that says the feature is not there: a command whose only effect is one did
// nothing.
bool SaysNotThere(const std::string& message) {
    std::string text = message;
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* phrase :
         {"not installed", "not available", "not supported", "not built", "not yet", "not implemented"})
        if (text.find(phrase) != std::string::npos) return true;
    return false;
}

const std::map<UINT, Row>& Rows() {
    static const std::map<UINT, Row> rows = {
        // File
        {57600, {On::yes, On::no}},
        {57601, {On::yes, On::no}},
        {32981, {On::yes, On::no}},
        {57602, {On::yes, On::no}},
        {57603, {On::yes, On::no}},
        {57604, {On::yes, On::no}},
        {32975, {On::yes, On::any}},
        {32976, {On::yes, On::any}},
        {57607, {On::yes, On::any}},
        {57609, {On::yes, On::any}},
        {57665, {On::yes, On::no, 0, "ends the program: the restart test below closes it"}},
        // Edit
        {57643, {}},
        {57644, {}},
        {57635, {}},
        {57634, {}},
        {57637, {}},
        {32773, {}},
        {32797, {}},
        {33475, {}},
        // Macro
        {32779, {On::yes, On::no}},
        {33010, {On::yes, On::no}},
        {32780, {On::yes, On::no}},
        {32958, {On::yes, On::no}},
        {32782, {On::yes, On::no}},
        {32795, {On::yes, On::no}},
        {32796, {On::yes, On::no}},
        // View
        {59392, {On::yes, On::yes}},
        {32798, {On::yes, On::yes}},
        {59393, {On::yes, On::yes}},
        {32926, {}},
        {33205, {}},
        {32967, {}},
        {32968, {}},
        {32954, {}},
        {32972, {}},
        {33211, {On::yes, On::yes}},
        {32799, {}},
        {33225, {On::yes, On::yes}},
        {33458, {On::yes, On::yes}},
        {33061, {On::yes, On::yes}},
        {32775, {On::no, On::yes}},
        {32777, {On::no, On::yes}},
        {32941, {On::no, On::any}},
        {33614, {}},
        {33615, {}},
        // Build
        {32793, {On::yes, On::no}},
        {32959, {On::yes, On::no}},
        {32792, {On::yes, On::no}},
        {32971, {On::yes, On::no}},
        {32970, {On::yes, On::no}},
        {32934, {On::yes, On::yes}},
        {32977, {On::yes, On::no}},
        {32800, {On::yes, On::no}},
        // Simulation
        {32783, {On::yes, On::no}},
        {32787, {On::yes, On::no}},
        {32939, {On::yes, On::no}},
        {32785, {On::no, On::yes}},
        {32784, {On::no, On::yes}},
        {32961, {On::yes, On::yes}},
        {32821, {On::yes, On::no}},
        {32942, {On::yes, On::no}},
        {32786, {On::yes, On::no}},
        // Panel
        {32996, {On::any, On::no}},
        {32997, {On::any, On::no}},
        {32998, {On::any, On::no}},
        {32999, {On::any, On::no}},
        {33000, {On::any, On::no}},
        {33001, {}},
        {33002, {}},
        {33006, {}},
        {33004, {On::any, On::no}},
        {33005, {On::any, On::no}},
        // Help
        {57670, {On::yes, On::yes, 0, "starts the help viewer: ShellWindowsTest checks what it opens"}},
        {57667, {On::yes, On::yes, 0, "starts the help viewer: ShellWindowsTest checks what it opens"}},
        {57669, {On::yes, On::yes, 0, "starts the help viewer: ShellWindowsTest checks what it opens"}},
        {57664, {On::yes, On::no}},
        // Options, find and replace, the HTML report.
        {32965, {On::yes, On::any}},
        {32978, {On::yes, On::no}},
        {57636, {On::yes, On::any}},
        {57641, {On::yes, On::any}},
        {33212, {On::yes, On::no}},
        {33060, {On::yes, On::any, 0, "opens the desktop's browser: the portal's tests check what it starts"}},
        // Network: the dialogs, and the panes shown and hidden; leave needs a joined net.
        {33015, {On::yes, On::any}},
        {33016, {On::yes, On::any}},
        {33017, {On::no, On::no}},
        {33018, {On::yes, On::any}},
        {33019, {On::yes, On::any}},
        {33020, {On::yes, On::any}},
    };
    return rows;
}

bool Matches(On expected, bool enabled) {
    return expected == On::any || (expected == On::yes) == enabled;
}

class CommandWalkTest : public apptest::ProgramProjectTest {
protected:
    void SetUp() override {
        ProgramProjectTest::SetUp();
        if (HasFatalFailure()) return;
        FrameDialogs::SetTextDialogRunner([this](wxDialog&) {
            ++dialogs;
            return static_cast<int>(wxID_CANCEL);
        });
        CBrevantoDocManager::SetDialogRunner([this](FileDialogRequest&, wxString&) {
            ++dialogs;
            return static_cast<int>(wxID_CANCEL);
        });
        // The outside tools: a viewer that leaves a mark, a programmer that is not there.
        viewed = dir / "viewed.txt";
        const auto viewer = dir / "viewer.sh";
        std::ofstream(viewer) << "#!/bin/sh\necho \"$@\" > '" << viewed.string() << "'\n";
        std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
        AppProfile::WriteString(L"Compiler", L"Viewer", plat::FromUtf8(viewer.string()));
        AppProfile::WriteString(L"Compiler", L"Programmer", L"/bin/false");
    }
    void TearDown() override {
        Frame().GetBars().ShowMainToolBar(true);
        Frame().GetBars().ShowIconToolBar(true);
        FrameDialogs::SetTextDialogRunner({});
        CBrevantoDocManager::SetDialogRunner({});
        if (CBrevantoDoc* doc = CBrevantoApp::GetDocument(); doc && doc->IsSimulationRunning()) doc->OnSimStop();
        ProgramProjectTest::TearDown();
        AppProfile::WriteString(L"Compiler", nullptr, nullptr);
    }
    int Answer(const std::wstring& text, UINT) override {
        ++boxes;
        lastBox = text;
        return IDNO;
    }

    CBrevantoDoc* OpenExample(const char* name) {
        CBrevantoDoc* doc = OpenExampleCopy(std::string(name) + ".qvf");
        PumpOnce();
        return doc;
    }

    // The first icon after the start selected in the active view.
    void SelectAnIcon() {
        CBrevantoView* view = Frame().GetMacroViews().GetActiveFlowView();
        if (!view || !view->GetMacro()) return;
        const std::vector<BVCommand*> icons = view->GetMacro()->GetCommands();
        view->GetMacro()->ClearSelection();
        if (icons.size() > 1) icons[1]->SetSelected(true);
        view->Refresh(false);
    }

    Snapshot Take(UINT command) {
        Snapshot s;
        s.dialogs = dialogs + closer.count;
        s.boxes = boxes;
        for (wxWindow* w : wxTopLevelWindows)
            if (w != &Frame() && w->IsShown()) s.windows.insert(w);
        const wxAuiPaneInfoArray& panes = Frame().GetAuiManager().GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i)
            s.panes += panes[i].name.utf8_string() + (panes[i].IsShown() ? "+" : "-") +
                       (panes[i].IsFloating() ? "f" : "") + std::to_string(panes[i].dock_direction) + " ";
        if (wxStatusBar* bar = Frame().GetStatusBar()) {
            s.status = bar->GetStatusText(0).utf8_string() + "|" + (bar->IsShown() ? "shown" : "hidden");
        }
        CBrevantoDoc* doc = CBrevantoApp::GetDocument();
        s.hasDoc = doc != nullptr;
        if (doc) {
            s.modified = doc->IsModified();
            s.canUndo = doc->CanEditUndo();
            s.canRedo = doc->CanEditRedo();
            s.simulating = doc->IsSimulationRunning();
            s.paused = doc->IsSimulationPaused();
            s.icd = doc->IsInCircuitDebugging();
            s.macros = doc->GetMacroCount();
        }
        s.pages = static_cast<int>(Frame().GetNotebook()->GetPageCount());
        if (CBrevantoView* view = Frame().GetMacroViews().GetActiveFlowView()) {
            s.zoom = view->GetZoom();
            s.kind = view->GetViewKind();
            if (view->GetMacro()) s.icons = static_cast<int>(view->GetMacro()->GetCommands().size());
        }
        const UpdateState u = Update(command);
        if (u.checkSet) s.checked = u.checked ? 1 : 0;
        return s;
    }

    // Back to where the walk was: windows the command showed go, toggles are run again,
    // a change of the project is undone, a run or build ends.
    void Restore(UINT command, const Snapshot& before, const Snapshot& after) {
        CBrevantoDoc* doc = CBrevantoApp::GetDocument();
        if (CCompMsgFrm* messages = Frame().GetBuildWindows().GetCompilerMessagesIfMade())
            PumpUntil([&] { return !messages->IsBusy(); }, qvtest::kHangMs);
        PumpOnce();
        // Every window shown since, also one a build showed after the command returned.
        std::vector<wxWindow*> shown;
        for (wxWindow* w : wxTopLevelWindows)
            if (w != &Frame() && w->IsShown()) shown.push_back(w);
        for (wxWindow* w : shown) {
            if (before.windows.count(w) || !w->IsShown()) continue;
            // A print preview closes, which brings the frame's bars back.
            if (dynamic_cast<wxPreviewFrame*>(w))
                w->Close(true);
            else
                w->Hide();
        }
        if (doc && doc->IsSimulationRunning() && !before.simulating) doc->OnSimStop();
        const bool toggled = before.checked != after.checked || before.panes != after.panes ||
                             before.icd != after.icd || before.kind != after.kind ||
                             (before.status != after.status && after.status.find("hidden") != std::string::npos);
        if (toggled && before.hasDoc == after.hasDoc) apptest::ChooseCommand(Frame(), command);
        if (doc && after.icons != before.icons && doc->CanEditUndo()) doc->OnEditUndo();
        if (CBrevantoView* view = Frame().GetMacroViews().GetActiveFlowView();
            view && view->GetZoom() != before.zoom && before.zoom)
            view->SetZoom(before.zoom);
        PumpOnce();
    }

    // Runs the command and checks that it did something; then undoes that.
    void RunAndCheck(UINT command) {
        SCOPED_TRACE("command " + std::to_string(command));
        if (wxStatusBar* bar = Frame().GetStatusBar()) bar->SetStatusText(wxString(), 0);
        if (CBrevantoDoc* doc = CBrevantoApp::GetDocument()) doc->SetModifiedFlag(false);
        // What a command needs to show its effect: a zoom other than its own, a project to
        // save, a breakpoint to clear, a hidden pane or window to show, an empty
        // clipboard to fill.
        CBrevantoView* active = Frame().GetMacroViews().GetActiveFlowView();
        if (active && command == 32954) active->SetZoom(50);
        if (active && command == 32972) active->SetZoom(37);
        if (command == 57603)
            if (CBrevantoDoc* doc = CBrevantoApp::GetDocument()) doc->SetModifiedFlag(true);
        if (command == 32961) SetABreakpoint();
        if (command == 33061) Frame().GetExplorerPanes().ShowExplorerPane(2, false);
        if (command == 32934)
            if (CCompMsgFrm* messages = Frame().GetBuildWindows().GetCompilerMessagesIfMade()) messages->Hide();
        if (command == 57634) wxTheClipboard->Clear();
        std::filesystem::remove(viewed);
        SelectAnIcon();
        const Snapshot before = Take(command);
        const auto seen = [&] {
            if (command == 57634) {
                // Copy: the icons are on the clipboard.
                bool copied = wxTheClipboard->Open();
                if (copied) {
                    copied = wxTheClipboard->IsSupported(wxDataFormat(wxT("Quorvanev5 Icons")));
                    wxTheClipboard->Close();
                }
                return copied;
            }
            if (command == 32961) return !HasABreakpoint();
            return Take(command) != before || std::filesystem::exists(viewed);
        };
        apptest::ChooseCommand(Frame(), command);
        // Generous: on a busy machine a build or a window takes its time to show.
        PumpUntil(seen, qvtest::kHangMs);
        PumpOnce();
        const Snapshot after = Take(command);
        const bool effect = seen();
        EXPECT_TRUE(effect) << "enabled, but did nothing: " << Describe(before);
        // A box or a status text alone is no effect when it says the feature is not there.
        Snapshot unsaid = after;
        unsaid.boxes = before.boxes;
        unsaid.status = before.status;
        const std::string said = after.boxes != before.boxes ? plat::ToUtf8(lastBox) : after.status;
        const bool onlyNotThere = effect && unsaid == before && !std::filesystem::exists(viewed) &&
                                  said != before.status && SaysNotThere(said);
        if (const char* missing = Rows().at(command).missing) {
            EXPECT_TRUE(onlyNotThere) << "listed as missing (" << missing << ") but did more: " << Describe(after);
            std::cout << "[ MISSING  ] command " << command << ": " << missing << "\n";
        } else {
            EXPECT_FALSE(onlyNotThere) << "enabled, but only said the feature is not there: " << said;
        }
        Restore(command, before, after);
    }

    void SetABreakpoint() {
        if (CBrevantoView* view = Frame().GetMacroViews().GetActiveFlowView())
            if (view->GetMacro() && view->GetMacro()->GetCommands().size() > 1)
                view->GetMacro()->GetCommands()[1]->SetBreakpoint(true, 0);
    }
    bool HasABreakpoint() {
        CBrevantoView* view = Frame().GetMacroViews().GetActiveFlowView();
        if (!view || !view->GetMacro()) return false;
        for (BVCommand* icon : view->GetMacro()->GetCommands())
            if (icon->HasBreakpoint(0, nullptr)) return true;
        return false;
    }

    std::filesystem::path viewed;
    DialogCloser closer;
    int boxes = 0, dialogs = 0;
    std::wstring lastBox;
};

// The walk runs in a process of its own: what it leaves in the frame (bars, panes, windows,
// a new project) is no later test's start.
TEST(CommandWalk, EveryMenuCommandIsEnabledByItsRuleAndDoesItsJob) {
    if (getenv("QV_COMMAND_WALK")) GTEST_SKIP() << "the walk itself runs in this process";
    qvtest::TempDir logs;
    EXPECT_EQ(qvtest::RunThisProgram("CommandWalkTest.*", {"QV_COMMAND_WALK=1"}, (logs / "walk.log").string()), 0);
}

TEST_F(CommandWalkTest, EveryMenuCommandIsEnabledByItsRuleAndDoesItsJob) {
    if (!getenv("QV_COMMAND_WALK")) GTEST_SKIP() << "run by CommandWalk in a process of its own";
    CBrevantoDoc* doc = OpenExample("Macros");
    ASSERT_NE(doc, nullptr);
    ASSERT_GT(doc->GetMacroCount(), 1);
    Frame().Raise();
    ASSERT_TRUE(PumpUntil([] {
        return Frame().GetMacroViews().GetActiveFlowView() &&
               Frame().GetMacroViews().GetActiveFlowView()->IsShownOnScreen();
    }));
    SelectAnIcon();

    std::vector<UINT> commands;
    wxMenuBar* bar = Frame().GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) CollectCommands(*bar->GetMenu(i), commands);
    ASSERT_GT(commands.size(), 50u);

    std::vector<UINT> walked;
    for (UINT command : commands) {
        const auto it = Rows().find(command);
        if (it == Rows().end()) {
            ADD_FAILURE() << "menu command " << command << " has no row in the walk";
            continue;
        }
        if (it->second.ownerIssue) {
            std::cout << "[ SKIPPED  ] command " << command << ": issue " << it->second.ownerIssue << "\n";
            continue;
        }
        EXPECT_TRUE(Matches(it->second.idle, Update(command).enabled)) << "before the run: command " << command;
        walked.push_back(command);
    }

    // During a run.
    apptest::ChooseCommand(Frame(), 32783);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning(); }));
    for (UINT command : walked)
        EXPECT_TRUE(Matches(Rows().at(command).running, Update(command).enabled))
            << "during the run: command " << command;
    // The run's own views show and hide while it runs; pause, then a step, then stop.
    for (UINT view : {32775u, 32777u}) {
        ASSERT_TRUE(Update(view).enabled) << view;
        const bool shown = Update(view).checked;
        apptest::ChooseCommand(Frame(), view);
        EXPECT_NE(Update(view).checked, shown) << view;
        apptest::ChooseCommand(Frame(), view);
        EXPECT_EQ(Update(view).checked, shown) << view;
    }
    apptest::ChooseCommand(Frame(), 32784);
    EXPECT_TRUE(PumpUntil([&] { return doc->IsSimulationPaused(); })) << "pause";
    EXPECT_FALSE(Update(32784).enabled);
    EXPECT_TRUE(Update(32787).enabled);
    apptest::ChooseCommand(Frame(), 32785);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); })) << "stop";

    // Each enabled command run, its effect seen and taken back; the project's end last.
    const std::set<UINT> last = {57600, 57602};
    for (UINT command : walked) {
        if (last.count(command) || Rows().at(command).notRun) continue;
        if (!CBrevantoApp::GetDocument()) break;
        SelectAnIcon();
        if (!Update(command).enabled) continue;
        RunAndCheck(command);
        ASSERT_EQ(CBrevantoApp::GetDocument(), doc) << "command " << command << " lost the project";
        // A run a step started after the command's own return ends too.
        PumpOnce();
        if (doc->IsSimulationRunning()) doc->OnSimStop();
        ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); })) << "command " << command;
    }
    for (UINT command : {57602u, 57600u}) RunAndCheck(command);
}

// In in-circuit mode Stop follows the link to the board, not the run: off while the link is
// closed, on while it is open, during a run on the board and after a start that failed once
// the board had answered; Stop closes the link in both.
TEST_F(CommandWalkTest, InCircuitStopIsOfferedWhileTheLinkToTheBoardIsOpen) {
    if (getenv("QV_COMMAND_WALK")) GTEST_SKIP() << "the walk alone runs in its process";
    CBrevantoDoc* doc = OpenExample("Blink");
    ASSERT_NE(doc, nullptr);
    constexpr UINT kRun = 32783, kStop = 32785, kInCircuit = 32786;
    EXPECT_FALSE(Update(kStop).enabled);
    apptest::ChooseCommand(Frame(), kInCircuit);
    ASSERT_TRUE(doc->IsInCircuitDebugging());
    EXPECT_FALSE(Update(kStop).enabled);

    qvdoc::IcdSimTarget board;
    board.Attach(2);
    board.programId = doc->GetProgramId();
    board.pollsWhileRunning = 1 << 30;
    apptest::ChooseCommand(Frame(), kRun);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning(); })) << plat::ToUtf8(lastBox);
    EXPECT_TRUE(doc->IsIcdLinkOpen());
    EXPECT_TRUE(Update(kStop).enabled);
    apptest::ChooseCommand(Frame(), kStop);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));
    EXPECT_FALSE(doc->IsIcdLinkOpen());
    EXPECT_FALSE(Update(kStop).enabled);

    // A component that fails to start ends the start after the board answered.
    ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_HostTest.so")), S_OK);
    ASSERT_NE(Frame().GetComponents().AddComponent(CLSID_HostTestControl, doc), nullptr);
    doc->SetProgramModified(true, false);
    board.programId = doc->GetProgramId();
    {
        qvtest::ScopedEnv failing("QV_HOSTTEST_FAIL", "StartSimulation");
        const int before = boxes;
        apptest::ChooseCommand(Frame(), kRun);
        PumpUntil([&] { return boxes > before; }, 3000);
    }
    EXPECT_FALSE(doc->IsSimulationRunning());
    ASSERT_TRUE(doc->IsIcdLinkOpen());
    EXPECT_TRUE(Update(kStop).enabled);
    EXPECT_FALSE(Update(32784).enabled);
    apptest::ChooseCommand(Frame(), kStop);
    EXPECT_FALSE(doc->IsIcdLinkOpen());
    EXPECT_FALSE(Update(kStop).enabled);
    apptest::ChooseCommand(Frame(), kInCircuit);
    EXPECT_FALSE(doc->IsInCircuitDebugging());
    doc->SetModifiedFlag(false);
}

// The layout of a first run comes back in the second: the stored workspace and the main and
// chip windows' placements are applied at start (the chip window's with the project) and
// written back at the end.
TEST(WorkspaceRestartTest, TheWindowLayoutComesBackAfterARestart) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    qvtest::TempDir settings;
    std::filesystem::copy_file(plat::ToUtf8(apptest::ProgramFolder()) + "examples/Blink.qvf", settings / "Blink.qvf");
    const std::string explorer = "<pane id='33240' visible='1' float='1' x0='100' y0='120' x1='400' y1='520' />";
    const std::string placement = "0,1,0,0,0,0,60,40,860,640";
    // The chip window's place (its size follows the chip's picture).
    const std::string chipPlacement = "0,1,0,0,0,0,900,100,1000,200";
    // The main toolbar's line applies when the frame is made (the panes come with the project).
    const std::string toolbar =
        "<bar id='128' visible='1' pass='0' x0='0' y0='0' x1='200' y1='30' dock='59419' align='8192' hidden='0' />";
    std::ofstream(settings / "user.reg") << "[Software\\Vantrelco\\QuorVaneV5_AVR\\Workspace]\n"
                                         << "\"Dockable\"=\"<root>\\n"
                                         << toolbar << "\\n"
                                         << explorer << "\\n<pane id='33460' visible='0' />\\n</root>\\n\"\n"
                                         << "\"WorkspaceLoading\"=dword:00000101\n"
                                         << "[Software\\Vantrelco\\QuorVaneV5_AVR\\WindowPlacement]\n"
                                         << "\"MainWindow\"=\"" << placement << "\"\n"
                                         << "\"PicWindow\"=\"" << chipPlacement << "\"\n";
    const auto script = settings / "script.xml";
    std::ofstream(script) << "<test><logfile filename=\"run.log\"/><load filename=\"&quot;Blink.qvf&quot;\"/><sleep "
                             "delay=\"1500\"/></test>";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        apptest::Program program({"-ate", script.string()}, settings.path(), settings.path());
        ASSERT_TRUE(program.Started());
        const int code = program.WaitExit(qvtest::kHangMs);
        std::ifstream log(settings / "run.log");
        ASSERT_EQ(code, 0) << program.Log() << std::string((std::istreambuf_iterator<char>(log)), {});
        std::ifstream in(settings / "user.reg");
        const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(stored.find(explorer), std::string::npos) << stored;
        EXPECT_NE(stored.find("<pane id='33460' visible='0' />"), std::string::npos) << stored;
        EXPECT_NE(stored.find("\"MainWindow\"=\"" + placement + "\""), std::string::npos) << stored;
        EXPECT_NE(stored.find("\"PicWindow\"=\"0,1,0,0,0,0,900,100,"), std::string::npos) << stored;
        EXPECT_NE(stored.find("\"WorkspaceLoading\"=dword:00000101"), std::string::npos) << stored;
    }
}

}  // namespace
