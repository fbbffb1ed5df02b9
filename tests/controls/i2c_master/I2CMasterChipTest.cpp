// The I2C master's C on a simulated chip with simavr's own I2C memory part on the bus: the
// hardware bus (TWI) and the software bus both write to the part at address 80 and read it
// back, by the transactions and by the byte macros; what went over the wires, decoded from
// the TWI's messages or from the pin log, is the bus log of the simulation, and the same calls
// made in the simulation (its queue holding the part's bytes) log what the wires carry and
// return what the chip's calls return; an industrial target with the terminal unconnected
// stops the build.
extern "C" {
#include <simavr/avr_twi.h>
#include <simavr/parts/i2c_eeprom.h>
#include <simavr/sim_avr.h>
}

#include <optional>

#include "controls/framework/ControlMessages.h"
#include "controls/harness/ChipRun.h"
#include "controls/i2c_master/I2C_MasterTexts.h"
#include "platform/gfx/RecordingDC.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

// The memory part, 4096 bytes with two address bytes, answering at 0x50 (80).
constexpr std::uint8_t kMemoryAddress = 0xA0;

// Where the part keeps the byte of the two address bytes sent: simavr's model takes the first
// as the low byte.
size_t PartAddress(std::uint8_t first, std::uint8_t second) {
    return static_cast<size_t>((second << 8 | first) & 0xFFF);
}

// The memory part on two port pins: the pin changes decoded into the part's bus messages, its
// acknowledgements and the bits it reads out driven onto the data line while the clock is low.
class PinBusMemory {
public:
    PinBusMemory(ChipRun& run, char port, int scl, int sda) : m_run(run), m_port(port), m_scl(scl), m_sda(sda) {}

    void Attach(avr_t* avr) {
        i2c_eeprom_init(avr, &memory, kMemoryAddress, 0x01, nullptr, 4096);
        avr_irq_register_notify(memory.irq + TWI_IRQ_INPUT, &PinBusMemory::Reply, this);
    }
    void Change(const PinChange& c) {
        if (c.port != m_port) return;
        if (c.bit == m_sda) {
            const int before = m_sdaLevel;
            m_sdaLevel = c.level;
            if (m_sclLevel != 1 || before == c.level) return;
            if (c.level == 0) {
                m_state = Bits;
                m_bits = 0;
                m_byte = 0;
                m_addressPhase = true;
            } else {
                Send(TWI_COND_STOP, 1);
                m_state = Idle;
            }
            return;
        }
        if (c.bit != m_scl) return;
        m_sclLevel = c.level;
        if (c.level == 1) {
            if (m_state == Bits) {
                m_byte = static_cast<std::uint8_t>((m_byte << 1) | m_sdaLevel);
                ++m_bits;
            } else if (m_state == MasterAck) {
                m_masterAcked = m_sdaLevel == 0;
            }
            return;
        }
        switch (m_state) {
            case Bits:
                if (m_bits != 8) break;
                if (m_addressPhase) {
                    m_address = m_byte;
                    m_reading = (m_byte & 1) != 0;
                    Send(TWI_COND_START, 0);
                } else {
                    Send(TWI_COND_WRITE, m_byte);
                }
                m_acked = m_gotAck;
                if (m_acked) Hold(true);
                m_state = AckOut;
                break;
            case AckOut:
                Hold(false);
                if (!m_acked) {
                    m_state = Idle;
                } else if (m_reading) {
                    NextRead();
                } else {
                    m_state = Bits;
                    m_bits = 0;
                    m_byte = 0;
                    m_addressPhase = false;
                }
                break;
            case ReadBits:
                if (m_readBit < 0) {
                    Hold(false);
                    m_state = MasterAck;
                } else {
                    PutBit();
                }
                break;
            case MasterAck:
                if (m_masterAcked)
                    NextRead();
                else
                    m_state = Idle;
                break;
            case Idle:
                break;
        }
    }

    i2c_eeprom_t memory{};

private:
    enum State { Idle, Bits, AckOut, ReadBits, MasterAck };

