// The servo control: its eight channels and their setting words, the trims and timer counts in
// its placeholders, the simulated positions and the wheels they turn, the pins kept over a
// smaller channel count, and its bag.
#include "controls/servo/ServoLogic.h"
#include "controls/servo/ServoTexts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class ServoControlTest : public controltest::ControlFixture {
protected:
    ServoControlTest() : ControlFixture(L"QV5_AVR_Servo.so", servo::kClsidServo) {}

    static std::int16_t Get(IUnknown* o, const std::wstring& name) {
        return vb::GetIntegerProperty(Dispatch(o).Get(), name);
    }
    static void Put(IUnknown* o, const std::wstring& name, std::int16_t v) {
        vb::PutIntegerProperty(Dispatch(o).Get(), name, v);
    }
    // A servo on an 8-bit chip at the clock, every channel on port B bit i.
    plat::ComPtr<IUnknown> Placed(LONG clock = 16000000) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), clock);
        SetInstance(c, 1);
        for (LONG i = 0; i < 8; ++i) {
            c.PutPort(i, 1);
            c.PutBit(i, i);
        }
        return o;
    }

    qvtest::TempDir dir;
};

TEST_F(ServoControlTest, ANewInstanceHasEightChannelsWithoutTrim) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.PinCount(), 8);
    EXPECT_EQ(c.ComponentVersion(), 1282);
    EXPECT_EQ(c.PinName(3), L"Servo 3");
    EXPECT_EQ(Get(o.Get(), L"ServoCount"), 7);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Get(o.Get(), L"ChannelData" + std::to_wstring(i)), 260 + 16 * i);
    EXPECT_TRUE(vb::GetBooleanProperty(Dispatch(o.Get()).Get(), L"ShowSim"));
    EXPECT_EQ(c.MacroCodeOverride(L"%f|%h|%r|%c%d%e"), L"8|200,200,200,200,200,200,200,200|SERVO_1|0x010x0b0x0a");
    EXPECT_EQ(c.MacroCodeOverride(L"%g|%j%q"), L"0,1,2,3,4,5,6,7|bb");
    EXPECT_EQ(Extent(o.Get()).cx, 400);
    EXPECT_EQ(Extent(o.Get()).cy, 50);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ServoControlTest, TrimsAndTimerCounts) {
    struct Trim {
        std::int16_t word, value;
    };
    for (const Trim t : {Trim{0, 220}, Trim{1, 215}, Trim{4, 200}, Trim{8, 180}, Trim{12, 200}, Trim{786, 210}})
        EXPECT_EQ(servo::TrimValue(t.word), t.value) << t.word;
    plat::ComPtr<IUnknown> o = Placed(20000000);
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"ChannelData0", 0);
    Put(o.Get(), L"ChannelData7", 8 + 16 * 7 + 256);
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%i|%h"), L"48|212|6400|220,200,200,200,200,200,200,180");
    c.PutClockSpeed(19660800);
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%i"), L"48|0|6291");
    // 1.5 rounds up to 2 and 2.5 down to 2; a clock of 0 gives none.
    EXPECT_EQ(servo::CalcTimerCounts(2400).count1600, 2);
    EXPECT_EQ(servo::CalcTimerCounts(4000).count1600, 2);
    c.PutClockSpeed(0);
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%i"), L"0|0|0");
}

TEST_F(ServoControlTest, FewerChannelsKeepTheirPinsAndPortLetters) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"ServoCount", 2);
    EXPECT_EQ(c.PinCount(), 3);
    EXPECT_EQ(Extent(o.Get()).cx, 150);
    EXPECT_EQ(c.MacroCodeOverride(L"%f|%j%k%l%m%n%o%p%q|%g"), L"3|bbbaaaaa|0,1,2,3,4,5,6,7");
    // Only the pins the host sees must be connected; entries 3 to 7 keep theirs and are saved.
    c.PutPort(5, -1);
    EXPECT_TRUE(c.ConnectedOK());
    c.PutPort(1, -1);
    EXPECT_FALSE(c.ConnectedOK());
    c.PutPort(1, 1);
    controltest::KeyLog keys;
    Control(o.Get())->SaveToBag(&keys);
    EXPECT_EQ(std::count_if(keys.keys.begin(), keys.keys.end(),
                            [](const std::wstring& k) { return k.rfind(L"Port", 0) == 0; }),
              8);
    EXPECT_EQ(c.GetPort(4), 1);
    // Raising the count back makes entries 3 to 7 afresh, unconnected.
    Put(o.Get(), L"ServoCount", 7);
    EXPECT_EQ(c.GetPort(4), -1);
    EXPECT_EQ(c.GetPort(2), 1);
    EXPECT_EQ(c.PinName(4), L"Servo 4");
    // A count outside 0 to 7 is refused.
    Put(o.Get(), L"ServoCount", 9);
    EXPECT_EQ(Get(o.Get(), L"ServoCount"), 7);
}

