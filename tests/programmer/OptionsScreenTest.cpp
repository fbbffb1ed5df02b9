// The options screen's boxes against the live settings: loading, the enable rules, OK with its
// stops, the board detection and the defaults.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "programmer/data/Qlpregistry.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/forms/OptionsScreenModel.h"
#include "programmer/rtl/Registry.h"
#include "programmer/transports/KtQLPComms_LPT.h"

using namespace progtest;

namespace {

// Members are built in declaration order, so the temporary folder exists before the two variables
// point into it, and both variables are set before the fixture, the transports and the screen
// start up. Moving the fixture above them would build the engine against the real settings.
struct OptionsRig {
    qvtest::TempDir dir;
    qvtest::ScopedEnv settings{"QV_SETTINGS_DIR", (dir / "settings").string()};
    qvtest::ScopedEnv machine{"QV_MACHINE_REGISTRY", (dir / "machine.reg").string()};
    EngineFixture f{"PIC16F84A"};
    // The port opener never yields a port: it fills in "no port" and returns null, so the tests
    // need no parallel port hardware.
    KtQLPComms_LPT lpt{f.state, [](int, std::string& error) {
                           error = "no port";
                           return std::unique_ptr<plat::ParPort>();
                       }};
    TKtQLPregistry registry{f.state, *f.comms, &lpt};
    OptionsScreenModel screen{f.state, *f.comms, &lpt, registry};

    OptionsRig() { std::filesystem::create_directories(dir / "settings"); }
    // Opening read-only does not create the key, so asking leaves the settings as they were. The
    // answer tells that the key exists, not which values it holds.
    bool Saved() {
        vcl::TRegistry reg;
        return reg.OpenKeyReadOnly("Software\\Vantrelco\\QLPv3\\Configuration0\\Options");
    }
};

}  // namespace

TEST(OptionsScreen, BoxesShowTheLiveSettings) {
    OptionsRig rig;
    rig.screen.SetOptionBoxes();
    const OptionBoxes& b = rig.screen.Boxes;
    EXPECT_EQ(b.version, 3);
    EXPECT_FALSE(b.lptGroupEnabled);
    EXPECT_TRUE(b.usbGroupEnabled);
    // No manual override: no Vdd button ticked, all disabled.
    EXPECT_EQ(b.vddSwitching, -1);
    EXPECT_FALSE(b.vddRadiosEnabled);
    EXPECT_EQ(b.retryCount, "5");

    // The base address is shown in hex with upper-case digits. Both passes reuse one rig, so each
    // SetOptionBoxes call must replace what the pass before it left.
    for (auto [base, text] : {std::pair{0x278, "0x278"}, std::pair{0x3BC, "0x3BC"}}) {
        rig.lpt.PortBase = base;
        rig.f.comms->UseUSBProgrammer = false;
        rig.lpt.Version1 = true;
        rig.screen.SetOptionBoxes();
        EXPECT_EQ(rig.screen.Boxes.lptPort, text);
        EXPECT_EQ(rig.screen.Boxes.version, 1);
        EXPECT_TRUE(rig.screen.Boxes.lptGroupEnabled);
        // A version-1 board cannot read back: its read-back options are off.
        EXPECT_FALSE(rig.screen.Boxes.readBackOptionsEnabled);
    }
    // Ticking a version applies the enable rules at once, without another SetOptionBoxes.
    rig.screen.TickVersion(3);
    EXPECT_TRUE(rig.screen.Boxes.readBackOptionsEnabled);
    EXPECT_FALSE(rig.screen.Boxes.lptGroupEnabled);

    rig.f.comms->VddOverride = true;
    rig.f.comms->nVddSwitching = 1;
    rig.f.comms->UseUSBProgrammer = true;
    rig.screen.SetOptionBoxes();
    EXPECT_EQ(rig.screen.Boxes.vddSwitching, 1);
    EXPECT_TRUE(rig.screen.Boxes.vddRadiosEnabled);
    // A value that has no button throws once the override is on, instead of showing an empty
    // group.
    rig.f.comms->nVddSwitching = 7;
    EXPECT_THROW(rig.screen.SetOptionBoxes(), EVantrel);
}

