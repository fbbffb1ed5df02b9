// The SPI control's C on a simulated chip: the send macro's byte reaches the device on the
// bus through the SPI peripheral and the receive macro gives the device's answer; the enable
// pins go low while enabled; the software SPI clocks the byte out on its own pins.
#include "controls/harness/ChipRun.h"
#include "controls/spi_legacy/SPI_LegacyTexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;

class SPILegacyChipTest : public controltest::ControlFixture {
protected:
    SPILegacyChipTest() : ControlFixture(L"QV5_AVR_SPI_Legacy.so", spi_legacy::kClsidSPI_Legacy) {}

    plat::ComPtr<IUnknown> Spi() {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetInstance(c, 1);
        SetTarget(c, DeviceFile(dir, "m328p.qvd", {{"PortBits", "8"}}, {"#define KT_SPI_1_MISO_PORT portb"}));
        return o;
    }
    qvtest::TempDir dir;
};

TEST_F(SPILegacyChipTest, TheHardwareSpiSendsAndReadsTheDevicesAnswer) {
    plat::ComPtr<IUnknown> o = Spi();
    IQuorvaneComponentV5Ptr c(o.Get());
    ChipRun run;
    run.Declare("volatile KT_UINT8 got[2];\n");
    run.AddComponent(c, L"SPI1");
    std::vector<std::uint8_t> seen;
    run.SpiDevice([&](std::uint8_t b) {
        seen.push_back(b);
        return static_cast<std::uint8_t>(b == 0xFF ? 0x5A : 0x00);
    });
    run.Main(
        "\tQVD_SPI1_SPI_Init();\n"
        "\tQVD_SPI1_SPI_DAC_Enable(1);\n"
        "\tQVD_SPI1_SPI_Send_Char(0x41);\n"
        "\tgot[0] = QVD_SPI1_SPI_Get_Char();\n"
        "\tQVD_SPI1_SPI_DAC_Enable(0);\n"
        "\tgot[1] = PORTB;\n");
    ASSERT_TRUE(run.Run()) << run.Log();
    ASSERT_EQ(run.Spi().size(), 2u);
    EXPECT_EQ(run.Spi()[0].sent, 0x41);
    EXPECT_EQ(run.Spi()[1].sent, 0xFF);
    EXPECT_EQ(run.Unsigned("got", 1, 0), 0x5A);
    // Both enable pins (bits 7 and 6) high again at the end.
    EXPECT_EQ(run.Unsigned("got", 1, 1) & 0xC0, 0xC0);
    // The DAC enable went low around the transfers.
    bool low = false;
    for (const controlcode::PinChange& p : run.Changes('B', 7))
        if (p.driven && p.level == 0) low = true;
    EXPECT_TRUE(low);
}

// The hardware SPI's clock divider: SPR1:SPR0 of SPCR 00 for 4, 01 for 16, 10 for 64, the
// peripheral on (SPE) as the master (MSTR).
TEST_F(SPILegacyChipTest, TheDividerSetsTheRateBitsOfTheControlRegister) {
    const struct {
        LONG clock;
        int bits;
    } dividers[] = {{0, 0}, {1, 1}, {2, 2}};
    for (const auto& [clock, bits] : dividers) {
        SCOPED_TRACE(clock);
        plat::ComPtr<IUnknown> o = Spi();
        IQuorvaneComponentV5Ptr c(o.Get());
        vb::PutLongProperty(Dispatch(o.Get()).Get(), L"ppSPI_clock", clock);
        ChipRun run;
        run.Declare("volatile KT_UINT8 control;\n");
        run.AddComponent(c, L"SPI1");
        run.Main("\tQVD_SPI1_SPI_Init();\n\tcontrol = SPCR;\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        EXPECT_EQ(run.Unsigned("control", 1) & 0x53, 0x50u | static_cast<unsigned>(bits));
    }
}

// Mode 0 on port D: the byte 0xA5 is read off the data pin at each rising clock edge, and the
// input pin held high reads 0xFF.
TEST_F(SPILegacyChipTest, TheSoftwareSpiClocksTheByteOutOnItsPins) {
    plat::ComPtr<IUnknown> o = Spi();
    IQuorvaneComponentV5Ptr c(o.Get());
    vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"prop_bSW", 1);
    const LONG pins[][2] = {{3, 2}, {3, 3}, {3, 4}};  // SDO D2, SCK D3, SDI D4
    for (LONG i = 0; i < 3; ++i) {
        c.PutPort(i + 2, pins[i][0]);
        c.PutBit(i + 2, pins[i][1]);
    }
    ChipRun run;
    run.Declare("volatile KT_UINT8 got;\n");
    run.AddComponent(c, L"SPI1");
    run.Drive('D', 4, 1);
    run.Main(
        "\tQVD_SPI1_SPI_Init();\n"
        "\tQVD_SPI1_SPI_Send_Char(0xA5);\n"
        "\tgot = QVD_SPI1_SPI_Get_Char();\n");
    ASSERT_TRUE(run.Run()) << run.Log();
    int byte = 0, edges = 0;
    for (const controlcode::PinChange& p : run.Changes('D', 3)) {
        if (!p.driven || p.level != 1 || edges >= 8) continue;
        int data = 0;
        for (const controlcode::PinChange& d : run.Changes('D', 2))
            if (d.cycle <= p.cycle) data = d.level;
        byte = (byte << 1) | data;
        ++edges;
    }
    EXPECT_EQ(edges, 8);
    EXPECT_EQ(byte, 0xA5);
    EXPECT_EQ(run.Unsigned("got", 1), 0xFF);
}

}  // namespace