TEST_F(ServoControlTest, DornTargetsTakeTheModuleFromTheFirstPin) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, DeviceFile(dir, 8, true));
    c.PutPort(0, -1);
    EXPECT_EQ(c.MacroCodeOverride(L"[%a][%b]"), L"[Servo\r\n#error \"Error: Module must be defined\"\r\n][]");
    c.PutPort(0, 65536 + 300);
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b"), L"44|1");
    c.PutPort(0, 65536 + 5);
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b"), L"5|0");
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_Servo_MS.c"));
    // Before any target the port width is none: the pins' wide ports cannot be made.
    plat::ComPtr<IUnknown> fresh = Create();
    EXPECT_THROW(IQuorvaneComponentV5Ptr(fresh.Get()).MacroCodeOverride(L"%g"), plat::ComError);
}

TEST_F(ServoControlTest, PositionsTurnTheWheels) {
    servo::Channels ch;
    EXPECT_EQ(ch.SetPosition(3, 255), 0);
    EXPECT_EQ(ch.wanted[3], 60);
    ch.SetPosition(3, 0);
    EXPECT_EQ(ch.wanted[3], -60);
    ch.SetPosition(8, 200);
    ch.SetPosition(3, 256);
    EXPECT_EQ(ch.wanted[3], -60);
    EXPECT_EQ(ch.current[3], 0);
    for (auto [p, a] : {std::pair{0, -60}, {64, -30}, {127, 0}, {128, 0}, {191, 30}, {255, 60}})
        EXPECT_EQ(servo::AngleOf(static_cast<std::int16_t>(p)), a) << p;
    // Stepping towards 3 from 0: 0, 0, 1, then 1 at every further call; from 5 towards 3: 0, 1.
    servo::Channels s;
    std::vector<LONG> results;
    for (int i = 0; i < 5; ++i) results.push_back(s.StepPosition(0, 3));
    EXPECT_EQ(results, (std::vector<LONG>{0, 0, 1, 1, 1}));
    s.SetPosition(1, 5);
    EXPECT_EQ(s.StepPosition(1, 3), 0);
    EXPECT_EQ(s.StepPosition(1, 3), 1);
    EXPECT_EQ(s.wanted[1], servo::AngleOf(3));
}

