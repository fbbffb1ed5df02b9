// The control's C code as the host writes it into a program (defines, then each macro as a
// function with its placeholders filled), built with avr-gcc and run on the chip rig, whose
// converter is fed the input each knob position stands for: every reading the chip leaves in
// its memory equals the simulation's at the same knob position. Each read macro converts: the
// program the generator writes has no SampleADC call.
#include <cstring>
#include <sstream>

#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/harness/ChipRun.h"
#include "platform/text/Text.h"
#include "tests/controls/adc/AdcFixture.h"

namespace adctest {
namespace {

using controlcode::ChipRun;

// The main body: each sample read the four ways into the arrays of Readings().
std::string Readings(int samples) {
    return "volatile KT_UINT8 bytes[" + std::to_string(samples) + "];\nvolatile KT_SINT16 ints[" +
           std::to_string(samples) + "];\nvolatile KT_FLOAT volts[" + std::to_string(samples) +
           "];\nvolatile KT_CHAR texts[" + std::to_string(samples) + "][20];\n";
}
std::string Sampling(int samples, bool sampleFirst = true) {
    return "\tKT_UINT8 n;\n\tfor (n = 0; n < " + std::to_string(samples) + R"(; n++)
	{
		char text[20];
)" + std::string(sampleFirst ? "\t\tQVD_ADC1_SampleADC();\n" : "") +
           R"(		bytes[n] = QVD_ADC1_ReadAsByte();
		ints[n] = QVD_ADC1_ReadAsInt();
		volts[n] = QVD_ADC1_ReadAsVoltage();
		QVD_ADC1_ReadAsString(text, sizeof text);
		memcpy((char*)texts[n], text, sizeof text);
	}
)";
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
    ChipRun run;
    run.Declare(Readings(count));
    run.AddComponent(c, L"ADC1");
    run.Main(Sampling(count, false));
    // The four reads of a position convert the position's input.
    size_t next = 0;
    run.OnConversion([&](ChipRun& r) {
        const size_t position = next++ / 4;
        r.SetAnalogue(0, position < millivolts.size() ? millivolts[position] : 0);
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(next, 4 * millivolts.size()) << "one conversion a read";
    for (int i = 0; i < count; ++i) {
        std::uint32_t bits;
        const float volts = run.Float("volts", i);
        std::memcpy(&bits, &volts, 4);
        std::ostringstream line;
        line << "B" << run.Unsigned("bytes", 1, i) << " I" << run.Signed("ints", 2, i) << " V" << std::hex << bits
             << " S" << run.Text("texts", 20 * i) << " |";
        EXPECT_EQ(line.str(), expected[i]) << "knob at " << positions[i];
    }
    EXPECT_TRUE(boxes.empty());
}

// On every shipped chip with a converter, each at a clock of its own: the component's C
// builds and one sample of 3 V on channel 1 runs to its end, read within two steps of 3 V.
TEST_F(AdcAvrTest, TheCodeRunsOnEveryShippedChipWithAConverter) {
    const struct {
        const wchar_t* chip;
        std::uint32_t clock;
    } chips[] = {{L"ATMEGA16", 8000000},
                 {L"ATMEGA32", 12000000},
                 {L"ATMEGA324P", 20000000},
                 {L"ATMEGA2560", 16000000},
                 {L"ATTINY85", 1000000}};
    for (const auto& [chip, clock] : chips) {
        SCOPED_TRACE(plat::ToUtf8(chip));
        plat::ComPtr<IUnknown> object = Create();
        IQuorvaneComponentV5Ptr c(object.Get());
        SetTarget(c, chip, 10);
        c.PutClockSpeed(clock);
        SetInstance(c, 1);
        c.PutPort(0, 1);
        c.PutBit(0, 0);
        std::string mcu = plat::ToUtf8(chip);
        for (char& ch : mcu) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        ChipRun::Options options;
        options.mcu = mcu;
        options.clock = clock;
        ChipRun run(options);
        run.Declare(Readings(1));
        run.AddComponent(c, L"ADC1");
        run.Main(Sampling(1));
        run.SetAnalogue(1, 3000);  // its pin on channel 1
        ASSERT_TRUE(run.Run()) << run.Log();
        EXPECT_NEAR(static_cast<double>(run.Signed("ints", 2)), 3000.0 * 1023 / 5000, 2.0);
        // The other conversion speeds and reference choices build too.
        vb::PutIntegerProperty(Dispatch(object.Get()).Get(), L"ConvSpeed", chip[2] == L'T' ? 15 : 9);
        vb::PutIntegerProperty(Dispatch(object.Get()).Get(), L"VRefOpt", 1);
        ChipRun other(options);
        other.Declare(Readings(1));
        other.AddComponent(c, L"ADC1");
        other.Main(Sampling(1));
        EXPECT_TRUE(other.Build()) << other.Log();
    }
    EXPECT_TRUE(boxes.empty());
}

// Channels 4 and above are converted, not the channel of their low two bits: 3 V on the
// channel chosen, 1 V on that other one.
TEST_F(AdcAvrTest, AHighChannelIsTheOneConverted) {
    for (const LONG channel : {4, 5, 7}) {
        SCOPED_TRACE(channel);
        plat::ComPtr<IUnknown> object = Create();
        IQuorvaneComponentV5Ptr c(object.Get());
        SetTarget(c, L"ATMEGA328P", 10);
        SetInstance(c, 1);
        c.PutPort(0, channel);
        c.PutBit(0, 0);
        ChipRun run;
        run.Declare(Readings(1));
        run.AddComponent(c, L"ADC1");
        run.Main(Sampling(1));
        run.SetAnalogue(static_cast<int>(channel), 3000);
        run.SetAnalogue(static_cast<int>(channel & 3), 1000);
        ASSERT_TRUE(run.Run()) << run.Log();
        EXPECT_NEAR(static_cast<double>(run.Signed("ints", 2)), 3000.0 * 1023 / 5000, 2.0);
    }
}

// ReadAsString with a 2.5 V reference: hundredths of a volt, a half going to the even one, so
// knob 1 (2.5 hundredths) reads 0.02 and knob 3 (7.5) reads 0.08.
TEST_F(AdcAvrTest, TheVoltageTextRoundsAHalfHundredthToTheEvenOne) {
    const struct {
        int position;
        const char* text;
    } cases[] = {{1, "0.02"}, {3, "0.08"}, {50, "1.25"}};
    const int count = static_cast<int>(std::size(cases));
    // The converter input of each position: the voltage whose conversion is the simulated reading.
    std::vector<std::uint32_t> millivolts;
    for (const auto& k : cases) {
        plat::ComPtr<IUnknown> object = Create();
        IQuorvaneComponentV5Ptr c(object.Get());
        SetTarget(c, L"ATMEGA328P", 10);
        Turn(c, k.position);
        c.StartSimulation();
        const LONG integer = c.SimMacroCall(2, {}).result;
        millivolts.push_back(static_cast<std::uint32_t>((integer * 5000 + 1022) / 1023));
    }
    plat::ComPtr<IUnknown> object = Create();
    IQuorvaneComponentV5Ptr c(object.Get());
    SetTarget(c, L"ATMEGA328P", 10);
    SetInstance(c, 1);
    c.PutPort(0, 0);
    c.PutBit(0, 0);
    vb::PutIntegerProperty(Dispatch(object.Get()).Get(), L"VRefVolts", 250);
    ChipRun run;
    run.Declare(Readings(count));
    run.AddComponent(c, L"ADC1");
    run.Main(Sampling(count, false));
    size_t next = 0;
    run.OnConversion([&](ChipRun& r) {
        const size_t k = next++ / 4;
        r.SetAnalogue(0, k < millivolts.size() ? millivolts[k] : 0);
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(run.Text("texts", 20 * i), cases[i].text) << "knob at " << cases[i].position;
}

TEST_F(AdcAvrTest, AnUnconnectedPinStopsTheBuildWithItsMessage) {
    plat::ComPtr<IUnknown> object = Create();
    IQuorvaneComponentV5Ptr c(object.Get());
    SetTarget(c, L"ATMEGA328P", 10);
    SetInstance(c, 1);
    ChipRun run;
    run.AddComponent(c, L"ADC1");
    EXPECT_FALSE(run.Build());
    EXPECT_NE(run.Log().find("Error: ADC pin not connected"), std::string::npos) << run.Log();
}

}  // namespace
}  // namespace adctest
