#pragma once
// Helpers shared by the test executables.
#include <filesystem>
#include <string>
#include <vector>

namespace qvtest {

// The bound of a wait for an event that must come: reached only when something hangs, never
// by a slow machine (a wait that ends on its event returns at once).
inline constexpr int kHangMs = 300000;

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

// Sets an environment variable for the object's lifetime, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};

// Starts this test program again, running only the tests of gtestFilter, with the extra
// environment entries ("NAME=value") on top of ours; its output goes to logPath.
// Returns the child's pid, or -1.
int StartThisProgram(const std::string& gtestFilter, const std::vector<std::string>& extraEnv,
                     const std::string& logPath);
// Waits for a child started so; a failed child adds a test failure showing its output.
// Returns its exit code (-1 when it did not exit normally).
int WaitChild(int pid, const std::string& logPath);
// Both in one.
int RunThisProgram(const std::string& gtestFilter, const std::vector<std::string>& extraEnv,
                   const std::string& logPath);

// Runs a command line through the shell and returns its exit code; output goes to *out when given.
int RunCommand(const std::string& command, std::string* out = nullptr);

}  // namespace qvtest
