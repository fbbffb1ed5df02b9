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
    // On the display given (":N"), else on the test's own.
    Program(const std::vector<std::string>& args, const std::filesystem::path& settings,
            const std::filesystem::path& workingFolder = {}, const std::string& display = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // The processor time the program has used so far (user and system), in seconds.
    double CpuSeconds() const;
    // The exit code once it ended within the time (as often as asked); -1 when it is still
    // running.
    int WaitExit(int timeoutMs);
    bool Running() { return WaitExit(0) == -1; }
    // What the program wrote to its standard output and error.
    std::string Log() const;

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_exitCode = -1;
    std::filesystem::path m_log;
};

// A virtual display of its own with a window manager on it (openbox), as a user's desktop
// stacks and focuses windows; both end with the object.
class ManagedDisplay {
public:
    ManagedDisplay();
    ~ManagedDisplay();
    ManagedDisplay(const ManagedDisplay&) = delete;
    ManagedDisplay& operator=(const ManagedDisplay&) = delete;
    // False when the server or the window manager could not be started (or is not installed).
    bool Ready() const { return m_ready; }
    // Why it is not ready.
    const std::string& Failure() const { return m_failure; }
    const std::string& Name() const { return m_name; }
    // The names of the managed windows from the bottom of the stack to its top.
    std::vector<std::string> Stacking() const;
    // The name of the window that has the input focus.
    std::string Focused() const;

private:
    bool Start();

    pid_t m_server = -1, m_manager = -1;
    std::string m_name, m_failure;
    bool m_ready = false;
};

// The names of the top-level windows on the display.
std::vector<std::string> WindowNames();
int CountWindows(const std::string& name);
bool WaitForWindow(const std::string& name, int timeoutMs, int atLeast = 1);
// Waits for a top-level window whose name holds the text.
bool WaitForWindowNamed(const std::string& part, int timeoutMs);

}  // namespace apptest
