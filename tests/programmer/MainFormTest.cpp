// The programmer's main form without its window: the command line, creation, the start-up modes
// and the unattended run against the simulated board, the actions' enable rules and messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "EngineFixture.h"
#include "HexTestUtil.h"
#include "programmer/data/KtHexFile.h"
#include "programmer/forms/QLPMainForm.h"

using namespace progtest;

namespace {

// What the window was asked to do.
class RecordingView : public QLPMainView {
public:
    // Holds the window requests in order. Status and progress calls are left out, so tests can
    // compare the whole list.
    std::vector<std::string> calls;
    std::string label;
    std::array<QLPActionState, kQLPActionCount> actions{};
    std::optional<std::string> chosenFile;
    // -1 means that no timer was asked for; Start() goes by it.
    int timerTag = -1, timerMs = -1;

    void ShowStatus(const std::string&) override {}
    void ShowProgress(int, int) override {}
    void SetFileLabel(const std::string& text) override { label = text; }
    // Shortens to 20 characters in all: three dots and the last 17. Tests call it too when they
    // work out the expected label.
    std::string FitPath(const std::string& path) override {
        return path.size() > 20 ? "..." + path.substr(path.size() - 17) : path;
    }
    void SetAction(QLPAction a, QLPActionState s) override { actions[static_cast<int>(a)] = s; }
    std::optional<std::string> ChooseHexFile() override { return chosenFile; }
    void ShowHexViewer(KtHexFile&, const std::string& title) override { calls.push_back("hexview " + title); }
    void ShowConfigScreen() override { calls.push_back("config"); }
    void ShowOptions() override { calls.push_back("options"); }
    void ShowAbout(bool modal) override { calls.push_back(modal ? "about modal" : "about"); }
    void ShowDebugScreen() override { calls.push_back("debug"); }
    void ShowSplash(bool show) override { calls.push_back(show ? "splash" : "unsplash"); }
    // Only notes the request. Nothing fires by itself: a test calls OnStartupTimer when the timer
    // should elapse, and a later request overwrites the earlier one.
    void StartTimer(int tag, int ms) override {
        timerTag = tag;
        timerMs = ms;
    }
    void Minimise() override { calls.push_back("minimise"); }
    void HideWindow() override { calls.push_back("hide"); }
    void CloseWindow() override { calls.push_back("close"); }
    void OpenHelp(const std::string&, int context) override { calls.push_back("help " + std::to_string(context)); }
    void OpenWebsite() override { calls.push_back("web"); }
    // Compares whole entries, so "about" does not match "about modal".
    bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

// A main form on the simulated boards, with a settings root of its own.
struct FormRig {
    // Member order matters: the folder and the two settings paths are in place before the form is
    // created, and form comes last so that it is destroyed first, before the chip, view, runtime
    // and host it works with. hid and pipe only borrow boards that the transport set owns.
    qvtest::TempDir dir;
    qvtest::ScopedEnv settings{"QV_SETTINGS_DIR", (dir / "settings").string()};
    qvtest::ScopedEnv machine{"QV_MACHINE_REGISTRY", (dir / "machine.reg").string()};
    RecordingHost host;
    VirtualRuntime runtime;
    RecordingView view;
    SimBoard* hid = nullptr;
    SimBoard* pipe = nullptr;
    std::unique_ptr<SimChip> chip;
    std::unique_ptr<TQLPMainForm> form;

