// The TCP_IP control's C on a simulated ATmega328P: the start-up macro writes the addresses
// set into the module's registers over the board's bus (SPI frames for the second board, I2C
// writes at the board's address for the first), a socket listens on the port asked for and
// sends its bytes, and every code file builds in every wiring.
#include <array>
#include <map>
#include <set>

#include "controls/framework/PropertyAccess.h"
#include "controls/tcp_ip/TCP_IPTexts.h"
#include "tests/controls/framework/ControlFixture.h"
#include "tests/controls/harness/ChipRun.h"

namespace {

using controlcode::ChipRun;

class TcpIpChipTest : public controltest::ControlFixture {
protected:
    TcpIpChipTest() : ControlFixture(L"QV5_AVR_TCP_IP.so", tcp_ip::kClsidTCP_IP) {}

    plat::ComPtr<IUnknown> Board(std::int16_t hw, std::int16_t sw, const std::wstring& qvd = {}) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        plat::ComPtr<IDispatch> d = Dispatch(o.Get());
        vb::PutIntegerProperty(d.Get(), L"prop_iHWVersion", hw);
        vb::PutIntegerProperty(d.Get(), L"prop_bSW", sw);
        if (qvd.empty())
            SetTarget(c);
        else
            SetTarget(c, qvd);
        SetInstance(c, 1);
        const LONG bits[] = {2, 1, 5, 3, 4};
        for (LONG p = 0; p < c.PinCount(); ++p) {
            c.PutPort(p, 1);
            c.PutBit(p, hw != 0 ? bits[p] : p);
        }
        return o;
    }
};

