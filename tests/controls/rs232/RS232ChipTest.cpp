// The RS232 control's C on a simulated chip: the hardware UART sends what the send macros
// send and the receive macros give the bytes fed into it; the software UART's bit time on its
// transmit pin follows the clock.
#include "controls/harness/ChipRun.h"
#include "controls/rs232/RS232Texts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

class RS232ChipTest : public controltest::ControlFixture {
protected:
    RS232ChipTest() : ControlFixture(L"QV5_AVR_RS232.so", rs232::kClsidRS232) {}

    plat::ComPtr<IUnknown> Serial(std::uint32_t clock, bool software) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        // The chip's device file names no UART count: one of its own with the USART.
        SetTarget(c, DeviceFile(dir, "m328p.qvd", {{"PortBits", "8"}, {"UARTCount", "1"}}), static_cast<LONG>(clock));
        SetInstance(c, 1);
        if (software) {
            vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"UART_SELECT", 0);
            c.PutPort(0, 1);
            c.PutBit(0, 0);
            c.PutPort(1, 1);
            c.PutBit(1, 1);
        }
        return o;
    }
    static ChipRun::Options At(std::uint32_t clock) {
        ChipRun::Options o;
        o.clock = clock;
        return o;
    }
    qvtest::TempDir dir;

    static std::string Init(IQuorvaneComponentV5Ptr& c) {
        return plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode()));
    }
};

TEST_F(RS232ChipTest, TheHardwareUartSendsAndReceives) {
    plat::ComPtr<IUnknown> o = Serial(16000000, false);
    IQuorvaneComponentV5Ptr c(o.Get());
    ChipRun run(At(16000000));
    run.Declare("volatile KT_SINT16 got[4];\nvolatile KT_CHAR text[8];\n");
    run.AddComponent(c, L"RS1");
    run.Main(Init(c) +
             "\t{ KT_CHAR hello[] = \"Hello\"; QVD_RS1_SendRS232String(hello, sizeof hello); }\n"
             "\tQVD_RS1_SendRS232Char('!');\n"
             "\tgot[0] = QVD_RS1_ReceiveRS232Char(100);\n"
             "\tgot[1] = QVD_RS1_ReceiveRS232Char(100);\n"
             "\t{ KT_CHAR s[8]; KT_UINT8 i; QVD_RS1_ReceiveRS232String(s, 8, 5, 100); for (i = 0; i < 8; ++i) { "
             "text[i] = s[i]; if (!s[i]) break; } }\n"
             "\tgot[2] = QVD_RS1_ReceiveRS232Char(1);\n");
    run.UartSend("ABxyz", run.Cycles(10000));
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.UartText(), "Hello!");
    EXPECT_EQ(run.Signed("got", 2, 0), 'A');
    EXPECT_EQ(run.Signed("got", 2, 1), 'B');
    EXPECT_EQ(run.Text("text"), "xyz");
    // Nothing more came: the time-out's byte.
    EXPECT_EQ(run.Signed("got", 2, 2), 255);
}

// The transmit pin (port B bit 1) sends "U" (01010101): every bit edge one bit time apart.
TEST_F(RS232ChipTest, TheSoftwareUartTimesItsBitsByTheClock) {
    for (std::uint32_t clock : {8000000u, 16000000u}) {
        SCOPED_TRACE(clock);
        plat::ComPtr<IUnknown> o = Serial(clock, true);
        IQuorvaneComponentV5Ptr c(o.Get());
        ChipRun run(At(clock));
        run.AddComponent(c, L"RS1");
        run.Main(Init(c) + "\tQVD_RS1_SendRS232Char('U');\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        std::vector<PinChange> line;
        for (const PinChange& p : run.Changes('B', 1))
            if (p.driven) line.push_back(p);
        // Idle high, the start bit and eight data bits alternate, then the stop bit.
        ASSERT_GE(line.size(), 10u);
        const double bit = static_cast<double>(clock) / 9600;
        size_t start = 0;
        while (start < line.size() && line[start].level != 0) ++start;
        ASSERT_LT(start + 9, line.size());
        for (size_t i = start; i < start + 9; ++i) {
            const double length = static_cast<double>(line[i + 1].cycle - line[i].cycle);
            EXPECT_NEAR(length, bit, bit * 0.03) << "edge " << i - start;
        }
    }
}

}  // namespace
