#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"
#include "targets/ChipFixture.h"

namespace {

using chiptest::ChipFixture;

struct BadFile {
    const char* what;
    std::function<void(ChipFixture&)> change;
    int code;
};

TEST(ChipLoaderTest, MalformedFilesGiveTheirStepsCode) {
    const BadFile cases[] = {
        {"Pins 0", [](ChipFixture& f) { f.Set("Device", "Pins", "0"); }, 256},
        {"Pins negative", [](ChipFixture& f) { f.Set("Device", "Pins", "-3"); }, 256},
        {"Pins huge", [](ChipFixture& f) { f.Set("Device", "Pins", "2147483647"); }, 256},
        {"Pins 257", [](ChipFixture& f) { f.Set("Device", "Pins", "257"); }, 256},
        {"Pins 256 is in range: label of pin 5", [](ChipFixture& f) { f.Set("Device", "Pins", "256"); }, 2308},
        {"no [Device]", [](ChipFixture& f) { f.RemoveSection("Device"); }, 256},
        {"Ports missing", [](ChipFixture& f) { f.Remove("Device", "Ports"); }, 512},
        {"Ports above 16", [](ChipFixture& f) { f.Set("Device", "Ports", "17"); }, 512},
        {"ConfigCount 0", [](ChipFixture& f) { f.Set("Device", "ConfigCount", "0"); }, 768},
        {"ConfigCount 19", [](ChipFixture& f) { f.Set("Device", "ConfigCount", "19"); }, 768},
        {"ConfigCount negative", [](ChipFixture& f) { f.Set("Device", "ConfigCount", "-2"); }, 768},
        {"ConfigAddress missing", [](ChipFixture& f) { f.Remove("Device", "ConfigAddress"); }, 1024},
        {"ConfigAddress 0X", [](ChipFixture& f) { f.Set("Device", "ConfigAddress", "0X2007"); }, 1025},
        {"ConfigAddress not hex", [](ChipFixture& f) { f.Set("Device", "ConfigAddress", "0x20G7"); }, 1026},
        {"ADCBits missing", [](ChipFixture& f) { f.Set("Device", "ADCPins", "2"); }, 1280},
        {"ADCBits too wide",
         [](ChipFixture& f) {
             f.Set("Device", "ADCPins", "2");
             f.Set("Device", "ADCBits", "33");
         },
         1280},
        {"ADCPins negative", [](ChipFixture& f) { f.Set("Device", "ADCPins", "-1"); }, 1281},
        {"ADCPins huge", [](ChipFixture& f) { f.Set("Device", "ADCPins", "100000"); }, 1281},
        {"MaxClock missing", [](ChipFixture& f) { f.Remove("Device", "MaxClock"); }, 1792},
        {"MaxClock negative", [](ChipFixture& f) { f.Set("Device", "MaxClock", "-5"); }, 1792},
        {"PrescalerBits 40", [](ChipFixture& f) { f.Set("Device", "PrescalerBits", "40"); }, 2048},
        {"ClockDivider negative", [](ChipFixture& f) { f.Set("Device", "ClockDivider", "-1"); }, 2049},
        {"label of pin 3", [](ChipFixture& f) { f.Remove("Pins", "Pin3"); }, 2306},
        {"bit 8 on pin 4", [](ChipFixture& f) { f.Set("Ports", "PortPin4", "0108"); }, 2563},
        {"pin 4 on a port the chip lacks", [](ChipFixture& f) { f.Set("Ports", "PortPin4", "0200"); }, 2563},
        {"mask of port 1 missing", [](ChipFixture& f) { f.Remove("PortMasks", "PortMask1"); }, 2817},
        {"mask of port 1 not hex", [](ChipFixture& f) { f.Set("PortMasks", "PortMask1", "12G"); }, 2832},
        {"analogue input on pin 5 of 4",
         [](ChipFixture& f) {
             f.Set("Device", "ADCPins", "2");
             f.Set("Device", "ADCBits", "10");
             f.Set("ADCPins", "ADC0", "1");
             f.Set("ADCPins", "ADC1", "5");
         },
         3073},
        {"Directives missing", [](ChipFixture& f) { f.Remove("Code", "Directives"); }, 3840},
        {"DelayCmdUs missing", [](ChipFixture& f) { f.Remove("Code", "DelayCmdUs"); }, 7936},
        {"InitialPortLetter missing", [](ChipFixture& f) { f.Remove("Code", "InitialPortLetter"); }, 8704},
        {"ConfigData missing", [](ChipFixture& f) { f.Remove("Code", "ConfigData"); }, 8960},
        {"code key reads notfound", [](ChipFixture& f) { f.Set("Code", "MainEnd", "notFound"); }, 4352},
        {"GeneralInit missing", [](ChipFixture& f) { f.Remove("Interrupts", "GeneralInit"); }, 9472},
        {"interrupt count 33", [](ChipFixture& f) { f.Set("Interrupts", "Count", "33"); }, 9728},
        {"interrupt count negative", [](ChipFixture& f) { f.Set("Interrupts", "Count", "-1"); }, 9728},
        {"interrupt key 2 missing",
         [](ChipFixture& f) {
             f.Set("Interrupts", "Count", "2");
             f.Set("Interrupts", "1", "TMR0");
             f.Set("TMR0", "Name", "Timer 0");
         },
         9985},
        {"interrupt section 2 without a name",
         [](ChipFixture& f) {
             f.Set("Interrupts", "Count", "2");
             f.Set("Interrupts", "1", "TMR0");
             f.Set("Interrupts", "2", "INT0");
             f.Set("TMR0", "Name", "Timer 0");
             f.Set("INT0", "EnableCode", "x");
         },
         10000},
    };
    for (const BadFile& c : cases) {
        ChipFixture fixture;
        c.change(fixture);
        BVPICDevice chip;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(fixture.Load(chip), c.code) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.what;
        // A failed load leaves no tables behind.
        EXPECT_EQ(chip.GetPortCount(), 0) << c.what;
        EXPECT_EQ(chip.GetPortState(), nullptr) << c.what;
        EXPECT_EQ(chip.GetPinPortRef(1).GetIndex(), 0xFFF) << c.what;
        EXPECT_EQ(chip.GetPortMask(PortRef(PortRef::MakeRaw(0, 8, 0))), 0u) << c.what;
    }
}

TEST(ChipLoaderTest, FileLookUp) {
    ChipFixture fixture;
    BVPICDevice chip;
    ASSERT_EQ(fixture.Load(chip, "MixedCase"), 0);
    const std::wstring folder = plat::FromPath(fixture.Folder().path());

    // The name is matched without case, as on the platform the files come from.
    BVPICDevice other;
    EXPECT_EQ(other.LoadFromFolder(folder, L"MIXEDCASE"), 0);
    EXPECT_EQ(other.GetFilePath(), folder + L"/MixedCase.qvd");
    EXPECT_EQ(other.GetRequestedName(), L"MIXEDCASE");

    EXPECT_EQ(other.LoadFromFolder(folder, L"NONE"), 512);
    EXPECT_EQ(other.GetFilePath(), folder + L"/NONE.qvd");
    // A name that would leave the chip folder names no chip, even when such a file exists.
    qvtest::TempDir outside;
    qvtest::WriteAll(outside / "Escape.qvd", fixture.Text());
    ASSERT_EQ(outside.path().parent_path(), fixture.Folder().path().parent_path());
    const std::wstring escape = L"../" + plat::FromPath(outside.path().filename()) + L"/Escape";
    EXPECT_EQ(BVPICDevice().LoadFromFolder(folder, escape), 512);
    EXPECT_EQ(BVPICDevice().LoadFromFolder(folder, L"..\\MixedCase"), 512);
    EXPECT_EQ(BVPICDevice().LoadFromFolder(folder, L""), 512);
}

TEST(ChipLoaderTest, ValuesOfALoadedChip) {
    ChipFixture fixture;
    fixture.Set("Device", "AltChipName", "alt");
    fixture.Set("Device", "Family", "fam");
    fixture.Set("Device", "ADCPins", "2");
    fixture.Set("Device", "ADCBits", "10");
    fixture.Set("Device", "ClockOverrideValue", "-100");
    fixture.Set("Device", "ProgrammerOverride", "QVD/prog.sh");
    fixture.Set("Device", "DefaultPackageType", "1");
    fixture.Set("ADCPins", "ADC0", "2");
    fixture.Set("ADCPins", "ADC1", "4");
    fixture.Set("ICD", "ClockPin", "3");
    fixture.Set("ICD", "DataPort", "2");
    fixture.Set("Ports", "PortPin1", "ffff");
    fixture.Set("Ports", "PortPin2", "xyz");
    fixture.Set("Ports", "PortPin3", "0x0101");
    fixture.Set("Code", "MainStart", "a\\nb\\tc");
    fixture.Set("Defines", "Define1", "#define ONE");
    fixture.Set("Defines", "Define2", "#define TWO");
    fixture.Set("Defines", "Define4", "#define FOUR");
    fixture.Set("Config", "0", "255");
    fixture.Set("Config", "Name0", "OSC");
    fixture.Set("Config", "1", "0");
    fixture.Set("Config", "Name1", "ZERO");
    fixture.Set("Config", "3", "-5");
    fixture.Set("Config", "Name3", "IGNORED");
    fixture.Remove("Device", "ChipName");

    BVPICDevice chip;
    ASSERT_EQ(fixture.Load(chip), 0);
    EXPECT_EQ(chip.GetChipName(), L"TEST");  // the requested name
    EXPECT_EQ(chip.GetQuorvaneProduct(), L"PIC");
    EXPECT_EQ(chip.GetFamily(), L"fam");
    EXPECT_EQ(chip.GetConfigAddress(), 8199);
    EXPECT_EQ(chip.GetPinCount(), 4);
    EXPECT_EQ(chip.GetPortCount(), 2);
    EXPECT_EQ(chip.GetClockOverrideValue(), 0);
    EXPECT_TRUE(chip.HasProgrammerOverride());
    EXPECT_EQ(chip.GetPackageSides(), 4);
    EXPECT_EQ(chip.GetICDClockPort(), 1);
    EXPECT_EQ(chip.GetICDClockPin(), 3);
    EXPECT_EQ(chip.GetICDDataPort(), 2);
    EXPECT_EQ(chip.GetICDDataPin(), 7);
    EXPECT_FALSE(chip.IsIndustrialController());
    EXPECT_EQ(chip.GetMainStart(), L"a\nb\tc");
    EXPECT_EQ(chip.GetDefines(), (std::vector<std::wstring>{L"#define ONE", L"#define TWO"}));

    EXPECT_TRUE(chip.HasConfigValues());
    EXPECT_EQ(chip.GetConfigValue(0), 255);
    EXPECT_EQ(chip.GetConfigName(0), L"OSC");
    EXPECT_EQ(chip.GetConfigValue(1), 0);  // 0 is a value
    EXPECT_EQ(chip.GetConfigName(1), L"ZERO");
    EXPECT_EQ(chip.GetConfigValue(3), -1);
    EXPECT_EQ(chip.GetConfigName(3), L"");
    EXPECT_EQ(chip.GetConfigValue(18), -1);

    // Pins: 1 and 2 are no port pins ("ffff", "xyz"), 3 is B1, 4 is B0.
    int bit = 0;
    for (int pin : {1, 2}) EXPECT_EQ(chip.GetPinPortRef(pin, &bit).GetIndex(), 0xFFF) << pin;
    EXPECT_EQ(chip.GetPinPortRef(3, &bit).GetRaw(false), PortRef::MakeRaw(1, 8, 0));
    EXPECT_EQ(bit, 1);
    // Pins outside 1 ... 4 answer for pin 1.
    EXPECT_EQ(chip.GetPinPortRef(0).GetIndex(), 0xFFF);
    EXPECT_EQ(chip.GetPinLabel(5), L"RA0");
    EXPECT_EQ(chip.GetPinLabel(4), L"RB0");

    EXPECT_EQ(chip.GetADCCount(), 2);
    EXPECT_EQ(chip.GetADCPin(1), 4);
    EXPECT_EQ(chip.GetADCPin(2), -1);
    EXPECT_EQ(chip.GetADCChannelOfPin(4), 1);
    EXPECT_EQ(chip.GetADCChannelOfPin(3), -1);
    ASSERT_NE(chip.GetAnalogState(), nullptr);
    EXPECT_EQ(chip.GetAnalogState()->GetCount(), 2);
    ASSERT_NE(chip.GetPortState(), nullptr);
    EXPECT_FALSE(chip.GetPortState()->HasRegisters());
}

TEST(ChipLoaderTest, PortsAndTheirNames) {
    ChipFixture fixture;
    BVPICDevice chip;
    ASSERT_EQ(fixture.Load(chip), 0);
    // Without an [ICD] section the in-circuit debugging pins are the defaults.
    EXPECT_EQ(chip.GetICDClockPort(), 1);
    EXPECT_EQ(chip.GetICDClockPin(), 6);
    EXPECT_EQ(chip.GetICDDataPort(), 1);
    EXPECT_EQ(chip.GetICDDataPin(), 7);
    struct Case {
        DWORD raw;
        DWORD mask;
        const wchar_t* name;
    };
    const Case cases[] = {
        {0, 0x03, L"PORTA"},                          // bare: the whole port
        {PortRef::MakeRaw(1, 4, 4), 0x0F, L"PORTB"},  // bits 4-7 of B
        {PortRef::MakeRaw(0, 8, 2), 0x00, L""},       // port A has no bits from 2 on
        {PortRef::MakeRaw(1, 8, 40), 0x00, L""},      // shifted out of the mask
        {2, 0x00, L""},                               // no port C
        {PortRef::kNoPort, 0x00, L""},
    };
    for (const Case& c : cases) {
        PortRef ref;
        ref.Set(c.raw, true);
        EXPECT_EQ(chip.GetPortMask(ref), c.mask) << std::hex << c.raw;
        EXPECT_EQ(chip.GetPortName(ref), c.name) << std::hex << c.raw;
    }

    EXPECT_EQ(chip.ParsePortRef(L"PORTB1").GetRaw(false), PortRef::MakeRaw(1, 8, 8));
    EXPECT_EQ(chip.ParsePortRef(L"PORTB").GetRaw(false), PortRef::MakeRaw(1, 8, 0));
    EXPECT_EQ(chip.ParsePortRef(L"portb").GetIndex(), 0xFFF);
    EXPECT_EQ(chip.ParsePortRef(L"").GetIndex(), 0xFFF);
    EXPECT_EQ(chip.ParsePortRef(L"PORTC").GetIndex(), 0xFFF);
    EXPECT_EQ(chip.ParsePortByte(L"PORTB1", 0).GetRaw(false), PortRef::MakeRaw(1, 8, 0));
    EXPECT_EQ(chip.ParsePortByte(L"PORTB", 1).GetIndex(), 0xFFF);
    EXPECT_EQ(chip.ParsePortByte(L"PORTB", -1).GetIndex(), 0xFFF);
}

TEST(ChipLoaderTest, TimerRate) {
    ChipFixture fixture;
    BVPICDevice chip;
    ASSERT_EQ(fixture.Load(chip), 0);
    EXPECT_DOUBLE_EQ(chip.GetTimerRate(4000000, 4, 8, 1, 0), 976.5625);
    EXPECT_DOUBLE_EQ(chip.GetTimerRate(4000000, 4, -1, 1, 100), 2500.0);
    // A file without a divider counts every clock.
    fixture.Remove("Device", "ClockDivider");
    ASSERT_EQ(fixture.Load(chip), 0);
    EXPECT_DOUBLE_EQ(chip.GetTimerRate(4000000, 4, 8, 1, 0), 3906.25);
}

TEST(ChipLoaderTest, IndustrialControllerHasARegisterFile) {
    ChipFixture fixture;
    fixture.Set("Device", "AltChipName", "dorn_system");
    BVPICDevice chip;
    ASSERT_EQ(fixture.Load(chip), 0);
    EXPECT_TRUE(chip.IsIndustrialController());
    ASSERT_NE(chip.GetPortState(), nullptr);
    EXPECT_TRUE(chip.GetPortState()->HasRegisters());
    EXPECT_EQ(chip.GetAnalogState(), nullptr);
}

TEST(ChipLoaderTest, LoadingAChipLeavesOtherChipsAlone) {
    const int limit = PortRef::GetPortLimit();
    ChipFixture small, big;
    big.Set("Device", "Ports", "12");
    for (int i = 2; i < 12; ++i) big.Set("PortMasks", "PortMask" + std::to_string(i), "FF");
    BVPICDevice project, browsed;
    ASSERT_EQ(small.Load(project), 0);
    ASSERT_EQ(big.Load(browsed), 0);
    EXPECT_EQ(PortRef::GetPortLimit(), limit);

    // The project's chip keeps answering against its own two ports.
    PortRef portK;
    portK.SetPort(10, false);
    project.GetPortState()->Write(portK, 0xFF, 0xFF);
    EXPECT_EQ(project.GetPortState()->Read(portK), 0u);
    EXPECT_EQ(project.GetPortMask(portK), 0u);
    browsed.GetPortState()->Write(portK, 0xFF, 0xFF);
    EXPECT_EQ(browsed.GetPortState()->Read(portK), 0xFFu);
}

TEST(ChipLoaderTest, ReloadingReplacesEverything) {
    ChipFixture first;
    first.Set("Interrupts", "Count", "1");
    first.Set("Interrupts", "1", "TMR0");
    first.Set("TMR0", "Name", "Timer 0");
    first.Set("Defines", "Define1", "#define FIRST");
    BVPICDevice chip;
    ASSERT_EQ(first.Load(chip), 0);
    ASSERT_EQ(chip.GetInterruptCount(), 1);

    ChipFixture second;
    second.Set("Device", "Pins", "3");
    second.Remove("Pins", "Pin4");
    ASSERT_EQ(second.Load(chip), 0);
    EXPECT_EQ(chip.GetPinCount(), 3);
    EXPECT_EQ(chip.GetInterruptCount(), 0);
    EXPECT_TRUE(chip.GetDefines().empty());
}

}  // namespace
