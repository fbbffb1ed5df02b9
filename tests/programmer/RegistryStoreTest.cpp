// The programmer's registry store on a temporary root: slot keys, machine-wide defaults,
// required and optional values with the registry layer's error texts, saving and reading back,
// and the sysfs listing of the boards' USB devices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "EngineFixture.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "programmer/data/Qlpregistry.h"
#include "programmer/transports/KtQLPComms_LPT.h"

using namespace progtest;

namespace {

const wchar_t* kSlot0Options = L"Software\\Vantrelco\\QLPv3\\Configuration0\\Options";
const wchar_t* kSlot0Config = L"Software\\Vantrelco\\QLPv3\\Configuration0\\Config";

// A fresh user root and a machine root file of the test's own.
struct StoreRig {
    qvtest::TempDir dir;
    qvtest::ScopedEnv settings{"QV_SETTINGS_DIR", (dir / "settings").string()};
    qvtest::ScopedEnv machine{"QV_MACHINE_REGISTRY", (dir / "machine.reg").string()};
    QLPState state{ShippedFolder()};
    RecordingHost host;
    VirtualRuntime runtime;
    KtQLPComms engine{state, KtTransportSet{}, &runtime};
    KtQLPComms_LPT lpt{state, [](int, std::string&) { return std::unique_ptr<plat::ParPort>(); }};
    TKtQLPregistry store{state, engine, &lpt};

