/*
 * Turns board commands into requests and replies over a shared USB pipe pair, and builds longer
 * memory transfers from such exchanges. A request goes from DeviceManager through Exchange to the
 * selected Device, its channel and the pipes; the result code and bytes come back the same way.
 * SelectByName must pick a board and Open must succeed before a command can reach it. Boards share
 * one link, which holds the open pipes and the program-mode slots. The boot-mode writers take dump
 * text, send it line by line and compare it with what they read back.
 */
#include "programmer/transports/DeviceManager.h"

#include <cstdio>

#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

// --- Dumps ----------------------------------------------------------------------------------

std::vector<DumpLine> ParseDumpLines(const std::string& dump, int maxValues) {
    std::vector<DumpLine> out;
    for (const std::string& raw : vcl::SplitLines(dump)) {
        // A line needs six hexadecimal digits for its address; shorter lines and lines with other
        // characters there are dropped without an error.
        if (raw.size() < 6) continue;
        int address = 0;
        bool ok = true;
        for (int i = 0; i < 6 && ok; ++i) {
            int d = vcl::HexDigitValue(raw[static_cast<size_t>(i)]);
            ok = d >= 0;
            address = address * 16 + d;
        }
        if (!ok) continue;
        DumpLine line;
        line.address = address;
        // Values start at column 7 and take three columns each, so "000800 12 XX FF" gives address
        // 0x800 and the values 0x12, -1, 0xFF. An unreadable pair keeps its place, so the values
        // after it stay at their own addresses.
        for (size_t pos = 7; pos + 2 <= raw.size() && static_cast<int>(line.values.size()) < maxValues; pos += 3) {
            int hi = vcl::HexDigitValue(raw[pos]), lo = vcl::HexDigitValue(raw[pos + 1]);
            line.values.push_back(hi < 0 || lo < 0 ? -1 : hi * 16 + lo);
        }
        out.push_back(std::move(line));
    }
    return out;
}

// --- Channel --------------------------------------------------------------------------------

int USB::Open(int mode) {
    // The link holds one pipe pair for all boards, so the old pair is released before another is
    // opened, even if that open then fails.
    Close();
    const std::string& id = mode == kBootMode ? m_link.bootModeId : m_link.programModeId;
    m_link.pipes = m_link.backend.Open(id, m_instance);
    return m_link.pipes ? 0 : 1;
}

int USB::Close() {
    m_link.pipes.reset();
    return 0;
}

void USB::LogFailure(const char* what, const plat::usb::PipeResult& r) {
    if (!m_link.log) return;
    char text[64];
    std::snprintf(text, sizeof text, "\r\nFailed with error %d: ", r.error);
    m_link.log(std::string(what) + text + r.text);
}

int USB::SendReceive(const std::uint8_t* send, int sendLength, std::uint8_t* receive, int& receiveLength,
                     int sendTimeoutMs, int receiveTimeoutMs) {
    if (!m_link.pipes) return 0;
    plat::usb::PipeResult w = m_link.pipes->Write(send, sendLength, sendTimeoutMs);
    if (w.error != plat::usb::kPipeOk || w.count != sendLength) {
        LogFailure("USB Write Failed.", w);
        // An invalid handle drops the pipes, so later calls end at the check above until the board
        // is opened again.
        if (w.error == plat::usb::kPipeErrorInvalidHandle) Close();
        return 0;
    }
    // A caller that expects no answer, such as SendReset, passes zero and is done once the write
    // succeeds.
    if (receiveLength <= 0) return 1;
    // A whole packet is read so that a longer answer is seen as such, not as an overflow.
    std::uint8_t packet[64 + 1];
    int room = receiveLength < 64 ? 64 : receiveLength;
    std::vector<std::uint8_t> big;
    std::uint8_t* into = packet;
    if (room > 64) {
        big.resize(static_cast<size_t>(room));
        into = big.data();
    }
    plat::usb::PipeResult r = m_link.pipes->Read(into, room, receiveTimeoutMs);
    if (r.error != plat::usb::kPipeOk) {
        LogFailure("USB Read Failed.", r);
        if (r.error == plat::usb::kPipeErrorInvalidHandle) Close();
        return 0;
    }
    // With receiveLength 1 and 3 bytes read, the call fails here before anything is copied, since
    // the caller's buffer need only hold receiveLength bytes.
    if (r.count > receiveLength) return 0;
    std::copy(into, into + r.count, receive);
    if (r.count == receiveLength) return 1;
    receiveLength = r.count;
    return 2;
}

// --- Device ---------------------------------------------------------------------------------

