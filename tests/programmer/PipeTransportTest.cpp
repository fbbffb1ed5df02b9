// The newer board over a fake pipe pair: the device manager's packets and chunked reads, the
// transport's target commands, schemes and board check, the firmware upgrade with the
// boot/program swap and re-enumeration, and the libusb back end opened with no board attached.
#include <gtest/gtest.h>

#include "BoardFakes.h"
#include "EngineFixture.h"
#include "HexTestUtil.h"
#include "programmer/data/KtHexFile.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/transports/KtQLPComms_USB.h"
#include "programmer/transports/KtQLPComms_usb2.h"
#include "programmer/transports/UpgradeFirmware.h"

using namespace progtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The whole stack over one fake board: usb2 sends through the device manager inside upgrade, which
// reaches the board through backend. The references handed over need state and backend declared
// before the objects that use them, and the constructor body then joins the parts that are set by
// pointer.
struct PipeRig {
    QLPState state{ShippedFolder()};
    RecordingHost host;
    VirtualRuntime runtime;
    FakePipeBoard board;
    FakePipeBackend backend;
    // The engine gets an empty transport set. The tests call usb2 directly, and it reads settings
    // such as nVddSwitching through SetEngine.
    KtQLPComms engine{state, KtTransportSet{}, &runtime};
    TktUpgradeFirmware upgrade{state, backend};
    KtScriptData data;
    KtQLPComms_usb2 usb2{state, upgrade, 0x04D8};
    int sleeps = 0;

    PipeRig() {
        state.SetHost(&host);
        state.SetStdOut(nullptr);
        state.Log().SetShown(true);
        backend.board = &board;
        data.Load(state);
        usb2.SetScriptData(&data);
        usb2.SetEngine(&engine);
        // Waits are counted instead of slept, so the mode swaps run at full speed and a test can
        // still see that waiting took place.
        upgrade.SetSleep([this](int) { ++sleeps; });
    }
    bool Logged(const std::string& line) {
        // Compares whole lines; a text that ends in a system message needs a prefix search of its
        // own.
        for (const auto& l : state.Log().Lines())
            if (l == line) return true;
        return false;
    }
    int CountLogged(const std::string& line) {
        int n = 0;
        for (const auto& l : state.Log().Lines()) n += l == line;
        return n;
    }
    // Selects and opens the board in its present mode.
    void OpenBoard() {
        // The manager's mode and the name to select must both match the board's present mode. A
        // failed ASSERT here leaves only this helper, not the test that called it.
        DeviceManager& m = upgrade.Manager();
        m.Mode = board.mode;
        ASSERT_TRUE(m.SelectByName(board.mode == 0 ? "BootMode (0)" : "ProgramMode (Demo)"));
        ASSERT_TRUE(m.Open());
        // Drops the traffic of opening, so packets[0] in a test is the first packet the test
        // itself caused.
        board.packets.clear();
    }
};

TEST(PipeLink, DeviceIdTexts) {
    std::uint16_t vid = 0, pid = 0;
    EXPECT_EQ(plat::usb::DeviceIdText(0x04D8, 0x20), "vid_04d8&pid_0020");
    EXPECT_TRUE(plat::usb::ParseDeviceIdText("VID_04D8&PID_000C", vid, pid));
    EXPECT_EQ(vid, 0x04D8);
    EXPECT_EQ(pid, 0x000C);
    // In turn: empty, no product part, five digits, a digit that is not hex, and the two parts
    // swapped. Case does not matter when parsing, while the text written is lower case with four
    // digits.
    for (const char* bad : {"", "vid_04d8", "vid_04d8&pid_00200", "vid_04g8&pid_0020", "pid_0020&vid_04d8"})
        EXPECT_FALSE(plat::usb::ParseDeviceIdText(bad, vid, pid)) << bad;
}

