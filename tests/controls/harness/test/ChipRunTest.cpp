// The chip rig on small programs of its own: pin changes at their cycles at two clocks, a
// line pulled up and answered by the test as a one-wire device answers a reset, the UART
// both ways, an SPI device, a two-wire device that acknowledges and one that is absent, the
// EEPROM filled before and read after, and the runs that must fail.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "controls/harness/ChipRun.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;
using controlcode::TwiEvent;

ChipRun::Options At(std::uint32_t clock) {
    ChipRun::Options o;
    o.clock = clock;
    return o;
}

// Within 2 % of the microseconds, in cycles of the run's clock.
void ExpectNear(const ChipRun& run, std::uint64_t cycles, double microseconds, const std::string& what) {
    const double wanted = static_cast<double>(run.Cycles(microseconds));
    EXPECT_LE(std::fabs(static_cast<double>(cycles) - wanted), wanted * 0.02 + 8)
        << what << ": " << cycles << " cycles, wanted " << wanted;
}

TEST(ChipRun, PinChangesCarryTheirCycleAtEachClock) {
    for (std::uint32_t clock : {8000000u, 16000000u}) {
        SCOPED_TRACE(clock);
        ChipRun run(At(clock));
        run.Declare("volatile KT_UINT8 seen;");
        run.Main(
            "\tDDRB = 1;\n\tPORTB = 1;\n\t_delay_us(100);\n\tPORTB = 0;\n\t_delay_us(250);\n\tPORTB = 1;\n"
            "\tseen = PINB & 1;\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        const std::vector<PinChange> b0 = run.Changes('B', 0);
        ASSERT_EQ(b0.size(), 3u);
        EXPECT_EQ(b0[0].level, 1);
        EXPECT_TRUE(b0[0].driven);
        EXPECT_EQ(b0[1].level, 0);
        EXPECT_EQ(b0[2].level, 1);
        ExpectNear(run, b0[1].cycle - b0[0].cycle, 100, "high");
        ExpectNear(run, b0[2].cycle - b0[1].cycle, 250, "low");
        EXPECT_EQ(run.Unsigned("seen", 1), 1u);
        EXPECT_TRUE(run.Changes('B', 1).empty());
    }
}

// The chip's reset pulse on a pulled-up line and its look for a presence 70 us after letting
// go: the test pulls the line low 30 us after the release for 120 us, or stays away.
TEST(ChipRun, TheTestAnswersOnAPulledUpLine) {
    const char* master = R"(
	KT_UINT8 i;
	idle = (PIND >> 2) & 1;
	DDRD |= (1 << 2);
	_delay_us(480);
	DDRD &= ~(1 << 2);
	_delay_us(70);
	presence = !((PIND >> 2) & 1);
	for (i = 0; i < 50 && !((PIND >> 2) & 1); i++)
		_delay_us(5);
	after = (PIND >> 2) & 1;
)";
    for (std::uint32_t clock : {8000000u, 16000000u})
        for (bool answer : {true, false}) {
            SCOPED_TRACE(std::to_string(clock) + (answer ? " answered" : " silent"));
            ChipRun run(At(clock));
            run.Declare("volatile KT_UINT8 idle, presence, after;");
            run.Main(master);
            run.PullUp('D', 2);
            std::uint64_t released = 0;
            run.OnPinChange([&](ChipRun& r, const PinChange& c) {
                if (c.port != 'D' || c.bit != 2 || c.level != 1 || c.driven || released || !answer) return;
                released = c.cycle;
                r.Drive('D', 2, 0, c.cycle + r.Cycles(30));
                r.Release('D', 2, c.cycle + r.Cycles(150));
            });
            ASSERT_TRUE(run.Run()) << run.Log();
            EXPECT_EQ(run.Unsigned("idle", 1), 1u) << "the pull-up holds the line high";
            EXPECT_EQ(run.Unsigned("presence", 1), answer ? 1u : 0u);
            EXPECT_EQ(run.Unsigned("after", 1), 1u);
            const std::vector<PinChange> line = run.Changes('D', 2);
            ASSERT_EQ(line.size(), answer ? 4u : 2u);
            EXPECT_EQ(line[0].level, 0);
            EXPECT_TRUE(line[0].driven);
            ExpectNear(run, line[1].cycle - line[0].cycle, 480, "reset pulse");
            if (answer) {
                EXPECT_FALSE(line[2].driven);
                // At the cycles asked, to the end of the instruction running then.
                EXPECT_NEAR(static_cast<double>(line[2].cycle - line[1].cycle), run.Cycles(30), 4);
                EXPECT_NEAR(static_cast<double>(line[3].cycle - line[2].cycle), run.Cycles(120), 4);
            }
        }
}

