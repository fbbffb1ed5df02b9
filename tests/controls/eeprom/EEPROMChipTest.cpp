// The EEPROM control's C on a simulated ATmega328P against the chip's own EEPROM: the chip
// filled with the simulation's cells reads what the simulated read macro gives, and after the
// same writes on both the chip's EEPROM read back equals the simulation's cells; a value above
// a byte keeps its low byte on the chip, and the whole value in the simulation.
#include "controls/eeprom/EepromTexts.h"
#include "controls/harness/ChipRun.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;

constexpr LONG kRead = 0, kWrite = 1;
constexpr int kChipCells = 1024;

class EEPROMChipTest : public controltest::ControlFixture {
protected:
    EEPROMChipTest() : ControlFixture(L"QV5_AVR_EEPROM.so", eeprom::kClsidEEPROM) {}

    static LONG Read(IQuorvaneComponentV5Ptr& c, int address) {
        return c.SimMacroCall(kRead, {static_cast<BYTE>(address >> 8), static_cast<BYTE>(address & 0xFF)}).result;
    }
    static void Write(IQuorvaneComponentV5Ptr& c, int address, int value) {
        c.SimMacroCall(kWrite, {static_cast<BYTE>(address >> 8), static_cast<BYTE>(address & 0xFF),
                                static_cast<BYTE>(value >> 8), static_cast<BYTE>(value & 0xFF)});
    }

    qvtest::TempDir dir;
};

TEST_F(EEPROMChipTest, TheChipsEepromMatchesTheSimulatedCells) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, DeviceFile(dir, "atmega328p.qvd", {{"QuorvaneProduct", "AVR"}, {"EepromSize", "1024"}}));
    SetInstance(c, 1);
    c.StartSimulation();

    // The chip starts with the simulation's contents.
    std::vector<std::uint8_t> cells;
    for (int a = 0; a < kChipCells; ++a) cells.push_back(static_cast<std::uint8_t>(Read(c, a)));
    const std::vector<int> looked = {0, 1, 2, 3, 100, 255, 256, 511, 1023};
    struct Written {
        int address, value;
    };
    const std::vector<Written> writes = {{3, 44}, {0, 0}, {1023, 255}, {256, 1}, {700, 128}};

    ChipRun run;
    run.Declare("volatile KT_UINT8 got[" + std::to_string(looked.size()) + "];\nvolatile KT_UINT8 back;");
    run.AddComponent(c, L"EE1");
    std::string body;
    for (size_t i = 0; i < looked.size(); ++i)
        body += "\tgot[" + std::to_string(i) + "] = QVD_EE1_Read(" + std::to_string(looked[i]) + ");\n";
    for (const Written& w : writes)
        body += "\tQVD_EE1_Write(" + std::to_string(w.address) + ", " + std::to_string(w.value) + ");\n";
    body += "\tQVD_EE1_Write(512, 300);\n\tback = QVD_EE1_Read(512);\n";
    run.Main(body);
    run.SetEeprom(cells);
    ASSERT_TRUE(run.Run()) << run.Log();

    for (size_t i = 0; i < looked.size(); ++i)
        EXPECT_EQ(run.Unsigned("got", 1, i), static_cast<std::uint64_t>(Read(c, looked[i]))) << looked[i];

    for (const Written& w : writes) Write(c, w.address, w.value);
    Write(c, 512, 300);
    const std::vector<std::uint8_t> chip = run.Eeprom();
    ASSERT_EQ(chip.size(), static_cast<size_t>(kChipCells));
    for (int a = 0; a < kChipCells; ++a) {
        if (a == 512) continue;
        EXPECT_EQ(chip[static_cast<size_t>(a)], Read(c, a)) << "cell " << a;
    }
    // The chip's cell is a byte: 300 keeps 44 there, while the simulated cell holds 300.
    EXPECT_EQ(chip[512], 44);
    EXPECT_EQ(run.Unsigned("back", 1), 44u);
    EXPECT_EQ(Read(c, 512), 300);
    c.StopSimulation();
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