TEST(PipeLink, AFullFlashReadGoesInChunksOf59) {
    PipeRig rig;
    rig.board.mode = 0;
    // i * 7 alone repeats every 256 bytes. Adding the page number makes equal offsets in different
    // pages differ: offset 0 gives 0 in page 0 and 1 in page 1. A chunk stored in the wrong page
    // would therefore show.
    for (size_t i = 0; i < rig.board.flash.size(); ++i)
        rig.board.flash[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    rig.OpenBoard();
    // The progress range is the byte count, so after a full read the position must equal the
    // length read.
    rig.state.StartProgress(0x8000);
    std::vector<std::uint8_t> buffer(0x8000, 0);
    EXPECT_EQ(rig.upgrade.Manager().ReadFlash(0x8000, 0, buffer.data()), 0);
    EXPECT_EQ(buffer, rig.board.flash);
    // 0x8000 is 32768 bytes: 555 chunks of 59 make 32745, and a last one of 23 makes 556 packets.
    // Each packet holds the command, the length and the address, low byte first.
    ASSERT_EQ(rig.board.packets.size(), 556u);
    EXPECT_EQ(rig.board.packets[0], (Bytes{0x01, 59, 0, 0, 0}));
    EXPECT_EQ(rig.board.packets[1], (Bytes{0x01, 59, 59, 0, 0}));
    EXPECT_EQ(rig.board.packets[555], (Bytes{0x01, 23, 0xE9, 0x7F, 0}));  // 555 * 59 = 0x7FE9
    EXPECT_EQ(rig.state.ProgressPosition(), 0x8000);
}

TEST(PipeLink, ProgramModePacketsAndReplies) {
    PipeRig rig;
    rig.OpenBoard();
    DeviceManager& m = rig.upgrade.Manager();
    std::uint8_t data[8] = {0x34, 0x12}, answer[8] = {};
    // Echoes type and code into the first two answer bytes, which shows that they arrive in the
    // right order and that the answer is copied back from its first byte.
    rig.board.target = [](int type, int code, const std::uint8_t*) {
        return std::array<std::uint8_t, 8>{std::uint8_t(type), std::uint8_t(code), 3, 4, 5, 6, 7, 8};
    };
    // The packet is a five-byte head with type 3 and code 8 in its third and fourth bytes, then
    // eight data bytes. All eight are sent, even though only two were given values.
    EXPECT_EQ(m.TargetCommand(3, 8, data, answer), 1);
    EXPECT_EQ(rig.board.packets.back(), (Bytes{0x16, 8, 3, 8, 0, 0x34, 0x12, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(answer[0], 3);
    EXPECT_EQ(answer[7], 8);
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(m.ReadADC(a, b), 1);
    EXPECT_EQ(rig.board.packets.back(), Bytes{0x18});
    EXPECT_EQ(a, 60);
    EXPECT_EQ(m.ReadStatus(a, b, c), 1);
    EXPECT_EQ(std::vector<int>({a, b, c}), (std::vector<int>{1, 7, 3}));
    std::uint8_t entries[3] = {9, 6, 9};
    // The call takes the slot first and then the count, but the packet carries the count 3 before
    // the slot 4.
    EXPECT_EQ(m.SetScheme(4, 3, entries), 1);
    EXPECT_EQ(rig.board.packets.back(), (Bytes{0x10, 3, 4, 0, 0, 9, 6, 9}));
    EXPECT_EQ(m.EraseChip(), 1);
    EXPECT_EQ(rig.board.packets.back(), (Bytes{0x1C, 0, 0, 0, 0}));
    int words[3] = {};
    // Lengths on the wire are in bytes, so three words become 6. Each word is joined low byte
    // first: 0x40 and 0x41 give 0x4140.
    EXPECT_EQ(m.ProgramMemoryRead(16, 3, words), 1);
    EXPECT_EQ(rig.board.packets.back(), (Bytes{0x01, 6, 16, 0, 0}));
    EXPECT_EQ(words[0], 0x40 + 256 * 0x41);
    // A short data-block reply copies nothing.
    rig.board.dataBlockReply = 3;
    std::uint8_t block[8] = {0xAA, 0xAA};
    // 2 marks the short reply, where the full exchanges above return 1. The 0xAA in the block
    // shows that the caller's buffer is untouched.
    EXPECT_EQ(m.ReadDataBlock(8, block), 2);
    EXPECT_EQ(block[0], 0xAA);
    EXPECT_EQ(m.GetVersion(), "2.7");
}

TEST(PipeLink, NoBoardListed) {
    PipeRig rig;
    rig.board.attached = false;
    DeviceManager& m = rig.upgrade.Manager();
    // The mode is set by hand because OpenBoard would fail here. Each call below must give its own
    // failure value without a selected device.
    m.Mode = kProgramMode;
    EXPECT_FALSE(m.SelectByName("ProgramMode (Demo)"));
    EXPECT_FALSE(m.Open());
    EXPECT_EQ(m.GetVersion(), "Demo board not selected.");
    std::uint8_t buffer[4];
    // 0 is also what a complete read returns, so this result alone does not tell a caller that the
    // buffer was filled.
    EXPECT_EQ(m.ReadFlash(4, 0, buffer), 0);
    EXPECT_EQ(m.EnterProgMode(), 100);
}

TEST(PipeLink, AFifthProgramModeBoardIsDisabled) {
    PipeRig rig;
    UsbPipeLink& link = rig.upgrade.Manager().Link();
    std::vector<std::unique_ptr<Device>> devices;
    // Program-mode devices share four slots, 0 to 3. The fifth object is still built, but with
    // slot -1 and a marked name, and its Open returns 1.
    for (int i = 0; i < 5; ++i)
        devices.push_back(std::make_unique<Device>(link, "ProgramMode (Demo)", kProgramMode, i, false));
    EXPECT_EQ(devices[3]->Slot, 3);
    EXPECT_EQ(devices[4]->Slot, -1);
    EXPECT_EQ(devices[4]->Name, "DISABLED - ProgramMode (Demo)");
    EXPECT_EQ(devices[4]->Open(), 1);
    devices[1].reset();  // its slot is free again
    // Destroying a device gives its slot back, so the next one takes slot 1 although its index is
    // 5. The devices refer to the rig's link and must go before it, which their later declaration
    // ensures.
    Device again(link, "ProgramMode (Demo)", kProgramMode, 5, false);
    EXPECT_EQ(again.Slot, 1);
}

TEST(PipeLink, AVanishingBoardClosesThePipes) {
    PipeRig rig;
    rig.OpenBoard();
    rig.board.attached = false;
    int a = 0, b = 0;
    // The loss is noticed only when a write fails. That failure closes the pipes as well as
    // returning 0, so later calls do not go on using dead handles.
    EXPECT_EQ(rig.upgrade.Manager().ReadADC(a, b), 0);
    EXPECT_FALSE(rig.upgrade.Manager().Link().pipes);
    bool logged = false;
    for (const auto& l : rig.state.Log().Lines())
        logged = logged || l.rfind("USB Write Failed.\r\nFailed with error 6: ", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST(PipeTransport, CommandWordsBecomeTargetCommands) {
    PipeRig rig;
    rig.OpenBoard();
    // Bits 6 to 8 of the command word choose the type and the low four bits are the code: 0x1C8
    // has 0x1C0, so type 3, and code 8. 0x1FF gives type 3 and code 0x0F, so bits 4 and 5 are
    // dropped. Data goes low byte first, 0x1234 as 0x34, 0x12. The word 0x100 stands apart: it
    // sends code 0x1D with 10, whatever is in the table's data column.
    struct Case {
        int command, data;
        Bytes packet;
    } cases[] = {
        {0x100, 0, {0x16, 8, 9, 0x1D, 0, 10, 0, 0, 0, 0, 0, 0, 0}},
        {0x1C8, 0x1234, {0x16, 8, 3, 8, 0, 0x34, 0x12, 0, 0, 0, 0, 0, 0}},
        {0x0C2, 0x3FFF, {0x16, 8, 1, 2, 0, 0xFF, 0x3F, 0, 0, 0, 0, 0, 0}},
        {0x084, 0, {0x16, 8, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x049, 0, {0x16, 8, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x189, 0x00FF, {0x16, 8, 4, 9, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}},
        {0x00D, 0, {0x16, 8, 9, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x1FF, 0x0102, {0x16, 8, 3, 0x0F, 0, 0x02, 0x01, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        rig.usb2.SendCommand(c.command, static_cast<std::int16_t>(c.data));
        EXPECT_EQ(rig.board.packets.back(), c.packet) << std::hex << c.command;
    }
    // Caught by hand because the bare text and the source are checked separately. FAIL ends the
    // test if nothing is thrown.
    try {
        rig.usb2.SendCommand(0x140, 0);
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "Illegal command (cmdType = 0x140)");
        EXPECT_EQ(e.Source(), "KtQLPComms_usb2::SendCommand");
    }
    rig.board.target = [](int, int, const std::uint8_t*) { return std::array<std::uint8_t, 8>{0x72, 0x3F}; };
    rig.usb2.SendCommand(0x084, 0);
    // The first two answer bytes are joined low byte first: 0x72 + 256 * 0x3F = 0x3F72.
    EXPECT_EQ(rig.usb2.ReadCommand(), 0x3F72);
    // A failed exchange leaves no stale answer behind.
    rig.board.attached = false;
    // A failed send does not throw. It logs a warning, and the caller learns of it from the
    // negative result of the next read.
    rig.usb2.SendCommand(0x084, 0);
    EXPECT_LT(rig.usb2.ReadCommand(), 0);
    int values[8];
    EXPECT_LT(rig.usb2.MultiReadCommand(values), 0);
    EXPECT_TRUE(rig.Logged("WARNING - Failed to send cmd"));
}

TEST(PipeTransport, BoardCheckScalesTheNewerDividerAndWarnsOnce) {
    // The result and the reason are separate: a low reading fills in the reason yet still returns
    // true, so a caller that looks only at the result misses the warning. Firmware 7 readings are
    // multiplied by 3.517 before they meet the limits; firmware 6 readings are compared as they
    // come.
    struct Case {
        int firmware, has13V, adc;
        bool ok;
        const char* reason;
    } cases[] = {
        {7, 1, 60, true, ""},                             // 60 * 3.517 = 211
        {7, 1, 40, true, "Board voltage is too low"},     // 140, below 200: warned, usable
        {7, 0, 40, true, ""},                             // 140 against the LVP minimum 100
        {7, 1, 1, false, "Slave PICmicro has no power"},  // 3
        {6, 1, 230, false, "Board voltage is too high"},  // firmware 6: not scaled
        {7, 1, 70, false, "Board voltage is too high"},   // 246
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, because the low-voltage warning is shown once per transport
        // and would carry over.
        PipeRig rig;
        rig.OpenBoard();
        rig.board.firmware = c.firmware, rig.board.has13V = c.has13V, rig.board.adcA = c.adc;
        std::string reason;
        EXPECT_EQ(rig.usb2.CheckBoard(reason), c.ok) << c.adc;
        EXPECT_EQ(reason, c.reason) << c.adc;
        // LowVoltage is read after CheckBoard, with the board's has13V changed only once it was
        // open.
        EXPECT_EQ(rig.usb2.LowVoltage(), c.has13V == 0);
    }
    PipeRig rig;
    rig.OpenBoard();
    rig.board.adcA = 40;
    std::string reason;
    rig.usb2.CheckBoard(reason);
    // The second check finds the same low voltage but adds no message.
    rig.usb2.CheckBoard(reason);
    EXPECT_EQ(rig.host.messages, std::vector<std::string>{"Warning: Board voltage is too low"});
    // Setting WarnOnce arms the warning again: the next low reading shows one more message, two in
    // all.
    rig.usb2.WarnOnce = true;
    rig.usb2.CheckBoard(reason);
    EXPECT_EQ(rig.host.messages.size(), 2u);
}

TEST(PipeTransport, TheSupplyIsReadAgainAfterReopeningTheBoard) {
    PipeRig rig;
    // Nothing open: the first reading fails, the board is selected, opened and read again.
    std::string reason;
    EXPECT_TRUE(rig.usb2.CheckCable(reason, true));
    EXPECT_TRUE(rig.upgrade.Manager().IsOpen());
    EXPECT_TRUE(rig.Logged("MESSAGE - Program mode device selected: 2.7"));
    rig.board.attached = false;
    // The transport was open a moment ago, so an earlier success must not hide that the board has
    // gone.
    EXPECT_FALSE(rig.usb2.CheckCable(reason, true));
    EXPECT_EQ(reason, "USB cable is not connected");
}

TEST(PipeTransport, ModeSchemesGoToSlotsFourAndFive) {
    PipeRig rig;
    rig.OpenBoard();
    rig.engine.nVddSwitching = 0;
    rig.usb2.SetProgramMode();
    const KtBoardScheme& enter = rig.data.Scheme("EnterProgramScheme13V");
    ASSERT_GE(rig.board.packets.size(), 2u);
    // The expected packet is built from the loaded script data, so changed entries in the data
    // file do not break the test. Only the first count entries go out, not the whole array.
    Bytes want{0x10, enter.count, 4, 0, 0};
    want.insert(want.end(), enter.entries.begin(), enter.entries.begin() + enter.count);
    EXPECT_EQ(rig.board.packets[0], want);
    // The scheme must be on the board before the one-byte packet that follows it. Leaving the mode
    // keeps the same order, with slot 5 and then 0x15.
    EXPECT_EQ(rig.board.packets[1], Bytes{0x14});
    EXPECT_TRUE(rig.Logged("Enter Programming Mode (13V - No Vdd Switching)"));
    rig.usb2.ClearProgramMode();
    EXPECT_EQ(rig.board.packets.back(), Bytes{0x15});
    // Byte 2 of a scheme packet is its slot, and the packet before the last one is the scheme.
    EXPECT_EQ(rig.board.packets[rig.board.packets.size() - 2][2], 5);
    rig.engine.nVddSwitching = 7;
    EXPECT_THROW(rig.usb2.SetProgramMode(), EVantrel);
}

TEST(PipeTransport, SchemeSizesAreCheckedBeforeAnythingIsSent) {
    PipeRig rig;
    rig.OpenBoard();
    // A folder with a state of its own, so the made-up script data never touches the shipped file
    // that the rig loaded.
    ProgramFolder folder;
    // The first section of a name counts: the 41 entries come first, every other one is empty.
    std::string file = "[EnterProgramScheme13V]\ncount=41\n";
    for (int i = 0; i < 41; ++i) file += std::to_string(i) + "=1\n";
    for (const char* section : KtScriptData::kScriptSections) file += std::string("[") + section + "]\ncount=0\n";
    for (const char* section : KtScriptData::kSchemeSections) file += std::string("[") + section + "]\ncount=0\n";
    folder.Write(kScriptDataFileName, file);
    KtScriptData big;
    big.Load(folder.state);
    rig.usb2.SetScriptData(&big);
    // Selects the 13V scheme without Vdd switching, the one given 41 entries above.
    rig.engine.nVddSwitching = 0;
    try {
        rig.usb2.SetProgramMode();
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "Scheme size is larger than the maximum scheme size");
        EXPECT_EQ(e.Source(), "KtQLPComms_usb2::SetProgramMode");
    }
    try {
        // The scheme for leaving the mode comes from one of the sections with count 0, so this
        // call meets the lower limit.
        rig.usb2.ClearProgramMode();
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "Scheme size is zero or negative");
    }
    // Both calls threw before their first packet. Sending first and checking later would leave a
    // partly set up board.
    EXPECT_TRUE(rig.board.packets.empty());
}

TEST(PipeTransport, ProgTest18FWritesTheImageInBlocksAndCountsEchoErrors) {
    PipeRig rig;
    rig.state.Log().SetShown(true);
    KtHexFile image(rig.state);
    image.Clear();
    // Each entry supplies one byte here: 0xC0 to 0xFF in 64 entries, which fill two blocks of 32.
    for (int i = 0; i < 64; ++i) image.Program[static_cast<size_t>(i)] = 0xC0 + i;
    image.HighestProgramIndex = 64;
    // The board's echo comes back with one byte changed in each block, which gives the two errors
    // counted below: 0xC2 was sent and 0xC3 returned.
    rig.board.flipEchoByte = 2;
    // OpenBoard is not called, since this routine opens the board itself and logs that it did.
    rig.usb2.ProgTest18F(image);
    EXPECT_TRUE(rig.Logged("Device has been successfully opened"));
    EXPECT_EQ(rig.board.schemes[0], (Bytes{9, 0x40, 9, 0x15, 1, 0, 0xFF, 0x3F, 0, 0x1F, 9, 0x15, 9, 0x41}));
    EXPECT_EQ(rig.board.schemes[1].size(), 22u);
    std::vector<Bytes> writes;
    for (const Bytes& p : rig.board.packets)
        if (p[0] == 0x02) writes.push_back(p);
    ASSERT_EQ(writes.size(), 2u);
    // Byte 1 is the block length, and the data starts after the five-byte head, so index 5 is the
    // first image byte. The next one is 0xC1 & 0x3F = 0x01.
    EXPECT_EQ(writes[0][1], 32);
    EXPECT_EQ(writes[0][5], 0xC0);
    EXPECT_EQ(writes[0][6], 0xC1 & 0x3F);  // odd bytes keep six bits
    EXPECT_TRUE(rig.Logged("Error count = 2"));
    EXPECT_TRUE(rig.Logged("2: 0xC2 ... 0xC3"));
    EXPECT_EQ(rig.board.packets.back(), Bytes{0x15});
}

TEST(PipeTransport, TheSystemBackEndFindsNoBoard) {
    QLPState state{ShippedFolder()};
    RecordingHost host;
    state.SetHost(&host);
    // This uses the real USB back end, so the result holds only on a machine with no such board
    // plugged in. The transport gets no engine and no script data, and the cable check must answer
    // without them.
    TktUpgradeFirmware upgrade(state, plat::usb::SystemUsbPipeBackend());
    KtQLPComms_usb2 usb2(state, upgrade, 0x04D8);
    std::string reason;
    EXPECT_FALSE(usb2.CheckCable(reason, false));
    EXPECT_EQ(reason, "USB cable is not connected");
    EXPECT_FALSE(upgrade.AnyDeviceAttached());
}

// --- Firmware upgrade ---------------------------------------------------------------------

class ScriptedUpgradeHost : public TktUpgradeFirmwareHost {
public:
    std::optional<std::string> saveName, openName;
    // Given to each question until a test sets another value. Only the captions are recorded, so a
    // test can tell which questions came up.
    int configAnswer = 2;
    std::vector<std::string> asked;
    std::optional<std::string> SaveHexFileName() override { return saveName; }
    std::optional<std::string> OpenHexFileName() override { return openName; }
    int AskYesNoCancel(const std::string& caption, const std::string&) override {
        asked.push_back(caption);
        return configAnswer;
    }
};

// A firmware HEX file: FLASH bytes from 0x800, an EEPROM byte and the CONFIG bytes.
std::string WriteFirmware(const qvtest::TempDir& dir, std::uint8_t watchdog, bool corrupt = false) {
    // 0xFF is the erased state of flash, so only the 64 bytes from 0x800 hold a pattern. Each is
    // the low byte of three times its address: 0x801 gives 0x03.
    std::vector<std::uint8_t> flash(0x1000, 0xFF);
    for (int i = 0x800; i < 0x840; ++i) flash[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i * 3);
    std::uint8_t config[14];
    // Starting from the board's defaults leaves byte 3 as the only one that can differ from them.
    for (int i = 0; i < 14; ++i)
        config[i] = static_cast<std::uint8_t>(kBoardConfigDefaults[static_cast<size_t>(i)].value);
    config[3] = watchdog;
    HEXFileHandler hex;
    hex.ProgramDump = HEXFileHandler::DumpBytes(flash.data(), 0x1000);
    std::uint8_t eeprom[20] = {};
    eeprom[3] = 0x33;
    hex.EEPROMDump = HEXFileHandler::DumpBytes(eeprom, 20);
    hex.ConfigDump = HEXFileHandler::DumpConfig(config, 0x00, 0x0B);
    // Adds a row at 300010, outside the configuration range dumped above, so the file can be read
    // but its configuration is refused.
    if (corrupt) hex.ConfigDump += "\r\n300010 AA ";
    std::string path = (dir / "firmware.hex").string();
    EXPECT_EQ(hex.WriteHexFile(path), 0);
    return path;
}

TEST(FirmwareUpgrade, NoBoardAttachedChangesNothing) {
    PipeRig rig;
    rig.board.attached = false;
    rig.upgrade.UpgradeFirmware();
    // One upgrade call logs the line twice. No question is asked either, so the board is looked
    // for before the user is offered a backup.
    EXPECT_EQ(rig.CountLogged("MESSAGE - Error: no devices attached"), 2);
    EXPECT_TRUE(rig.board.packets.empty());
    EXPECT_TRUE(rig.host.questions.empty());
}

TEST(FirmwareUpgrade, ABoardInBootModeIsSelectedWithoutAReset) {
    PipeRig rig;
    rig.board.mode = 0;
    std::string reason;
    EXPECT_TRUE(rig.upgrade.SwapDeviceMode(kBootMode, reason)) << reason;
    // 0xFF would be the reset packet. A board already in the wanted mode must only be selected, as
    // a reset would make it drop off the bus.
    for (const Bytes& p : rig.board.packets) EXPECT_NE(p[0], 0xFF);
    EXPECT_TRUE(rig.Logged("MESSAGE - Boot mode device selected: 2.7"));
}

TEST(FirmwareUpgrade, ReflashSwapsModesChecksTheConfigurationAndVerifies) {
    PipeRig rig;
    qvtest::TempDir dir;
    ScriptedUpgradeHost host;
    // 0x1F differs from the default 0x1E in the watchdog byte, which brings up the warning and the
    // configuration question.
    host.openName = WriteFirmware(dir, 0x1F);
    host.configAnswer = 7;  // No: the board's defaults
    rig.upgrade.SetHost(&host);
    // Yes/no questions go to the rig's host and are answered in this order, while file names and
    // the configuration question go to the upgrade host.
    rig.host.yesNoAnswers = {false, true};  // no backup; reflash
    rig.upgrade.UpgradeFirmware();
    // Program mode, reset, gone for three counts, back as the boot loader; and back again.
    EXPECT_TRUE(rig.Logged("MESSAGE - Program mode device selected: 2.7"));
    EXPECT_TRUE(rig.Logged("MESSAGE - Boot mode device selected: 2.7"));
    EXPECT_EQ(rig.board.mode, kProgramMode);
    EXPECT_GT(rig.sleeps, 0);
    EXPECT_TRUE(rig.Logged("WARNING - Watchdog Timer is not [ Disabled ]"));
    EXPECT_EQ(host.asked, std::vector<std::string>{"Configuration Data"});
    EXPECT_TRUE(rig.Logged("MESSAGE - Programming FLASH Completed"));
    EXPECT_TRUE(rig.Logged("MESSAGE - Programming CONFIG DATA Completed"));
    EXPECT_TRUE(rig.Logged("MESSAGE - Programming EEPROM Completed"));
    EXPECT_EQ(rig.board.eeprom[3], 0x33);
    // The last of the 20 EEPROM bytes, so the write is checked to the end of its range.
    EXPECT_EQ(rig.board.eeprom[19], 0x00);
    for (int i = 0x800; i < 0x840; ++i)
        EXPECT_EQ(rig.board.flash[static_cast<size_t>(i)], static_cast<std::uint8_t>(i * 3));
    // The file said 0x1F, but the No above replaced it with the default before anything was
    // written.
    EXPECT_EQ(rig.board.config[0x300003], 0x1E);
    EXPECT_EQ(rig.board.config[0x30000B], 0xA0);
    // The boot loader's own area is never written.
    for (const Bytes& p : rig.board.packets)
        if (p[0] == 0x02) {
            // The address is put together from bytes 2 to 4, low byte first. A write below 0x800
            // would overwrite the code needed to recover from a failed upgrade.
            EXPECT_GE(p[2] | (p[3] << 8) | (p[4] << 16), 0x800);
        }
}

TEST(FirmwareUpgrade, ACorruptConfigurationIsNeverWritten) {
    PipeRig rig;
    qvtest::TempDir dir;
    ScriptedUpgradeHost host;
    // The watchdog byte is the default here, so the extra row is the only thing wrong with the
    // file.
    host.openName = WriteFirmware(dir, 0x1E, true);
    rig.upgrade.SetHost(&host);
    // The second answer stays unused: the file is refused before the reflash question is reached.
    rig.host.yesNoAnswers = {false, true};
    rig.upgrade.UpgradeFirmware();
    EXPECT_TRUE(rig.Logged("WARNING - Buffer Corrupted."));
    EXPECT_FALSE(rig.Logged("MESSAGE - Erasing and Programming FLASH..."));
    EXPECT_EQ(rig.host.questions.size(), 1u);  // the backup question only
    EXPECT_EQ(rig.board.mode, kProgramMode);
}

TEST(FirmwareUpgrade, BackupReadsTheWholeFirmware) {
    PipeRig rig;
    rig.board.mode = 0;
    for (size_t i = 0; i < rig.board.flash.size(); ++i) rig.board.flash[i] = static_cast<std::uint8_t>(i);
    rig.board.eeprom[5] = 0x55;
    // The configuration check compares with these defaults, so the fake board must hold them for
    // the read-back to pass.
    for (const auto& e : kBoardConfigDefaults) rig.board.config[e.address] = static_cast<std::uint8_t>(e.value);
    std::string reason;
    // The order matters: the boot loader has to be selected before ReadDevice can fill Hex, and
    // SaveBackup then writes what Hex holds.
    ASSERT_TRUE(rig.upgrade.SwapDeviceMode(kBootMode, reason));
    ASSERT_TRUE(rig.upgrade.ReadDevice());
    qvtest::TempDir dir;
    ScriptedUpgradeHost host;
    host.saveName = (dir / "backup.hex").string();
    rig.upgrade.SetHost(&host);
    rig.upgrade.SaveBackup();
    HEXFileHandler back;
    ASSERT_EQ(back.ReadHexFile(*host.saveName), 0);
    EXPECT_EQ(back.ProgramDump, rig.upgrade.Hex.ProgramDump);
    EXPECT_EQ(back.EEPROMDump, rig.upgrade.Hex.EEPROMDump);
    EXPECT_TRUE(rig.Logged("MESSAGE - Read Completed"));
    // The CONFIG read-back passes the board's own check silently.
    std::string config = rig.upgrade.Hex.ConfigDump;
    EXPECT_TRUE(rig.upgrade.CheckConfigData(config));
    EXPECT_EQ(config, rig.upgrade.Hex.ConfigDump);
}

}  // namespace
