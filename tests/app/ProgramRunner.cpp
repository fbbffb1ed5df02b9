#include "app/ProgramRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/AppTestSupport.h"
#include "common/TestSupport.h"
#include "platform/text/Text.h"

extern char** environ;

namespace apptest {

Program::Program(const std::vector<std::string>& args, const std::filesystem::path& settings,
                 const std::filesystem::path& workingFolder) {
    const std::string exe = plat::ToUtf8(ProgramFolder()) + "QuorvaneV5";
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QV_SETTINGS_DIR=", 0) != 0) env.emplace_back(*e);
    env.push_back("QV_SETTINGS_DIR=" + settings.string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    m_log = settings / "program.log";
    posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
    if (m_pid > 0 && !m_ended) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

int Program::WaitExit(int timeoutMs) {
    if (m_pid <= 0) return -1;
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_ended = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

double Program::CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses: utime and stime are the
    // 12th and 13th of them.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string Program::Log() const {
    std::ifstream in(m_log);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> WindowNames() {
    std::string out;
    qvtest::RunCommand("xwininfo -root -tree 2>/dev/null", &out);
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = out.find(" \"", at)) != std::string::npos) {
        const size_t end = out.find("\":", at + 2);
        if (end == std::string::npos) break;
        names.push_back(out.substr(at + 2, end - at - 2));
        at = end;
    }
    return names;
}

int CountWindows(const std::string& name) {
    int n = 0;
    for (const auto& w : WindowNames()) n += w == name;
    return n;
}

bool WaitForWindow(const std::string& name, int timeoutMs, int atLeast) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (CountWindows(name) >= atLeast) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool WaitForWindowNamed(const std::string& part, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        for (const auto& w : WindowNames())
            if (w.find(part) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace apptest
