// The built-in TEXT resource table: the production table against resources/text, and the
// generator run on a folder of its own, compiled and read back by a small program.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/text/Text.h"
#include "support/TextResources.h"
#include "support/XMLReader.h"

namespace fs = std::filesystem;

namespace {

// Wraps a path in single quotes for a POSIX shell, so blanks and double quotes in it stay literal.
// A single quote cannot stand inside such quotes, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const fs::path& path) {
    std::string text = path.string();
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the generator with cmake in script mode. The two -D settings have to stand before -P,
// because cmake passes a script only the variables defined ahead of it. The log receives the
// command's output, which the callers print on failure or search for a message.
int RunGenerator(const fs::path& folder, const fs::path& out, std::string* log) {
    return qvtest::RunCommand("cmake -DSRC_DIR=" + Quote(folder) + " -DOUT=" + Quote(out) + " -P " +
                                  Quote(qvtest::SourceDir() / "support" / "TextResources.cmake"),
                              log);
}

// Compares in both directions: each numbered file must be found in the table with the same bytes,
// and the equal counts then rule out entries that have no file.
TEST(XMLResource, ProductionTableHoldsExactlyTheFilesOfResourcesText) {
    std::vector<std::uint32_t> expected;
    std::error_code ec;
    // With the error code a folder that cannot be opened gives an empty range instead of an
    // exception, and the count check below then expects an empty table.
    for (const auto& entry : fs::directory_iterator(qvtest::SourceDir() / "resources" / "text", ec)) {
        const std::string leaf = entry.path().filename().string();
        if (leaf.empty() || leaf[0] == '.' || !entry.is_regular_file()) continue;
        // stoul stops at the first character that is no digit, so "33461.xml" gives 33461. A leaf
        // that does not start with a number throws and so fails the test.
        const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(leaf));
        expected.push_back(id);
        const auto bytes = FindTextResource(id);
        ASSERT_TRUE(bytes) << leaf;
        const std::vector<unsigned char> file = qvtest::ReadAll(entry.path());
        // The form of std::equal with four iterators compares the lengths too, so a cut or padded
        // entry fails without reading past either end.
        EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), file.begin(), file.end())) << leaf;
    }
    EXPECT_EQ(TextResourceTable().size(), expected.size());
    EXPECT_FALSE(FindTextResource(0));
    EXPECT_FALSE(FindTextResource(70000));
}

TEST(XMLResource, GeneratedTableGivesBackEveryFileByteForByte) {
    qvtest::TempDir dir;
    // A space and a quote in the folder exercise the quoting of the embedded path.
    const fs::path text = dir / "res \"q\" dir";
    fs::create_directories(text);

    std::vector<unsigned char> allBytes;
    // Every byte value occurs once, so zero bytes, quotes, backslashes and values above 127 all
    // pass through the generated source.
    for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<unsigned char>(i));
    std::vector<unsigned char> large(300 * 1024);
    // The fixed seed gives the same bytes in every run, which keeps a failure repeatable.
    std::mt19937 random(7);
    for (auto& b : large) b = static_cast<unsigned char>(random());
    qvtest::WriteAll(text / "134", allBytes);
    qvtest::WriteAll(text / "33461.xml", large);
    qvtest::WriteAll(text / "33463.xml", std::string("<rules><rule name=\"x\"/></rules>"));
    // Leading zeros are dropped from the number: the entry must be 42, as the file read back below
    // shows. The file is also empty, which covers an entry of size 0.
    qvtest::WriteAll(text / "00042.txt", std::string());
    // A name with a leading dot must be skipped and not refused as "not a number", since the
    // generator has to end with status 0 here.
    qvtest::WriteAll(text / ".hidden", std::string("not a resource"));

    std::string log;
    ASSERT_EQ(RunGenerator(text, dir / "table.cpp", &log), 0) << log;

    // The program writes each entry to a file named by its number and checks a missing id.
    qvtest::WriteAll(dir / "main.cpp", std::string(R"(
#include <cstdio>
#include <string>
#include "support/TextResources.h"
int main(int argc, char** argv) {
    for (const TextResourceEntry& e : TextResourceTable()) {
        const std::string name = std::string(argv[1]) + "/" + std::to_string(e.id);
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) return 2;
        if (e.size) std::fwrite(e.data, 1, e.size, f);
        std::fclose(f);
        if (!FindTextResource(e.id) || FindTextResource(e.id)->data() != e.data) return 3;
    }
    return FindTextResource(7) ? 4 : static_cast<int>(TextResourceTable().size());
}
)"));
    // The program's fopen creates files but no folders, so the output folder must exist before it
    // runs.
    const fs::path out = dir / "out";
    fs::create_directories(out);
    ASSERT_EQ(qvtest::RunCommand("g++ -std=c++20 -I" + Quote(qvtest::SourceDir()) + " " + Quote(dir / "table.cpp") +
                                     " " + Quote(qvtest::SourceDir() / "support" / "TextResources.cpp") + " " +
                                     Quote(dir / "main.cpp") + " -o " + Quote(dir / "prog"),
                                 &log),
              0)
        << log;
    ASSERT_EQ(qvtest::RunCommand(Quote(dir / "prog") + " " + Quote(out), &log), 4) << log;
    EXPECT_EQ(qvtest::ReadAll(out / "134"), allBytes);
    EXPECT_EQ(qvtest::ReadAll(out / "33461"), large);
    EXPECT_EQ(qvtest::ReadAll(out / "42"), std::vector<unsigned char>());
    const std::vector<unsigned char> rules = qvtest::ReadAll(out / "33463");
    XMLReader reader;
    // XMLTagPtr takes over the tree that LoadBytes returns. The path below starts at the children
    // of the root, so it names "rule" and not "rules".
    XMLTagPtr root(reader.LoadBytes(std::span<const std::uint8_t>(rules.data(), rules.size())));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->FindPathAttribute(L"rule", L"name")->value, L"x");
}

TEST(XMLResource, GeneratorRefusesFilesNotNamedByANumber) {
    const char* badSets[][2] = {
        {"notes.xml", nullptr},  // not a number
        {"70000.xml", nullptr},  // beyond the resource numbers
        {"0.xml", nullptr},      // resources are numbered from 1
        {"134", "134.xml"},      // two files for one number
    };
    // Each set gets a fresh folder, so a refusal can only come from its own files.
    for (const auto& set : badSets) {
        qvtest::TempDir dir;
        for (const char* leaf : set)
            if (leaf) qvtest::WriteAll(dir / leaf, std::string("<x/>"));
        std::string log;
        EXPECT_NE(RunGenerator(dir.path(), dir / "table.cpp", &log), 0) << set[0];
        // Only the duplicate pair has a second name, so it must be refused with the "second file"
        // message and the others with one that mentions "resource". A failure for some unrelated
        // cause does not pass.
        EXPECT_NE(log.find(set[1] ? "second file" : "resource"), std::string::npos) << log;
    }
    // An empty or missing folder gives an empty table.
    qvtest::TempDir dir;
    std::string log;
    ASSERT_EQ(RunGenerator(dir / "missing", dir / "table.cpp", &log), 0) << log;
    const std::vector<unsigned char> table = qvtest::ReadAll(dir / "table.cpp");
    EXPECT_NE(std::string(table.begin(), table.end()).find("return {};"), std::string::npos);
}

}  // namespace