// The chip's UART at 9600 baud from its clock: three bytes in, each sent back one higher.
TEST(ChipRun, TheUartCarriesBytesBothWays) {
    for (std::uint32_t clock : {8000000u, 16000000u}) {
        SCOPED_TRACE(clock);
        ChipRun run(At(clock));
        run.Declare("volatile KT_CHAR got[4];");
        run.Main(R"(
	KT_UINT8 i;
	UBRR0 = F_CPU / 16 / 9600 - 1;
	UCSR0B = (1 << RXEN0) | (1 << TXEN0);
	for (i = 0; i < 3; i++)
	{
		while (!(UCSR0A & (1 << RXC0)))
			;
		got[i] = UDR0;
		while (!(UCSR0A & (1 << UDRE0)))
			;
		UDR0 = got[i] + 1;
	}
)");
        run.UartSend("abc", run.Cycles(200));
        ASSERT_TRUE(run.Run()) << run.Log();
        EXPECT_EQ(run.Text("got"), "abc");
        EXPECT_EQ(run.UartText(), "bcd");
        ASSERT_EQ(run.UartSent().size(), 3u);
        // Each byte goes back as it comes, a byte time or a little more apart (the simulator
        // gives a frame 11 bit times).
        const double gap = static_cast<double>(run.UartSent()[1].cycle - run.UartSent()[0].cycle);
        EXPECT_GE(gap, static_cast<double>(run.Cycles(1e7 / 9600)) * 0.98);
        EXPECT_LE(gap, static_cast<double>(run.Cycles(1.2e7 / 9600)));
    }
}

TEST(ChipRun, AnSpiDeviceAnswersEachByte) {
    ChipRun run;
    run.Declare("volatile KT_UINT8 answers[3];");
    run.Main(R"(
	KT_UINT8 i;
	DDRB |= (1 << 2) | (1 << 3) | (1 << 5);
	SPCR = (1 << SPE) | (1 << MSTR);
	for (i = 0; i < 3; i++)
	{
		SPDR = 0x9F + i;
		while (!(SPSR & (1 << SPIF)))
			;
		answers[i] = SPDR;
	}
)");
    std::uint8_t next = 0x10;
    run.SpiDevice([&](std::uint8_t sent) { return static_cast<std::uint8_t>(sent == 0x9F ? 0xEF : next++); });
    ASSERT_TRUE(run.Run()) << run.Log();
    ASSERT_EQ(run.Spi().size(), 3u);
    EXPECT_EQ(run.Spi()[0].sent, 0x9F);
    EXPECT_EQ(run.Spi()[2].sent, 0xA1);
    EXPECT_EQ(run.Bytes("answers"), (std::vector<std::uint8_t>{0xEF, 0x10, 0x11}));
}

