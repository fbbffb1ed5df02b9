// The parallel-port transport against a fake ppdev port that decodes the clocked bits back
// into chip commands: command words both ways, the programming pause and its timing, the
// cable check table, the Dravik probe, misuse; and the ppdev port looked up by base address.
#include <gtest/gtest.h>

#include "BoardFakes.h"
#include "EngineFixture.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/transports/KtQLPComms_LPT.h"

using namespace progtest;

namespace {

// Takes the place of the real waits: nothing sleeps, a requested wait is only noted, so tests can
// compare exact durations. Millisecond and microsecond waits go to separate lists, so their order
// relative to each other is not kept.
class RecordingTiming : public KtLptTiming {
public:
    std::vector<int> sleeps, spins;
    void SleepMs(int ms) override { sleeps.push_back(ms); }
    void SpinUs(int us) override { spins.push_back(us); }
};

// port is a borrowed pointer to an object that lpt owns, and it stays null until the transport
// first opens its port. lpt is declared last so that it is destroyed first, while the state,
// engine and timing it was given still exist.
struct LptRig {
    QLPState state{ShippedFolder()};
    RecordingHost host;
    VirtualRuntime runtime;
    RecordingTiming timing;
    KtQLPComms engine{state, KtTransportSet{}, &runtime};
    FakeParPort* port = nullptr;
    std::vector<int> opened;
    std::unique_ptr<KtQLPComms_LPT> lpt;

