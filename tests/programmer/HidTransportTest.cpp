// The older-firmware USB transport against a fake HID device: exact output reports, the board
// detection, the identity and supply check with the script-data ranges, reads with time-outs,
// the mode scripts, a vanishing board; and the hidapi back end opened with no board attached.
#include <gtest/gtest.h>

#include "BoardFakes.h"
#include "EngineFixture.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/transports/KtQLPComms_USB.h"
#include "programmer/transports/ProgrammerBoard.h"

using namespace progtest;

namespace {

// The transport is a pointer because it is built in the constructor body, once host, log and
// device list are ready. Declared last, it is destroyed before the engine, back end and board it
// works with.
struct HidRig {
    QLPState state{ShippedFolder()};
    RecordingHost host;
    VirtualRuntime runtime;
    FakeHidBoard board;
    FakeHidBackend backend;
    KtQLPComms engine{state, KtTransportSet{}, &runtime};
    std::unique_ptr<KtQLPComms_USB> usb;

    HidRig() {
        state.SetHost(&host);
        state.SetStdOut(nullptr);
        state.Log().SetShown(true);
        backend.devices.push_back({{"/dev/hidraw0", 0x046D, 0x0008}, nullptr});  // another maker
        backend.devices.push_back({{"/dev/hidraw1", 0x04D8, 0x0009}, nullptr});  // another product
        backend.devices.push_back({{"/dev/hidraw2", 0x04D8, 0x0008}, &board});
        usb = std::make_unique<KtQLPComms_USB>(state, backend);
        usb->SetEngine(&engine);
    }
    bool Logged(const std::string& line) {
        for (const auto& l : state.Log().Lines())
            if (l == line) return true;
        return false;
    }
    // Byte 0 of a report is the report number, always 0 in the reports compared here; byte 1
    // carries the command.
    std::vector<int> CommandBytes() const {
        std::vector<int> out;
        for (const auto& r : board.reports) out.push_back(r[1]);
        return out;
    }
};

// A report is the number 0, the command, then the data with its low byte first. The 18F codes keep
// their low nibble under 0x30, so 0x188 becomes 0x38 and 0x1CF becomes 0x3F. The same data of -1
// goes out as FF FF for an 18F but as FF 3F for a 16F, which takes 14 bits.
TEST(HidTransport, OutputReportsEncodeTheCommandWord) {
    struct Case {
        int command, data;
        std::array<std::uint8_t, 4> report;
    } cases[] = {
        {0x100, 0, {0, 0x1D, 10, 0}},            // programming pause: a zero low byte becomes 10
        {0x100, 0x1234, {0, 0x1D, 0x34, 0x12}},  // the pause keeps all 16 data bits
        {0x188, 0x1234, {0, 0x38, 0x34, 0x12}},  // 18F read
        {0x1CF, -1, {0, 0x3F, 0xFF, 0xFF}},      // 18F write, code in the low nibble
        {0x0C2, 0x3FFF, {0, 0xC2, 0xFF, 0x3F}},  // 16F load
        {0x0C2, -1, {0, 0xC2, 0xFF, 0x3F}},      // 16F data keeps 14 bits
        {0x084, 0, {0, 0x84, 0, 0}},             // 16F read
        {0x00D, 0, {0, 0x0D, 0, 0}},             // board command
    };
    for (const Case& c : cases)
        EXPECT_EQ(KtQLPComms_USB::EncodeCommand(c.command, static_cast<std::int16_t>(c.data)), c.report)
            << std::hex << c.command;
}

TEST(HidTransport, DetectionSkipsOtherBoardsAndPadsReportsToTheOutputLength) {
    HidRig rig;
    // Must be set before detection, which reads the length. The four encoded bytes are then
    // followed by five zeros.
    rig.backend.outputLength = 9;
    ASSERT_TRUE(rig.usb->USBCommsOK());
    EXPECT_EQ(rig.backend.opened, std::vector<std::string>{"/dev/hidraw2"});
    EXPECT_TRUE(rig.Logged("Device detected"));
    EXPECT_TRUE(rig.Logged("Output Report Byte Length: 9"));
    // Drops what detection may have sent, so that exactly one report is left to compare.
    rig.board.reports.clear();
    rig.usb->SendCommand(0x0C2, 0x1234);
    ASSERT_EQ(rig.board.reports.size(), 1u);
    EXPECT_EQ(rig.board.reports[0], (std::vector<std::uint8_t>{0, 0xC2, 0x34, 0x12, 0, 0, 0, 0, 0}));
}

TEST(HidTransport, NoMatchingBoardLeavesItUndetected) {
    HidRig rig;
    // Takes away the one device whose maker and product both match; the other two must not be
    // accepted in its place.
    rig.backend.devices.pop_back();
    std::string reason;
    EXPECT_FALSE(rig.usb->CheckCable(reason, true));
    EXPECT_EQ(reason, "USB cable is not connected");
    EXPECT_FALSE(rig.usb->Detected());
    EXPECT_TRUE(rig.state.Log().Lines().size() > 0);
    try {
        rig.usb->SendCommand(0x040, 0);
        // Reached only when nothing was thrown; FAIL() ends the test here.
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "USB device is not detected");
        EXPECT_EQ(e.Source(), "KtQLPComms_USB::SendCommand");
    }
}

