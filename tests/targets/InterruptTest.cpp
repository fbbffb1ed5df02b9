/*
 * Checks how an interrupt section of a chip definition becomes an InterruptDef, and how that
 * definition and a set of chosen pins become register values in generated code. A test writes keys
 * into the fixture, loads the chip from it and works on the definition it gets back, so keys set
 * after a load count from the next load on. The definition text gives masks in the order of the
 * mask registers, while a loaded definition holds one byte per port; the pin map links the two
 * orders.
 */
#include <gtest/gtest.h>

#include <functional>

#include "targets/BVPICDevice.h"
#include "targets/ChipFixture.h"

namespace {

using chiptest::ChipFixture;

// A chip with one interrupt "SRC" whose keys the test sets.
class InterruptTest : public testing::Test {
protected:
    // The keys the tests build on: a list with one entry, which names the section, and the
    // section's "Name", without which the chip does not load.
    InterruptTest() {
        fixture.Set("Interrupts", "Count", "1");
        fixture.Set("Interrupts", "1", "SRC");
        fixture.Set("SRC", "Name", "Source");
    }
    void Set(const std::string& key, const std::string& value) { fixture.Set("SRC", key, value); }
    // The loaded interrupt, or a failure.
    testing::AssertionResult Load(InterruptDef& def) {
        // Any code but 0 is a failed load; def is then left alone and the code goes into the
        // failure message.
        const int code = fixture.Load(chip);
        if (code != 0) return testing::AssertionFailure() << "load code " << code;
        def = chip.GetInterrupt(0);
        return testing::AssertionSuccess();
    }

