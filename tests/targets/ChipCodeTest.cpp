/*
 * Checks the C code that a chip produces from the templates in its definition: section texts, port
 * reads and writes, delays and configuration words. A fixture holds the definition's settings and
 * loads them into the chip, and the generator functions then write into a wide string that is
 * compared as a whole. A setting changed later reaches the chip only through another load, and
 * that load does not wipe everything the chip held before. The input and output generators append
 * to the text they are given, while the delay generator and the section writers replace it.
 */
#include <gtest/gtest.h>

#include "engine/KTE_Exception.h"
#include "model/BVPICDeviceCalcCode.h"
#include "targets/BVPICDevice.h"
#include "targets/ChipFixture.h"

namespace {

using chiptest::ChipFixture;
using chiptest::FakeCalculation;

// The framework builds a new object of this class for each test, so changed settings and
// configuration words do not carry over to the next one.
class ChipCodeTest : public testing::Test {
protected:
    void SetUp() override {
        fixture.Set("Defines", "Define1", "#define ONE 1");
        fixture.Set("Defines", "Define2", "#define TWO 2");
        // The doubled backslash puts a backslash and the letter n into the setting, and the
        // generated text turns them into a line break. The placeholder appears twice to show that
        // each occurrence is replaced.
        fixture.Set("Code", "Directives", "#define CLOCK %c\\n#define AGAIN %c");
        ASSERT_EQ(fixture.Load(chip), 0);
    }
    // Loads the changed settings into the same chip object, so that values the definition does not
    // mention can be seen to survive.
    void Reload() { ASSERT_EQ(fixture.Load(chip), 0); }

    std::wstring In(bool oneBit, bool masked, DWORD mask, DWORD raw, int indent = 0) {
        std::wstring out;
        GenerateInputCode(chip, out, oneBit, masked, mask, PortRef(raw), nullptr, FakeCalculation::OfType(L"v", 0x408),
                          indent);
        return out;
    }
    std::wstring Out(bool oneBit, bool masked, DWORD mask, DWORD raw) {
        std::wstring out;
        GenerateOutputCode(chip, out, oneBit, masked, mask, PortRef(raw), nullptr,
                           FakeCalculation::OfType(L"value", 0x408), 0);
        return out;
    }
    std::wstring Delay(int unit, const FakeCalculation& calc, bool watchdog, int indent = 0) {
        // The old text shows that GenerateDelayCode replaces the string: no expected result below
        // contains it.
        std::wstring out = L"old text";
        GenerateDelayCode(chip, out, unit, nullptr, calc, indent, watchdog);
        return out;
    }

