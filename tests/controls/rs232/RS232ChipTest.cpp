// The RS232 control's C on a simulated chip: the hardware UART sends what the send macros
// send and the receive macros give the bytes fed into it; the software UART's bit time on its
// transmit pin follows the clock.
#include "controls/framework/VNodeMessage.h"
#include "controls/harness/ChipRun.h"
#include "controls/rs232/RS232Texts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

class RS232ChipTest : public controltest::ControlFixture {
protected:
    RS232ChipTest() : ControlFixture(L"QV5_AVR_RS232.so", rs232::kClsidRS232) {}

    plat::ComPtr<IUnknown> Serial(std::uint32_t clock, bool software, int instance = 1) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        // The chip's device file names no UART count: one of its own with the USART.
        SetTarget(c, DeviceFile(dir, "m328p.qvd", {{"PortBits", "8"}, {"UARTCount", "1"}}), static_cast<LONG>(clock));
        SetInstance(c, instance);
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

TEST_F(RS232ChipTest, EveryByteIsReceivedWhole) {
    plat::ComPtr<IUnknown> o = Serial(16000000, false);
    IQuorvaneComponentV5Ptr c(o.Get());
    vb::PutLongProperty(Dispatch(o.Get()).Get(), L"BAUD_RATE", 38400);
    ChipRun run(At(16000000));
    run.Declare("volatile KT_SINT16 got[256];\n");
    run.AddComponent(c, L"RS1");
    run.Main(Init(c) + "\t{ KT_UINT16 i; for (i = 0; i < 256; ++i) got[i] = QVD_RS1_ReceiveRS232Char(100); }\n");
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    run.UartSend(all, run.Cycles(1000), 38400);
    ASSERT_TRUE(run.Run()) << run.Log();
    for (int b = 0; b < 256; ++b) EXPECT_EQ(run.Signed("got", 2, static_cast<size_t>(b)), b);
}

// The frame's data bits the hardware UART is set to (UCSZn2:0 as the datasheet gives them) are
// the bits the setting offers.
TEST_F(RS232ChipTest, TheHardwareUartRunsTheSettingsDataBits) {
    const struct {
        std::int16_t setting;
        int bits;
    } cases[] = {{0, 8}, {1, 9}, {2, 7}};
    for (const bool industrial : {false, true})
        for (const auto& k : cases) {
            SCOPED_TRACE(testing::Message() << k.setting << (industrial ? " industrial" : ""));
            plat::ComPtr<IUnknown> o = Serial(16000000, false);
            IQuorvaneComponentV5Ptr c(o.Get());
            if (industrial) {
                // Its own code file, its UART chosen by the one pin's connection.
                SetTarget(
                    c, DeviceFile(dir, "industrial.qvd", {{"PortBits", "8"}, {"UARTCount", "2"}, {"DORNSystem", "1"}}),
                    16000000);
                ASSERT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_RS232_MS.c"));
                c.PutPort(0, 2);
                c.PutBit(0, 0);
            }
            vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"DATA_BITS", k.setting);
            ChipRun run(At(16000000));
            run.Declare("volatile KT_UINT8 ucsrb, ucsrc;\n");
            run.AddComponent(c, L"RS1");
            run.Main(Init(c) + "\tucsrb = UCSR0B;\n\tucsrc = UCSR0C;\n");
            ASSERT_TRUE(run.Run()) << run.Log();
            const int ucsz =
                static_cast<int>(((run.Unsigned("ucsrc", 1) >> 1) & 3) | ((run.Unsigned("ucsrb", 1) >> 2) & 1) << 2);
            static const int kDataBits[8] = {5, 6, 7, 8, -1, -1, -1, 9};
            EXPECT_EQ(kDataBits[ucsz], k.bits) << "UCSZ " << ucsz;
        }
}

