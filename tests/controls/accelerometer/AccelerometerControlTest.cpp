// The accelerometer control: its six pins, the pin count of each mode with the exchange of the
// whole entries 2 and 5 in the three-pin mode, its nineteen placeholders, the bag that restores
// the mode before the connections, and the icon frame that hides while simulating.
#include <map>

#include "controls/accelerometer/AccelerometerTexts.h"
#include "controls/harness/ChipRun.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class AccelerometerControlTest : public controltest::ControlFixture {
protected:
    AccelerometerControlTest() : ControlFixture(L"QV5_AVR_Accelerometer.so", accelerometer::kClsidAccelerometer) {}

    static void Put(IUnknown* o, const std::wstring& name, std::int16_t v) {
        vb::PutIntegerProperty(Dispatch(o).Get(), name, v);
    }
    static std::int16_t Get(IUnknown* o, const std::wstring& name) {
        return vb::GetIntegerProperty(Dispatch(o).Get(), name);
    }
    plat::ComPtr<IUnknown> Placed() {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        SetInstance(c, 2);
        return o;
    }
    // Every attribute of a pin entry, to compare whole entries.
    static std::wstring Entry(IQuorvaneComponentV5Ptr& c, LONG i) {
        return c.PinName(i) + L"|" + std::to_wstring(c.DesiredPort(i)) + L"|" + std::to_wstring(c.DesiredBit(i)) +
               L"|" + std::to_wstring(c.Direction(i)) + L"|" + std::to_wstring(c.PortMandatory(i)) + L"|" +
               std::to_wstring(c.BitMandatory(i)) + L"|" + std::to_wstring(c.SamePortAsID(i)) + L"|" +
               std::to_wstring(c.GetPort(i)) + L"|" + std::to_wstring(c.GetBit(i));
    }

    qvtest::TempDir dir;
};

TEST_F(AccelerometerControlTest, ANewInstanceIsSoftwareSpiOnSixPins) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.PinCount(), 6);
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.PinName(5), L"CS");
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%c|%p|%q|%x|%y|%r"), L"ACCEL_2|0|0|0|0|dummy|dummy|%r");
    EXPECT_EQ(Extent(o.Get()).cx, 560 / 15);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AccelerometerControlTest, ModesSetTheCountAndExchangeWholeEntries) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    for (LONG i = 0; i < 6; ++i) {
        c.PutPort(i, 1);
        c.PutBit(i, i);
    }
    const std::wstring two = Entry(c, 2), five = Entry(c, 5);
    // Hardware SPI on channel 2: three pins, entry 2 is code-file pin 6 with all its attributes.
    Put(o.Get(), L"sValue3", 0);
    Put(o.Get(), L"prop_SPI", 1);
    Put(o.Get(), L"prop_HW", 2);
    EXPECT_EQ(c.PinCount(), 3);
    EXPECT_EQ(c.MacroCodeOverride(L"%b|%c|%e|%k"), L"2|0|5|2");
    EXPECT_EQ(Entry(c, 2), five);
    EXPECT_EQ(Entry(c, 5), two);
    // Hardware I2C: two pins, exchanged back.
    Put(o.Get(), L"prop_SPI", 0);
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.MacroCodeOverride(L"%c"), L"1");
    EXPECT_EQ(Entry(c, 2), two);
    // Software I2C: four pins, %b 0 whatever the channel.
    Put(o.Get(), L"sValue3", 1);
    EXPECT_EQ(c.PinCount(), 4);
    EXPECT_EQ(c.MacroCodeOverride(L"%b|%c"), L"0|1");
    // Software SPI to hardware I2C as the page applies it (mode, then bus): exchanged twice.
    Put(o.Get(), L"prop_SPI", 1);
    Put(o.Get(), L"sValue3", 0);
    Put(o.Get(), L"prop_SPI", 0);
    EXPECT_EQ(Entry(c, 2), two);
    EXPECT_EQ(Entry(c, 5), five);
    // Any value but 1 is I2C; unchecked settings pass into the C.
    Put(o.Get(), L"prop_SPI", 7);
    Put(o.Get(), L"prop_HW", 9);
    Put(o.Get(), L"sValue1", 7);
    EXPECT_EQ(c.MacroCodeOverride(L"%b|%c|%p"), L"9|1|7");
    // Only the pins the host sees must be connected.
    c.PutPort(4, -1);
    EXPECT_TRUE(c.ConnectedOK());
    c.PutPort(1, -1);
    EXPECT_FALSE(c.ConnectedOK());
}