    explicit FormRig(std::vector<std::string> args) {
        std::filesystem::create_directories(dir / "settings");
        args.insert(args.begin(), "QLPv3");
        QLPMainFormSetup setup;
        setup.programFolder = ShippedFolder();
        setup.runtime = &runtime;
        // Has to run inside the form's constructor, since hid and pipe are dereferenced right
        // after it. The raw pointers are taken before the boards are moved into the set. Only the
        // usb board starts attached, so detaching hid leaves no board on any link.
        setup.transports = [this](QLPState&, TktUpgradeFirmware&) {
            KtTransportSet set;
            auto usb2 = std::make_unique<SimBoard>();
            auto usb = std::make_unique<SimBoard>();
            auto lpt = std::make_unique<SimBoard>();
            usb2->attached = false;
            lpt->attached = false;
            pipe = usb2.get();
            hid = usb.get();
            set.usb2 = std::move(usb2);
            set.usb = std::move(usb);
            set.lpt = std::move(lpt);
            return set;
        };
        form = std::make_unique<TQLPMainForm>(args, setup, &host);
        form->State().SetStdOut(nullptr);
        // The boards point at the engine's own flags and so see later changes to them; this is
        // possible only once the form has its engine.
        for (SimBoard* b : {hid, pipe}) {
            b->vddSwitching = &form->Engine().nVddSwitching;
            b->is18F = &form->Engine().Is18F;
        }
        form->SetView(&view);
        form->CreateConfigScreen();
    }
    // Puts one chip on both boards, so it makes no difference which of the two links is used. The
    // rig owns it: the returned reference is valid until another chip is mounted or the rig ends.
    SimPic14& Mount14(const std::string& name) {
        KtPicChip def(form->State(), name);
        auto pic = std::make_unique<SimPic14>(def);
        SimPic14& ref = *pic;
        chip = std::move(pic);
        hid->chip = pipe->chip = chip.get();
        return ref;
    }
    SimPic18& Mount18(const std::string& name) {
        KtPicChip def(form->State(), name);
        auto pic = std::make_unique<SimPic18>(def, 2);
        SimPic18& ref = *pic;
        chip = std::move(pic);
        hid->chip = pipe->chip = chip.get();
        return ref;
    }
    // The file lives in this rig's folder. A test that needs a path for the command line therefore
    // writes it through a second rig and keeps that one alive while the form reads the file. Using
    // the same name twice replaces the file.
    std::string WriteHex(const std::vector<std::string>& lines, const std::string& name = "a.hex") {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        qvtest::WriteAll(dir / name, text);
        return (dir / name).string();
    }
    // Shows the form and fires its start-up timer once, as the window does.
    void Start() {
        form->OnShow();
        if (view.timerTag >= 0) form->OnStartupTimer();
    }
};

// Builds HEX records of eight 14-bit words, low byte first, at byte address 2 * w; count is
// rounded up to a multiple of 8. Tests recompute the same formula: with seed 5, word 1 is 136 and
// word 126 is 16511 & 0x3FFF = 127.
std::vector<std::string> Words(int count, int seed) {
    std::vector<std::string> lines;
    for (int w = 0; w < count; w += 8) {
        std::vector<int> bytes;
        for (int i = 0; i < 8; ++i) {
            int word = ((w + i) * 131 + seed) & 0x3FFF;
            bytes.push_back(word & 0xFF);
            bytes.push_back(word >> 8);
        }
        lines.push_back(Data(static_cast<unsigned>(2 * w), bytes));
    }
    lines.push_back(kEof);
    return lines;
}

}  // namespace

TEST(MainFormCommandLine, OptionsValuesNegationAndTheFileName) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
        bool debug, splash, configOnly;
        int config1, config2, slot;
        std::string chip;
    };
    // -1 marks a configuration word that was not given or whose value is no number: "0x10" gives
    // 16, "abc" leaves -1. In the "-cfg1", "-cfg2", "5" row the first option takes "-cfg2" as its
    // value, so 5 is left over and becomes the file name.
    const Case cases[] = {
        {{}, "<none>", false, true, false, -1, -1, 0, ""},
        {{"-nosplash", "-d"}, "<none>", true, false, false, -1, -1, 0, ""},
        {{"-d", "-!debug", "-!nosplash"}, "<none>", false, false, false, -1, -1, 0, ""},
        {{"-cfg1", "12345", "-cfg2", "0x10"}, "<none>", false, true, false, 12345, 16, 0, ""},
        {{"-cfg", "abc", "-cs", "x"}, "<none>", false, true, false, -1, -1, 0, ""},
        {{"-cs", "3", "-config"}, "<none>", false, true, true, -1, -1, 3, ""},
        // A value is consumed even when it looks like an option.
        {{"-cfg1", "-cfg2", "5"}, "5", false, true, false, -1, -1, 0, ""},
        // A path split at its blank is put together again; unknown words are ignored.
        {{"-unknown", "/tmp/My", "Files/a.hex"}, "/tmp/My Files/a.hex", false, true, false, -1, -1, 0, ""},
        {{"-chip", "PIC16F628A", "   "}, "<none>", false, true, false, -1, -1, 0, "PIC16F628A"},
        {{"-chip"}, "<none>", false, true, false, -1, -1, 0, ""},
    };
    for (const Case& c : cases) {
        // The arguments are already parsed when the rig's constructor returns, so each row needs a
        // form of its own.
        FormRig rig(c.args);
        const TQLPMainForm& f = *rig.form;
        std::string where = ::testing::PrintToString(c.args);
        EXPECT_EQ(rig.form->State().FileName, c.file) << where;
        EXPECT_EQ(f.DebugMode, c.debug) << where;
        EXPECT_EQ(f.ShowSplash, c.splash) << where;
        EXPECT_EQ(rig.form->State().ConfigOnly, c.configOnly) << where;
        EXPECT_EQ(f.CommandLineConfig1, c.config1) << where;
        EXPECT_EQ(f.CommandLineConfig2, c.config2) << where;
        EXPECT_EQ(rig.form->State().ConfigSlot, c.slot) << where;
        EXPECT_EQ(f.CommandLineChip, c.chip) << where;
    }
}

