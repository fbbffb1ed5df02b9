// The control's C code as the host writes it into a program (defines, then each macro as a
// function with its placeholders filled), built with avr-gcc for the ATmega328P and run in
// simavr, whose converter is fed the input each knob position stands for: every reading
// printed by the chip equals the simulation's at the same knob position.
#include <cstring>
#include <sstream>

#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "platform/text/Text.h"
#include "tests/controls/adc/AdcFixture.h"

extern "C" {
#include "avr_adc.h"
#include "avr_uart.h"
#include "sim_avr.h"
#include "sim_elf.h"
#include "sim_irq.h"
}

namespace adctest {
namespace {

// What the host writes for the component: the defines and one function per macro.
std::string ComponentProgram(IQuorvaneComponentV5Ptr& c, int samples) {
    std::ostringstream p;
    p << "#define F_CPU 16000000UL\n#include \"" << plat::ToUtf8(plat::ProgramPath(L"QVD/internals.c")) << "\"\n";
    p << plat::ToUtf8(c.MacroCodeOverride(c.DefinesCode())) << "\n";
    const char* prototypes[] = {
        "static void QVD_ADC1_SampleADC(void)",
        "static KT_UINT8 QVD_ADC1_ReadAsByte(void)",
        "static KT_SINT16 QVD_ADC1_ReadAsInt(void)",
        "static KT_FLOAT QVD_ADC1_ReadAsVoltage(void)",
        "static void QVD_ADC1_ReadAsString(char* QVR_RETVAL, char QVR_RETVAL_SIZE)",
    };
    for (int i = 0; i < 5; ++i)
        p << prototypes[i] << "\n{\n" << plat::ToUtf8(c.MacroCodeOverride(c.MacroCode(i))) << "}\n\n";
    p << R"(
#include <stdlib.h>
#include <string.h>
#include <avr/interrupt.h>
#include <avr/sleep.h>
static void Put(char c)
{
	while (!(UCSR0A & (1 << UDRE0)))
		;
	UDR0 = c;
}
static void PutS(const char* s)
{
	while (*s)
		Put(*s++);
}
int main(void)
{
	char text[20];
	KT_UINT8 n;
	UBRR0 = 8;
	UCSR0B = (1 << TXEN0);
	for (n = 0; n < )"
      << samples << R"(; n++)
	{
		KT_FLOAT f;
		KT_UINT32 bits;
		QVD_ADC1_SampleADC();
		PutS("B");
		PutS(utoa(QVD_ADC1_ReadAsByte(), text, 10));
		PutS(" I");
		PutS(itoa(QVD_ADC1_ReadAsInt(), text, 10));
		f = QVD_ADC1_ReadAsVoltage();
		memcpy(&bits, &f, 4);
		PutS(" V");
		PutS(ultoa(bits, text, 16));
		QVD_ADC1_ReadAsString(text, sizeof text);
		PutS(" S");
		PutS(text);
		PutS(" |\n");
	}
	PutS("END\n");
	while (!(UCSR0A & (1 << TXC0)))
		;
	cli();
	sleep_enable();
	sleep_cpu();
	for (;;)
		;
}
)";
    return p.str();
}

struct Run {
    std::vector<std::uint32_t> millivolts;  // fed at each conversion start
    size_t next = 0;
    avr_t* avr = nullptr;
    std::string uart;
};

void OnUart(avr_irq_t*, std::uint32_t value, void* param) {
    static_cast<Run*>(param)->uart.push_back(static_cast<char>(value));
}

void OnConversion(avr_irq_t*, std::uint32_t, void* param) {
    Run& run = *static_cast<Run*>(param);
    const std::uint32_t mv = run.next < run.millivolts.size() ? run.millivolts[run.next] : 0;
    ++run.next;
    avr_raise_irq(avr_io_getirq(run.avr, AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_ADC0), mv);
}

// Runs the program on a simulated ATmega328P at 5 V; the UART's text.
std::string RunInSimavr(const std::string& elf, std::vector<std::uint32_t> millivolts) {
    elf_firmware_t firmware;
    std::memset(&firmware, 0, sizeof firmware);
    if (elf_read_firmware(elf.c_str(), &firmware) != 0) return "cannot read the program";
    avr_t* avr = avr_make_mcu_by_name("atmega328p");
    if (!avr) return "no simulated chip";
    avr_init(avr);
    avr_load_firmware(avr, &firmware);
    avr->frequency = 16000000;
    avr->vcc = avr->avcc = avr->aref = 5000;
    Run run;
    run.avr = avr;
    run.millivolts = std::move(millivolts);
    std::uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~AVR_UART_FLAG_STDIO;
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), OnUart, &run);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_OUT_TRIGGER), OnConversion, &run);
    int state = cpu_Running;
    // A bounded run: at most 200 million cycles (12.5 simulated seconds).
    while (state != cpu_Done && state != cpu_Crashed && avr->cycle < 200000000ull) state = avr_run(avr);
    avr_terminate(avr);
    return run.uart;
}

class AdcAvrTest : public AdcFixture {};

