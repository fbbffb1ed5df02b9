// The PWM control: the target's PWM keys and prescaler list, its seven placeholders, the
// simulated period and duty of its macros, the period register a run leaves as it was, the
// DORN target's one pin, and its bag.
#include "controls/pwm/PWMTexts.h"
#include "controls/pwm/PwmLogic.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class PwmControlTest : public controltest::ControlFixture {
protected:
    PwmControlTest() : ControlFixture(L"QV5_AVR_PWM.so", pwm::kClsidPWM) {}

    static plat::ComPtr<IDispatch> D(IUnknown* o) { return Dispatch(o); }
    std::wstring Target(int count, int alt = 0, const std::vector<std::string>& dividers = {"1", "8", "64"},
                        bool dorn = false) {
        std::vector<std::string> defines{"#define QV_CHIP_X"};
        for (const std::string& d : dividers) defines.push_back("#define KT_PWM_PSCA" + d);
        return DeviceFile(dir, "pwm" + std::to_string(++m_files) + ".qvd",
                          {{"PortBits", "8"},
                           {"DORNSystem", dorn ? "1" : "0"},
                           {"PWMCount", std::to_string(count)},
                           {"HasAltPWM", std::to_string(alt)},
                           {"ClockDivider", "1"}},
                          defines);
    }
    plat::ComPtr<IUnknown> Placed(const std::wstring& qvd, LONG clock = 19660800) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, qvd, clock);
        SetInstance(c, 1);
        return o;
    }
    static void Call(IQuorvaneComponentV5Ptr& c, LONG macro, std::vector<BYTE> args = {}) {
        EXPECT_EQ(c.SimMacroCall(macro, args).result, 0);
    }

    qvtest::TempDir dir;
    int m_files = 0;
};