TEST_F(AccelerometerControlTest, PortLettersBitsAndTheDornPair) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, DeviceFile(dir, 16, false));
    c.PutPort(2, 3);
    c.PutBit(2, 2);
    c.PutPort(3, 65536 + 4);
    c.PutBit(3, 6);
    EXPECT_EQ(c.MacroCodeOverride(L"%d%e|%f%g|%h%i"), L"b10|e6|0-9");
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_Accelerometer.c"));
    c.PutQvdFilename(DeviceFile(dir, 8, true));
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_Accelerometer.c"));
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y"), L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n|dummy");
    c.PutPort(0, 65536 + 3);
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y|%h%i"), L"0|3|0-1");
    // Wide port 260, a module beyond the letters: the pair addresses it, its letter is "0".
    c.PutPort(0, 65536 + 260);
    c.PutBit(0, 5);
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y|%l%m"), L"1|4|05");
}

TEST_F(AccelerometerControlTest, TheBagRestoresTheModeBeforeTheConnections) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"sValue3", 0);
    for (LONG i = 0; i < 6; ++i) {
        c.PutPort(i, 2);
        c.PutBit(i, i);
    }
    controltest::KeyLog keys;
    Control(o.Get())->SaveToBag(&keys);
    ASSERT_EQ(keys.keys.size(), 17u);
    EXPECT_EQ(keys.keys[12], L"Value1");
    EXPECT_EQ(keys.keys[16], L"_prop_SPI");
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    EXPECT_EQ(l.PinCount(), 3);
    for (LONG i = 0; i < 6; ++i) EXPECT_EQ(Entry(l, i), Entry(c, i)) << i;
}

TEST_F(AccelerometerControlTest, SimulationPassesPinsAndHidesTheFrame) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"sValue3", 0);
    Put(o.Get(), L"prop_SPI", 0);
    const auto before = Render(o.Get());
    c.StartSimulation();
    c.SimWritePins({true, true, true});
    plat::ComVariant pins = c.SimReadPins();
    EXPECT_TRUE(pins.IsArrayOf(VT_BOOL));
    const auto during = Render(o.Get());
    EXPECT_EQ(during->Pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(before->Pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    c.StopSimulation();
    EXPECT_EQ(Render(o.Get())->Pixel(1, 1), before->Pixel(1, 1));
}

// On the chip through the hardware SPI (chip select B2), the part answering as its datasheet
// says: a first byte of the register (bit 7 set to read), then the data. Init powers the part
// on with all three axes and the data rate in bits 4 and 5 of CTRL_REG1 (0x20), the full scale
// in bit 7 of CTRL_REG2 (0x21); each axis is its two registers, low byte first, from OUTX_L
// (0x28), OUTY_L (0x2A) and OUTZ_L (0x2C).
TEST_F(AccelerometerControlTest, TheChipSetsThePartUpAndReadsItsThreeAxes) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"sValue3", 0);
    Put(o.Get(), L"prop_SPI", 1);
    Put(o.Get(), L"prop_HW", 1);
    Put(o.Get(), L"sValue1", 2);
    Put(o.Get(), L"sValue2", 1);
    ASSERT_EQ(c.PinCount(), 3);
    c.PutPort(2, 1);
    c.PutBit(2, 2);
    std::map<int, int> registers = {{0x28, 0x34}, {0x29, 0x12}, {0x2A, 0xCD}, {0x2B, 0xAB}, {0x2C, 0x01}, {0x2D, 0x80}};
    std::vector<std::uint8_t> transfer;
    controlcode::ChipRun run;
    run.Declare("volatile KT_SINT16 axes[3];");
    run.AddComponent(c, L"ACCEL_2");
    run.Main(
        "\tQVD_ACCEL_2_Accel_Init();\n\taxes[0] = QVD_ACCEL_2_Accel_ReadX();\n"
        "\taxes[1] = QVD_ACCEL_2_Accel_ReadY();\n\taxes[2] = QVD_ACCEL_2_Accel_ReadZ();\n");
    run.SpiDevice([&](std::uint8_t in) {
        transfer.push_back(in);
        if (transfer.size() < 2) return std::uint8_t{0};
        const int reg = transfer[0] & 0x3F;
        if (transfer[0] & 0x80) return static_cast<std::uint8_t>(registers[reg]);
        registers[reg] = in;
        return std::uint8_t{0};
    });
    run.OnPinChange([&](controlcode::ChipRun&, const controlcode::PinChange& p) {
        if (p.port == 'B' && p.bit == 2 && p.level == 1) transfer.clear();
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(registers[0x20], 0xC7 | 2 << 4);
    EXPECT_EQ(registers[0x21], 0x80);
    EXPECT_EQ(run.Signed("axes", 2, 0), 0x1234);
    EXPECT_EQ(run.Signed("axes", 2, 1), static_cast<std::int16_t>(0xABCD));
    EXPECT_EQ(run.Signed("axes", 2, 2), static_cast<std::int16_t>(0x8001));
}

}  // namespace
