#include "programmer/transports/HEXFileHandler.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text/Text.h"
#include "programmer/rtl/Rtl.h"

namespace {

// Reads `digits` hexadecimal digits at pos; nothing when they are missing or not hexadecimal.
std::optional<unsigned> HexField(std::string_view line, size_t pos, int digits) {
    if (pos + static_cast<size_t>(digits) > line.size()) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = vcl::HexDigitValue(line[pos + static_cast<size_t>(i)]);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return value;
}

bool ReadFile(const std::string& fileName, std::string& text) {
    std::ifstream in(plat::ToPath(plat::FromUtf8(fileName)), std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Lines up to each "\n"; a trailing "\r" stays part of the line.
template <typename F>
void ForEachLine(const std::string& text, F f) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (!f(text.substr(start, end - start))) return;
        start = end + 1;
    }
}

std::string HexByte(unsigned v) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02X", v & 0xFF);
    return buffer;
}

// Two upper-case digits of the byte, appended.
constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, unsigned v) {
    out += kHexDigits[(v >> 4) & 0xF];
    out += kHexDigits[v & 0xF];
}

char* PutHexByte(char* at, unsigned v) {
    at[0] = kHexDigits[(v >> 4) & 0xF];
    at[1] = kHexDigits[v & 0xF];
    return at + 2;
}

std::string LineHead(unsigned address) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\r\n%06X ", address & 0xFFFFFF);
    return buffer;
}

}  // namespace

int HEXFileHandler::CheckHexText(const std::string& text) {
    int result = -5;
    ForEachLine(text, [&](const std::string& raw) {
        std::string line = raw;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] != ':') {
            result = 4;
            return false;
        }
        auto count = HexField(line, 1, 2);
        auto address = HexField(line, 3, 4);
        auto type = HexField(line, 7, 2);
        if (!count || !address || !type) {
            result = -3;
            return false;
        }
        unsigned sum = 0;
        for (unsigned i = 0; i < *count + 5; ++i) {
            auto byte = HexField(line, 1 + 2 * i, 2);
            if (!byte) {
                result = -3;
                return false;
            }
            sum += *byte;
        }
        if ((sum & 0xFF) != 0) {
            result = -3;
            return false;
        }
        if (*type == 1) {
            result = 1;
            return false;
        }
        return true;
    });
    return result;
}

int HEXFileHandler::CheckHexFile(const std::string& fileName) {
    std::string text;
    if (!ReadFile(fileName, text)) return -1;
    return CheckHexText(text);
}

void HEXFileHandler::ReadHexText(const std::string& text) {
    ClearData();
    std::string* dump = nullptr;
    unsigned upper = 0;
    // Where each dump has reached: an extended-address record changes only the area the next
    // records go to, so a dump picked again goes on in its own lines.
    std::optional<unsigned> positions[4];
    auto positionOf = [&](const std::string* d) -> std::optional<unsigned>& {
        return positions[d == &ProgramDump ? 0 : d == &UserIDDump ? 1 : d == &ConfigDump ? 2 : 3];
    };
    ForEachLine(text, [&](const std::string& line) {
        if (line.empty() || line[0] != ':') return true;
        auto count = HexField(line, 1, 2);
        auto address = HexField(line, 3, 4);
        auto type = HexField(line, 7, 2);
        if (!count || !address || !type) return true;
        if (*type == 1) return false;
        if (*type == 4) {
            if (auto value = HexField(line, 9, 4)) upper = *value;
            dump = nullptr;
            return true;
        }
        if (*type != 0) return true;
        const bool picked = dump == nullptr;
        unsigned recordAddress = 0;
        if (upper <= 0x001F) {
            dump = &ProgramDump;
            recordAddress = upper * 65536 + *address;
        } else if (upper == 0x0020) {
            dump = &UserIDDump;
            recordAddress = upper * 65536 + *address;
        } else if (upper == 0x0030) {
            dump = &ConfigDump;
            recordAddress = upper * 65536 + *address;
        } else if (upper == 0x00F0) {
            dump = &EEPROMDump;
            recordAddress = *address;
        } else {
            return true;
        }
        std::optional<unsigned>& position = positionOf(dump);
        // Picked again by an extended-address record: a record past the dump's last line
        // begins a line of its own there, one in or below it joins the lines it has.
        if (picked && position && recordAddress >= ((*position + 15) & ~0xFu)) position = recordAddress & ~0xFu;
        // A record below what the dump has reached goes into the lines that hold its
        // addresses; its bytes never shift to the dump's end.
        unsigned first = 0;
        if (position && recordAddress < *position) {
            for (; first < *count && recordAddress + first < *position; ++first) {
                auto byte = HexField(line, 9 + 2 * first, 2);
                if (!byte) return true;
                const unsigned at = recordAddress + first;
                const size_t head = dump->rfind(LineHead(at & ~0xFu));
                const size_t entry = head == std::string::npos ? head : head + 9 + 3 * (at & 0xFu);
                const size_t lineEnd =
                    head == std::string::npos ? head : std::min(dump->find("\r\n", head + 2), dump->size());
                if (head == std::string::npos || entry + 2 > lineEnd) {
                    position = at & ~0xFu;  // not in the dump's lines: a run of its own
                    break;
                }
                dump->replace(entry, 2, HexByte(*byte));
            }
        }
        if (!position) position = recordAddress & ~0xFu;
        auto add = [&](const std::string& entry) {
            if (*position % 16 == 0) *dump += LineHead(*position);
            *dump += entry;
            ++*position;
        };
        while (*position < recordAddress + first) add("XX ");
        for (unsigned g = first; g < *count; ++g) {
            auto byte = HexField(line, 9 + 2 * g, 2);
            if (!byte) break;
            add(HexByte(*byte) + " ");
        }
        return true;
    });
}

