// The word-level operations on the chip and the chip-script interpreter.
#include <array>
#include <cctype>

#include "programmer/data/KtHexFile.h"
#include "programmer/engine/QlpcommsInternal.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

namespace {

std::int16_t Word16(int value) {
    return static_cast<std::int16_t>(value & 0xFFFF);
}

// Every occurrence of a placeholder, letter case ignored.
std::string ReplaceAllNoCase(std::string text, const std::string& placeholder, const std::string& value) {
    std::string lower = vcl::LowerCase(text);
    size_t pos = 0;
    std::string out;
    while (true) {
        size_t hit = lower.find(placeholder, pos);
        if (hit == std::string::npos) break;
        out += text.substr(pos, hit - pos) + value;
        pos = hit + placeholder.size();
    }
    return out + text.substr(pos);
}

// Parameter i of a script line (with its appended blank): the text between separator i and
// separator i + 1, blanks and commas both counting.
bool GetScriptParam(const std::string& line, int i, bool required, int& value) {
    size_t pos1 = std::string::npos, pos2 = std::string::npos;
    int seen = 0;
    for (size_t p = 0; p < line.size(); ++p) {
        if (line[p] != ' ' && line[p] != ',') continue;
        ++seen;
        if (seen == i) pos1 = p;
        if (seen == i + 1) {
            pos2 = p;
            break;
        }
    }
    if (pos1 == std::string::npos || pos2 == std::string::npos) {
        std::string which = pos2 == std::string::npos ? "[pos2]" : "[pos1]";
        if (required) throw vcl::Exception("Bad parameter number " + which + " (" + std::to_string(i) + "): " + line);
        value = 0;
        return false;
    }
    value = vcl::StrToInt(line.substr(pos1 + 1, pos2 - pos1 - 1));
    return true;
}

int RequiredParam(const std::string& line, int i) {
    int value = 0;
    GetScriptParam(line, i, true, value);
    return value;
}

constexpr const char* kInterpretSource = "KtQLPComms::InterpretScript";
// Jumps without an image block or byte between them before a script counts as stuck (a
// polling loop on a chip that never answers as expected).
constexpr int kMaxIdleJumps = 10000;
constexpr int kMaxWriteBlock = 64;

}  // namespace

void KtQLPComms::SetHighPriority(bool on) {
    m_highPriority = on;
    m_runtime->SetHighPriority(on);
}

void KtQLPComms::SetTablePointer(int address) {
    Transport->SendCommand(0x1C0, Word16(0x0E00 + (address >> 16)));
    Transport->SendCommand(0x1C0, Word16(0x6EF8));
    Transport->SendCommand(0x1C0, Word16(0x0E00 + ((address >> 8) & 0xFF)));
    Transport->SendCommand(0x1C0, Word16(0x6EF7));
    Transport->SendCommand(0x1C0, Word16(0x0E00 + (address & 0xFF)));
    Transport->SendCommand(0x1C0, Word16(0x6EF6));
}

void KtQLPComms::ReadTableRange(int start, int end, int* values) {
    SetTablePointer(start);
    for (int address = start; address <= end; ++address) {
        Transport->SendCommand(0x189, 0);
        values[address - start] = Transport->ReadCommand();
    }
}

bool KtQLPComms::ProgramPIC(int word, bool useConfigScript, int unusedBits) {
    if (Is18F) throw EVantrel("Must not call ProgramPIC when 18F is true", "KtQLPComms::ProgramPIC");
    int mask = ~unusedBits & 0x3FFF;
    int delay = 10;
    std::string log = "ProgramPIC: 0x" + qlp::Hex4(word);
    bool ok = false;
    for (int attempts = RetryCount; attempts > 0 && !ok; --attempts) {
        log += ".";
        if (useConfigScript) {
            RunConfigScript(word, delay);
        } else {
            RunProgScript(word, delay);
        }
        if (Verify && bCanReadBack) {
            Transport->SendCommand(0x084, 0);
            int r = Transport->ReadCommand();
            delay += 5;
            // A failed read never counts as a verified word.
            ok = r >= 0 && (word & mask) == (r & mask);
        } else {
            ok = true;
        }
    }
    m_state.AddDebugLine(log, false);
    return ok;
}

bool KtQLPComms::ProgramData(int value) {
    if (Is18F) throw EVantrel("Must not call <ProgramData> when using an 18F device.", "KtQLPComms::ProgramData");
    int delay = 10;
    for (int attempts = RetryCount; attempts > 0; --attempts) {
        RunDataScript(value, delay);
        if (!(Verify && bCanReadBack)) return true;
        Transport->SendCommand(0x085, 0);
        int r = Transport->ReadCommand();
        if (r >= 0 && (r & 0xFF) == value) return true;
        delay += 5;
    }
    return false;
}

void KtQLPComms::RunProgScript(int word, int delay) {
    InterpretScript(Chip->ProgScript, word, nullptr, nullptr, nullptr, delay);
}

void KtQLPComms::RunConfigScript(int word, int delay) {
    InterpretScript(Chip->ConfigScript, word, nullptr, nullptr, nullptr, delay);
}

void KtQLPComms::RunDataScript(int word, int delay) {
    InterpretScript(Chip->DataScript, word, nullptr, nullptr, nullptr, delay);
}

void KtQLPComms::BulkErase() {
    SetHighPriority(true);
    InterpretScript(Chip->EraseScript, 0, nullptr, nullptr, nullptr, 0);
    SetHighPriority(false);
}

