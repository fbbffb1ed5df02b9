// The documenter in the running program: the report of an example project with the built-in
// style against its golden copy, its pictures read back as GIF files, the report shown in
// headless Chromium with its flowchart pictures, and the export wizard from the main frame's
// menu and with a folder of styles. Every wait is bounded.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/AppFrame.h"
#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/ProgramExportHost.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "documenter/ExportData.h"
#include "documenter/ui/DlgExportWizard.h"
#include "editor/ui/CBrevantoView.h"
#include "model/BVFlowline.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/MessageBoxUi.h"

// POSIX leaves this declaration to the program itself. RunBounded hands it to posix_spawnp so that
// the child starts with the test's own environment.
extern char** environ;

namespace {

using apptest::Frame;

using apptest::PumpUntil;

// The program's host with fixed tool settings (the defaults name the program folder) and,
// when given, a folder of its own for the styles.
class TestExportHost : public ProgramExportHost {
public:
    // The key comes back in the value, so the report does not depend on the tool settings of the
    // machine, and the angle brackets give it characters that HTML must escape.
    std::wstring GetCompilerSetting(const std::wstring& key) override { return L"avr-gcc <" + key + L">"; }
    // An empty appFolder means the program's real folder, so only a test that fills the field
    // changes where styles are looked for.
    std::wstring GetAppFolder() override { return appFolder.empty() ? ProgramExportHost::GetAppFolder() : appFolder; }
    std::wstring appFolder;
};

// Binary mode keeps line ends as they are, so golden comparisons are byte for byte. A file that
// cannot be opened gives an empty string, and the caller's comparison reports it.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stays 0 by 0 when the picture could not be read, which no real picture size equals.
struct GifSize {
    int width = 0, height = 0;
};

// DGifSlurp decodes the whole file, so a picture with broken data fails here even if its header is
// good. The size is the GIF's logical screen, and it is taken only when the file holds exactly one
// image.
GifSize ReadGifSize(const std::filesystem::path& file) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif) return {};
    GifSize size;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) size = {gif->SWidth, gif->SHeight};
    // The handle is closed after a failed decode too, since only a failed open returns earlier.
    DGifCloseFile(gif, &error);
    return size;
}

// Runs a program with a time bound; its exit code, or -1 when it could not start or ran over.
int RunBounded(const std::vector<std::string>& args, int timeoutMs) {
    // The pointers lead into the strings of args, which must stay alive and unchanged until the
    // spawn call returns.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // The spawn call finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // With the group attribute left at its default of 0, the child leads a new process group whose
    // number is its own pid. The kill below relies on that to reach the child's helper processes
    // as well.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Its chatter about the missing session bus goes nowhere.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // The result is an error number, 0 for success; errno is not used. The name is looked up on
    // the PATH.
    const int failed = posix_spawnp(&pid, argv[0], &quiet, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    posix_spawnattr_destroy(&attr);
    if (failed) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    // With WNOHANG the call answers 0 as long as the child runs, so the loop polls every 50 ms and
    // leaves once the child has been reaped.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            // A negative pid signals the whole group. The blocking waitpid after it collects the
            // killed child, so that no zombie is left.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A child ended by a signal has no exit code and counts as -1, like one that ran over.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pixels whose colour is clearly not grey (pictures of coloured icons, not text or borders).
int ColouredPixels(const plat::Bitmap& picture) {
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint32_t p = picture.Pixel(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // The spread between the strongest and weakest channel measures colour: 200, 180, 170
            // has a spread of 30 and is not counted, while 255, 128, 0 has 255 and is.
            if (std::max({r, g, b}) - std::min({r, g, b}) > 40) ++count;
        }
    return count;
}

// Runs the dialog that the command opens: the step is called on a timer while the wizard is
// modal until it answers true; the wizard is cancelled when it is still open after 10 s.
void WithWizard(const std::function<void()>& open, const std::function<bool(DlgExportWizard&)>& step) {
    wxTimer timer;
    int ticks = 0;
    // The step may run an event loop of its own, for instance through a message box, and the timer
    // would then fire inside it. This flag keeps the step from being entered a second time.
    bool busy = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (busy) return;
        for (wxWindow* w : wxTopLevelWindows) {
            auto* wizard = dynamic_cast<DlgExportWizard*>(w);
            if (!wizard || !wizard->IsModal()) continue;
            busy = true;
            // Only ticks that find the wizard modal are counted: 500 of them at 20 ms make the 10
            // s. Past the limit the step is no longer called, as the left side already decides.
            if (++ticks > 500 || step(*wizard)) {
                // The step may have closed the dialog through OnOK, and EndModal is valid only for
                // a dialog that is still modal.
                if (wizard->IsModal()) wizard->EndModal(wxID_CANCEL);
            }
            busy = false;
            return;
        }
    });
    // Started before open(), because that call blocks in the dialog's modal loop; the ticks are
    // delivered from inside it.
    timer.Start(20);
    open();
    timer.Stop();
}