    ChipFixture fixture;
    BVPICDevice chip;
};

TEST_F(InterruptTest, SectionsThatDoNotLoad) {
    struct Case {
        const char* what;
        std::function<void(ChipFixture&)> change;
    };
    const Case cases[] = {
        {"no name", [](ChipFixture& f) { f.Remove("SRC", "Name"); }},
        {"name notfound", [](ChipFixture& f) { f.Set("SRC", "Name", "notfound"); }},
        {"group count 0",
         [](ChipFixture& f) {
             f.Set("SRC", "OptCnt", "1");
             f.Set("SRC", "Opt1", "Group");
         }},
        {"group without name",
         [](ChipFixture& f) {
             f.Set("SRC", "OptCnt", "1");
             f.Set("SRC", "Opt1Cnt", "1");
             f.Set("SRC", "Opt1_1", "a");
             f.Set("SRC", "Opt1_1Val", "x");
         }},
        {"last entry without value",
         [](ChipFixture& f) {
             f.Set("SRC", "OptCnt", "1");
             f.Set("SRC", "Opt1", "Group");
             f.Set("SRC", "Opt1Cnt", "2");
             f.Set("SRC", "Opt1_1", "a");
             f.Set("SRC", "Opt1_1Val", "x");
             f.Set("SRC", "Opt1_2", "b");
         }},
        {"five groups", [](ChipFixture& f) { f.Set("SRC", "OptCnt", "5"); }},
        {"negative groups", [](ChipFixture& f) { f.Set("SRC", "OptCnt", "-1"); }},
        {"65 entries",
         [](ChipFixture& f) {
             f.Set("SRC", "OptCnt", "1");
             f.Set("SRC", "Opt1", "Group");
             f.Set("SRC", "Opt1Cnt", "65");
         }},
        {"pin map beyond 256 bits", [](ChipFixture& f) { f.Set("SRC", "MapRegCnt", "257"); }},
        {"huge pin map", [](ChipFixture& f) { f.Set("SRC", "MapRegCnt", "2000000000"); }},
    };
    // Each case gets its own definition and chip, so one change cannot affect the next case. All
    // of them must end in the same code, 39 * 256 = 9984.
    for (const Case& c : cases) {
        ChipFixture file;
        file.Set("Interrupts", "Count", "1");
        file.Set("Interrupts", "1", "SRC");
        file.Set("SRC", "Name", "Source");
        c.change(file);
        BVPICDevice loaded;
        EXPECT_EQ(file.Load(loaded), 39 * 256) << c.what;
    }
}

// Keys count groups and entries from 1, the arrays from 0: "Opt2_2Val" lands in
// options[1].values[1]. PrescaleOpt keeps the number from the key, so 2 means options[1].
TEST_F(InterruptTest, OptionGroupsAndDefaults) {
    Set("OptCnt", "2");
    Set("PrescaleOpt", "2");
    Set("Opt1", "Edge");
    Set("Opt1Cnt", "1");
    Set("Opt1_1", "Rising");
    Set("Opt1_1Val", "rise();");
    Set("Opt2", "Prescaler");
    Set("Opt2Cnt", "2");
    Set("Opt2_1", "1:1");
    Set("Opt2_1Val", "p1();");
    Set("Opt2_2", "1:8");
    Set("Opt2_2Val", "p8();");
    Set("EnableCode", "on();");
    InterruptDef def;
    ASSERT_TRUE(Load(def));
    EXPECT_EQ(def.section, L"SRC");
    EXPECT_EQ(def.Name, L"Source");
    // The test sets no key for this value, so 256 is what the definition has without one.
    EXPECT_EQ(def.MaxTimerOverflow, 256);
    EXPECT_EQ(def.OptCnt, 2);
    EXPECT_EQ(def.PrescaleOpt, 2);
    EXPECT_EQ(def.options[1].count, 2);
    EXPECT_EQ(def.options[1].labels[1], L"1:8");
    EXPECT_EQ(def.options[1].values[1], L"p8();");
    EXPECT_EQ(def.options[1].values[2], L"");  // slots past the count stay empty
    EXPECT_EQ(def.EnableCode, L"on();");
    EXPECT_EQ(def.DisableCode, L"");
    EXPECT_EQ(def.GetPinMapCount(), 0);
    EXPECT_EQ(chip.GetInterruptInit(), L"gie = 1;");

    EXPECT_EQ(chip.FindInterrupt(L"SRC"), 0);
    EXPECT_EQ(chip.FindInterrupt(L"src"), -1);
    // The pattern is a list split at "|" with "*" and "?" as wildcards. "TMR*" fails and "S?C"
    // matches SRC, which gives index 0.
    EXPECT_EQ(chip.FindInterruptMatching(L"TMR*|S?C"), 0);
    EXPECT_EQ(chip.FindInterruptMatching(L"TMR*"), -1);
    // An index outside the list gives an empty definition, both at the count itself and below 0.
    EXPECT_TRUE(chip.GetInterrupt(1).section.empty());
    EXPECT_TRUE(chip.GetInterrupt(-1).section.empty());
}

// Two of the seven entries survive. The port is the letter's distance from "A": "`" is 31 and
// still fits, "a" is 32 and is dropped, as are the empty forms and the negative bit. mapBit keeps
// the number from the key, so skipped entries leave gaps: 3 and 5, not 0 and 1.
TEST_F(InterruptTest, PinMapEntries) {
    Set("MapRegCnt", "7");
    Set("MapMask0", "NULL");
    Set("MapMask1", "0");
    Set("MapMask2", "");
    Set("MapMask3", "B2");
    Set("MapMask4", "a2");
    Set("MapMask5", "`7");
    Set("MapMask6", "C-1");
    InterruptDef def;
    ASSERT_TRUE(Load(def));
    ASSERT_EQ(def.GetPinMapCount(), 2);
    EXPECT_EQ(def.pinMap[0].port.GetRaw(false), PortRef::MakeRaw(1, 8, 0));
    EXPECT_EQ(def.pinMap[0].bit, 2);
    EXPECT_EQ(def.pinMap[0].mapBit, 3);
    EXPECT_EQ(def.pinMap[1].port.GetIndex(), 31);
    EXPECT_EQ(def.pinMap[1].mapBit, 5);
}

// Numbers may be hex, binary, octal ("012" is 10) or decimal, and runs of separators count as one.
// 0x1FF is cut to its low byte 0xFF, and the unreadable "zz" gives 0 but keeps its place, so 7
// stays the third byte. Without a pin map the bytes stay in the order written.
TEST_F(InterruptTest, MasksAsRead) {
    struct Case {
        const char* text;
        std::vector<BYTE> bytes;
    };
    const Case cases[] = {
        {"0x0F,3", {0x0F, 0x03}},     {"0b101", {5}}, {"012", {10}}, {"1;; 2 :|3", {1, 2, 3}},
        {"0x1FF,zz,7", {0xFF, 0, 7}}, {"", {}},
    };
    for (const Case& c : cases) {
        Set("REMask", c.text);
        Set("FEMask", "9");
        InterruptDef def;
        ASSERT_TRUE(Load(def));
        // Starts all zero, so bytes left from the previous case's load would show as a difference.
        InterruptPinBits expected{};
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin());
        EXPECT_EQ(def.risingMask, expected) << c.text;
        EXPECT_EQ(def.fallingMask[0], 9) << c.text;
    }
    std::string many;
    // Forty numbers are offered; the 32nd byte must hold the 32nd of them.
    for (int i = 0; i < 40; ++i) many += std::to_string(i + 1) + ",";
    Set("REMask", many);
    InterruptDef def;
    ASSERT_TRUE(Load(def));
    EXPECT_EQ(def.risingMask[31], 32);
}

