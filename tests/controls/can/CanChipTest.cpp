// The CAN control's C on the chip: the defines hold the register model's values, and the
// initialisation writes them to the controller over SPI.
#include <map>

#include "controls/can/CANTexts.h"
#include "controls/harness/ChipRun.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class CanChipTest : public controltest::ControlFixture {
protected:
    CanChipTest() : ControlFixture(L"QV5_AVR_CAN.so", canbus::kClsidCAN) {}
};

TEST_F(CanChipTest, TheInitialisationWritesTheDefinesToTheController) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 0);
    c.PutPort(0, 1);
    c.PutBit(0, 2);
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    vb::PutIntegerProperty(d.Get(), L"RXB0ROLL", 0);
    vb::PutIntegerProperty(d.Get(), L"BFPCTRL_VAL", 2);
    vb::PutIntegerProperty(d.Get(), L"TXB2SID_VAL", 0x123);
    ASSERT_TRUE(c.ConnectedOK());

    controlcode::ChipRun run;
    run.AddComponent(c, L"CAN_0");
    run.AddCode(R"(_Static_assert(TXB0CTRL_VAL == 3 && TXB0SIDH_VAL == 86 && TXB0SIDL_VAL == 0, "TXB0");
_Static_assert(TXB0DLC_VAL == 2 && TXB0DB0_VAL == 85 && TXB0DB1_VAL == 170 && TXB0DB7_VAL == 0, "TXB0 data");
_Static_assert(TXB1DB0_VAL == 9 && TXB1DB7_VAL == 2 && TXB2SIDH_VAL == 0x24 && TXB2SIDL_VAL == 0x60, "TXB1 TXB2");
_Static_assert(RXB0CTRL_VAL == 100 && RXB1CTRL_VAL == 96, "modes");
_Static_assert(RXF0SIDH_VAL == 87 && RXF0SIDL_VAL == 32 && RXF5SIDH_VAL == 255 && RXF5SIDL_VAL == 224, "filters");
_Static_assert(RXM0SIDH_VAL == 255 && RXM1SIDL_VAL == 224, "masks");
_Static_assert(CNF1_VAL == 9 && CNF2_VAL == 144 && CNF3_VAL == 2, "timing");
_Static_assert(BFPCTRL_VAL + 0 == 15 && TXRTSCTRL_VAL + 0 == 0, "pins");)");
    run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())));
    run.SpiDevice([](std::uint8_t) { return std::uint8_t{0}; });
    ASSERT_TRUE(run.Run()) << run.Log();

    const std::vector<controlcode::SpiByte>& spi = run.Spi();
    ASSERT_FALSE(spi.empty());
    EXPECT_EQ(spi[0].sent, 0xC0);  // reset first
    std::map<int, int> written;
    std::vector<int> order;
    for (size_t i = 1; i + 2 < spi.size() + 0; i += 3) {
        ASSERT_EQ(spi[i].sent, 0x02) << i;  // every later byte is part of a register write
        written[spi[i + 1].sent] = spi[i + 2].sent;
        order.push_back(spi[i + 1].sent);
    }
    EXPECT_EQ((spi.size() - 1) % 3, 0u);
    const std::map<int, int> expected = {
        {0x2A, 9},  {0x29, 144}, {0x28, 2},   {0x00, 87},   {0x01, 32},   {0x04, 255}, {0x05, 224}, {0x08, 88},
        {0x09, 0},  {0x20, 255}, {0x21, 224}, {0x25, 224},  {0x60, 100},  {0x70, 96},  {0x0C, 15},  {0x0D, 0},
        {0x30, 3},  {0x31, 86},  {0x32, 0},   {0x35, 2},    {0x36, 85},   {0x37, 170}, {0x3D, 0},   {0x40, 2},
        {0x41, 88}, {0x46, 9},   {0x4D, 2},   {0x51, 0x24}, {0x52, 0x60}, {0x55, 0},   {0x0F, 0}};
    for (const auto& [address, value] : expected) {
        ASSERT_TRUE(written.count(address)) << std::hex << address;
        EXPECT_EQ(written[address], value) << std::hex << address;
    }
    // The controller leaves its configuration mode last, with the chip select up again.
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), 0x0F);
    EXPECT_EQ(run.Level('B', 2), 1);
}

}  // namespace
