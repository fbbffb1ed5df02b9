#pragma once
// Helpers shared by the test executables.
#include <filesystem>
#include <string>
#include <vector>

namespace qvtest {

// A fresh folder under TMPDIR, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& leaf) const { return m_path / leaf; }

private:
    std::filesystem::path m_path;
};

std::vector<unsigned char> ReadAll(const std::filesystem::path& file);
void WriteAll(const std::filesystem::path& file, const std::vector<unsigned char>& bytes);
void WriteAll(const std::filesystem::path& file, const std::string& bytes);

// The source tree (for fixtures) and the program folder the tests run from.
std::filesystem::path SourceDir();

// Runs a command line through the shell and returns its exit code; output goes to *out when given.
int RunCommand(const std::string& command, std::string* out = nullptr);

}  // namespace qvtest
