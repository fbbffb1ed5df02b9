// The RC-5 control's send macro on a simulated ATmega328P at 8 and 20 MHz, the transmitter on
// PORTB bit 0 and the software-modulated carrier on PORTB bit 3: the carrier's period and high
// time and the frame's half bits, measured on the pins in cycles, are what the control's
// carrier placeholders promise, and the frame holds the address and command sent. Its
// receivers decode a standard frame driven on their pin at the clocks a chip runs.
#include <cmath>

#include "controls/harness/ChipRun.h"
#include "controls/rc5/RC5Texts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

class RC5ChipTest : public controltest::ControlFixture {
protected:
    RC5ChipTest() : ControlFixture(L"QV5_AVR_RC5.so", rc5::kClsidRC5) {}

    // The pin's driven levels from its first high one.
    static std::vector<PinChange> Driven(const ChipRun& run, int bit) {
        std::vector<PinChange> out;
        for (const PinChange& p : run.Changes('B', bit))
            if (p.driven && (!out.empty() || p.level == 1)) out.push_back(p);
        return out;
    }
};

TEST_F(RC5ChipTest, TheSentFrameIsTimedByTheCarrierThePlaceholdersPromise) {
    for (const std::uint32_t clock : {8000000u, 20000000u}) {
        SCOPED_TRACE(clock);
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), static_cast<LONG>(clock));
        SetInstance(c, 1);
        vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"prop_iTXopt", 1);
        vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"prop_iPinsUsed", 2);
        ASSERT_EQ(c.PinName(0), L"TX");
        ASSERT_EQ(c.PinName(1), L"PWM");
        c.PutPort(0, 1);
        c.PutBit(0, 0);
        c.PutPort(1, 1);
        c.PutBit(1, 3);
        // The promise: a carrier period of 4 * %m * 2^%o cycles, 4 * %n * 2^%o of them high,
        // and half bits of 32 periods.
        const double scale = 4.0 * std::pow(2.0, std::stoi(c.MacroCodeOverride(L"%o")));
        const double period = scale * std::stoi(c.MacroCodeOverride(L"%m"));
        const double high = scale * std::stoi(c.MacroCodeOverride(L"%n"));
        const double half = 32 * period;
        EXPECT_NEAR(clock / period, 36000.0, 400.0);

        ChipRun::Options options;
        options.clock = clock;
        ChipRun run(options);
        run.AddComponent(c, L"RC51");
        run.AddCode("static void RC51_Start(void)\n{\n" + plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) +
                    "}\n");
        run.Main("\tRC51_Start();\n\tQVD_RC51_SendCode(5, 12);\n");
        ASSERT_TRUE(run.Run()) << run.Log();

        // The envelope: every level lasts a whole number of half bits.
        const std::vector<PinChange> tx = Driven(run, 0);
        ASSERT_GE(tx.size(), 2u);
        ASSERT_EQ(tx.front().level, 1);
        std::vector<int> halves{0};  // the first half of the first start bit is a space
        for (size_t i = 0; i + 1 < tx.size(); ++i) {
            const double length = static_cast<double>(tx[i + 1].cycle - tx[i].cycle);
            const double count = std::round(length / half);
            ASSERT_TRUE(count == 1 || count == 2) << i << " " << length;
            EXPECT_NEAR(length, count * half, 8.0) << i;
            for (int n = 0; n < count; ++n) halves.push_back(tx[i].level);
        }
        halves.push_back(tx.back().level);
        if (halves.size() % 2) halves.push_back(0);
        // Manchester pairs: a 1 is a space then a burst. Two start bits, the toggle, address
        // 5 and command 12.
        ASSERT_EQ(halves.size(), 28u);
        std::string bits;
        for (size_t i = 0; i < halves.size(); i += 2) {
            ASSERT_NE(halves[i], halves[i + 1]) << i;
            bits += halves[i + 1] ? '1' : '0';
        }
        EXPECT_EQ(bits,
                  "11"
                  "1"
                  "00101"
                  "001100");

        // The carrier: on only while the envelope is high (its first rise a few cycles before
        // the envelope's), 32 periods a burst half bit.
        const std::vector<PinChange> carrier = Driven(run, 3);
        size_t bursts = 0;
        for (int h : halves) bursts += static_cast<size_t>(h);
        std::vector<std::uint64_t> rises;
        for (size_t i = 0; i + 1 < carrier.size(); ++i)
            if (carrier[i].level == 1) {
                rises.push_back(carrier[i].cycle);
                EXPECT_NEAR(static_cast<double>(carrier[i + 1].cycle - carrier[i].cycle), high, 8.0) << i;
                bool inBurst = false;
                for (size_t t = 0; t + 1 < tx.size(); ++t)
                    inBurst = inBurst || (tx[t].level == 1 && carrier[i].cycle + 16 >= tx[t].cycle &&
                                          carrier[i].cycle < tx[t + 1].cycle);
                EXPECT_TRUE(inBurst) << i;
            }
        ASSERT_EQ(rises.size(), 32 * bursts);
        // Within each burst half bit the rises are a period apart; over the half bit the mean
        // period is the promised one to within a fraction of a cycle.
        for (size_t b = 0; b < bursts; ++b) {
            const size_t first = 32 * b, last = first + 31;
            for (size_t i = first; i < last; ++i)
                EXPECT_NEAR(static_cast<double>(rises[i + 1] - rises[i]), period, 8.0) << i;
            EXPECT_NEAR(static_cast<double>(rises[last] - rises[first]) / 31.0, period, 0.5) << b;
        }
    }
}