int HEXFileHandler::ReadHexFile(const std::string& fileName) {
    ClearData();
    int check = CheckHexFile(fileName);
    if (check != 1) return check;
    std::string text;
    if (!ReadFile(fileName, text)) return -1;
    ReadHexText(text);
    return 0;
}

std::string HEXFileHandler::HexText() const {
    std::string out;
    // About 44 characters of HEX text for the 16 entries (55 characters) of a dump line.
    out.reserve((ProgramDump.size() + EEPROMDump.size() + ConfigDump.size() + UserIDDump.size()) / 5 * 4 + 64);
    unsigned previousUpper = 0x7FFFFF;
    auto writeRun = [&](unsigned address, const std::vector<unsigned>& bytes) {
        if (bytes.empty()) return;
        unsigned upper = (address >> 16) & 0xFF;
        if (upper != previousUpper) {
            out += ":0200000400";
            AppendHexByte(out, upper);
            AppendHexByte(out, 0u - (6 + upper));
            out += "\r\n";
            previousUpper = upper;
        }
        unsigned sum = static_cast<unsigned>(bytes.size()) + ((address >> 8) & 0xFF) + (address & 0xFF);
        // ":", count, address, type, the bytes, the checksum and the line end.
        const size_t at = out.size();
        out.resize(at + 13 + 2 * bytes.size());
        char* w = out.data() + at;
        *w++ = ':';
        w = PutHexByte(w, static_cast<unsigned>(bytes.size()));
        w = PutHexByte(w, (address >> 8) & 0xFF);
        w = PutHexByte(w, address & 0xFF);
        w = PutHexByte(w, 0);
        for (unsigned b : bytes) {
            w = PutHexByte(w, b);
            sum += b;
        }
        w = PutHexByte(w, 0u - sum);
        w[0] = '\r';
        w[1] = '\n';
    };
    std::vector<unsigned> run;
    auto writeDump = [&](std::string_view dump, unsigned offset) {
        size_t pos = 0;
        while ((pos = dump.find("\r\n", pos)) != std::string_view::npos) {
            pos += 2;
            size_t end = dump.find("\r\n", pos);
            std::string_view line =
                dump.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
            auto address = HexField(line, 0, 6);
            if (!address) continue;
            unsigned lineAddress = *address;
            if (lineAddress == 0x3FFFFE || lineAddress == 0x3FFFFF) continue;  // the device id
            // Entries after the address's separator; "XX" entries split the line into runs.
            run.clear();
            unsigned runStart = lineAddress + offset;
            unsigned index = 0;
            const char* p = line.data() + std::min<size_t>(7, line.size());
            const char* const lineEnd = line.data() + line.size();
            while (p < lineEnd) {
                if (*p == ' ') {
                    ++p;
                    continue;
                }
                const char* const entry = p;
                while (p < lineEnd && *p != ' ') ++p;
                const int high = p - entry == 2 ? vcl::HexDigitValue(entry[0]) : -1;
                const int low = high >= 0 ? vcl::HexDigitValue(entry[1]) : -1;
                if (low < 0) {
                    writeRun(runStart, run);
                    run.clear();
                    runStart = lineAddress + offset + index + 1;
                } else {
                    run.push_back(static_cast<unsigned>(high * 16 + low));
                }
                ++index;
            }
            writeRun(runStart, run);
        }
    };
    writeDump(ProgramDump, 0);
    writeDump(EEPROMDump, 0xF00000);
    writeDump(ConfigDump, 0);
    writeDump(UserIDDump, 0);
    out += ":00000001FF\r\n";
    return out;
}

int HEXFileHandler::WriteHexFile(const std::string& fileName) const {
    // Written beside and renamed over: a backup cut short leaves the old file whole.
    try {
        vcl::SaveTextReplacing(fileName, HexText());
    } catch (const vcl::Exception&) {
        return -1;
    }
    return 0;
}

void HEXFileHandler::ClearData() {
    ProgramDump.clear();
    EEPROMDump.clear();
    UserIDDump.clear();
    ConfigDump.clear();
}

std::string HEXFileHandler::DumpBytes(const std::uint8_t* data, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i % 16 == 0) out += LineHead(static_cast<unsigned>(i));
        out += HexByte(data[i]) + " ";
    }
    return out;
}

std::string HEXFileHandler::DumpUserID(const std::uint8_t id[8]) {
    std::string out = LineHead(0x200000);
    for (int i = 0; i < 8; ++i) out += HexByte(id[i]) + " ";
    return out;
}

std::string HEXFileHandler::DumpConfig(const std::uint8_t config[14], std::uint8_t devId1, std::uint8_t devId2) {
    std::string out = LineHead(0x300000);
    for (int i = 0; i < 14; ++i) out += HexByte(config[i]) + " ";
    out += LineHead(0x3FFFFE) + HexByte(devId1) + " ";
    out += LineHead(0x3FFFFF) + HexByte(devId2) + " ";
    return out;
}