TEST_F(PwmControlTest, ANewInstanceOnAnOrdinaryTarget) {
    plat::ComPtr<IUnknown> o = Placed(Target(2));
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.PinCount(), 0);
    EXPECT_EQ(c.ComponentVersion(), 1282);
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%c|%d|%e|%x|%y|%z"), L"PWM_1|1|0|255|1|dummy|dummy|%z");
    EXPECT_EQ(vb::GetStringProperty(D(o.Get()).Get(), L"PrescalerList"), L"1,8,64" + std::wstring(13, L','));
    EXPECT_EQ(vb::GetLongProperty(D(o.Get()).Get(), L"MaxPwm"), 258);
    EXPECT_EQ(vb::GetIntegerProperty(D(o.Get()).Get(), L"PWM_No"), -1);
    EXPECT_EQ(vb::GetLongProperty(D(o.Get()).Get(), L"ClockSpeed"), 19660800);
    EXPECT_EQ(vb::GetStringProperty(D(o.Get()).Get(), L"Label1"), L"CCP1");
    EXPECT_EQ(c.MacroNames().size(), 5u);
    EXPECT_EQ(Extent(o.Get()).cx, 167);
    EXPECT_EQ(Extent(o.Get()).cy, 126);
    // SimReadPins without pins: one false value.
    plat::ComVariant pins = c.SimReadPins();
    EXPECT_TRUE(pins.IsArrayOf(VT_BOOL));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PwmControlTest, AlternativePinPrescalerListsAndOldProjects) {
    plat::ComPtr<IUnknown> o = Placed(Target(2, 3));
    IQuorvaneComponentV5Ptr c(o.Get());
    vb::PutBooleanProperty(D(o.Get()).Get(), L"UseAltPin", true);
    EXPECT_EQ(c.MacroCodeOverride(L"%c"), L"3");
    c.PutQvdFilename(Target(2, 0));
    EXPECT_EQ(c.MacroCodeOverride(L"%c"), L"0");
    // No dividers: an empty list; sixteen of seventeen taken.
    c.PutQvdFilename(Target(2, 0, {}));
    EXPECT_EQ(vb::GetStringProperty(D(o.Get()).Get(), L"PrescalerList"), std::wstring(15, L','));
    std::vector<std::string> many;
    for (int i = 1; i <= 17; ++i) many.push_back(std::to_string(i));
    c.PutQvdFilename(Target(2, 0, many));
    EXPECT_EQ(vb::GetStringProperty(D(o.Get()).Get(), L"PrescalerList"), L"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    // A project saved before PrescalerIdx: its Prescaler finds the entry.
    plat::ComPtr<plat::PropertyBag> old = plat::PropertyBag::Create();
    framework::WriteBag(old.Get(), L"Prescaler", plat::ComVariant::Short(64));
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(old.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    SetTarget(l, Target(2));
    EXPECT_EQ(vb::GetIntegerProperty(D(loaded.Get()).Get(), L"PrescalerIdx"), 2);
    EXPECT_EQ(l.MacroCodeOverride(L"%e"), L"64");
    framework::WriteBag(old.Get(), L"PrescalerIdx", plat::ComVariant::Short(0));
    plat::ComPtr<IUnknown> kept = Create();
    Control(kept.Get())->LoadFromBag(old.Get());
    IQuorvaneComponentV5Ptr k(kept.Get());
    SetTarget(k, Target(2));
    EXPECT_EQ(vb::GetIntegerProperty(D(kept.Get()).Get(), L"PrescalerIdx"), 0);
}

TEST_F(PwmControlTest, PeriodsAndDuties) {
    EXPECT_NEAR(pwm::PeriodMicroseconds(255, 1, 1.0f / 19660800, 1), 13.0208, 1e-3);
    EXPECT_EQ(pwm::PeriodText(pwm::PeriodMicroseconds(255, 1, 1.0f / 19660800, 1)), L"Period =  13.02 us");
    EXPECT_EQ(pwm::PeriodText(pwm::PeriodMicroseconds(255, 1, 1.0f / 19660800, 256)), L"Period =  03.33 ms");
    // Below 1000 µs in microseconds, from 1000 µs in milliseconds.
    for (auto [us, text] : {std::pair{99.5f, L"Period =  99.50 us"},
                            {512.0f, L"Period =  512.00 us"},
                            {999.0f, L"Period =  999.00 us"},
                            {1000.0f, L"Period =  01.00 ms"},
                            {25000.0f, L"Period =  25.00 ms"}})
        EXPECT_EQ(pwm::PeriodText(us), text) << us;
    EXPECT_EQ(pwm::DutyPercent(128, 255), 50);
    EXPECT_EQ(pwm::DutyPercent(255, 255), 100);
    EXPECT_EQ(pwm::DutyPercent(1, 255), 0);
    EXPECT_EQ(pwm::DutyPercent(1, 7), 12);
    EXPECT_EQ(pwm::DutyPercent(200, 99), 200);
    EXPECT_EQ(pwm::Waveform(200, 99, 13.02f).texts[1].text, L"Dutycycle =  100 %");
    EXPECT_EQ(pwm::TenBitDuty(3, 255), 255);
    EXPECT_EQ(pwm::TenBitDuty(2, 0), 128);
    EXPECT_EQ(pwm::TenBitDuty(1, 3), 64);
    EXPECT_EQ(pwm::DutyText(50), L"Dutycycle =  50 %");
    // 50 %: a high stretch of 900 twips from each period's start; 100 % one full line.
    const pwm::Graph half = pwm::Waveform(128, 255, 13.02f);
    auto high = [](const pwm::Graph& g) {
        std::vector<std::pair<LONG, LONG>> out;
        for (const pwm::Graph::Line& l : g.lines)
            if (l.yellow && l.y1 == 400 && l.y2 == 400) out.push_back({l.x1, l.x2});
        return out;
    };
    EXPECT_EQ(high(half), (std::vector<std::pair<LONG, LONG>>{{300, 1200}, {2100, 2455}}));
    EXPECT_EQ(high(pwm::Waveform(255, 255, 13.02f)), (std::vector<std::pair<LONG, LONG>>{{40, 2453}}));
    EXPECT_TRUE(high(pwm::Waveform(1, 255, 13.02f)).empty());
}

// Macro 3 changes the run's period register, not the setting the C is built with (and saved).
TEST_F(PwmControlTest, MacrosInARunAndThePeriodRegisterTheyLeave) {
    plat::ComPtr<IUnknown> o = Placed(Target(2));
    IQuorvaneComponentV5Ptr c(o.Get());
    c.StartSimulation();
    Call(c, 0);
    Call(c, 4, {1, 3});
    Call(c, 2, {128});
    Call(c, 3, {99, 8});
    Call(c, 1);
    LONG result = 9, cycles = 4;
    plat::ComVariant params = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray({1, 2}));
    VARIANT affected;
    VariantInit(&affected);
    EXPECT_EQ(c.Get()->SimMacroCall(5, params, &result, &affected, &cycles), S_OK);
    EXPECT_EQ(result, 9);
    c.StopSimulation();
    EXPECT_EQ(vb::GetIntegerProperty(D(o.Get()).Get(), L"Pr2"), 255);
    EXPECT_EQ(c.MacroCodeOverride(L"%d"), L"255");
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    EXPECT_EQ(vb::GetIntegerProperty(D(loaded.Get()).Get(), L"Pr2"), 255);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PwmControlTest, DornTargetsHaveOnePinUntilTheTargetChanges) {
    plat::ComPtr<IUnknown> o = Placed(Target(2, 0, {"1"}, true));
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.PinName(0), L"PWM");
    EXPECT_TRUE(c.MultipleAllowed());
    EXPECT_FALSE(c.ConnectedOK());
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y"), L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n|dummy");
    c.PutPort(0, 65536 + 260);
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y"), L"1|4");
    c.PutPort(0, 65536 + 3);
    EXPECT_EQ(c.MacroCodeOverride(L"%x|%y"), L"0|3");
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_PWM_MS.c"));
    // An ordinary target again: no pin.
    c.PutQvdFilename(Target(2));
    EXPECT_EQ(c.PinCount(), 0);
}