// Map bit k stands for pin Bk, so register byte 0 belongs to port B, which is byte 1 in pin order.
// Loading moves 0xF0 from byte 0 to byte 1, and RemapMasks moves it back.
TEST_F(InterruptTest, MasksAreRearrangedIntoPinOrderAndBack) {
    Set("MapRegCnt", "8");
    for (int k = 0; k < 8; ++k) Set("MapMask" + std::to_string(k), "B" + std::to_string(k));
    Set("REMask", "0xF0");
    Set("FEMask", "0x0F");
    InterruptDef def;
    ASSERT_TRUE(Load(def));
    InterruptPinBits rising{}, falling{};
    rising[1] = 0xF0;  // port B bits 4-7
    falling[1] = 0x0F;
    EXPECT_EQ(def.risingMask, rising);
    EXPECT_EQ(def.fallingMask, falling);

    InterruptDef copy = def;
    copy.RemapMasks();
    EXPECT_EQ(copy.risingMask[0], 0xF0);
    EXPECT_EQ(copy.risingMask[1], 0x00);

    InterruptPinBits selection{}, gathered;
    // The filler shows that the output is overwritten as a whole: bytes that receive no pin must
    // end as 0, not 0xAA.
    gathered.fill(0xAA);
    selection[1] = 0x41;  // B0 and B6
    def.GatherPinBits(selection, gathered);
    InterruptPinBits expected{};
    expected[0] = 0x41;
    EXPECT_EQ(gathered, expected);

    // Without a pin map the output stays as it was.
    InterruptDef plain;
    gathered.fill(0xAA);
    plain.GatherPinBits(selection, gathered);
    EXPECT_EQ(gathered[0], 0xAA);
}

TEST_F(InterruptTest, ExpandingPinPlaceholders) {
    Set("MapRegCnt", "8");
    for (int k = 0; k < 8; ++k) Set("MapMask" + std::to_string(k), "B" + std::to_string(k));
    Set("REMask", "0xF0");
    Set("FEMask", "0xF0");
    InterruptDef def;
    ASSERT_TRUE(Load(def));
    InterruptSettings all;  // every pin selected

    // The letter after "%p" picks a register byte, not a port: the port B pins sit in byte 0 and
    // so answer to "A". "m" is the mask, "h" the rising pins, "l" the falling ones, "v" both
    // together, and "?" tells whether the mask has bits. All pins are selected, yet the mask cuts
    // the result to 0xF0.
    const std::wstring code = L"%pA0m %pA*v %iocb %iocm %iocv %pA0h %pA0l %pA0v %pA0? %pB0m %pB0? %pB*?";
    EXPECT_EQ(chip.ExpandInterruptCode(code, def, all), L"0xF0 0xF0 4 0xF 15 0xF0 0xF0 0xF0 1 0x0 0 0");

    // Only B5 rising and B6 falling chosen.
    InterruptSettings some;
    some.risingPins.fill(0);
    some.fallingPins.fill(0);
    some.risingPins[1] = 0x20;
    some.fallingPins[1] = 0x40;
    // "%iocv" packs the chosen pins into the mask's bits counted from 0. B5 and B6 are the second
    // and third of the four mask bits, which gives 2 + 4 = 6.
    EXPECT_EQ(chip.ExpandInterruptCode(L"%pA0h %pA0l %pA0v %pA*h %pA*l %iocv", def, some),
              L"0x20 0x40 0x60 0x20 0x40 6");

    // Without a pin map nothing is chosen, while the masks still count.
    InterruptDef plain = def;
    plain.pinMap.clear();
    plain.risingMask = {};
    plain.fallingMask = {};
    plain.risingMask[1] = 0x03;
    // "%iocb" is the number of mask bits: 2 for 0x03 here, 4 for 0xF0 above.
    EXPECT_EQ(chip.ExpandInterruptCode(L"%pB0h %pB0m %pB0v %pB*m %iocb %iocv", plain, all), L"0x0 0x3 0x0 0x3 2 0");
}

// Reset restores the choices but keeps the handler's name.
TEST(InterruptSettingsTest, ResetSelectsEveryPin) {
    InterruptSettings settings;
    settings.handlerMacro = L"Tick";
    settings.edgeMode = 1;
    settings.optionValues[2] = 5;
    settings.risingPins[4] = 0;
    settings.Reset();
    EXPECT_EQ(settings.handlerMacro, L"Tick");
    EXPECT_EQ(settings.edgeMode, 3);
    EXPECT_EQ(settings.optionValues[2], 0);
    EXPECT_EQ(settings.prescale, -1);
    EXPECT_EQ(settings.reserved, 0);
    for (BYTE b : settings.risingPins) EXPECT_EQ(b, 0xFF);
    for (BYTE b : settings.fallingPins) EXPECT_EQ(b, 0xFF);
}

}  // namespace
