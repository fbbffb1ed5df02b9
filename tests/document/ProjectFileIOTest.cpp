// The project file's rules that need no project: the check of a file before the open
// project is closed, the title and folder of the path, the backups before a save and the
// temporary files of project images.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/ProgramGenerator.h"
#include "document/ProjectFileIO.h"
#include "document/ProjectFixture.h"
#include "platform/storage/Storage.h"

namespace fs = std::filesystem;
using namespace qvdoc;

TEST(ProjectFileIO, TheCheckSaysWhyAFileCannotBeAProject) {
    qvtest::TempDir dir;
    qvtest::WriteAll(dir / "notes.qvf", std::string("plain text, no compound file"));
    // Three arbitrary bytes in the main stream are enough for this file to pass, so the check does
    // not parse the project.
    WriteMainStream(dir / "project.qvf", {1, 2, 3});
    plat::IStorage* root = nullptr;
    // This is a valid compound file without a main stream. It must be committed and released
    // first, because it is opened for exclusive use.
    ASSERT_EQ(plat::StgCreateDocfile(W(dir / "empty.qvf"),
                                     plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE, &root),
              S_OK);
    ASSERT_EQ(root->Commit(plat::STGC_DEFAULT), S_OK);
    root->Release();

    struct Case {
        fs::path file;
        bool ok;
        std::wstring error;
    } cases[] = {
        {dir / "project.qvf", true, L""},
        {dir / "missing.qvf", false, L"The file does not exist."},
        {dir / "nowhere" / "missing.qvf", false, L"Its folder does not exist."},
        {dir / "notes.qvf", false, L"The file is not a project file."},
        {dir / "empty.qvf", false, L"The file holds no project."},
    };
    ProjectFileIO io;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        // The text set beforehand shows that a check that passes clears the old error and one that
        // fails replaces it.
        io.SetLastError(L"before");
        EXPECT_EQ(io.CheckProjectFile(W(c.file)), c.ok);
        EXPECT_EQ(io.GetLastError(), c.error);
    }
}

TEST(ProjectFileIO, TitleAndFolderComeFromThePath) {
    // Both separators are understood, the folder loses its trailing separator, and a bare file
    // name has an empty folder.
    const struct {
        const wchar_t* path;
        const wchar_t* title;
        const wchar_t* folder;
    } cases[] = {
        {L"", L"Untitled", L""},
        {L"/home/me/blink.qvf", L"blink.qvf", L"/home/me"},
        {L"C:\\work\\blink.qvf", L"blink.qvf", L"C:\\work"},
        {L"blink.qvf", L"blink.qvf", L""},
    };
    ProjectFileIO io;
    for (const auto& c : cases) {
        io.SetPath(c.path);
        EXPECT_EQ(io.GetTitle(), c.title);
        EXPECT_EQ(io.GetFolder(), c.folder);
    }
}

TEST(ProjectFileIO, BackupsAreMadeOfAnExistingFileAndTheVersionCopyOfAnOlderOne) {
    qvtest::TempDir dir;
    const fs::path file = dir / "p.qvf";
    EXPECT_FALSE(ProjectFileIO::WriteBackups(W(file), 30, 42));  // nothing to keep yet
    EXPECT_TRUE(fs::is_empty(dir.path()));

    qvtest::WriteAll(file, std::string("old"));
    // The result tells whether a version copy was made, not whether a backup was: it is false here
    // although the .001 file appears.
    EXPECT_FALSE(ProjectFileIO::WriteBackups(W(file), 42, 42));
    EXPECT_EQ(ReadBytes(dir / "p.qvf.001"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(fs::exists(dir / "p.qvf.v42"));

    // The new text has 5 bytes against the 3 of "old", so the size shows that .001 was replaced.
    // The version copy is named after the file's version, 30, not after the current 42.
    qvtest::WriteAll(file, std::string("older"));
    EXPECT_TRUE(ProjectFileIO::WriteBackups(W(file), 30, 42));
    EXPECT_EQ(ReadBytes(dir / "p.qvf.001").size(), 5u);
    EXPECT_EQ(ReadBytes(dir / "p.qvf.v30").size(), 5u);
}

TEST(ProjectFileIO, AnImageFileIsReadOnceAndRemoved) {
    ProjectFileIO io;
    const std::wstring first = io.NewImagePath(), second = io.NewImagePath();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    qvtest::WriteAll(plat::ToUtf8(first), std::string("image"));
    EXPECT_EQ(io.TakeImage(first, true).size(), 5u);
    EXPECT_FALSE(fs::exists(plat::ToUtf8(first)));
    EXPECT_TRUE(io.GetLastError().empty());

    // An empty image counts as a failed read and sets the error, yet the file is removed as after
    // a good read.
    qvtest::WriteAll(plat::ToUtf8(second), std::string());
    EXPECT_TRUE(io.TakeImage(second, true).empty());
    EXPECT_EQ(io.GetLastError(), L"the project file could not be read back");
    EXPECT_FALSE(fs::exists(plat::ToUtf8(second)));
}

TEST(ProgramGenerator, TheBuildStepsStampsCompareWithinTheirFiveSlotsOnly) {
    ProgramGenerator generator;
    // The slots run from 0 to 4. Stamps for 5 and -1 are dropped, so slot 5 reads as 0 further
    // down.
    generator.StampTime(1, 50);
    generator.StampTime(3, 40);
    generator.StampTime(5, 99);  // no such slot
    generator.StampTime(-1, 99);
    EXPECT_EQ(generator.CompareTimeStamps(3, 1), -1);  // compiled before the last change
    EXPECT_EQ(generator.CompareTimeStamps(1, 3), 1);
    EXPECT_EQ(generator.CompareTimeStamps(2, 4), 0);  // neither made yet
    // Slot 1 holds 50, but a comparison with a slot out of range gives 0 instead of treating the
    // other side as older.
    EXPECT_EQ(generator.CompareTimeStamps(1, 5), 0);
    EXPECT_EQ(generator.GetTimeStamp(5), 0u);
    // The buffer is handed out by reference, so two calls must reach the same object and not a
    // copy.
    EXPECT_EQ(&generator.GetCodeBuffer(), &generator.GetCodeBuffer());
    generator.ClearTimeStamps();
    EXPECT_EQ(generator.GetTimeStamp(1), 0u);
}
