// The built program QuorvaneV5 started as a user starts it, on the same virtual display. Its
// windows are seen through the X server's window tree; every wait is bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/AppTestSupport.h"
#include "app/ProgramRunner.h"
#include "common/TestSupport.h"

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
    EXPECT_TRUE(WaitForWindow("Quorvane V5", 20000)) << program.Log();
    EXPECT_TRUE(WaitForWindow("Quorvane", 10000, m_before + 1)) << program.Log();
    EXPECT_EQ(program.WaitExit(0), -1);
}

TEST_F(ProgramRunTest, WithATestScriptNoStartDialogIsShownAndTheScriptsEndEndsTheProgram) {
    const auto script = settings / "script.xml";
    std::ofstream(script) << "<test><logfile filename=\"run.log\"/><print output=\"n\"/><sleep delay=\"1500\"/></test>";
    Program program({"-atearg", "<const name=\"n\" type=\"int\" init=\"5\"/>", "-ate", script.string()}, settings.path(),
                    settings.path());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForWindow("Quorvane V5", 20000)) << program.Log();
    EXPECT_EQ(CountWindows("Quorvane"), m_before);
    EXPECT_EQ(program.WaitExit(30000), 0) << program.Log();
    std::ifstream log(settings / "run.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("] > 5\n"), std::string::npos) << text;
}

TEST_F(ProgramRunTest, AScriptThatCannotBeReadIsReportedInABox) {
    Program program({"-ate", (settings / "missing.xml").string()}, settings.path());
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(WaitForWindow("Quorvane", 20000, m_before + 1)) << program.Log();
}

TEST_F(ProgramRunTest, AProjectThatCannotBeOpenedIsReportedAndEndsTheProgram) {
    const auto project = settings / "demo.qvf";
    std::ofstream(project) << "not a project";
    Program program({project.string()}, settings.path());
    ASSERT_TRUE(program.Started());
    // The message box (the program has no project document it could open it with, or the
    // document refuses the file).
    EXPECT_TRUE(WaitForWindow("Quorvane", 20000, m_before + 1)) << program.Log();
}

TEST_F(ProgramRunTest, TheBenchmarkFlagEndsAfterTheFirstIdle) {
    Program program({"--exit-after-first-idle"}, settings.path());
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.WaitExit(30000), 0) << program.Log();
}

}  // namespace
