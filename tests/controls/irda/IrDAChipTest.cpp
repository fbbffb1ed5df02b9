// The IrDA control's C on a simulated chip: the send macro's bytes go out of the UART to the
// encoder chip at the chosen chip's rate, the receive macro gives the bytes fed into it (and
// with echo sends them back), hardware flow control holds a send until CTS goes low and drives
// RTS low while receiving, and settings the code cannot run with stop the compile.
#include "controls/framework/PropertyAccess.h"
#include "controls/harness/ChipRun.h"
#include "controls/irda/IrDATexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

class IrDAChipTest : public controltest::ControlFixture {
protected:
    IrDAChipTest() : ControlFixture(L"QV5_AVR_IrDA.so", irda::kClsidIrDA) {}

    plat::ComPtr<IUnknown> Encoder(LONG chip, LONG rate) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"));
        SetInstance(c, 1);
        vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"ChipSelect", static_cast<std::int16_t>(chip));
        vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"BAUD_RATE", static_cast<std::int16_t>(rate));
        return o;
    }
    static std::string Init(IQuorvaneComponentV5Ptr& c) {
        return plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode()));
    }
};

TEST_F(IrDAChipTest, TheUartSendsAndReceivesAtTheChipsRate) {
    plat::ComPtr<IUnknown> o = Encoder(0, 0);
    IQuorvaneComponentV5Ptr c(o.Get());
    ChipRun run;
    run.Declare("volatile KT_UINT8 got[3];\n");
    run.AddComponent(c, L"IR1");
    run.Main(Init(c) +
             "\tQVD_IR1_SendIrDAChar('H');\n"
             "\tQVD_IR1_SendIrDAChar('i');\n"
             "\tgot[0] = QVD_IR1_ReceiveIrDAChar(100);\n"
             "\tgot[1] = QVD_IR1_ReceiveIrDAChar(100);\n"
             "\tgot[2] = QVD_IR1_ReceiveIrDAChar(1);\n");
    run.UartSend("ok", run.Cycles(5000));
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.UartText(), "Hi");
    EXPECT_EQ(run.Unsigned("got", 1, 0), 'o');
    EXPECT_EQ(run.Unsigned("got", 1, 1), 'k');
    // Nothing more came: the time-out's 255.
    EXPECT_EQ(run.Unsigned("got", 1, 2), 255u);

    // The rate divider of each chip's rate at 16 MHz: the MCP2120's third rate is 38400, the
    // MCP2150's 57600.
    struct Case {
        LONG chip, rate;
        unsigned ubrr;
    };
    for (const Case& k : {Case{0, 2, 25}, Case{0, 3, 16}, Case{1, 2, 16}, Case{1, 3, 8}}) {
        SCOPED_TRACE(std::to_string(k.chip) + " " + std::to_string(k.rate));
        plat::ComPtr<IUnknown> e = Encoder(k.chip, k.rate);
        IQuorvaneComponentV5Ptr ec(e.Get());
        ChipRun rated;
        rated.Declare("volatile KT_UINT16 ubrr;\n");
        rated.AddComponent(ec, L"IR1");
        rated.Main(Init(ec) + "\tubrr = UBRR0;\n\tQVD_IR1_SendIrDAChar(0x55);\n");
        ASSERT_TRUE(rated.Run()) << rated.Log();
        EXPECT_EQ(rated.Unsigned("ubrr", 2), k.ubrr);
        ASSERT_EQ(rated.UartSent().size(), 1u);
        EXPECT_EQ(rated.UartSent()[0].value, 0x55);
    }
}

// The encoder chips take 8 data bits, no parity and one stop bit: UCSR0C 0x06 (UCSZ01 and
// UCSZ00), the receiver and transmitter on.
TEST_F(IrDAChipTest, TheFrameIsEightDataBitsNoParityOneStopBit) {
    plat::ComPtr<IUnknown> o = Encoder(0, 0);
    IQuorvaneComponentV5Ptr c(o.Get());
    ChipRun run;
    run.Declare("volatile KT_UINT8 frame, enabled;\n");
    run.AddComponent(c, L"IR1");
    run.Main(Init(c) + "\tframe = UCSR0C;\n\tenabled = UCSR0B;\n");
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.Unsigned("frame", 1), 0x06u);
    EXPECT_EQ(run.Unsigned("enabled", 1) & 0x1C, 0x18u) << "RXEN0 and TXEN0, no ninth bit";
}

