// Writes the example projects into a folder (resources/examples of the source tree):
//   make_examples <folder>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/sys/ProgramFolder.h"
#include "platform/text/Text.h"
#include "tools/ExampleProjects.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples <folder>\n");
        return 2;
    }
    // The chip definitions and the controls are the program folder's; the controls are
    // registered in settings of the tool's own, not the user's.
    plat::SetProgramFolder(plat::FromUtf8(QV_PROGRAM_FOLDER));
    std::error_code ec;
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path(ec) / ("qv-examples-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch, ec);
    ::setenv("QV_SETTINGS_DIR", scratch.c_str(), 1);
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } cleanup{scratch};
    std::wstring why;
    if (!qvexamples::RegisterExampleControls(why)) {
        std::fprintf(stderr, "make_examples: %s\n", plat::ToUtf8(why).c_str());
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder, ec);
    int failed = 0;
    for (const qvexamples::Example& example : qvexamples::Examples()) {
        const std::filesystem::path path = folder / plat::ToUtf8(example.file);
        // Saved over, a project keeps the old file as a backup beside it: the folder is to hold
        // the new file alone.
        std::filesystem::remove(path, ec);
        std::wstring error;
        if (qvexamples::WriteExample(example, plat::FromUtf8(path.string()), error)) {
            std::printf("%s\n", path.string().c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", path.string().c_str(), plat::ToUtf8(error).c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
