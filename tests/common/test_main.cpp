// Entry of every test executable: the settings folder is a fresh temporary folder,
// so tests never read or write the user's real settings; the program folder is the build's,
// which the test programs are kept out of.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/TestSupport.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

int main(int argc, char** argv) {
    qvtest::TempDir settings;
    setenv("QV_SETTINGS_DIR", settings.path().c_str(), 1);
    plat::SetProgramFolder(plat::FromUtf8(QV_PROGRAM_FOLDER));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
