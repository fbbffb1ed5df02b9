#pragma once
// Fake back ends at the library boundary of each board link: a HID device that answers the
// older firmware's board commands, a pipe pair to a newer board with its boot loader and
// programmer firmware (and the re-enumeration after a reset), and a ppdev port that decodes
// the clocked bit stream back into chip commands.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/parport/ParPort.h"
#include "platform/usb/Hid.h"
#include "platform/usb/UsbPipe.h"

namespace progtest {

// --- HID -------------------------------------------------------------------------------------

struct FakeHidBoard {
    int has13V = 1, firmware = 5, identity = 0;
    int supply = 210;
    int supplyExtra = 0x5A;
    std::array<int, 4> words{0x1234, 0x2345, 0x3456, 0x0456};
    std::array<int, 8> dataBytes{1, 2, 3, 4, 5, 6, 7, 0xFF};
    bool failWrites = false;
    int timeouts = 0;  // reads that time out before the next answer
    std::vector<std::vector<std::uint8_t>> reports;
    std::array<std::uint8_t, 65> answer{};

    void Command(const std::vector<std::uint8_t>& r) {
        reports.push_back(r);
        answer.fill(0);
        switch (r[1]) {
            case 13:
                answer[1] = std::uint8_t(has13V), answer[2] = std::uint8_t(firmware),
                answer[3] = std::uint8_t(identity);
                break;
            case 12:
                answer[1] = std::uint8_t(supply & 0xFF), answer[2] = std::uint8_t(supply >> 8),
                answer[3] = std::uint8_t(supplyExtra);
                break;
            case 25:
            case 27:
                for (int i = 0; i < 4; ++i)
                    answer[1 + 2 * i] = std::uint8_t(words[i] & 0xFF), answer[2 + 2 * i] = std::uint8_t(words[i] >> 8);
                break;
            case 26:
                for (int i = 0; i < 8; ++i) answer[1 + i] = std::uint8_t(dataBytes[i]);
                break;
            default:
                break;
        }
    }
};

class FakeHidDevice : public plat::usb::HidDevice {
public:
    FakeHidDevice(FakeHidBoard& board, int outputLength) : m_board(board) {
        m_caps.outputReportByteLength = outputLength;
    }
    int Write(const std::uint8_t* report, std::size_t size) override {
        if (m_board.failWrites) return -1;
        m_board.Command(std::vector<std::uint8_t>(report, report + size));
        return static_cast<int>(size);
    }
    int Read(std::uint8_t* report, std::size_t size, int) override {
        if (m_board.timeouts > 0) {
            --m_board.timeouts;
            return 0;
        }
        std::copy(m_board.answer.begin(), m_board.answer.begin() + static_cast<long>(size), report);
        return static_cast<int>(size);
    }
    plat::usb::HidCaps Caps() override { return m_caps; }
    std::string LastError() override { return "fake"; }

private:
    FakeHidBoard& m_board;
    plat::usb::HidCaps m_caps;
};

class FakeHidBackend : public plat::usb::HidBackend {
public:
    struct Entry {
        plat::usb::HidDeviceInfo info;
        FakeHidBoard* board;
    };
    std::vector<Entry> devices;
    std::vector<std::string> opened;
    int outputLength = 4;

    std::vector<plat::usb::HidDeviceInfo> Enumerate() override {
        std::vector<plat::usb::HidDeviceInfo> out;
        for (const Entry& e : devices) out.push_back(e.info);
        return out;
    }
    std::unique_ptr<plat::usb::HidDevice> Open(const std::string& path) override {
        opened.push_back(path);
        for (const Entry& e : devices)
            if (e.info.path == path) return std::make_unique<FakeHidDevice>(*e.board, outputLength);
        return nullptr;
    }
    std::string LastError() override { return "fake"; }
};

// --- Pipes -----------------------------------------------------------------------------------

// A newer board: boot loader in mode 0, programmer firmware in mode 1.
struct FakePipeBoard {
    int mode = 1;
    bool attached = true;
    int versionMajor = 2, versionMinor = 7;
    std::vector<std::uint8_t> flash = std::vector<std::uint8_t>(0x8000, 0xFF);
    std::vector<std::uint8_t> eeprom = std::vector<std::uint8_t>(256, 0xFF);
    std::map<int, std::uint8_t> config;
    // Program mode.
    int adcA = 60, adcB = 40, has13V = 1, firmware = 7, identity = 3;
    std::map<int, std::vector<std::uint8_t>> schemes;
    std::function<std::array<std::uint8_t, 8>(int type, int code, const std::uint8_t* data)> target;
    int dataBlockReply = -1;  // length of the 0x1A reply; -1 as asked
    int flipEchoByte = -1;    // a byte of the program-write echo that comes back changed
    int failAfterPackets = -1;
    // After a reset the board is gone for this many counts, then back in the other mode.
    int absentCounts = 3;
    int absentLeft = 0;
    std::vector<std::vector<std::uint8_t>> packets;

