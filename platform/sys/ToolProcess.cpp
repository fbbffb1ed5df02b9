/*
 * Runs programs as child processes without a shell, and either follows them or lets them go. A
 * followed program gets a process group and a pipe for its output: Start sets m_pid and m_read,
 * the caller then alternates Read with IsRunning, and GetExitCode has an answer once IsRunning or
 * Interrupt has collected the end. A detached program gets a session and a thread that waits for
 * it. Both ways convert the arguments with CArgs and start through Spawn.
 */
#include "platform/sys/ToolProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "platform/text/Text.h"

extern char** environ;

namespace plat {

namespace {

// The argument vector as the system takes it; the strings must outlive the call.
struct CArgs {
    explicit CArgs(const std::vector<std::wstring>& argv) {
        for (const auto& a : argv) strings.push_back(ToUtf8(a));
        // Taken only after all strings are in place: a growing vector moves its strings, and short
        // ones keep their characters inside the object, so earlier pointers would dangle.
        for (auto& a : strings) pointers.push_back(a.data());
        pointers.push_back(nullptr);
    }
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

// Starts the program: standard input from /dev/null, output (when outFd >= 0) to outFd, in
// the folder, with the attribute flags (a group or a session of its own). 0 or the error.
int Spawn(CArgs& args, const std::wstring& folder, int outFd, short flags, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) {
        // The pipe ends are close-on-exec but the copies made by dup2 are not, so the program
        // holds the pipe only as descriptors 1 and 2.
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string dir = ToUtf8(folder);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, flags);
    // Group 0 means a group numbered after the child's own pid; the kill(-m_pid) calls rely on
    // that.
    if (flags & POSIX_SPAWN_SETPGROUP) posix_spawnattr_setpgroup(&attr, 0);
    const int rc = posix_spawn(&pid, args.pointers[0], &actions, &attr, args.pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc;
}

class PosixToolProcess : public ToolProcess {
public:
    ~PosixToolProcess() override {
        if (m_pid > 0 && IsRunning()) {
            kill(-m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
        }
        if (m_read >= 0) close(m_read);
    }

    bool Start(const std::vector<std::wstring>& argv, const std::wstring& folder, std::wstring& error) override {
        if (argv.empty() || argv[0].empty()) {
            error = L"no program";
            return false;
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error = FromUtf8(std::strerror(errno));
            return false;
        }
        CArgs args(argv);
        pid_t pid = 0;
        const int rc = Spawn(args, folder, fds[1], POSIX_SPAWN_SETPGROUP, pid);
        // A write end kept here would hold the pipe open after the child has gone.
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            error = FromUtf8(std::strerror(rc));
            return false;
        }
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        m_read = fds[0];
        m_pid = pid;
        return true;
    }

    size_t Read(char* buffer, size_t max) override {
        if (m_read < 0) return 0;
        const ssize_t n = read(m_read, buffer, max);
        // End of output and a failed read give 0 as well, so only IsRunning tells a quiet program
        // from a finished one. Bytes may still wait in the pipe after the end.
        return n > 0 ? static_cast<size_t>(n) : 0;
    }

    bool IsRunning() override {
        if (m_pid <= 0 || m_ended) return false;
        const pid_t r = waitpid(m_pid, &m_status, WNOHANG);
        // A collected pid must not be waited for again, since the system may reuse it, so m_ended
        // stays set.
        if (r == m_pid || (r < 0 && errno == ECHILD)) m_ended = true;
        return !m_ended;
    }

    int GetExitCode() override {
        if (!m_ended) return -1;
        if (WIFEXITED(m_status)) return WEXITSTATUS(m_status);
        // SIGKILL is 9, so a killed program gives 137.
        if (WIFSIGNALED(m_status)) return 128 + WTERMSIG(m_status);
        return -1;
    }

    void Interrupt(int graceMs) override {
        if (m_pid <= 0 || !IsRunning()) return;
        if (kill(-m_pid, SIGINT) == 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
            while (IsRunning() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Still alive after the grace time, or SIGINT could not be sent. The blocking waitpid
        // collects the end, which leaves m_status ready for GetExitCode.
        if (IsRunning()) {
            kill(-m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
            m_ended = true;
        }
    }

private:
    pid_t m_pid = -1;
    int m_read = -1;
    int m_status = 0;
    bool m_ended = false;
};

}  // namespace

std::unique_ptr<ToolProcess> CreateToolProcess() {
    return std::make_unique<PosixToolProcess>();
}

bool StartDetachedProcess(const std::vector<std::wstring>& argv, const std::wstring& folder, std::wstring& error) {
    if (argv.empty() || argv[0].empty()) {
        error = L"no program";
        return false;
    }
    CArgs args(argv);
    pid_t pid = 0;
    const int rc = Spawn(args, folder, -1, POSIX_SPAWN_SETSID, pid);
    if (rc != 0) {
        error = FromUtf8(std::strerror(rc));
        return false;
    }
    // Nobody waits for it: a thread of its own collects its exit so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace plat