    StoreRig() {
        std::filesystem::create_directories(dir / "settings");
        state.SetHost(&host);
        state.SetStdOut(nullptr);
        state.Log().SetShown(true);
        state.Log().Clear();
    }
    // Every option of the table, as integers.
    static std::vector<std::pair<const wchar_t*, DWORD>> AllOptions() {
        return {{L"BoardType", 5},     {L"UseUSBProgrammer", 0},  {L"CanReadBack", 1},    {L"Version1", 1},
                {L"UseDelayVal", 1},   {L"DelayVal", 9},          {L"LPTPortVal", 0x278}, {L"Verify", 0},
                {L"FullVerify", 0},    {L"IgnoreHexFuse", 1},     {L"CheckCable", 0},     {L"RetainOscCal", 0},
                {L"RetainBandGap", 0}, {L"bAskHexFileFormat", 1}, {L"RetryCount", 7},     {L"UseIncXCmd", 0},
                {L"UseRead48Cmds", 0}, {L"VddOverride", 1},       {L"VddSwitching", 1},   {L"ErasePicFirst", 0},
                {L"CheckErase", 0},    {L"RetainEEPROM", 0}};
    }
    void WriteOptions(const wchar_t* key, const std::vector<std::wstring>& leaveOut = {}) {
        plat::RegKey k;
        ASSERT_EQ(k.Create(plat::HKEY_CURRENT_USER, key), 0);
        for (auto [name, value] : AllOptions())
            if (std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end()) k.SetDWORDValue(name, value);
    }
    bool Logged(const std::string& line) {
        for (const auto& l : state.Log().Lines())
            if (l == line) return true;
        return false;
    }
};

TEST(RegistryStore, FirstStartReadsTheMachineDefaults) {
    StoreRig rig;
    qvtest::WriteAll(rig.dir / "machine.reg",
                     std::string("[Software\\Vantrelco\\QLPv3\\Default\\Configuration\\Config]\n"
                                 "\"DefaultPIC\"=\"PIC16F628A\"\n\"ConfigWord1\"=dword:00003f72\n"
                                 "\"ConfigWord2\"=dword:00003fff\n"
                                 "[Software\\Vantrelco\\QLPv3\\Default\\Configuration\\Options]\n"));
    rig.store.ReadConfiguration(0);
    EXPECT_EQ(rig.state.ChipName, "PIC16F628A");
    EXPECT_EQ(rig.state.ConfigWords[0], 0x3F72);
    EXPECT_EQ(rig.state.ConfigWords[1], 0x3FFF);
    const auto& lines = rig.state.Log().Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ReadData (HKCU) failed: Software\\Vantrelco\\QLPv3\\Configuration0\\Config");
    EXPECT_EQ(lines[1], "ReadData (HKLM) ok: Software\\Vantrelco\\QLPv3\\Default\\Configuration\\Config");
    EXPECT_TRUE(rig.Logged("ReadOptions (HKCU) failed: Software\\Vantrelco\\QLPv3\\Configuration0\\Options"));
    // The machine's Options key has none of the required values.
    EXPECT_EQ(rig.host.messages, std::vector<std::string>{"Registry error: Failed to get data for 'BoardType'"});
}

TEST(RegistryStore, OptionsReadInTableOrder) {
    StoreRig rig;
    rig.WriteOptions(kSlot0Options, {L"RetainEEPROM"});
    rig.engine.RetainEEPROM = true;
    rig.engine.ErasePicFirst = false;
    rig.engine.UseUSBProgrammer = false;
    rig.store.ReadConfiguration(0);
    EXPECT_TRUE(rig.host.messages.empty()) << rig.host.messages[0];
    EXPECT_EQ(rig.engine.BoardType, 5);
    EXPECT_EQ(rig.lpt.PortBase, 0x278);
    EXPECT_EQ(rig.lpt.DelayVal, 9);
    EXPECT_TRUE(rig.lpt.Version1);
    EXPECT_TRUE(rig.lpt.UseDelayVal);
    EXPECT_EQ(rig.engine.RetryCount, 7);
    EXPECT_EQ(rig.engine.nVddSwitching, 1);
    EXPECT_TRUE(rig.engine.VddOverride);
    EXPECT_TRUE(rig.state.bAskHexFileFormat);
    EXPECT_FALSE(rig.engine.Verify);
    // Not read: set to true whatever the key holds; a missing optional value is kept.
    EXPECT_TRUE(rig.engine.UseUSBProgrammer);
    EXPECT_TRUE(rig.engine.ErasePicFirst);
    EXPECT_TRUE(rig.engine.CheckErase);
    EXPECT_TRUE(rig.engine.RetainEEPROM);
    EXPECT_TRUE(rig.Logged("ReadOptions (HKCU) ok: Software\\Vantrelco\\QLPv3\\Configuration0\\Options"));
}

TEST(RegistryStore, AMissingOrMistypedRequiredValueEndsTheRead) {
    {
        StoreRig rig;
        rig.WriteOptions(kSlot0Options, {L"RetryCount"});
        rig.engine.UseIncXCmd = true;
        rig.store.ReadConfiguration(0);
        EXPECT_EQ(rig.host.messages, std::vector<std::string>{"Registry error: Failed to get data for 'RetryCount'"});
        EXPECT_TRUE(rig.engine.IgnoreHexFuse);  // read before it
        EXPECT_TRUE(rig.engine.UseIncXCmd);     // never reached
    }
    {
        StoreRig rig;
        rig.WriteOptions(kSlot0Options);
        plat::RegKey k;
        k.Open(plat::HKEY_CURRENT_USER, kSlot0Options, plat::KEY_WRITE);
        k.SetStringValue(L"DelayVal", L"9");
        rig.store.ReadConfiguration(0);
        EXPECT_EQ(rig.host.messages, std::vector<std::string>{"Registry error: Invalid data type for 'DelayVal'"});
        EXPECT_EQ(rig.lpt.PortBase, 0x378);
    }
    {
        StoreRig rig;
        EXPECT_FALSE(rig.store.ReadDefaultOptions());
        EXPECT_TRUE(rig.host.messages.empty());
    }
}

TEST(RegistryStore, ConfigWordsAndTheRegisterValues) {
    StoreRig rig;
    plat::RegKey k;
    ASSERT_EQ(k.Create(plat::HKEY_CURRENT_USER, kSlot0Config), 0);
    k.SetDWORDValue(L"ConfigWord1", 0x3F72);
    k.SetDWORDValue(L"ConfigWord2", 0x3FFE);
    ASSERT_TRUE(rig.store.ReadData(false, "Configuration0"));
    EXPECT_EQ(rig.state.ConfigWords[0], 0x3F72);
    EXPECT_EQ(rig.state.ChipName, "");  // no DefaultPIC: empty
    for (int i = 0; i < 18; ++i) k.SetDWORDValue(plat::FromCp1252(TKtQLPregistry::RegisterName(i)), 0x100 + i);
    ASSERT_TRUE(rig.store.ReadData(false, "Configuration0"));
    EXPECT_EQ(rig.state.ConfigWords[0], 0x100);
    EXPECT_EQ(rig.state.ConfigWords[17], 0x111);
    EXPECT_EQ(TKtQLPregistry::RegisterName(5), "CONFIG3H");
    EXPECT_EQ(TKtQLPregistry::RegisterName(16), "CONFIG9L");
}

TEST(RegistryStore, TheHandshakeKeyCountsOnlyWithTheConfigOption) {
    StoreRig rig;
    plat::RegKey slot, shake;
    ASSERT_EQ(slot.Create(plat::HKEY_CURRENT_USER, kSlot0Config), 0);
    slot.SetStringValue(L"DefaultPIC", L"PIC16F84A");
    slot.SetDWORDValue(L"ConfigWord1", 1);
    slot.SetDWORDValue(L"ConfigWord2", 2);
    ASSERT_EQ(shake.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QLPv3\\Config"), 0);
    shake.SetStringValue(L"DefaultPIC", L"PIC18F452");
    shake.SetDWORDValue(L"ConfigWord1", 3);
    shake.SetDWORDValue(L"ConfigWord2", 4);
    shake.SetDWORDValue(L"FromQuorVane", 1);
    ASSERT_TRUE(rig.store.ReadData(false, "Configuration0"));
    EXPECT_EQ(rig.state.ChipName, "PIC16F84A");
    rig.state.ConfigOnly = true;
    ASSERT_TRUE(rig.store.ReadData(false, "Configuration0"));
    EXPECT_EQ(rig.state.ChipName, "PIC18F452");
    EXPECT_EQ(rig.state.ConfigWords[1], 4);
    shake.SetDWORDValue(L"FromQuorVane", 0);
    ASSERT_TRUE(rig.store.ReadData(false, "Configuration0"));
    EXPECT_EQ(rig.state.ChipName, "PIC16F84A");
}

TEST(RegistryStore, SavedSettingsReadBack) {
    StoreRig rig;
    rig.engine.BoardType = 4, rig.engine.RetryCount = 3, rig.engine.Verify = false, rig.engine.nVddSwitching = 0;
    rig.lpt.PortBase = 0x3BC, rig.lpt.DelayVal = 2;
    rig.state.ChipName = "PIC16F877A";
    for (int i = 0; i < 18; ++i) rig.state.ConfigWords[static_cast<size_t>(i)] = 0x200 + i;
    rig.state.ConfigWordNames[4] = "CONFIG3L";
    rig.state.ConfigOptions[58] = "Watchdog\tOff";
    rig.store.SaveOptions(3);
    rig.store.SaveConfiguration(3);
    EXPECT_EQ(rig.state.Log().Lines().back(),
              "SaveConfiguration (HKCU): Software\\Vantrelco\\QLPv3\\Configuration3\\Config");
    EXPECT_TRUE(rig.Logged("SaveOptions (HKCU): Software\\Vantrelco\\QLPv3\\Configuration3\\Options"));

    plat::RegKey options;
    ASSERT_EQ(options.Open(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QLPv3\\Configuration3\\Options"), 0);
    for (DWORD i = 0; i < 22; ++i) {
        std::wstring name;
        ASSERT_EQ(options.EnumValue(i, name), 0);
        EXPECT_EQ(name, StoreRig::AllOptions()[i].first);
    }
    for (const wchar_t* key :
         {L"Software\\Vantrelco\\QLPv3\\Configuration3\\Config", L"Software\\Vantrelco\\QLPv3\\Config"}) {
        plat::RegKey k;
        ASSERT_EQ(k.Open(plat::HKEY_CURRENT_USER, key), 0);
        DWORD v = 0;
        k.QueryDWORDValue(L"ToQuorVane", v);  // the names compare without case
        EXPECT_EQ(v, 1u);
        k.QueryDWORDValue(L"CONFIG9H", v);
        EXPECT_EQ(v, 0x211u);
        std::wstring text;
        k.QueryStringValue(L"OPTION58", text);
        EXPECT_EQ(text, L"Watchdog\tOff");
        k.QueryStringValue(L"CONFIG3L_name", text);
        EXPECT_EQ(text, L"CONFIG3L");
    }

    QLPState state{ShippedFolder()};
    RecordingHost host;
    state.SetHost(&host);
    VirtualRuntime runtime;
    KtQLPComms engine{state, KtTransportSet{}, &runtime};
    KtQLPComms_LPT lpt{state, [](int, std::string&) { return std::unique_ptr<plat::ParPort>(); }};
    TKtQLPregistry store{state, engine, &lpt};
    store.ReadConfiguration(3);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(engine.BoardType, 4);
    EXPECT_EQ(engine.RetryCount, 3);
    EXPECT_FALSE(engine.Verify);
    EXPECT_EQ(engine.nVddSwitching, 0);
    EXPECT_EQ(lpt.PortBase, 0x3BC);
    EXPECT_EQ(lpt.DelayVal, 2);
    EXPECT_EQ(state.ChipName, "PIC16F877A");
    EXPECT_EQ(state.ConfigWords[17], 0x211);
}

TEST(UsbListing, BoardsFromSysfs) {
    StoreRig rig;
    qvtest::TempDir sys;
    auto device = [&](const std::string& name, const std::string& vid, const std::string& pid) {
        std::filesystem::create_directories(sys / "bus/usb/devices" / name);
        qvtest::WriteAll(sys / "bus/usb/devices" / name / "idVendor", vid + "\n");
        qvtest::WriteAll(sys / "bus/usb/devices" / name / "idProduct", pid + "\n");
        qvtest::WriteAll(sys / "bus/usb/devices" / name / "product", std::string("Board\n"));
    };
    device("1-1", "1d6b", "0002");
    device("1-2", "04d8", "0020");
    std::filesystem::create_directories(sys / "devices/0003:04D8:0008.0001/hidraw/hidraw0");
    std::filesystem::create_directories(sys / "class/hidraw/hidraw0");
    std::filesystem::create_directory_symlink(sys / "devices/0003:04D8:0008.0001", sys / "class/hidraw/hidraw0/device");
    std::vector<std::string> lines{"old"};
    EXPECT_TRUE(rig.store.ListUsbKeys(lines, KtUsbIds{}, sys.path().string()));
    std::string root = sys.path().string();
    std::vector<std::string> want{"[" + root + "/bus/usb/devices]",
                                  "1-1 Vid_1D6B&Pid_0002",
                                  "1-2 Vid_04D8&Pid_0020",
                                  "",
                                  "[" + root + "/class/hidraw]",
                                  "hidraw0 0003:04D8:0008.0001",
                                  "",
                                  "[USB\\Vid_04D8&Pid_0008]",
                                  "Could not open the key",
                                  "",
                                  "[USB\\Vid_04D8&Pid_0020]",
                                  "[" + root + "/bus/usb/devices/1-2]",
                                  "idProduct=0020",
                                  "idVendor=04d8",
                                  "product=Board",
                                  "",
                                  "",
                                  "[USB\\Vid_04D8&Pid_0010]",
                                  "Could not open the key",
                                  "",
                                  "[HID\\Vid_04D8&Pid_0008]",
                                  "hidraw0=/dev/hidraw0",
                                  ""};
    EXPECT_EQ(lines, want);
    // The running system lists whatever it has and always succeeds.
    EXPECT_TRUE(rig.store.ListUsbKeys(lines, TKtQLPregistry::UsbIdsOf(rig.engine)));
    EXPECT_EQ(lines.back(), "");
}

}  // namespace