    static void Reply(avr_irq_t*, std::uint32_t value, void* param) {
        auto* self = static_cast<PinBusMemory*>(param);
        avr_twi_msg_irq_t v;
        v.u.v = value;
        if (v.u.twi.msg & TWI_COND_ACK) self->m_gotAck = true;
        if (v.u.twi.msg & TWI_COND_READ) self->m_answer = v.u.twi.data;
    }
    void Send(std::uint8_t message, std::uint8_t data) {
        m_gotAck = false;
        avr_raise_irq(memory.irq + TWI_IRQ_OUTPUT,
                      avr_twi_irq_msg(message, message & TWI_COND_START ? m_byte : m_address, data));
    }
    void Hold(bool low) {
        if (low)
            m_run.Drive(m_port, m_sda, 0);
        else
            m_run.Release(m_port, m_sda);
    }
    void NextRead() {
        Send(TWI_COND_READ | TWI_COND_ACK, 0);
        m_readByte = m_answer;
        m_readBit = 7;
        PutBit();
        m_state = ReadBits;
    }
    void PutBit() {
        Hold(((m_readByte >> m_readBit) & 1) == 0);
        --m_readBit;
    }

    ChipRun& m_run;
    char m_port;
    int m_scl, m_sda;
    int m_sclLevel = 1, m_sdaLevel = 1;
    State m_state = Idle;
    int m_bits = 0, m_readBit = 0;
    std::uint8_t m_byte = 0, m_address = 0, m_readByte = 0, m_answer = 0xFF;
    bool m_addressPhase = false, m_reading = false, m_acked = false, m_gotAck = false, m_masterAcked = false;
};

// The bus log of the wires: "S" a start, "R" a start within a transfer, "P" a stop, and each
// byte in decimal, joined by commas (acknowledge bits left out), as the simulation logs it.
std::string DecodePins(const std::vector<PinChange>& changes, char port, int scl, int sda) {
    std::string log;
    auto add = [&](const std::string& record) { log += (log.empty() ? "" : ",") + record; };
    int sclLevel = 1, sdaLevel = 1, bits = 0, byte = 0;
    bool busy = false;
    for (const PinChange& c : changes) {
        if (c.port != port) continue;
        if (c.bit == sda) {
            const int before = sdaLevel;
            sdaLevel = c.level;
            if (sclLevel == 1 && before == 1 && c.level == 0) {
                add(busy ? "R" : "S");
                busy = true;
                bits = 0;
                byte = 0;
            } else if (sclLevel == 1 && before == 0 && c.level == 1) {
                add("P");
                busy = false;
            }
        } else if (c.bit == scl) {
            sclLevel = c.level;
            if (c.level != 1 || !busy) continue;
            if (bits < 8) byte = (byte << 1) | sdaLevel;
            if (++bits == 9) {
                add(std::to_string(byte));
                bits = 0;
                byte = 0;
            }
        }
    }
    return log;
}

// The same of the TWI's messages: the chip's starts (with the address byte), the bytes it
// writes and its stops, and the bytes the part answers to its reads.
class TwiLog {
public:
    void Attach(avr_t* avr) {
        avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_TWI_GETIRQ(0), TWI_IRQ_OUTPUT), &TwiLog::FromChip, this);
        avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_TWI_GETIRQ(0), TWI_IRQ_INPUT), &TwiLog::ToChip, this);
    }
    const std::string& Text() const { return m_log; }

private:
    void Add(const std::string& record) { m_log += (m_log.empty() ? "" : ",") + record; }
    static void FromChip(avr_irq_t*, std::uint32_t value, void* param) {
        auto* self = static_cast<TwiLog*>(param);
        avr_twi_msg_irq_t v;
        v.u.v = value;
        if (v.u.twi.msg & TWI_COND_STOP) {
            self->Add("P");
            self->m_busy = false;
        }
        if (v.u.twi.msg & TWI_COND_START) {
            self->Add(self->m_busy ? "R" : "S");
            self->Add(std::to_string(v.u.twi.addr));
            self->m_busy = true;
        }
        if (v.u.twi.msg & TWI_COND_WRITE) self->Add(std::to_string(v.u.twi.data));
    }
    static void ToChip(avr_irq_t*, std::uint32_t value, void* param) {
        avr_twi_msg_irq_t v;
        v.u.v = value;
        if (v.u.twi.msg & TWI_COND_READ) static_cast<TwiLog*>(param)->Add(std::to_string(v.u.twi.data));
    }
    std::string m_log;
    bool m_busy = false;
};