TEST(MainFormCommandLine, CreationAppliesTheChipAndTheWordsMasked) {
    FormRig words({"-cfg1", "0xFFFF", "-cfg2", "12345"});
    // The default chip has 14-bit words: 0xFFFF is cut to 0x3FFF, while 12345 (0x3039) fits and
    // stays. No option here sets index 2, which keeps 0xFFFF.
    EXPECT_EQ(words.form->State().ConfigWords[0], 0x3FFF);
    EXPECT_EQ(words.form->State().ConfigWords[1], 12345);
    EXPECT_EQ(words.form->State().ConfigWords[2], 0xFFFF);

    FormRig chip({"-chip", "PIC18F452"});
    EXPECT_EQ(chip.form->State().ChipName, "PIC18F452");
    // An empty -chip is refused by the configuration screen and replaced.
    FormRig empty({"-chip"});
    // A refused name does not stop creation, which falls back to PIC16F84A. The message is
    // searched for in the whole list, since it need not be the last one.
    EXPECT_EQ(empty.form->State().ChipName, "PIC16F84A");
    EXPECT_NE(
        std::find(empty.host.messages.begin(), empty.host.messages.end(), "Unrecognised chip on command line: <>"),
        empty.host.messages.end());
}

TEST(MainFormStartup, EachModeStartsItsTimerOnce) {
    {
        FormRig rig({});
        // The splash goes up at once and comes down only when the timer elapses. With no file on
        // the command line the form then stays open, hence no close.
        rig.form->OnShow();
        EXPECT_EQ(rig.view.timerTag, kHideSplash);
        EXPECT_EQ(rig.view.timerMs, 2000);
        EXPECT_TRUE(rig.view.Called("splash"));
        rig.form->OnStartupTimer();
        EXPECT_TRUE(rig.view.Called("unsplash"));
        EXPECT_FALSE(rig.view.Called("close"));
        EXPECT_EQ(rig.form->ExitCode(), 0);
        EXPECT_FALSE(rig.form->Action(QLPAction::Send).enabled);
        EXPECT_EQ(rig.view.label, "Filename: <none>");
        // Shown again (restored from the task bar): no second timer.
        rig.view.timerTag = -1;
        rig.form->OnShow();
        EXPECT_EQ(rig.view.timerTag, -1);
    }
    {
        FormRig rig({"-nosplash"});
        rig.form->OnShow();
        EXPECT_EQ(rig.view.timerTag, kPlainStart);
        EXPECT_EQ(rig.view.timerMs, 100);
        EXPECT_FALSE(rig.view.Called("splash"));
    }
    {
        FormRig rig({"-config"});
        rig.form->OnShow();
        // Config-only mode does not wait for a timer: OnShow itself opens the screen and then
        // closes the window. The exact list also rules out a splash, although -nosplash was not
        // given.
        EXPECT_EQ(rig.view.calls, (std::vector<std::string>{"config", "close"}));
        EXPECT_TRUE(rig.form->ConfigScreen()->ConfigOnly);
        EXPECT_EQ(rig.form->ExitCode(), 0);
    }
}

