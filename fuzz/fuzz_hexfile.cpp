// Feeds arbitrary bytes to the programmer's HEX readers: the chip image import under the 16F
// and 18F maps (an accepted file must export and import back to the same image) and the
// board firmware reader (check, read into dumps, write back).
#include <cstddef>
#include <cstdint>
#include <string>

#include "programmer/data/KtHexFile.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/HEXFileHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = vcl::SplitLines(text);

    static QLPState state;
    state.SetStdOut(nullptr);
    for (const char* chip : {"PIC16F84A", "PIC18F452"}) {
        state.ChipName = chip;
        KtHexFile image(state);
        try {
            image.ImportHEXFile(lines);
        } catch (const EVantrel&) {
            continue;
        }
        std::vector<std::string> exported;
        image.ExportHEXFile(exported);
        KtHexFile again(state);
        again.ImportHEXFile(exported);
        // Word maps write whole words only: a byte whose partner is blank is not written.
        std::vector<std::int32_t> expected = image.Program;
        if (!image.Is18F()) {
            for (size_t i = 0; i + 1 < expected.size(); i += 2) {
                if (expected[i] < 0 || expected[i + 1] < 0) expected[i] = expected[i + 1] = -1;
            }
        }
        if (again.Program != expected || again.EEPROM != image.EEPROM || again.Id != image.Id ||
            again.Config != image.Config)
            __builtin_trap();
    }

    HEXFileHandler handler;
    if (HEXFileHandler::CheckHexText(text) == 1) {
        handler.ReadHexText(text);
        std::string written = handler.HexText();
        if (HEXFileHandler::CheckHexText(written) != 1) __builtin_trap();
    }
    return 0;
}
