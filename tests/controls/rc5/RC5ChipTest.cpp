// The RC-5 control's send macro on a simulated ATmega328P at 8 and 20 MHz, the transmitter on
// PORTB bit 0 and the software-modulated carrier on PORTB bit 3: the carrier's period and high
// time and the frame's half bits, measured on the pins in cycles, are what the control's
// carrier placeholders promise, and the frame holds the address and command sent.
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

}  // namespace