TEST(MainFormUnattended, AFileOnTheCommandLineIsProgrammedVerifiedAndTheProgramEnds) {
    // Serves only to hold the file, which has to be written before the form under test gets its
    // path on the command line.
    FormRig probe({});
    std::string file = probe.WriteHex(Words(104, 5));
    // -config has no effect with a file; -nogui minimises and hides the window.
    FormRig rig({"-config", "-nogui", file});
    // The chip can be mounted after construction because the run begins only when the start-up
    // timer fires.
    SimPic14& pic = rig.Mount14("PIC16F84A");
    rig.Start();
    EXPECT_EQ(rig.view.timerTag, kUnattendedRun);
    EXPECT_EQ(rig.view.timerMs, 10);
    EXPECT_EQ(rig.view.calls, (std::vector<std::string>{"minimise", "hide", "close"}));
    EXPECT_EQ(rig.form->ExitCode(), 0);
    // Unattended without a window, the result goes to the exit code, not to a box.
    EXPECT_TRUE(rig.host.messages.empty());
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // measured time open.
    EXPECT_EQ(rig.form->State().StatusText().rfind("That took ", 0), 0u);
    for (int w = 0; w < 104; ++w) ASSERT_EQ(pic.program[w], (w * 131 + 5) & 0x3FFF) << w;
    // 104 words are 13 full records, so word 104 is the first one not written and must keep its
    // erased value, 0x3FFF.
    EXPECT_EQ(pic.program[104], 0x3FFF);
}

TEST(MainFormUnattended, AnEighteenFChipNamedOnTheCommandLineIsProgrammed) {
    FormRig probe({});
    std::vector<std::string> lines;
    std::vector<int> program;
    for (int i = 0; i < 0x40; ++i) program.push_back((i * 37 + 11) & 0xFF);
    // 0x40 bytes go out as four records of 16. Unlike in Words(), the index is the address as it
    // stands, because 18F program memory is counted in bytes.
    for (int i = 0; i < 0x40; i += 16)
        lines.push_back(
            Data(static_cast<unsigned>(i), std::vector<int>(program.begin() + i, program.begin() + i + 16)));
    // Sets the upper half of the address, so the next record, at offset 1, lies at 0x300001 and is
    // expected in config[1].
    lines.push_back(Upper(0x30));
    lines.push_back(Data(1, {0x22}));
    lines.push_back(kEof);
    FormRig rig({"-chip", "PIC18F452", "-nogui", probe.WriteHex(lines, "18f.hex")});
    SimPic18& pic = rig.Mount18("PIC18F452");
    rig.Start();
    EXPECT_TRUE(rig.form->LoadedImage().Is18F());
    EXPECT_EQ(rig.form->ExitCode(), 0) << (rig.host.messages.empty() ? "" : rig.host.messages.back());
    EXPECT_EQ(std::vector<int>(pic.code.begin(), pic.code.begin() + 0x40), program);
    EXPECT_EQ(pic.config[1], 0x22);
}

