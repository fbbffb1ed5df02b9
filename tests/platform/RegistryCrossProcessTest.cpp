// Two processes share the user root: the test executable runs itself again with
// QV_REG_CHILD naming what the second process does and QV_REG_CHILD_SETTINGS naming the
// settings folder to share (the test main gives every process a fresh one otherwise).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

extern char** environ;

using namespace plat;

namespace {

constexpr const wchar_t* kKey = L"Software\\Vantrelco\\QLPv3\\Config";
constexpr int kWrites = 60;

class RegistryCrossProcess : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = GetEnv(L"QV_SETTINGS_DIR");
        SetEnv(L"QV_SETTINGS_DIR", FromPath(m_dir.path()));
    }
    void TearDown() override {
        if (m_saved) SetEnv(L"QV_SETTINGS_DIR", *m_saved);
    }

    // Starts this executable in the given child mode; its output goes to a file.
    pid_t StartChild(const std::string& mode) {
        const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
        std::vector<std::string> args = {exe, "--gtest_filter=RegistryCrossProcess.Child"};
        std::vector<std::string> env = {"QV_REG_CHILD=" + mode, "QV_REG_CHILD_SETTINGS=" + m_dir.path().string()};
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        for (auto& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);

        m_log = (m_dir / ("child-" + mode + ".log")).string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }

    // The child's exit code; its output is shown when it failed.
    int Wait(pid_t pid) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code != 0) {
            const auto out = qvtest::ReadAll(m_log);
            ADD_FAILURE() << "child failed:\n" << std::string(out.begin(), out.end());
        }
        return code;
    }

    qvtest::TempDir m_dir;
    std::optional<std::wstring> m_saved;
    std::string m_log;
};

}  // namespace

// The second process. It does nothing unless the parent started it.
TEST_F(RegistryCrossProcess, Child) {
    const auto mode = GetEnv(L"QV_REG_CHILD");
    if (!mode) GTEST_SKIP() << "runs only as the second process of the tests below";
    SetEnv(L"QV_SETTINGS_DIR", *GetEnv(L"QV_REG_CHILD_SETTINGS"));

    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"software\\VANTRELCO\\qlpv3\\config"), ERROR_SUCCESS);
    if (*mode == L"answer") {
        std::wstring chip;
        DWORD word = 0, from = 0;
        ASSERT_EQ(key.QueryStringValue(L"DefaultPIC", chip), ERROR_SUCCESS);
        ASSERT_EQ(key.QueryDWORDValue(L"ConfigWord1", word), ERROR_SUCCESS);
        ASSERT_EQ(key.QueryDWORDValue(L"FromQuorVane", from), ERROR_SUCCESS);
        ASSERT_EQ(from, 1u);
        // The programmer's spelling of the parent's "ToQuorVane".
        ASSERT_EQ(key.SetDWORDValue(L"ToQuorvane", 1), ERROR_SUCCESS);
        ASSERT_EQ(key.SetStringValue(L"OPTION0", chip + L" configured"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue(L"CONFIG1L", word | 0x80), ERROR_SUCCESS);
    } else if (*mode == L"writer") {
        for (int i = 0; i < kWrites; ++i)
            ASSERT_EQ(key.SetDWORDValue(L"child" + std::to_wstring(i), static_cast<DWORD>(i)), ERROR_SUCCESS);
    } else {
        FAIL() << "unknown mode";
    }
}

TEST_F(RegistryCrossProcess, ValuesAreHandedOverBetweenProcesses) {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(L"DefaultPIC", L"PIC16F877A"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(L"ConfigWord1", 0x3F72), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(L"FromQuorVane", 1), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(L"ToQuorVane", 0), ERROR_SUCCESS);

    const pid_t child = StartChild("answer");
    ASSERT_GT(child, 0);
    ASSERT_EQ(Wait(child), 0);

    // The same handle sees what the other process wrote.
    DWORD to = 0, config = 0;
    std::wstring option, name;
    EXPECT_EQ(key.QueryDWORDValue(L"ToQuorVane", to), ERROR_SUCCESS);
    EXPECT_EQ(to, 1u);
    EXPECT_EQ(key.QueryStringValue(L"OPTION0", option), ERROR_SUCCESS);
    EXPECT_EQ(option, L"PIC16F877A configured");
    EXPECT_EQ(key.QueryDWORDValue(L"CONFIG1L", config), ERROR_SUCCESS);
    EXPECT_EQ(config, 0x3FF2u);
    ASSERT_EQ(key.EnumValue(3, name), ERROR_SUCCESS);
    EXPECT_EQ(name, L"ToQuorVane");  // one value, first spelling
    DWORD values = 0;
    ASSERT_EQ(key.QueryInfoKey(nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(values, 6u);
}

TEST_F(RegistryCrossProcess, ConcurrentWritersLoseNothing) {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kKey), ERROR_SUCCESS);
    const pid_t child = StartChild("writer");
    ASSERT_GT(child, 0);
    for (int i = 0; i < kWrites; ++i)
        ASSERT_EQ(key.SetDWORDValue(L"parent" + std::to_wstring(i), static_cast<DWORD>(i)), ERROR_SUCCESS);
    ASSERT_EQ(Wait(child), 0);

    for (const wchar_t* who : {L"parent", L"child"}) {
        for (int i = 0; i < kWrites; ++i) {
            DWORD v = 0xFFFF;
            ASSERT_EQ(key.QueryDWORDValue(who + std::to_wstring(i), v), ERROR_SUCCESS) << ToUtf8(who) << i;
            EXPECT_EQ(v, static_cast<DWORD>(i));
        }
    }
    DWORD values = 0;
    ASSERT_EQ(key.QueryInfoKey(nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(values, 2u * kWrites);
}
