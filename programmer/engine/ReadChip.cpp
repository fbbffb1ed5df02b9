// Reading a chip's program memory, ID locations, configuration and EEPROM into an image.
#include <algorithm>
#include <vector>

#include "programmer/data/KtHexFile.h"
#include "programmer/engine/QlpcommsInternal.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

namespace {

// Puts word k, low byte first, into the two program entries 2k and 2k+1. With k = 5 and value
// 0x2807, entry 10 becomes 0x07, entry 11 becomes 0x28 and the highest index rises to 11. A blank
// word (0xFFFF on 18F, else 0x3FFF) is stored too but leaves the highest index alone. Words past
// the end of the image are dropped, because the block reads can run beyond the last word asked
// for.
void StoreWord(KtHexFile& image, int k, int value, bool is18F) {
    size_t low = static_cast<size_t>(2 * k);
    if (low + 1 >= image.Program.size()) return;
    image.Program[low] = value & 0xFF;
    image.Program[low + 1] = (value >> 8) & 0xFF;
    if (value != (is18F ? 0xFFFF : 0x3FFF)) image.HighestProgramIndex = std::max(image.HighestProgramIndex, 2 * k + 1);
}

// Byte-wise counterpart for the 18F table reads, where b is already a byte index. 0xFF counts as
// blank and does not raise the highest index.
void StoreByte(KtHexFile& image, int b, int value) {
    if (b < 0 || static_cast<size_t>(b) >= image.Program.size()) return;
    image.Program[static_cast<size_t>(b)] = value & 0xFF;
    if ((value & 0xFF) != 0xFF) image.HighestProgramIndex = std::max(image.HighestProgramIndex, b);
}

// Indexes outside the image's EEPROM are dropped, since reads in blocks of 8 or 32 may overshoot.
// An 0xFF byte is stored without raising the highest index.
void StoreEEPROM(KtHexFile& image, int i, int value) {
    if (i < 0 || i >= KtHexFile::kEEPROMEntries) return;
    image.EEPROM[static_cast<size_t>(i)] = value & 0xFF;
    if ((value & 0xFF) != 0xFF) image.HighestEEPROMIndex = std::max(image.HighestEEPROMIndex, i);
}

constexpr const char* kReadSource = "KtQLPComms::ReadHexFileFromPic";
constexpr const char* kConfigSource = "KtQLPComms::ReadIdAndConfigMemFromPic";
constexpr const char* kDataSource = "KtQLPComms::ReadDataMemFromPic";

}  // namespace

// Refills the image from the chip in three passes: program, ID and configuration, then EEPROM. A
// cancel skips the remaining passes yet still returns true with a partly filled image, so callers
// must test CancelRequested, as SendToPIC does after its verify read.
bool KtQLPComms::ReadHexFileFromPic(KtHexFile& image, KtPicChip& chip, int lastEEPROMIndex, int lastProgramWord) {
    if (!bCanReadBack)
        throw EVantrel("{bCanReadBack == false} in ReadHexFileFromPic()", "KtQLPComms::ReadHexFileFromPic");
    // Needed for the throwing paths: a failed read command leaves before the
    // SetHighPriority(false) at the end.
    qlp::PriorityGuard priority(*this);
    // -99 asks for the chip's whole region. It differs from -1, which SendToPIC passes for an
    // empty region and which makes the read loops do nothing.
    if (lastEEPROMIndex == -99) lastEEPROMIndex = chip.EEPROMSpan;
    if (lastProgramWord == -99) lastProgramWord = chip.ProgramSpan;
    if (UseUSBProgrammer) {
        SelectTransport(true);
        if (!Transport->USBCommsOK()) throw EVantrel("USB comms are not OK", "KtQLPComms::SendToPIC");
    } else {
        SelectTransport(false);
    }
    image.Clear();
    if (Is18F) {
        image.SetMap18F();
    } else {
        image.SetMap16F();
    }
    const int P = lastProgramWord;
    const int E = lastEEPROMIndex;
    int total = 0;
    // One progress step is one loop pass, so the divisors follow the block sizes: 16 words (32
    // bytes on 18F) or 32 EEPROM bytes per pass on the pipe. The 9 stands for addresses 0x2000 to
    // 0x2008, the 22 for 8 ID and 14 configuration bytes. Integer division makes this an estimate:
    // P = 2047 gives 127, while the loop makes 128 passes.
    if (OnPipe()) {
        total = Is18F ? P / 32 + E / 32 + 22 : P / 16 + E / 32 + 9;
    } else if (UseUSBProgrammer && UseRead48Cmds) {
        total = Is18F ? P / 8 + E + 22 : P / 4 + E / 8 + 9;
    } else {
        total = Is18F ? P + E : P + E + 9;
    }
    m_state.StartProgress(total);

    Transport->SetProgramMode();
    SetHighPriority(true);
    m_state.SetStatus("Reading program memory");
    ReadProgMemFromPic(image, chip, P);
    Transport->ClearProgramMode();
    if (!CancelRequested) {
        m_state.SetStatus("Reading configuration memory");
        Transport->SetProgramMode();
        ReadIdAndConfigMemFromPic(image, chip);
        Transport->ClearProgramMode();
    }
    if (E >= 0 && !CancelRequested) {
        m_state.SetStatus("Reading data memory");
        // Program mode must be entered anew here. Without 18F the configuration pass leaves the
        // chip's address at 0x2009, and the EEPROM pass sends no start address of its own.
        Transport->SetProgramMode();
        ReadDataMemFromPic(image, chip, E);
        Transport->ClearProgramMode();
    }
    SetHighPriority(false);
    m_state.SetStatus("Finished reading PICmicro contents");
    return true;
}

