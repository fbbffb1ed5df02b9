// The GSM control's C on a simulated ATmega328P: the start-up sets the modem's echo and
// SendScript puts a script's bytes on the chip's UART, its line ends as carriage returns,
// with flow control on or off, and on the software UART's TX pin at 9600 baud.
#include "controls/gsm/GSMTexts.h"
#include "controls/harness/ChipRun.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class GsmChipTest : public controltest::ControlFixture {
protected:
    GsmChipTest() : ControlFixture(L"QV5_AVR_GSM.so", gsm::kClsidGSM) {}
};

TEST_F(GsmChipTest, SendScriptPutsTheScriptsBytesOnTheUart) {
    for (const bool flow : {true, false}) {
        SCOPED_TRACE(flow ? "flow control" : "no flow control");
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        SetInstance(c, 1);
        plat::ComPtr<IDispatch> d = Dispatch(o.Get());
        vb::PutBooleanProperty(d.Get(), L"BLU_232_HARDWARE", flow);
        vb::PutStringProperty(d.Get(), L"BLU_SCRIPT_1", L"AT\r\nAT+CMGF=1\r\n");
        vb::PutStringProperty(d.Get(), L"BLU_SCRIPT_3", L"AT+CMGS=\"+44\\7%n\"\r\nATW?");
        // RTS on PORTB bit 0, CTS on PORTB bit 1, held low by the modem.
        c.PutPort(0, 1);
        c.PutBit(0, 0);
        c.PutPort(1, 1);
        c.PutBit(1, 1);
        controlcode::ChipRun run;
        run.AddComponent(c, L"GSM1");
        run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) +
                 "\tQVD_GSM1_SendScript(1);\n\tQVD_GSM1_SendScript(3);\n\tQVD_GSM1_SendScript(5);\n");
        run.Drive('B', 1, 0);
        ASSERT_TRUE(run.Run()) << run.Log();
        EXPECT_EQ(run.UartText(), "ATE0\rAT\rAT+CMGF=1\rAT+CMGS=\"+44\\7%n\"\rATW?\r");
        EXPECT_TRUE(boxes.empty());
    }
}

// The software UART: the bytes decoded from the TX pin's levels at the middle of each bit
// time of 9600 baud, the line idle high between them.
TEST_F(GsmChipTest, TheSoftwareUartSendsTheScriptOnItsTxPin) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 1);
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    vb::PutBooleanProperty(d.Get(), L"BLU_232_HARDWARE", false);
    vb::PutIntegerProperty(d.Get(), L"prop_bSW", 1);
    vb::PutStringProperty(d.Get(), L"BLU_SCRIPT_2", L"AT+CSQ\r\n\"?");
    for (LONG pin = 2; pin < 4; ++pin) {
        c.PutPort(pin, 1);
        c.PutBit(pin, pin);
    }
    controlcode::ChipRun run;
    run.AddComponent(c, L"GSM1");
    run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) + "\tQVD_GSM1_SendScript(2);\n");
    run.PullUp('B', 3);
    ASSERT_TRUE(run.Run()) << run.Log();
    const std::vector<controlcode::PinChange> line = run.Changes('B', 2);
    auto levelAt = [&](std::uint64_t cycle) {
        int level = 1;
        for (const controlcode::PinChange& p : line)
            if (p.cycle <= cycle) level = p.level;
        return level;
    };
    const double bit = run.Clock() / 9600.0;
    std::string got;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i].level != 0 || (i > 0 && line[i - 1].level == 0)) continue;
        const std::uint64_t start = line[i].cycle;
        int value = 0;
        for (int b = 0; b < 8; ++b) value |= levelAt(start + static_cast<std::uint64_t>(bit * (1.5 + b))) << b;
        EXPECT_EQ(levelAt(start + static_cast<std::uint64_t>(bit * 9.5)), 1) << "stop bit of byte " << got.size();
        got.push_back(static_cast<char>(value));
        // The next start bit comes after this byte's stop bit.
        while (i + 1 < line.size() && line[i + 1].cycle < start + static_cast<std::uint64_t>(bit * 9.5)) ++i;
    }
    EXPECT_EQ(got, "ATE0\rAT+CSQ\r\"?\r");
    EXPECT_TRUE(run.UartSent().empty());
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