TEST(MainFormUnattended, EveryRunEndsAndAFailedSendGivesExitCodeOne) {
    FormRig probe({});
    {
        // A word that never takes its value: the engine reports it without raising.
        FormRig rig({probe.WriteHex(Words(104, 5))});
        SimPic14& pic = rig.Mount14("PIC16F84A");
        // Word 40 should become 40 * 131 + 5 = 5245 but stays at 0, so the check must fail. The
        // run still has to close the window.
        pic.stuckAddress = 40;
        pic.program[40] = 0;
        rig.Start();
        EXPECT_EQ(rig.form->ExitCode(), 1);
        EXPECT_TRUE(rig.view.Called("close"));
    }
    {
        // An image beyond the chip's memory: the engine refuses it by raising.
        FormRig rig({probe.WriteHex({Data(0, {1, 0}), kEof}, "small.hex")});
        rig.Mount14("PIC16F84A");
        // OnShow only asks for a timer and nothing fires it here, so Send is called by hand. With
        // HexImage null and FileSet forced on, the engine raises; the form shows the text after
        // "Programming failed:" and sets exit code 1 instead of letting the exception out.
        rig.form->Engine().HexImage = nullptr;
        rig.form->OnShow();
        rig.form->State().FileSet = true;
        rig.form->Send();
        EXPECT_EQ(rig.form->ExitCode(), 1);
        ASSERT_FALSE(rig.host.messages.empty());
        EXPECT_EQ(rig.host.messages.back(), "Programming failed:\n\nNo valid HEX file is loaded");
    }
    {
        // No board on any link: the user is asked whether to go on; No ends the run unprogrammed.
        FormRig rig({probe.WriteHex(Words(16, 1))});
        rig.hid->attached = false;
        rig.Start();
        ASSERT_EQ(rig.host.questions.size(), 1u);
        EXPECT_NE(rig.host.questions[0].find("\n\nContinue?"), std::string::npos);
        // A No is the user's decision and not a failed Send, so the exit code stays 0.
        EXPECT_EQ(rig.form->ExitCode(), 0);
        EXPECT_TRUE(rig.view.Called("close"));
    }
    {
        // A file that is not there still ends the run.
        FormRig rig({(probe.dir / "missing.hex").string()});
        rig.Mount14("PIC16F84A");
        rig.Start();
        EXPECT_EQ(rig.form->ExitCode(), 1);
        EXPECT_TRUE(rig.view.Called("close"));
    }
    {
        // A file the HEX reader refuses: its text, then the Send finds no image.
        FormRig rig({probe.WriteHex({":10000000ZZ", kEof}, "bad.hex")});
        rig.Mount14("PIC16F84A");
        rig.Start();
        EXPECT_EQ(rig.form->ExitCode(), 1);
        EXPECT_TRUE(rig.view.Called("close"));
    }
}

TEST(MainFormActions, EnableRulesAndOpen) {
    FormRig rig({"-nosplash"});
    rig.Start();
    EXPECT_FALSE(rig.form->Action(QLPAction::DebugScreen).visible);
    EXPECT_FALSE(rig.form->Action(QLPAction::UpdateFirmware).visible);
    EXPECT_FALSE(rig.form->Action(QLPAction::Send).enabled);

    // A file the reader refuses: the label and Send go back to none.
    rig.view.chosenFile = rig.WriteHex({":10000000ZZ", kEof}, "bad.hex");
    rig.form->Open();
    EXPECT_EQ(rig.view.label, "Filename: <none>");
    EXPECT_FALSE(rig.form->Action(QLPAction::Send).enabled);

    rig.view.chosenFile = rig.WriteHex(Words(8, 2), "a-long-file-name-here.hex");
    rig.form->Open();
    // The path is longer than 20 characters, so the label reads "Filename:
    // <...ile-name-here.hex>".
    EXPECT_EQ(rig.view.label, "Filename: <" + rig.view.FitPath(*rig.view.chosenFile) + ">");
    EXPECT_TRUE(rig.form->Action(QLPAction::Send).enabled);

    // While busy every action but About is off, and About does not block.
    rig.form->State().DisableControls();
    EXPECT_FALSE(rig.form->Action(QLPAction::Open).enabled);
    EXPECT_FALSE(rig.form->Action(QLPAction::Send).enabled);
    EXPECT_TRUE(rig.form->Action(QLPAction::About).enabled);
    // How About opens depends on whether the form is busy: here it records "about", and once
    // Cancel has released the controls it records "about modal".
    rig.form->About();
    // With no run to stop, Cancel still sets the request flag and enables the controls again.
    rig.form->Cancel();
    EXPECT_TRUE(rig.form->Engine().CancelRequested);
    EXPECT_TRUE(rig.form->Action(QLPAction::Open).enabled);
    rig.form->About();
    EXPECT_EQ(rig.view.calls.back(), "about modal");
    EXPECT_TRUE(rig.view.Called("about"));

    FormRig debug({"-d", "-nosplash"});
    debug.Start();
    EXPECT_TRUE(debug.form->Action(QLPAction::DebugScreen).visible);
    EXPECT_TRUE(debug.form->Action(QLPAction::UpdateFirmware).visible);
    // A visible action does not mean that the board supports it: the simulated board does not, and
    // the user gets a message.
    debug.form->UpdateFirmware();
    EXPECT_EQ(debug.host.messages.back(),
              "Attached device does not allow firmware to be updated, or no device is attached");
}

