// The CAN control's C on the chip: the defines hold the register model's values, the
// initialisation writes them to the controller over SPI, and the receive macros read back what
// the simulation reads for the same frames.
#include <array>
#include <map>

#include "controls/can/CANTexts.h"
#include "controls/framework/VNodeMessage.h"
#include "controls/harness/CanController.h"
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

TEST_F(CanChipTest, TheReceiveMacrosReadTheBufferTheyNameAsTheSimulationDoes) {
    // The first batch fills buffer 0 only; after a SetMode the second fills both.
    using Controller = controlcode::CanController;
    const std::vector<std::array<Controller::Frame, 2>> batches = {
        {Controller::Standard(0x123, {0x11, 0x22, 0x33}), Controller::Frame{}},
        {Controller::Standard(0x055, {0xA1, 0xB2}), Controller::Standard(0x7A5, {1, 2, 3, 4, 5, 6, 7, 8})},
    };
    // Per batch: CheckRx of both buffers, then of buffers 0, 1, 2 the length and the identifier
    // registers, and of buffer arguments 0, 1, 5 the data bytes 0..8.
    constexpr int kPerBatch = 2 + 3 * 3 + 3 * 9;

    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 0);
    c.PutPort(0, 1);
    c.PutBit(0, 2);
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    // Both buffers take every frame, buffer 0 first.
    vb::PutIntegerProperty(d.Get(), L"RXB0CTRL_VAL", 1);
    vb::PutIntegerProperty(d.Get(), L"RXB1CTRL_VAL", 1);
    vb::PutIntegerProperty(d.Get(), L"RXB0ROLL", 0);
    ASSERT_TRUE(c.ConnectedOK());

    std::vector<int> simulated;
    for (const auto& batch : batches) {
        for (const Controller::Frame& f : batch)
            if (f.present)
                c.VNodeMsgWrite(0,
                                VNodeMessage::MakeCan(static_cast<WORD>(f.sidh << 3 | f.sidl >> 5), f.data, 3).Bytes());
        for (BYTE b : {0, 1}) simulated.push_back(c.SimMacroCall(13, {b}).result);
        for (BYTE b : {0, 1, 2})
            for (LONG index : {16, 20, 21}) simulated.push_back(c.SimMacroCall(index, {b}).result);
        for (BYTE b : {0, 1, 5})
            for (BYTE i = 0; i < 9; ++i) simulated.push_back(c.SimMacroCall(17, {b, i}).result);
    }
    ASSERT_EQ(simulated.size(), batches.size() * kPerBatch);

    controlcode::ChipRun run;
    run.Declare("KT_UINT8 got[" + std::to_string(batches.size() * kPerBatch) + "];");
    run.AddComponent(c, L"CAN_0");
    run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) + R"(
	KT_UINT8 n = 0, batch, b, i;
	static const KT_UINT8 buffers[3] = {0, 1, 2}, dataBuffers[3] = {0, 1, 5};
	for (batch = 0; batch < 2; batch++) {
		if (batch)
			QVD_CAN_0_SetMode(0);
		got[n++] = QVD_CAN_0_CheckRx(0);
		got[n++] = QVD_CAN_0_CheckRx(1);
		for (b = 0; b < 3; b++) {
			got[n++] = QVD_CAN_0_GetRxDataCount(buffers[b]);
			got[n++] = QVD_CAN_0_GetRxIdLow(buffers[b]);
			got[n++] = QVD_CAN_0_GetRxIdHigh(buffers[b]);
		}
		for (b = 0; b < 3; b++)
			for (i = 0; i < 9; i++)
				got[n++] = QVD_CAN_0_GetRxData(dataBuffers[b], i);
	})");
    Controller controller;
    controller.batches = batches;
    run.SpiDevice([&controller](std::uint8_t in) { return controller.Exchange(in); });
    run.OnPinChange([&controller](controlcode::ChipRun&, const controlcode::PinChange& p) {
        if (p.port == 'B' && p.bit == 2 && p.level == 1) controller.Deselect();
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    for (size_t k = 0; k < simulated.size(); ++k)
        EXPECT_EQ(static_cast<int>(run.Unsigned("got", 1, k)), simulated[k])
            << "batch " << k / kPerBatch << ", item " << k % kPerBatch;
    // The frames themselves, as a check of the stand-in and the simulation alike.
    EXPECT_EQ(simulated[kPerBatch + 2], 2);  // length of buffer 0 in the second batch
    EXPECT_EQ(simulated[kPerBatch + 5], 8);  // length of buffer 1
    EXPECT_EQ(simulated[kPerBatch + 7], 0x7A5 >> 3);
    EXPECT_TRUE(boxes.empty());
}

// SetOutputs drives the controller's two buffer-full pins as outputs: its value's bits 0 and 1
// go to BFPCTRL's B0BFS and B1BFS (bits 4 and 5), the register's other bits kept.
TEST_F(CanChipTest, SetOutputsWritesThePinStatesOfBfpctrl) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 0);
    c.PutPort(0, 1);
    c.PutBit(0, 2);
    ASSERT_TRUE(c.ConnectedOK());
    controlcode::ChipRun run;
    run.Declare("KT_UINT8 got[4];");
    run.AddComponent(c, L"CAN_0");
    run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) + R"(
	QVD_CAN_0_SetOutputs(1);
	got[0] = QVD_CAN_0_ReadRegister(0x0C);
	QVD_CAN_0_SetOutputs(2);
	got[1] = QVD_CAN_0_ReadRegister(0x0C);
	QVD_CAN_0_SetOutputs(3);
	got[2] = QVD_CAN_0_ReadRegister(0x0C);
	QVD_CAN_0_SetOutputs(0);
	got[3] = QVD_CAN_0_ReadRegister(0x0C);)");
    controlcode::CanController controller;
    run.SpiDevice([&controller](std::uint8_t in) { return controller.Exchange(in); });
    run.OnPinChange([&controller](controlcode::ChipRun&, const controlcode::PinChange& p) {
        if (p.port == 'B' && p.bit == 2 && p.level == 1) controller.Deselect();
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    // BFPCTRL as the initialisation set it (12 for a new control: both pins outputs, low).
    EXPECT_EQ(run.Bytes("got"), (std::vector<std::uint8_t>{0x1C, 0x2C, 0x3C, 0x0C}));
}

// The same loads and requests in the simulation and on the chip: each frame the simulation puts
// on the bus is the transmit buffer the chip asks the controller to send, as its registers hold
// it then (an identifier of SIDH * 8 + SIDL / 32, the length, its data bytes).
TEST_F(CanChipTest, TheTransmitMacrosSendWhatTheSimulationSends) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 0);
    c.PutPort(0, 1);
    c.PutBit(0, 2);
    ASSERT_TRUE(c.ConnectedOK());
    // Macro indices: 12 SendBuffer, 18 SetTxData, 19 SetTxId.
    const struct {
        LONG index;
        std::vector<BYTE> args;
        const char* call;
    } calls[] = {
        {12, {0}, "QVD_CAN_0_SendBuffer(0)"},
        {19, {1, 0x56, 0x40}, "QVD_CAN_0_SetTxId(1, 0x56, 0x40)"},
        {18, {1, 3, 1, 2, 3, 4, 5, 6, 7, 8}, "QVD_CAN_0_SetTxData(1, 3, 1, 2, 3, 4, 5, 6, 7, 8)"},
        {12, {1}, "QVD_CAN_0_SendBuffer(1)"},
        {19, {0, 0xFF, 0xFF}, "QVD_CAN_0_SetTxId(0, 0xFF, 0xFF)"},
        {18,
         {0, 8, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87},
         "QVD_CAN_0_SetTxData(0, 8, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87)"},
        {12, {0}, "QVD_CAN_0_SendBuffer(0)"},
        {12, {2}, "QVD_CAN_0_SendBuffer(2)"},
        {12, {5}, "QVD_CAN_0_SendBuffer(5)"},
    };
    std::vector<std::vector<BYTE>> simulated;
    std::string body = plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode()));
    for (const auto& k : calls) {
        c.SimMacroCall(k.index, k.args);
        body += std::string("\t") + k.call + ";\n";
        for (;;) {
            const std::optional<VNodeMessage> m = UnwrapFetchedMessage([&] {
                const plat::ComVariant v = c.GeneralMethod(0, plat::ComVariant());
                std::vector<BYTE> bytes;
                if (v.IsArrayOf(VT_UI1)) plat::ReadByteArray(v.parray, bytes);
                return bytes;
            }());
            if (!m) break;
            simulated.push_back(m->Payload());
        }
    }
    ASSERT_EQ(simulated.size(), 4u);

    controlcode::ChipRun run;
    run.AddComponent(c, L"CAN_0");
    run.Main(body);
    controlcode::CanController controller;
    run.SpiDevice([&controller](std::uint8_t in) { return controller.Exchange(in); });
    run.OnPinChange([&controller](controlcode::ChipRun&, const controlcode::PinChange& p) {
        if (p.port == 'B' && p.bit == 2 && p.level == 1) controller.Deselect();
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    std::vector<std::vector<BYTE>> sent;
    for (const std::vector<std::uint8_t>& r : controller.sent) {
        const int id = r[1] * 8 + r[2] / 32, dlc = r[5] & 0x0F;
        std::vector<BYTE> frame = {static_cast<BYTE>(id >> 8), static_cast<BYTE>(id), static_cast<BYTE>(dlc)};
        frame.insert(frame.end(), r.begin() + 6, r.begin() + 6 + std::min(dlc, 8));
        sent.push_back(frame);
    }
    EXPECT_EQ(sent, simulated);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
