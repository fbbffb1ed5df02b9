// Saves cut short: a child process saves a HEX file, or the options and the configuration of a
// slot, over and over, each save a generation of its own, and is killed (-9) at a random
// moment. What it leaves must be the old save whole or the new one complete, never a mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "EngineFixture.h"
#include "ProgrammerFixture.h"
#include "common/TestSupport.h"
#include "programmer/data/KtHexFile.h"
#include "programmer/data/Qlpregistry.h"
#include "programmer/forms/QLPMainForm.h"
#include "programmer/rtl/Registry.h"
#include "programmer/rtl/Rtl.h"

using namespace progtest;

namespace {

constexpr int kWords = 4096;
constexpr int kKills = 50;

const char* ChildMode() {
    const char* mode = std::getenv("QLP_SAVE_CHILD");
    return mode && *mode ? mode : nullptr;
}

std::unique_ptr<TQLPMainForm> MakeForm(VirtualRuntime& runtime, QLPHost& host) {
    QLPMainFormSetup setup;
    setup.programFolder = ShippedFolder();
    setup.runtime = &runtime;
    setup.transports = [](QLPState&, TktUpgradeFirmware&) {
        KtTransportSet set;
        set.usb2 = std::make_unique<SimBoard>();
        set.usb = std::make_unique<SimBoard>();
        set.lpt = std::make_unique<SimBoard>();
        return set;
    };
    auto form = std::make_unique<TQLPMainForm>(std::vector<std::string>{"QLPv3", "-nosplash"}, setup, &host);
    form->State().SetStdOut(nullptr);
    return form;
}

// Generation g of the HEX file: every word of program memory holds g.
void SaveHexGeneration(TQLPMainForm& form, int g) {
    KtHexFile& image = form.LoadedImage();
    image.Clear();
    for (int i = 0; i < kWords; ++i) {
        image.Program[static_cast<size_t>(2 * i)] = g & 0xFF;
        image.Program[static_cast<size_t>(2 * i + 1)] = (g >> 8) & 0x3F;
    }
    image.HighestProgramIndex = 2 * kWords - 1;
    ASSERT_TRUE(form.SaveHEXFile(image));
}

// Generation g of the slot's settings: every option, word and text carries g.
void SaveSettingsGeneration(TQLPMainForm& form, int g) {
    KtQLPComms& e = form.Engine();
    e.RetryCount = g;
    for (bool* flag : {&e.Verify, &e.FullVerify, &e.IgnoreHexFuse, &e.CheckCable, &e.RetainOscCal, &e.RetainBandGap,
                       &e.UseIncXCmd, &e.UseRead48Cmds, &e.VddOverride, &e.RetainEEPROM})
        *flag = g % 2 != 0;
    QLPState& s = form.State();
    s.ConfigWords.fill(g & 0xFFFF);
    s.ConfigWordNames.fill("name " + std::to_string(g));
    s.ConfigOptions.fill("option " + std::to_string(g));
    form.Registry().SaveOptions(3);
    form.Registry().SaveConfiguration(3);
}

// The generation the HEX file holds, or a failure when it is cut or mixed.
int HexGeneration(const std::string& file, QLPState& state) {
    KtHexFile image(state);
    EXPECT_TRUE(image.ImportHEXFile(vcl::LoadStringsFromFile(file))) << "the file is not whole";
    EXPECT_EQ(image.HighestProgramIndex, 2 * kWords - 1) << "the file is cut short";
    const int g = image.Program[0] | (image.Program[1] << 8);
    for (int i = 0; i < kWords; ++i) {
        const int word =
            image.Program[static_cast<size_t>(2 * i)] | (image.Program[static_cast<size_t>(2 * i + 1)] << 8);
        if (word != g) {
            ADD_FAILURE() << "word " << i << " of generation " << word << " in a file of generation " << g;
            break;
        }
    }
    return g;
}

// Checks that each key of the settings holds one generation; returns the options' one.
int SettingsGeneration() {
    vcl::TRegistry reg;
    EXPECT_TRUE(reg.OpenKeyReadOnly("Software\\Vantrelco\\QLPv3\\Configuration3\\Options"));
    const int g = reg.ReadInteger("RetryCount");
    for (const char* flag : {"Verify", "FullVerify", "IgnoreHexFuse", "CheckCable", "RetainOscCal", "RetainBandGap",
                             "UseIncXCmd", "UseRead48Cmds", "VddOverride", "RetainEEPROM"})
        EXPECT_EQ(reg.ReadInteger(flag), g % 2) << flag << " of another save than RetryCount " << g;
    int config = -1;
    for (const char* key :
         {"Software\\Vantrelco\\QLPv3\\Configuration3\\Config", "Software\\Vantrelco\\QLPv3\\Config"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(reg.OpenKeyReadOnly(key));
        const int c = reg.ReadInteger("ConfigWord1");
        if (config < 0) config = c;
        EXPECT_EQ(c, config) << "the slot key and the hand-shake key hold different saves";
        for (int i = 0; i < kConfigRegisterCount; ++i) {
            EXPECT_EQ(reg.ReadInteger(TKtQLPregistry::RegisterName(i)), c);
            EXPECT_EQ(reg.ReadString(TKtQLPregistry::RegisterName(i) + "_name"), "name " + std::to_string(c));
        }
        for (int n = 0; n < kConfigOptionCount; ++n)
            EXPECT_EQ(reg.ReadString("OPTION" + std::to_string(n)), "option " + std::to_string(c));
        EXPECT_EQ(reg.ReadInteger("ToQuorvane"), 1);
    }
    // The configuration is saved after the options of its generation.
    EXPECT_TRUE(config == g || config == g - 1) << "options " << g << ", configuration " << config;
    return g;
}

}  // namespace

// The saving child; it runs only when started by the test below.
TEST(SaveInterruptChild, SavesGenerationAfterGeneration) {
    const char* mode = ChildMode();
    if (!mode) GTEST_SKIP() << "started by SaveInterrupt";
    VirtualRuntime runtime;
    RecordingHost host;
    auto form = MakeForm(runtime, host);
    form->State().FileName = std::getenv("QLP_SAVE_FILE");
    const int first = std::atoi(std::getenv("QLP_SAVE_FIRST"));
    for (int g = first;; ++g) {
        if (std::string(mode) == "hex") {
            SaveHexGeneration(*form, g & 0x3FFF);
        } else {
            SaveSettingsGeneration(*form, g);
        }
        if (g == first) qvtest::WriteAll(std::string(std::getenv("QLP_SAVE_FILE")) + ".started", "1");
    }
}

TEST(SaveInterrupt, AKilledSaveLeavesTheOldFileWholeOrTheNewOneComplete) {
    ASSERT_EQ(ChildMode(), nullptr);
    std::mt19937 random(std::random_device{}());
    for (const std::string mode : {"hex", "settings"}) {
        SCOPED_TRACE(mode);
        qvtest::TempDir dir;
        std::filesystem::create_directories(dir / "settings");
        qvtest::ScopedEnv settings("QV_SETTINGS_DIR", (dir / "settings").string());
        const std::string file = (dir / "image.hex").string();
        VirtualRuntime runtime;
        RecordingHost host;
        {
            // Generation 1, whole, before the first kill.
            auto form = MakeForm(runtime, host);
            form->State().FileName = file;
            if (mode == "hex") {
                SaveHexGeneration(*form, 1);
            } else {
                SaveSettingsGeneration(*form, 1);
            }
        }
        QLPState reader(ShippedFolder());
        reader.SetStdOut(nullptr);
        int last = 1;
        for (int kill = 0; kill < kKills; ++kill) {
            SCOPED_TRACE("kill " + std::to_string(kill));
            std::filesystem::remove(file + ".started");
            const std::string log = (dir / "child.log").string();
            const int pid = qvtest::StartThisProgram(
                "SaveInterruptChild.*",
                {"QLP_SAVE_CHILD=" + mode, "QLP_SAVE_FILE=" + file, "QLP_SAVE_FIRST=" + std::to_string(last + 1)}, log);
            ASSERT_GT(pid, 0);
            // Once the child saves, at a random moment of its saves.
            for (int waited = 0; waited < 60000 && !std::filesystem::exists(file + ".started"); waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
            ::kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            const int g = mode == "hex" ? HexGeneration(file, reader) : SettingsGeneration();
            EXPECT_GE(g, last) << "an older save than the last one seen";
            if (::testing::Test::HasFailure()) return;
            last = g;
        }
    }
}
