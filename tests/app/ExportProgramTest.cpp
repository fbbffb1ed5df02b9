// Exports of a saved project in the running program: the HTML report of the built-in style
// leaves the open flowchart view drawing its own macro's texts, and the bitmap and JPEG
// exports from the File menu propose the project's name with the picture's extension in the
// project's folder and write files of that format.
#include <gtest/gtest.h>
#include <wx/filedlg.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ui/CBrevantoDocManager.h"
#include "app/ui/ProgramExportHost.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "documenter/ExportData.h"
#include "editor/ui/CBrevantoView.h"
#include "model/BVFlowline.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/text/Text.h"

namespace {

using apptest::Frame;

class ExportProgramTest : public apptest::ProgramProjectTest {
protected:
    void SetUp() override {
        ProgramProjectTest::SetUp();
        if (HasFatalFailure()) return;
        doc = OpenExampleCopy("Macros.qvf");
        ASSERT_NE(doc, nullptr);
        ASSERT_GT(doc->GetMacroCount(), 1);
        view = ShownFlowView();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetMacro(), doc->GetFirstMacro());
    }
    void TearDown() override {
        CBrevantoDocManager::SetDialogRunner({});
        ProgramProjectTest::TearDown();
    }
    // The texts the view draws for its macro, in drawing order.
    std::vector<std::wstring> DrawnTexts() {
        const wxSize size = view->GetClientSize();
        plat::RecordingDC dc(size.x, size.y);
        view->PrepareDC(dc);
        view->OnDraw(dc, false, SIZE{size.x * 4, -size.y * 4});
        std::vector<std::wstring> texts;
        for (const plat::RecordedCall& c : dc.Calls())
            if (!c.text.empty()) texts.push_back(c.text);
        return texts;
    }

    CBrevantoDoc* doc = nullptr;
    CBrevantoView* view = nullptr;
};

TEST_F(ExportProgramTest, TheHtmlReportLeavesTheOpenViewDrawingItsOwnMacro) {
    const std::vector<std::wstring> before = DrawnTexts();
    ASSERT_FALSE(before.empty());
    ProgramExportHost host;
    {
        ExportHtml html(host);
        ASSERT_TRUE(html.Open(plat::FromUtf8((dir / "report.html").string())));
        ASSERT_TRUE(html.Run(L""));
    }
    EXPECT_EQ(DrawnTexts(), before);
    // And on the screen, once the window has painted again.
    view->wxWindow::Refresh();
    apptest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(DrawnTexts(), before);
    EXPECT_EQ(view->GetMacro(), doc->GetFirstMacro());
}

TEST_F(ExportProgramTest, PictureExportsProposeTheProjectsNameAndWriteTheirFormat) {
    const struct {
        unsigned command;
        const char* proposed;
        std::vector<unsigned char> magic;
    } cases[] = {
        {32975, "Macros - Main.bmp", {'B', 'M'}},
        {32976, "Macros - Main.jpg", {0xFF, 0xD8, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposed);
        std::string folder, proposed;
        CBrevantoDocManager::SetDialogRunner([&](FileDialogRequest& d, wxString& path) {
            folder = d.GetDirectory().utf8_string();
            proposed = d.GetFilename().utf8_string();
            path = wxString::FromUTF8((dir / "picture").string() + std::to_string(c.command));
            return static_cast<int>(wxID_OK);
        });
        apptest::ChooseCommand(Frame(), c.command);
        EXPECT_EQ(folder, dir.path().string());
        EXPECT_EQ(proposed, c.proposed);
        // A name typed without extension gets the format's.
        const std::filesystem::path written =
            dir / ("picture" + std::to_string(c.command) + std::string(proposed.substr(proposed.rfind('.'))));
        ASSERT_TRUE(std::filesystem::is_regular_file(written)) << written;
        const std::vector<unsigned char> bytes = qvtest::ReadAll(written);
        ASSERT_GE(bytes.size(), c.magic.size());
        EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), bytes.begin()));
    }
    for (const std::wstring& m : messages) ADD_FAILURE() << plat::ToUtf8(m);
}

}  // namespace
