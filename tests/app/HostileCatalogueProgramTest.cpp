// The program started as a user starts it, its configured web server a loopback one that
// answers the link catalogue with 100,000 nested titles: the catalogue is refused and the
// program keeps running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/LoopbackHttp.h"
#include "app/ProgramRunner.h"
#include "common/TestSupport.h"
#include "platform/registry/Registry.h"
#include "support/AppProfile.h"

namespace {

TEST(HostileCatalogueProgram, ANestedCatalogueFromTheServerLeavesTheProgramRunning) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    qvtest::TempDir settings;
    std::string nested = "<catalogue>";
    for (int i = 0; i < 100000; ++i) nested += "<title name=\"t\">";
    std::atomic<int> served{0};
    apptest::LoopbackHttp server;
    server.SetHandler([&](const std::string& target, const std::string&, int socket) {
        if (target.find("catalogue.php") == std::string::npos) return false;
        apptest::LoopbackHttp::Answer(socket, 200, nested);
        ++served;
        return true;
    });
    {
        // The user's profile names the server, as the Options dialog would.
        qvtest::ScopedEnv folder("QV_SETTINGS_DIR", settings.path().string());
        plat::RegKey web;
        ASSERT_EQ(web.Create(plat::HKEY_CURRENT_USER, std::wstring(ProductRegistryKey) + L"\\Web"), ERROR_SUCCESS);
        ASSERT_EQ(web.SetStringValue(L"Server", server.WideBase()), ERROR_SUCCESS);
    }
    apptest::Program program({}, settings.path());
    ASSERT_TRUE(program.Started());
    // The catalogue is asked for by itself some seconds after the start.
    for (int waited = 0; waited < 120000 && served == 0; waited += 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GT(served.load(), 0) << program.Log();
    // Past its arrival and reading (seconds in a sanitizer build): still running.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    EXPECT_EQ(program.WaitExit(0), -1) << program.Log();
    EXPECT_EQ(program.Log().find("AddressSanitizer"), std::string::npos) << program.Log();
}

}  // namespace
