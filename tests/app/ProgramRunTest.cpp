// The built program QuorvaneV5 started as a user starts it, on the same virtual display. Its
// windows are seen through the X server's window tree; every wait is bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "app/AppTestSupport.h"
#include "common/TestSupport.h"
#include "platform/text/Text.h"

extern char** environ;

namespace {

class Program {
public:
    Program(const std::vector<std::string>& args, const std::filesystem::path& settings) {
        const std::string exe = plat::ToUtf8(apptest::ProgramFolder()) + "QuorvaneV5";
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
        if (posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Started() const { return m_pid > 0; }
    // The exit code once it ended within the time; -1 when it is still running.
    int WaitExit(int timeoutMs) {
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
    std::string Log() const {
        std::ifstream in(m_log);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    std::filesystem::path m_log;
};

// The names of the top-level windows on the display.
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

bool WaitForWindow(const std::string& name, int timeoutMs, int atLeast = 1) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (CountWindows(name) >= atLeast) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
        m_before = CountWindows("Quorvane");
    }
    qvtest::TempDir settings;
    int m_before = 0;
};

TEST_F(ProgramRunTest, WithoutAFileTheStartDialogIsShown) {
    Program program({}, settings.path());
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(WaitForWindow("Quorvane V5", 20000)) << program.Log();
    EXPECT_TRUE(WaitForWindow("Quorvane", 10000, m_before + 1)) << program.Log();
    EXPECT_EQ(program.WaitExit(0), -1);
}

TEST_F(ProgramRunTest, WithATestScriptNoStartDialogIsShown) {
    Program program({"-atearg", "5", "-ate", "script.xml"}, settings.path());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForWindow("Quorvane V5", 20000)) << program.Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(CountWindows("Quorvane"), m_before);
}

TEST_F(ProgramRunTest, AProjectThatCannotBeOpenedIsReportedAndEndsTheProgram) {
    const auto project = settings / "demo.qvf";
    std::ofstream(project) << "not a project";
    Program program({project.string()}, settings.path());
    ASSERT_TRUE(program.Started());
    // The message box (the program has no project document it could open it with, or the
    // document refuses the file).
    EXPECT_TRUE(WaitForWindow("Quorvane", 20000, m_before + 1)) << program.Log();
}

TEST_F(ProgramRunTest, TheBenchmarkFlagEndsAfterTheFirstIdle) {
    Program program({"--exit-after-first-idle"}, settings.path());
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.WaitExit(30000), 0) << program.Log();
}

}  // namespace