TEST(MainFormActions, ReadBackShowsTheChipInTheViewerOrTheBoardsLimit) {
    FormRig rig({"-nosplash"});
    rig.Start();
    SimPic14& pic = rig.Mount14("PIC16F84A");
    // Word 3 takes bytes 2 * 3 = 6 and 7 of the image, so 0x1234 must read back as 0x34 and then
    // 0x12.
    pic.program[3] = 0x1234;
    rig.form->ViewPICmicro();
    EXPECT_EQ(rig.view.calls.back(), "hexview PIC16F84A");
    // The image holds bytes, low byte first.
    EXPECT_EQ(rig.form->ReadBackImage().Program[6], 0x34);
    EXPECT_EQ(rig.form->ReadBackImage().Program[7], 0x12);
    EXPECT_EQ(rig.form->State().StatusText().rfind("That took ", 0), 0u);
    EXPECT_TRUE(rig.form->Action(QLPAction::Open).enabled);

    rig.form->Engine().bCanReadBack = false;
    rig.form->ViewPICmicro();
    EXPECT_EQ(rig.host.messages.back(), "V1 board cannot read back info from the PICmicro");
}

TEST(MainFormActions, CancelStopsASendInItsWritesOrInItsVerifyAndTheRunEndsAsCancelled) {
    // The Cancel button during the writes, during the full verify, and twice.
    struct Case {
        const char* phase;
        int presses;
    };
    for (const Case& c :
         {Case{"Writing program memory", 1}, Case{"Reading program memory", 1}, Case{"Writing program memory", 2}}) {
        SCOPED_TRACE(c.phase);
        FormRig rig({"-nosplash"});
        rig.Start();
        rig.Mount14("PIC16F84A");
        rig.form->SetFileName(rig.WriteHex(Words(256, 3)));
        ASSERT_TRUE(rig.form->LoadHEXFile());
        int pumpsInPhase = 0;
        // onPump is called from inside Send while the engine lets events run, which is where a
        // button press would arrive. The status text tells the phase. Only the first pump of the
        // phase presses Cancel; if the engine carried on, later pumps would raise the count above
        // 1.
        rig.runtime.onPump = [&] {
            if (rig.form->State().StatusText() != c.phase) return;
            if (++pumpsInPhase == 1)
                for (int i = 0; i < c.presses; ++i) rig.form->Cancel();
        };
        rig.form->Send();
        EXPECT_EQ(pumpsInPhase, 1) << "the run stops at the check after the press";
        ASSERT_FALSE(rig.host.messages.empty());
        EXPECT_EQ(rig.host.messages.back(), "Operation cancelled");
        // A cancelled run is reported as neither sent nor failed.
        for (const std::string& m : rig.host.messages) {
            EXPECT_EQ(m.find("Program sent"), std::string::npos) << m;
            EXPECT_EQ(m.find("Programming failed"), std::string::npos) << m;
        }
        EXPECT_EQ(rig.form->ExitCode(), 0);
        EXPECT_TRUE(rig.form->Action(QLPAction::Open).enabled);

        // A press after the run has ended leaves the next run alone.
        rig.form->Cancel();
        rig.runtime.onPump = nullptr;
        // The request left by the press above must be cleared when a run starts, or this one would
        // stop at its first check.
        rig.form->Send();
        EXPECT_EQ(rig.host.messages.back().rfind("Program sent and verified OK", 0), 0u) << rig.host.messages.back();
    }
}

TEST(MainFormActions, AFullVerifyThatFindsTheChipChangedEndsWithExitCode1) {
    FormRig rig({"-nosplash"});
    rig.Start();
    SimPic14& pic = rig.Mount14("PIC16F84A");
    rig.form->SetFileName(rig.WriteHex({Data(0, {0x34, 0x12}), kEof}));
    ASSERT_TRUE(rig.form->LoadHEXFile());
    // Verify off drops the check made while writing, so the stuck word 0, which never becomes
    // 0x1234, is found only by the full verify after the writes.
    rig.form->Engine().Verify = false;
    pic.stuckAddress = 0;
    rig.form->Send();
    EXPECT_EQ(rig.host.messages.back().rfind("Programming failed:\n\nProgram memory check failed", 0), 0u);
    EXPECT_EQ(rig.form->ExitCode(), 1);
}

