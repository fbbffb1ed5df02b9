// The GSM control's C on a simulated ATmega328P: the start-up sets the modem's echo and
// SendScript puts a script's bytes on the chip's UART, its line ends as carriage returns,
// with flow control waiting for the modem's CTS.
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

}  // namespace