TEST_F(TcpIpChipTest, TheSecondBoardOnSpi) {
    plat::ComPtr<IUnknown> o = Board(1, 0);
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    vb::PutIntegerProperty(d.Get(), L"GAR_1", 1);
    vb::PutIntegerProperty(d.Get(), L"SMR_3", 128);
    ChipRun run;
    run.SpiDevice([](std::uint8_t) { return std::uint8_t{0}; });
    run.AddComponent(c, L"TCP1");
    run.Main(
        "\tQVD_TCP1_StartModule();\n\tQVD_TCP1_Listen(5000);\n\tQVD_TCP1_SendByte('O');\n\tQVD_TCP1_SendByte('K');\n"
        "\tQVD_TCP1_Send();\n");
    ASSERT_TRUE(run.Run()) << run.Log() << run.Program();
    std::map<unsigned, std::vector<std::uint8_t>> writes;
    const auto& bytes = run.Spi();
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        if (bytes[i].sent == 0xF0)
            writes[static_cast<unsigned>(bytes[i + 1].sent << 8 | bytes[i + 2].sent)].push_back(bytes[i + 3].sent);
    const std::vector<std::uint8_t> expected{192, 1, 0, 10, 255, 255, 255, 128, 0, 8, 220, 0, 0, 0, 192, 168, 0, 2};
    for (unsigned r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(writes[1 + r].size(), 1u) << r;
        EXPECT_EQ(writes[1 + r][0], expected[r]) << r;
    }
    EXPECT_EQ(writes[0x0404].back(), 5000 >> 8);
    EXPECT_EQ(writes[0x0405].back(), 5000 & 0xFF);
    EXPECT_EQ(writes[0x4000].back(), 'O');
    EXPECT_EQ(writes[0x4001].back(), 'K');
    EXPECT_EQ(writes[0x0425].back(), 2);
    EXPECT_EQ(writes[0x0401].back(), 0x20);  // the send command
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TcpIpChipTest, TheFirstBoardOnI2c) {
    plat::ComPtr<IUnknown> o = Board(0, 0);
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    vb::PutBooleanProperty(d.Get(), L"WR_A10", false);
    vb::PutIntegerProperty(d.Get(), L"SIPR_2", 33);
    ChipRun run;
    controlcode::TwiDevice module;
    module.address = 0x53;  // 1010, A10 0, A9 1, A8 1
    run.AddTwiDevice(module);
    run.PullUp('C', 4);
    run.PullUp('C', 5);
    run.AddComponent(c, L"TCP1");
    run.Main("\tQVD_TCP1_StartModule();\n");
    ASSERT_TRUE(run.Run()) << run.Log() << run.Program();
    std::map<unsigned, std::uint8_t> writes;
    std::vector<std::uint8_t> frame;
    for (const controlcode::TwiEvent& e : run.Twi()) {
        if (e.kind == controlcode::TwiEvent::Start) {
            EXPECT_EQ(e.value, 0xA6);
            EXPECT_TRUE(e.acked);
            frame.clear();
        } else if (e.kind == controlcode::TwiEvent::Write) {
            frame.push_back(e.value);
        } else if (e.kind == controlcode::TwiEvent::Stop && frame.size() == 3) {
            writes[static_cast<unsigned>(frame[0] << 8 | frame[1])] = frame[2];
        }
    }
    EXPECT_EQ(writes.size(), 19u);
    EXPECT_EQ(writes[0x0000], 0x80);
    EXPECT_EQ(writes[0x0001], 192);
    EXPECT_EQ(writes[0x0011], 33);
    EXPECT_EQ(writes[0x0012], 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TcpIpChipTest, EveryCodeFileBuilds) {
    qvtest::TempDir dir;
    struct Case {
        std::int16_t hw, sw;
        bool dorn;
    };
    for (const Case& k :
         {Case{1, 0, false}, Case{1, 1, false}, Case{0, 0, false}, Case{0, 1, false}, Case{1, 0, true}}) {
        plat::ComPtr<IUnknown> o = Board(k.hw, k.sw, k.dorn ? DeviceFile(dir, 8, true) : std::wstring());
        IQuorvaneComponentV5Ptr c(o.Get());
        if (k.dorn) c.PutPort(0, 65794);
        ChipRun run;
        run.Declare("volatile KT_UINT8 status;");
        run.AddComponent(c, L"TCP1");
        run.Main(
            "\tQVD_TCP1_StartModule();\n\tQVD_TCP1_Listen(80);\n\tstatus = QVD_TCP1_GetStatus();\n"
            "\tQVD_TCP1_SendByte(status);\n\tQVD_TCP1_Send();\n");
        EXPECT_TRUE(run.Build()) << k.hw << "/" << k.sw << "/" << k.dorn << run.Log() << run.Program();
    }
    EXPECT_TRUE(boxes.empty());
}

// The Ethernet module as its datasheet maps it: memory the chip reads and writes over either
// bus, every address written noted.
struct EthernetModule {
    std::array<std::uint8_t, 0x8000> memory{};
    std::vector<unsigned> written;
    // The register map's addresses a program may write: common registers (mode, gateway,
    // subnet mask, hardware and IP address, interrupt mask, retry time and count, memory
    // sizes), socket 0's (mode, command, interrupt, port, destination hardware and IP address
    // and port, segment size, protocol, TOS, TTL, TX write pointer, RX read pointer) and the
    // TX memory.
    static bool Writable(unsigned a) {
        return a <= 0x0012 || (a >= 0x0016 && a <= 0x001B) || (a >= 0x0400 && a <= 0x0402) ||
               (a >= 0x0404 && a <= 0x0416) || a == 0x0424 || a == 0x0425 || a == 0x0428 || a == 0x0429 ||
               (a >= 0x4000 && a <= 0x5FFF);
    }
    void Write(unsigned a, std::uint8_t v) {
        written.push_back(a);
        if (a < memory.size()) memory[a] = v;
    }
    std::uint8_t Read(unsigned a) const { return a < memory.size() ? memory[a] : 0; }
    unsigned Word(unsigned a) const { return static_cast<unsigned>(Read(a) << 8 | Read(a + 1)); }
};

// Both boards: each register written is one of the map's, and a send puts the payload into the
// TX memory from socket 0's TX write pointer (0x0424), wrapping in its 2 KB, and moves the
// pointer by the payload's length before the SEND command.
TEST_F(TcpIpChipTest, RegistersWrittenAreTheDatasheetsAndASendMovesTheTxWritePointer) {
    const std::string payload = "HELLO";
    for (const std::int16_t board : {0, 1}) {
        SCOPED_TRACE(board);
        plat::ComPtr<IUnknown> o = Board(board, 0);
        IQuorvaneComponentV5Ptr c(o.Get());
        plat::ComPtr<IDispatch> d = Dispatch(o.Get());
        if (board == 0) vb::PutBooleanProperty(d.Get(), L"WR_A10", false);
        EthernetModule module;
        const unsigned start = 0x17FE;  // the pointer where earlier sends left it
        module.memory[0x0424] = static_cast<std::uint8_t>(start >> 8);
        module.memory[0x0425] = static_cast<std::uint8_t>(start);
        ChipRun run;
        std::vector<std::uint8_t> frame;
        if (board == 1) {
            // Four-byte frames: 0xF0 (write) or 0x0F (read), the address, the data.
            run.SpiDevice([&](std::uint8_t in) {
                frame.push_back(in);
                std::uint8_t out = 0;
                if (frame.size() == 4) {
                    const unsigned a = static_cast<unsigned>(frame[1] << 8 | frame[2]);
                    if (frame[0] == 0xF0) module.Write(a, in);
                    if (frame[0] == 0x0F) out = module.Read(a);
                    frame.clear();
                }
                return out;
            });
        } else {
            // A write is the address and the data; a read sets the address, then reads.
            controlcode::TwiDevice device;
            device.address = 0x53;
            device.write = [&](std::uint8_t v) {
                frame.push_back(v);
                if (frame.size() == 3) {
                    module.Write(static_cast<unsigned>(frame[0] << 8 | frame[1]), frame[2]);
                    frame.clear();
                }
                return true;
            };
            device.read = [&] {
                const std::uint8_t v =
                    frame.size() == 2 ? module.Read(static_cast<unsigned>(frame[0] << 8 | frame[1])) : 0;
                frame.clear();
                return v;
            };
            run.AddTwiDevice(device);
            run.PullUp('C', 4);
            run.PullUp('C', 5);
        }
        run.AddComponent(c, L"TCP1");
        std::string body = "\tQVD_TCP1_StartModule();\n\tQVD_TCP1_Listen(5000);\n";
        for (char ch : payload) body += "\tQVD_TCP1_SendByte(" + std::to_string(ch) + ");\n";
        run.Main(body + "\tQVD_TCP1_Send();\n");
        ASSERT_TRUE(run.Run()) << run.Log();

        ASSERT_FALSE(module.written.empty());
        for (unsigned a : module.written) EXPECT_TRUE(EthernetModule::Writable(a)) << std::hex << a;
        EXPECT_EQ(module.Word(0x0404), 5000u);
        EXPECT_EQ(module.Word(0x0424), start + payload.size());
        for (size_t i = 0; i < payload.size(); ++i)
            EXPECT_EQ(module.Read(0x4000 + ((start + i) & 0x07FF)), payload[i]) << i;
        // The pointer's two bytes, then the SEND command last.
        ASSERT_GE(module.written.size(), 3u);
        const size_t n = module.written.size();
        EXPECT_EQ(module.written[n - 3], 0x0424u);
        EXPECT_EQ(module.written[n - 2], 0x0425u);
        EXPECT_EQ(module.written[n - 1], 0x0401u);
        EXPECT_EQ(module.Read(0x0401), 0x20);
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