// Takes the widest transfer the transport offers: 16 words, 4 words, or single reads. A negative
// or false result throws with the position reached; a cancel just returns and keeps what was
// stored so far.
void KtQLPComms::ReadProgMemFromPic(KtHexFile& image, KtPicChip&, int last) {
    auto step = [&] {
        m_state.StepProgress(1);
        // Messages are pumped before the flag is tested, so a cancel that arrives meanwhile stops
        // the loop after the current block.
        PumpMessages();
        return !CancelRequested;
    };
    auto failed = [](int position) {
        return EVantrel("Read command failed (pgm: " + std::to_string(position) + ")", kReadSource);
    };
    if (OnPipe()) {
        // On 18F the limit arrives as a byte index while this loop counts words: 32767 becomes
        // 16383, and -1 stays -1, so nothing is read.
        if (Is18F) last = (last - 1) / 2;
        // Whole blocks are read even if the limit lies inside one: last = 20 reads words 0 to 31.
        for (int k = 0; k <= last; k += 16) {
            int words[16] = {};
            if (m_transports.usb2->ReadProgramMemory(16, words) < 0) throw failed(k);
            for (int j = 0; j < 16; ++j) StoreWord(image, k + j, words[j], Is18F);
            if (!step()) return;
        }
    } else if (UseUSBProgrammer && UseRead48Cmds) {
        for (int k = 0; k <= last; k += 4) {
            int words[4] = {};
            if (!Transport->ReadProgMem4(words)) throw failed(k);
            for (int j = 0; j < 4; ++j) StoreWord(image, k + j, words[j], Is18F);
            if (!step()) return;
        }
    } else if (Is18F) {
        // The pointer is set just once, so the loop relies on each 0x189 read moving it on by one
        // byte.
        SetTablePointer(0);
        for (int b = 0; b <= last; ++b) {
            Transport->SendCommand(0x189, 0);
            int r = Transport->ReadCommand();
            if (r < 0) throw failed(b);
            StoreByte(image, b, r);
            if (!step()) return;
        }
    } else {
        for (int k = 0; k <= last; ++k) {
            Transport->SendCommand(0x084, 0);
            int r = Transport->ReadCommand();
            if (r < 0) throw failed(k);
            StoreWord(image, k, r, false);
            // Moves the chip to its next address; k is only the host's count and must stay in step
            // with it.
            Transport->SendCommand(0x046, 0);
            if (!step()) return;
        }
    }
}