Device::Device(UsbPipeLink& link, std::string name, int mode, int instance, bool withChannel)
    : Name(std::move(name)), Mode(mode), Instance(instance), m_link(link) {
    if (withChannel) m_channel = std::make_unique<USB>(link, instance);
    // A program-mode board takes the first free of the four slots. With all four taken, a fifth
    // keeps Slot at -1, is marked disabled and refuses to open. Boot-mode boards use no slot.
    if (mode == kProgramMode) {
        for (size_t i = 0; i < m_link.slots.size(); ++i)
            if (!m_link.slots[i]) {
                m_link.slots[i] = true;
                Slot = static_cast<int>(i);
                break;
            }
        if (Slot < 0) {
            Name = "DISABLED - " + Name;
            Disabled = true;
        }
    }
}

// Gives the slot back for the next list; a board without one has nothing to free.
Device::~Device() {
    if (Slot >= 0) m_link.slots[static_cast<size_t>(Slot)] = false;
}

int Device::Open() {
    if (Disabled || !m_channel) return 1;
    m_channel->Flush();
    m_channel->Flush();
    return m_channel->Open(Mode);
}

int Device::Close() {
    if (Disabled || !m_channel) return 1;
    m_channel->Close();
    return 0;
}

int Device::SendReceive(const std::uint8_t* send, int sendLength, std::uint8_t* receive, int& receiveLength,
                        int sendTimeoutMs, int receiveTimeoutMs) {
    if (!m_channel) return 0;
    return m_channel->SendReceive(send, sendLength, receive, receiveLength, sendTimeoutMs, receiveTimeoutMs);
}

// --- Manager --------------------------------------------------------------------------------

DeviceManager::DeviceManager(QLPState& state, plat::usb::UsbPipeBackend& backend) : m_state(state), m_link(backend) {
    m_link.log = [this](const std::string& text) { m_state.AddDebugLine(text); };
}

// The devices go before the link because their destructors write to its slot table.
DeviceManager::~DeviceManager() {
    m_selected = nullptr;
    m_devices.clear();
    m_link.pipes.reset();
}

// m_selected points into m_devices, so it is cleared before the devices it could refer to are
// destroyed.
void DeviceManager::ClearList() {
    m_selected = nullptr;
    m_devices.clear();
}

// The old list is destroyed first so that its slots are free for the new devices. This also drops
// the selection, and Device pointers taken from the earlier list no longer hold.
void DeviceManager::RefreshList() {
    ClearList();
    if (Mode == kBootMode) {
        int n = CountBootMode();
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "BootMode (%d)", i);
            m_devices.push_back(std::make_unique<Device>(m_link, name, kBootMode, i));
        }
    } else {
        int n = CountProgramMode();
        for (int i = 0; i < n; ++i)
            m_devices.push_back(std::make_unique<Device>(m_link, "ProgramMode (Demo)", kProgramMode, i));
    }
}

std::string DeviceManager::FirstDeviceName() const {
    return m_devices.empty() ? std::string() : m_devices[0]->Name;
}

// Rebuilds the list before searching, so the name is matched against the boards present now. The
// first match wins; without one, nothing stays selected.
bool DeviceManager::SelectByName(const std::string& name) {
    RefreshList();
    for (auto& device : m_devices)
        if (device->Name == name && device->Mode == Mode) {
            m_selected = device.get();
            return true;
        }
    return false;
}

// The tests run left to right, so the device is not touched when none is selected or one is
// already open.
bool DeviceManager::Open() {
    if (!m_selected || m_open || m_selected->Open() != 0) return false;
    m_open = true;
    return true;
}

// With nothing open, this call only rebuilds the list, which also loses the selection, and returns
// false.
bool DeviceManager::Close() {
    if (!m_selected || !m_open) {
        RefreshList();
        return false;
    }
    m_open = false;
    m_selected->Close();
    return true;
}

// The address follows command and length with its low byte first: 0x3FFFFE becomes FE FF 3F.
// Length is cut to one byte, so callers keep it below 256.
std::vector<std::uint8_t> DeviceManager::Header(int command, int length, int address) {
    return {static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(length),
            static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>((address >> 8) & 0xFF),
            static_cast<std::uint8_t>((address >> 16) & 0xFF)};
}