    bool Present(int m) {
        if (!attached) return false;
        if (absentLeft > 0) {
            if (--absentLeft == 0) mode = 1 - mode;
            return false;
        }
        return mode == m;
    }

    std::vector<std::uint8_t> Reply(const std::vector<std::uint8_t>& p) {
        packets.push_back(p);
        if (failAfterPackets >= 0 && static_cast<int>(packets.size()) > failAfterPackets) attached = false;
        int n = p.size() > 1 ? p[1] : 0;
        int address = p.size() > 4 ? p[2] | (p[3] << 8) | (p[4] << 16) : 0;
        std::vector<std::uint8_t> echo(p.begin(), p.begin() + static_cast<long>(std::min<size_t>(5, p.size())));
        echo.resize(5, 0);
        auto byteAt = [&](int a) -> std::uint8_t& {
            if (a < static_cast<int>(flash.size())) return flash[static_cast<size_t>(a)];
            if (!config.count(a)) config[a] = 0xFF;
            return config[a];
        };
        if (p[0] == 0x00) return {0x00, 0x02, std::uint8_t(versionMinor), std::uint8_t(versionMajor)};
        if (p[0] == 0xFF) {
            absentLeft = absentCounts;
            return {};
        }
        if (mode == 0) {
            switch (p[0]) {
                case 0x01:
                    for (int i = 0; i < n; ++i) echo.push_back(byteAt(address + i));
                    return echo;
                case 0x02:
                    for (int i = 0; i < n; ++i) byteAt(address + i) = p[static_cast<size_t>(5 + i)];
                    return {0x02};
                case 0x03:
                    for (int i = 0; i < 64; ++i) byteAt(address + i) = 0xFF;
                    return {0x03};
                case 0x04:
                    for (int i = 0; i < n; ++i) echo.push_back(eeprom[static_cast<size_t>((address + i) & 0xFF)]);
                    return echo;
                case 0x05:
                    for (int i = 0; i < n; ++i)
                        eeprom[static_cast<size_t>((address + i) & 0xFF)] = p[static_cast<size_t>(5 + i)];
                    return {0x05};
                case 0x06:
                    for (int i = 0; i < n; ++i) echo.push_back(byteAt(address + i));
                    return echo;
                case 0x07:
                    for (int i = 0; i < n; ++i) byteAt(address + i) = p[static_cast<size_t>(5 + i)];
                    return {0x07};
                default:
                    return {};
            }
        }
        switch (p[0]) {
            case 0x02: {
                std::vector<std::uint8_t> r = echo;
                r.insert(r.end(), p.begin() + 5, p.end());
                if (flipEchoByte >= 0 && flipEchoByte < n) r[static_cast<size_t>(5 + flipEchoByte)] ^= 0x01;
                return r;
            }
            case 0x01:
                for (int i = 0; i < n; ++i) echo.push_back(std::uint8_t(0x40 + i));
                return echo;
            case 0x04:
                for (int i = 0; i < n; ++i) echo.push_back(std::uint8_t(0x80 + i));
                return echo;
            case 0x10:
                schemes[p[2]] = std::vector<std::uint8_t>(p.begin() + 5, p.end());
                return {0x10};
            case 0x14:
                return {0x14};
            case 0x15:
                return {0x15};
            case 0x16: {
                std::array<std::uint8_t, 8> a{};
                if (target) a = target(p[2], p[3], p.data() + 5);
                std::vector<std::uint8_t> r{0x16, 8};
                r.insert(r.end(), a.begin(), a.end());
                return r;
            }
            case 0x17:
                return {0x17};
            case 0x18:
                return {0x18, 0, std::uint8_t(adcA), std::uint8_t(adcB)};
            case 0x19:
                return {0x19, 0, std::uint8_t(has13V), std::uint8_t(firmware), std::uint8_t(identity)};
            case 0x1A: {
                std::vector<std::uint8_t> r{0x1A, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
                if (dataBlockReply >= 0) r.resize(static_cast<size_t>(dataBlockReply));
                return r;
            }
            case 0x1C:
                return {0x1C, 0, 0, 0, 0, 0, 0, 0};
            default:
                return {};
        }
    }
};

class FakePipePair : public plat::usb::UsbPipePair {
public:
    explicit FakePipePair(FakePipeBoard& board) : m_board(board) {}
    plat::usb::PipeResult Write(const std::uint8_t* data, int size, int) override {
        if (!m_board.attached) return {plat::usb::kPipeErrorInvalidHandle, 0, "The handle is invalid."};
        m_pending.push_back(m_board.Reply(std::vector<std::uint8_t>(data, data + size)));
        return {plat::usb::kPipeOk, size, {}};
    }
    plat::usb::PipeResult Read(std::uint8_t* data, int size, int) override {
        if (!m_board.attached) return {plat::usb::kPipeErrorInvalidHandle, 0, "The handle is invalid."};
        if (m_pending.empty() || m_pending.front().empty()) {
            if (!m_pending.empty()) m_pending.pop_front();
            return {plat::usb::kPipeErrorTimeout, 0, "The semaphore timeout period has expired."};
        }
        std::vector<std::uint8_t> r = m_pending.front();
        m_pending.pop_front();
        int n = std::min<int>(size, static_cast<int>(r.size()));
        std::copy(r.begin(), r.begin() + n, data);
        return {plat::usb::kPipeOk, n, {}};
    }

private:
    FakePipeBoard& m_board;
    std::deque<std::vector<std::uint8_t>> m_pending;
};

class FakePipeBackend : public plat::usb::UsbPipeBackend {
public:
    FakePipeBoard* board = nullptr;
    std::string bootId = "vid_04d8&pid_0010";
    std::string programId = "vid_04d8&pid_0020";
    std::vector<std::string> opens;