void KtQLPComms::ReadIdAndConfigMemFromPic(KtHexFile& image, KtPicChip&) {
    auto step = [&] {
        m_state.StepProgress(1);
        PumpMessages();
        return !CancelRequested;
    };
    if (Is18F) {
        // Reads count bytes from start into target[0] onwards, so address 0x300003 lands in
        // Config[3]. Returns false on a cancel, which keeps the configuration range from being
        // started after a cancelled ID range.
        auto readRange = [&](int start, int count, const char* what, std::int32_t* target) {
            SetTablePointer(start);
            for (int a = start; a < start + count; ++a) {
                Transport->SendCommand(0x189, 0);
                int r = Transport->ReadCommand();
                if (r < 0)
                    throw EVantrel("Read command failed (" + std::string(what) + ": " + std::to_string(a) + ")",
                                   kConfigSource);
                target[a - start] = r & 0xFF;
                if (!step()) return false;
            }
            return true;
        };
        if (!readRange(0x200000, 8, "id", image.Id.data())) return;
        readRange(0x300000, 14, "cfg", image.Config.data());
        return;
    }
    // Must precede the loop, which only steps forward from 0x2000. All nine addresses are read and
    // stepped over, though 0x2004 to 0x2006 are not stored; leaving one out would shift the
    // configuration words that follow.
    Transport->SendCommand(0x0C0, 0x3FFF);
    for (int address = 0x2000; address <= 0x2008; ++address) {
        Transport->SendCommand(0x084, 0);
        int r = Transport->ReadCommand();
        if (r < 0) throw EVantrel("Read command failed (cfg: 0x" + qlp::Hex4(address) + ")", kConfigSource);
        if (address <= 0x2003) {
            image.Id[static_cast<size_t>(address - 0x2000)] = r;
        } else if (address == 0x2007) {
            image.Config[0] = r;
        } else if (address == 0x2008) {
            image.Config[1] = r;
        } else if (address > 0x2008) {
            throw EVantrel("Invalid index (cfg: 0x" + qlp::Hex4(address) + ")", kConfigSource);
        }
        Transport->SendCommand(0x046, 0);
        if (!step()) return;
    }
}

// Block reads serve the pipe and, except on 18F, the 8-byte command. Otherwise 18F bytes are
// fetched by running instructions on the chip, and other chips are read by command and address
// step.
void KtQLPComms::ReadDataMemFromPic(KtHexFile& image, KtPicChip&, int last) {
    auto step = [&] {
        m_state.StepProgress(1);
        PumpMessages();
        return !CancelRequested;
    };
    auto failed = [](int i) { return EVantrel("Read command failed (data: " + std::to_string(i) + ")", kDataSource); };
    if (OnPipe()) {
        if (Is18F) m_transports.usb2->StartEEPROMRead18F();
        for (int i = 0; i <= last; i += 32) {
            int bytes[32] = {};
            if (m_transports.usb2->ReadEEPROMMemory(32, bytes) < 0) throw failed(i);
            for (int j = 0; j < 32; ++j) StoreEEPROM(image, i + j, bytes[j]);
            if (!step()) return;
        }
    } else if (UseUSBProgrammer && UseRead48Cmds && !Is18F) {
        for (int i = 0; i <= last; i += 8) {
            int bytes[8] = {};
            if (!Transport->ReadDataMem8(bytes)) throw failed(i);
            for (int j = 0; j < 8; ++j) StoreEEPROM(image, i + j, bytes[j]);
            if (!step()) return;
        }
    } else if (Is18F) {
        // Sent once ahead of the loop, unlike the per-byte sequence. The cast keeps the 16-bit
        // pattern although the number turns negative: 0x9EA6 becomes -24922.
        Transport->SendCommand(0x1C0, static_cast<std::int16_t>(0x9EA6));
        Transport->SendCommand(0x1C0, static_cast<std::int16_t>(0x9CA6));
        for (int i = 0; i <= last; ++i) {
            // The EEPROM address is built into the first and third instruction as low and high
            // byte: i = 0x123 gives 0x0E23 and 0x0E01. The whole sequence is repeated for each
            // byte, so no address step follows the read.
            const int instructions[] = {
                0x0E00 + (i & 0xFF), 0x6EA9, 0x0E00 + ((i >> 8) & 0xFF), 0x6EAA, 0x80A6, 0x50A8, 0x6EF5};
            for (int op : instructions) Transport->SendCommand(0x1C0, static_cast<std::int16_t>(op));
            Transport->SendCommand(0x182, 0);
            int r = Transport->ReadCommand();
            if (r < 0) throw failed(i);
            StoreEEPROM(image, i, r);
            if (!step()) return;
        }
    } else {
        for (int i = 0; i <= last; ++i) {
            Transport->SendCommand(0x085, 0);
            int r = Transport->ReadCommand();
            if (r < 0) throw failed(i);
            StoreEEPROM(image, i, r);
            Transport->SendCommand(0x046, 0);
            if (!step()) return;
        }
    }
}