// A register write then a read after a repeated start at 0x50; nobody at 0x51.
TEST(ChipRun, ATwoWireDeviceAcknowledgesAndAnswersAndAnAbsentOneDoesNot) {
    ChipRun run;
    run.Declare(R"(volatile KT_UINT8 status[8];
volatile KT_UINT8 readBack;
static KT_UINT8 Step(KT_UINT8 control)
{
	TWCR = control | (1 << TWINT) | (1 << TWEN);
	if (!(control & (1 << TWSTO)))
		while (!(TWCR & (1 << TWINT)))
			;
	return TWSR & 0xF8;
})");
    run.Main(R"(
	TWBR = 72;
	status[0] = Step(1 << TWSTA);
	TWDR = 0x50 << 1;
	status[1] = Step(0);
	TWDR = 0x07;
	status[2] = Step(0);
	TWDR = 0xAB;
	status[3] = Step(0);
	status[4] = Step(1 << TWSTA);
	TWDR = (0x50 << 1) | 1;
	status[5] = Step(0);
	Step(0);
	readBack = TWDR;
	Step(1 << TWSTO);
	_delay_us(50);
	Step(1 << TWSTA);
	TWDR = 0x51 << 1;
	status[6] = Step(0);
	Step(1 << TWSTO);
)");
    std::vector<std::uint8_t> written;
    controlcode::TwiDevice device;
    device.address = 0x50;
    device.write = [&](std::uint8_t b) {
        written.push_back(b);
        return true;
    };
    device.read = [] { return std::uint8_t{0x5A}; };
    run.AddTwiDevice(device);
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(written, (std::vector<std::uint8_t>{0x07, 0xAB}));
    EXPECT_EQ(run.Unsigned("readBack", 1), 0x5Au);
    // What the device saw: the address to write, two bytes, the address to read, one byte
    // read (the last, not acknowledged by the chip), the stop; then nobody at 0x51.
    const std::vector<TwiEvent> seen = run.Twi();
    const std::vector<std::tuple<TwiEvent::Kind, int, bool>> wanted = {
        {TwiEvent::Start, 0xA0, true},  {TwiEvent::Write, 0x07, true}, {TwiEvent::Write, 0xAB, true},
        {TwiEvent::Start, 0xA1, true},  {TwiEvent::Read, 0x5A, false}, {TwiEvent::Stop, 0, false},
        {TwiEvent::Start, 0xA2, false}, {TwiEvent::Stop, 0, false}};
    ASSERT_EQ(seen.size(), wanted.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].kind, std::get<0>(wanted[i])) << i;
        EXPECT_EQ(seen[i].value, std::get<1>(wanted[i])) << i;
        EXPECT_EQ(seen[i].acked, std::get<2>(wanted[i])) << i;
        if (i) {
            EXPECT_GT(seen[i].cycle, seen[i - 1].cycle) << i;
        }
    }
    // The chip's status: a start, then acknowledged steps; the simulator reports an address
    // step with the codes of a data step (0x28 acknowledged, 0x30 not).
    const std::vector<std::uint8_t> status = run.Bytes("status");
    EXPECT_EQ(status[0], 0x08);
    EXPECT_EQ(status[1], 0x28);
    EXPECT_EQ(status[2], 0x28);
    EXPECT_EQ(status[3], 0x28);
    EXPECT_EQ(status[4], 0x10);
    EXPECT_EQ(status[6], 0x30) << "no device at 0x51: not acknowledged";
}

TEST(ChipRun, TheEepromIsFilledBeforeAndReadAfter) {
    ChipRun run;
    run.Declare("#include <avr/eeprom.h>\nvolatile KT_UINT8 first, second;");
    run.Main(
        "\tfirst = eeprom_read_byte((uint8_t*)3);\n\tsecond = eeprom_read_byte((uint8_t*)4);\n"
        "\teeprom_write_byte((uint8_t*)10, first + second);\n\teeprom_busy_wait();\n");
    run.SetEeprom({0x21, 0x12}, 3);
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.Unsigned("first", 1), 0x21u);
    EXPECT_EQ(run.Unsigned("second", 1), 0x12u);
    ASSERT_EQ(run.Eeprom().size(), 1024u);
    EXPECT_EQ(run.Eeprom()[10], 0x33);
    EXPECT_EQ(run.Eeprom()[0], 0xFF);
}

TEST(ChipRun, ABuildErrorOrAMainThatDoesNotEndFails) {
    ChipRun broken;
    broken.AddCode("#error \"Error: pin not connected\"");
    EXPECT_FALSE(broken.Run());
    EXPECT_NE(broken.Log().find("Error: pin not connected"), std::string::npos) << broken.Log();

    ChipRun::Options o;
    o.maxCycles = 100000;
    ChipRun endless(o);
    endless.Main("\tfor (;;)\n\t\tPORTB ^= 1;\n");
    EXPECT_FALSE(endless.Run());
    EXPECT_NE(endless.Log().find("did not end"), std::string::npos) << endless.Log();
    EXPECT_GE(endless.Now(), 100000u);
}

}  // namespace