TEST(OptionsScreen, OkStoresAndSavesOrStopsWhereTheTextIsNoNumber) {
    {
        OptionsRig rig;
        rig.screen.SetOptionBoxes();
        rig.screen.Boxes.verify = false;
        rig.screen.Boxes.retryCount = "9";
        // Without the override the box holds -1. OK must leave the engine's own value alone and
        // not store that -1.
        int vdd = rig.f.comms->nVddSwitching;
        EXPECT_TRUE(rig.screen.OK());
        EXPECT_FALSE(rig.f.comms->Verify);
        EXPECT_EQ(rig.f.comms->RetryCount, 9);
        EXPECT_EQ(rig.f.comms->nVddSwitching, vdd);
        EXPECT_TRUE(rig.Saved());
    }
    {
        // The board does not answer and the user says No: stored, saved, the dialog stays.
        OptionsRig rig;
        // No answer is queued for the question that follows, and it counts as a No.
        rig.f.hid->attached = false;
        rig.screen.SetOptionBoxes();
        rig.screen.Boxes.fullVerify = false;
        EXPECT_FALSE(rig.screen.OK());
        EXPECT_EQ(rig.f.host.questions.size(), 1u);
        EXPECT_FALSE(rig.f.comms->FullVerify);
        EXPECT_TRUE(rig.Saved());
    }
    {
        // A retry count that is no number: the settings before it stay, nothing is saved.
        OptionsRig rig;
        rig.screen.SetOptionBoxes();
        rig.screen.Boxes.erasePic = false;
        rig.screen.Boxes.retryCount = "x";
        // True here although nothing was saved: the result tells whether the dialog may close, not
        // whether OK stored everything. ErasePicFirst is stored before the retry text is
        // converted, so it changes while RetryCount keeps its 5.
        EXPECT_TRUE(rig.screen.OK());
        EXPECT_FALSE(rig.f.comms->ErasePicFirst);
        EXPECT_EQ(rig.f.comms->RetryCount, 5);
        EXPECT_EQ(rig.f.host.messages.back(), "'x' is not a valid integer value");
        EXPECT_FALSE(rig.Saved());
    }
    {
        // A parallel-port version is refused by the engine: shown, nothing more stored.
        OptionsRig rig;
        rig.screen.SetOptionBoxes();
        rig.screen.TickVersion(2);
        rig.screen.Boxes.verify = false;
        EXPECT_TRUE(rig.screen.OK());
        // Verify keeps its old value because the version is applied first and its refusal ends the
        // storing.
        EXPECT_TRUE(rig.f.comms->Verify);
        EXPECT_NE(rig.f.host.messages.back().find("Unrecognized board version"), std::string::npos);
    }
}

TEST(OptionsScreen, DetectBoardReportsWhatAnswered) {
    OptionsRig rig;
    std::string report;
    EXPECT_TRUE(rig.screen.DetectBoard(report));
    EXPECT_EQ(report, "USB development board found");
    EXPECT_EQ(rig.screen.Boxes.version, 3);

    rig.f.hid->attached = false;
    // Cleared beforehand, so the check below shows that a failed detection does not leave the flag
    // set by one of its attempts.
    rig.f.comms->bCanReadBack = false;
    EXPECT_FALSE(rig.screen.DetectBoard(report));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The error texts that follow stay open.
    EXPECT_EQ(report.rfind("No development board found:\n\nV3 error: ", 0), 0u) << report;
    EXPECT_NE(report.find("\n\nV2 error: "), std::string::npos);
    EXPECT_FALSE(rig.f.comms->bCanReadBack);

    // Defaults without a machine-wide default: the message, then the detection's report.
    rig.f.host.yesNoAnswers = {true};
    rig.screen.SetDefaults();
    // Stops the test when there are fewer than two messages, since size() - 2 is unsigned and
    // would wrap round to a huge index. The order checked below shows that the missing default
    // does not keep the detection from running.
    ASSERT_GE(rig.f.host.messages.size(), 2u);
    EXPECT_EQ(rig.f.host.messages[rig.f.host.messages.size() - 2],
              "Options could not be set to the default - reinstall?");
    EXPECT_EQ(rig.f.host.messages.back().rfind("No development board found:", 0), 0u);
}