TEST(MainFormActions, ViewPICmicroWithNoBoardAsksOnceWhateverTheAnswer) {
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        FormRig rig({"-nosplash"});
        rig.Start();
        rig.hid->attached = false;
        // Drops whatever start-up asked, so that the count below covers ViewPICmicro alone.
        rig.host.questions.clear();
        // Three answers are queued although one question is expected: a repeated question would
        // still get its answer and then show up in the count.
        rig.host.yesNoAnswers = {answer, answer, answer};
        rig.form->ViewPICmicro();
        ASSERT_EQ(rig.host.questions.size(), 1u);
        EXPECT_EQ(rig.host.questions[0], "USB cable is not connected\n\nContinue?");
        EXPECT_TRUE(rig.form->Action(QLPAction::Open).enabled);
    }
}

TEST(MainFormCommandLine, TheShippedHelpPageListsEveryOptionAndTellsTheExitCodesAsTheProgramSetsThem) {
    FormRig rig({"-nosplash"});
    std::ifstream in(rig.form->State().HelpFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    // A file that could not be opened also reads as empty text, so this stops the test before the
    // searches below.
    ASSERT_FALSE(page.empty()) << rig.form->State().HelpFile;
    // Every option word the command line knows, each shown to take effect.
    struct Option {
        const char* word;
        std::function<bool(TQLPMainForm&)> took;
    };
    // Options that take a value get the 7; for the others it is a stray word. -cfg and -cfg1 set
    // the same field.
    const Option options[] = {
        {"-nosplash", [](TQLPMainForm& f) { return !f.ShowSplash; }},
        {"-nogui", [](TQLPMainForm& f) { return f.State().NoGui; }},
        {"-chip", [](TQLPMainForm& f) { return f.ChipGiven; }},
        {"-cfg1", [](TQLPMainForm& f) { return f.CommandLineConfig1 == 7; }},
        {"-cfg", [](TQLPMainForm& f) { return f.CommandLineConfig1 == 7; }},
        {"-cfg2", [](TQLPMainForm& f) { return f.CommandLineConfig2 == 7; }},
        {"-cs", [](TQLPMainForm& f) { return f.State().ConfigSlot == 7; }},
        {"-config", [](TQLPMainForm& f) { return f.State().ConfigOnly; }},
        {"-18F_progtest", [](TQLPMainForm& f) { return f.ProgTest18F; }},
        {"-d", [](TQLPMainForm& f) { return f.DebugMode; }},
        {"-debug", [](TQLPMainForm& f) { return f.DebugMode; }},
        {"-!d", [](TQLPMainForm& f) { return !f.DebugMode; }},
    };
    for (const Option& o : options) {
        SCOPED_TRACE(o.word);
        // The same form parses again for each row. "-d" goes first so that "-!d" has something to
        // undo, and in rows that are not about debugging the flag is switched off again after the
        // parse.
        rig.form->ParseCommandLine({"QLPv3", "-d", o.word, "7"});
        if (std::string(o.word) != "-d" && std::string(o.word) != "-debug" && std::string(o.word) != "-!d")
            rig.form->DebugMode = false;
        EXPECT_TRUE(o.took(*rig.form));
        // The closing tag is left out of the search, so an entry may go on after the word, with
        // its value for instance.
        EXPECT_NE(page.find(std::string("<code>") + o.word), std::string::npos) << "not on the help page";
    }
    // The exit codes: 1 for a failed Send; 0 also after a No to the board question (as the
    // unattended run on the simulated board shows).
    EXPECT_NE(page.find("<b>1</b> when the Send failed"), std::string::npos);
    EXPECT_NE(page.find("\"USB cable is not connected / Continue?\" was answered No"), std::string::npos);
    EXPECT_NE(page.find("full verify"), std::string::npos);
    // This wording must not appear: an unprogrammed chip does not always mean 1, since a No to the
    // board question gives 0.
    EXPECT_EQ(page.find("1 when it was not"), std::string::npos);
}