wxChoice* Styles(DlgExportWizard& wizard) {
    // The control is found by its dialog number, translated to the wx id. The result is null when
    // there is no such control or it is of another type.
    return dynamic_cast<wxChoice*>(wizard.FindWindow(plat::ui::WxIdOf(33242)));
}

wxTextCtrl* Output(DlgExportWizard& wizard) {
    return dynamic_cast<wxTextCtrl*>(wizard.FindWindow(plat::ui::WxIdOf(33208)));
}

// Each test starts with a fresh copy of the same example project open in the running program and
// an empty message list, so what it finds in messages comes from its own steps.
class DocumenterProgramTest : public apptest::ProgramProjectTest {
protected:
    void SetUp() override {
        ProgramProjectTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure()) return;
        file = dir / "Macros.qvf";
        doc = OpenExampleCopy("Macros.qvf");
        ASSERT_NE(doc, nullptr);
        WaitForFirstFlowView();
        // What opening the project said is not the documenter's.
        messages.clear();
    }

    // The project's report with the built-in style.
    std::filesystem::path Export(const std::string& name) {
        // The ampersand, angle brackets and both kinds of quotes put the escaping of the title
        // into the golden text; the description does the same for markup tags in either case, a
        // line break and a double blank.
        doc->SetProjectTitle(L"Macros & <Co> \"quoted\" 'too'");
        doc->SetProjectDescription(L"[b]Bold[/b] [B]not[/B]\nsecond  line");
        ExportHtml html(host);
        const std::filesystem::path out = dir / name;
        EXPECT_TRUE(html.Open(plat::FromUtf8(out.string())));
        EXPECT_TRUE(html.Run(L""));
        // Closed before the path goes back, because callers read the file at once.
        html.Close();
        return out;
    }

    // A member rather than a local of SetUp, so the fixed login name holds through the whole test
    // and the report cannot vary with who runs it.
    qvtest::ScopedEnv user{"LOGNAME", "tester"};
    TestExportHost host;
    std::filesystem::path file;
    CBrevantoDoc* doc = nullptr;
};

