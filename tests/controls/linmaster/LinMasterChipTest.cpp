// The LIN master's C on a simulated ATmega328P at 8 MHz, its TX pin on PORTB bit 0: the break
// and the bit time measured on the pin in cycles at each of the page's fixed rates, and the
// header's bytes read back from the pin.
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

}  // namespace