// Callers must have checked m_selected, which is used here without a test. On result 1 the reply
// holds exactly receiveLength bytes, on 2 just those that arrived, and on 0 none, so callers that
// accept 2 must check the size before indexing.
DeviceManager::Reply DeviceManager::Exchange(std::vector<std::uint8_t> send, int receiveLength, int sendTimeoutMs,
                                             int receiveTimeoutMs) {
    Reply reply;
    reply.bytes.assign(static_cast<size_t>(receiveLength > 0 ? receiveLength : 0), 0);
    int length = receiveLength;
    reply.result = m_selected->SendReceive(send.data(), static_cast<int>(send.size()), reply.bytes.data(), length,
                                           sendTimeoutMs, receiveTimeoutMs);
    if (reply.result == 2) reply.bytes.resize(static_cast<size_t>(length));
    if (reply.result == 0) reply.bytes.clear();
    return reply;
}

std::string DeviceManager::GetVersion() {
    if (!m_selected) return "Demo board not selected.";
    Reply r = Exchange({0x00, 2}, 4, 1000, 1000);
    // The byte at index 3 goes before the dot: the answer 00 02 05 01 reads as "1.5".
    if (r.result == 1 && r.bytes.size() == 4 && r.bytes[0] == 0x00 && r.bytes[1] == 0x02)
        return std::to_string(r.bytes[3]) + "." + std::to_string(r.bytes[2]);
    return "(Failed to obtain Version)";
}

int DeviceManager::ReadFlash(int count, int address, std::uint8_t* buffer) {
    if (!m_selected) return 0;
    for (int offset = 0; offset < count;) {
        // Five header bytes and 59 data bytes fill a 64-byte packet, so a count of 130 is read as
        // 59, 59 and 12.
        int n = count - offset < kMaxPacketData ? count - offset : kMaxPacketData;
        std::vector<std::uint8_t> request = Header(0x01, n, address + offset);
        Reply r = Exchange(request, n + 5, 1000, 3000);
        if (r.result == 0) return 1;
        if (r.bytes.size() < 2 || r.bytes[0] != request[0] || r.bytes[1] != request[1]) return 2;
        for (size_t i = 5; i < r.bytes.size(); ++i) buffer[offset + static_cast<int>(i) - 5] = r.bytes[i];
        offset += n;
        m_state.StepProgress(n);
        if (m_pump) m_pump();
    }
    return 0;
}

int DeviceManager::ReadEEPROM(int count, int address, std::uint8_t* buffer) {
    if (!m_selected) return 0;
    for (int offset = 0; offset < count;) {
        int n = count - offset < kMaxPacketData ? count - offset : kMaxPacketData;
        std::vector<std::uint8_t> request = Header(0x04, n, address + offset);
        Reply r = Exchange(request, n + 5, 1000, 1000);
        // Only a complete answer passes, so the two echo bytes and all n data bytes are present
        // below.
        if (r.result != 1) return 1;
        if (r.bytes[0] != request[0] || r.bytes[1] != request[1]) return 2;
        std::copy(r.bytes.begin() + 5, r.bytes.end(), buffer + offset);
        offset += n;
        m_state.StepProgress(n);
        if (m_pump) m_pump();
    }
    return 0;
}

int DeviceManager::ReadConfig(int address, std::uint8_t& value) {
    if (!m_selected) return 0;
    Reply r = Exchange(Header(0x06, 1, address), 6, 1000, 1000);
    // Result 1 guarantees six bytes, so index 5 exists; on an error the caller's value is left
    // unchanged.
    if (r.result != 1) return 1;
    if (r.bytes[0] != 0x06) return 2;
    value = r.bytes[5];
    return 0;
}

// Sends one request per 64 bytes, so 0x7800 bytes take 480 requests. A length that is no multiple
// of 64 is rounded up to a whole step.
int DeviceManager::EraseFlash(int length, int address) {
    if (!m_selected) return 0;
    for (int done = 0; done < length; done += 64) {
        Reply r = Exchange(Header(0x03, 1, address + done), 1, 1000, 5000);
        if (r.result != 1) return 1;
        if (r.bytes[0] != 0x03) return 2;
    }
    return 0;
}

int DeviceManager::ProgramFlashLines(const std::string& dump, bool progress) {
    for (const DumpLine& line : ParseDumpLines(dump, 16)) {
        if (line.address < 0x800) continue;  // the boot loader's own area
        // The record is always 16 bytes: short lines and "XX" places are filled with 0xFF, the
        // state of erased flash. A line without a single readable value is skipped altogether.
        std::vector<std::uint8_t> data(16, 0xFF);
        bool any = false;
        for (size_t i = 0; i < line.values.size(); ++i)
            if (line.values[i] >= 0) {
                data[i] = static_cast<std::uint8_t>(line.values[i]);
                any = true;
            }
        if (!any) continue;
        std::vector<std::uint8_t> request = Header(0x02, 16, line.address);
        request.insert(request.end(), data.begin(), data.end());
        Reply w = Exchange(request, 1, 500, 1000);
        if (w.result == 0) return 1;
        if (w.bytes.empty() || w.bytes[0] != 0x02) return 2;
        if (progress) {
            m_state.StepProgress(16);
            // Cancelling is asked after each written line and before its read-back, so the lines
            // sent so far stay in the flash.
            if (m_cancel && m_cancel()) return 100;
        }
        std::vector<std::uint8_t> readBack = Header(0x01, 16, line.address);
        Reply r = Exchange(readBack, 21, 500, 1000);
        if (r.result == 0) return 1;
        if (r.bytes.size() < 21 || r.bytes[0] != 0x01) return 2;
        // The padding is compared as well, so a place the dump leaves open must read back as 0xFF.
        if (!std::equal(data.begin(), data.end(), r.bytes.begin() + 5)) return -1;
        if (m_pump) m_pump();
    }
    return 0;
}