// Writes 0x5A at 0x0123 by the transaction and 0x11, 0x22 at 0x0200 by the byte macros, reads
// all three back (the two by a restart), and calls at 81, where nobody answers.
const char* const kProgram =
    "\tQVD_I2C1_I2C_Init();\n"
    "\tQVD_I2C1_I2C_Write_Transaction(80, 0x01, 0x23, 0x5A);\n"
    "\tgot[0] = QVD_I2C1_I2C_Read_Transaction(80, 0x01, 0x23);\n"
    "\tQVD_I2C1_I2C_Start();\n"
    "\tacks[0] = QVD_I2C1_I2C_Transmit_Byte(160);\n"
    "\tacks[1] = QVD_I2C1_I2C_Transmit_Byte(0x02);\n"
    "\tacks[2] = QVD_I2C1_I2C_Transmit_Byte(0x00);\n"
    "\tQVD_I2C1_I2C_Transmit_Byte(0x11);\n"
    "\tQVD_I2C1_I2C_Transmit_Byte(0x22);\n"
    "\tQVD_I2C1_I2C_Stop();\n"
    "\tQVD_I2C1_I2C_Start();\n"
    "\tQVD_I2C1_I2C_Transmit_Byte(160);\n"
    "\tQVD_I2C1_I2C_Transmit_Byte(0x02);\n"
    "\tQVD_I2C1_I2C_Transmit_Byte(0x00);\n"
    "\tQVD_I2C1_I2C_Restart();\n"
    "\tacks[3] = QVD_I2C1_I2C_Transmit_Byte(161);\n"
    "\tgot[1] = QVD_I2C1_I2C_Receive_Byte(0);\n"
    "\tgot[2] = QVD_I2C1_I2C_Receive_Byte(1);\n"
    "\tQVD_I2C1_I2C_Stop();\n"
    "\tQVD_I2C1_I2C_Start();\n"
    "\tacks[4] = QVD_I2C1_I2C_Transmit_Byte(162);\n"
    "\tQVD_I2C1_I2C_Stop();\n";

const char* const kWireLog = "S,160,1,35,90,P,S,160,1,35,R,161,90,P,S,160,2,0,17,34,P,S,160,2,0,R,161,17,34,P,S,162,P";

class I2CMasterChipTest : public controltest::ControlFixture {
protected:
    I2CMasterChipTest() : ControlFixture(L"QV5_AVR_I2C_Master.so", i2c_master::kClsidI2C_Master) {}

    plat::ComPtr<IUnknown> Master(bool dorn = false) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetInstance(c, 1);
        SetTarget(c, DeviceFile(dir, dorn ? "dorn.qvd" : "m328p.qvd",
                                {{"PortBits", "8"}, {"DORNSystem", dorn ? "1" : "0"}, {"I2CCount", "1"}}, {}));
        return o;
    }
    static void Declare(ChipRun& run) { run.Declare("volatile KT_UINT8 got[3];\nvolatile KT_UINT8 acks[5];\n"); }
    static void ExpectReadBack(const ChipRun& run, const i2c_eeprom_t& memory) {
        EXPECT_EQ(run.Bytes("got"), (std::vector<std::uint8_t>{0x5A, 0x11, 0x22}));
        EXPECT_EQ(run.Bytes("acks"), (std::vector<std::uint8_t>{0, 0, 0, 0, 1})) << "81 does not acknowledge";
        EXPECT_EQ(memory.ee[PartAddress(0x01, 0x23)], 0x5A);
        EXPECT_EQ(memory.ee[PartAddress(0x02, 0x00)], 0x11);
        EXPECT_EQ(memory.ee[PartAddress(0x02, 0x00) + 1], 0x22);
    }
    qvtest::TempDir dir;
};

TEST_F(I2CMasterChipTest, TheHardwareBusWritesTheMemoryPartAndReadsItBack) {
    plat::ComPtr<IUnknown> o = Master();
    IQuorvaneComponentV5Ptr c(o.Get());
    ChipRun run;
    Declare(run);
    run.AddComponent(c, L"I2C1");
    i2c_eeprom_t memory{};
    TwiLog wires;
    run.OnStart([&](ChipRun&, avr_t* avr) {
        i2c_eeprom_init(avr, &memory, kMemoryAddress, 0x01, nullptr, 4096);
        i2c_eeprom_attach(avr, &memory, AVR_IOCTL_TWI_GETIRQ(0));
        wires.Attach(avr);
    });
    run.Main(kProgram);
    ASSERT_TRUE(run.Run()) << run.Log();
    ExpectReadBack(run, memory);
    EXPECT_EQ(wires.Text(), kWireLog);
}

