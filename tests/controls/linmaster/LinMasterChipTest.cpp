// The LIN master's C on a simulated ATmega328P at 8 MHz, its TX pin on PORTB bit 0: the break
// and the bit time measured on the pin in cycles at each of the page's fixed rates, and the
// header's bytes read back from the pin; the protected identifiers and checksums on the wire,
// and the checksum RequestFrame checks, against the standard's formulas.
#include <cmath>

#include "controls/harness/ChipRun.h"
#include "controls/linmaster/LinMasterTexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

class LinMasterChipTest : public controltest::ControlFixture {
protected:
    LinMasterChipTest() : ControlFixture(L"QV5_AVR_LinMaster.so", linmaster::kClsidLinMaster) {}
};

// The level of the line at a cycle, from its changes (high before the first).
int LevelAt(const std::vector<PinChange>& line, std::uint64_t cycle) {
    int level = 1;
    for (const PinChange& p : line) {
        if (p.cycle > cycle) break;
        level = p.level;
    }
    return level;
}

// The byte whose start bit falls at the cycle, each bit read in its middle.
int ByteAt(const std::vector<PinChange>& line, std::uint64_t start, double bitCycles) {
    int value = 0;
    for (int i = 0; i < 8; ++i) value |= LevelAt(line, start + static_cast<std::uint64_t>(bitCycles * (1.5 + i))) << i;
    return value;
}

TEST_F(LinMasterChipTest, TheBreakAndTheBitsAreTimedForTheRate) {
    const struct {
        LONG rate;
        double breakUs, bitUs;  // as the delay statements give them
    } rates[] = {{2400, 5420, 420}, {9600, 1350, 100}, {19200, 680, 60}};
    for (const auto& r : rates) {
        SCOPED_TRACE(r.rate);
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), 8000000);
        SetInstance(c, 1);
        for (LONG i = 0; i < 5; ++i) {
            c.PutPort(i, 1);
            c.PutBit(i, i);
        }
        vb::PutLongProperty(Dispatch(o.Get()).Get(), L"BaudRate", r.rate);
        ChipRun::Options options;
        options.clock = 8000000;
        ChipRun run(options);
        run.AddComponent(c, L"LM1");
        run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) + "\tQVD_LM1_SendHeader(0x10);\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        const std::vector<PinChange> line = run.Changes('B', 0);
        // Driven high at the start, then the break low, its delimiter and the two bytes.
        ASSERT_GE(line.size(), 4u);
        size_t at = 0;
        while (at < line.size() && line[at].level != 0) ++at;
        ASSERT_LT(at + 2, line.size());
        const double breakUs = run.Microseconds(line[at + 1].cycle - line[at].cycle);
        EXPECT_NEAR(breakUs, r.breakUs, r.breakUs * 0.02);
        // The delimiter is one bit high; the sync byte 0x55 changes the line at every bit.
        const double delimiterUs = run.Microseconds(line[at + 2].cycle - line[at + 1].cycle);
        EXPECT_NEAR(delimiterUs, r.bitUs, r.bitUs * 0.03);
        const std::uint64_t sync = line[at + 2].cycle;
        for (size_t e = at + 2; e < at + 11; ++e) {
            ASSERT_LT(e + 1, line.size());
            EXPECT_NEAR(run.Microseconds(line[e + 1].cycle - line[e].cycle), r.bitUs, r.bitUs * 0.03) << e;
        }
        const double bitCycles = r.bitUs * 8;
        EXPECT_EQ(ByteAt(line, sync, bitCycles), 0x55);
        // The protected identifier starts after the sync byte's stop bit: the next fall.
        const std::uint64_t stop = sync + static_cast<std::uint64_t>(bitCycles * 9.5);
        size_t pid = at + 2;
        while (pid < line.size() && (line[pid].cycle < stop || line[pid].level != 0)) ++pid;
        ASSERT_LT(pid, line.size());
        EXPECT_EQ(ByteAt(line, line[pid].cycle, bitCycles), 0x50);  // 0x10: P0 1, P1 0
        EXPECT_EQ(line.back().level, 1);
        EXPECT_TRUE(boxes.empty());
    }
}

// The protected identifier of the standard: P0 = ID0 ^ ID1 ^ ID2 ^ ID4 in bit 6,
// P1 = !(ID1 ^ ID3 ^ ID4 ^ ID5) in bit 7.
int ProtectedId(int id) {
    const auto bit = [id](int n) { return (id >> n) & 1; };
    const int p0 = bit(0) ^ bit(1) ^ bit(2) ^ bit(4);
    const int p1 = 1 - (bit(1) ^ bit(3) ^ bit(4) ^ bit(5));
    return id | p0 << 6 | p1 << 7;
}

// The inverted eight-bit sum with carry (each carry out of bit 7 added back in).
int SumWithCarry(const std::vector<int>& bytes) {
    int sum = 0;
    for (int b : bytes) {
        sum += b;
        if (sum > 255) sum -= 255;
    }
    return ~sum & 0xFF;
}

// The frames on the line: after each break, the bytes that follow it (each from the next
// fall after the last one's stop bit).
std::vector<std::vector<int>> Frames(const std::vector<PinChange>& line, double bitCycles) {
    std::vector<std::vector<int>> frames;
    std::vector<std::uint64_t> breakStarts, breakEnds;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        if (line[i].level == 0 && static_cast<double>(line[i + 1].cycle - line[i].cycle) > 9 * bitCycles) {
            breakStarts.push_back(line[i].cycle);
            breakEnds.push_back(line[i + 1].cycle);
        }
    for (size_t f = 0; f < breakEnds.size(); ++f) {
        const std::uint64_t end = f + 1 < breakEnds.size() ? breakStarts[f + 1] : ~std::uint64_t{0};
        std::vector<int> bytes;
        std::uint64_t from = breakEnds[f];
        for (;;) {
            size_t k = 0;
            while (k < line.size() && (line[k].cycle < from || line[k].level != 0)) ++k;
            if (k == line.size() || line[k].cycle >= end) break;
            bytes.push_back(ByteAt(line, line[k].cycle, bitCycles));
            from = line[k].cycle + static_cast<std::uint64_t>(bitCycles * 9.5);
        }
        frames.push_back(bytes);
    }
    return frames;
}

