// What the running program installs at start-up for the layers below it, checked in the
// program's own main frame, and a chip change refused in the running program: the project
// options dialog answered for real, the box asked, and the failing icon shown in its window.
// Every wait is bounded.
#include <gtest/gtest.h>
#include <wx/timer.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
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

TEST(ProgramWiringTest, EveryStartupHookAndFrameRoleIsInstalledOrListedAsNotYet) {
    // What is not installed yet, with the issue that installs it. This list only shrinks:
    // a hook installed now must leave it, and nothing new may join it.
    const std::map<std::string, int> notYet = {};
    // Every hook and role there is.
    const std::set<std::string> expected = {"SetMessageBoxHook",
                                            "KT_ATE::SetHost",
                                            "BVComponent::SetHelpHook",
                                            "BVComponent::SetCustomiseCodeHook",
                                            "SetModelOptions",
                                            "SetIconDialogs",
                                            "SetVariableDialogs",
                                            "BVIconDialogs::EditIcon decision",
                                            "BVIconDialogs::EditIcon delay",
                                            "BVIconDialogs::EditIcon interrupt",
                                            "BVIconDialogs::EditIcon macro call",
                                            "BVIconDialogs::EditIcon component macro call",
                                            "BVIconDialogs::EditIcon input",
                                            "BVIconDialogs::EditIcon output",
                                            "BVIconDialogs::EditIcon loop",
                                            "BVIconDialogs::EditIcon switch",
                                            "SetDelayWindowFactory",
                                            "CBrevantoApp::SetSimulationKeyTarget",
                                            "BVProjectDialogs",
                                            "BVMacroExchangeDialogs",
                                            "BVDocumentViews",
                                            "BVDocumentExplorer",
                                            "BVChipPicture",
                                            "BVRunWindows",
                                            "BVDebugViews",
                                            "BVDocumentAlerts",
                                            "BVComponentLoading",
                                            "BVNetworkLink",
                                            "BVBuildWindows",
                                            "BVCodeViewer",
                                            "BVComponentCommands",
                                            "FlowViewList",
                                            "FlowViewTexts",
                                            "FlowViewExplorer",
                                            "FlowViewDescriptionEditor",
                                            "FlowViewPanel",
                                            "FlowViewBars",
                                            "FlowViewComponentsBar",
                                            "FlowViewChipView",
                                            "FlowViewFrames",
                                            "BVRunDebugViews",
                                            "BVRunChipView",
                                            "BVRunExplorer",
                                            "BVRunFlowView",
                                            "BVRunPanel"};
    ASSERT_NE(CBrevantoApp::Get()->GetMainFrame(), nullptr);
    std::set<std::string> seen;
    for (const InstalledHook& hook : ListStartupHooks(*CBrevantoApp::Get())) {
        seen.insert(hook.name);
        const auto late = notYet.find(hook.name);
        if (late == notYet.end())
            EXPECT_TRUE(hook.installed) << hook.name << " is not installed";
        else
            EXPECT_FALSE(hook.installed) << hook.name << " is installed now: take it off the list (issue "
                                         << late->second << ")";
    }
    EXPECT_EQ(seen, expected);
    for (const auto& [name, issue] : notYet) EXPECT_TRUE(expected.count(name)) << name;
}

TEST(ProgramWiringTest, TheFrameMigratesLoadedClassesAndNamesThem) {
    // A class id the migration rules do not list loads as itself; the null id is dropped.
    const GUID someClass{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    std::vector<std::wstring> lines;
    const auto report = [&](const std::wstring& line) { lines.push_back(line); };
    EXPECT_EQ(Frame().MigrateComponentClsid(someClass, report), someClass);
    EXPECT_EQ(Frame().MigrateComponentClsid(GUID{}, report), GUID{});
    // The frame's answers are the registry's, in the program's language.
    for (const auto& rule : ComponentMigrationRules()) {
        for (const GUID& entry : rule.entries) {
            if (entry == GUID{}) continue;
            EXPECT_EQ(Frame().MigrateComponentClsid(entry, {}), RegistryComponentClasses::Migrate(entry, {}));
        }
        if (!(rule.result == GUID{})) {
            EXPECT_EQ(Frame().GetComponentDisplayName(rule.result),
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
        CMainFrame::SetTextDialogRunner({});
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
        made.SetFrame(&frame);
        made.SetPanelHost(&panel);
        ASSERT_TRUE(made.OnNewDocument());
        BVFlowline& other = qvexamples::NewMacro(made, L"Lights", L"");
        qvexamples::Output(made.GetFirstMacro(), qvexamples::kPortB, L"1");
        qvexamples::Output(&other, qvexamples::kPortD, L"255");
        ASSERT_TRUE(made.OnSaveDocument(plat::FromUtf8(file.string()))) << plat::ToUtf8(made.GetLastError());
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
    CMainFrame::SetTextDialogRunner([&](wxDialog& d) {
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
