#include "app/AppTestSupport.h"

#include <fstream>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "platform/sys/Sys.h"

namespace apptest {

void WriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& members) {
    qvtest::TempDir staging;
    std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
    int n = 0;
    for (const auto& [name, content] : members) {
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

std::wstring ProgramFolder() { return plat::ProgramFolder() + L"/"; }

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

}  // namespace
