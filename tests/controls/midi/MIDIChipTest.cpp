// The MIDI control's C on a simulated ATmega328P at 8 and 16 MHz, its pins on the serial
// port's PD1 and PD0: a note's three bytes and a program change's two on the UART, one frame
// time of the MIDI rate (31250 bits per second, ten bits a byte) apart.
#include "controls/harness/ChipRun.h"
#include "controls/midi/MIDITexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;

class MIDIChipTest : public controltest::ControlFixture {
protected:
    MIDIChipTest() : ControlFixture(L"QV5_AVR_MIDI.so", midi::kClsidMIDI) {}
};

TEST_F(MIDIChipTest, ANoteIsThreeBytesAtTheMidiRate) {
    for (const std::uint32_t clock : {8000000u, 16000000u}) {
        SCOPED_TRACE(clock);
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), static_cast<LONG>(clock));
        SetInstance(c, 1);
        c.PutPort(0, 3);
        c.PutBit(0, 1);
        c.PutPort(1, 3);
        c.PutBit(1, 0);
        ChipRun::Options options;
        options.clock = clock;
        ChipRun run(options);
        run.Declare("volatile KT_UINT16 ubrr;");
        run.AddComponent(c, L"MIDI1");
        run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) +
                 "\tQVD_MIDI1_NoteOn(1, 60, 100);\n\tQVD_MIDI1_NoteOff(16, 60, 200);\n"
                 "\tQVD_MIDI1_ProgramChange(3, 5);\n\tubrr = UBRR0;\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        std::vector<int> bytes;
        for (const controlcode::UartByte& b : run.UartSent()) bytes.push_back(b.value);
        // Note on, channel 1; note off, channel 16, the velocity kept to 7 bits; program 5.
        EXPECT_EQ(bytes, (std::vector<int>{0x90, 60, 100, 0x8F, 60, 0x48, 0xC2, 5}));
        // The MIDI rate's divisor, and the bytes a frame apart (ten bits at 32 us; the
        // simulator counts a guard bit more).
        EXPECT_EQ(run.Unsigned("ubrr", 2), clock / 16 / 31250 - 1);
        const std::vector<controlcode::UartByte>& sent = run.UartSent();
        ASSERT_EQ(sent.size(), 8u);
        for (size_t i = 2; i < sent.size(); ++i) {
            const double gap = run.Microseconds(sent[i].cycle - sent[i - 1].cycle);
            EXPECT_GE(gap, 320.0) << i;
            EXPECT_LE(gap, 356.0) << i;
        }
        EXPECT_TRUE(boxes.empty());
    }
}

// The data bytes take their whole seven bits, notes and values up to 127 among them.
TEST_F(MIDIChipTest, DataBytesKeepAllSevenBits) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), 16000000);
    SetInstance(c, 1);
    c.PutPort(0, 3);
    c.PutBit(0, 1);
    c.PutPort(1, 3);
    c.PutBit(1, 0);
    ChipRun run;
    run.AddComponent(c, L"MIDI1");
    run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) +
             "\tQVD_MIDI1_NoteOn(10, 100, 127);\n\tQVD_MIDI1_ControlChange(2, 64, 65);\n"
             "\tQVD_MIDI1_ProgramChange(16, 127);\n");
    ASSERT_TRUE(run.Run()) << run.Log();
    std::vector<int> bytes;
    for (const controlcode::UartByte& b : run.UartSent()) bytes.push_back(b.value);
    EXPECT_EQ(bytes, (std::vector<int>{0x99, 100, 127, 0xB1, 64, 65, 0xCF, 127}));
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
