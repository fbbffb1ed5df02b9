// Writes the lamp controls' pictures into the folder given on the command line.
#include <cstdio>

#include "controls/framework/lamps/LampPictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    if (lamps::WriteAll(argv[1])) return 0;
    std::fprintf(stderr, "cannot write the pictures into %s\n", argv[1]);
    return 1;
}