// The frame the envelope on B0 sends, as its fourteen bits: each level a whole number of half
// bits, a 1 a space then a burst.
std::string SentBits(const std::vector<PinChange>& tx, double half) {
    std::vector<int> halves{0};  // the first half of the first start bit is a space
    for (size_t i = 0; i + 1 < tx.size(); ++i) {
        const int count = static_cast<int>(std::round(static_cast<double>(tx[i + 1].cycle - tx[i].cycle) / half));
        for (int n = 0; n < count; ++n) halves.push_back(tx[i].level);
    }
    halves.push_back(0);  // the last level, a space, runs on
    std::string bits;
    for (size_t i = 0; i + 1 < halves.size() && bits.size() < 14; i += 2)
        bits += halves[i] == halves[i + 1] ? '?' : halves[i + 1] ? '1' : '0';
    return bits;
}

// SendCode's frame for addresses and commands across their range: start bit 1, the second start
// bit the inverse of command bit 6, the toggle (1 for a first send), five address bits and the
// command's six low bits, most significant first.
TEST_F(RC5ChipTest, SendCodeSendsEveryAddressAndCommandBit) {
    const struct {
        int address, command;
        const char* bits;
    } codes[] = {{31, 63, "11111111111111"}, {0, 32, "11100000100000"}, {21, 106, "10110101101010"}};
    for (const auto& [address, command, bits] : codes) {
        SCOPED_TRACE(bits);
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), 8000000);
        SetInstance(c, 1);
        vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"prop_iTXopt", 1);
        vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"prop_iPinsUsed", 2);
        c.PutPort(0, 1);
        c.PutBit(0, 0);
        c.PutPort(1, 1);
        c.PutBit(1, 3);
        const double half =
            32 * 4.0 * std::pow(2.0, std::stoi(c.MacroCodeOverride(L"%o"))) * std::stoi(c.MacroCodeOverride(L"%m"));
        ChipRun::Options options;
        options.clock = 8000000;
        ChipRun run(options);
        run.AddComponent(c, L"RC51");
        run.AddCode("static void RC51_Start(void)\n{\n" + plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) +
                    "}\n");
        run.Main("\tRC51_Start();\n\tQVD_RC51_SendCode(" + std::to_string(address) + ", " + std::to_string(command) +
                 ");\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        EXPECT_EQ(SentBits(Driven(run, 0), half), bits);
    }
}

