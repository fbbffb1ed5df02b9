// Writes the seven-segment displays' pictures into the folder given on the command line.
#include <cstdio>

#include "controls/framework/segments/SegmentPictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    if (segments::WriteAll(argv[1])) return 0;
    std::fprintf(stderr, "cannot write the segment pictures into %s\n", argv[1]);
    return 1;
}
