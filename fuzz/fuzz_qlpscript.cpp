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

class Board : public TKtQLPCommsBase {
public:
    explicit Board(std::string answers) : m_answers(std::move(answers)) {}
    bool CheckCable(std::string&, bool) override { return true; }
    bool CheckBoard(std::string&) override { return true; }
    void ClearProgramMode() override {}
    void SetProgramMode() override {}
    void SendCommand(int command, std::int16_t) override {
        // Words of one block (0x1CD, ended by 0x1CF), then the pause (0x100).
        if (command == 0x1CD && ++m_blockWords > 32) std::abort();
        if (command == 0x100) m_blockWords = 0;
    }
    int ReadCommand() override {
        if (m_answers.empty()) return 0;
        const unsigned char a = static_cast<unsigned char>(m_answers[m_next++ % m_answers.size()]);
        return a | (a << 8);
    }
    int MultiReadCommand(int values[8]) override {
        for (int i = 0; i < 8; ++i) values[i] = ReadCommand() & 0xFF;
        return 0;
    }
    bool ReadProgMem4(int words[4]) override {
        for (int i = 0; i < 4; ++i) words[i] = ReadCommand();
        return true;
    }
    bool ReadDataMem8(int bytes[8]) override { return MultiReadCommand(bytes) == 0; }
    int GetFirmwareVersion() override { return 5; }
    bool USBCommsOK() override { return true; }

private:
    std::string m_answers;
    std::size_t m_next = 0;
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
