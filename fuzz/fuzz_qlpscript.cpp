// Arbitrary bytes as a chip script, run by the script interpreter on a board that answers with
// the bytes of the input, with an image of a few words and bytes. A bad script ends in the
// programmer's own exceptions; a block write ("W") sends at most one 64-byte buffer before its
// pause, and a script that loops without writing ends.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "FuzzProgrammer.h"
#include "programmer/data/KtHexFile.h"
#include "programmer/data/KtPicChip.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/TKtQLPCommsBase.h"

namespace {

// The answering board, counting the words of each block write.
class Board : public fuzzprog::AnswerBoard {
public:
    using AnswerBoard::AnswerBoard;
    void SendCommand(int command, std::int16_t) override {
        // Words of one block (0x1CD, ended by 0x1CF), then the pause (0x100).
        if (command == 0x1CD && ++m_blockWords > 32) std::abort();
        if (command == 0x100) m_blockWords = 0;
    }

private:
    int m_blockWords = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> script = vcl::SplitLines(text);

    QLPState& state = fuzzprog::QuietState();
    static fuzzprog::NoDelays runtime;
    KtPicChip chip(state, true);
    Board board(text.substr(0, 64));
    KtQLPComms engine{state, KtTransportSet{}, &runtime};
    engine.Transport = &board;
    engine.Chip = &chip;
    KtHexFile image(state);
    image.SetMap18F();
    for (int i = 0; i < 200; ++i) image.Program[static_cast<size_t>(i)] = i & 0xFF;
    image.HighestProgramIndex = 199;
    for (int i = 0; i < 16; ++i) image.EEPROM[static_cast<size_t>(i)] = i;
    image.HighestEEPROMIndex = 15;
    for (KtHexFile* target : {&image, static_cast<KtHexFile*>(nullptr)}) {
        int dataCount = 0, progCount = 0;
        try {
            engine.InterpretScript(script, 0x1234, target, &dataCount, &progCount, 10);
        } catch (const vcl::Exception&) {
            // A bad script stops the operation with its message.
        }
    }
    engine.Transport = nullptr;
    engine.Chip = nullptr;
    return 0;
}
