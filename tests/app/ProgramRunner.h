#pragma once
// The built program QuorvaneV5 started as a user starts it, and the windows of the virtual
// display seen through the X server's window tree. Every wait is bounded.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

class Program {
public:
    // Starts bin/QuorvaneV5 with the arguments, its settings in the folder, its output into
    // program.log there; in workingFolder when one is given.
    Program(const std::vector<std::string>& args, const std::filesystem::path& settings,
            const std::filesystem::path& workingFolder = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // The processor time the program has used so far (user and system), in seconds.
    double CpuSeconds() const;
    // The exit code once it ended within the time; -1 when it is still running.
    int WaitExit(int timeoutMs);
    // What the program wrote to its standard output and error.
    std::string Log() const;

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    std::filesystem::path m_log;
};

// The names of the top-level windows on the display.
std::vector<std::string> WindowNames();
int CountWindows(const std::string& name);
bool WaitForWindow(const std::string& name, int timeoutMs, int atLeast = 1);
// Waits for a top-level window whose name holds the text.
bool WaitForWindowNamed(const std::string& part, int timeoutMs);

}  // namespace apptest
