// Writes the example projects into a folder (resources/examples of the source tree):
//   make_examples <folder>
#include <cstdio>
#include <filesystem>

#include "platform/sys/ProgramFolder.h"
#include "platform/text/Text.h"
#include "tools/ExampleProjects.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples <folder>\n");
        return 2;
    }
    // The chip definitions are the program folder's.
    plat::SetProgramFolder(plat::FromUtf8(QV_PROGRAM_FOLDER));
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    int failed = 0;
    for (const qvexamples::Example& example : qvexamples::Examples()) {
        const std::filesystem::path path = folder / plat::ToUtf8(example.file);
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
