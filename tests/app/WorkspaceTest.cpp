// Window placements and the docking workspace kept in the profile, the outside-tool defaults
// of the machine root and the AVR chip list, on the program's own application object.
#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "app/AppTestSupport.h"
#include "app/CBrevantoApp.h"
#include "app/CompilerBuild.h"
#include "app/GuiPump.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/WindowPlacements.h"
#include "common/TestSupport.h"
#include "document/ExternalViewer.h"
#include "document/ToolDefaults.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"

namespace {

using apptest::PumpOnce;
using apptest::PumpUntil;

TEST(WindowPlacementTest, TheTextHoldsExactlyTenNumbers) {
    WindowPlacement p;
    p.flags = 2;
    p.showCmd = 3;
    p.minPosition = {-1, -1};
    p.maxPosition = {-8, -30};
    p.normalPosition = {10, 20, 810, 620};
    const std::wstring text = FormatPlacement(p);
    EXPECT_EQ(text, L"2,3,-1,-1,-8,-30,10,20,810,620");
    WindowPlacement back;
    ASSERT_TRUE(ParsePlacement(text, back));
    EXPECT_EQ(back, p);
    for (const wchar_t* bad : {L"", L"1,2,3,4,5,6,7,8,9", L"1,2,3,4,5,6,7,8,9,10,11", L"1,2,3,4,5,6,7,8,9,x",
                               L"1,,3,4,5,6,7,8,9,10", L"1,2,3,4,5,6,7,8,9,10 "})
        EXPECT_FALSE(ParsePlacement(bad, back)) << plat::ToUtf8(bad);
}

TEST(WindowPlacementTest, ARectangleIsKeptOnTheVirtualScreen) {
    const VirtualScreen screen{0, 0, 1600, 1200};
    struct Case {
        RECT in, out;
    } cases[] = {
        // Wider than the screen: it spans it, at the stored height.
        {{100, 50, 2100, 450}, {0, 50, 1600, 450}},
        // Higher (and not wider): it spans the height.
        {{100, 50, 500, 1450}, {100, 0, 500, 1200}},
        // Moved, not resized, onto the screen from each side.
        {{-50, 10, 350, 310}, {0, 10, 400, 310}},
        {{1500, 1100, 1700, 1300}, {1400, 1000, 1600, 1200}},
        {{10, -40, 110, 60}, {10, 0, 110, 100}},
        {{200, 200, 400, 400}, {200, 200, 400, 400}},
    };
    for (const Case& c : cases) {
        const RECT r = KeepOnVirtualScreen(c.in, screen);
        EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top << " -> " << r.left << "," << r.top << "," << r.right << ","
                            << r.bottom;
    }
    // A screen whose origin is not 0 (a display left of the first).
    EXPECT_EQ(KeepOnVirtualScreen({-2000, 0, 100, 100}, {-1280, 0, 2880, 1024}), (RECT{-1280, 0, 820, 100}));
}

class PlacementFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "placed", wxPoint(40, 50), wxSize(400, 300));
        frame->Show();
        PumpOnce();
    }
    void TearDown() override {
        frame->Destroy();
        PumpOnce();
        AppProfile::DeleteEntry(L"WindowPlacement", L"TestWindow");
    }
    wxFrame* frame = nullptr;
};

TEST_F(PlacementFrameTest, SavedAndRestoredWithTheFlagsAndAMinimisedWindowCountsAsNormal) {
    PersistentPlacement placement(L"TestWindow");
    placement.SetWindow(frame);
    // Nothing stored yet.
    EXPECT_FALSE(placement.Restore(false, false));
    AppProfile::WriteString(L"WindowPlacement", L"TestWindow", L"0,1,0,0,0,0,100,120,500");
    EXPECT_FALSE(placement.Restore(false, false));

    // A minimised window is stored as a normal one.
    WindowPlacement minimised;
    minimised.showCmd = 2;
    minimised.normalPosition = {100, 120, 500, 420};
    ASSERT_TRUE(placement.Save(minimised));
    EXPECT_EQ(AppProfile::GetString(L"WindowPlacement", L"TestWindow"), L"0,1,0,0,0,0,100,120,500,420");

    ASSERT_TRUE(placement.Restore(false, false));
    ASSERT_TRUE(PumpUntil([&] { return frame->GetSize() == wxSize(400, 300); }));
    EXPECT_TRUE(frame->IsShown());
    // The left and top with the current size.
    frame->SetSize(250, 150);
    PumpOnce();
    ASSERT_TRUE(placement.Restore(false, true));
    PumpOnce();
    EXPECT_EQ(frame->GetSize(), wxSize(250, 150));
    // Placed but hidden; and a hidden window is stored with show command 0.
    ASSERT_TRUE(placement.Restore(true, false));
    EXPECT_FALSE(frame->IsShown());
    ASSERT_TRUE(placement.Save());
    EXPECT_EQ(AppProfile::GetString(L"WindowPlacement", L"TestWindow").substr(0, 4), L"0,0,");
}