TEST_F(AdcAvrTest, TheChipReadsWhatTheSimulationReadsAtTheSameKnobPosition) {
    const int positions[] = {0, 1, 2, 10, 25, 37, 50, 63, 75, 99, 100};
    const int count = static_cast<int>(std::size(positions));
    // The simulation's readings, and the converter input each position stands for: the
    // voltage whose 10-bit conversion is the simulated integer reading.
    std::vector<std::string> expected;
    std::vector<std::uint32_t> millivolts;
    for (int position : positions) {
        plat::ComPtr<IUnknown> object = Create();
        IQuorvaneComponentV5Ptr c(object.Get());
        SetTarget(c, L"ATMEGA328P", 10);
        Turn(c, position);
        c.StartSimulation();
        const LONG byte = c.SimMacroCall(1, {}).result, integer = c.SimMacroCall(2, {}).result;
        const float volts = c.SimMacroCall2(3, {}).value.fltVal;
        const std::wstring text = plat::FromBstr(c.SimMacroCall2(4, {}).value.bstrVal);
        std::uint32_t bits;
        std::memcpy(&bits, &volts, 4);
        std::ostringstream line;
        line << "B" << byte << " I" << integer << " V" << std::hex << bits << " S" << plat::ToUtf8(text) << " |";
        expected.push_back(line.str());
        millivolts.push_back(static_cast<std::uint32_t>((integer * 5000 + 1022) / 1023));
    }

    plat::ComPtr<IUnknown> object = Create();
    IQuorvaneComponentV5Ptr c(object.Get());
    SetTarget(c, L"ATMEGA328P", 10);
    SetInstance(c, 1);
    c.PutPort(0, 0);
    c.PutBit(0, 0);
    qvtest::TempDir dir;
    const std::string source = (dir / "adc.c").string(), elf = (dir / "adc.elf").string();
    qvtest::WriteAll(source, ComponentProgram(c, count));
    std::string log;
    ASSERT_EQ(qvtest::RunCommand(
                  "avr-gcc -mmcu=atmega328p -Os -std=gnu99 -Wall -Werror -o '" + elf + "' '" + source + "'", &log),
              0)
        << log;
    const std::string uart = RunInSimavr(elf, millivolts);
    std::vector<std::string> lines;
    std::istringstream in(uart);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), static_cast<size_t>(count + 1)) << uart;
    EXPECT_EQ(lines.back(), "END");
    for (int i = 0; i < count; ++i) EXPECT_EQ(lines[i], expected[i]) << "knob at " << positions[i];
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AdcAvrTest, TheCodeBuildsForEveryShippedChipWithAConverter) {
    for (const wchar_t* chip : {L"ATMEGA16", L"ATMEGA32", L"ATMEGA324P", L"ATMEGA2560", L"ATTINY85"}) {
        plat::ComPtr<IUnknown> object = Create();
        IQuorvaneComponentV5Ptr c(object.Get());
        SetTarget(c, chip, 10);
        SetInstance(c, 1);
        c.PutPort(0, 1);
        c.PutBit(0, 0);
        // Each conversion speed and reference choice builds.
        vb::PutIntegerProperty(Dispatch(object.Get()).Get(), L"ConvSpeed", chip[2] == L'T' ? 15 : 9);
        vb::PutIntegerProperty(Dispatch(object.Get()).Get(), L"VRefOpt", 1);
        qvtest::TempDir dir;
        const std::string source = (dir / "adc.c").string();
        std::string program = ComponentProgram(c, 1);
        // The UART of the test program is the 328P's; other chips only compile the component.
        program = program.substr(0, program.find("#include <stdlib.h>")) +
                  "int main(void)\n{\n\tchar t[8];\n"
                  "\tQVD_ADC1_SampleADC();\n\tQVD_ADC1_ReadAsString(t, sizeof t);\n"
                  "\treturn QVD_ADC1_ReadAsByte() + QVD_ADC1_ReadAsInt() + (int)QVD_ADC1_ReadAsVoltage() + t[0];\n}\n";
        qvtest::WriteAll(source, program);
        std::string mcu = plat::ToUtf8(chip);
        for (char& ch : mcu) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string log;
        EXPECT_EQ(qvtest::RunCommand("avr-gcc -mmcu=" + mcu + " -Os -std=gnu99 -Wall -Werror -o '" +
                                         (dir / "adc.elf").string() + "' '" + source + "'",
                                     &log),
                  0)
            << plat::ToUtf8(chip) << ":\n"
            << log;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AdcAvrTest, AnUnconnectedPinStopsTheBuildWithItsMessage) {
    plat::ComPtr<IUnknown> object = Create();
    IQuorvaneComponentV5Ptr c(object.Get());
    SetTarget(c, L"ATMEGA328P", 10);
    qvtest::TempDir dir;
    const std::string source = (dir / "adc.c").string();
    qvtest::WriteAll(source, ComponentProgram(c, 1));
    std::string log;
    EXPECT_NE(qvtest::RunCommand("avr-gcc -mmcu=atmega328p -Os -std=gnu99 -c -o /dev/null '" + source + "'", &log), 0);
    EXPECT_NE(log.find("Error: ADC pin not connected"), std::string::npos) << log;
}

}  // namespace
}  // namespace adctest
