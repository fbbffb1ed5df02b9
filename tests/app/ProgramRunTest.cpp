// The built program QuorvaneV5 started as a user starts it, on the same virtual display. Its
// windows are seen through the X server's window tree; every wait is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/AppTestSupport.h"
#include "app/ProgramRunner.h"
#include "common/TestSupport.h"
#include "platform/text/Text.h"

namespace {

using apptest::CountWindows;
using apptest::Program;
using apptest::WaitForWindow;

class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
        m_before = CountWindows("Quorvane");
    }
    qvtest::TempDir settings;
    int m_before = 0;
};

TEST_F(ProgramRunTest, WithoutAFileTheStartDialogIsShown) {
    Program program({}, settings.path());
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(WaitForWindow("Quorvane V5", qvtest::kHangMs)) << program.Log();
    EXPECT_TRUE(WaitForWindow("Quorvane", qvtest::kHangMs, m_before + 1)) << program.Log();
    EXPECT_EQ(program.WaitExit(0), -1);
}

TEST_F(ProgramRunTest, OnADesktopTheStartDialogOpensInFrontOfTheMainWindowWithTheFocus) {
    apptest::ManagedDisplay desktop;
    ASSERT_TRUE(desktop.Ready()) << desktop.Failure();
    Program program({}, settings.path(), {}, desktop.Name());
    ASSERT_TRUE(program.Started());
    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    std::vector<std::string> stack;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvtest::kHangMs);
    while (std::chrono::steady_clock::now() < deadline) {
        stack = desktop.Stacking();
        if (has(stack, "Quorvane") && has(stack, "Quorvane V5")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(has(stack, "Quorvane") && has(stack, "Quorvane V5")) << program.Log();
    // Past the main window's own maximising and activation: the dialog stays on top.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stack = desktop.Stacking();
    ASSERT_FALSE(stack.empty());
    const auto frame = std::find(stack.begin(), stack.end(), "Quorvane V5");
    const auto dialog = std::find(stack.begin(), stack.end(), "Quorvane");
    EXPECT_GT(dialog, frame) << "the start dialog is behind the main window";
    EXPECT_EQ(stack.back(), "Quorvane");
    EXPECT_EQ(desktop.Focused(), "Quorvane");
    EXPECT_EQ(program.WaitExit(0), -1);
}

TEST_F(ProgramRunTest, AStartPrintsNoToolkitOrDrawingLibraryComplaints) {
    const auto project = settings / "Blink.qvf";
    std::filesystem::copy_file(plat::ToUtf8(apptest::ProgramFolder()) + "examples/Blink.qvf", project);
    struct Case {
        std::vector<std::string> args;
        const char* window;
    } cases[] = {{{}, "Quorvane"}, {{project.string()}, "Blink"}};
    auto quiet = [](const std::string& log) {
        EXPECT_EQ(log.find("Gtk-CRITICAL"), std::string::npos) << log;
        EXPECT_EQ(log.find("*** BUG ***"), std::string::npos) << log;
        // The toolkit's own assertions ("file(line): assert ... failed in ...").
        EXPECT_EQ(log.find("): assert "), std::string::npos) << log;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        Program program(c.args, settings.path());
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(apptest::WaitForWindowNamed(c.window, qvtest::kHangMs)) << program.Log();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        quiet(program.Log());
    }
    // With a window manager, which reports frame extents and so changes how the toolkit
    // shows a new window (the chip window of an open project too, with its size hints).
    apptest::ManagedDisplay desktop;
    ASSERT_TRUE(desktop.Ready()) << desktop.Failure();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("desktop ") + c.window);
        Program program(c.args, settings.path(), {}, desktop.Name());
        ASSERT_TRUE(program.Started());
        std::vector<std::string> expected{c.window};
        if (!c.args.empty()) expected.push_back("Target chip");
        bool shown = false;
        for (int waited = 0; waited <= 30000 && !shown; waited += 100) {
            const std::vector<std::string> stack = desktop.Stacking();
            shown = std::all_of(expected.begin(), expected.end(), [&](const std::string& window) {
                return std::any_of(stack.begin(), stack.end(),
                                   [&](const std::string& name) { return name.find(window) != std::string::npos; });
            });
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(shown) << program.Log();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        quiet(program.Log());
    }
}

