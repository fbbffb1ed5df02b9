#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/archive/Object.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

// The probe plug-in, loaded from the program folder as the host loads controls.
class ProbePlugin {
public:
    ProbePlugin() {
        const std::string path = plat::ToUtf8(plat::ProgramFolder()) + "/QV5_AVR_TestProbe.so";
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~ProbePlugin() {
        if (m_handle) dlclose(m_handle);
    }
    bool Loaded() const { return m_handle != nullptr; }
    template <typename F>
    F Get(const char* name) const {
        return reinterpret_cast<F>(dlsym(m_handle, name));
    }

private:
    void* m_handle = nullptr;
};

TEST(PluginStateTest, HostAndPlugInShareOneProcessState) {
    ProbePlugin plugin;
    ASSERT_TRUE(plugin.Loaded()) << dlerror();
    auto tempFolder = plugin.Get<const wchar_t* (*)()>("ProbeTempFolder");
    auto classRecord = plugin.Get<const void* (*)()>("ProbeClassRecord");
    auto messageBox = plugin.Get<int (*)(const wchar_t*)>("ProbeMessageBox");
    ASSERT_TRUE(tempFolder && classRecord && messageBox);

    // One per-process temporary folder.
    EXPECT_EQ(std::wstring(tempFolder()), plat::TempFolder());

    // One class registry: the host finds the class the plug-in registered, by name.
    const plat::RuntimeClass* found = plat::RuntimeClass::FromName("ProbeObject");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<const void*>(found), classRecord());

    // One message-box hook: the plug-in's box reaches the host's hook.
    std::wstring seen;
    SetMessageBoxHook([&](const std::wstring& text, UINT, UINT) {
        seen = text;
        return 6;
    });
    EXPECT_EQ(messageBox(L"from the plug-in"), 6);
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(seen, L"from the plug-in");
}

}  // namespace