int DeviceManager::ProgramFlash(const std::string& dump) {
    if (!m_selected) return 0;
    // Erases 0x800 up to 0x7FFF before any line is written, matching the lower bound in
    // ProgramFlashLines. An erase error ends the job before the first write.
    if (int erased = EraseFlash(0x7800, 0x800); erased != 0) return erased;
    return ProgramFlashLines(dump, true);
}

int DeviceManager::ProgramUserID(const std::string& dump) {
    if (!m_selected) return 0;
    if (int erased = EraseFlash(64, 0x200000); erased != 0) return erased;
    // Passing false turns off cancelling as well as progress, since both sit under the same test
    // in ProgramFlashLines.
    return ProgramFlashLines(dump, false);
}

// Unlike ProgramFlashLines, this sends just the values the line has, with "XX" written as 0xFF. A
// line of 14 values is read back as 14 + 5 = 19 bytes. Callers skip empty lines, so n is at least
// 1.
int DeviceManager::WriteVerifiedLine(int writeCommand, int readCommand, const DumpLine& line, int writeTimeoutMs,
                                     bool progress) {
    std::vector<std::uint8_t> data;
    for (int v : line.values) data.push_back(static_cast<std::uint8_t>(v < 0 ? 0xFF : v));
    int n = static_cast<int>(data.size());
    std::vector<std::uint8_t> request = Header(writeCommand, n, line.address);
    request.insert(request.end(), data.begin(), data.end());
    Reply w = Exchange(request, 1, writeTimeoutMs, 1000);
    if (w.result == 0) return 1;
    if (w.bytes.empty() || w.bytes[0] != writeCommand) return 2;
    if (progress) m_state.StepProgress(16);
    Reply r = Exchange(Header(readCommand, n, line.address), n + 5, 500, 1000);
    if (r.result == 0) return 1;
    if (static_cast<int>(r.bytes.size()) < n + 5 || r.bytes[0] != readCommand) return 2;
    if (!std::equal(data.begin(), data.end(), r.bytes.begin() + 5)) return -1;
    if (m_pump) m_pump();
    return 0;
}

int DeviceManager::ProgramEEPROM(const std::string& dump) {
    if (!m_selected) return 0;
    for (const DumpLine& line : ParseDumpLines(dump, 16)) {
        if (line.values.empty()) continue;
        // No erase comes first. The first line that fails ends the job, and earlier lines stay
        // written.
        if (int result = WriteVerifiedLine(0x05, 0x04, line, 1000, true); result != 0) return result;
    }
    return 0;
}

int DeviceManager::ProgramConfig(const std::string& dump) {
    if (!m_selected) return 0;
    // Values after the fourteenth on a line are ignored.
    for (const DumpLine& line : ParseDumpLines(dump, 14)) {
        // The device id cannot be written.
        if (line.address == 0x3FFFFE || line.address == 0x3FFFFF || line.values.empty()) continue;
        if (int result = WriteVerifiedLine(0x07, 0x06, line, 500, false); result != 0) return result;
    }
    return 0;
}

int DeviceManager::SendReset() {
    if (!m_selected) return 0;
    int result = Exchange({0xFF}, 0, 500, 1000).result;
    return result == 0 ? 1 : result;
}

// --- Program mode ---------------------------------------------------------------------------

namespace {

// Replies of five bytes or fewer carry no data and leave the output as it was. The output needs
// room for whatever follows the header.
void CopyFrom5(const std::vector<std::uint8_t>& reply, std::uint8_t* out) {
    if (reply.size() <= 5) return;
    std::copy(reply.begin() + 5, reply.end(), out);
}

}  // namespace

