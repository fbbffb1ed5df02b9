// The LIN slave's C on a simulated ATmega328P at 8 MHz, TX on PORTB bit 0 and RX on bit 1,
// the test as the bus's master at 19200 bits per second: a header for a message the slave
// reads, with its data and checksum, and then, once the program says it has served that one,
// a header for a message it sends, whose answer read from the TX pin carries the data and
// the checksum over the protected identifier.
#include "controls/harness/ChipRun.h"
#include "controls/linslave/LinSlaveTexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

constexpr double kBitUs = 1e6 / 19200;

class LinSlaveChipTest : public controltest::ControlFixture {
protected:
    LinSlaveChipTest() : ControlFixture(L"QV5_AVR_LinSlave.so", linslave::kClsidLinSlave) {}
};

// The master's side on the RX pin from a time in microseconds on: a byte, or a break of 13
// bits and its delimiter; the time after it.
double SendByte(ChipRun& run, double at, int value) {
    run.Drive('B', 1, 0, run.Cycles(at));
    for (int i = 0; i < 8; ++i) run.Drive('B', 1, (value >> i) & 1, run.Cycles(at + kBitUs * (1 + i)));
    run.Drive('B', 1, 1, run.Cycles(at + kBitUs * 9));
    return at + kBitUs * 10;
}
double SendHeader(ChipRun& run, double at, int pid) {
    run.Drive('B', 1, 0, run.Cycles(at));
    run.Drive('B', 1, 1, run.Cycles(at + kBitUs * 13));
    return SendByte(run, SendByte(run, at + kBitUs * 14, 0x55), pid);
}
int Checksum(int pid, std::initializer_list<int> data) {
    int sum = pid;
    for (int d : data) {
        sum += d;
        if (sum > 255) sum -= 255;
    }
    return ~sum & 0xFF;
}

// The bytes sent on the TX pin, each read in the middle of its bits from its start's fall.
std::vector<int> Received(const ChipRun& run) {
    const std::vector<PinChange> line = run.Changes('B', 0);
    const auto level = [&](std::uint64_t cycle) {
        int l = 1;
        for (const PinChange& p : line) {
            if (p.cycle > cycle) break;
            l = p.level;
        }
        return l;
    };
    std::vector<int> bytes;
    std::uint64_t after = 0;
    for (const PinChange& p : line) {
        if (p.level != 0 || p.cycle < after) continue;
        int value = 0;
        for (int i = 0; i < 8; ++i) value |= level(p.cycle + run.Cycles(kBitUs * (1.5 + i))) << i;
        bytes.push_back(value);
        after = p.cycle + run.Cycles(kBitUs * 9.5);
    }
    return bytes;
}

TEST_F(LinSlaveChipTest, TheSlaveReadsOneMessageAndAnswersAnother) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), 8000000);
    SetInstance(c, 1);
    for (LONG i = 0; i < 5; ++i) {
        c.PutPort(i, 1);
        c.PutBit(i, i);
    }
    // Message 1: identifier 5, read, 2 bytes; message 2: identifier 0x21, sent, 3 bytes.
    vb::PutStringProperty(Dispatch(o.Get()).Get(), L"LinMessage",
                          L"2,5,1,2,33,0,3,3,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1,2,");
    ChipRun::Options options;
    options.clock = 8000000;
    ChipRun run(options);
    run.Declare("volatile KT_UINT8 first, second, a, b, error;");
    run.AddComponent(c, L"LS1");
    run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) +
             "\tQVD_LS1_SetByte(2, 0, 0x12);\n\tQVD_LS1_SetByte(2, 1, 0x34);\n\tQVD_LS1_SetByte(2, 2, 0xF0);\n"
             "\tfirst = QVD_LS1_ServiceHeader();\n\ta = QVD_LS1_GetByte(1, 0);\n\tb = QVD_LS1_GetByte(1, 1);\n"
             "\tDDRB |= 1 << 5;\n\tPORTB |= 1 << 5;\n"
             "\tsecond = QVD_LS1_ServiceHeader();\n\terror = QVD_LS1_GetError();\n");
    const int readPid = 0x85, sentPid = 0x61;  // identifiers 5 and 33 with their parity
    run.Drive('B', 1, 1);
    double t = SendHeader(run, 500, readPid);
    t = SendByte(run, t, 0xA5);
    t = SendByte(run, t, 0x3C);
    SendByte(run, t, Checksum(readPid, {0xA5, 0x3C}));
    // The second header once the program has served the first (PB5 high): the rig holds only
    // so many pending drives.
    run.OnPinChange([&](ChipRun& r, const PinChange& p) {
        if (p.port == 'B' && p.bit == 5 && p.level == 1) SendHeader(r, r.Microseconds(p.cycle) + 500, sentPid);
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.Unsigned("first", 1), 1u);
    EXPECT_EQ(run.Unsigned("a", 1), 0xA5u);
    EXPECT_EQ(run.Unsigned("b", 1), 0x3Cu);
    EXPECT_EQ(run.Unsigned("second", 1), 2u);
    EXPECT_EQ(run.Unsigned("error", 1), 0u);
    EXPECT_EQ(Received(run), (std::vector<int>{0x12, 0x34, 0xF0, Checksum(sentPid, {0x12, 0x34, 0xF0})}));
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
