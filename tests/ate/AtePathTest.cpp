// The path operations of the scripts, and the log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ate/KT_ATE.h"
#include "common/TestSupport.h"
#include "platform/text/Text.h"

namespace {

// One table row per path. A ".." takes out the nearest folder kept before it: in
// "/tmp/x/y/../../z" first y goes and then x, which leaves "/tmp/z". In "a/../../b" the first ".."
// uses up a, so the second has nothing left to remove and stays in front: "../b".
TEST(NormalisePathTest, DotDotStepsAreTakenOutWithEitherSeparator) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"C:/a/../b/f.txt", L"C:/b/f.txt"},
        {L"C:\\a\\..\\b\\f.txt", L"C:/b/f.txt"},
        {L"a/b/c.txt", L"a/b/c.txt"},
        {L"a\\b/c.txt", L"a/b/c.txt"},
        {L"/tmp/x/y/../../z", L"/tmp/z"},
        {L"/../etc/x", L"/etc/x"},  // nothing above the root
        {L"C:\\..\\x", L"C:/x"},
        {L"../out/x.qvf", L"../out/x.qvf"},  // a relative path keeps its way out
        {L"a/../../b", L"../b"},
        {L"a/..", L""},
        {L"", L""},
        {L"name", L"name"},
        {L"dir/", L"dir/"},
    };
    // The rows share one expectation, so the input is added to the message to tell which row
    // failed.
    for (const auto& c : cases) EXPECT_EQ(NormalisePath(c.in), c.out) << plat::ToUtf8(c.in);
}

// The last part of each path counts as a file name: only the folders before it are made. Rows
// share one temporary folder and run in order, so each uses folder names of its own.
TEST(CreatePathDirectoriesTest, MakesTheFoldersButNotTheFile) {
    qvtest::TempDir dir;
    const std::string base = dir.path().string();
    // An ordinary file that stands where the "/file.txt/inside" row would need a folder.
    std::ofstream(dir / "file.txt") << "x";
    const struct {
        std::string name;
        bool ok;
        const char* made;  // a folder that must exist afterwards (empty: none)
    } cases[] = {
        {base + "/a/b/c/out.log", true, "a/b/c"},     {base + "\\w\\v\\out.log", true, "w/v"},
        {base + "/a/b/../d/out.log", true, "a/d"},    {base + "/plain.log", true, ""},
        {base + "/file.txt/inside/x.log", false, ""},  // through an existing file
        {base + "/a//e/x.log", true, "a/e"},          {"/proc/self/no/such/x.log", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CreatePathDirectories(plat::FromUtf8(c.name)), c.ok) << c.name;
        if (*c.made) {
            EXPECT_TRUE(std::filesystem::is_directory(dir / c.made)) << c.made;
        }
    }
    // A true result speaks only for the folders, so the file names themselves are checked here.
    EXPECT_FALSE(std::filesystem::exists(dir / "a/b/c/out.log"));
    EXPECT_FALSE(std::filesystem::exists(dir / "plain.log"));
}

// Builds the time from local fields, so the log, which prints local time, shows 09:05:03 whatever
// zone the machine is in.
std::time_t FixedClock() {
    std::tm t{};
    t.tm_year = 126;  // 2026
    // Months count from 0, so 2 is March and prints as 03.
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    // A negative value lets mktime work out whether daylight saving applies on that day.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Lines logged before a file is open wait in memory and are written when it opens.
TEST(TestLogTest, LinesCarryTheLocalTimeTheLevelAndTheTextAndGoToTheFileOnceOpen) {
    KT_ATE::SetLogClock(&FixedClock);
    // The waiting text is static and may hold lines of earlier tests, which would spoil the exact
    // comparison below.
    KT_ATE::ClearUnwrittenLog();
    KT_ATE::Log(L"first\r", L':');
    KT_ATE::Log(L"42", L'>');
    EXPECT_EQ(KT_ATE::GetUnwrittenLog(), L"07-03-26[09:05:03] : first\r\n07-03-26[09:05:03] > 42\n");
    qvtest::TempDir dir;
    const std::wstring path = plat::FromUtf8((dir / "t.log").string());
    ASSERT_TRUE(KT_ATE::OpenLogFile(path));
    KT_ATE::Log(L"third\r\nline", L':');
    ASSERT_TRUE(KT_ATE::CloseLogFile());
    // The clock is static too: left in place, it would freeze the log time of later tests.
    KT_ATE::SetLogClock(nullptr);
    // The two waiting lines moved to the file, and the third did not gather here.
    EXPECT_TRUE(KT_ATE::GetUnwrittenLog().empty());
    std::ifstream in(dir / "t.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Carriage returns are taken out of the lines; the file is a text file of this system.
    EXPECT_EQ(text, "07-03-26[09:05:03] : first\n07-03-26[09:05:03] > 42\n07-03-26[09:05:03] : third\nline\n");
}

}  // namespace
