// The speech control's C on a simulated ATmega328P: the chosen phonemes' data placed in program
// memory through the tables, a phoneme said sample by sample on the whole of port D at the
// pitch's sample time, the pauses, a phoneme not chosen said as nothing, and the two PWM outputs
// on timer 1's compare pins.
#include <algorithm>
#include <map>
#include <sstream>

#include "common/TestSupport.h"
#include "controls/harness/ChipRun.h"
#include "controls/speech/PhonemeData.h"
#include "controls/speech/SpeechTexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

// The bytes of a phoneme's block in the shipped data file.
std::vector<int> ShippedBytes(int phoneme) {
    const std::vector<unsigned char> raw = qvtest::ReadAll(plat::ToUtf8(plat::ProgramPath(L"phonemes.raw")));
    std::istringstream in(std::string(raw.begin(), raw.end()));
    const std::string header = "PhonemeData" + std::to_string(phoneme) + "[";
    std::vector<int> bytes;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!inside) {
            inside = line.rfind(header, 0) == 0;
            continue;
        }
        if (line == "//") break;
        for (size_t at = line.find("0x"); at != std::string::npos; at = line.find("0x", at + 2))
            bytes.push_back(std::stoi(line.substr(at + 2, 2), nullptr, 16));
    }
    return bytes;
}

struct PortWrite {
    std::uint64_t cycle;
    int value;
};

// The port's value after each cycle at which its pins changed, repeats dropped.
std::vector<PortWrite> PortValues(const ChipRun& run, char port) {
    std::map<std::uint64_t, std::vector<PinChange>> byCycle;
    for (const PinChange& p : run.PinChanges())
        if (p.port == port) byCycle[p.cycle].push_back(p);
    std::vector<PortWrite> values;
    int value = 0;
    for (const auto& [cycle, changes] : byCycle) {
        for (const PinChange& p : changes) value = p.level ? (value | (1 << p.bit)) : (value & ~(1 << p.bit));
        if (values.empty() ? value != 0 : values.back().value != value) values.push_back({cycle, value});
    }
    return values;
}

class SpeechChipTest : public controltest::ControlFixture {
protected:
    SpeechChipTest() : ControlFixture(L"QV5_AVR_Speech.so", speech::kClsidSpeech) {}

    plat::ComPtr<IUnknown> Speaker(std::int16_t output, std::int16_t pitch = 1) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        SetInstance(c, 1);
        IDispatch* d = Dispatch(o.Get()).Get();
        speech::Selection words{0, 0, 0, 0};
        for (int n : {5, 7, 9, 63}) speech::SetSelected(words, n, true);
        for (size_t w = 0; w < 4; ++w) vb::PutIntegerProperty(d, L"PhonemeSelect" + std::to_wstring(w), words[w]);
        vb::PutLongProperty(d, L"BaseAddress", 20000);
        vb::PutIntegerProperty(d, L"Output", output);
        vb::PutIntegerProperty(d, L"Pitch", pitch);
        vb::PutLongProperty(d, L"Port", 3);
        return o;
    }
};

// Phoneme 7 lies between two other chosen ones: every sample of its data, in order, then the
// rest level; the sample time follows the pitch (12, 11, 10 times 10 us and the loop's cycles).
TEST_F(SpeechChipTest, APhonemeIsSaidSampleBySampleOnThePort) {
    const std::vector<int> data = ShippedBytes(7);
    ASSERT_GE(data.size(), 64u);
    std::vector<int> expected;
    for (int b : data)
        if (expected.empty() || expected.back() != b) expected.push_back(b);
    if (expected.back() != 0x80) expected.push_back(0x80);
    std::map<int, double> sampleTime;
    for (std::int16_t pitch : {0, 1, 2}) {
        SCOPED_TRACE(pitch);
        plat::ComPtr<IUnknown> o = Speaker(0, pitch);
        IQuorvaneComponentV5Ptr c(o.Get());
        ChipRun run;
        run.AddComponent(c, L"SP1");
        run.Main("\tQVD_SP1_SayPhoneme(7);\n\tQVD_SP1_SayPhoneme(8);\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        const std::vector<PortWrite> values = PortValues(run, 'D');
        std::vector<int> said;
        for (const PortWrite& w : values) said.push_back(w.value);
        EXPECT_EQ(said, expected);
        ASSERT_GE(values.size(), 2u);
        sampleTime[pitch] = run.Microseconds(values.back().cycle - values.front().cycle) / double(data.size());
        EXPECT_TRUE(boxes.empty());
    }
    EXPECT_GE(sampleTime[0], 120.0);
    EXPECT_LT(sampleTime[0], 130.0);
    EXPECT_GE(sampleTime[1], 110.0);
    EXPECT_LT(sampleTime[1], 120.0);
    EXPECT_GE(sampleTime[2], 100.0);
    EXPECT_LT(sampleTime[2], 110.0);
}

// The last chosen phoneme ends at the end of the data; the pauses wait 10 to 200 ms.
TEST_F(SpeechChipTest, TheLastPhonemeAndThePauses) {
    plat::ComPtr<IUnknown> o = Speaker(0);
    IQuorvaneComponentV5Ptr c(o.Get());
    ChipRun run;
    run.AddComponent(c, L"SP1");
    run.Main(
        "\tDDRB = 0x01;\n\tQVD_SP1_SayPhoneme(63);\n\tPORTB = 0x01;\n\tQVD_SP1_SayPhoneme(4);\n\tPORTB = 0x00;\n"
        "\tQVD_SP1_SayPhoneme(0);\n\tPORTB = 0x01;\n");
    ASSERT_TRUE(run.Run()) << run.Log();
    const std::vector<int> data = ShippedBytes(63);
    std::vector<int> said;
    for (const PortWrite& w : PortValues(run, 'D')) said.push_back(w.value);
    ASSERT_GE(said.size(), 2u);
    said.pop_back();
    std::vector<int> collapsed;
    for (int b : data)
        if (collapsed.empty() || collapsed.back() != b) collapsed.push_back(b);
    EXPECT_EQ(said, collapsed);
    const std::vector<PinChange> marks = run.Changes('B', 0);
    ASSERT_GE(marks.size(), 3u);
    const double longPause = run.Microseconds(marks[marks.size() - 2].cycle - marks[marks.size() - 3].cycle);
    const double shortPause = run.Microseconds(marks.back().cycle - marks[marks.size() - 2].cycle);
    EXPECT_NEAR(longPause, 200000.0, 2000.0);
    EXPECT_NEAR(shortPause, 10000.0, 200.0);
}

// PWM1 drives OC1A (PB1) and PWM2 OC1B (PB2); the other pin and the port stay quiet.
TEST_F(SpeechChipTest, ThePwmOutputsRunOnTimerOne) {
    for (std::int16_t output : {1, 2}) {
        SCOPED_TRACE(output);
        plat::ComPtr<IUnknown> o = Speaker(output);
        IQuorvaneComponentV5Ptr c(o.Get());
        ChipRun run;
        run.AddComponent(c, L"SP1");
        run.Main("\tQVD_SP1_SayPhoneme(5);\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        const size_t on = run.Changes('B', output == 1 ? 1 : 2).size();
        const size_t off = run.Changes('B', output == 1 ? 2 : 1).size();
        // About seven carrier periods a sample.
        EXPECT_GT(on, ShippedBytes(5).size() * 8);
        EXPECT_EQ(off, 0u);
        EXPECT_TRUE(PortValues(run, 'D').empty());
    }
}

}  // namespace
