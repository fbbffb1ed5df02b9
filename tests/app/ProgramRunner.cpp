/*
 * Runs the built program as a child process for the tests and looks at its windows through the X
 * command line tools. A Program gets its own environment and a log file, and is polled for its
 * exit, processor time and output. A ManagedDisplay brings up a private X server first and then a
 * window manager on it; its name is passed to a Program to place that program there. The free
 * window functions at the end ask the display in the test's own environment instead, so they do
 * not see windows on a ManagedDisplay.
 */
#include "app/ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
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
                 const std::filesystem::path& workingFolder, const std::string& display) {
    const std::string exe = plat::ToUtf8(ProgramFolder()) + "QuorvaneV5";
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into the strings of the vector, so it must not grow or change until the
    // spawn is done; the same holds for the environment below.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Inherited entries are dropped before the new ones are added, since with two entries of
        // one name the child could read the old one. Without a display given, the inherited
        // DISPLAY stays.
        if (entry.rfind("QV_SETTINGS_DIR=", 0) == 0 || (!display.empty() && entry.rfind("DISPLAY=", 0) == 0)) continue;
        env.push_back(entry);
    }
    env.push_back("QV_SETTINGS_DIR=" + settings.string());
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    m_log = settings / "program.log";
    // Opened with truncation: a second Program with the same settings folder starts the log
    // afresh.
    posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Duplicated after the open, so both outputs share one file position and do not overwrite each
    // other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
    // A process already collected by WaitExit must not be signalled, as its id may belong to
    // another process by now. The wait after the kill leaves no zombie behind.
    if (m_pid > 0 && !m_ended) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

// Gives -1 both for a program that never started and for one still running at the timeout. Once
// the exit is collected, later calls return the stored code.
int Program::WaitExit(int timeoutMs) {
    if (m_pid <= 0) return -1;
    if (m_ended) return m_exitCode;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);;) {
        int status = 0;
        // Tried before the deadline is checked, so a timeout of 0 still makes one check without
        // sleeping.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_ended = true;
            // An end by a signal is told as the shell does: SIGKILL, which is 9, gives 137.
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_exitCode;
        }
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
    // The kernel counts in clock ticks: 150 user and 50 system ticks at 100 a second give 2.0
    // seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string Program::Log() const {
    std::ifstream in(m_log);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

// The child gets passFd (when given) as its descriptor 3.
pid_t Spawn(const std::vector<std::string>& args, const std::string& display, int passFd = -1) {
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    // With an empty display the child gets no DISPLAY at all, not the test's own.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void End(pid_t& pid) {
    // Besides skipping what is not running, this keeps -1 from kill, which would take it as every
    // process the test may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // About three seconds to end by itself, then it is killed. The id is set to -1 on each way
    // out, so a second call does nothing.
    for (int waited = 0; waited < 3000; waited += 20) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// The window ids an X property of the window lists (a "window id # 0x1, 0x2" line of xprop).
std::vector<std::string> WindowIds(const std::string& text) {
    std::vector<std::string> ids;
    size_t at = 0;
    while ((at = text.find("0x", at)) != std::string::npos) {
        size_t end = at + 2;
        while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        ids.push_back(text.substr(at, end - at));
        at = end;
    }
    return ids;
}

// Both properties are asked for in one run and the first quoted text is taken, so _NET_WM_NAME
// wins and WM_NAME serves when it is not set. Empty when neither gives a quoted text.
std::string WindowName(const std::string& display, const std::string& id) {
    std::string out;
    qvtest::RunCommand("DISPLAY=" + display + " xprop -id " + id + " _NET_WM_NAME WM_NAME", &out);
    const size_t open = out.find('"');
    const size_t close = open == std::string::npos ? open : out.find('"', open + 1);
    return close == std::string::npos ? std::string() : out.substr(open + 1, close - open - 1);
}

}  // namespace