TEST_F(I2CMasterChipTest, TheSoftwareBusWritesTheMemoryPartAndReadsItBackOnItsPins) {
    plat::ComPtr<IUnknown> o = Master();
    IQuorvaneComponentV5Ptr c(o.Get());
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"bSoftware", true);  // SCL D3, SDA D4
    ASSERT_EQ(c.MacroCodeOverride(L"%b %h%i %f%g"), L"0 d3 d4");
    ChipRun run;
    Declare(run);
    run.AddComponent(c, L"I2C1");
    run.PullUp('D', 3);
    run.PullUp('D', 4);
    PinBusMemory bus(run, 'D', 3, 4);
    run.OnStart([&](ChipRun&, avr_t* avr) { bus.Attach(avr); });
    run.OnPinChange([&](ChipRun&, const PinChange& change) { bus.Change(change); });
    run.Main(kProgram);
    ASSERT_TRUE(run.Run()) << run.Log();
    ExpectReadBack(run, bus.memory);
    EXPECT_EQ(DecodePins(run.PinChanges(), 'D', 3, 4), kWireLog);
    EXPECT_TRUE(run.Twi().empty()) << "the TWI stays off";
    // The lines are only pulled low by the chip, never driven high.
    for (int bit : {3, 4})
        for (const PinChange& p : run.Changes('D', bit)) EXPECT_FALSE(p.driven && p.level == 1) << bit;
}

// The hardware bus's rate registers at 16 MHz: SCL = F_CPU / (16 + 2 * TWBR * 4^TWPS), the
// prescaler only when TWBR would pass 255.
TEST_F(I2CMasterChipTest, TheRateRegistersGiveTheBusClock) {
    const struct {
        LONG baud;
        int twbr, twps;
    } rates[] = {{100000, 72, 0}, {400000, 12, 0}, {10000, 198, 1}};
    for (const auto& [baud, twbr, twps] : rates) {
        SCOPED_TRACE(baud);
        plat::ComPtr<IUnknown> o = Master();
        IQuorvaneComponentV5Ptr c(o.Get());
        vb::PutLongProperty(Dispatch(o.Get()).Get(), L"lBaud", baud);
        ChipRun run;
        run.Declare("volatile KT_UINT8 rate[2];\n");
        run.AddComponent(c, L"I2C1");
        run.Main("\tQVD_I2C1_I2C_Init();\n\trate[0] = TWBR;\n\trate[1] = TWSR & 3;\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        EXPECT_EQ(run.Bytes("rate"),
                  (std::vector<std::uint8_t>{static_cast<std::uint8_t>(twbr), static_cast<std::uint8_t>(twps)}));
    }
}

TEST_F(I2CMasterChipTest, AnIndustrialTargetWithTheTerminalUnconnectedStopsTheBuild) {
    plat::ComPtr<IUnknown> o = Master(true);
    IQuorvaneComponentV5Ptr c(o.Get());
    ChipRun run;
    run.AddComponent(c, L"I2C1");
    run.Main("\tQVD_I2C1_I2C_Init();\n");
    EXPECT_FALSE(run.Build());
    EXPECT_NE(run.Log().find("Error: DORN System substitution problem"), std::string::npos) << run.Log();

    c.PutPort(0, 2);
    c.PutBit(0, 0);
    ChipRun connected;
    connected.AddComponent(c, L"I2C1");
    connected.Main("\tQVD_I2C1_I2C_Init();\n");
    EXPECT_TRUE(connected.Build()) << connected.Log();
}

// The simulation's bus log as one text: each display line of what the master put on the bus
// merged with the line of the bytes read drawn at the same place, then the lines joined.
std::string I2CSimulatedWires(IQuorvaneViewV5* view) {
    plat::RecordingDC dc(400, 400);
    EXPECT_EQ(view->Draw(&dc, 0, 0), S_OK);
    std::vector<const plat::RecordedCall*> texts;
    for (const plat::RecordedCall& call : dc.Calls())
        if (call.name == "DrawText") texts.push_back(&call);
    std::string wires;
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            if (texts[j]->args != texts[i]->args) continue;
            const std::wstring &sent = texts[i]->text, &read = texts[j]->text;
            for (size_t k = 0; k < sent.size(); ++k)
                wires += static_cast<char>(sent[k] != L' ' || k >= read.size() ? sent[k] : read[k]);
            break;
        }
    return wires;
}