TEST(HidTransport, AnswersComeFromTheInputReport) {
    HidRig rig;
    ASSERT_TRUE(rig.usb->USBCommsOK());
    int words[4];
    ASSERT_TRUE(rig.usb->ReadProgMem4(words));
    EXPECT_EQ(std::vector<int>(words, words + 4), (std::vector<int>{0x1234, 0x2345, 0x3456, 0x0456}));
    // The same call sends command 25 for a 16F and 27 for an 18F, chosen by the engine's Is18F at
    // the time of the call.
    EXPECT_EQ(rig.board.reports.back()[1], 25);
    rig.engine.Is18F = true;
    ASSERT_TRUE(rig.usb->ReadProgMem4(words));
    EXPECT_EQ(rig.board.reports.back()[1], 27);
    int bytes[8];
    // Reading eight data bytes at once is refused for an 18F and works again as soon as the flag
    // is cleared.
    EXPECT_THROW(rig.usb->ReadDataMem8(bytes), EVantrel);
    rig.engine.Is18F = false;
    ASSERT_TRUE(rig.usb->ReadDataMem8(bytes));
    EXPECT_EQ(bytes[7], 0xFF);
    rig.board.firmware = 6;
    EXPECT_EQ(rig.usb->GetFirmwareVersion(), 6);
}

TEST(HidTransport, ReadsRetryTimeOutsAndGiveUpAfterFiveAttempts) {
    HidRig rig;
    ASSERT_TRUE(rig.usb->USBCommsOK());
    rig.usb->SendCommand(KtBoardCmd::BoardInfo, 0);
    // Two attempts time out and the third brings the answer, with 1 in the low byte and 5 in the
    // high byte. Five time-outs use up all attempts, and the result is -1.
    rig.board.timeouts = 2;
    EXPECT_EQ(rig.usb->ReadCommand(), 1 + 256 * 5);
    int timedOut = 0;
    for (const auto& l : rig.state.Log().Lines()) timedOut += l == "USB ReadFile timed-out";
    EXPECT_EQ(timedOut, 2);
    rig.board.timeouts = 5;
    EXPECT_EQ(rig.usb->ReadCommand(), -1);
}

TEST(HidTransport, AFailedWriteRedetectsAndNeverPassesForSent) {
    HidRig rig;
    ASSERT_TRUE(rig.usb->USBCommsOK());
    rig.board.failWrites = true;
    try {
        // A write that fails starts a new detection, seen as the second entry in opened, but the
        // command is not sent again and the caller still gets the exception.
        rig.usb->SendCommand(0x0C2, 0x3FFF);
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "Can't write to device");
    }
    EXPECT_TRUE(rig.Logged("Can't write to device"));
    EXPECT_EQ(rig.backend.opened.size(), 2u);  // detected again
    // The answer of a command that never went out is not the last report's.
    EXPECT_LT(rig.usb->ReadCommand(), 0);
    rig.board.failWrites = false;
    // The board found by the second detection is used straight away; no further call is needed to
    // recover.
    rig.usb->SendCommand(KtBoardCmd::BoardInfo, 0);
    EXPECT_EQ(rig.usb->ReadCommand(), 1 + 256 * 5);
}

// The first four numbers are what the fake board reports, the rest what the check must make of
// them. With KtBoardUnknown as type, neither type nor voltage mode is compared.
struct BoardCase {
    const char* name;
    int has13V, firmware, identity, supply;
    bool ok;
    const char* reasonStart;
    bool lowVoltage;
    int type;
};