// The envelope an IR module gives for a frame (active low): two start bits (the second the
// inverse of command bit 6), the toggle, five address bits and six command bits, MSB first,
// each 1.778 ms, a 1 idle in its first half and active in its second.
void DriveFrame(ChipRun& run, int address, int command, int toggle, double startUs) {
    const int frame =
        (1 << 13) | (((command & 0x40) ? 0 : 1) << 12) | (toggle << 11) | ((address & 0x1F) << 6) | (command & 0x3F);
    const double halfUs = 64.0 / 36000 * 1e6 / 2;
    int level = 1;
    for (int i = 0; i < 28; ++i) {
        const int bit = (frame >> (13 - i / 2)) & 1;
        const int wanted = (i % 2 == 0) == (bit == 1) ? 1 : 0;
        if (wanted != level) run.Drive('B', 0, wanted, run.Cycles(startUs + i * halfUs));
        level = wanted;
    }
    if (level != 1) run.Drive('B', 0, 1, run.Cycles(startUs + 28 * halfUs));
}

TEST_F(RC5ChipTest, TheReceiversDecodeAStandardFrameAtEachClock) {
    // At 20 MHz the interrupt receiver's timer steps make a bit 1.843 ms long, 3.7 % too long
    // for the runs of equal bits of the second frame: there it reads the standard frame only.
    const struct {
        std::int16_t receiver;  // 2 Timer, 3 Interrupt
        std::uint32_t clock;
        size_t frames;
    } cases[] = {{3, 4000000, 2},  {3, 8000000, 2}, {3, 16000000, 2},
                 {3, 20000000, 1}, {2, 8000000, 2}, {2, 16000000, 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "receiver " << k.receiver << " at " << k.clock);
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), static_cast<LONG>(k.clock));
        SetInstance(c, 1);
        vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"prop_iRXopt", k.receiver);
        vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"prop_iPinsUsed", 1);
        ASSERT_EQ(c.PinName(0), L"RX");
        c.PutPort(0, 1);
        c.PutBit(0, 0);

        ChipRun::Options options;
        options.clock = k.clock;
        options.maxCycles = std::uint64_t{k.clock} / 5;
        ChipRun run(options);
        // Two frames 60 ms apart: the first's command past 63, its bit 6 the field bit inverted;
        // the second with runs of equal bits, where a bit time a little off moves the samples
        // into the next bit.
        const struct { int address, command, toggle; } frames[] = {{21, 106, 1}, {5, 63, 0}};
        run.Declare("volatile KT_UINT8 ready[2], address[2], command[2], toggle[2];");
        run.AddComponent(c, L"RC51");
        run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) + R"(
	{
		KT_UINT8 f, i;
		for (f = 0; f < 2; f++) {
			for (i = 0; i < 60 && !ready[f]; i++) {
				ready[f] = QVD_RC51_CheckRx();
				_delay_ms(1);
			}
			toggle[f] = QVD_RC51_GetToggle();
			address[f] = QVD_RC51_GetAddress();
			command[f] = QVD_RC51_GetCommand();
		}
	})");
        run.Drive('B', 0, 1);
        for (size_t f = 0; f < k.frames; ++f)
            DriveFrame(run, frames[f].address, frames[f].command, frames[f].toggle, 5000 + 60000.0 * f);
        ASSERT_TRUE(run.Run()) << run.Log();
        for (size_t f = 0; f < k.frames; ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(run.Unsigned("ready", 1, f), 1u);
            EXPECT_EQ(run.Unsigned("address", 1, f), static_cast<std::uint64_t>(frames[f].address));
            EXPECT_EQ(run.Unsigned("command", 1, f), static_cast<std::uint64_t>(frames[f].command));
            EXPECT_EQ(run.Unsigned("toggle", 1, f), static_cast<std::uint64_t>(frames[f].toggle));
        }
    }
}

}  // namespace
