// The device programmer: interactive, unattended with a HEX file, or the configuration editor.
#include "programmer/ui/QLPWindows.h"

int main(int argc, char** argv) {
    return RunProgrammer(argc, argv, QLPMainFormSetup{});
}
