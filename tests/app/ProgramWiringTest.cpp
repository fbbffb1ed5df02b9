// What the running program installs at start-up for the layers below it, checked in the
// program's own main frame, and a chip change refused in the running program: the project
// options dialog answered for real, the box asked, and the failing icon shown in its window.
// Every wait is bounded.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/prntbase.h>
#include <wx/timer.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
#include "app/HookScan.h"
#include "app/ProgramProject.h"
#include "app/StartupHooks.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CBrevantoView.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "components/host/CPanelHost.h"
#include "components/host/ComponentClassMigration.h"
#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "document/ProjectDocumentFactory.h"
#include "model/BVFlowline.h"
#include "model/BVPortCmds.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "support/MessageBox.h"
#include "support/ui/MessageBoxUi.h"
#include "targets/BVPICDevice.h"
#include "targets/ui/DlgProjectOptions.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;
using apptest::Template;

using apptest::PumpUntil;

std::vector<std::string> FoundNames(const std::vector<hookscan::Found>& found) {
    std::vector<std::string> names;
    for (const hookscan::Found& f : found) names.push_back(f.name);
    return names;
}

// Every hook setter and frame role the sources of the layers below declare (found by
// reading them, see HookScan.h) is installed in the running program, but for the test seams
// the program names; and everything the program reports is installed.
TEST(ProgramWiringTest, EveryHookSetterAndFrameRoleOfTheSourcesIsInstalled) {
    ASSERT_NE(CBrevantoApp::Get()->GetMainFrame(), nullptr);
    const std::vector<InstalledHook> report = ListStartupHooks(*CBrevantoApp::Get());
    std::vector<hookscan::Found> found = hookscan::HookSetters(qvtest::SourceDir());
    const std::vector<hookscan::Found> roles = hookscan::RoleInterfaces(qvtest::SourceDir());
    EXPECT_GT(found.size(), 20u);
    EXPECT_GT(roles.size(), 20u);
    found.insert(found.end(), roles.begin(), roles.end());
    EXPECT_EQ(hookscan::Unaccounted(found, report, ListTestSeams()), std::vector<std::string>{});
    for (const InstalledHook& hook : report) EXPECT_TRUE(hook.installed) << hook.name << " is not installed";
    // The program names no seam and reports no setter the sources no longer have.
    const std::vector<std::string> names = FoundNames(found);
    const auto inSources = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (const std::string& seam : ListTestSeams()) EXPECT_TRUE(inSources(seam)) << seam;
    for (const InstalledHook& hook : report)
        if (hook.name.find("Set") != std::string::npos && hook.name.rfind("CBrevantoApp::", 0) != 0)
            EXPECT_TRUE(inSources(hook.name)) << hook.name << " is reported but not in the sources";
}

// A tree with one new hook setter and one new role besides what is no hook: both are found,
// and the check fails on them until the program reports them installed.
TEST(ProgramWiringTest, AHookSetterOrRoleAddedAndNotInstalledFailsTheCheck) {
    qvtest::TempDir tree;
    std::filesystem::create_directories(tree / "widgets");
    std::filesystem::create_directories(tree / "tests/widgets");
    std::filesystem::create_directories(tree / "app/ui");
    std::ofstream(tree / "widgets/WidgetHooks.h") << "#pragma once\n"
                                                     "#include <functional>\n\n"
                                                     "namespace widgets {\n\n"
                                                     "// What a widget calls when it is pressed.\n"
                                                     "using PressHook = std::function<void(int id,\n"
                                                     "                                     bool twice)>;\n"
                                                     "void SetPressHook(PressHook hook);\n"
                                                     "void SetPressCount(int count);\n\n"
                                                     "class Widget {\n"
                                                     "public:\n"
                                                     "    void SetOwner(Widget* owner);\n"
                                                     "    static void SetDefaultSize(int size);\n"
                                                     "    static void SetPainter(void (*paint)(Widget&));\n"
                                                     "};\n\n"
                                                     "}  // namespace widgets\n\n"
                                                     "class WidgetFrames : public BVFrameRole {\n"
                                                     "public:\n"
                                                     "    virtual void ShowWidgets() = 0;\n"
                                                     "};\n";
    // Tests and the application's own windows are not read.
    std::ofstream(tree / "tests/widgets/Fake.h") << "void SetFakeHook(void (*hook)());\n";
    std::ofstream(tree / "app/ui/Frame.h") << "void SetFrameHook(void (*hook)());\n";
    std::vector<hookscan::Found> found = hookscan::HookSetters(tree.path());
    EXPECT_EQ(FoundNames(found), (std::vector<std::string>{"widgets::SetPressHook", "Widget::SetPainter"}));
    const std::vector<hookscan::Found> roles = hookscan::RoleInterfaces(tree.path());
    EXPECT_EQ(FoundNames(roles), std::vector<std::string>{"WidgetFrames"});
    found.insert(found.end(), roles.begin(), roles.end());

    // The running program's report does not have them.
    const std::vector<InstalledHook> report = ListStartupHooks(*CBrevantoApp::Get());
    EXPECT_EQ(hookscan::Unaccounted(found, report, ListTestSeams()),
              (std::vector<std::string>{"widgets::SetPressHook (widgets/WidgetHooks.h): the program does not report it",
                                        "Widget::SetPainter (widgets/WidgetHooks.h): the program does not report it",
                                        "WidgetFrames (widgets/WidgetHooks.h): the program does not report it"}));
    // Reported but not installed still fails; a seam is left alone; all installed passes.
    std::vector<InstalledHook> more = {
        {"widgets::SetPressHook", false}, {"Widget::SetPainter", true}, {"WidgetFrames", true}};
    EXPECT_EQ(hookscan::Unaccounted(found, more, ListTestSeams()),
              std::vector<std::string>{"widgets::SetPressHook (widgets/WidgetHooks.h): not installed"});
    EXPECT_EQ(hookscan::Unaccounted(found, more, {"widgets::SetPressHook"}), std::vector<std::string>{});
    more[0].installed = true;
    EXPECT_EQ(hookscan::Unaccounted(found, more, ListTestSeams()), std::vector<std::string>{});
}

