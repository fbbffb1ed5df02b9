// Writes the servo control's wheel picture, Wheel.png, into the folder given on the command line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "controls/servo/ServoLogic.h"
#include "platform/gfx/GdiObjects.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "Wheel.png").string();
    if (!servo::DrawWheel()->SavePng(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
