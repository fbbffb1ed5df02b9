// The one-wire control's C on a simulated ATmega328P at 8 and 16 MHz, its bus pin on PORTB
// bit 2 with the bus's pull-up and the test as the device: the reset pulse and the look for
// a presence timed in cycles, and the bytes written and read in their time slots.
#include <cmath>

#include "controls/harness/ChipRun.h"
#include "controls/onewire/One_WireTexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

class OneWireChipTest : public controltest::ControlFixture {
protected:
    OneWireChipTest() : ControlFixture(L"QV5_AVR_One_Wire.so", onewire::kClsidOne_Wire) {}

    // A one-wire control on PORTB bit 2 for a target at the clock.
    plat::ComPtr<IUnknown> BusOn(std::uint32_t clock, bool crc = false) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), static_cast<LONG>(clock));
        SetInstance(c, 1);
        c.PutPort(0, 1);
        c.PutBit(0, 2);
        vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"UseCRC", crc);
        return o;
    }
    static ChipRun::Options At(std::uint32_t clock) {
        ChipRun::Options o;
        o.clock = clock;
        return o;
    }
    // The lengths in microseconds of the low pulses the chip drives on the bus.
    static std::vector<double> LowPulses(const ChipRun& run) {
        std::vector<double> pulses;
        const std::vector<PinChange> line = run.Changes('B', 2);
        for (size_t i = 0; i + 1 < line.size(); ++i)
            if (line[i].level == 0 && line[i].driven)
                pulses.push_back(run.Microseconds(line[i + 1].cycle - line[i].cycle));
        return pulses;
    }
};

// Reset: 480 us low, then the line let go; the device answers 30 us later for 120 us, and the
// chip, looking 70 us after letting go, sees it; without a device it sees none.
TEST_F(OneWireChipTest, ResetAndPresenceAreTimedInCyclesAtEachClock) {
    for (std::uint32_t clock : {8000000u, 16000000u})
        for (bool device : {true, false}) {
            SCOPED_TRACE(std::to_string(clock) + (device ? " answered" : " silent"));
            plat::ComPtr<IUnknown> o = BusOn(clock);
            IQuorvaneComponentV5Ptr c(o.Get());
            ChipRun run(At(clock));
            run.Declare("volatile KT_UINT8 present = 7;");
            run.AddComponent(c, L"OW1");
            run.Main("\tpresent = QVD_OW1_OW_Reset();\n");
            run.PullUp('B', 2);
            std::uint64_t released = 0;
            run.OnPinChange([&](ChipRun& r, const PinChange& p) {
                if (p.port != 'B' || p.bit != 2 || p.level != 1 || p.driven || released || !device) return;
                released = p.cycle;
                r.Drive('B', 2, 0, p.cycle + r.Cycles(30));
                r.Release('B', 2, p.cycle + r.Cycles(150));
            });
            ASSERT_TRUE(run.Run()) << run.Log();
            EXPECT_EQ(run.Unsigned("present", 1), device ? 1u : 0u);
            const std::vector<PinChange> line = run.Changes('B', 2);
            ASSERT_EQ(line.size(), device ? 4u : 2u);
            EXPECT_EQ(line[0].level, 0);
            EXPECT_TRUE(line[0].driven);
            const double pulse = run.Microseconds(line[1].cycle - line[0].cycle);
            EXPECT_GE(pulse, 480.0);
            EXPECT_LE(pulse, 490.0);
            EXPECT_FALSE(line[1].driven);
            // The whole reset takes its 480 us more after the release before it returns.
            EXPECT_GE(run.Microseconds(run.Now() - line[1].cycle), 480.0);
            EXPECT_TRUE(boxes.empty());
        }
}

