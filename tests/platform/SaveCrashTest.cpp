// Saving under a crashing machine and beside other writers: compound files and INI files
// are replaced whole under the file's replace lock. The kill test runs this executable
// again as a writer (QV_SAVE_CHILD names the folder) and kills it at random moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/TestSupport.h"
#include "platform/file/ReplaceLock.h"
#include "platform/profile/Profile.h"
#include "platform/storage/Storage.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Generation g of the document: a MAIN stream whose bytes all follow from its first four.
std::vector<std::uint8_t> Content(std::uint32_t g) {
    std::vector<std::uint8_t> bytes(20000 + (g % 7) * 3000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i < 4 ? g >> (8 * i) : g * 31 + i);
    return bytes;
}

HRESULT Save(const fs::path& file, std::uint32_t g, IStorage** keepOpen = nullptr) {
    IStorage* root = nullptr;
    HRESULT hr = StgCreateDocfile(FromPath(file), kCreate, &root);
    if (FAILED(hr)) return hr;
    IStream* main = nullptr;
    hr = root->CreateStream(L"MAIN", kCreate, &main);
    if (SUCCEEDED(hr)) {
        const auto bytes = Content(g);
        hr = main->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
        main->Release();
    }
    if (SUCCEEDED(hr)) hr = root->Commit(STGC_DEFAULT);
    if (keepOpen && SUCCEEDED(hr)) {
        *keepOpen = root;
        return hr;
    }
    root->Release();
    return hr;
}

// The generation stored in the file; -1 when it is missing, unreadable or not a whole one.
long long StoredGeneration(const fs::path& file) {
    IStorage* root = nullptr;
    if (FAILED(StgOpenStorage(FromPath(file), kRead, &root))) return -1;
    long long g = -1;
    IStream* main = nullptr;
    if (SUCCEEDED(root->OpenStream(L"MAIN", kRead, &main))) {
        std::vector<std::uint8_t> bytes(64000);
        ULONG got = 0;
        main->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
        bytes.resize(got);
        if (got >= 4) {
            const std::uint32_t stored =
                bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
            if (bytes == Content(stored)) g = stored;
        }
        main->Release();
    }
    root->Release();
    return g;
}

// Everything in the folder but the files named.
std::vector<std::string> Others(const fs::path& folder, const std::vector<std::string>& expected) {
    std::vector<std::string> others;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string leaf = e.path().filename().string();
        if (std::find(expected.begin(), expected.end(), leaf) == expected.end()) others.push_back(leaf);
    }
    return others;
}

}  // namespace

// The writer that the kill test starts: saves the document and the INI file until killed.
TEST(SaveCrash, Child) {
    const auto folder = GetEnv(L"QV_SAVE_CHILD");
    if (!folder) GTEST_SKIP() << "runs only as the writer of the kill test";
    const fs::path dir = ToPath(*folder);
    for (std::uint32_t g = 1;; ++g) {
        ASSERT_EQ(Save(dir / "doc.qvp", g), S_OK);
        ASSERT_TRUE(WriteProfileString(FromPath(dir / "app.ini"), L"Saves", L"Count", std::to_wstring(g)));
    }
}

TEST(SaveCrash, KilledWritersLeaveTheOldOrTheNewFileAndNoOrphans) {
    qvtest::TempDir dir;
    const fs::path doc = dir / "doc.qvp", ini = dir / "app.ini";
    ASSERT_EQ(Save(doc, 0), S_OK);
    ASSERT_TRUE(WriteProfileString(FromPath(ini), L"Saves", L"Count", L"0"));
    std::mt19937 rng(std::random_device{}());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int kills = 0;
    while (std::chrono::steady_clock::now() < until || kills < 5) {
        const std::string log = (dir / "child.log").string();
        const int pid = qvtest::StartThisProgram("SaveCrash.Child", {"QV_SAVE_CHILD=" + dir.path().string()}, log);
        ASSERT_GT(pid, 0);
        // Into its saving: the start takes a while, then a save every few milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(60 + rng() % 140));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ++kills;
        SCOPED_TRACE(kills);

        // Whole, old or new; never blocked for the next writer.
        ASSERT_GE(StoredGeneration(doc), 0);
        const std::wstring count = ReadProfileString(FromPath(ini), L"Saves", L"Count", L"missing");
        ASSERT_NE(count, L"missing");
        ASSERT_EQ(Save(doc, 1000000 + kills), S_OK);
        ASSERT_TRUE(WriteProfileString(FromPath(ini), L"Saves", L"Count", L"parent"));
        EXPECT_EQ(StoredGeneration(doc), 1000000 + kills);
        EXPECT_EQ(Others(dir.path(), {"doc.qvp", "app.ini", "child.log"}), std::vector<std::string>{});
    }
    EXPECT_GE(kills, 5);
}

