// The Extended CAN control's C on the chip: the defines hold the register bytes, every receive
// mode of both buffers compiles, the initialisation writes the bytes to the controller, and the
// receive macros read the buffer they name.
#include <map>

#include "controls/can2/CAN2Texts.h"
#include "controls/harness/CanController.h"
#include "controls/harness/ChipRun.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class Can2ChipTest : public controltest::ControlFixture {
protected:
    Can2ChipTest() : ControlFixture(L"QV5_AVR_CAN2.so", can2::kClsidCAN2) {}

    // Two interfaces to one control: c for the component calls and d for its properties by name.
    // The object pointer is kept beside them for the calls that need the control itself.
    struct Placed {
        plat::ComPtr<IUnknown> object;
        IQuorvaneComponentV5Ptr c;
        plat::ComPtr<IDispatch> d;
    };
    Placed Make() {
        Placed p;
        p.object = Create();
        p.c = IQuorvaneComponentV5Ptr(p.object.Get());
        p.d = Dispatch(p.object.Get());
        SetTarget(p.c);
        SetInstance(p.c, 0);
        // Port 1, bit 2 is the pin B2 that the tests below watch as chip select. It is put after
        // SetTarget because a device file can place this pin as well.
        p.c.PutPort(0, 1);
        p.c.PutBit(0, 2);
        return p;
    }
};

TEST_F(Can2ChipTest, EveryReceiveModeOfBothBuffersCompiles) {
    // RXBnCTRL, mask SIDL and filter SIDL of each mode, for mask 0x123/0x2ABCD and an enabled
    // filter 0x7FF/0x3FFFF.
    static const int kCtrl[] = {0x20, 0x40, 0x20, 0x60, 0x20, 0x40, 0x20, 0x40};
    // Modes 6 and 7 use the mask as given: the low three bits of 0x123 are 3, shifted to 0x60, and
    // the top two bits of 0x2ABCD add 2 for 0x62. Modes 0 to 2 compare all bits of their frame
    // type, and modes 3 to 5 have a mask of 0.
    static const int kMaskSidl[] = {0xE0, 0xE3, 0xE0, 0, 0, 0, 0x60, 0x62};
    // The low three bits of 0x7FF give 0xE0. 0x08 marks a filter for extended frames, and the top
    // two extension bits add 3, so the values are 0xE0, 0xE8 and 0xEB.
    static const int kFilterSidl[] = {0xE0, 0xEB, 0xE8, 0xE0, 0xE0, 0xE8, 0xE0, 0xEB};
    for (int m = 0; m < 8; ++m) {
        Placed p = Make();
        // Buffer 1 runs through the modes backwards while buffer 0 runs forwards. Eight builds
        // thus cover the eight modes of both buffers, and the two buffers differ in each build.
        const int other = 7 - m;
        vb::PutIntegerProperty(p.d.Get(), L"RXB0CTRL_VAL", static_cast<std::int16_t>(m));
        vb::PutIntegerProperty(p.d.Get(), L"RXB1CTRL_VAL", static_cast<std::int16_t>(other));
        for (const wchar_t* mask : {L"RXM0", L"RXM1"}) {
            vb::PutIntegerProperty(p.d.Get(), std::wstring(mask) + L"SID_VAL", 0x123);
            vb::PutLongProperty(p.d.Get(), std::wstring(mask) + L"EID_VAL", 0x2ABCD);
        }
        for (const wchar_t* filter : {L"RXF0", L"RXF2"}) {
            vb::PutIntegerProperty(p.d.Get(), std::wstring(filter) + L"SID_VAL", 0x7FF);
            vb::PutLongProperty(p.d.Get(), std::wstring(filter) + L"EID_VAL", 0x3FFFF);
        }
        // Modes 1 and 7 are the ones that put the filter's extension into the registers, so its
        // bytes are 0xFF there and 0 in the other modes.
        const bool ext0 = m == 1 || m == 7, ext1 = other == 1 || other == 7;
        char asserts[1024];
        // The checks are made by the C compiler: a wrong define stops the build and its message
        // appears in the log. The chip code needs no run for this.
        std::snprintf(asserts, sizeof asserts,
                      "_Static_assert(RXB0CTRL_VAL == %d && RXB1CTRL_VAL == %d, \"modes\");\n"
                      "_Static_assert(RXM0SIDL_VAL == %d && RXM1SIDL_VAL == %d, \"masks\");\n"
                      "_Static_assert(RXF0SIDH_VAL == 0xFF && RXF0SIDL_VAL == %d && RXF2SIDL_VAL == %d, \"filters\");\n"
                      "_Static_assert(RXF0EID8_VAL == %d && RXF2EID0_VAL == %d, \"extensions\");\n",
                      kCtrl[m], kCtrl[other], kMaskSidl[m], kMaskSidl[other], kFilterSidl[m], kFilterSidl[other],
                      ext0 ? 0xFF : 0, ext1 ? 0xFF : 0);
        controlcode::ChipRun run;
        run.AddComponent(p.c, L"CAN2_0");
        run.AddCode(asserts);
        run.Main(plat::ToUtf8(p.c.MacroCodeOverride(p.c.InitialisationCode())));
        EXPECT_TRUE(run.Build()) << m << "\n" << run.Log();
    }
}