TEST_F(PwmControlTest, BadInputHeldOrRefused) {
    // A damaged channel is held in range; on a target of two channels the C gets channel 2.
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    framework::WriteBag(bag.Get(), L"PwmChannel", plat::ComVariant::Short(5));
    framework::WriteBag(bag.Get(), L"Pr2", plat::ComVariant::Short(-4));
    plat::ComPtr<IUnknown> o = Create();
    Control(o.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, Target(2));
    EXPECT_EQ(c.MacroCodeOverride(L"%b|%d"), L"2|255");
    // A clock of 0 keeps the default clock's period; an empty Pr2 by name is refused.
    c.PutClockSpeed(0);
    plat::ComVariant empty = plat::ComVariant::String(L"");
    EXPECT_THROW(vb::PutProperty(D(o.Get()).Get(), L"Pr2", empty), plat::ComError);
    EXPECT_EQ(vb::GetIntegerProperty(D(o.Get()).Get(), L"Pr2"), 255);
    // A target without PWM.
    plat::ComPtr<IUnknown> none = Placed(Target(0, 0, {}));
    EXPECT_EQ(vb::GetLongProperty(D(none.Get()).Get(), L"MaxPwm"), 256);
    IQuorvaneComponentV5Ptr n(none.Get());
    n.StartSimulation();
    n.StopSimulation();
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

bool TraceYellow(std::uint32_t p) {
    return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) < 80;
}

}  // namespace

// 50 %: on the high level's row (400 twips into the graph) the trace is yellow from the first
// period's start (300 twips) for half the period (900), low to the next start (2100).
TEST_F(PwmControlTest, TheTraceOfHalfDutyIsHighForHalfThePeriod) {
    plat::ComPtr<IUnknown> o = Placed(Target(2));
    IQuorvaneComponentV5Ptr c(o.Get());
    auto disabled = Render(o.Get());
    c.StartSimulation();
    Call(c, 0);
    Call(c, 2, {128});
    auto drawn = Render(o.Get());
    const int row = 45 / 15 + 400 / 15, lowRow = 45 / 15 + (1425 - 400) / 15, x0 = 15 / 15;
    for (int x = x0 + 300 / 15; x <= x0 + 1200 / 15; ++x) EXPECT_TRUE(TraceYellow(drawn->Pixel(x, row))) << x;
    for (int x = x0 + 1200 / 15 + 2; x < x0 + 2100 / 15 - 1; ++x) {
        EXPECT_FALSE(TraceYellow(drawn->Pixel(x, row))) << x;
        EXPECT_TRUE(TraceYellow(drawn->Pixel(x, lowRow))) << x;
    }
    EXPECT_TRUE(TraceYellow(drawn->Pixel(x0 + 2100 / 15 + 5, row)));
    // Before the output is enabled no trace.
    for (int x = x0 + 300 / 15; x <= x0 + 1200 / 15; ++x) EXPECT_FALSE(TraceYellow(disabled->Pixel(x, row))) << x;
    // ShowSim off: nothing drawn while simulating.
    vb::PutBooleanProperty(D(o.Get()).Get(), L"ShowSim", false);
    c.Refresh();
    EXPECT_FALSE(TraceYellow(Render(o.Get())->Pixel(x0 + 30, row)));
}
