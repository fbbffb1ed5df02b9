// The quadrature encoder control: the instance's prefix and its two channels' port letters and
// bits at each port width, and its two kept values in the bag.
#include "controls/quadenc/QuadEncTexts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

// Each case sets up a fresh control with a device file, an instance number and two pins, then
// compares one expanded placeholder string, so prefix, port letters and bits are checked together.
// The device files live in dir, which has to outlast the controls reading them.
class QuadEncControlTest : public controltest::ControlFixture {
protected:
    QuadEncControlTest() : ControlFixture(L"QV5_AVR_QuadEnc.so", quadenc::kClsidQuadEnc) {}
    qvtest::TempDir dir;
};

TEST_F(QuadEncControlTest, ThePrefixAndTheChannelsAtEachPortWidth) {
    // Ports count in groups of eight bits, so wider ports merge them: at 16 bits port 3 bit 2 is
    // b10 (3 / 2 = 1, 8 + 2), at 32 bits port 2 bit 7 is a23. Unconnected -1, -1 gives letter 0
    // and, at 32 bits, -8 - 1 = -9. Only a port's low 16 bits count: 65538 acts as 2.
    const struct {
        int bits;
        LONG port0, bit0, port1, bit1;
        const wchar_t* expected;
    } cases[] = {
        {8, 2, 7, 1, 0, L"QuadEnc_4|c|7|b|0|%f|%x"},         {16, 2, 7, 3, 2, L"QuadEnc_4|b|7|b|10|%f|%x"},
        {8, 2, 7, -1, -1, L"QuadEnc_4|c|7|0|-1|%f|%x"},      {32, 2, 7, -1, -1, L"QuadEnc_4|a|23|0|-9|%f|%x"},
        {8, 65538, 5, 65536, 1, L"QuadEnc_4|c|5|a|1|%f|%x"},
    };
    for (const auto& k : cases) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, DeviceFile(dir, k.bits, false));
        SetInstance(c, 4);
        c.PutPort(0, k.port0);
        c.PutBit(0, k.bit0);
        c.PutPort(1, k.port1);
        c.PutBit(1, k.bit1);
        // %f and %x are not this control's placeholders and must come through untouched.
        EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%c|%d|%e|%f|%x"), k.expected) << k.bits;
    }
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    // Without an instance number the prefix ends at its underscore.
    EXPECT_EQ(c.MacroCodeOverride(L"%a %a"), L"QuadEnc_ QuadEnc_");
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(QuadEncControlTest, TheTwoValuesSurviveTheBag) {
    plat::ComPtr<IUnknown> o = Create();
    vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"sValue1", -5);
    vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"sValue2", 300);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(loaded.Get()).Get(), L"sValue1"), -5);
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(loaded.Get()).Get(), L"sValue2"), 300);
}

}  // namespace