TEST(HidTransport, BoardCheckUsesTheScriptDataRanges) {
    // The limits depend on the board found: 150 is too low for a versa v2, while 130 is fine for a
    // compact v1, which in turn refuses 141. A supply of 4 counts as no power at all, not as too
    // low.
    const BoardCase cases[] = {
        {"versa v2 with 13 V", 1, 3, 0, 210, true, "", false, KtBoardVersa2},
        {"versa v2 high", 1, 3, 0, 228, false, "Board voltage is too high.\n\nVpp = ", false, KtBoardVersa2},
        {"versa v2 low", 1, 3, 0, 150, false, "Board voltage is too low.\n\nVpp = ", false, KtBoardVersa2},
        {"no power", 1, 3, 0, 4, false, "Slave PICmicro has no power", false, KtBoardVersa2},
        {"compact v1", 0, 3, 0, 130, true, "", true, KtBoardCompact1},
        {"compact v1 high", 0, 3, 0, 141, false, "Board voltage is too high.\n\nV = ", true, KtBoardCompact1},
        {"identity not configured", 1, 4, 77, 210, false,
         "Could not read board value.\n\nFirmware = 4; 13V is available; Board IDval = 77", false, KtBoardUnknown},
    };
    for (const BoardCase& c : cases) {
        HidRig rig;
        rig.board.has13V = c.has13V, rig.board.firmware = c.firmware, rig.board.identity = c.identity;
        rig.board.supply = c.supply;
        std::string reason;
        EXPECT_EQ(rig.usb->CheckBoard(reason), c.ok) << c.name;
        // rfind from position 0 tests for a prefix, because the measured voltage that follows is
        // not compared. An empty start matches any reason.
        EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << c.name << ": " << reason;
        if (c.type != KtBoardUnknown) {
            EXPECT_EQ(rig.usb->BoardTypeFound(), c.type) << c.name;
            EXPECT_EQ(rig.usb->LowVoltage(), c.lowVoltage) << c.name;
        }
    }
}

TEST(HidTransport, BoardIdentityWithinToleranceAndTheLvpMinimum) {
    HidRig rig;
    // The ranges are changed before CheckBoard so that it uses them. Identity 103 lies exactly 3
    // from VERSA3, the edge of the tolerance, and is still accepted.
    rig.usb->ScriptData().TOLERANCE = 3;
    rig.usb->ScriptData().VERSA3 = 100;
    rig.board.has13V = 0, rig.board.firmware = 5, rig.board.identity = 103, rig.board.supply = 150;
    std::string reason;
    EXPECT_TRUE(rig.usb->CheckBoard(reason)) << reason;
    EXPECT_EQ(rig.usb->BoardTypeFound(), KtBoardVersa3);
    EXPECT_TRUE(rig.usb->LowVoltage());
    // The measurement: start, read, end.
    std::vector<int> sent = rig.CommandBytes();
    // Only the last three commands belong to the supply measurement; the identity queries come
    // before them. The single delay of 100 also belongs to this check.
    EXPECT_EQ(std::vector<int>(sent.end() - 3, sent.end()), (std::vector<int>{8, 12, 9}));
    EXPECT_EQ(rig.runtime.delays, std::vector<int>{100});
    EXPECT_TRUE(rig.Logged("0x5A"));
    // LVP chosen: the LVP enter script runs, its delays through the engine.
    rig.board.reports.clear();
    rig.runtime.delays.clear();
    // Selects the LVP script without Vdd switching, as the log line below confirms. 3 is a setting
    // with no script for entering, so SetProgramMode throws instead of sending a wrong sequence.
    rig.engine.nVddSwitching = 0;
    rig.usb->SetProgramMode();
    EXPECT_EQ(rig.CommandBytes(), (std::vector<int>{0x07, 0x01, 0x05}));
    EXPECT_EQ(rig.runtime.delays, (std::vector<int>{10, 10}));
    EXPECT_TRUE(rig.Logged("Enter Programming Mode (LVP - No Vdd Switching)"));
    EXPECT_TRUE(rig.Logged("Send Command: 0x05 ... 0x05 PGM on"));
    rig.engine.nVddSwitching = 3;
    EXPECT_THROW(rig.usb->SetProgramMode(), EVantrel);
    rig.board.reports.clear();
    rig.usb->ClearProgramMode();
    // Leaving the mode has a command sequence of its own, and it runs even though nVddSwitching
    // still holds the value that entering refused.
    EXPECT_EQ(rig.CommandBytes(), (std::vector<int>{0x06, 0x02, 0x07}));
}

// Goes through the real HID layer of the machine, so it holds only while no matching board is
// plugged in. No engine is attached: both checks must stop at the missing cable, with the same
// reason.
TEST(HidTransport, TheSystemBackEndFindsNoBoard) {
    QLPState state{ShippedFolder()};
    RecordingHost host;
    state.SetHost(&host);
    KtQLPComms_USB usb(state, plat::usb::SystemHidBackend());
    std::string reason;
    EXPECT_FALSE(usb.CheckCable(reason, false));
    EXPECT_EQ(reason, "USB cable is not connected");
    EXPECT_FALSE(usb.CheckBoard(reason));
    EXPECT_EQ(reason, "USB cable is not connected");
}

}  // namespace
