/*
 * Gives the application tests their archives and tree lookups, and adds two hooks to every run
 * that links it. The hooks register themselves during static initialisation, before any test
 * starts: one loads the English texts, the other sets an alarm around each test. The archive
 * helpers build on each other, WriteLanguageArchive putting its string table in front of the
 * members it passes to WriteZip.
 */
#include "app/AppTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>

#include "common/TestSupport.h"
#include "platform/sys/Sys.h"

namespace apptest {

// Names and paths are pasted into Python raw strings and a shell command, so they must hold no
// quotes. A failed ASSERT leaves only this function; the caller carries on.
void WriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& members) {
    qvtest::TempDir staging;
    std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
    int n = 0;
    for (const auto& [name, content] : members) {
        // Numbered staging names let member names contain folders or repeat.
        const auto file = staging / ("m" + std::to_string(n++));
        std::ofstream(file, std::ios::binary) << content;
        script += "z.write(r'''" + file.string() + "''', r'''" + name + "''')\n";
    }
    script += "z.close()\n";
    std::ofstream(staging / "zip.py") << script;
    ASSERT_EQ(qvtest::RunCommand("python3 '" + (staging / "zip.py").string() + "' '" + path.string() + "'"), 0);
}

void WriteLanguageArchive(const std::filesystem::path& path, const std::string& title,
                          std::vector<std::pair<std::string, std::string>> members) {
    members.insert(members.begin(), {"strings.txt", "130 \"" + title + "\"\n"});
    WriteZip(path, members);
}

std::wstring ProgramFolder() {
    return plat::ProgramFolder() + L"/";
}

std::vector<std::wstring> ChildTexts(const ExplorerTree& tree, TreeItem parent) {
    std::vector<std::wstring> texts;
    for (TreeItem item = tree.GetFirstChild(parent); item; item = tree.GetNextSibling(item))
        texts.push_back(tree.GetItemText(item));
    return texts;
}

TreeItem ItemAtPath(const ExplorerTree& tree, const std::wstring& path) {
    TreeItem at = nullptr;
    for (size_t start = 0;;) {
        const size_t end = path.find(L'/', start);
        const std::wstring part = path.substr(start, end == std::wstring::npos ? end : end - start);
        TreeItem found = nullptr;
        // The search runs on after a match, which makes the last of equal texts win. For "a/b" the
        // first round finds "a" under the null root, the second looks for "b" below it.
        for (TreeItem child = tree.GetFirstChild(at); child; child = tree.GetNextSibling(child))
            if (tree.GetItemText(child) == part) found = child;
        if (!found || end == std::wstring::npos) return found;
        at = found;
        start = end + 1;
    }
}

}  // namespace apptest

#include "support/LanguageText.h"

namespace {

// The program's English texts for every test of this program.
class EnglishTexts : public ::testing::Environment {
public:
    void SetUp() override {
        auto library = LanguageLibrary::Load(apptest::ProgramFolder() + L"QuorENGB.zip");
        ASSERT_TRUE(library) << "bin/QuorENGB.zip is missing";
        SetResourceLibrary(library);
    }
};

[[maybe_unused]] ::testing::Environment* const g_texts = ::testing::AddGlobalTestEnvironment(new EnglishTexts);

// Every test of the program has a bound: one stuck in a dialog or an event loop ends the run
// with its name instead of hanging it. Above every wait's own bound (qvtest::kHangMs), so
// that a slow machine never reaches it and a bounded wait fails first with its reason.
constexpr unsigned kTestSeconds = 1200;
// Filled before the alarm is set, because a signal handler must not format or allocate; names over
// 255 characters are cut.
char g_running[256] = "";

// Runs as a signal handler, so it keeps to write, strlen and _exit. _exit skips destructors and
// exit handlers, which could hang on whatever the test is stuck in.
void OnStuck(int) {
    static const char head[] = "\n*** test stuck for too long: ";
    [[maybe_unused]] ssize_t n = write(2, head, sizeof head - 1);
    n = write(2, g_running, std::strlen(g_running));
    n = write(2, "\n", 1);
    _exit(124);
}

class Watchdog : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override {
        std::snprintf(g_running, sizeof g_running, "%s.%s", info.test_suite_name(), info.name());
        std::signal(SIGALRM, &OnStuck);
        alarm(kTestSeconds);
    }
    // Cancels the pending alarm, so that the time between tests counts against none of them.
    void OnTestEnd(const ::testing::TestInfo&) override { alarm(0); }
};

[[maybe_unused]] const bool g_watchdog = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

}  // namespace
