#pragma once
// The CAN controller on the SPI bus for the CAN controls' chip tests: its registers, its
// instructions (reset, read, write, bit modify, request to send) framed by the chip select,
// and frames that arrive in its receive buffers each time the chip writes or modifies CANCTRL
// (the first batch when the initialisation starts the controller).
#include <array>
#include <cstdint>
#include <vector>

namespace controlcode {

struct CanController {
    // A received frame as its buffer's registers hold it: SIDH, SIDL, EID8, EID0, then the data.
    struct Frame {
        bool present = false;
        std::uint8_t sidh = 0, sidl = 0, eid8 = 0, eid0 = 0;
        std::vector<std::uint8_t> data;
    };
    // A standard frame of an 11-bit identifier.
    static Frame Standard(int id, std::vector<std::uint8_t> data) {
        return {true,           static_cast<std::uint8_t>(id >> 3), static_cast<std::uint8_t>((id & 7) << 5), 0, 0,
                std::move(data)};
    }

    std::array<std::uint8_t, 128> reg{};
    std::vector<std::uint8_t> command;
    std::vector<std::array<Frame, 2>> batches;  // buffer 0, buffer 1 of each
    size_t next = 0;
    // Each transmit buffer asked to send, in order: its number, then its registers from SIDH
    // (SIDH, SIDL, EID8, EID0, DLC, the eight data bytes) as they were.
    std::vector<std::vector<std::uint8_t>> sent;

    void Arrive() {
        if (next >= batches.size()) return;
        for (size_t b = 0; b < 2; ++b) {
            const Frame& f = batches[next][b];
            if (!f.present) continue;
            const size_t at = 0x60 + 0x10 * b;
            reg[at + 1] = f.sidh;
            reg[at + 2] = f.sidl;
            reg[at + 3] = f.eid8;
            reg[at + 4] = f.eid0;
            reg[at + 5] = static_cast<std::uint8_t>(f.data.size());
            for (size_t k = 0; k < f.data.size(); ++k) reg[at + 6 + k] = f.data[k];
            reg[0x2C] = static_cast<std::uint8_t>(reg[0x2C] | (1u << b));
        }
        ++next;
    }
    // The chip select went up: the next byte starts an instruction.
    void Deselect() { command.clear(); }
    std::uint8_t Exchange(std::uint8_t in) {
        command.push_back(in);
        const size_t n = command.size();
        const std::uint8_t address = n > 1 ? static_cast<std::uint8_t>(command[1] & 0x7F) : 0;
        if (n == 1 && (in & 0xF8) == 0x80) {
            for (int b = 0; b < 3; ++b)
                if (in & (1 << b)) {
                    const size_t at = 0x31 + 0x10 * static_cast<size_t>(b);
                    std::vector<std::uint8_t> frame = {static_cast<std::uint8_t>(b)};
                    frame.insert(frame.end(), reg.begin() + static_cast<long>(at),
                                 reg.begin() + static_cast<long>(at + 13));
                    sent.push_back(frame);
                }
            return 0;
        }
        switch (command[0]) {
            case 0xC0:
                if (n == 1) reg[0x2C] = 0;
                break;
            case 0x03:
                if (n >= 3) return reg[(address + n - 3) & 0x7F];
                break;
            case 0x02:
                if (n >= 3) {
                    reg[(address + n - 3) & 0x7F] = in;
                    if (address == 0x0F && n == 3) Arrive();
                }
                break;
            case 0x05:
                if (n == 4) {
                    const std::uint8_t mask = command[2];
                    reg[address] = static_cast<std::uint8_t>((reg[address] & ~mask) | (in & mask));
                    if (address == 0x0F) Arrive();
                }
                break;
            default:
                break;
        }
        return 0;
    }
};

}  // namespace controlcode