TEST(SaveCrash, OneWriterOfADocumentAtATime) {
    qvtest::TempDir dir;
    const fs::path doc = dir / "new.qvp";
    // The file does not exist yet: the second writer is refused, not silently overwritten.
    IStorage* first = nullptr;
    ASSERT_EQ(StgCreateDocfile(FromPath(doc), kCreate, &first), S_OK);
    IStorage* second = nullptr;
    EXPECT_EQ(StgCreateDocfile(FromPath(doc), kCreate, &second), STG_E_SHAREVIOLATION);
    EXPECT_EQ(Save(doc, 5), STG_E_SHAREVIOLATION);
    first->Release();
    EXPECT_EQ(StoredGeneration(doc), -1);  // the first wrote an empty file
    ASSERT_EQ(Save(doc, 6), S_OK);

    // A writer that keeps its root after a commit stays the only writer until it lets go,
    // so no save can come in between and be replaced by its next commit.
    IStorage* kept = nullptr;
    ASSERT_EQ(Save(doc, 7, &kept), S_OK);
    EXPECT_EQ(Save(doc, 8), STG_E_SHAREVIOLATION);
    EXPECT_EQ(StoredGeneration(doc), 7);
    IStream* extra = nullptr;
    ASSERT_EQ(kept->CreateStream(L"Extra", kCreate, &extra), S_OK);
    extra->Release();
    EXPECT_EQ(kept->Commit(STGC_DEFAULT), S_OK);
    kept->Release();
    EXPECT_EQ(Save(doc, 9), S_OK);
    EXPECT_EQ(StoredGeneration(doc), 9);

    // Leftovers of a dead writer (its temporary file and lock file) go with the next save;
    // other files stay.
    qvtest::WriteAll(dir / ".new.qvp.0badf00d", std::string("half a file"));
    qvtest::WriteAll(dir / ".new.qvp.lock", std::string());
    qvtest::WriteAll(dir / ".new.qvp.notmine", std::string("x"));
    qvtest::WriteAll(dir / ".other.qvp.0badf00d", std::string("x"));
    ASSERT_EQ(Save(doc, 10), S_OK);
    EXPECT_EQ(Others(dir.path(), {"new.qvp"}).size(), 2u);
    EXPECT_TRUE(fs::exists(dir / ".new.qvp.notmine"));
    EXPECT_TRUE(fs::exists(dir / ".other.qvp.0badf00d"));
}

// The INI writer the next test starts twice: its own keys, one write each.
TEST(SaveCrash, IniChild) {
    const auto file = GetEnv(L"QV_INI_CHILD");
    const auto tag = GetEnv(L"QV_INI_TAG");
    if (!file || !tag) GTEST_SKIP() << "runs only as a writer of the test below";
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(WriteProfileString(*file, L"Keys", *tag + std::to_wstring(i), std::to_wstring(i)));
}

TEST(SaveCrash, TwoProcessesWritingOneIniFileLoseNothing) {
    qvtest::TempDir dir;
    const std::string file = (dir / "shared.ini").string();
    std::vector<int> pids;
    for (const char* tag : {"a", "b"}) {
        pids.push_back(qvtest::StartThisProgram("SaveCrash.IniChild",
                                                {"QV_INI_CHILD=" + file, std::string("QV_INI_TAG=") + tag},
                                                (dir / (std::string(tag) + ".log")).string()));
        ASSERT_GT(pids.back(), 0);
    }
    EXPECT_EQ(qvtest::WaitChild(pids[0], (dir / "a.log").string()), 0);
    EXPECT_EQ(qvtest::WaitChild(pids[1], (dir / "b.log").string()), 0);
    const auto keys = ReadProfileKeyNames(FromUtf8(file), L"Keys");
    EXPECT_EQ(keys.size(), 80u);
    for (const wchar_t* tag : {L"a", L"b"}) {
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(ReadProfileString(FromUtf8(file), L"Keys", tag + std::to_wstring(i)), std::to_wstring(i));
    }
    EXPECT_EQ(Others(dir.path(), {"shared.ini", "a.log", "b.log"}), std::vector<std::string>{});
}