// The data goes out in one request, not split as in ReadFlash, so the caller chooses n; up to 59
// bytes fit a 64-byte packet with the header. A null echo discards the returned data.
int DeviceManager::ProgramMemoryWrite(int n, const std::uint8_t* data, std::uint8_t* echo) {
    if (!m_selected) return 100;
    std::vector<std::uint8_t> request = Header(0x02, n, 0);
    request.insert(request.end(), data, data + n);
    Reply r = Exchange(request, n + 5, 1000, 5000);
    if (echo) CopyFrom5(r.bytes, echo);
    return r.result;
}

int DeviceManager::ProgramMemoryRead(int family, int words, int* values) {
    if (!m_selected) return 100;
    Reply r = Exchange({0x01, static_cast<std::uint8_t>(2 * words), static_cast<std::uint8_t>(family), 0, 0},
                       2 * words + 5, 1000, 5000);
    // Words arrive low byte first: 34 12 becomes 0x34 + 256 * 0x12 = 0x1234. A short reply fills
    // only the leading values, and an odd last byte is dropped.
    for (size_t i = 5; i + 1 < r.bytes.size(); i += 2) values[(i - 5) / 2] = r.bytes[i] + 256 * r.bytes[i + 1];
    return r.result;
}

int DeviceManager::EEPROMRead(int family, int n, int* values) {
    if (!m_selected) return 100;
    Reply r =
        Exchange({0x04, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(family), 0, 0}, n + 5, 1000, 5000);
    // Each byte becomes one int, unlike ProgramMemoryRead, which joins two. Entries beyond a short
    // reply keep their old contents.
    for (size_t i = 5; i < r.bytes.size(); ++i) values[i - 5] = r.bytes[i];
    return r.result;
}

int DeviceManager::SetScheme(int slot, int n, const std::uint8_t* entries) {
    if (!m_selected) return 100;
    // The slot travels in the header's address field, and the entries follow it.
    std::vector<std::uint8_t> request = Header(0x10, n, slot);
    request.insert(request.end(), entries, entries + n);
    return Exchange(request, 1, 500, 1000).result;
}

int DeviceManager::EnterProgMode() {
    return m_selected ? Exchange({0x14}, 1, 500, 1000).result : 100;
}
int DeviceManager::LeaveProgMode() {
    return m_selected ? Exchange({0x15}, 1, 500, 1000).result : 100;
}

int DeviceManager::TargetCommand(int type, int code, const std::uint8_t data[8], std::uint8_t answer[8]) {
    if (!m_selected) return 100;
    // The request is 5 + 8 = 13 bytes, while the answer has only two bytes before its data, hence
    // the copy from index 2. After a short reply the rest of answer keeps what the caller put
    // there.
    std::vector<std::uint8_t> request{0x16, 8, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(code), 0};
    request.insert(request.end(), data, data + 8);
    Reply r = Exchange(request, 10, 500, 1000);
    for (size_t i = 2; i < r.bytes.size() && i < 10; ++i) answer[i - 2] = r.bytes[i];
    return r.result;
}

int DeviceManager::SetPins(int n, const std::uint8_t* bytes) {
    if (!m_selected) return 100;
    std::vector<std::uint8_t> request = Header(0x17, n, 0);
    request.insert(request.end(), bytes, bytes + n);
    return Exchange(request, 1, 500, 1000).result;
}

int DeviceManager::ReadADC(int& a, int& b) {
    if (!m_selected) return 100;
    Reply r = Exchange({0x18}, 4, 500, 1000);
    // The values follow two leading bytes. A shorter reply leaves both outputs unchanged, so the
    // caller must look at the result before using them.
    if (r.bytes.size() >= 4) a = r.bytes[2], b = r.bytes[3];
    return r.result;
}

int DeviceManager::ReadStatus(int& a, int& b, int& c) {
    if (!m_selected) return 100;
    Reply r = Exchange({0x19}, 5, 500, 1000);
    // The three outputs are set together or not at all, depending on whether all five bytes came.
    if (r.bytes.size() >= 5) a = r.bytes[2], b = r.bytes[3], c = r.bytes[4];
    return r.result;
}

int DeviceManager::ReadDataBlock(int n, std::uint8_t* bytes) {
    if (!m_selected) return 100;
    // The request is the command alone; n is not sent and only sets how long an answer is
    // accepted. The caller's buffer must hold n bytes.
    Reply r = Exchange({0x1A}, n + 5, 1000, 5000);
    CopyFrom5(r.bytes, bytes);
    return r.result;
}

int DeviceManager::EraseChip() {
    // The reply's bytes are dropped; the caller learns only whether eight of them arrived within
    // the longer 5000 ms limit.
    return m_selected ? Exchange({0x1C, 0, 0, 0, 0}, 8, 1000, 5000).result : 100;
}