    ChipFixture fixture;
    BVPICDevice chip;
};

TEST_F(ChipCodeTest, SectionsWithHeadings) {
    // Headings are lines of their own, whether or not the language text ends its line.
    KTE_SetTextLoader([](std::uint32_t n) -> std::wstring {
        return n == 291 ? plat::Format(L"// text %u\n", n) : plat::Format(L"// text %u", n);
    });
    std::wstring out = L"old";
    chip.WriteDefines(out);
    EXPECT_EQ(out, L"// text 288\n#define ONE 1\n#define TWO 2\n\n");
    // The clock value takes the place of both placeholders. The string still holds the defines
    // from the call before, and the exact comparison shows that they are replaced.
    chip.WriteDirectives(out, 19660800);
    EXPECT_EQ(out, L"// text 289\n#define CLOCK 19660800\n#define AGAIN 19660800\n");
    chip.WriteInitialise(out);
    EXPECT_EQ(out, L"\t// text 290\n\tinit();\n");
    chip.WriteInterruptInit(out);
    EXPECT_EQ(out, L"\t// text 291\n\tintinit();\n");
    chip.WriteConfigCode(out);
    EXPECT_EQ(out, L"// text 319\n\n");
    KTE_SetTextLoader(nullptr);

    chip.WriteDefines(out);
    EXPECT_EQ(out, L"#define ONE 1\n#define TWO 2\n\n");
    EXPECT_EQ(chip.GetMainStart(), L"main{");
    EXPECT_EQ(chip.GetIntEnd(), L"}int");
    EXPECT_EQ(chip.GetIntHandler(), L"handler();");
    EXPECT_EQ(chip.GetSpareText(), L"");
}

TEST_F(ChipCodeTest, PortReadsAndWrites) {
    // The arguments are the port number, the width in bits and the shift: port 1, which is B, with
    // all 8 bits from bit 0.
    const DWORD portB = PortRef::MakeRaw(1, 8, 0);
    struct Case {
        const wchar_t* expected;
        std::wstring actual;
    };
    // The fields between the bars are the value, the port letter, the mask, its complement and a
    // position. Width 4 at shift 0 gives the mask 0x0F and the complement 0xF0; one bit at shift 3
    // gives 0x08 and 0xF7. In reads the position is 0 at shift 3 and 1 at shift 8, while in writes
    // it is the shift itself, 3 and 8, and the value is shifted by as much.
    const Case cases[] = {
        // Full read of B: the letter counts on from InitialPortLetter.
        {L"IN[v|B|0xFF|0x00|0]", In(false, false, 0, 1)},
        {L"IN[v|B|0x0F|0xF0|0]", In(false, false, 0, PortRef::MakeRaw(1, 4, 0))},
        // One bit of a field at shift 3: the mask lands in place.
        {L"IN1[v|B|0x08|0xF7|0]", In(true, false, 0x01, PortRef::MakeRaw(1, 1, 3))},
        // The second byte of a 16-bit field: the mask falls outside the byte.
        {L"INM[v|A|0x00|0xFF|1]", In(false, true, 0xFF, PortRef::MakeRaw(0, 16, 8))},
        {L"OUT[(value)|B|0xFF|0x00|0]", Out(false, false, 0, portB)},
        {L"OUT1[((value) << 3)|B|0x08|0xF7|3]", Out(true, false, 0x01, PortRef::MakeRaw(1, 1, 3))},
        // A write keeps every digit of its mask.
        {L"OUTM[((value) << 8)|A|0xFF00|0xFF|8]", Out(false, true, 0xFF, PortRef::MakeRaw(0, 16, 8))},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);

    // The statement is indented and appended; what the text held stays as it was.
    fixture.Set("Code", "OutputCmdFull", "a;\\nb;\\n");
    Reload();
    std::wstring out = L"\t\t//comment\n";
    GenerateInputCode(chip, out, false, false, 0, PortRef(portB), nullptr, FakeCalculation::OfType(L"v", 0x408), 2);
    EXPECT_EQ(out, L"\t\t//comment\n\t\tIN[v|B|0xFF|0x00|0]");
    out = L"\t//comment\n";
    GenerateOutputCode(chip, out, false, false, 0, PortRef(portB), nullptr, FakeCalculation::OfType(L"v", 0x408), 1);
    EXPECT_EQ(out, L"\t//comment\n\ta;\n\tb;\n");

    fixture.Set("Code", "InitialPortLetter", "");
    Reload();
    EXPECT_EQ(In(false, false, 0, 1), std::wstring(L"IN[v|") + wchar_t(1) + L"|0xFF|0x00|0]");
}

TEST_F(ChipCodeTest, Delays) {
    struct Case {
        int unit;
        bool watchdog;
        FakeCalculation calc;
        const wchar_t* expected;
    };
    // Constant milliseconds are split into calls of at most 255: 600 becomes 255, 255 and 90, and
    // 510 becomes two calls with no empty third one. The wide routine's name is put together from
    // QVI_DELAYINT, WDT when the watchdog is wanted, and the unit. 4000000000 would need over 15
    // million lines, hence the single call.
    const Case cases[] = {
        {BVPICDevice::kMilliseconds, false, FakeCalculation::Constant(255), L"dms(255);\n"},
        {BVPICDevice::kMilliseconds, false, FakeCalculation::Constant(256), L"dms(255);\ndms(1);\n"},
        {BVPICDevice::kMilliseconds, false, FakeCalculation::Constant(510), L"dms(255);\ndms(255);\n"},
        {BVPICDevice::kMilliseconds, false, FakeCalculation::Constant(600), L"dms(255);\ndms(255);\ndms(90);\n"},
        {BVPICDevice::kMilliseconds, true, FakeCalculation::Constant(7), L"wdms(7);\n"},
        {7, false, FakeCalculation::Constant(7), L"dms(7);\n"},  // any other unit: milliseconds
        {BVPICDevice::kSeconds, false, FakeCalculation::Constant(3), L"ds(3);\n"},
        {BVPICDevice::kSeconds, true, FakeCalculation::Constant(3), L"wds(3);\n"},
        // Microseconds have no watchdog form.
        {BVPICDevice::kMicroseconds, true, FakeCalculation::Constant(10), L"dus(10);\n"},
        // Variables: the chip's template for 8 bits, the wide routine otherwise.
        {BVPICDevice::kMilliseconds, false, FakeCalculation::OfType(L"b", 0x408), L"dms(b);\n"},
        {BVPICDevice::kSeconds, true, FakeCalculation::OfType(L"w", 0x410), L"QVI_DELAYINTWDT_S(w);\n"},
        {BVPICDevice::kMicroseconds, false, FakeCalculation::OfType(L"w", 0x820), L"QVI_DELAYINT_US(w);\n"},
        {BVPICDevice::kMilliseconds, true, FakeCalculation::OfType(L"f", 0x1020), L"QVI_DELAYINTWDT_MS(f);\n"},
        {BVPICDevice::kSeconds, false, FakeCalculation::OfType(L"w", 0x420), L"QVI_DELAYINT_S(w);\n"},
        // A constant too large to unroll goes to the wide routine in one line.
        {BVPICDevice::kMilliseconds, false, FakeCalculation::Constant(4000000000u), L"QVI_DELAYINT_MS(4000000000);\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Delay(c.unit, c.calc, c.watchdog), c.expected) << c.expected;

    // The indent applies to each unrolled line, not only to the first.
    EXPECT_EQ(Delay(BVPICDevice::kMilliseconds, FakeCalculation::Constant(256), false, 1), L"\tdms(255);\n\tdms(1);\n");
    // 65535 is 257 times 255, so this constant is still unrolled, into 257 full calls without a
    // remainder.
    const std::wstring longest = Delay(BVPICDevice::kMilliseconds, FakeCalculation::Constant(0xFFFF), false);
    EXPECT_EQ(std::count(longest.begin(), longest.end(), L'\n'), 0xFFFF / 255);
}

TEST_F(ChipCodeTest, ConfigurationText) {
    // Each line holds an address, a comma, a value and optionally a semicolon with a name. Address
    // 0x2007 is word 0 and 0x2008 is word 1. A negative value such as -3 is stored as -1, the mark
    // for a word that is not set.
    chip.ParseConfigText(L"0x2007,0x3F72;CONFIG1\r\n0x2008,-3\r\n");
    EXPECT_EQ(chip.GetConfigValue(0), 0x3F72);
    EXPECT_EQ(chip.GetConfigName(0), L"CONFIG1");
    EXPECT_EQ(chip.GetConfigValue(1), -1);
    EXPECT_TRUE(chip.HasConfigValues());
    // Only words that are set are written, in lower-case hexadecimal and without their names, so
    // the text does not bring CONFIG1 back when it is parsed again.
    EXPECT_EQ(chip.FormatConfigText(L"\r\n"), L"0x2007,0x3f72\r\n");

    struct Case {
        const wchar_t* text;
        std::int32_t word0;
        const wchar_t* name0;
        std::int32_t word1;
    };
    // Numbers are decimal unless they start with a small 0x: 8199 is 0x2007, and "12ab" stops
    // after 12. Blanks are dropped everywhere, even inside a name, so "HS OSC" becomes HSOSC. Only
    // the first semicolon separates, so the name "A;B" keeps its own.
    const Case cases[] = {
        {L"8199,0", 0, L"", -1},
        {L"0x2007 , 0x3F72 ; HS OSC", 0x3F72, L"HSOSC", -1},
        {L"0X2007,5", -1, L"", -1},  // capital X: a decimal 0 that is not "0"
        {L"abc,5", -1, L"", -1},
        {L"0x2009,5\r\n0x2006,5", -1, L"", -1},  // outside the two words
        {L"0x2008,12ab;N", -1, L"", 12},         // leading digits count
        {L"0x2007,0xFFFFFFFF", -1, L"", -1},     // negative
        {L"0x2008,;N", -1, L"", -1},             // no value before the name
        {L",0x2007,1", -1, L"", -1},             // a comma first ends the text
        {L"0x2007,1\n0x2008,2", 1, L"", -1},     // lines end with CR LF only
        {L"0x2008,2\r\n0x2007,0x1;A;B", 1, L"A;B", 2},
    };
    for (const Case& c : cases) {
        // Parsing clears the words of the previous text first. Otherwise the 0x3F72 of the second
        // case would still stand in the third, which expects -1.
        chip.ParseConfigText(c.text);
        EXPECT_EQ(chip.GetConfigValue(0), c.word0) << c.text;
        EXPECT_EQ(chip.GetConfigName(0), c.name0) << c.text;
        EXPECT_EQ(chip.GetConfigValue(1), c.word1) << c.text;
    }

    // Words not set are written erased: all ones at the mid-range address 0x2007.
    chip.ParseConfigText(L"0x2008,0x12");
    std::wstring out;
    chip.WriteConfigCode(out);
    EXPECT_EQ(out, L"\nCFG(0x2007,0xffffffff);\nCFG(0x2008,0x12);\n\n");
    // Moving the base address keeps the numbering: word 1 now answers to 0x300001. The erased
    // value changes with the address as well, to 0xff in place of 0xffffffff.
    fixture.Set("Device", "ConfigAddress", "0x300000");
    Reload();
    chip.ParseConfigText(L"0x300001,0x12");
    chip.WriteConfigCode(out);
    EXPECT_EQ(out, L"\nCFG(0x300000,0xff);\nCFG(0x300001,0x12);\n\n");
    // The argument is put at the end of each line, so the last word is followed by it too.
    EXPECT_EQ(chip.FormatConfigText(L"|"), L"0x300001,0x12|");
    // ResetConfig only takes the words out of the written text and code; the stored value can
    // still be read. ResetConfigData is the call that sets the value back to -1.
    chip.ResetConfig();
    EXPECT_EQ(chip.FormatConfigText(L"|"), L"");
    chip.WriteConfigCode(out);
    EXPECT_EQ(out, L"\n\n");
    EXPECT_EQ(chip.GetConfigValue(1), 0x12);  // values stay
    chip.ResetConfigData();
    EXPECT_EQ(chip.GetConfigValue(1), -1);
}

TEST_F(ChipCodeTest, ConfigurationWordsAndOptions) {
    std::array<std::int32_t, BVPICDevice::kMaxConfigWords> values;
    std::array<std::wstring, BVPICDevice::kMaxConfigWords> names;
    // -1 marks a word as not set, so only word 1 is handed over with a value.
    values.fill(-1);
    values[1] = 0x42;
    names[1] = L"W1";
    chip.SetConfigWords(values, names);
    chip.SetConfigOptions({L"OPT\t1"});

    // The array starts with zeros, so the 0x42 checked below can only have come from the chip.
    std::array<std::int32_t, BVPICDevice::kMaxConfigWords> gotValues{};
    std::array<std::wstring, BVPICDevice::kMaxConfigWords> gotNames;
    std::vector<std::wstring> options;
    EXPECT_TRUE(chip.GetConfigWords(gotValues, gotNames, options));
    EXPECT_EQ(gotValues[1], 0x42);
    EXPECT_EQ(gotNames[1], L"W1");
    EXPECT_EQ(options, std::vector<std::wstring>{L"OPT\t1"});

    // A reload keeps the words the file does not give.
    fixture.Set("Config", "0", "7");
    Reload();
    EXPECT_EQ(chip.GetConfigValue(0), 7);
    EXPECT_EQ(chip.GetConfigValue(1), 0x42);

    // With ConfigOverride the file's words stand.
    fixture.Set("Device", "ConfigOverride", "1");
    // A new chip is needed here, because the other one would bring along the 0x42 that a load
    // keeps.
    BVPICDevice fixed;
    ASSERT_EQ(fixture.Load(fixed), 0);
    // With the override, these four calls must change nothing: word 0 stays 7 instead of becoming
    // 1 or being cleared, and word 1 stays unset.
    fixed.SetConfigWords(values, names);
    fixed.ParseConfigText(L"0x2007,0x1");
    fixed.ResetConfigData();
    fixed.SetConfigOptions({L"X"});
    EXPECT_EQ(fixed.GetConfigValue(0), 7);
    EXPECT_EQ(fixed.GetConfigValue(1), -1);
    EXPECT_TRUE(fixed.HasConfigValues());
    // The false result tells the caller that these words are not its own to keep, although
    // HasConfigValues still reports the word from the definition.
    EXPECT_FALSE(fixed.GetConfigWords(gotValues, gotNames, options));
    // The old entry shows that GetConfigOptions empties the list it is given and does not just
    // leave it alone; the X passed in above must not appear either.
    options = {L"keep"};
    fixed.GetConfigOptions(options);
    EXPECT_TRUE(options.empty());
    EXPECT_EQ(fixed.FormatConfigText(L"\r\n"), L"0x2007,0x7\r\n");
}

}  // namespace