class ViewFramesProgramTest : public apptest::ProgramProjectTest {};

std::vector<std::set<wxWindow*>> GroupSets(const std::vector<std::vector<wxWindow*>>& groups) {
    std::vector<std::set<wxWindow*>> sets;
    for (const auto& group : groups) sets.emplace_back(group.begin(), group.end());
    std::sort(sets.begin(), sets.end());
    return sets;
}

// A view's child frame is maximised while its page fills the notebook. A print preview over
// a notebook of two tab groups brings every page into the view's group, and when the
// preview closes the two groups come back as they were.
TEST_F(ViewFramesProgramTest, APreviewMaximisesTheViewsFrameAndTheTabGroupsComeBack) {
    CBrevantoDoc* doc = OpenExampleCopy("Macros.qvf");
    ASSERT_NE(doc, nullptr);
    ASSERT_GT(doc->GetMacroCount(), 2);
    for (int i = 0; i < doc->GetMacroCount(); ++i) CBrevantoApp::OpenMacroWindow(doc->GetMacro(i));
    wxAuiNotebook* book = Frame().GetNotebook();
    ASSERT_GT(book->GetPageCount(), 2u);
    book->SetSelection(0);
    apptest::ChooseCommand(Frame(), 33615);  // a new vertical tab group
    FrameMacroViews& views = Frame().GetMacroViews();
    const auto before = GroupSets(views.GetTabGroups());
    ASSERT_EQ(before.size(), 2u);
    CBrevantoView* view = Frame().GetMacroViews().GetActiveFlowView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen(); }));
    EXPECT_FALSE(views.IsViewFrameMaximized(*view));

    view->PrintPreview();
    // However the test ends, the preview goes before the project does.
    struct ClosePreview {
        ~ClosePreview() {
            for (wxWindow* w : std::vector<wxWindow*>(wxTopLevelWindows.begin(), wxTopLevelWindows.end()))
                if (auto* p = dynamic_cast<wxPreviewFrame*>(w); p && !p->IsBeingDeleted()) p->Close(true);
            apptest::PumpOnce();
        }
    } closePreview;
    ASSERT_TRUE(view->IsPrintPreview());
    EXPECT_TRUE(views.IsViewFrameMaximized(*view));
    ASSERT_EQ(views.GetTabGroups().size(), 1u);
    EXPECT_EQ(views.GetTabGroups()[0].size(), book->GetPageCount());
    wxPreviewFrame* preview = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* p = dynamic_cast<wxPreviewFrame*>(w); p && p->IsShown()) preview = p;
        return preview != nullptr;
    }));
    preview->Close(true);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsPrintPreview(); })) << "the preview did not end";
    EXPECT_EQ(GroupSets(views.GetTabGroups()), before);
    EXPECT_FALSE(views.IsViewFrameMaximized(*view));
    EXPECT_EQ(Frame().GetMacroViews().GetActiveFlowView(), view);
}