    LptRig() {
        state.SetHost(&host);
        state.SetStdOut(nullptr);
        // The opener captures this, so a rig must stay where it was built. It notes each base
        // address asked for, which lets a test prove that no port was opened at all.
        lpt = std::make_unique<KtQLPComms_LPT>(
            state,
            [this](int base, std::string&) {
                opened.push_back(base);
                auto p = std::make_unique<FakeParPort>();
                port = p.get();
                return std::unique_ptr<plat::ParPort>(std::move(p));
            },
            &timing);
        lpt->SetEngine(&engine);
    }
    // Sets the family on both sides: the engine flag for the transport that encodes, the port flag
    // for the fake that decodes, and the two have to agree. The fake exists only after the first
    // port access, hence the call in between.
    void Chip18F(bool on) {
        engine.Is18F = on;
        lpt->ClearProgramMode();  // opens the port
        port->is18F = on;
    }
};

TEST(LptTransport, CommandsDecodeBackFromTheBitStream) {
    struct Case {
        bool is18F;
        int command, data, answer;
        FakeParPort::Decoded decoded;
    } cases[] = {
        {false, 0x046, 0, -1, {0x046, 0}},            // increment address
        {false, 0x0C2, 0x3FFF, -1, {0x0C2, 0x3FFF}},  // load program data
        {false, 0x0C0, 0x7234, -1, {0x0C0, 0x3234}},  // 14 bits go
        {false, 0x084, 0, 0x2ABC, {0x084, 0}},        // read program data
        {false, 0x085, 0, 0x00FF, {0x085, 0}},        // read data memory
        {true, 0x1C0, 0x0E3F, -1, {0x1C0, 0x0E3F}},   // core instruction
        {true, 0x1CD, 0xBEEF, -1, {0x1CD, 0xBEEF}},   // table write, post-increment
        {true, 0x189, 0, 0xA5, {0x189, 0}},           // table read, post-increment
    };
    for (const Case& c : cases) {
        LptRig rig;
        rig.Chip18F(c.is18F);
        rig.port->answer = c.answer;
        // The cast makes large data negative, 0xBEEF becoming -16657, and the decoded word must
        // still be 0xBEEF. In rows whose answer is -1 the command reads nothing, so ReadCommand
        // has nothing to return.
        rig.lpt->SendCommand(c.command, static_cast<std::int16_t>(c.data));
        ASSERT_EQ(rig.port->decoded.size(), 1u) << std::hex << c.command;
        EXPECT_EQ(rig.port->decoded[0], c.decoded) << std::hex << c.command;
        EXPECT_EQ(rig.lpt->ReadCommand(), c.answer) << std::hex << c.command;
        EXPECT_EQ(rig.lpt->ReadCommand(), -1);  // an answer is read once
        // Every bit is two 10 us waits.
        for (int us : rig.timing.spins) EXPECT_EQ(us, 10);
    }
}

TEST(LptTransport, ProgrammingPauseTiming) {
    LptRig rig;
    rig.Chip18F(true);
    rig.lpt->SendCommand(0x100, 0);
    EXPECT_EQ(rig.timing.sleeps, std::vector<int>{1});
    // 2 * 19 + 1 is 39 waits, one fewer than 20 bits would need at two waits each; the 1 ms hold
    // is recorded apart, in sleeps.
    EXPECT_EQ(std::count(rig.timing.spins.begin(), rig.timing.spins.end(), 10), 2 * 19 + 1);
    ASSERT_EQ(rig.port->decoded.size(), 1u);
    // The port never sees 0x100 itself: the pause is clocked out as 0x1C0 with data 0.
    EXPECT_EQ(rig.port->decoded[0], (FakeParPort::Decoded{0x1C0, 0}));
    LptRig delayed;
    delayed.Chip18F(true);
    // The same 39 waits now last 15 us instead of 10; only their length changes, not their number.
    delayed.lpt->UseDelayVal = true;
    delayed.lpt->SendCommand(0x100, 0);
    EXPECT_EQ(delayed.timing.sleeps, std::vector<int>{1});  // the 1 ms hold is exact
    EXPECT_EQ(std::count(delayed.timing.spins.begin(), delayed.timing.spins.end(), 15), 2 * 19 + 1);
    LptRig longer;
    longer.Chip18F(true);
    // For 0x100 the second argument is used as a time: 1000 shows up as one 1000 us wait.
    longer.lpt->SendCommand(0x100, 1000);
    EXPECT_EQ(std::count(longer.timing.spins.begin(), longer.timing.spins.end(), 1000), 1);
    // Begin programming on an 18F waits 20 ms after it.
    LptRig begin;
    begin.Chip18F(true);
    begin.lpt->SendCommand(0x1C8, 0);
    EXPECT_EQ(begin.timing.sleeps, std::vector<int>{20});
}

// Base 0 stands for no port. The transport neither opens one nor waits, so rig.port is still null
// here and must not be used.
TEST(LptTransport, APortBaseOfZeroTransfersNothing) {
    LptRig rig;
    rig.lpt->PortBase = 0;
    rig.lpt->WriteBits(14, 0x3FFF);
    EXPECT_EQ(rig.lpt->readbyte(8), 0);
    EXPECT_TRUE(rig.opened.empty());
    EXPECT_TRUE(rig.timing.spins.empty());
}

TEST(LptTransport, ProgramModeLines) {
    LptRig rig;
    rig.lpt->SetProgramMode();
    rig.lpt->ClearProgramMode();
    // Bit 0x08 goes up before 0x10 and also comes down before it. Comparing the whole list catches
    // a swapped, missing or extra write.
    EXPECT_EQ(rig.port->writes, (std::vector<std::uint8_t>{0x08, 0x18, 0x10, 0x00}));
    EXPECT_EQ(rig.timing.sleeps, (std::vector<int>{10, 10}));
    rig.engine.ManualVdd = true;
    rig.lpt->SetProgramMode();
    EXPECT_EQ(rig.host.messages, std::vector<std::string>{"Now apply 5V to Vdd pin and then press OK."});
}

TEST(LptTransport, CableCheckTable) {
    // Status per data byte: a connected board senses 1 on bit 7 while D4 is off.
    auto board = [](std::uint8_t d) -> std::uint8_t { return (d & 0x10) ? 0x00 : 0x80; };
    // Bit 6 follows D0 on top of what a plain board does: 0x00 reads 0x80, 0x01 reads 0xC0 and
    // 0x11 reads 0x40.
    auto dravik = [](std::uint8_t d) -> std::uint8_t { return ((d & 0x10) ? 0 : 0x80) | ((d & 1) ? 0x40 : 0); };
    struct Case {
        const char* name;
        std::function<std::uint8_t(std::uint8_t)> status;
        bool strict, ok;
        const char* reason;
    } cases[] = {
        {"board", board, true, true, ""},
        {"nothing on the port", [](std::uint8_t) { return std::uint8_t(0x7F); }, false, false,
         "LPT cable is not connected or board has no power"},
        {"data line held", [&](std::uint8_t d) { return std::uint8_t(board(d) | ((d & 0x10) ? 0x40 : 0)); }, false,
         true, "RB7 contention"},
        {"data line held, strict", [&](std::uint8_t d) { return std::uint8_t(board(d) | ((d & 0x10) ? 0x40 : 0)); },
         true, false, "LPT cable is not connected or board has no power"},
        {"Dravik", dravik, false, false, "Dravik may be connected."},
    };
    for (const Case& c : cases) {
        LptRig rig;
        rig.lpt->ClearProgramMode();
        rig.port->status = c.status;
        std::string reason;
        // reason can be filled even when the check passes, as in the RB7 contention row; strict
        // turns the same readings into a failure with the cable text.
        EXPECT_EQ(rig.lpt->CheckCable(reason, c.strict), c.ok) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        // Whatever the outcome, the check must leave all data lines low.
        EXPECT_EQ(rig.port->writes.back(), 0) << c.name;
    }
    LptRig rig;
    rig.state.Log().SetShown(true);
    rig.lpt->ClearProgramMode();
    rig.port->status = [](std::uint8_t) { return std::uint8_t(0x7F); };
    std::string reason;
    rig.lpt->CheckBoard(reason);
    ASSERT_FALSE(rig.state.Log().Lines().empty());
    // All four outputs are tried and logged although the first reading, 7F, already lacks the bit
    // 7 of a connected board.
    EXPECT_EQ(
        rig.state.Log().Lines().back(),
        "Checking for LPT cable...\n\nout(0x00) = 7F\n*\nout(0x08) = 7F\n*\nout(0x10) = 7F\n*\nout(0x18) = 7F\n*\n");
}

TEST(LptTransport, MisuseRaises) {
    LptRig rig;
    int values[8];
    struct Case {
        std::function<void()> call;
        const char* message;
        const char* source;
    } cases[] = {
        {[&] { rig.lpt->MultiReadCommand(values); }, "Bad call to <KtQLPComms_LPT::MultiReadCommand>", ""},
        {[&] { rig.lpt->GetFirmwareVersion(); }, "Bad call to <KtQLPComms_LPT::GetFirmwareVersion>", ""},
        {[&] { rig.lpt->USBCommsOK(); }, "Bad call to <KtQLPComms_LPT::USBCommsOK>", ""},
        {[&] { rig.lpt->ReadProgMem4(values); }, "Using MultiRead for LPT comms", "KtQLPComms_LPT::ReadProgMem4"},
        {[&] { rig.lpt->ReadDataMem8(values); }, "Using MultiRead for LPT comms", "KtQLPComms_LPT::ReadDataMem8"},
        {[&] { rig.lpt->SendCommand(0x000, 0); }, "Illegal command (cmdType = 0)", "KtQLPComms_LPT::SendCommand"},
        {[&] { rig.lpt->SendCommand(0x140, 0); }, "Illegal command (cmdType = 0x140)", "KtQLPComms_LPT::SendCommand"},
        {[&] {
             // The rows share one rig and run in order: this one clears bCanReadBack and the
             // ReadCommand row after it relies on that, so the two cannot be swapped.
             rig.engine.bCanReadBack = false;
             std::string reason;
             rig.lpt->CheckCable(reason, false);
         },
         "{bCanReadBack == false} in CheckCable()", "KtQLPComms_LPT::CheckCable"},
        {[&] { rig.lpt->ReadCommand(); }, "{bCanReadBack == false} in ReadCommand()", "KtQLPComms_LPT::ReadCommand"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only if the call returned. ADD_FAILURE records that and lets the loop go on
            // with the next row.
            ADD_FAILURE() << c.message;
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(), c.message);
            EXPECT_EQ(e.Source(), c.source);
        }
    }
}

