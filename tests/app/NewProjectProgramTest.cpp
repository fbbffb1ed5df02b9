// A new project in the running program: the clock typed into its options dialog is the
// project's clock, its chip window comes up beside the bars and panes, and the save dialogs of the untitled project
// (Save As, the picture export and the HTML report's file) start in the user's documents folder, not in the folder the
// program was started from. Every dialog is answered inside its real modal loop, bounded.
#include <gtest/gtest.h>
#include <wx/filedlg.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/ChipWindowPlace.h"
#include "app/DialogDriver.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ui/CBrevantoDocManager.h"
#include "app/ui/ChipWindows.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "documenter/ui/DlgExportWizard.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageDialog.h"
#include "support/AppProfile.h"
#include "support/ui/CChildDialog.h"
#include "targets/BVPICDevice.h"
#include "targets/ui/DlgProjectOptions.h"

namespace {

using apptest::Frame;

constexpr unsigned kCmdNew = 0xE100, kCmdSaveAs = 0xE104, kCmdExportBitmap = 32975, kCmdExportJpeg = 32976,
                   kCmdExportHtml = 33212;
constexpr int kClockList = 1024;

class NewProjectProgramTest : public apptest::ProgramProjectTest, protected apptest::DialogDriver {
protected:
    void TearDown() override {
        CBrevantoDocManager::SetDialogRunner({});
        ProgramProjectTest::TearDown();
    }
    // File > New with the options dialog: its General page shown, the clock typed, OK.
    CBrevantoDoc* NewProjectWithClock(const std::string& clock) {
        const bool closed = RunWithDialogs([] { apptest::ChooseCommand(Frame(), kCmdNew); },
                                           {On<DlgProjectOptions>([](DlgProjectOptions& d) {
                                                CDlgTabCtrl* tabs = d.GetTabs();
                                                for (size_t i = 0; tabs && i < tabs->GetPageCount(); ++i)
                                                    if (tabs->GetPage(i)->FindWindow(kClockList)) tabs->SetSelection(i);
                                                return true;
                                            }),
                                            Type(kClockList, clock), Click(plat::ui::kIdOk)});
        EXPECT_TRUE(closed);
        return CBrevantoApp::GetDocument();
    }
};

TEST_F(NewProjectProgramTest, TheClockTypedInTheNewProjectsOptionsIsItsClock) {
    CBrevantoDoc* doc = NewProjectWithClock("16000000");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetClock(), 16000000);
    // The debug delay left as proposed follows that clock.
    EXPECT_EQ(doc->GetIcdSettings().delay, CBrevantoDoc::DefaultIcdDelay(16000000));
    EXPECT_FALSE(doc->IsModified());
    for (const std::wstring& m : messages) ADD_FAILURE() << plat::ToUtf8(m);
}

// With no place stored, as for a new user: the window is the new project's chip's, at the
// flowcharts' top-right corner, never over the menu bar or the main toolbar.
TEST_F(NewProjectProgramTest, TheChipWindowOfANewProjectComesUpBesideTheBarsAndPanes) {
    AppProfile::DeleteEntry(L"WindowPlacement", ChipViewRole::kPlacementName);
    CBrevantoDoc* doc = NewProjectWithClock("20000000");
    ASSERT_NE(doc, nullptr);
    PICView* chip = Frame().GetChipView().GetView();
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(apptest::PumpUntil([&] { return chip->IsShownOnScreen(); }));
    // Once the new project's panes are laid out.
    const wxRect display = wxGetClientDisplayRect();
    const auto corner = [&] {
        return ChipViewRole::FloatingPosition(ChipViewRole::FlowchartArea(Frame()), chip->GetSize(),
                                              wxSize(display.GetRight() + 1, display.GetBottom() + 1), 1, 0, 0);
    };
    EXPECT_TRUE(apptest::PumpUntil([&] { return chip->GetPosition() == corner(); }))
        << apptest::RectText(wxRect(chip->GetPosition(), chip->GetSize()));
    apptest::PumpUntil([] { return false; }, 300);
    apptest::ExpectChipWindowBesideTheBarsAndPanes(Frame(), *chip);
    AppProfile::DeleteEntry(L"WindowPlacement", ChipViewRole::kPlacementName);
}

TEST_F(NewProjectProgramTest, TheSaveDialogsOfAnUntitledProjectStartInTheDocumentsFolder) {
    // A user whose documents folder is named in the desktop's user folders.
    const std::filesystem::path home = dir / "home", papers = home / "Papers";
    std::filesystem::create_directories(papers);
    std::filesystem::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    qvtest::ScopedEnv homeVariable("HOME", home.string()), config("XDG_CONFIG_HOME", (home / ".config").string());
    CBrevantoDoc* doc = NewProjectWithClock("20000000");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GetPathName().empty());
    struct Asked {
        std::string folder, name;
    };
    std::vector<Asked> asked;
    CBrevantoDocManager::SetDialogRunner([&](FileDialogRequest& d, wxString&) {
        asked.push_back({d.GetDirectory().utf8_string(), d.GetFilename().utf8_string()});
        return static_cast<int>(wxID_CANCEL);
    });
    for (const unsigned command : {kCmdSaveAs, kCmdExportBitmap, kCmdExportJpeg})
        apptest::ChooseCommand(Frame(), command);
    // The report's file: the untitled project's report has no folder, so OK asks for one;
    // that dialog is cancelled and the wizard with it.
    EXPECT_TRUE(RunWithDialogs([] { apptest::ChooseCommand(Frame(), kCmdExportHtml); },
                               {On<DlgExportWizard>([](DlgExportWizard& w) {
                                   w.OnOK();
                                   if (w.IsModal()) w.EndModal(wxID_CANCEL);
                                   return true;
                               })}));
    ASSERT_EQ(asked.size(), 4u);
    // The exports propose the picture's or report's name (Save As proposes none).
    const std::vector<std::string> names = {"", "Untitled - Main.bmp", "Untitled - Main.jpg", "Untitled.html"};
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].folder, papers.string()) << i;
        EXPECT_EQ(asked[i].name, names[i]) << i;
    }
    // Without a documents folder of its own the user's home folder is the start.
    std::filesystem::remove(home / ".config" / "user-dirs.dirs");
    std::filesystem::remove_all(papers);
    asked.clear();
    apptest::ChooseCommand(Frame(), kCmdExportBitmap);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].folder, home.string());
}

}  // namespace
