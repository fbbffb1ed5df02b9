/*
 * Exercises the platform layer's in-memory file, its disk file, and its folder and environment
 * helpers. The disk test works in its own temporary folder, where a file is written and closed
 * before it is reopened for reading. The folder test changes process-wide state, the program
 * folder and an environment variable, and puts both back so that later tests start from the same
 * values.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/TestSupport.h"
#include "platform/file/File.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

using namespace plat;

TEST(MemFile, ReadWriteSeekGrow) {
    MemFile f(4);
    f.Write("abcdef", 6);
    EXPECT_EQ(f.GetLength(), 6u);
    f.Seek(2, File::begin);
    char buf[8] = {};
    // Asks for 8 bytes from position 2 of 6, so only the 4 that remain arrive; the zeroed buffer
    // ends the string.
    EXPECT_EQ(f.Read(buf, 8), 4u);
    EXPECT_STREQ(buf, "cdef");
    EXPECT_EQ(f.Read(buf, 1), 0u);
    f.Seek(10, File::begin);  // past the end: a later write fills the gap with zeros
    f.Write("z", 1);
    EXPECT_EQ(f.GetLength(), 11u);
    EXPECT_EQ(f.Data()[7], 0);
    EXPECT_THROW(f.Seek(-1, File::begin), FileException);
}

TEST(DiskFile, OpenFailureCauseAndRoundTrip) {
    qvtest::TempDir dir;
    DiskFile missing;
    FileException err;
    EXPECT_FALSE(missing.Open(FromPath(dir / "none.bin"), DiskFile::modeRead, &err));
    EXPECT_EQ(err.m_cause, FileException::fileNotFound);

    DiskFile out;
    ASSERT_TRUE(out.Open(FromPath(dir / "a.bin"), DiskFile::modeCreate | DiskFile::modeWrite));
    out.Write("hello", 5);
    EXPECT_EQ(out.GetFileName(), L"a.bin");
    out.Close();

    DiskFile in;
    ASSERT_TRUE(in.Open(FromPath(dir / "a.bin"), DiskFile::modeRead));
    EXPECT_EQ(in.GetLength(), 5u);
    char buf[6] = {};
    EXPECT_EQ(in.Read(buf, 5), 5u);
    EXPECT_STREQ(buf, "hello");
}

TEST(Sys, FoldersAndEnvironment) {
    // The test main names the build's program folder; the test program lives beside it.
    const std::wstring program = ProgramFolder();
    EXPECT_TRUE(std::filesystem::exists(ToPath(program) / "machine.reg"));
    // An empty name drops the folder set by the test main, so the next call finds the test
    // program's own folder.
    SetProgramFolder(L"");
    const std::wstring own = ProgramFolder();
    EXPECT_TRUE(std::filesystem::exists(ToPath(own) / "test_platform"));
    EXPECT_NE(own, program);
    SetProgramFolder(program);
    const std::wstring temp = TempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'/');
    EXPECT_EQ(temp, TempFolder());
    EXPECT_TRUE(std::filesystem::is_directory(ToPath(temp)));
    // The test main points the settings folder at a fresh temporary folder.
    EXPECT_EQ(SettingsFolder(), *GetEnv(L"QV_SETTINGS_DIR"));
    SetEnv(L"QV_TEST_VAR", L"\u00e9t\u00e9");
    EXPECT_EQ(*GetEnv(L"QV_TEST_VAR"), L"\u00e9t\u00e9");
    UnsetEnv(L"QV_TEST_VAR");
    EXPECT_FALSE(GetEnv(L"QV_TEST_VAR").has_value());
}