TEST(LptTransport, FamilyWarningsStillSendTheCommand) {
    LptRig rig;
    rig.Chip18F(true);
    rig.lpt->SendCommand(0x0C3, 0x0012);
    EXPECT_EQ(rig.host.messages, std::vector<std::string>{"Warning: 16F command sent (should be 18F)"});
    EXPECT_EQ(rig.port->decoded.size(), 1u);
    LptRig other;
    other.Chip18F(false);
    other.lpt->SendCommand(0x1C0, 0);
    EXPECT_EQ(other.host.messages, std::vector<std::string>{"Warning: 18F command sent (should be 16F)"});
}

TEST(LptTransport, PpdevPortsAreFoundByBaseAddress) {
    qvtest::TempDir proc;
    std::filesystem::create_directories(proc / "parport0");
    std::filesystem::create_directories(proc / "parport2");
    // A directory without a base-addr file, which the search has to pass over. There is no
    // parport1 either, so the number must come from the directory's name and not from its place in
    // the list.
    std::filesystem::create_directories(proc / "default");
    // base-addr holds decimal numbers, the port's base first: 888 is 0x378 and, in the next file,
    // 632 is 0x278.
    qvtest::WriteAll(proc / "parport0" / "base-addr", std::string("888\t1912\n"));
    qvtest::WriteAll(proc / "parport2" / "base-addr", std::string("632\t1656\n"));
    EXPECT_EQ(plat::FindParPortNumber(0x378, proc.path().string()), 0);
    EXPECT_EQ(plat::FindParPortNumber(0x278, proc.path().string()), 2);
    EXPECT_EQ(plat::FindParPortNumber(0x3BC, proc.path().string()), -1);
    // The device node is missing: the port cannot be opened, and the reason says which.
    std::string error;
    // The dev folder is never created, so the lookup by address succeeds and the open then fails.
    EXPECT_EQ(plat::OpenParPort(0x278, error, proc.path().string(), (proc / "dev").string()), nullptr);
    EXPECT_NE(error.find("parport2"), std::string::npos) << error;
    EXPECT_EQ(plat::OpenParPort(0x3BC, error, proc.path().string()), nullptr);
    EXPECT_EQ(error, "No parallel port at 0x3BC");
}

TEST(LptTransport, TheSystemPortIsMissingHere) {
    QLPState state{ShippedFolder()};
    RecordingHost host;
    state.SetHost(&host);
    // Built with the default opener and without an engine, so it goes to the system's own ports.
    // The test expects a machine with no usable one; the check then gives a reason instead of
    // raising.
    KtQLPComms_LPT lpt(state);
    std::string reason;
    EXPECT_FALSE(lpt.CheckCable(reason, false));
    EXPECT_EQ(reason, "LPT cable is not connected or board has no power");
}

}  // namespace
