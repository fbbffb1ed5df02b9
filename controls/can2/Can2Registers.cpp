/*
 * Turns the stored CAN settings into the define lines of the C program and into the texts that
 * explain a frame or a filter. The block functions split identifiers into register bytes, let the
 * receive mode decide which mask and filter bytes count, and send each byte through Line for one
 * common layout. The transmit buffer defaults are kept here too. Nothing is stored between calls,
 * so the functions can be called in any order, but buffer and filter numbers are used as array
 * indexes without a check.
 */
#include "controls/can2/Can2Registers.h"

#include "controls/framework/can/CanEntry.h"

namespace can2 {

// n must be 0 to 2. Buffer 1 has eight data bytes but a length of 7, so its last byte is kept
// without being part of the frame. The extension stays 0 and the frame standard.
TxSettings NewTransmitBuffer(int n) {
    TxSettings t;
    static const std::int16_t kCtrl[] = {3, 2, 1}, kSid[] = {688, 704, 720}, kDlc[] = {2, 7, 0};
    t.ctrl = kCtrl[n];
    t.sid = kSid[n];
    t.dlc = kDlc[n];
    if (n == 0) t.db = {85, 170, 0, 0, 0, 0, 0, 0};
    if (n == 1) t.db = {9, 8, 7, 6, 5, 4, 3, 2};
    return t;
}

TxSettings MissingTransmitBuffer(int n) {
    // Identifier and data are shared with a new buffer, so a change there also changes what
    // incomplete bags load. Only control byte and length are replaced.
    TxSettings t = NewTransmitBuffer(n);
    static const std::int16_t kCtrl[] = {3, 0, 2}, kDlc[] = {2, 8, 0};
    t.ctrl = kCtrl[n];
    t.dlc = kDlc[n];
    return t;
}

std::wstring Hex(long value) {
    static const wchar_t* const kDigits = L"0123456789ABCDEF";
    // Only the low 16 bits survive, so 0x12345 gives "2345". The loop below tests at its end, so
    // that 0 still yields one digit.
    unsigned v = static_cast<std::uint16_t>(value);
    std::wstring out;
    do {
        out.insert(out.begin(), kDigits[v % 16]);
        v /= 16;
    } while (v);
    return out;
}

// Bit 0x08 marks a filter for extended identifiers. In the standard modes 0, 4 and 6 a disabled
// filter gets the bit, and in the extended modes 1, 5 and 7 it loses it, which turns it to the
// other kind of frame. Identifier 697 has the low bits 001, so mode 0 gives 0x20 enabled and 0x28
// disabled.
int GetFilterSIDL(int mode, int sid, long eid, bool enabled) {
    const int lo = Lo(sid);
    switch (mode) {
        case 0:
        case 4:
        case 6:
            return enabled ? lo : lo | 0x08;
        case 1:
        case 7:
            return enabled ? lo | 0x08 | X(eid) : lo;
        case 2:
            return lo | 0x08;
        case 5:
            return enabled ? lo | 0x08 : lo;
        default:
            return lo;
    }
}

int GetRXBCTRL(int mode, int rollover) {
    int v = 0;
    switch (mode) {
        case 0:
        case 2:
        case 4:
        case 6:
            v = 0x20;
            break;
        case 1:
        case 5:
        case 7:
            v = 0x40;
            break;
        case 3:
            v = 0x60;
            break;
        default:
            // An unknown mode leaves here, so it gets no roll-over bit either. For known modes the
            // bit is added below: mode 1 with rollover 0 gives 0x44.
            return 0;
    }
    return rollover == 0 ? v | 0x04 : v;
}

namespace {

// "#define NAME_VAL" padded so that "0x" takes the 24th and 25th character.
std::wstring Line(const std::wstring& name, long value) {
    std::wstring line = L"#define " + name + L"_VAL";
    // The register names used here have at most eight characters, so the text before the padding
    // is at most 20 long and at least three spaces follow.
    if (line.size() < 23) line.append(23 - line.size(), L' ');
    return line + L"0x" + Hex(value) + L"\n";
}

std::wstring FourBytes(const std::wstring& reg, int sidh, int sidl, int eid8, int eid0) {
    return Line(reg + L"SIDH", sidh) + Line(reg + L"SIDL", sidl) + Line(reg + L"EID8", eid8) +
           Line(reg + L"EID0", eid0);
}

std::wstring MaskLines(const Settings& s, int b) {
    const int mode = s.rxCtrl[static_cast<size_t>(b)];
    const int ms = s.maskSid[static_cast<size_t>(b)];
    const long me = s.maskEid[static_cast<size_t>(b)];
    int sidh = 0, sidl = 0, eid8 = 0, eid0 = 0;
    // The user's mask counts only in modes 6 and 7. Modes 0 and 2 compare the whole standard part
    // and mode 1 all 29 bits; the others write zeros, which compare nothing.
    switch (mode) {
        case 0:
        case 2:
            sidh = 0xFF;
            sidl = 0xE0;
            break;
        case 1:
            sidh = 0xFF;
            sidl = 0xE3;
            eid8 = eid0 = 0xFF;
            break;
        case 6:
            sidh = Hi(ms);
            sidl = Lo(ms);
            break;
        case 7:
            sidh = Hi(ms);
            sidl = Lo(ms) | X(me);
            eid8 = E8(me);
            eid0 = E0(me);
            break;
        default:
            break;
    }
    return FourBytes(L"RXM" + std::to_wstring(b), sidh, sidl, eid8, eid0);
}

std::wstring FilterLines(const Settings& s, int n) {
    const size_t i = static_cast<size_t>(n);
    const int mode = s.rxCtrl[n < 2 ? 0 : 1];
    const int sid = s.filterSid[i];
    const long eid = s.filterEid[i];
    // Must name the same modes in which GetFilterSIDL adds the top two extension bits, or the
    // extension would be written in part.
    const bool ext = mode == 1 || mode == 7;
    return FourBytes(L"RXF" + std::to_wstring(n), Hi(sid), GetFilterSIDL(mode, sid, eid, s.filterEnabled[i]),
                     ext ? E8(eid) : 0, ext ? E0(eid) : 0);
}

}  // namespace

std::wstring TransmitBlock(const Settings& s, int n) {
    const TxSettings& t = s.tx[static_cast<size_t>(n)];
    const std::wstring b = L"TXB" + std::to_wstring(n);
    int sidl = Lo(t.sid), eid8 = 0, eid0 = 0;
    // A standard frame leaves out the stored extension. With identifier 688 and extension 0x12345
    // an extended frame gets SIDH 0x56, SIDL 0x09, EID8 0x23 and EID0 0x45.
    if (t.extended) {
        sidl |= 0x08 | X(t.eid);
        eid8 = E8(t.eid);
        eid0 = E0(t.eid);
    }
    std::wstring out = L"//Transmission message (" + b + L"):\n" + Line(b + L"CTRL", t.ctrl) +
                       Line(b + L"SIDH", Hi(t.sid)) + Line(b + L"SIDL", sidl) + Line(b + L"EID8", eid8) +
                       Line(b + L"EID0", eid0) + Line(b + L"DLC", t.dlc);
    for (size_t k = 0; k < 8; ++k) out += Line(b + L"DB" + std::to_wstring(k), t.db[k]);
    return out;
}

std::wstring ReceiveBlock0(const Settings& s) {
    return L"//Reception (RXB0)\n" + Line(L"RXB0CTRL", GetRXBCTRL(s.rxCtrl[0], s.rxb0Roll)) + MaskLines(s, 0) +
           FilterLines(s, 0) + FilterLines(s, 1);
}

std::wstring ReceiveBlock1(const Settings& s) {
    // The fixed 1 keeps the roll-over bit out, as that setting belongs to buffer 0 alone.
    std::wstring out = L"//Reception (RXB1)\n" + Line(L"RXB1CTRL", GetRXBCTRL(s.rxCtrl[1], 1)) + MaskLines(s, 1);
    for (int n = 2; n <= 5; ++n) out += FilterLines(s, n);
    return out;
}

std::wstring BitString(long value, int n) {
    std::int32_t v = static_cast<std::int32_t>(value);
    std::wstring out;
    for (int k = n - 1; k >= 0; --k) {
        // Held in 64 bits so that subtracting from a very negative value cannot overflow. For 5 in
        // four digits, 8 does not fit, 4 does and leaves 1, 2 does not and 1 does: "0101".
        const std::int64_t b = std::int64_t{1} << k;
        if (v - b >= 0) {
            out += L'1';
            v = static_cast<std::int32_t>(v - b);
        } else {
            out += L'0';
        }
    }
    return out;
}

// Each heading is padded to the width of its bits, such as ten characters for a data byte, so the
// two lines align in a fixed-width font. Change the spaces of both together.
FrameLines FrameLayout(bool extended, int sid, long eid, int dlc, const std::array<std::int16_t, 8>& data) {
    FrameLines f;
    const std::wstring start = L"0" + std::wstring(10, L' ') + BitString(sid, 11) + L"  ";
    if (extended) {
        f.bits = start + L"11" + std::wstring(8, L' ') + BitString(eid, 18) + L"  " + BitString(dlc, 4) + L"  ";
        f.heading = L"Start bit  Identifier   Settings  Extended ID         DLC   ";
    } else {
        f.bits = start + L"000" + std::wstring(7, L' ') + BitString(dlc, 4) + L"  ";
        f.heading = L"Start bit  Identifier   Settings  DLC   ";
    }
    // Stops at 8 even for a larger length, which keeps the index inside the array.
    for (int i = 1; i <= dlc && i <= 8; ++i) {
        f.bits += BitString(data[static_cast<size_t>(i - 1)], 8) + L"  ";
        f.heading += L"DB " + std::to_wstring(i - 1) + std::wstring(6, L' ');
    }
    f.bits += std::wstring(15, L'C') + L"  0X0 1111111";
    f.heading += L"Checksum" + std::wstring(9, L' ') + L"End of frame data";
    return f;
}

Acceptance Accepted(long mask, long filter, bool extended, bool hex) {
    Acceptance a;
    const int width = extended ? 29 : 11;
    std::vector<int> free;
    for (int p = 0; p < width; ++p) {
        const long m = 1L << p;
        if (mask & m) {
            // Bits are visited from the lowest up, so each is put in front to leave the highest at
            // the left.
            a.pattern.insert(a.pattern.begin(), (filter & m) ? L'1' : L'0');
        } else {
            a.pattern.insert(a.pattern.begin(), L'x');
            free.push_back(p);
        }
    }
    const long base = filter & mask;
    const long count = 1L << free.size();
    for (long k = 0; k < count; ++k) {
        long id = base;
        // Spreads the bits of k over the free positions, lowest first, which keeps the list
        // ascending. Mask 0x7FC with filter 704 leaves bits 0 and 1 free and gives 704 to 707.
        for (size_t t = 0; t < free.size(); ++t)
            if (k & (1L << t)) id |= 1L << free[t];
        a.ids.push_back(can::ShowNumber(id, hex));
        // The count is a power of two, so 64 identifiers are listed in full and 128 are cut after
        // 101. Without the stop, an empty extended mask would list 2^29 entries.
        if (k >= 100) {
            a.ids.push_back(L"...etc...");
            break;
        }
    }
    return a;
}

}  // namespace can2