TEST_F(ProgramRunTest, WithATestScriptNoStartDialogIsShownAndTheScriptsEndEndsTheProgram) {
    const auto script = settings / "script.xml";
    std::ofstream(script) << "<test><logfile filename=\"run.log\"/><print output=\"n\"/><sleep delay=\"1500\"/></test>";
    Program program({"-atearg", "<const name=\"n\" type=\"int\" init=\"5\"/>", "-ate", script.string()},
                    settings.path(), settings.path());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForWindow("Quorvane V5", qvtest::kHangMs)) << program.Log();
    EXPECT_EQ(CountWindows("Quorvane"), m_before);
    EXPECT_EQ(program.WaitExit(qvtest::kHangMs), 0) << program.Log();
    std::ifstream log(settings / "run.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("] > 5\n"), std::string::npos) << text;
}

TEST_F(ProgramRunTest, AScriptThatCannotBeReadIsReportedOnTheErrorOutputAndEndsTheProgramWithAFailure) {
    const auto missing = settings / "missing.xml";
    Program program({"-ate", missing.string()}, settings.path());
    ASSERT_TRUE(program.Started());
    // No box waits for anybody: the program ends by itself.
    EXPECT_EQ(program.WaitExit(qvtest::kHangMs), 1) << program.Log();
    EXPECT_NE(program.Log().find("Failed to load ATE commands:\r\n" + missing.string()), std::string::npos)
        << program.Log();
}

TEST_F(ProgramRunTest, WithAProjectOpenAndNoInputTheProgramUsesNoProcessorTime) {
    const auto project = settings / "Blink.qvf";
    std::filesystem::copy_file(plat::ToUtf8(apptest::ProgramFolder()) + "examples/Blink.qvf", project);
    Program program({project.string()}, settings.path());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(apptest::WaitForWindowNamed("Blink", qvtest::kHangMs)) << program.Log();
    // The online catalogue's one fetch starts five seconds after the frame: past it too.
    std::this_thread::sleep_for(std::chrono::seconds(7));
    // Past the start's own work (its first paints go on after the title shows, seconds in a
    // sanitizer build): a second with next to no processor time, within a bounded wait.
    double last = program.CpuSeconds();
    bool settled = false;
    for (int waited = 0; waited < 40 && !settled; ++waited) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double now = program.CpuSeconds();
        settled = now - last < 0.02;
        last = now;
    }
    ASSERT_TRUE(settled) << "the program never came to rest";
    // Then a quiet period measured in processor time.
    const double before = program.CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(20));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double used = program.CpuSeconds() - before;
    ASSERT_GE(before, 0);
    EXPECT_LT(used / wall, 0.02) << used << " s of processor time in " << wall << " s";
    EXPECT_EQ(program.WaitExit(0), -1);
}

TEST_F(ProgramRunTest, AProjectThatCannotBeOpenedIsReportedAndEndsTheProgram) {
    const auto project = settings / "demo.qvf";
    std::ofstream(project) << "not a project";
    Program program({project.string()}, settings.path());
    ASSERT_TRUE(program.Started());
    // The message box (the program has no project document it could open it with, or the
    // document refuses the file).
    EXPECT_TRUE(WaitForWindow("Quorvane", qvtest::kHangMs, m_before + 1)) << program.Log();
}

TEST_F(ProgramRunTest, TheBenchmarkFlagEndsAfterTheFirstIdle) {
    Program program({"--exit-after-first-idle"}, settings.path());
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.WaitExit(qvtest::kHangMs), 0) << program.Log();
}

// A message box shown while the project given at start opens runs a loop of its own: its
// idle calls are not the main loop's, so the frame (the box's parent) is not closed under it.
TEST_F(ProgramRunTest, TheBenchmarkFlagLeavesAMessageBoxOfTheOpenStanding) {
    const auto project = settings / "broken.qvf";
    std::ofstream(project) << "not a project";
    Program program({"--exit-after-first-idle", project.string()}, settings.path());
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(WaitForWindow("Quorvane", 20000, m_before + 1)) << program.Log();
    EXPECT_EQ(program.WaitExit(5000), -1) << program.Log();
    EXPECT_TRUE(WaitForWindow("Quorvane", 1000, m_before + 1)) << program.Log();
}

}  // namespace