// Through the component interface: macros 2 and 5 set, 4 steps; 0, 1 and 3 leave the result.
TEST_F(ServoControlTest, SimulatedMacrosAnswerTheirResults) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.StartSimulation();
    std::vector<LONG> steps;
    for (int i = 0; i < 4; ++i) steps.push_back(c.SimMacroCall(4, {2, 3}).result);
    EXPECT_EQ(steps, (std::vector<LONG>{0, 0, 1, 1}));
    for (LONG id : {0L, 1L, 3L, 6L}) {
        LONG result = 77, cycles = 5;
        plat::ComVariant params = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray({3, 255}));
        VARIANT affected;
        VariantInit(&affected);
        EXPECT_EQ(c.Get()->SimMacroCall(id, params, &result, &affected, &cycles), S_OK);
        EXPECT_EQ(result, 77) << id;
        EXPECT_EQ(cycles, 5);
    }
    EXPECT_EQ(c.SimMacroCall(2, {3, 255}).result, 0);
    EXPECT_EQ(c.SimMacroCall(5, {8, 10}).result, 0);
    c.StopSimulation();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ServoControlTest, TheBagHoldsTheCountTheWordsAndShowSim) {
    plat::ComPtr<IUnknown> o = Placed();
    Put(o.Get(), L"ServoCount", 2);
    Put(o.Get(), L"ChannelData1", 786);
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"ShowSim", false);
    controltest::KeyLog keys;
    Control(o.Get())->SaveToBag(&keys);
    ASSERT_EQ(keys.keys.size(), 16u + 10u);
    EXPECT_EQ(keys.keys[16], L"ServoCount");
    EXPECT_EQ(keys.keys[17], L"Channel0Data");
    EXPECT_EQ(keys.keys[25], L"ShowSim");
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    EXPECT_EQ(l.PinCount(), 3);
    EXPECT_EQ(l.GetPort(6), 1);
    EXPECT_EQ(l.GetBit(6), 6);
    EXPECT_EQ(Get(loaded.Get(), L"ChannelData1"), 786);
    EXPECT_FALSE(vb::GetBooleanProperty(Dispatch(loaded.Get()).Get(), L"ShowSim"));
    // A damaged count is held in range; missing keys give the new instance's values.
    plat::ComPtr<plat::PropertyBag> damaged = plat::PropertyBag::Create();
    plat::ComVariant nine = plat::ComVariant::Short(9);
    framework::WriteBag(damaged.Get(), L"ServoCount", nine);
    plat::ComPtr<IUnknown> held = Create();
    Control(held.Get())->LoadFromBag(damaged.Get());
    EXPECT_EQ(Get(held.Get(), L"ServoCount"), 7);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(held.Get()).PinCount(), 8);
    EXPECT_EQ(Get(held.Get(), L"ChannelData5"), 340);
}

}  // namespace

namespace {

// The box of the pixels that pass the test, in a rendered control.
struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
template <typename Test>
Box BoundsOf(const plat::Bitmap& b, Test test) {
    Box box;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            if (!test(b.Pixel(x, y) & 0xFFFFFF)) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}
bool PointerGreen(std::uint32_t p) {
    return ((p >> 8) & 0xFF) > 120 && ((p >> 16) & 0xFF) < 90 && (p & 0xFF) < 90;
}

}  // namespace

// One channel: the wheel fills its 50-pixel square; position 255 turns the pointer 60 degrees
// to the right of the top, position 0 60 degrees to the left; ShowSim off hides it while the
// simulation runs and shows it again at its angle after.
TEST_F(ServoControlTest, TheWheelTurnsToThePositionsAngle) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"ServoCount", 0);
    ASSERT_EQ(Extent(o.Get()).cx, 50);
    c.StartSimulation();
    c.SimMacroCall(2, {0, 255});
    const auto right = Render(o.Get());
    const Box wheel = BoundsOf(*right, [](std::uint32_t p) { return p != 0xFFFFFF; });
    EXPECT_GE(wheel.left, 0);
    EXPECT_LE(wheel.right, 49);
    EXPECT_NEAR((wheel.left + wheel.right) / 2.0, 24.5, 2.0);
    EXPECT_NEAR((wheel.top + wheel.bottom) / 2.0, 24.5, 2.0);
    const Box pointer = BoundsOf(*right, PointerGreen);
    ASSERT_GE(pointer.right, 0);
    // The pointer from the centre towards the upper right, at 60 degrees from the top.
    EXPECT_GE(pointer.left, 23);
    EXPECT_LE(pointer.top, 14);
    EXPECT_LE(pointer.bottom, 28);
    EXPECT_GE(pointer.right, 44);
    c.SimMacroCall(5, {0, 0});
    const Box left = BoundsOf(*Render(o.Get()), PointerGreen);
    EXPECT_LE(left.right, 26);
    EXPECT_LE(left.left, 5);
    EXPECT_LE(left.bottom, 28);
    // Hidden while simulating without ShowSim, back at its angle after.
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"ShowSim", false);
    c.Refresh();
    EXPECT_EQ(BoundsOf(*Render(o.Get()), [](std::uint32_t p) { return p != 0xFFFFFF; }).right, -1);
    c.StopSimulation();
    EXPECT_EQ(BoundsOf(*Render(o.Get()), PointerGreen).right, left.right);
}
