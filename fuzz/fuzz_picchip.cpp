// Arbitrary bytes as the programmer's chip data: the first line names a chip, the rest is the
// chip file and the script file at once (written as each of the three chip files, so every
// family finds it, and as the script data file its scripts come from). A chip that loads
// runs each of its scripts through the script interpreter on a board that answers with the
// bytes of the file, with an image of a few words; the device-id lookup reads the file too.
// Failures must end in the programmer's own exceptions, as its operations expect.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "FuzzBound.h"
#include "FuzzFiles.h"
#include "FuzzProgrammer.h"
#include "programmer/data/KtHexFile.h"
#include "programmer/data/KtPicChip.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/KtScriptData.h"
#include "programmer/transports/TKtQLPCommsBase.h"

namespace {

using fuzzprog::NoDelays;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t end = text.find('\n');
    const std::string name = text.substr(0, std::min<std::size_t>(end, 40));
    const std::string file = end == std::string::npos ? std::string() : text.substr(end + 1);
    for (int n = 1; n <= 3; ++n)
        fuzzfiles::Put(std::string(kChipFilePrefix) + std::to_string(n) + ".cfg",
                       reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    fuzzfiles::Put(kScriptDataFileName, reinterpret_cast<const std::uint8_t*>(file.data()), file.size());

    QLPState& state = fuzzprog::QuietState();
    static NoDelays runtime;

    KtPicChip chip(state, vcl::StartsText("PIC18F", name));
    try {
        chip.LoadDefinition(name);
    } catch (const vcl::Exception&) {
        return 0;
    }
    try {
        (void)chip.ChipNameFromDeviceId(chip.DeviceId);
        KtPicChip found(state, chip.DeviceId, chip.Is18F);
    } catch (const vcl::Exception&) {
    }

    fuzzprog::AnswerBoard board(file.substr(0, 64));
    KtQLPComms engine{state, KtTransportSet{}, &runtime};
    engine.Transport = &board;
    engine.Chip = &chip;
    KtHexFile image(state);
    image.Program.assign(16, 0x3FFF);
    image.HighestProgramIndex = 15;
    for (int i = 0; i < 8; ++i) image.EEPROM[static_cast<std::size_t>(i)] = i;
    image.HighestEEPROMIndex = 7;
    for (const auto* script : {&chip.EraseScript, &chip.ProgScript, &chip.ConfigScript, &chip.DataScript}) {
        int dataCount = 0, progCount = 0;
        try {
            engine.InterpretScript(*script, 0x1234, &image, &dataCount, &progCount, 10);
        } catch (const vcl::Exception&) {
            // A bad script stops the operation with its message.
        }
    }
    engine.Transport = nullptr;
    engine.Chip = nullptr;
    return 0;
}
