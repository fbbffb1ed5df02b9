#pragma once
// A program the shell command runs: started without a shell (a name without a folder is
// looked up on the PATH), its output going where the program's own goes.
#include <sys/types.h>

#include <string>
#include <vector>

class AteProcess {
public:
    AteProcess() = default;
    AteProcess(const AteProcess&) = delete;
    AteProcess& operator=(const AteProcess&) = delete;
    // A process still running at the end is left to run; it is not waited for.
    ~AteProcess() = default;

    // Starts argv[0] with the arguments in the folder (empty: the current one).
    bool Start(const std::vector<std::wstring>& argv, const std::wstring& folder);
    bool IsRunning();
    // The exit code once ended; 128 + the signal when a signal ended it; -1 before.
    int GetExitCode() const { return m_exitCode; }

private:
    pid_t m_pid = -1;
    int m_exitCode = -1;
};