TEST_F(I2CMasterChipTest, TheWiresCarryTheSimulationsLogAndTheReadsReturnItsBytes) {
    // Each call as the simulation takes it and as the program makes it (a result kept in res).
    const struct {
        LONG macro;
        std::vector<BYTE> arguments;
        const char* c;
    } calls[] = {{0, {}, "QVD_I2C1_I2C_Init()"},
                 {6, {80, 0x01, 0x23, 0x5A}, "QVD_I2C1_I2C_Write_Transaction(80, 0x01, 0x23, 0x5A)"},
                 {7, {80, 0x01, 0x23}, "res[2] = QVD_I2C1_I2C_Read_Transaction(80, 0x01, 0x23)"},
                 {1, {}, "QVD_I2C1_I2C_Start()"},
                 {4, {160}, "res[4] = QVD_I2C1_I2C_Transmit_Byte(160)"},
                 {4, {2}, "res[5] = QVD_I2C1_I2C_Transmit_Byte(2)"},
                 {4, {0}, "res[6] = QVD_I2C1_I2C_Transmit_Byte(0)"},
                 {4, {0x11}, "res[7] = QVD_I2C1_I2C_Transmit_Byte(0x11)"},
                 {4, {0x22}, "res[8] = QVD_I2C1_I2C_Transmit_Byte(0x22)"},
                 {3, {}, "QVD_I2C1_I2C_Stop()"},
                 {1, {}, "QVD_I2C1_I2C_Start()"},
                 {4, {160}, "res[11] = QVD_I2C1_I2C_Transmit_Byte(160)"},
                 {4, {2}, "res[12] = QVD_I2C1_I2C_Transmit_Byte(2)"},
                 {4, {0}, "res[13] = QVD_I2C1_I2C_Transmit_Byte(0)"},
                 {2, {}, "QVD_I2C1_I2C_Restart()"},
                 {4, {161}, "res[15] = QVD_I2C1_I2C_Transmit_Byte(161)"},
                 {5, {0}, "res[16] = QVD_I2C1_I2C_Receive_Byte(0)"},
                 {5, {1}, "res[17] = QVD_I2C1_I2C_Receive_Byte(1)"},
                 {3, {}, "QVD_I2C1_I2C_Stop()"}};
    for (const bool software : {false, true}) {
        SCOPED_TRACE(software ? "software bus" : "TWI");
        plat::ComPtr<IUnknown> o = Master();
        IQuorvaneComponentV5Ptr c(o.Get());
        vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"bSoftware", software);  // SCL D3, SDA D4
        vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"ShowSim", true);
        // The simulation reads the bytes the chip's part gives back, typed into its queue.
        const ControlInputSink before =
            SetControlInputSink([](const std::wstring&, const std::wstring&, const std::wstring&) {
                return std::optional<std::wstring>(L"90,17,34");
            });
        EXPECT_EQ(View(o.Get())->OnMouse(QV_WM_LBUTTONDOWN, 230, 229, QV_MK_LBUTTON), S_OK);
        SetControlInputSink(before);
        c.StartSimulation();
        std::string body;
        std::vector<LONG> results;
        for (size_t n = 0; n < std::size(calls); ++n) {
            results.push_back(c.SimMacroCall(calls[n].macro, calls[n].arguments).result);
            body += std::string("\t") + calls[n].c + ";\n";
        }
        const std::string simulated = I2CSimulatedWires(View(o.Get()).Get());
        EXPECT_EQ(simulated.rfind("S,160,1,35,90,P,S,160,1,35,R,161,90,P,", 0), 0u) << simulated;
        c.StopSimulation();

        ChipRun run;
        run.Declare("volatile KT_UINT8 res[" + std::to_string(std::size(calls)) + "];\n");
        run.AddComponent(c, L"I2C1");
        TwiLog twi;
        PinBusMemory pins(run, 'D', 3, 4);
        i2c_eeprom_t memory{};
        run.OnStart([&](ChipRun&, avr_t* avr) {
            if (software) {
                pins.Attach(avr);
                return;
            }
            i2c_eeprom_init(avr, &memory, kMemoryAddress, 0x01, nullptr, 4096);
            i2c_eeprom_attach(avr, &memory, AVR_IOCTL_TWI_GETIRQ(0));
            twi.Attach(avr);
        });
        if (software) {
            run.PullUp('D', 3);
            run.PullUp('D', 4);
            run.OnPinChange([&](ChipRun&, const PinChange& change) { pins.Change(change); });
        }
        run.Main(body);
        ASSERT_TRUE(run.Run()) << run.Log();
        const std::string wires = software ? DecodePins(run.PinChanges(), 'D', 3, 4) : twi.Text();
        EXPECT_EQ(wires, simulated);
        for (size_t n = 0; n < std::size(calls); ++n)
            if (std::string(calls[n].c).rfind("res[", 0) == 0)
                EXPECT_EQ(run.Unsigned("res", 1, n), static_cast<std::uint64_t>(results[n])) << calls[n].c;
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