ManagedDisplay::ManagedDisplay() {
    std::string out;
    if (qvtest::RunCommand("command -v Xvfb && command -v openbox && command -v xprop", &out) != 0) {
        m_failure = "Xvfb, openbox or xprop is not installed";
        return;
    }
    // A second try on a fresh server when the first did not come up.
    for (int attempt = 0; attempt < 2 && !m_ready; ++attempt) {
        // The manager goes before the server it is connected to, here and in the destructor.
        End(m_manager);
        End(m_server);
        m_ready = Start();
    }
}

bool ManagedDisplay::Start() {
    // The server takes the first free display number itself and writes it to descriptor 3, so
    // that two tests starting displays at once never pick the same one.
    int numberPipe[2];
    // Close-on-exec keeps both ends out of other children; the server still gets its copy at
    // descriptor 3, made without that flag.
    if (pipe2(numberPipe, O_CLOEXEC) != 0) return false;
    m_server =
        Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, numberPipe[1]);
    // With the test's own write end closed, a server that dies early gives an end of file at the
    // read below rather than a wait for the full timeout.
    close(numberPipe[1]);
    std::string number;
    pollfd readable{numberPipe[0], POLLIN, 0};
    // Up to ten seconds for each character, until the newline: "99" and a newline make the display
    // ":99".
    while (m_server > 0 && poll(&readable, 1, 10000) == 1) {
        char c;
        if (read(numberPipe[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(numberPipe[0]);
    if (m_server <= 0 || number.empty()) {
        m_failure = "Xvfb did not start";
        return false;
    }
    m_name = ":" + number;
    auto waitFor = [&](const std::string& command, const std::string& needle) {
        for (int waited = 0; waited <= 10000; waited += 50) {
            std::string text;
            if (qvtest::RunCommand(command, &text) == 0 && text.find(needle) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    if (!waitFor("DISPLAY=" + m_name + " xprop -root _XKB_RULES_NAMES", "=")) {
        m_failure = "Xvfb on " + m_name + " did not answer";
        return false;
    }
    m_manager = Spawn({"openbox", "--sm-disable"}, m_name);
    if (m_manager <= 0) {
        m_failure = "openbox could not be started";
        return false;
    }
    // The window manager sets this property on the root window when it has taken over; until then
    // xprop prints no window id.
    if (!waitFor("DISPLAY=" + m_name + " xprop -root _NET_SUPPORTING_WM_CHECK", "window id")) {
        const bool ended = waitpid(m_manager, nullptr, WNOHANG) == m_manager;
        // The wait above has already collected the process, so End must not signal that id.
        if (ended) m_manager = -1;
        m_failure = "openbox on " + m_name + (ended ? " ended" : " did not come up");
        return false;
    }
    m_failure.clear();
    return true;
}

ManagedDisplay::~ManagedDisplay() {
    End(m_manager);
    End(m_server);
}

// Window names from the bottom to the top, so the last is the frontmost. Each name takes a further
// xprop run.
std::vector<std::string> ManagedDisplay::Stacking() const {
    std::string out;
    qvtest::RunCommand("DISPLAY=" + m_name + " xprop -root _NET_CLIENT_LIST_STACKING", &out);
    std::vector<std::string> names;
    for (const auto& id : WindowIds(out)) names.push_back(WindowName(m_name, id));
    return names;
}

std::string ManagedDisplay::Focused() const {
    std::string out;
    qvtest::RunCommand("DISPLAY=" + m_name + " xprop -root _NET_ACTIVE_WINDOW", &out);
    const std::vector<std::string> ids = WindowIds(out);
    return ids.empty() ? std::string() : WindowName(m_name, ids.back());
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

// Compares whole names: "Quorvane V5" does not count as "Quorvane".
int CountWindows(const std::string& name) {
    int n = 0;
    for (const auto& w : WindowNames()) n += w == name;
    return n;
}

bool WaitForWindow(const std::string& name, int timeoutMs, int atLeast) {
    // Only the sleeps count towards the timeout, so the real wait is longer by the time the window
    // queries take. A timeout of 0 still looks once.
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
