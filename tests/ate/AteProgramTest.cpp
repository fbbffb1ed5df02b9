// The built program run with test scripts, as a batch run starts it: the script's log and
// the files it leaves are read afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/ProgramRunner.h"
#include "ate/AteTestSupport.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"

namespace {

// Finds a test script below the source folder named by QV_SOURCE_DIR. Without that variable the
// path is relative to the current folder, so the tests must then be started from the source root.
std::filesystem::path ScriptOf(const char* name) {
    const char* source = std::getenv("QV_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "tests" / "ate" / name;
}

// Reads the whole log as UTF-8 and splits it with the same helper as the engine tests, so lines
// from a separate process can be compared in the same form. A file that cannot be opened gives
// empty text, and the checks on the lines then fail.
std::vector<std::wstring> ReadLog(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return atetest::LogLines(plat::FromUtf8(text));
}

// Wraps the lines in a RunResult, as Printed takes its input in that form. Only the lines are
// filled in; the other fields keep their defaults.
std::vector<std::wstring> PrintedOf(const std::vector<std::wstring>& lines) {
    atetest::RunResult r;
    r.lines = lines;
    return atetest::Printed(r);
}

// Each test gets a fresh work folder, where the program runs and leaves its files, and a separate
// settings folder, so runs do not see each other's files or settings.
class AteProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program opens windows. A skip in SetUp also keeps the test body from running.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    }
    qvtest::TempDir work, settings;
};

TEST_F(AteProgramTest, AScriptLoadsAProjectChangesItsChipSavesAndChecksTheFiles) {
    atetest::WriteProject(work / "in.qvf", L"ATMEGA328P");
    // The argument is itself a script element that declares a constant for the script. Its init is
    // an expression, so the string needs its own quotes, written as entities because they stand
    // inside an attribute.
    apptest::Program program({"-atearg", "<const name=\"chip\" type=\"string\" init=\"&quot;ATTINY85&quot;\"/>", "-ate",
                              ScriptOf("project_chip.xml").string()},
                             settings.path(), work.path());
    ASSERT_TRUE(program.Started());
    // The program must have ended before its log and files are read, or they could be incomplete.
    // Its own log is shown when the exit code is wrong.
    ASSERT_EQ(program.WaitExit(qvtest::kHangMs), 0) << program.Log();
    const auto lines = ReadLog(work / "logs" / "run.log");
    EXPECT_EQ(PrintedOf(lines), (std::vector<std::wstring>{L"loaded", L"unknown chip refused", L"saved", L"saved.qvf",
                                                           L"one project saved", L"file is not empty", L"reloaded"}));
    // Shows that the chip name given on the command line reached the script's chip command.
    EXPECT_NE(std::find(lines.begin(), lines.end(), L": Setting chip: ATTINY85"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), L": Kill ATE due to end of script"), lines.end());
    // The saved project holds the new chip.
    atetest::ScriptHost host;
    // Opens the file again in this process, so the check rests on what was written and not on what
    // the log claims.
    ASSERT_NE(host.OpenDocument(plat::FromUtf8((work / "out" / "saved.qvf").string())), nullptr);
    EXPECT_EQ(host.doc->GetDevice()->GetRequestedName(), L"ATTINY85");
}

// The command before the bad one still runs, so "before" is printed. The unknown tag then ends the
// script, and the program exits with 1 instead of waiting in its window.
TEST_F(AteProgramTest, AnUnknownCommandEndsTheRunWithALogLineAndAFailure) {
    apptest::Program program({"-ate", ScriptOf("bad_command.xml").string()}, settings.path(), work.path());
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.WaitExit(qvtest::kHangMs), 1) << program.Log();
    const auto lines = ReadLog(work / "run.log");
    EXPECT_EQ(PrintedOf(lines), std::vector<std::wstring>{L"before"});
    EXPECT_NE(std::find(lines.begin(), lines.end(), L": Program terminated: Error in frobnicate: Bad tag name"),
              lines.end());
}