    int Count(const std::string& id) override {
        if (!board) return 0;
        if (id == bootId) return board->Present(0) ? 1 : 0;
        if (id == programId) return board->Present(1) ? 1 : 0;
        return 0;
    }
    std::unique_ptr<plat::usb::UsbPipePair> Open(const std::string& id, int instance) override {
        opens.push_back(id);
        if (instance != 0 || Count(id) == 0) return nullptr;
        return std::make_unique<FakePipePair>(*board);
    }
};

// --- Parallel port ---------------------------------------------------------------------------

// Decodes what the PC clocks into the chip (data taken at each falling clock edge while the
// programming line is on) into command words with their data, and drives the chip's data line
// on the bits the chip sends.
class FakeParPort : public plat::ParPort {
public:
    struct Decoded {
        int command;  // type | code as the engine sends it
        int data;
        bool operator==(const Decoded&) const = default;
    };
    bool is18F = false;
    int answer = 0;                                         // what the chip sends on a read
    std::function<std::uint8_t(std::uint8_t data)> status;  // overrides the decoder's status
    std::vector<std::uint8_t> writes;
    std::vector<Decoded> decoded;

    void WriteData(std::uint8_t v) override {
        writes.push_back(v);
        bool rising = (v & 0x02) && !(m_last & 0x02);
        bool falling = !(v & 0x02) && (m_last & 0x02);
        if ((v & 0x10) == 0) m_bits.clear();
        if (rising && (v & 0x10)) {
            int k = static_cast<int>(m_bits.size());
            int from = OutputFrom();
            m_line = from >= 0 && k >= from && k < from + OutputLength() ? (answer >> (k - from)) & 1 : 0;
        }
        if (falling && (m_last & 0x10)) {
            m_bits.push_back(m_last & 1);
            if (static_cast<int>(m_bits.size()) == Length()) Finish();
        }
        m_last = v;
    }
    std::uint8_t ReadStatus() override {
        if (status) return status(m_last);
        return static_cast<std::uint8_t>(m_line ? 0x40 : 0x00);
    }

private:
    int Bits(int from, int count) const {
        int v = 0;
        for (int i = 0; i < count; ++i) v |= m_bits[static_cast<size_t>(from + i)] << i;
        return v;
    }
    int CodeBits() const { return is18F ? 4 : 6; }
    int Code() const { return static_cast<int>(m_bits.size()) >= CodeBits() ? Bits(0, CodeBits()) : -1; }
    bool IsRead() const {
        int c = Code();
        return is18F ? (c == 0x02 || (c >= 0x08 && c <= 0x0B)) : (c == 0x04 || c == 0x05);
    }
    bool HasData() const {
        int c = Code();
        return is18F || c == 0x00 || c == 0x02 || c == 0x03 || IsRead();
    }
    int Length() const {
        if (Code() < 0) return 1 << 30;
        if (is18F) return 20;
        return HasData() ? 22 : 6;
    }
    int OutputFrom() const {
        if (Code() < 0 || !IsRead()) return -1;
        return is18F ? 12 : 7;
    }
    int OutputLength() const { return is18F ? 8 : 14; }
    void Finish() {
        int c = Code();
        if (is18F) {
            decoded.push_back({(IsRead() ? 0x180 : 0x1C0) | c, IsRead() ? Bits(4, 8) : Bits(4, 16)});
        } else if (IsRead()) {
            decoded.push_back({0x080 | c, 0});
        } else {
            decoded.push_back({(HasData() ? 0x0C0 : 0x040) | c, HasData() ? Bits(7, 14) : 0});
        }
        m_bits.clear();
    }

    std::uint8_t m_last = 0;
    int m_line = 0;
    std::vector<int> m_bits;
};

}  // namespace progtest
