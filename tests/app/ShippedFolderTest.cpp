// The program tests start from the program folder the build ships: the machine root they
// read is build/bin's machine.reg as the build made it from resources/machine/machine.reg
// (no test program sets another for all its tests), and the user's settings start empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/registry/RegistryStore.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

std::string ShippedText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every key and value of `wanted` is in `root`, with the same type and data.
void ExpectWithin(const plat::reg::Key& wanted, const plat::reg::Key& root, const std::wstring& path) {
    for (const plat::reg::Value& value : wanted.values) {
        const plat::reg::Value* there = root.FindValue(value.name);
        ASSERT_NE(there, nullptr) << plat::ToUtf8(path + L" " + value.name);
        EXPECT_EQ(there->type, value.type) << plat::ToUtf8(path + L" " + value.name);
        EXPECT_EQ(there->data, value.data) << plat::ToUtf8(path + L" " + value.name);
    }
    for (const auto& sub : wanted.subkeys) {
        const plat::reg::Key* there = root.FindSubkey(sub->name);
        ASSERT_NE(there, nullptr) << plat::ToUtf8(path + L"\\" + sub->name);
        ExpectWithin(*sub, *there, path + L"\\" + sub->name);
    }
}

TEST(ShippedFolderTest, TheProgramTestsSeeTheShippedMachineRootAndNoSettings) {
    // The program folder is build/bin, beside the test programs' own folder.
    const std::filesystem::path folder = plat::ToUtf8(plat::ProgramFolder());
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(std::filesystem::canonical(folder), self.parent_path().parent_path() / "bin");
    EXPECT_TRUE(std::filesystem::exists(folder / "QuorvaneV5"));

    // The machine root read is the program folder's, read as it is there.
    EXPECT_EQ(std::getenv("QV_MACHINE_REGISTRY"), nullptr) << "a machine root of the tests' own";
    EXPECT_EQ(plat::reg::RootFile(plat::reg::RootId::Machine), plat::ProgramFolder() + L"/machine.reg");
    std::shared_ptr<const plat::reg::Key> seen;
    ASSERT_EQ(plat::reg::Load(plat::reg::RootId::Machine, seen), ERROR_SUCCESS);
    ASSERT_NE(seen, nullptr);
    const std::string shipped = ShippedText(folder / "machine.reg");
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(plat::reg::FormatText(*seen), plat::reg::FormatText(*plat::reg::ParseText(shipped)));
    // It holds every value of the source it is made from (the build adds the languages).
    const auto source = plat::reg::ParseText(ShippedText(qvtest::SourceDir() / "resources/machine/machine.reg"));
    ExpectWithin(*source, *seen, L"");

    // The user's settings folder is a fresh one, not a seeded copy.
    const std::filesystem::path settings = plat::ToUtf8(plat::SettingsFolder());
    EXPECT_NE(settings.string().find("qvtest."), std::string::npos) << settings;
}

}  // namespace

// The program folder holds what a user runs and reads: its only programs are the three the
// user starts (the shell scripts of the build tools' command lines and the plug-ins aside), and
// no template or build-time tool of the build is left in it.
TEST(ShippedFolderTest, TheProgramFolderHoldsNoBuildTool) {
    namespace fs = std::filesystem;
    const fs::path folder = plat::ToUtf8(plat::ProgramFolder());
    const std::vector<std::string> programs = {"QuorvaneV5", "QVNetServer", "QLPv3/QLPv3"};
    std::vector<std::string> strays;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const fs::path file = entry.path();
        const std::string name = fs::relative(file, folder).string(), ext = file.extension().string();
        if (ext == ".in" || ext == ".cpp" || ext == ".cmake") strays.push_back(name);
        const bool executable = (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        if (!executable || ext == ".so" || ext == ".ocx" || ext == ".sh") continue;
        if (std::find(programs.begin(), programs.end(), name) == programs.end()) strays.push_back(name);
    }
    EXPECT_TRUE(strays.empty()) << ::testing::PrintToString(strays);
}