TEST(ProgramWiringTest, TheFrameMigratesLoadedClassesAndNamesThem) {
    // A class id the migration rules do not list loads as itself; the null id is dropped.
    const GUID someClass{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    std::vector<std::wstring> lines;
    const auto report = [&](const std::wstring& line) { lines.push_back(line); };
    EXPECT_EQ(Frame().GetComponents().MigrateComponentClsid(someClass, report), someClass);
    EXPECT_EQ(Frame().GetComponents().MigrateComponentClsid(GUID{}, report), GUID{});
    // The frame's answers are the registry's, in the program's language.
    for (const auto& rule : ComponentMigrationRules()) {
        for (const GUID& entry : rule.entries) {
            if (entry == GUID{}) continue;
            EXPECT_EQ(Frame().GetComponents().MigrateComponentClsid(entry, {}),
                      RegistryComponentClasses::Migrate(entry, {}));
        }
        if (!(rule.result == GUID{})) {
            EXPECT_EQ(Frame().GetComponents().GetComponentDisplayName(rule.result),
                      RegistryComponentClasses::DisplayName(rule.result, CBrevantoApp::Get()->GetLanguageCode()));
        }
    }
}

// A new project on the ATmega328P, answered headless.
class MegaFrame : public HeadlessDocumentFrame {
public:
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData& data) override {
        data.chipName = L"ATMEGA328P";
        return true;
    }
};

class ChipChangeProgramTest : public apptest::ProgramProjectTest {
protected:
    void TearDown() override {
        FrameDialogs::SetTextDialogRunner({});
        ProgramProjectTest::TearDown();  // the program's own boxes again
    }
    int Answer(const std::wstring&, UINT) override { return answer; }

    int answer = IDYES;
};

// Chooses the chip in the real project options dialog, shown modally, and confirms it with
// OK, within a bounded time.
int ChooseChip(wxDialog& dialog, const wxString& chip) {
    auto* options = dynamic_cast<DlgProjectOptions*>(&dialog);
    if (!options) return wxID_CANCEL;
    wxTimer timer;
    int ticks = 0;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!options->IsModal()) return;
        if (++ticks > 200) {
            options->EndModal(wxID_CANCEL);
            return;
        }
        DlgProjectOptions_Target* target = options->GetTargetPage();
        if (!target) return;
        target->SelectChip(chip.ToStdWstring());
        if (target->GetSelectedChip() != chip.ToStdWstring()) return;
        options->OnOK();
    });
    timer.Start(20);
    const int result = dialog.ShowModal();
    timer.Stop();
    return result;
}

TEST_F(ChipChangeProgramTest, AChipWithoutThePortOfAnOutputIconIsRefusedAndTheIconShown) {
    const auto file = dir / "portd.qvf";
    {
        MegaFrame frame;
        CPanelHost panel;
        CBrevantoDoc made;
        made.SetRoles(frame.Roles());
        made.SetPanelHost(&panel);
        ASSERT_TRUE(made.OnNewDocument());
        BVFlowline& other = qvexamples::NewMacro(made, L"Lights", L"");
        qvexamples::Output(made.GetFirstMacro(), qvexamples::kPortB, L"1");
        qvexamples::Output(&other, qvexamples::kPortD, L"255");
        ASSERT_TRUE(made.OnSaveDocument(plat::FromUtf8(file.string())))
            << plat::ToUtf8(made.GetFileIO().GetLastError());
        panel.DestroyPanel();
    }
    CBrevantoDoc* doc = Template().OpenDocumentFile(plat::FromUtf8(file.string()));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetDevice()->GetRequestedName(), L"ATMEGA328P");
    BVFlowline* lights = doc->FindMacro(L"Lights", true);
    ASSERT_NE(lights, nullptr);
    BVCommand* onD = nullptr;
    for (BVCommand* icon : lights->GetCommands())
        if (dynamic_cast<BVOutputCmd*>(icon)) onD = icon;
    ASSERT_NE(onD, nullptr);
    Frame().Raise();

    int dialogs = 0;
    FrameDialogs::SetTextDialogRunner([&](wxDialog& d) {
        ++dialogs;
        return ChooseChip(d, "ATTINY85");
    });
    wxCommandEvent options(wxEVT_MENU, plat::ui::WxIdOf(32977));
    options.SetEventObject(&Frame());
    Frame().GetEventHandler()->ProcessEvent(options);
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); })) << "no box about the icons";
    EXPECT_NE(messages[0].find(L"do not fit the new target chip"), std::wstring::npos) << plat::ToUtf8(messages[0]);
    EXPECT_EQ(doc->GetDevice()->GetRequestedName(), L"ATMEGA328P");
    // Yes: the icon's macro is in the active window, the icon selected.
    ASSERT_TRUE(PumpUntil([&] {
        CBrevantoView* view = CBrevantoApp::FindFlowView(lights, 0);
        return view && view->IsShownOnScreen() && CBrevantoApp::GetActiveMacro() == lights;
    })) << "the failing icon's macro is not shown";
    EXPECT_TRUE(onD->IsSelected());

    // Without that icon the same choice goes through.
    messages.clear();
    onD->SetSelected(false);
    ASSERT_TRUE(lights->DeleteCommand(onD));
    Frame().GetEventHandler()->ProcessEvent(options);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(doc->GetDevice()->GetRequestedName(), L"ATTINY85");
    EXPECT_TRUE(messages.empty()) << plat::ToUtf8(messages[0]);
}

}  // namespace
