// The LED's C code (its blocks with the placeholders filled) built with avr-gcc and run in
// simavr: after each macro call the pin's bit of PORTB equals the pin value the simulation
// gives after the same call, for both polarities and two bits.
#include "controls/harness/ControlCode.h"
#include "controls/led/LedTexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class LedAvrTest : public controltest::ControlFixture {
protected:
    LedAvrTest() : ControlFixture(L"QV5_AVR_LED.so", led::kClsidLED) {}
};

TEST_F(LedAvrTest, ThePortBitEqualsTheSimulatedPinAfterEveryMacroCall) {
    const LONG macros[] = {0, 1, 1, 0, 0, 1};
    std::vector<avrrun::Row> rows;
    std::vector<int> expected;
    std::string declarations;
    std::vector<plat::ComPtr<IUnknown>> leds;
    // Three LEDs on PORTB: bit 0 active high, bit 5 active low, bit 3 active high.
    const struct { LONG bit, polarity; } placed[] = {{0, 1}, {5, 0}, {3, 1}};
    for (size_t n = 0; n < std::size(placed); ++n) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        SetInstance(c, static_cast<UINT>(n + 1));
        c.PutPort(0, 1);
        c.PutBit(0, placed[n].bit);
        vb::PutLongProperty(Dispatch(o.Get()).Get(), L"LEDPolarity", placed[n].polarity);
        declarations += controlcode::ComponentProgram(c, L"LED" + std::to_wstring(n + 1));
        c.StartSimulation();
        leds.push_back(o);
    }
    for (LONG m : macros) {
        for (size_t n = 0; n < leds.size(); ++n) {
            IQuorvaneComponentV5Ptr c(leds[n].Get());
            c.SimMacroCall(m, {});
            std::vector<bool> pin;
            plat::ReadBoolArray(c.SimReadPins().parray, pin);
            expected.push_back(pin.at(0) ? 1 : 0);
            const std::string call = "QVD_LED" + std::to_string(n + 1) + (m == 0 ? "_LED_ON();" : "_LED_OFF();");
            rows.push_back(controlcode::CallThenRead(call, "(PORTB >> " + std::to_string(placed[n].bit) + ") & 1"));
        }
    }
    rows.push_back(controlcode::CallThenRead("", "DDRB"));
    const avrrun::Outcome run = avrrun::RunRows(declarations, rows, "-Wno-unused-function");
    ASSERT_TRUE(run.ok) << run.log;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(run.values[i].Int(), expected[i]) << "call " << i;
    EXPECT_EQ(run.values.back().Int(), 0x29) << "the three pins are outputs";
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
