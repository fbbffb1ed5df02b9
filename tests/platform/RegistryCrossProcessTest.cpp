// Two processes share the user root: the test executable runs itself again with
// QV_REG_CHILD naming what the second process does and QV_REG_CHILD_SETTINGS naming the
// settings folder to share (the test main gives every process a fresh one otherwise).
#include <gtest/gtest.h>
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

using namespace plat;

namespace {

constexpr const wchar_t* kKey = L"Software\\Vantrelco\\QLPv3\\Config";
constexpr int kWrites = 60;

class RegistryCrossProcess : public ::testing::Test {
protected:
    // Starts this executable in the given child mode; its output goes to a file.
    pid_t StartChild(const std::string& mode) {
        m_log = (m_dir / ("child-" + mode + ".log")).string();
        return qvtest::StartThisProgram("RegistryCrossProcess.Child",
                                        {"QV_REG_CHILD=" + mode, "QV_REG_CHILD_SETTINGS=" + m_dir.path().string()},
                                        m_log);
    }

    // The child's exit code; its output is shown when it failed.
    int Wait(pid_t pid) { return qvtest::WaitChild(pid, m_log); }

    qvtest::TempDir m_dir;
    qvtest::ScopedEnv m_settings{"QV_SETTINGS_DIR", m_dir.path().string()};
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
