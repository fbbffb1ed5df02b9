// Reads a macro file with one icon of every kind, linking the core library as any program
// does (no whole-archive option): every class the archive names must be there.
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"
#include "platform/text/Text.h"

// Exit code 0 means that every expected class was read, 1 that reading failed or a class is
// missing, and 2 that the argument or the file could not be used.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s file\n", argv[0]);
        return 2;
    }
    plat::DiskFile file;
    if (!file.Open(plat::FromUtf8(argv[1]), plat::DiskFile::modeRead)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    // Filled inside the try block but used after it, so it holds copies of the class names; the
    // macro is already gone by then. Several icons of one class count once.
    std::set<std::string> seen;
    try {
        plat::Archive ar(file, plat::Archive::load);
        std::unique_ptr<BVFlowline> macro(ar.ReadOwnedObject<BVFlowline>());
        for (BVCommand* icon : macro->GetCommands()) seen.insert(icon->GetRuntimeClass()->m_lpszClassName);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "read failed: %s\n", e.what());
        return 1;
    }
    const char* expected[] = {"BVStartStopCmd", "BVCalculationCmd", "BVStringCalcCmd", "BVCCodeCmd",
                              "BVCommentCmd",   "BVConPtCmd",       "BVPanelCmd",      "BVDecisionCmd",
                              "BVLoopCmd",      "BVSwitchCmd",      "BVDelayCmd",      "BVInputCmd",
                              "BVOutputCmd",    "BVInterruptCmd",   "BVMacroCallCmd"};
    int missing = 0;
    // All missing classes are listed before the program fails, not just the first. The number read
    // may exceed the expected fifteen, as seen also holds classes outside this list.
    for (const char* name : expected) {
        if (!seen.count(name)) {
            std::fprintf(stderr, "class %s not read\n", name);
            ++missing;
        }
    }
    std::printf("%zu classes read, %d missing\n", seen.size(), missing);
    return missing == 0 ? 0 : 1;
}
