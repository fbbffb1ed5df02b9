// Writes the analogue-input control's built-in pictures, Picture0.png to Picture15.png, into
// the folder given on the command line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "controls/adc/AdcPictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (int n = 0; n < adc::kPictureCount; ++n) {
        const auto picture = adc::DrawPicture(n);
        const std::string path = (folder / ("Picture" + std::to_string(n) + ".png")).string();
        if (!picture || !picture->SavePng(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