TEST_F(Can2ChipTest, TheInitialisationWritesTheRegistersToTheController) {
    Placed p = Make();
    vb::PutIntegerProperty(p.d.Get(), L"TXB0SID_VAL", 0x123);
    vb::PutLongProperty(p.d.Get(), L"TXB0EID_VAL", 0x2ABCD);
    vb::PutBooleanProperty(p.d.Get(), L"TXB0IsExtended", true);
    vb::PutIntegerProperty(p.d.Get(), L"RXB0ROLL", 0);
    ASSERT_TRUE(p.c.ConnectedOK());

    controlcode::ChipRun run;
    run.AddComponent(p.c, L"CAN2_0");
    run.AddCode(R"(_Static_assert(TXB0SIDH_VAL == 0x24 && TXB0SIDL_VAL == 0x6A && TXB0EID8_VAL == 0xAB, "TXB0");
_Static_assert(TXB0EID0_VAL == 0xCD && TXB1SIDH_VAL == 0x58 && TXB2SIDH_VAL == 0x5A, "identifiers");
_Static_assert(RXB0CTRL_VAL == 0x44 && RXM0SIDL_VAL == 0xE3 && RXF0SIDL_VAL == 0x28, "reception");)");
    // InitialisationCode returns a text that still has placeholders. MacroCodeOverride fills them
    // in for this instance, and without that step the text isn't C.
    run.Main(plat::ToUtf8(p.c.MacroCodeOverride(p.c.InitialisationCode())));
    run.SpiDevice([](std::uint8_t) { return std::uint8_t{0}; });
    ASSERT_TRUE(run.Run()) << run.Log();

    const std::vector<controlcode::SpiByte>& spi = run.Spi();
    ASSERT_FALSE(spi.empty());
    // After the one-byte reset, each register write takes three bytes: 0x02, the address and the
    // value. The loop therefore starts at 1 and goes in steps of 3.
    EXPECT_EQ(spi[0].sent, 0xC0);  // reset first
    std::map<int, int> written;
    std::vector<int> order;
    for (size_t i = 1; i + 2 < spi.size(); i += 3) {
        ASSERT_EQ(spi[i].sent, 0x02) << i;  // every later byte is part of a register write
        // The map keeps the last value sent to an address, so a register written twice is judged
        // by its final state. The order is kept separately for the check at the end.
        written[spi[i + 1].sent] = spi[i + 2].sent;
        order.push_back(spi[i + 1].sent);
    }
    // The loop stops before an incomplete group, so a cut-off write at the end would go unnoticed
    // without this count.
    EXPECT_EQ((spi.size() - 1) % 3, 0u);
    // The identifier bytes are those of the assertions above: 0x123 >> 3 = 0x24 at 0x31, then
    // 0x6A, 0xAB and 0xCD. A register that is written but not listed here doesn't fail the test.
    const std::map<int, int> expected = {
        {0x2A, 9},    {0x29, 144},  {0x28, 2},    {0x00, 0x57}, {0x01, 0x28}, {0x02, 0},    {0x03, 0},    {0x04, 0xFF},
        {0x05, 0xE8}, {0x08, 0x58}, {0x09, 0x08}, {0x20, 0xFF}, {0x21, 0xE3}, {0x22, 0xFF}, {0x23, 0xFF}, {0x27, 0xFF},
        {0x60, 0x44}, {0x70, 0x40}, {0x0C, 12},   {0x0D, 0},    {0x30, 3},    {0x31, 0x24}, {0x32, 0x6A}, {0x33, 0xAB},
        {0x34, 0xCD}, {0x35, 2},    {0x36, 0x55}, {0x37, 0xAA}, {0x40, 2},    {0x41, 0x58}, {0x42, 0},    {0x45, 7},
        {0x46, 9},    {0x4D, 2},    {0x50, 1},    {0x51, 0x5A}, {0x55, 0},    {0x0F, 0}};
    for (const auto& [address, value] : expected) {
        // The presence check comes first because operator[] would insert a missing address with
        // the value 0, which some of the expected registers have.
        ASSERT_TRUE(written.count(address)) << std::hex << address;
        EXPECT_EQ(written[address], value) << std::hex << address;
    }
    // The controller leaves its configuration mode last, with the chip select up again.
    ASSERT_FALSE(order.empty());
    // Bit timing, masks and filters can be written only in configuration mode, so a write moved
    // behind this one would have no effect on the controller.
    EXPECT_EQ(order.back(), 0x0F);
    EXPECT_EQ(run.Level('B', 2), 1);
}

