#pragma once
// A fresh settings folder (user and classes roots) and a machine root file of the test's
// own for one test.
#include <string>

#include "common/TestSupport.h"

class IsolatedRegistry {
public:
    explicit IsolatedRegistry(const std::string& machineText = {})
        : m_settings("QV_SETTINGS_DIR", (m_dir / "settings").string()),
          m_machine("QV_MACHINE_REGISTRY", (m_dir / "machine.reg").string()) {
        std::filesystem::create_directories(m_dir / "settings");
        qvtest::WriteAll(m_dir / "machine.reg", machineText);
    }
    void SetMachine(const std::string& text) { qvtest::WriteAll(m_dir / "machine.reg", text); }
    const std::filesystem::path& Folder() const { return m_dir.path(); }

private:
    qvtest::TempDir m_dir;
    qvtest::ScopedEnv m_settings, m_machine;
};
