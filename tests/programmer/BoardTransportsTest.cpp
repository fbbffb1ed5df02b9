// The engine with its three real transports over fake back ends: which board it finds, that the
// transports read the engine's chip family, and the script data's USB ids reaching the pipes.
#include <gtest/gtest.h>

#include "BoardFakes.h"
#include "EngineFixture.h"
#include "programmer/data/Qlpregistry.h"
#include "programmer/transports/BoardTransports.h"
#include "programmer/transports/KtQLPComms_usb2.h"
#include "programmer/transports/UpgradeFirmware.h"

using namespace progtest;

namespace {

// Every test here runs against this rig, which builds the real engine and its transports over fake
// HID, pipe and parallel-port back ends. Declaration order matters: upgrade keeps using state and
// pipes, so they come first, and engine comes last so that it is destroyed before the objects it
// was built on.
struct Boards {
    QLPState state;
    RecordingHost host;
    VirtualRuntime runtime;
    FakeHidBoard hidBoard;
    FakeHidBackend hid;
    FakePipeBoard pipeBoard;
    FakePipeBackend pipes;
    TktUpgradeFirmware upgrade{state, pipes};
    std::unique_ptr<KtQLPComms> engine;

    explicit Boards(std::string folder = ShippedFolder()) : state(std::move(folder)) {
        state.SetHost(&host);
        state.SetStdOut(nullptr);
        pipes.board = &pipeBoard;
        // The waits in the upgrade code become no-ops, so the tests spend no real time on them.
        upgrade.SetSleep([](int) {});
        KtBoardBackends backends;
        backends.hid = &hid;
        // The opener yields no port and sets the error to "none", so the parallel-port side never
        // has hardware to talk to.
        backends.openPort = [](int, std::string& error) {
            error = "none";
            return std::unique_ptr<plat::ParPort>();
        };
        engine = std::make_unique<KtQLPComms>(state, MakeBoardTransports(state, upgrade, backends), &runtime);
        AttachEngine(*engine, upgrade);
    }
};

TEST(BoardTransports, TheEngineFindsTheBoardThatAnswers) {
    {
        Boards b;
        // The pipe board is connected in this rig too, so the result also shows that a HID board
        // is preferred when both could answer.
        b.hid.devices.push_back({{"/dev/hidraw4", 0x04D8, 0x0008}, &b.hidBoard});
        b.engine->SelectTransport(true);
        EXPECT_EQ(b.engine->BoardType, 4);
        EXPECT_EQ(b.engine->Transport, b.engine->HidTransport());
    }
    {
        Boards b;
        b.engine->SelectTransport(true);
        EXPECT_EQ(b.engine->BoardType, 5);
        EXPECT_EQ(b.engine->Transport, b.engine->PipeTransport());
        // The flag is changed after the transports were built, yet the last packet carries 27 at
        // index 3, so the family is read at call time and not copied at construction.
        b.engine->Is18F = true;
        int words[4];
        EXPECT_TRUE(b.engine->Transport->ReadProgMem4(words));
        EXPECT_EQ(b.pipeBoard.packets.back()[3], 27);
        // The board vanishes after it was selected; the repeated detection must then fail and fill
        // in the reason.
        b.pipeBoard.attached = false;
        std::string reason;
        EXPECT_FALSE(b.engine->CheckBoardWithRedetect(reason));
        EXPECT_EQ(reason, "USB cable is not connected");
    }
    {
        Boards b;
        // False selects the parallel port even though the pipe board could answer. Selection
        // itself succeeds without a port; only CheckBoard reports the problem.
        b.engine->SelectTransport(false);
        EXPECT_EQ(b.engine->Transport, b.engine->LptTransport());
        std::string reason;
        EXPECT_FALSE(b.engine->Transport->CheckBoard(reason));
        EXPECT_EQ(reason, "LPT cable is not connected or board has no power");
    }
}

TEST(BoardTransports, ScriptDataIdsReachTheNewerBoard) {
    ProgramFolder folder;
    // The file has to exist before the rig is built, since the ids are checked straight after
    // construction. Product ids are padded to four hex digits: 0x30 becomes pid_0030.
    folder.Write("qlp_script_data.cfg", "[General]\nVendorID=0x1234\nprogPid=0x30\nbootPid=0x31\n");
    Boards b(folder.dir.path().string());
    EXPECT_EQ(b.upgrade.Manager().Link().programModeId, "vid_1234&pid_0030");
    EXPECT_EQ(b.upgrade.Manager().Link().bootModeId, "vid_1234&pid_0031");
    KtUsbIds ids = TKtQLPregistry::UsbIdsOf(*b.engine);
    EXPECT_EQ(ids.vendorId, 0x1234);
    EXPECT_EQ(ids.programProductId, 0x30);
    EXPECT_EQ(ids.bootProductId, 0x31);
}

}  // namespace