void KtQLPComms::InterpretScript(const std::vector<std::string>& script, int word, KtHexFile* image, int* dataCount,
                                 int* progCount, int delay) {
    std::array<int, 16> labels;
    labels.fill(-1);
    for (size_t i = 0; i < script.size(); ++i) {
        std::string line = vcl::Trim(script[i]);
        if (line.empty() || (line[0] != 'L' && line[0] != 'l')) continue;
        int label = RequiredParam(line + " ", 1);
        if (label < 0 || label > 15) throw vcl::Exception("Bad label number: " + line);
        labels[static_cast<size_t>(label)] = static_cast<int>(i);
    }
    int idleJumps = 0;
    auto jump = [&](int label, const std::string& line, long long& index) {
        if (label < 0 || label > 15) throw vcl::Exception("Bad label number: " + line);
        if (++idleJumps > kMaxIdleJumps)
            throw EVantrel("Chip script does not finish: " + vcl::Trim(line), kInterpretSource);
        index = labels[static_cast<size_t>(label)];
    };
    auto programEntry = [&](int index) {
        int v = (index >= 0 && index < static_cast<int>(image->Program.size()))
                    ? image->Program[static_cast<size_t>(index)]
                    : -1;
        return v < 0 ? 0xFF : (v & 0xFF);
    };

    int progIndex = 0;
    int eeIndex = 0;
    bool done = false;
    long long index = 0;
    while (index < static_cast<long long>(script.size()) && !done) {
        std::string line = vcl::Trim(script[static_cast<size_t>(index)]);
        line = ReplaceAllNoCase(line, "%word%", std::to_string(word));
        line = ReplaceAllNoCase(line, "%delay%", std::to_string(delay));
        char kind = line.empty() ? ';' : static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        line += " ";
        switch (kind) {
            case ';':
            case '#':
            case 'L':
                break;
            case 'A': {
                line = ReplaceAllNoCase(line, "%addr%", std::to_string(progIndex));
                int address = RequiredParam(line, 1);
                m_state.AddDebugLine("(A) 0x" + vcl::IntToHex(address, 6), false);
                SetTablePointer(address);
                break;
            }
            case 'B': {
                line = ReplaceAllNoCase(line, "%addr%", std::to_string(eeIndex));
                int address = RequiredParam(line, 1);
                m_state.AddDebugLine("(B) 0x" + qlp::Hex4(address), false);
                Transport->SendCommand(0x1C0, Word16(0x0E00 + (address & 0xFF)));
                Transport->SendCommand(0x1C0, Word16(0x6EA9));
                Transport->SendCommand(0x1C0, Word16(0x0E00 + ((address >> 8) & 0xFF)));
                Transport->SendCommand(0x1C0, Word16(0x6EAA));
                break;
            }
            case 'C': {
                int command = RequiredParam(line, 1);
                int data = 0;
                GetScriptParam(line, 2, false, data);
                Transport->SendCommand(command, Word16(data));
                break;
            }
            case 'D':
                DelayMs(RequiredParam(line, 1));
                break;
            case 'E':
                done = true;
                break;
            case 'G':
                jump(RequiredParam(line, 1), line, index);
                break;
            case 'P':
                if (RequiredParam(line, 1) != 0) {
                    Transport->SetProgramMode();
                } else {
                    Transport->ClearProgramMode();
                }
                break;
            case 'S': {
                if (!image) throw EVantrel("'S' command executed, but no hexFile", kInterpretSource);
                if (eeIndex > image->HighestEEPROMIndex) {
                    m_state.AddDebugLine("(S) <break>", false);
                    done = true;
                    break;
                }
                idleJumps = 0;
                int value = image->EEPROM[static_cast<size_t>(eeIndex++)];
                int label = RequiredParam(line, 1);
                m_state.AddDebugLine("(S) 0x" + qlp::Hex4(value) + " , " + std::to_string(label), false);
                if (dataCount) ++*dataCount;
                if (value < 0) {
                    jump(label, line, index);
                } else {
                    Transport->SendCommand(0x1C0, Word16(0x0E00 + (value & 0xFF)));
                    Transport->SendCommand(0x1C0, Word16(0x6EA8));
                }
                m_state.StepProgress(1);
                PumpMessages();
                if (CancelRequested) done = true;
                break;
            }
            case 'W': {
                if (!image) throw EVantrel("'W' command executed, but no hexFile", kInterpretSource);
                int n = RequiredParam(line, 1);
                // A block is at most the chip's 64-byte write buffer.
                if (n < 1 || n > kMaxWriteBlock)
                    throw EVantrel("Bad block length in chip script: " + vcl::Trim(line), kInterpretSource);
                idleJumps = 0;
                m_state.AddDebugLine("(W) " + std::to_string(n), false);
                auto sendWord = [&](int command) {
                    int value = programEntry(progIndex) + 256 * programEntry(progIndex + 1);
                    progIndex += 2;
                    Transport->SendCommand(command, Word16(value));
                    m_state.AddDebugLine("  0x" + vcl::IntToHex(command, 3) + ", 0x" + qlp::Hex4(value), false);
                };
                for (int k = 0; k < n - 2; k += 2) sendWord(0x1CD);
                sendWord(0x1CF);
                if (progCount) *progCount += n;
                if (n == 64) {
                    Transport->SendCommand(0x100, 100);
                    m_state.AddDebugLine("  0x100, 100", false);
                } else {
                    Transport->SendCommand(0x100, 0);
                    m_state.AddDebugLine("  0x100", false);
                }
                m_state.StepProgress(n);
                PumpMessages();
                if (CancelRequested || progIndex > image->HighestProgramIndex) done = true;
                break;
            }
            case 'Z': {
                int answer = Transport->ReadCommand();
                int mask = RequiredParam(line, 1);
                int label = RequiredParam(line, 2);
                if ((answer & mask) == 0) jump(label, line, index);
                break;
            }
            default:
                throw vcl::Exception("Unrecognised command: " + line);
        }
        if (!done) ++index;
    }
}
