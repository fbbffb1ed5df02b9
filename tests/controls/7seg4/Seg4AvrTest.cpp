// The quad display's C code (its blocks with the placeholders filled) built with avr-gcc and
// run in simavr: after every SHOW_DIGIT the anode and segment ports hold the levels the
// simulation gives for the same call, and a multiplex loop showing "1234" lights each anode in
// turn with the segments the simulation shows for its digit.
#include <map>

#include "controls/7seg4/7seg4Texts.h"
#include "controls/harness/ChipRun.h"
#include "controls/harness/ControlCode.h"
#include "tests/controls/framework/segments/SegmentFixture.h"

namespace {

class Seg4AvrTest : public segtest::SegmentFixture {
protected:
    Seg4AvrTest() : SegmentFixture(L"QV5_AVR_7seg4.so", sevenseg4::kClsidled7seg4) {}

    // A display of instance 1 for the chip: the anodes on PORTC bits 3 to 0, the segments on
    // PORTB bits 0 to 7.
    plat::ComPtr<IUnknown> Wired() {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        SetInstance(c, 1);
        Connect(c, 0, 4, 2, 3, -1);
        Connect(c, 4, 8, 1, 0, 1);
        return o;
    }
};

TEST_F(Seg4AvrTest, ThePortsHoldTheSimulatedLevelsAfterEveryShowDigit) {
    plat::ComPtr<IUnknown> o = Wired();
    IQuorvaneComponentV5Ptr c(o.Get());
    const std::string program = controlcode::ComponentProgram(c, L"QUAD");
    c.StartSimulation();
    std::vector<avrrun::Row> rows;
    std::vector<int> expected;
    for (int digit = 0; digit <= 4; ++digit) {
        for (int value : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 200}) {
            const int point = (value + digit) % 2;
            ASSERT_EQ(MacroCall(c, 0, segtest::Arguments({digit, value, point})).hr, S_OK);
            const std::vector<bool> v = Levels(c);
            int bits = 0;
            for (int i = 0; i < 4; ++i) bits |= v[static_cast<size_t>(i)] ? 0x100 << (3 - i) : 0;
            for (int j = 0; j < 8; ++j) bits |= v[static_cast<size_t>(4 + j)] ? 1 << j : 0;
            expected.push_back(bits);
            rows.push_back(controlcode::CallThenRead("QVD_QUAD_SHOW_DIGIT(" + std::to_string(digit) + ", " +
                                                         std::to_string(value) + ", " + std::to_string(point) + ");",
                                                     "PORTB | ((PORTC & 0x0F) << 8)"));
        }
    }
    const avrrun::Outcome run = avrrun::RunRows(program, rows, "-Wno-unused-function");
    ASSERT_TRUE(run.ok) << run.log;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(run.values[i].Int(), expected[i]) << "call " << i;
    EXPECT_TRUE(boxes.empty());
}

// The loop shows 1 2 3 4 from the left (DIGIT 3 is the leftmost cell), each digit for a while;
// between two pin changes that lie far apart exactly one anode is high, with its digit's
// segments on PORTB.
TEST_F(Seg4AvrTest, AMultiplexLoopShowingOneTwoThreeFourLightsEachDigitInTurn) {
    plat::ComPtr<IUnknown> o = Wired();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.StartSimulation();
    // The simulation's levels of each digit: anodes on PORTC bits 3..0, segments on PORTB.
    std::map<int, int> shown;  // PORTC's anode bits -> PORTB
    for (int digit = 0; digit < 4; ++digit) {
        ASSERT_EQ(MacroCall(c, 0, segtest::Arguments({digit, 4 - digit, 0})).hr, S_OK);
        const std::vector<bool> v = Levels(c);
        int anodes = 0, segs = 0;
        for (int i = 0; i < 4; ++i) anodes |= v[static_cast<size_t>(i)] ? 1 << (3 - i) : 0;
        for (int j = 0; j < 8; ++j) segs |= v[static_cast<size_t>(4 + j)] ? 1 << j : 0;
        shown[anodes] = segs;
    }
    ASSERT_EQ(shown.size(), 4u);

    controlcode::ChipRun run;
    run.AddComponent(c, L"QUAD");
    run.Main(
        "\tfor (KT_UINT8 round = 0; round < 3; ++round) {\n"
        "\t\tfor (KT_UINT8 d = 0; d < 4; ++d) {\n"
        "\t\t\tQVD_QUAD_SHOW_DIGIT(d, 4 - d, 0);\n"
        "\t\t\t_delay_us(500);\n"
        "\t\t}\n"
        "\t}\n");
    ASSERT_TRUE(run.Run()) << run.Log();
    const std::uint64_t steady = run.Cycles(300);
    int portB = 0, portC = 0;
    std::uint64_t since = 0;
    bool started = false;
    std::map<int, int> seen;  // what each lit anode showed while steady
    std::vector<int> order;
    auto settle = [&](std::uint64_t now) {
        if (!started || now - since < steady) return;
        const int anodes = portC & 0x0F;
        EXPECT_EQ(__builtin_popcount(static_cast<unsigned>(anodes)), 1) << "at cycle " << since;
        seen[anodes] = portB;
        order.push_back(anodes);
    };
    for (const controlcode::PinChange& change : run.PinChanges()) {
        if (change.cycle != since) settle(change.cycle);
        since = change.cycle;
        started = true;
        int& port = change.port == 'B' ? portB : portC;
        port = (port & ~(1 << change.bit)) | (change.level << change.bit);
    }
    EXPECT_EQ(seen, shown);
    // Digit 0 (PORTC bit 3) first, then 1, 2 and 3, three times round.
    ASSERT_GE(order.size(), 8u);
    for (size_t k = 0; k + 1 < order.size(); ++k) EXPECT_EQ(order[k + 1], order[k] == 1 ? 8 : order[k] >> 1) << k;
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