TEST_F(LinMasterChipTest, IdentifiersAndChecksumsFollowTheStandard) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), 8000000);
    SetInstance(c, 1);
    for (LONG i = 0; i < 5; ++i) {
        c.PutPort(i, 1);
        c.PutBit(i, i);
    }
    vb::PutLongProperty(Dispatch(o.Get()).Get(), L"BaudRate", 9600);
    // Data whose sums pass 255 several times; a diagnostic frame (0x3C) sums the data only.
    const std::vector<int> classic = {0xFF, 0x80, 0x90, 0x01};
    const std::vector<int> enhanced = {0xF0, 0xF0, 0xF0, 0x33, 0x44, 0x55, 0x66, 0x77};
    const std::vector<int> answer = {0xC8, 0xC8, 0xC8, 0x02};
    std::vector<int> withPid = {ProtectedId(0x21)};
    withPid.insert(withPid.end(), answer.begin(), answer.end());
    // The slave's checksums for the two requests: the right one, then the classic sum, wrong
    // for an ordinary identifier.
    const int answers[2] = {SumWithCarry(withPid), SumWithCarry(answer)};
    ASSERT_NE(answers[0], answers[1]);

    ChipRun::Options options;
    options.clock = 8000000;
    ChipRun run(options);
    run.Declare("volatile KT_UINT8 requested[2], got[4];");
    run.AddComponent(c, L"LM1");
    std::string body = plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode()));
    body += "\t{ KT_UINT8 id; for (id = 0; id < 64; id++) QVD_LM1_SendHeader(id); }\n";
    const auto load = [&body](const std::vector<int>& data) {
        for (size_t i = 0; i < data.size(); ++i)
            body += "\tQVD_LM1_SetByte(" + std::to_string(i) + ", " + std::to_string(data[i]) + ");\n";
    };
    load(classic);
    body += "\tQVD_LM1_SendFrame(0x3C, 4);\n";
    load(enhanced);
    body += "\tQVD_LM1_SendFrame(0x12, 8);\n";
    body += "\trequested[0] = QVD_LM1_RequestFrame(0x21, 4);\n";
    body += "\t{ KT_UINT8 i; for (i = 0; i < 4; i++) got[i] = QVD_LM1_GetByte(i); }\n";
    body += "\trequested[1] = QVD_LM1_RequestFrame(0x21, 4);\n";
    run.Main(body);

    // The slave answers the 67th and 68th headers on RX (port B bit 1) at the standard 9600
    // baud, two bit times after the header's identifier.
    const double chipBit = 100 * 8;  // cycles, as the delay statements give a bit
    const double slaveBit = 8000000.0 / 9600;
    run.Drive('B', 1, 1);
    int breaks = 0;
    std::uint64_t lowSince = 0;
    run.OnPinChange([&](ChipRun& r, const PinChange& p) {
        if (p.port != 'B' || p.bit != 0 || !p.driven) return;
        if (p.level == 0) {
            lowSince = p.cycle;
            return;
        }
        if (static_cast<double>(p.cycle - lowSince) < 9 * chipBit) return;
        ++breaks;
        if (breaks != 67 && breaks != 68) return;
        std::vector<int> bytes = answer;
        bytes.push_back(answers[breaks - 67]);
        double at = static_cast<double>(p.cycle) + 23 * chipBit;
        for (int b : bytes) {
            const int frame = (b << 1) | 0x200;  // start bit 0, data LSB first, stop bit 1
            for (int k = 0; k < 10; ++k)
                r.Drive('B', 1, (frame >> k) & 1, static_cast<std::uint64_t>(at + k * slaveBit));
            at += 11 * slaveBit;
        }
    });
    ASSERT_TRUE(run.Run()) << run.Log();

    std::vector<PinChange> line;
    for (const PinChange& p : run.Changes('B', 0))
        if (p.driven) line.push_back(p);
    const std::vector<std::vector<int>> frames = Frames(line, chipBit);
    ASSERT_EQ(frames.size(), 68u);
    for (int id = 0; id < 64; ++id)
        EXPECT_EQ(frames[static_cast<size_t>(id)], (std::vector<int>{0x55, ProtectedId(id)})) << "id " << id;
    EXPECT_EQ(ProtectedId(0x04), 0xC4);
    std::vector<int> sent = {0x55, ProtectedId(0x3C)};
    sent.insert(sent.end(), classic.begin(), classic.end());
    sent.push_back(SumWithCarry(classic));
    EXPECT_EQ(frames[64], sent);
    sent = {0x55, ProtectedId(0x12)};
    sent.insert(sent.end(), enhanced.begin(), enhanced.end());
    std::vector<int> summed = {ProtectedId(0x12)};
    summed.insert(summed.end(), enhanced.begin(), enhanced.end());
    sent.push_back(SumWithCarry(summed));
    EXPECT_EQ(frames[65], sent);
    EXPECT_EQ(run.Unsigned("requested", 1, 0), 1u);
    EXPECT_EQ(run.Unsigned("requested", 1, 1), 0u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(static_cast<int>(run.Unsigned("got", 1, i)), answer[i]) << i;
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