// A frame with the docking manager and panes named as the main frame's.
class WorkspaceXmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "docks", wxPoint(0, 0), wxSize(900, 700));
        aui.SetManagedWindow(frame);
        aui.AddPane(new wxPanel(frame), wxAuiPaneInfo().Name("centre").CenterPane());
        aui.AddPane(new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200)),
                    wxAuiPaneInfo().Name("ExplorerPane").Left().BestSize(200, 200));
        aui.AddPane(new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 150)),
                    wxAuiPaneInfo().Name("MarkersPane").Bottom().BestSize(200, 150));
        aui.AddPane(new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 150)),
                    wxAuiPaneInfo().Name("WebLinksPane").Right().BestSize(200, 150).Hide());
        // Not kept: no id of its own.
        aui.AddPane(new wxPanel(frame), wxAuiPaneInfo().Name("unnamed").Right());
        aui.Update();
        frame->Show();
        PumpOnce();
    }
    void TearDown() override {
        aui.UnInit();
        frame->Destroy();
        PumpOnce();
    }
    wxAuiPaneInfo& Pane(const char* name) { return aui.GetPane(name); }

    wxFrame* frame = nullptr;
    wxAuiManager aui;
};

TEST_F(WorkspaceXmlTest, TheTextHasOneLinePerKeptPaneAndComesBack) {
    const std::wstring xml = BuildWorkspaceXml(aui);
    EXPECT_EQ(xml.substr(0, 7), L"<root>\n");
    EXPECT_EQ(xml.substr(xml.size() - 8), L"</root>\n");
    EXPECT_EQ(xml.find(L"unnamed"), std::wstring::npos);
    EXPECT_NE(xml.find(L"<pane id='33011' visible='0' />\n"), std::wstring::npos) << plat::ToUtf8(xml);
    const size_t explorer = xml.find(L"<pane id='33240' visible='1' pass='0' x0='");
    ASSERT_NE(explorer, std::wstring::npos) << plat::ToUtf8(xml);
    const std::wstring line = xml.substr(explorer, xml.find(L'\n', explorer) - explorer);
    EXPECT_NE(line.find(L"dock='59420' align='4096' hidden='0' />"), std::wstring::npos) << plat::ToUtf8(line);

    // Moved about, then the text puts every pane back.
    Pane("ExplorerPane").Right();
    Pane("MarkersPane").Hide();
    Pane("WebLinksPane").Show().Float().FloatingPosition(50, 60).FloatingSize(300, 200);
    aui.Update();
    ASSERT_TRUE(ApplyWorkspaceXml(aui, xml));
    EXPECT_EQ(Pane("ExplorerPane").dock_direction, wxAUI_DOCK_LEFT);
    EXPECT_TRUE(Pane("MarkersPane").IsShown());
    EXPECT_EQ(Pane("MarkersPane").dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_FALSE(Pane("WebLinksPane").IsShown());
}

TEST_F(WorkspaceXmlTest, ElementsApplyPassByPassAndFloatAtTheirRectangle) {
    // The pass 1 element comes first in the text but is applied after those of pass 0.
    const std::wstring xml =
        L"<root>\n"
        L"<pane id='33240' visible='1' pass='1' x0='0' y0='0' x1='200' y1='150' dock='59422' align='32768' "
        L"hidden='0' />\n"
        L"<pane id='33240' visible='1' pass='0' x0='0' y0='0' x1='200' y1='150' dock='59421' align='16384' "
        L"hidden='0' />\n"
        L"<pane id='33460' visible='1' float='1' x0='30' y0='40' x1='330' y1='240' />\n"
        L"<pane id='33011' visible='1' dock='0' align='8192' hidden='0' />\n"
        L"<pane id='99999' visible='1' pass='0' />\n"
        L"</root>\n";
    ASSERT_TRUE(ApplyWorkspaceXml(aui, xml));
    EXPECT_EQ(Pane("ExplorerPane").dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_EQ(Pane("ExplorerPane").dock_row, 1);
    ASSERT_TRUE(Pane("MarkersPane").IsFloating());
    EXPECT_EQ(Pane("MarkersPane").floating_pos, wxPoint(30, 40));
    EXPECT_EQ(Pane("MarkersPane").floating_size, wxSize(300, 200));
    // Without a dock site: the side its alignment names.
    EXPECT_TRUE(Pane("WebLinksPane").IsShown());
    EXPECT_EQ(Pane("WebLinksPane").dock_direction, wxAUI_DOCK_TOP);

    // Nothing that applies, or no XML at all: false, nothing changed.
    EXPECT_FALSE(ApplyWorkspaceXml(aui, L"<root>\n<pane id='99999' visible='0' />\n</root>\n"));
    EXPECT_FALSE(ApplyWorkspaceXml(aui, L"no workspace here"));
    EXPECT_FALSE(ApplyWorkspaceXml(aui, L""));
    EXPECT_TRUE(Pane("WebLinksPane").IsShown());
}

TEST(WorkspaceProfileTest, WithoutAStoredWorkspaceTheDefaultLayoutAndTheMarkerUntilTheNextSave) {
    CBrevantoApp* app = CBrevantoApp::Get();
    ASSERT_NE(app->GetMainFrame(), nullptr);
    app->GetMainFrame()->GetBars().ShowMainToolBar(true);
    AppProfile::WriteString(L"Workspace", nullptr, nullptr);
    EXPECT_FALSE(app->LoadWorkspace(app->GetMainFrame()));
    EXPECT_EQ(AppProfile::GetInt(L"Workspace", L"WorkspaceLoading", -1), 0);
    app->SaveWorkspace(app->GetMainFrame());
    EXPECT_EQ(AppProfile::GetInt(L"Workspace", L"WorkspaceLoading", -1), kWorkspaceComplete);
    const std::wstring xml = AppProfile::GetString(L"Workspace", L"Dockable");
    EXPECT_NE(xml.find(L"<bar id='128' visible='1'"), std::wstring::npos) << plat::ToUtf8(xml);
    // The saved workspace applies.
    EXPECT_TRUE(app->LoadWorkspace(app->GetMainFrame()));
    EXPECT_EQ(AppProfile::GetInt(L"Workspace", L"WorkspaceLoading", -1), kWorkspaceComplete);
    // A load that broke off (the marker left at 0) gives the default layout next time.
    AppProfile::WriteInt(L"Workspace", L"WorkspaceLoading", 0);
    EXPECT_FALSE(app->LoadWorkspace(app->GetMainFrame()));
    EXPECT_TRUE(AppProfile::GetString(L"Workspace", L"Dockable", L"x").empty());
}

// Machine roots of our own: each case writes the installer's tool values it reads back, which
// the shipped root leaves to the built-in defaults.
class ToolDefaultsTest : public ::testing::Test {
protected:
    void UseMachineRoot(const std::string& body) {
        std::ofstream(m_dir / "machine.reg") << body;
        // The last root goes first, so that the one kept to put back is the program's own.
        m_env.reset();
        m_env = std::make_unique<qvtest::ScopedEnv>("QV_MACHINE_REGISTRY", (m_dir / "machine.reg").string());
    }
    void TearDown() override {
        m_env.reset();
        SetToolDefaults(BuiltInToolDefaults());
        AppProfile::WriteString(L"Compiler", nullptr, nullptr);
    }
    qvtest::TempDir m_dir;
    std::unique_ptr<qvtest::ScopedEnv> m_env;
};

TEST_F(ToolDefaultsTest, TheInstallerKeyGivesTheDefaultsThatTheApplicationAndTheDocumentRead) {
    AppProfile::WriteString(L"Compiler", nullptr, nullptr);
    UseMachineRoot(
        "[Software\\Vantrelco\\QuorVaneV5_AVR\\DefaultCompiler]\n"
        "\"DefaultCompiler\"=\"/opt/avr/bin/cc.sh\"\n"
        "\"DefaultViewer\"=\"/usr/bin/less\"\n"
        "\"DefaultViewerSwitches\"=\"-N\"\n"
        "\"AllowProgConfig\"=dword:00000001\n"
        "\"AllowExtViewer\"=qword:0000000000000001\n");
    CBrevantoApp::Get()->ReadToolDefaults();
    const ToolDefaults& d = GetToolDefaults();
    EXPECT_EQ(d.compiler, L"/opt/avr/bin/cc.sh");
    // A value the installer left out keeps the built-in one.
    EXPECT_EQ(d.assembler, BuiltInToolDefaults().assembler);
    EXPECT_EQ(d.allowConfigProgram, 1u);
    // An 8-byte number is no 32-bit value.
    EXPECT_EQ(d.allowViewer, 0u);
    // The build and the viewer read the same defaults through the profile.
    EXPECT_EQ(CompilerBuild::CompilerSettings().path, L"/opt/avr/bin/cc.sh");
    EXPECT_EQ(GetViewerSetting().path, L"/usr/bin/less");
    EXPECT_EQ(GetViewerSetting().switches, L"-N");
    AppProfile::WriteString(L"Compiler", L"Viewer", L"/usr/bin/more");
    EXPECT_EQ(GetViewerSetting().path, L"/usr/bin/more");
    EXPECT_EQ(ReadProductKeyNumber(L"DefaultCompiler", L"AllowProgConfig", 7), 1u);
    EXPECT_EQ(ReadProductKeyNumber(L"DefaultCompiler", L"AllowExtViewer", 7), 7u);
    EXPECT_EQ(ReadProductKeyText(L"DefaultCompiler", L"Missing", L"none"), L"none");

    // Without the key: the built-in texts and both flags 0.
    UseMachineRoot("[Software\\Vantrelco\\QuorVaneV5_AVR]\n");
    EXPECT_FALSE(ReadToolDefaults());
    EXPECT_EQ(GetToolDefaults().compiler, BuiltInToolDefaults().compiler);
    EXPECT_EQ(GetToolDefaults().allowConfigProgram, 0u);
}

TEST(ChipListTest, OnlyTheAvrDefinitionsOfTheFolderAreListed) {
    // The shipped chip files.
    const std::vector<std::wstring> shipped = CBrevantoApp::ListAvrChips(apptest::ProgramFolder() + L"QVD/");
    EXPECT_NE(std::find(shipped.begin(), shipped.end(), L"ATMEGA328P"), shipped.end());
    CBrevantoApp::Get()->BuildChipList();
    EXPECT_EQ(
        std::set<std::wstring>(shipped.begin(), shipped.end()),
        std::set<std::wstring>(CBrevantoApp::Get()->GetAvrChips().begin(), CBrevantoApp::Get()->GetAvrChips().end()));
    // A file without the product value counts as a PIC's; case does not matter.
    qvtest::TempDir dir;
    std::ofstream(dir / "ONE.qvd") << "[Device]\nQuorvaneProduct=avr\n";
    std::ofstream(dir / "TWO.qvd") << "[Device]\nChipName=TWO\n";
    std::ofstream(dir / "THREE.QVD") << "[Device]\nQuorvaneProduct=PIC\n";
    std::ofstream(dir / "four.txt") << "[Device]\nQuorvaneProduct=AVR\n";
    // An upper-case extension is read under the file's own name.
    std::ofstream(dir / "Zeta.QVD") << "[Device]\nQuorvaneProduct=AVR\n";
    const std::vector<std::wstring> listed = CBrevantoApp::ListAvrChips(plat::FromUtf8(dir.path().string()) + L"/");
    EXPECT_EQ(std::set<std::wstring>(listed.begin(), listed.end()), (std::set<std::wstring>{L"ONE", L"Zeta"}));
}

}  // namespace
