/*
 * Turns the register model into blocks of C defines and runs the simulated node that sends and
 * takes CAN frames. The define functions only read Registers and compute the text from it.
 * CopyAcceptance and CopyTransmit carry filters, masks and transmit buffers into the Node, and
 * later changes to Registers reach the simulation only through another copy. Fetch then sends
 * requested buffers, and Receive sorts an incoming message into a free receive buffer. Receive
 * sets a buffer's full flag and never clears it, so the reader of the buffer has to do that before
 * it can take another frame.
 */
#include "controls/can/CanNode.h"

#include "controls/framework/VNodeMessage.h"
#include "controls/framework/can/CanIdentifiers.h"

namespace canbus {

TxRegisters NewTransmitBuffer(int n) {
    TxRegisters t;
    static const std::int16_t kCtrl[] = {3, 2, 1}, kSid[] = {688, 704, 720}, kSidh[] = {182, 183, 184},
                              kDlc[] = {2, 7, 0};
    // n indexes the tables without a test, so it must be 0, 1 or 2.
    t.ctrl = kCtrl[n];
    t.sid = kSid[n];
    t.sidh = kSidh[n];
    t.dlc = kDlc[n];
    // Buffer 2 matches neither case and keeps the zero data of TxRegisters.
    if (n == 0) t.db = {85, 170, 0, 0, 0, 0, 0, 0};
    if (n == 1) t.db = {9, 8, 7, 6, 5, 4, 3, 2};
    return t;
}

// Only ctrl and dlc differ from a new buffer: buffer 1 gets 0 and 8 instead of 2 and 7, while its
// identifier and data stay.
TxRegisters MissingTransmitBuffer(int n) {
    TxRegisters t = NewTransmitBuffer(n);
    static const std::int16_t kCtrl[] = {3, 0, 2}, kDlc[] = {2, 8, 0};
    t.ctrl = kCtrl[n];
    t.dlc = kDlc[n];
    return t;
}

int ReceiveControl(int mode) {
    switch (mode) {
        // Modes 0 and 2 share one value; FilterSidl tells them apart by setting bit 8 for each
        // filter in mode 0.
        case 0:
        case 2:
            return 32;
        case 1:
            return 96;
        default:
            return 0;
    }
}

int ReceiveControl0(int mode, int rollover) {
    int v = ReceiveControl(mode);
    // Rollover 0 sets the bit and 1 clears it, so mode 1 with rollover 0 gives 96 + 4 = 100.
    if (rollover == 0) v |= 4;
    if (rollover == 1) v &= ~4;
    return v;
}

namespace {

// "#define NAME" padded so that the value starts in column 24.
std::wstring Define(const std::wstring& name, long value) {
    std::wstring line = L"#define " + name;
    // "#define RXB0CTRL_VAL" has 20 characters and gets 3 blanks. A name of 15 or more characters
    // would get none and run into its value.
    if (line.size() < 23) line.append(23 - line.size(), L' ');
    return line + std::to_wstring(value) + L"\n";
}

int FilterSidl(const Registers& r, int k) {
    // Filters 0 and 1 follow the mode of receive buffer 0, filters 2 to 5 that of buffer 1.
    const int mode = k < 2 ? r.rxCtrl[0] : r.rxCtrl[1];
    int v = can::Sidl(r.filter[static_cast<size_t>(k)]);
    if (!r.filterEnabled[static_cast<size_t>(k)] || mode == 0) v |= 8;
    return v;
}

std::wstring FilterLines(const Registers& r, int k) {
    const std::wstring n = std::to_wstring(k);
    return Define(L"RXF" + n + L"SIDH_VAL", can::Sidh(r.filter[static_cast<size_t>(k)])) +
           Define(L"RXF" + n + L"SIDL_VAL", FilterSidl(r, k));
}

std::wstring MaskLines(const Registers& r, int m) {
    const std::wstring n = std::to_wstring(m);
    return Define(L"RXM" + n + L"SIDH_VAL", can::Sidh(r.mask[static_cast<size_t>(m)])) +
           Define(L"RXM" + n + L"SIDL_VAL", can::Sidl(r.mask[static_cast<size_t>(m)]));
}

}  // namespace

std::wstring TransmitBlock(const Registers& r, int n) {
    const TxRegisters& t = r.tx[static_cast<size_t>(n)];
    const std::wstring b = L"TXB" + std::to_wstring(n);
    std::wstring s = L"//Transmission message (" + b + L"):\n";
    s += Define(b + L"CTRL_VAL", t.ctrl) + Define(b + L"SIDH_VAL", can::Sidh(t.sid)) +
         Define(b + L"SIDL_VAL", can::Sidl(t.sid)) + Define(b + L"DLC_VAL", t.dlc);
    // All eight data defines are written, whatever the data length.
    for (int k = 0; k < 8; ++k) s += Define(b + L"DB" + std::to_wstring(k) + L"_VAL", t.db[static_cast<size_t>(k)]);
    return s;
}

std::wstring ReceiveBlock0(const Registers& r) {
    return L"//Reception (RXB0)\n" + Define(L"RXB0CTRL_VAL", ReceiveControl0(r.rxCtrl[0], r.rxb0Roll)) +
           FilterLines(r, 0) + FilterLines(r, 1) + MaskLines(r, 0);
}

std::wstring ReceiveBlock1(const Registers& r) {
    std::wstring s = L"//Reception (RXB1)\n" + Define(L"RXB1CTRL_VAL", ReceiveControl(r.rxCtrl[1]));
    for (int k = 2; k <= 5; ++k) s += FilterLines(r, k);
    return s + MaskLines(r, 1);
}

void Node::CopyAcceptance(const Registers& r) {
    for (size_t k = 0; k < 6; ++k) {
        filter[k] = r.filter[k];
        enabled[k] = r.filterEnabled[k];
    }
    mask = {r.mask[0], r.mask[1]};
}

void Node::CopyTransmit(const Registers& r, int n) {
    const TxRegisters& t = r.tx[static_cast<size_t>(n)];
    SimBuffer& b = tx[static_cast<size_t>(n)];
    b.id = t.sid;
    b.dlc = t.dlc;
    // The cast keeps the low 8 bits, so 257 becomes 1.
    for (size_t k = 0; k < 8; ++k) b.data[k] = static_cast<BYTE>(t.db[k]);
}

std::vector<BYTE> Node::Fetch(int rate) {
    // One call sends at most one frame, and the buffer number alone decides the order, not ctrl.
    for (size_t n = 0; n < 3; ++n) {
        if (!request[n]) continue;
        request[n] = false;
        const SimBuffer& b = tx[n];
        // The length comes unchecked from the registers; without the clamp, 12 would read past the
        // data and -1 would give a reversed range.
        const int dlc = b.dlc < 0 ? 0 : (b.dlc > 8 ? 8 : b.dlc);
        const std::vector<BYTE> data(b.data.begin(), b.data.begin() + dlc);
        return WrapFetchedMessage(VNodeMessage::MakeCan(static_cast<WORD>(b.id), data, static_cast<BYTE>(rate)));
    }
    return {0, 0};
}

bool Node::Accepts(int buffer, int mode, int id) const {
    if (mode == 1) return true;
    if (mode != 2) return false;
    const int first = buffer == 0 ? 0 : 2, last = buffer == 0 ? 1 : 5;
    for (int k = first; k <= last; ++k) {
        const size_t i = static_cast<size_t>(k);
        // Mask bits of 0 are ignored: mask 2032 with filter 704 accepts identifiers 704 to 719,
        // mask 2047 only 704.
        if (enabled[i] && (mask[static_cast<size_t>(buffer)] & filter[i]) == (id & mask[static_cast<size_t>(buffer)]))
            return true;
    }
    return false;
}

Arrival Node::Receive(const std::vector<BYTE>& m, long size, int mode0, int mode1, int rate) {
    // The length tests come first (the low bytes of the length and the trailer's offset): a
    // message that fails them is no frame of any protocol and goes without a report.
    if (size < 14 || static_cast<size_t>(size) > m.size()) return Arrival::Malformed;
    const int length = m[0], p = m[2], dlc = m[6];
    if (dlc + 14 != length || static_cast<size_t>(length) > m.size()) return Arrival::Malformed;
    // These tests also keep the trailer reads in range: 3 data bytes mean length 17 and trailer
    // offset 10.
    if (dlc > 8 || p != dlc + 7) return Arrival::Malformed;
    if (m[static_cast<size_t>(p)] != kVNodeProtocolCan) return Arrival::NotCan;
    if (m[static_cast<size_t>(p) + 3] != rate) return Arrival::OtherRate;
    const int id = m[4] * 256 + m[5];
    int buffer = -1;
    // Buffer 0 is tried first. If it is full or refuses the frame, buffer 1 decides by its own
    // mode and filters; the rollover setting plays no part.
    if (!rx[0].full && Accepts(0, mode0, id))
        buffer = 0;
    else if (!rx[1].full && Accepts(1, mode1, id))
        buffer = 1;
    if (buffer < 0) return Arrival::Dropped;
    SimBuffer& b = rx[static_cast<size_t>(buffer)];
    b.id = id;
    b.dlc = dlc;
    // Bytes from dlc on keep what an earlier frame left, so readers must go by dlc.
    for (int k = 0; k < dlc; ++k) b.data[static_cast<size_t>(k)] = m[static_cast<size_t>(7 + k)];
    b.full = true;
    return buffer == 0 ? Arrival::Taken0 : Arrival::Taken1;
}

}  // namespace canbus
