// Self-registration of the program folder's controls into a fresh settings folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "components/host/ComponentControlRegistration.h"
#include "components/host/IsolatedRegistry.h"
#include "controls/plugin/TestControlIds.h"
#include "platform/com/ComHolders.h"
#include "platform/com/ComServer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

// Compares the file name alone, whatever the folder. The result points into the list, so the list
// must outlive it; nullptr means no entry has that name.
const ComponentControlRegistration* Find(const std::vector<ComponentControlRegistration>& list, const char* name) {
    for (const auto& r : list)
        if (plat::ToPath(r.file).filename() == name) return &r;
    return nullptr;
}

}  // namespace

TEST(ComponentControlRegistrationTest, AFreshSettingsFolderKnowsTheControls) {
    IsolatedRegistry registry;
    plat::ComPtr<IUnknown> before;
    // Shows that the class is unknown at first, so the later successful creation must come from
    // the registration.
    EXPECT_EQ(CoCreateInstance(CLSID_TestControl, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, before.OutVoid()),
              REGDB_E_CLASSNOTREG);

    const auto first = RegisterComponentControls();
    const ComponentControlRegistration* test = Find(first, "QV5_AVR_Test.so");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->result, S_OK);
    EXPECT_EQ(Find(first, "QV5_AVR_TestNoEntry.so"), nullptr);  // not a control

    plat::ComPtr<IUnknown> object;
    ASSERT_EQ(CoCreateInstance(CLSID_TestControl, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()), S_OK);
    // The object has to be released first, since a library with live objects cannot be unloaded by
    // the next call.
    object = nullptr;
    CoFreeUnusedLibraries();

    // Once registered, a file is not run again until it changes.
    const auto second = RegisterComponentControls();
    // Unchanged files are still listed, one entry each, but with S_FALSE in place of the first
    // run's result.
    ASSERT_EQ(second.size(), first.size());
    for (const auto& r : second) EXPECT_EQ(r.result, S_FALSE) << plat::ToUtf8(r.file);
}

TEST(ComponentControlRegistrationTest, OnlyTheProgramFolderIsServed) {
    IsolatedRegistry registry;
    // A copy outside the program folder is refused by the loader and not recorded.
    const auto copy = registry.Folder() / "QV5_AVR_Test.so";
    std::filesystem::copy_file(plat::ToPath(plat::ProgramFolder()) / "QV5_AVR_Test.so", copy);
    const auto done = RegisterComponentControls(plat::FromPath(registry.Folder()));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, E_ACCESSDENIED);
    // A second attempt gives E_ACCESSDENIED again and not S_FALSE, so a refused file does not pass
    // for one already registered.
    EXPECT_EQ(RegisterComponentControls(plat::FromPath(registry.Folder()))[0].result, E_ACCESSDENIED);
    // A folder that does not exist gives an empty list, not an error entry.
    EXPECT_TRUE(RegisterComponentControls(plat::FromPath(registry.Folder() / "none")).empty());
}
