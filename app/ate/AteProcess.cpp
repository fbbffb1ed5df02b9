/*
 * Starts a program through posix_spawnp and follows it by polling: each IsRunning call asks once
 * without waiting, and the first one after the end collects the exit code.
 */
#include "app/ate/AteProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include "platform/text/Text.h"

extern char** environ;

bool AteProcess::Start(const std::vector<std::wstring>& argv, const std::wstring& folder) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<std::string> args;
    for (const auto& a : argv) args.push_back(plat::ToUtf8(a));
    std::vector<char*> cargs;
    // The pointers lead into args, which must be complete by now and outlive the spawn call.
    for (auto& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string dir = plat::ToUtf8(folder);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    const int rc = posix_spawnp(&m_pid, cargs[0], &actions, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // glibc reports a folder that cannot be entered and a program that cannot be run here.
    if (rc != 0) {
        m_pid = -1;
        return false;
    }
    return true;
}

bool AteProcess::IsRunning() {
    if (m_pid <= 0) return false;
    int status = 0;
    // With WNOHANG a result of 0 means still running.
    const pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == 0) return true;
    if (r == m_pid)
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    // The system may reuse a collected pid, so it is forgotten; signal 9 leaves exit code 137.
    m_pid = -1;
    return false;
}
