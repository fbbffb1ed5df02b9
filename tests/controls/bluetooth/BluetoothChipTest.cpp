// The Bluetooth control's C on a simulated ATmega328P: its flow-control pins placed on the
// UART's port D by the device file, CTS held low by the module, and SendScript putting the
// script's bytes on the chip's UART.
#include "controls/bluetooth/BluetoothTexts.h"
#include "controls/harness/ChipRun.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class BluetoothChipTest : public controltest::ControlFixture {
protected:
    BluetoothChipTest() : ControlFixture(L"QV5_AVR_Bluetooth.so", bluetooth::kClsidBluetooth) {}
    qvtest::TempDir dir;
};

TEST_F(BluetoothChipTest, SendScriptPutsTheScriptsBytesOnTheUart) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, DeviceFile(dir, "uart.qvd", {{"PortBits", "8"}}, {"#define KT_UART_1_TX_PORT portd"}));
    SetInstance(c, 1);
    ASSERT_EQ(c.GetPort(1), 3);
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    vb::PutStringProperty(d.Get(), L"BLU_SCRIPT_1", L"AT+NAME=\"Q\\V\"\r\nAT+PIN?");
    controlcode::ChipRun run;
    run.AddComponent(c, L"BT1");
    run.Main(plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode())) + "\tQVD_BT1_SendScript(1);\n");
    run.Drive('D', 4, 0);
    run.PullUp('D', 5);
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.UartText(), "AT+NAME=\"Q\\V\"\rAT+PIN?\r");
    // RTS driven low against the module's pull-up: the target takes data.
    const std::vector<controlcode::PinChange> rts = run.Changes('D', 5);
    ASSERT_FALSE(rts.empty());
    EXPECT_TRUE(rts.back().driven);
    EXPECT_EQ(rts.back().level, 0);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