TEST_F(IrDAChipTest, EchoSendsTheReceivedByteBack) {
    plat::ComPtr<IUnknown> o = Encoder(1, 0);
    vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"RS_ECHO", -1);
    IQuorvaneComponentV5Ptr c(o.Get());
    ChipRun run;
    run.Declare("volatile KT_UINT8 got;\n");
    run.AddComponent(c, L"IR1");
    run.Main(Init(c) + "\tgot = QVD_IR1_ReceiveIrDAChar(255);\n\tQVD_IR1_SendIrDAChar('!');\n");
    run.UartSend("E", run.Cycles(2000));
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.Unsigned("got", 1), 'E');
    EXPECT_EQ(run.UartText(), "E!");
}

// RTS on port B bit 0, CTS on port B bit 1: the send waits for CTS low; RTS is low only while
// the program waits for a byte.
TEST_F(IrDAChipTest, HardwareFlowControlUsesRtsAndCts) {
    plat::ComPtr<IUnknown> o = Encoder(1, 0);
    vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"FCHardware", -1);
    IQuorvaneComponentV5Ptr c(o.Get());
    ASSERT_EQ(c.PinCount(), 2);
    c.PutPort(0, 1);
    c.PutBit(0, 0);
    c.PutPort(1, 1);
    c.PutBit(1, 1);
    ChipRun run;
    run.Declare("volatile KT_UINT8 got;\n");
    run.AddComponent(c, L"IR1");
    run.Main(Init(c) + "\tQVD_IR1_SendIrDAChar('A');\n\tgot = QVD_IR1_ReceiveIrDAChar(255);\n");
    const std::uint64_t clear = run.Cycles(3000);
    run.Drive('B', 1, 1);
    run.Drive('B', 1, 0, clear);
    // The reply once RTS went low.
    run.OnPinChange([](ChipRun& r, const PinChange& p) {
        if (p.port == 'B' && p.bit == 0 && p.driven && p.level == 0) r.UartSend("R", r.Now() + r.Cycles(100));
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    ASSERT_EQ(run.UartSent().size(), 1u);
    EXPECT_GE(run.UartSent()[0].cycle, clear);
    EXPECT_EQ(run.Unsigned("got", 1), 'R');
    // RTS high (closed) up to the send, driven low only after it (the program then waits for
    // the reply), high again at the end.
    const std::uint64_t sent = run.UartSent()[0].cycle;
    int before = 0;
    bool opened = false;
    for (const PinChange& p : run.Changes('B', 0)) {
        if (p.cycle <= sent) before = p.level;
        if (p.driven && p.level == 0) {
            EXPECT_GT(p.cycle, sent);
            opened = true;
        }
    }
    EXPECT_EQ(before, 1);
    EXPECT_TRUE(opened);
    EXPECT_EQ(run.Level('B', 0), 1);
}

TEST_F(IrDAChipTest, SettingsTheCodeCannotRunWithStopTheCompile) {
    struct Case {
        const char* what;
        LONG rate;
        bool flow;
        std::string mcu;
        const char* error;
    };
    for (const Case& k : {Case{"no such rate", 5, false, "atmega328p", "no such baud rate"},
                          Case{"flow pins unconnected", 0, true, "atmega328p", "RTS and CTS pins connected"},
                          Case{"no UART", 0, false, "attiny85", "has no UART"}}) {
        SCOPED_TRACE(k.what);
        plat::ComPtr<IUnknown> o = Encoder(0, k.rate);
        if (k.flow) vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"FCHardware", -1);
        IQuorvaneComponentV5Ptr c(o.Get());
        ChipRun::Options options;
        options.mcu = k.mcu;
        ChipRun run(options);
        run.AddComponent(c, L"IR1");
        run.Main(Init(c) + "\tQVD_IR1_SendIrDAChar('A');\n");
        EXPECT_FALSE(run.Build());
        EXPECT_NE(run.Log().find(k.error), std::string::npos) << run.Log();
    }
}

}  // namespace