TEST_F(DocumenterProgramTest, TheBuiltInStyleWritesTheGoldenReportWithGifPictures) {
    const std::filesystem::path out = Export("Macros.html");
    std::string html = ReadText(out);
    // The picture sizes are the GIF files' own, in order: the chip, then each macro.
    const std::regex picture("<IMG src='Macros_files/(file_\\d\\d\\.gif)' style='width:(\\d+); height:(\\d+);'>");
    std::vector<std::string> files;
    // The sizes are compared with the files here, because further down they are replaced by W and
    // H before the golden comparison.
    for (auto it = std::sregex_iterator(html.begin(), html.end(), picture); it != std::sregex_iterator(); ++it) {
        const GifSize size = ReadGifSize(dir / "Macros_files" / (*it)[1].str());
        EXPECT_EQ(size.width, std::stoi((*it)[2])) << (*it)[1];
        EXPECT_EQ(size.height, std::stoi((*it)[3])) << (*it)[1];
        files.push_back((*it)[1]);
    }
    // Fatal on a mismatch, since files[1] and files.back() are used below. The 1 is the chip's
    // picture.
    ASSERT_EQ(files.size(), static_cast<size_t>(1 + doc->GetMacroCount()));
    EXPECT_EQ(files[0], "file_00.gif");
    // The counting starts at 00 with the chip, so a project of two macros ends with file_02.gif.
    // The single digit appended here suits up to nine macros.
    EXPECT_EQ(files.back(), "file_0" + std::to_string(doc->GetMacroCount()) + ".gif");
    // A macro's picture is the flowchart as the view exports it at zoom 64.
    const std::unique_ptr<wxImage> main = RenderFlowchartImage(doc->GetFirstMacro(), 64);
    ASSERT_TRUE(main);
    const GifSize first = ReadGifSize(dir / "Macros_files" / files[1]);
    EXPECT_EQ(first.width, main->GetWidth());
    EXPECT_EQ(first.height, main->GetHeight());

    // With the sizes masked, the golden file stays valid when a picture's measurements change.
    html = std::regex_replace(html, std::regex("style='width:\\d+; height:\\d+;'"), "style='width:W; height:H;'");
    const std::filesystem::path golden = qvtest::SourceDir() / "tests/documenter/golden/Macros.html";
    // With this variable set, the golden file is replaced by the present output first, so the
    // comparison below then reads back what was just written.
    if (std::getenv("QV_WRITE_GOLDEN")) qvtest::WriteAll(golden, html);
    EXPECT_EQ(html, ReadText(golden)) << "written to " << out;
}

TEST_F(DocumenterProgramTest, ThePreviewListsTheHeadingsOfTheBuiltInStyle) {
    ExportTOC contents(host);
    contents.SetContentsMode(true);
    doc->SetProjectTitle(L"T [b]x[/b]");
    ASSERT_TRUE(contents.Run(L""));
    const std::wstring picture = LanguageText(509) + L":";
    // Each entry is a digit followed by its text. The title set above as "T [b]x[/b]" is expected
    // as "T x", without its markup.
    std::vector<std::wstring> expected = {L"0",
                                          L"1" + LanguageText(33606),
                                          L"3T x",
                                          L"4" + LanguageText(33438),
                                          L"1" + LanguageText(33442),
                                          L"3" + LanguageText(33443),
                                          L"4" + LanguageText(33440),
                                          L"4" + LanguageText(33441),
                                          L"5" + picture + LanguageText(195),
                                          L"4" + LanguageText(33445),
                                          L"1" + LanguageText(33446),
                                          L"3" + LanguageText(33447),
                                          L"4" + LanguageText(194),
                                          L"4" + LanguageText(33378),
                                          L"4" + LanguageText(33371),
                                          L"4" + LanguageText(33375),
                                          L"4" + LanguageText(33374)};
    // The macros follow the fixed part in project order, each with the same run of entries; only
    // the headings for locals vary.
    for (int i = 0; i < doc->GetMacroCount(); ++i) {
        BVFlowline* macro = doc->GetMacro(i);
        expected.push_back(L"1" + macro->GetName());
        expected.push_back(L"3" + LanguageText(33452) + L" " + macro->GetName());
        expected.push_back(L"4" + LanguageText(33454));
        expected.push_back(L"4" + LanguageText(33376));
        int constants = 0, variables = 0;
        // The conditional picks the counter that is incremented.
        for (int l = 0; l < macro->GetLocalCount(); ++l) (macro->GetLocal(l)->IsConstant() ? constants : variables)++;
        // A macro without locals still gets the heading that variables get. One with two constants
        // and one variable gets both headings, constants first.
        if (constants == 0 && variables == 0) expected.push_back(L"4" + LanguageText(33374));
        if (constants > 0) expected.push_back(L"4" + LanguageText(33375));
        if (variables > 0) expected.push_back(L"4" + LanguageText(33374));
        expected.push_back(L"5" + picture + LanguageText(33481));
        // The same entry is expected twice for each macro; this is not a slip of copying, as the
        // whole list is compared.
        expected.push_back(L"5" + picture + LanguageText(33481));
    }
    EXPECT_EQ(contents.GetContents(), expected);
}