// Frames in both receive buffers, standard and extended: after CheckRx of both, each buffer's
// length, identifier registers (SIDH, and SIDL without its unused bits) and data are its own;
// an empty buffer 1 reads 0, buffer 2 none, and GetRxData's buffer other than 0 is buffer 1.
TEST_F(Can2ChipTest, TheReceiveMacrosReadTheBufferTheyName) {
    using Controller = controlcode::CanController;
    const Controller::Frame extended{true, 0xA5, 0x5B, 0x12, 0x34, {9, 8, 7, 6, 5, 4, 3, 2}};
    // The first batch fills buffer 0 alone. The second gives it a shorter frame than before, two
    // bytes after three, and fills buffer 1 for the first time, with a full extended frame.
    const std::vector<std::array<Controller::Frame, 2>> batches = {
        {Controller::Standard(0x123, {0x11, 0x22, 0x33}), Controller::Frame{}},
        {Controller::Standard(0x055, {0xA1, 0xB2}), extended},
    };
    Placed p = Make();
    ASSERT_TRUE(p.c.ConnectedOK());
    controlcode::ChipRun run;
    // Per batch: two CheckRx results, three values for each of three buffers, and nine data reads
    // for each of three buffers, 38 in all. The chip code and the expected list must both keep
    // this order and count.
    constexpr int kPerBatch = 2 + 3 * 3 + 3 * 9;
    run.Declare("KT_UINT8 got[" + std::to_string(2 * kPerBatch) + "];");
    run.AddComponent(p.c, L"CAN2_0");
    run.Main(plat::ToUtf8(p.c.MacroCodeOverride(p.c.InitialisationCode())) + R"(
	KT_UINT8 n = 0, batch, b, i;
	static const KT_UINT8 buffers[3] = {0, 1, 2}, dataBuffers[3] = {0, 1, 5};
	for (batch = 0; batch < 2; batch++) {
		if (batch)
			QVD_CAN2_0_SetMode(0);
		got[n++] = QVD_CAN2_0_CheckRx(0);
		got[n++] = QVD_CAN2_0_CheckRx(1);
		for (b = 0; b < 3; b++) {
			got[n++] = QVD_CAN2_0_GetRxDataCount(buffers[b]);
			got[n++] = QVD_CAN2_0_GetRxIdLow(buffers[b]);
			got[n++] = QVD_CAN2_0_GetRxIdHigh(buffers[b]);
		}
		for (b = 0; b < 3; b++)
			for (i = 0; i < 9; i++)
				got[n++] = QVD_CAN2_0_GetRxData(dataBuffers[b], i);
	})");
    Controller controller;
    controller.batches = batches;
    run.SpiDevice([&controller](std::uint8_t in) { return controller.Exchange(in); });
    // Raising chip select ends an SPI instruction. The simulated controller has to be told, or it
    // would take the next command byte for more data of the previous one.
    run.OnPinChange([&controller](controlcode::ChipRun&, const controlcode::PinChange& c) {
        if (c.port == 'B' && c.bit == 2 && c.level == 1) controller.Deselect();
    });
    ASSERT_TRUE(run.Run()) << run.Log();

    // What each buffer holds after each batch (buffer 1 keeps nothing until it gets a frame):
    // its last frame, and data registers beyond its length as earlier frames left them.
    std::vector<int> expected;
    Controller::Frame held[2];
    std::uint8_t registers[2][8] = {};
    for (const auto& batch : batches) {
        for (size_t b = 0; b < 2; ++b) {
            expected.push_back(batch[b].present ? 1 : 0);
            if (!batch[b].present) continue;
            held[b] = batch[b];
            // Bytes beyond the new length keep their old content. After the second batch buffer 0
            // has length 2 and holds 0xA1, 0xB2 and still 0x33 from the first frame.
            for (size_t i = 0; i < batch[b].data.size(); ++i) registers[b][i] = batch[b].data[i];
        }
        for (size_t b = 0; b < 3; ++b) {
            const Controller::Frame none;
            const Controller::Frame& f = b < 2 ? held[b] : none;
            expected.push_back(static_cast<int>(f.data.size()));
            // 0xEB drops bits 2 and 4, so the extended frame's 0x5B is expected as 0x4B.
            expected.push_back(f.sidl & 0xEB);
            expected.push_back(f.sidh);
        }
        // The third entry stands for buffer number 5 in the chip code, which has to read buffer 1.
        // Index 8 is past the last data register and reads 0.
        for (size_t b : {0, 1, 1})
            for (size_t i = 0; i < 9; ++i) expected.push_back(i < 8 ? registers[b][i] : 0);
    }
    ASSERT_EQ(expected.size(), 2u * kPerBatch);
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(static_cast<int>(run.Unsigned("got", 1, k)), expected[k])
            << "batch " << k / kPerBatch << ", item " << k % kPerBatch;
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