// A byte written least significant bit first: a 1 is a low pulse of 6 us, a 0 of 60 us; a byte
// read from the device, which holds the line low through the look of each 0 bit; the CRC of
// the bytes read.
TEST_F(OneWireChipTest, BytesInTheirTimeSlots) {
    for (std::uint32_t clock : {8000000u, 16000000u}) {
        SCOPED_TRACE(clock);
        plat::ComPtr<IUnknown> o = BusOn(clock, true);
        IQuorvaneComponentV5Ptr c(o.Get());
        ChipRun run(At(clock));
        run.Declare("volatile KT_UINT8 got, crc;");
        run.AddComponent(c, L"OW1");
        run.Main(
            "\tQVD_OW1_OW_WriteByte(0xA5);\n\tQVD_OW1_OW_ClearCRC();\n\tgot = QVD_OW1_OW_ReadByte();\n"
            "\tcrc = QVD_OW1_OW_GetCRC();\n");
        run.PullUp('B', 2);
        const std::uint8_t sent = 0x3C;
        int slot = 0;
        run.OnPinChange([&](ChipRun& r, const PinChange& p) {
            if (p.port != 'B' || p.bit != 2 || p.level != 0 || !p.driven) return;
            const int n = slot++;
            if (n < 8 || ((sent >> (n - 8)) & 1)) return;
            r.Drive('B', 2, 0, p.cycle);
            r.Release('B', 2, p.cycle + r.Cycles(30));
        });
        ASSERT_TRUE(run.Run()) << run.Log();
        const std::vector<double> pulses = LowPulses(run);
        ASSERT_GE(pulses.size(), 8u);
        for (int bit = 0; bit < 8; ++bit) {
            const bool one = (0xA5 >> bit) & 1;
            EXPECT_NEAR(pulses[static_cast<size_t>(bit)], one ? 6.0 : 60.0, one ? 2.0 : 3.0) << "bit " << bit;
        }
        EXPECT_EQ(run.Unsigned("got", 1), sent);
        // The bus's CRC-8 (x^8 + x^5 + x^4 + 1, least significant bit first) of the byte.
        std::uint8_t crc = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ (sent >> bit)) & 1) != 0;
            crc = static_cast<std::uint8_t>(crc >> 1);
            if (mix) crc ^= 0x8C;
        }
        EXPECT_EQ(run.Unsigned("crc", 1), crc);
    }
}

// The bus's CRC-8 (x^8 + x^5 + x^4 + 1, least significant bit first) of the bytes.
std::uint8_t BusCrc(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t crc = 0;
    for (std::uint8_t b : bytes)
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ (b >> bit)) & 1) != 0;
            crc = static_cast<std::uint8_t>(crc >> 1);
            if (mix) crc ^= 0x8C;
        }
    return crc;
}

// Bytes that read differently in the other bit order, least significant bit first both ways:
// three written, then a ROM code with its CRC and the same three read; the CRC over the whole
// ROM code is 0.
TEST_F(OneWireChipTest, BytesGoLeastSignificantBitFirstBothWays) {
    const std::vector<std::uint8_t> bytes = {0x12, 0x01, 0x80};
    std::vector<std::uint8_t> rom = {0x28, 0xFF, 0x4C, 0x1D, 0x61, 0x16, 0x04};
    rom.push_back(BusCrc(rom));
    std::vector<std::uint8_t> answered = rom;
    answered.insert(answered.end(), bytes.begin(), bytes.end());

    plat::ComPtr<IUnknown> o = BusOn(16000000, true);
    IQuorvaneComponentV5Ptr c(o.Get());
    ChipRun run(At(16000000));
    run.Declare("volatile KT_UINT8 got[11], crc = 7;");
    run.AddComponent(c, L"OW1");
    run.Main(
        "\tQVD_OW1_OW_WriteByte(0x12);\n\tQVD_OW1_OW_WriteByte(0x01);\n\tQVD_OW1_OW_WriteByte(0x80);\n"
        "\tQVD_OW1_OW_ClearCRC();\n"
        "\t{ KT_UINT8 i; for (i = 0; i < 8; i++) got[i] = QVD_OW1_OW_ReadByte(); }\n"
        "\tcrc = QVD_OW1_OW_GetCRC();\n"
        "\t{ KT_UINT8 i; for (i = 8; i < 11; i++) got[i] = QVD_OW1_OW_ReadByte(); }\n");
    run.PullUp('B', 2);
    int slot = 0;
    run.OnPinChange([&](ChipRun& r, const PinChange& p) {
        if (p.port != 'B' || p.bit != 2 || p.level != 0 || !p.driven) return;
        const int n = slot++ - 24;
        if (n < 0 || n >= 8 * static_cast<int>(answered.size())) return;
        if ((answered[static_cast<size_t>(n / 8)] >> (n % 8)) & 1) return;
        r.Drive('B', 2, 0, p.cycle);
        r.Release('B', 2, p.cycle + r.Cycles(30));
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    const std::vector<double> pulses = LowPulses(run);
    ASSERT_GE(pulses.size(), 24u);
    for (int bit = 0; bit < 24; ++bit) {
        const bool one = (bytes[static_cast<size_t>(bit / 8)] >> (bit % 8)) & 1;
        EXPECT_NEAR(pulses[static_cast<size_t>(bit)], one ? 6.0 : 60.0, one ? 2.0 : 3.0) << "bit " << bit;
    }
    for (size_t i = 0; i < answered.size(); ++i) EXPECT_EQ(run.Unsigned("got", 1, i), answered[i]) << i;
    EXPECT_EQ(run.Unsigned("crc", 1), 0u);
}

}  // namespace