TEST_F(DocumenterProgramTest, ChromiumShowsTheReportWithItsFlowchartPictures) {
    Export("Macros.html");
    const auto shoot = [&](const std::string& page, const std::filesystem::path& png) {
        // The profile lies in the test's folder, apart from any other Chromium profile. A
        // screenshot covers just the window, hence the great height for a long report.
        return RunBounded({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                           "--user-data-dir=" + (dir / "chromium").string(), "--window-size=1000,4000",
                           "--screenshot=" + png.string(), "file://" + (dir / page).string()},
                          90000);
    };
    // A failed first shot skips the test, as the browser may not work on this machine. Once it has
    // worked, the second shot must succeed too.
    if (shoot("Macros.html", dir / "with.png") != 0 || !std::filesystem::exists(dir / "with.png"))
        GTEST_SKIP() << "headless chromium could not start or make a screenshot here";
    // The same report without its pictures is the measure of what the pictures add.
    std::filesystem::remove_all(dir / "Macros_files");
    ASSERT_EQ(shoot("Macros.html", dir / "without.png"), 0);
    const std::unique_ptr<plat::Bitmap> with = plat::Bitmap::LoadFile((dir / "with.png").string());
    const std::unique_ptr<plat::Bitmap> without = plat::Bitmap::LoadFile((dir / "without.png").string());
    ASSERT_TRUE(with && without);
    int flowcharts = 0;
    // The same flowcharts are rendered directly at zoom 64 to learn how many coloured pixels they
    // should bring to the page.
    for (int i = 0; i < doc->GetMacroCount(); ++i) {
        const std::unique_ptr<wxImage> image = RenderFlowchartImage(doc->GetMacro(i), 64);
        ASSERT_TRUE(image);
        plat::Bitmap bitmap(image->GetWidth(), image->GetHeight());
        const unsigned char* rgb = image->GetData();
        // wxImage keeps three bytes per pixel, row after row without gaps, so the pointer runs on
        // and is not reset per row. Bytes 255, 128, 0 become 0xFF8000, the layout ColouredPixels
        // takes apart.
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x, rgb += 3)
                bitmap.SetPixel(x, y, (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2]);
        flowcharts += ColouredPixels(bitmap);
    }
    // Without any colour in the flowcharts the comparison below would show nothing about them.
    ASSERT_GT(flowcharts, 0);
    // Half is enough, which leaves room for scaling or for pictures beyond the window: flowcharts
    // with 10000 coloured pixels must add more than 5000.
    EXPECT_GT(ColouredPixels(*with) - ColouredPixels(*without), flowcharts / 2)
        << "with " << ColouredPixels(*with) << ", without " << ColouredPixels(*without) << ", pictures " << flowcharts;
}

TEST_F(DocumenterProgramTest, TheWizardFromTheMenuWritesTheReportAndRemembersTheChoice) {
    const std::filesystem::path out = dir / "wizard.html";
    // A folder with a report's name makes the output path impossible to write as a file.
    std::filesystem::create_directory(dir / "taken.html");
    // The choices are static and outlive a dialog, so one made by an earlier test would change the
    // default path and style expected here.
    DlgExportWizard::ForgetLastChoices();
    std::wstring preview;
    int step = 0;
    WithWizard([] { apptest::ChooseCommand(Frame(), 33212); },
               [&](DlgExportWizard& wizard) {
                   // The first call makes the failing attempt and answers false, so the next tick
                   // calls the step again on the same open dialog.
                   if (step++ == 0) {
                       // A report over a folder cannot be written: both messages, the dialog stays.
                       EXPECT_EQ(Output(wizard)->GetValue().ToStdWstring(),
                                 plat::FromUtf8((dir / "Macros.html").string()));
                       // Copied while the dialog exists; the checks on it come after the wizard
                       // has gone.
                       preview = wizard.GetPreview()->GetValue().ToStdWstring();
                       Output(wizard)->SetValue(wxString::FromUTF8((dir / "taken.html").string()));
                       wizard.OnOK();
                       EXPECT_TRUE(wizard.IsModal());
                       return false;
                   }
                   EXPECT_EQ(Styles(wizard)->GetStringSelection().ToStdWstring(), LanguageText(442));
                   Output(wizard)->SetValue(wxString::FromUTF8(out.string()));
                   wizard.OnOK();
                   return true;
               });
    ASSERT_EQ(messages.size(), 2u);
    const std::wstring taken = plat::FromUtf8((dir / "taken.html").string());
    EXPECT_EQ(messages[0], FormatMessageText(LanguageText(149), {taken}));
    EXPECT_EQ(messages[1], FormatMessageText(LanguageText(406), {taken}));
    EXPECT_NE(preview.find(LanguageText(33606)), std::wstring::npos) << plat::ToUtf8(preview);
    EXPECT_NE(preview.find(L"    " + LanguageText(33452) + L" " + doc->GetFirstMacro()->GetName()), std::wstring::npos);
    EXPECT_NE(ReadText(out).find("</HTML>"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "wizard_files" / "file_01.gif"));
    EXPECT_EQ(DlgExportWizard::GetLastOutputFile(), plat::FromUtf8(out.string()));
    EXPECT_EQ(DlgExportWizard::GetLastStyleName(), LanguageText(442));
    // The choices last until the project closes.
    CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
    EXPECT_TRUE(DlgExportWizard::GetLastOutputFile().empty());
}