// Each example project, copied into the work folder (its C program and HEX file are written
// beside it), is loaded, generated and compiled with avr-gcc in the compiler-messages window.
TEST_F(AteProgramTest, EveryExampleProjectGeneratesAndCompiles) {
    const auto examples = std::filesystem::path(plat::ToUtf8(apptest::ProgramFolder())) / "examples";
    // Iterating over a folder that does not exist would throw; this stops first and names the
    // path.
    ASSERT_TRUE(std::filesystem::is_directory(examples)) << examples;
    std::filesystem::create_directory(work / "examples");
    std::vector<std::string> projects;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".qvf") continue;
        std::filesystem::copy_file(entry.path(), work / "examples" / entry.path().filename());
        projects.push_back(entry.path().stem().string());
    }
    // With no projects the loop at the end would check nothing and the test would pass.
    ASSERT_FALSE(projects.empty());
    apptest::Program program({"-ate", ScriptOf("examples_build.xml").string()}, settings.path(), work.path());
    ASSERT_TRUE(program.Started());
    // Ten minutes in milliseconds, since the single run compiles all the projects one after
    // another.
    ASSERT_EQ(program.WaitExit(600000), 0) << program.Log();
    const auto printed = PrintedOf(ReadLog(work / "run.log"));
    // Calling back() on an empty vector is undefined, so an empty log has to stop the test here.
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), L"0");
    for (const auto& line : printed) EXPECT_EQ(line.find(L"failed"), std::wstring::npos) << plat::ToUtf8(line);
    // Every project was generated and compiled, and the build left its files and its log.
    for (const std::string& name : projects) {
        const std::wstring wide = plat::FromUtf8(name);
        // The stem was stored, so the extension is put back to match the printed name, while the
        // .hex and .msg.txt names below are built from the bare stem.
        EXPECT_NE(std::find(printed.begin(), printed.end(), L"generated " + wide + L".qvf"), printed.end()) << name;
        EXPECT_NE(std::find(printed.begin(), printed.end(), L"compiled " + wide + L".qvf"), printed.end()) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(work / "examples" / (name + ".hex"))) << name;
        std::ifstream log(work / "examples" / (name + ".msg.txt"));
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        // The name of the compile script in the saved messages shows that the build's output was
        // kept, beyond the file merely existing.
        EXPECT_NE(text.find("avr-compile.sh"), std::string::npos) << name;
    }
}

// Each example project is documented with the built-in style: a report and its pictures per
// project; a style that cannot be read fails the command with its message.
TEST_F(AteProgramTest, EveryExampleProjectIsDocumented) {
    const auto examples = std::filesystem::path(plat::ToUtf8(apptest::ProgramFolder())) / "examples";
    std::filesystem::create_directory(work / "examples");
    std::vector<std::string> projects;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".qvf") continue;
        std::filesystem::copy_file(entry.path(), work / "examples" / entry.path().filename());
        // The full name is kept here, unlike in the build test, because a report adds its ending
        // to it: Blink.qvf gives Blink.qvf.html.
        projects.push_back(entry.path().filename().string());
    }
    ASSERT_FALSE(projects.empty());
    apptest::Program program({"-ate", ScriptOf("examples_document.xml").string()}, settings.path(), work.path());
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.WaitExit(qvtest::kHangMs), 0) << program.Log();
    const auto printed = PrintedOf(ReadLog(work / "run.log"));
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), L"0");
    for (const std::string& name : projects) {
        EXPECT_NE(std::find(printed.begin(), printed.end(), L"documented " + plat::FromUtf8(name)), printed.end())
            << name;
        std::ifstream report(work / "reports" / (name + ".html"));
        const std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
        // The closing tag comes last, so a report that broke off halfway fails here.
        EXPECT_NE(text.find("</HTML>"), std::string::npos) << name;
        // The chip and at least the main macro are pictures.
        const std::string stem = name.substr(0, name.find('.'));
        EXPECT_TRUE(std::filesystem::is_regular_file(work / "reports" / (stem + "_files") / "file_01.gif")) << name;
    }
}

// A project saved under a relative name keeps its full path: its build runs in its folder.
TEST_F(AteProgramTest, AProjectSavedUnderARelativeNameBuildsInItsFolder) {
    // The script works on a copy in the work folder, which is also the folder the program runs in,
    // so a relative name in the script resolves below it.
    std::filesystem::copy_file(std::filesystem::path(plat::ToUtf8(apptest::ProgramFolder())) / "examples" / "Blink.qvf",
                               work / "Blink.qvf");
    apptest::Program program({"-ate", ScriptOf("save_relative.xml").string()}, settings.path(), work.path());
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.WaitExit(qvtest::kHangMs), 0) << program.Log();
    EXPECT_EQ(PrintedOf(ReadLog(work / "run.log")), (std::vector<std::wstring>{L"saved", L"generated", L"compiled"}));
    // The HEX file has to be beside the saved project in "out"; a build run in the program's
    // current folder would leave it one level up.
    EXPECT_TRUE(std::filesystem::is_regular_file(work / "out" / "Blink_m32.hex"));
}

}  // namespace
