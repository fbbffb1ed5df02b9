// Entry of every test executable: the settings folder is a fresh temporary folder,
// so tests never read or write the user's real settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/TestSupport.h"

int main(int argc, char** argv) {
    qvtest::TempDir settings;
    setenv("QV_SETTINGS_DIR", settings.path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