TEST_F(DocumenterProgramTest, TheWizardListsOnlyReportStylesAndSelectsTheRememberedOne) {
    const std::filesystem::path styles = dir / "program" / "AutoDoc";
    std::filesystem::create_directories(styles);
    // Only c_mine.xml is expected in the list; this one carries another style value in its info
    // element.
    qvtest::WriteAll(styles / "a_skin.xml", std::string("<skin><info style=\"skin\" name=\"Icons\"/></skin>"));
    qvtest::WriteAll(styles / "b_noname.xml", std::string("<root><info style=\"autodoc\" name=\"\"/></root>"));
    qvtest::WriteAll(styles / "c_mine.xml",
                     std::string("<root><info style=\"autodoc\" name=\"Mine\"/>"
                                 "<page title=\"My page\"><text text=\"$projdesc\"/></page></root>"));
    host.appFolder = plat::FromUtf8((dir / "program").string()) + L"/";
    // Done once before the loop and not per round, since the second round must find what the first
    // one chose.
    DlgExportWizard::ForgetLastChoices();
    const std::filesystem::path out = dir / "mine.html";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::wstring> listed;
        std::wstring selected, preview;
        // Called directly instead of through the menu, so that the wizard works with this test's
        // host and its styles folder.
        WithWizard([&] { RunExportWizard(host); },
                   [&](DlgExportWizard& wizard) {
                       for (unsigned i = 0; i < Styles(wizard)->GetCount(); ++i)
                           listed.push_back(Styles(wizard)->GetString(i).ToStdWstring());
                       selected = Styles(wizard)->GetStringSelection().ToStdWstring();
                       if (round == 0) {
                           // Setting a wxChoice from code sends no event, so the handler is called
                           // by hand. Index 1 is "Mine", after the built-in style.
                           Styles(wizard)->SetSelection(1);
                           wizard.OnStyleChanged();
                       }
                       // In the second round nothing is selected by the test, so the same preview
                       // shows that the remembered style also fills it.
                       preview = wizard.GetPreview()->GetValue().ToStdWstring();
                       Output(wizard)->SetValue(wxString::FromUTF8(out.string()));
                       wizard.OnOK();
                       return true;
                   });
        EXPECT_EQ(listed, (std::vector<std::wstring>{LanguageText(442), L"Mine"}));
        EXPECT_EQ(selected, round == 0 ? LanguageText(442) : L"Mine");
        EXPECT_EQ(preview, L"  My page\n");
        EXPECT_NE(ReadText(out).find("<a name='My page'></a>"), std::string::npos);
    }
    // No message is expected in either round, although the second writes over the first one's
    // report; each one found fails the test with its text.
    for (const std::wstring& m : messages) ADD_FAILURE() << plat::ToUtf8(m);
}

}  // namespace