// After start-up UBRR0 holds the datasheet's value (U2X off) for each offered rate, and the
// bytes leave one word time apart: the simulated UART times its words from UBRR. One program
// per clock starts one control of each rate on the same UART in turn.
TEST_F(RS232ChipTest, TheRateRegisterAndTheBitTimeFollowTheRateAndTheClock) {
    static const std::uint32_t kRates[] = {1200, 2400, 4800, 9600, 19200, 38400};
    const struct {
        std::uint32_t clock;
        int ubrr[6];
    } clocks[] = {{8000000, {416, 207, 103, 51, 25, 12}},
                  {16000000, {832, 416, 207, 103, 51, 25}},
                  {20000000, {1041, 520, 259, 129, 64, 32}}};
    for (const auto& k : clocks) {
        SCOPED_TRACE(k.clock);
        std::vector<plat::ComPtr<IUnknown>> objects;
        ChipRun run(At(k.clock));
        run.Declare("volatile KT_UINT16 ubrr[6];\n");
        std::string body;
        for (size_t r = 0; r < 6; ++r) {
            objects.push_back(Serial(k.clock, false, static_cast<int>(r + 1)));
            IQuorvaneComponentV5Ptr c(objects.back().Get());
            vb::PutLongProperty(Dispatch(objects.back().Get()).Get(), L"BAUD_RATE", static_cast<LONG>(kRates[r]));
            const std::wstring name = L"RS" + std::to_wstring(r + 1);
            run.AddComponent(c, name);
            const std::string prefix = "QVD_" + plat::ToUtf8(name) + "_";
            // Three bytes of the rate's number, then the last one out before the next rate.
            body += Init(c) + "\tubrr[" + std::to_string(r) + "] = UBRR0;\n";
            for (int i = 0; i < 3; ++i) body += "\t" + prefix + "SendRS232Char(" + std::to_string(r) + ");\n";
            body += "\twhile (!(UCSR0A & (1 << UDRE0)))\n\t\t;\n\t_delay_ms(12);\n";
        }
        run.Main(body);
        ASSERT_TRUE(run.Run()) << run.Log();
        for (size_t r = 0; r < 6; ++r) {
            SCOPED_TRACE(kRates[r]);
            EXPECT_EQ(static_cast<int>(run.Unsigned("ubrr", 2, r)), k.ubrr[r]);
            std::vector<std::uint64_t> at;
            for (const controlcode::UartByte& b : run.UartSent())
                if (b.value == r) at.push_back(b.cycle);
            ASSERT_EQ(at.size(), 3u);
            // A word is a start bit, eight data bits, a stop bit, and the simulator's parity bit.
            const double bitUs = run.Microseconds(at[2] - at[1]) / 11;
            EXPECT_NEAR(bitUs, 1e6 / kRates[r], 1e6 / kRates[r] * 0.02);
        }
    }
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

// The same calls in the simulation and on the chip's UART: the bytes each send puts on the
// link, and each receive's result from the same bytes arriving (a string of one character, a
// received 255, and 255 again when nothing comes).
TEST_F(RS232ChipTest, TheMacrosDoOnTheChipWhatTheSimulationDoes) {
    plat::ComPtr<IUnknown> o = Serial(16000000, false);
    IQuorvaneComponentV5Ptr c(o.Get());
    const std::string arriving = "xyzq\xFF";
    // Macro indices 0 SendRS232Char, 1 SendRS232String, 2 ReceiveRS232Char, 3 ReceiveRS232String.
    c.StartSimulation();
    std::string sent;
    const auto take = [&c, &sent] {
        const plat::ComVariant v = c.GeneralMethod(0, plat::ComVariant());
        std::vector<BYTE> bytes;
        if (v.IsArrayOf(VT_UI1)) plat::ReadByteArray(v.parray, bytes);
        if (const std::optional<VNodeMessage> m = UnwrapFetchedMessage(bytes))
            for (BYTE b : m->Payload()) sent.push_back(static_cast<char>(b));
    };
    c.SimMacroCall(0, {0, 'A'});
    take();
    std::vector<BYTE> hi(128, 0);
    hi[0] = 'H';
    hi[1] = 'i';
    hi[2] = '!';
    c.SimMacroCall(1, hi);
    take();
    c.VNodeMsgWrite(0, VNodeMessage::MakeSerial(std::vector<BYTE>(arriving.begin(), arriving.end()), 9600, 0).Bytes());
    std::vector<LONG> received;
    for (int i = 0; i < 3; ++i) received.push_back(c.SimMacroCall(2, {0, 100}).result);
    const std::string text = plat::ToUtf8(plat::FromBstr(c.SimMacroCall2(3, {0, 1, 0, 0}).value.bstrVal));
    for (int i = 0; i < 2; ++i) received.push_back(c.SimMacroCall(2, {0, 1}).result);
    c.StopSimulation();
    ASSERT_EQ(sent, "AHi!");
    ASSERT_EQ(text, "q");

    ChipRun run(At(16000000));
    run.Declare("volatile KT_SINT16 got[5];\nvolatile KT_CHAR text[4];\n");
    run.AddComponent(c, L"RS1");
    run.Main(Init(c) +
             "\tQVD_RS1_SendRS232Char('A');\n"
             "\t{ KT_CHAR hi[] = \"Hi!\"; QVD_RS1_SendRS232String(hi, sizeof hi); }\n"
             "\t{ KT_UINT8 i; for (i = 0; i < 3; ++i) got[i] = QVD_RS1_ReceiveRS232Char(100); }\n"
             "\t{ KT_CHAR s[4]; QVD_RS1_ReceiveRS232String(s, 4, 1, 100); text[0] = s[0]; text[1] = s[1]; }\n"
             "\tgot[3] = QVD_RS1_ReceiveRS232Char(100);\n"
             "\tgot[4] = QVD_RS1_ReceiveRS232Char(1);\n");
    run.UartSend(arriving, run.Cycles(10000));
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.UartText(), sent);
    for (size_t i = 0; i < received.size(); ++i) EXPECT_EQ(run.Signed("got", 2, i), received[i]) << i;
    EXPECT_EQ(run.Text("text"), text);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
