// The developer console's panels in the running programmer: the older board's command
// families, the parallel port's latch and bytes, PIC18 commands on a simulated 18F, and the
// newer board's link over fake pipes. Controls are found by their names and driven by events.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "BoardFakes.h"
#include "EngineFixture.h"
#include "programmer/data/KtPicChip.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/BoardTransports.h"
#include "programmer/transports/KtQLPComms_LPT.h"
#include "programmer/transports/KtQLPComms_USB.h"
#include "programmer/transports/KtQLPComms_usb2.h"
#include "programmer/transports/KtScriptData.h"
#include "programmer/ui/QLPWindows.h"
#include "ui/UiTestSupport.h"

using namespace progtest;

namespace {

// Replaces both waits of the parallel port transport with nothing, so its tests take no real time
// for pulses and delays.
class NoWaits : public KtLptTiming {
public:
    void SleepMs(int) override {}
    void SpinUs(int) override {}
};

// The programmer with the console shown: the older board a simulated board with an 18F in
// its socket, the newer board the real transport over fake pipes, the parallel port the real
// transport over a fake port.
struct ConsoleRig {
    // Declared first because both settings paths below are built from it; being destroyed last, it
    // outlives the form that works with those paths.
    qvtest::TempDir dir;
    qvtest::ScopedEnv settings{"QV_SETTINGS_DIR", (dir / "settings").string()};
    qvtest::ScopedEnv machine{"QV_MACHINE_REGISTRY", (dir / "machine.reg").string()};
    RecordingHost host;
    QLPDialogHost dialogs;
    VirtualRuntime runtime;
    NoWaits noWaits;
    FakePipeBoard pipeBoard;
    FakePipeBackend pipes;
    KtScriptData scriptData;
    // Not owned. The opener sets it when the transport opens its port, so it is null until then
    // and a test must check it before use.
    FakeParPort* port = nullptr;
    // Not owned: the transport set holds the board. Stays null when the rig is built with realHid.
    SimBoard* hid = nullptr;
    FakeHidBoard hidBoard;
    FakeHidBackend hidBackend;
    std::unique_ptr<SimPic18> chip;
    // Declared after the runtime, the fakes, the script data and the chip, whose addresses its
    // transports and setup hold, so it is destroyed before them.
    std::unique_ptr<TQLPMainForm> form;
    QLPMainWindow* window = nullptr;
    TfrmDebugScreen* console = nullptr;

    // realHid: the older board is the real transport over a fake HID device.
    explicit ConsoleRig(bool realHid = false) {
        std::filesystem::create_directories(dir / "settings");
        pipes.board = &pipeBoard;
        QLPMainFormSetup setup;
        setup.programFolder = ShippedFolder();
        setup.runtime = &runtime;
        setup.pipes = &pipes;
        setup.transports = [this, realHid](QLPState& state, TktUpgradeFirmware& upgrade) {
            KtTransportSet set;
            // Loaded before the pipe transport gets the pointer. The rig keeps the object and the
            // transport merely refers to it.
            scriptData.Load(state);
            auto usb2 = std::make_unique<KtQLPComms_usb2>(state, upgrade, 0x04D8);
            usb2->SetScriptData(&scriptData);
            set.usb2 = std::move(usb2);
            if (realHid) {
                hidBackend.devices.push_back({{"/dev/hidraw2", 0x04D8, 0x0008}, &hidBoard});
                set.usb = std::make_unique<KtQLPComms_USB>(state, hidBackend);
            } else {
                auto usb = std::make_unique<SimBoard>();
                // The plain pointer is taken before the move, since usb is empty afterwards.
                hid = usb.get();
                set.usb = std::move(usb);
            }
            // Each opening makes a new fake port, owned by the transport, and port then points at
            // the latest one.
            auto opener = [this](int, std::string&) {
                auto p = std::make_unique<FakeParPort>();
                port = p.get();
                return std::unique_ptr<plat::ParPort>(std::move(p));
            };
            set.lpt = std::make_unique<KtQLPComms_LPT>(state, opener, &noWaits);
            return set;
        };
        form = std::make_unique<TQLPMainForm>(std::vector<std::string>{"QLPv3", "-d", "-nosplash"}, setup, &host);
        form->State().SetStdOut(nullptr);
        AttachEngine(form->Engine(), form->Upgrade());
        // The chip definition is read through the form's state, so the chip can be made only once
        // the form exists; it is then put into the simulated board, which does not own it.
        chip = std::make_unique<SimPic18>(KtPicChip(form->State(), "PIC18F452"));
        if (hid) hid->chip = chip.get();
        form->CreateConfigScreen();
        window = new QLPMainWindow(*form, dialogs);
        window->Show();
        // Showing is completed by the event loop, so events are pumped until the window is up,
        // with a limit on the wait.
        uitest::PumpUntil([&] { return window->IsShown(); }, qvtest::kHangMs);
        window->RunAction(QLPAction::DebugScreen);
        console = window->DebugScreen();
        uitest::PumpUntil([&] { return console && console->IsShown(); }, qvtest::kHangMs);
    }
    // The toolkit puts off deleting a top-level window until its event loop is idle. The short
    // pump lets that happen while the form the window refers to is still alive.
    ~ConsoleRig() {
        window->Destroy();
        uitest::Pump(20);
    }

    // Searches below the console alone. A missing control and one of another class both give null
    // and a recorded failure, and the helpers below then return without sending an event.
    template <class T>
    T* Find(const char* name) {
        T* w = dynamic_cast<T*>(wxWindow::FindWindowByName(name, console));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The event is handled before ProcessWindowEvent returns, so a test can look at the log,
    // messages and sent commands right after the call.
    void Click(const char* name) {
        wxButton* b = Find<wxButton>(name);
        if (!b) return;
        wxCommandEvent e(wxEVT_BUTTON, b->GetId());
        e.SetEventObject(b);
        b->ProcessWindowEvent(e);
    }
    // SetValue changes the box without raising an event, so the event is sent by hand. Its integer
    // carries the new state, which is where IsChecked reads it from.
    void Tick(const char* name, bool on) {
        wxCheckBox* c = Find<wxCheckBox>(name);
        if (!c) return;
        c->SetValue(on);
        wxCommandEvent e(wxEVT_CHECKBOX, c->GetId());
        e.SetEventObject(c);
        e.SetInt(on);
        c->ProcessWindowEvent(e);
    }
    void Choose(const char* name, const std::string& item) {
        wxComboBox* c = Find<wxComboBox>(name);
        if (!c) return;
        // The match is exact and case-sensitive. The assertion below leaves just this helper when
        // the item is missing; the calling test goes on.
        int index = c->FindString(wxString::FromUTF8(item), true);
        ASSERT_NE(index, wxNOT_FOUND) << item;
        c->SetSelection(index);
        wxCommandEvent e(wxEVT_COMBOBOX, c->GetId());
        e.SetEventObject(c);
        e.SetInt(index);
        c->ProcessWindowEvent(e);
    }
    // Selecting the radio button by code raises no event either, so the handler has to be reached
    // with one made here.
    void Press(const char* name) {
        wxRadioButton* r = Find<wxRadioButton>(name);
        if (!r) return;
        r->SetValue(true);
        wxCommandEvent e(wxEVT_RADIOBUTTON, r->GetId());
        e.SetEventObject(r);
        r->ProcessWindowEvent(e);
    }
    // Hands over the lines and empties the log, so each check sees what was logged since the call
    // before.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> lines = form->State().Log().Lines();
        form->State().Log().Clear();
        return lines;
    }
    // Queues the answers in order for the input prompts to come. A handler that asks several
    // questions uses up several of them in one click.
    void Answer(std::initializer_list<const char*> answers) {
        for (const char* a : answers) host.inputAnswers.push_back(std::string(a));
    }
};

using Sent = std::vector<std::pair<int, int>>;

}  // namespace

// The number at the start of the list item is combined with an offset that depends on the list:
// 0x06 from cbxCmdOther goes out as 0x46, 0x04 from cbxCmdRead as 0x84, 0x02 from cbxCmdLoad as
// 0xC2. Items of cbxCmdVantrel and cbxCmdKtile go out unchanged.
TEST(DebugConsolePanels, SendAddsTheFamilyOffsetSendsTheDataAndLogsTheReplies) {
    ConsoleRig rig;
    ASSERT_NE(rig.console, nullptr);
    // An empty socket: every read answers all ones.
    rig.hid->chip = nullptr;
    rig.TakeLog();
    // Nothing picked: the list's own name is no number, so nothing is sent or logged.
    rig.Click("btnSendCommand");
    EXPECT_TRUE(rig.hid->Sent().empty());
    EXPECT_TRUE(rig.TakeLog().empty());
    ASSERT_FALSE(rig.host.messages.empty());
    EXPECT_EQ(rig.host.messages.back(), "'cbxCmdVantrel' is not a valid integer value");

    // A row without data leaves the edit field alone. The last two rows therefore run with $10
    // still in it and yet expect a data word of 0. In logged, the first entry is the empty line
    // that precedes any reply.
    struct Case {
        const char* list;
        const char* item;
        const char* data;
        std::pair<int, int> sent;
        std::vector<std::string> logged;
    } cases[] = {
        {"cbxCmdVantrel", "0x32 {mclr=5}", nullptr, {0x32, 0}, {""}},
        {"cbxCmdOther", "0x06 {Inc Address}", nullptr, {0x46, 0}, {""}},
        {"cbxCmdRead", "0x04 {Read data for prog mem}", nullptr, {0x84, 0}, {"", "3FFF"}},
        {"cbxCmdLoad", "0x02 {Load data for prog mem}", "0x1234", {0xC2, 0x1234}, {""}},
        {"cbxCmdKtile", "0x18 {load: inc x}", "$10", {0x18, 0x10}, {""}},
        {"cbxCmdKtile", "0x1B {readprog8_18F}", nullptr, {0x1B, 0}, {"", "3FFF"}},
        {"cbxCmdKtile",
         "0x19 {multiread: prog4}",
         nullptr,
         {0x19, 0},
         {"", "00", "00", "00", "00", "00", "00", "00", "00"}},
    };
    for (const Case& c : cases) {
        // Cleared for each row, since the comparison below wants exactly one command on the board.
        rig.hid->ClearLog();
        if (c.data) rig.Find<wxTextCtrl>("edtCmdLoadData")->SetValue(c.data);
        rig.Choose(c.list, c.item);
        rig.Click("btnSendCommand");
        EXPECT_EQ(rig.hid->Sent(), Sent{c.sent}) << c.item;
        EXPECT_EQ(rig.TakeLog(), c.logged) << c.item;
    }
    // Editing the data ticks "Load".
    rig.Find<wxTextCtrl>("edtCmdLoadData")->SetValue("7");
    EXPECT_TRUE(rig.Find<wxRadioButton>("rdoCmdLoad")->GetValue());

    // A board that is gone: only the empty line and the notice.
    rig.hid->attached = false;
    rig.Choose("cbxCmdOther", "0x1F {Chip Erase}");
    rig.Click("btnSendCommand");
    EXPECT_EQ(rig.TakeLog(), (std::vector<std::string>{"", "Could not initiate the USB device"}));
}

TEST(DebugConsolePanels, TheNewFirmwareBoxSelectsTheTransportAndTheTimeoutStaysWithTheOldOne) {
    ConsoleRig rig;
    ASSERT_NE(rig.console, nullptr);
    EXPECT_FALSE(rig.Find<wxCheckBox>("chkNewFirmware")->GetValue());
    EXPECT_FALSE(rig.Find<wxCheckBox>("chkDevBoard")->GetValue());
    rig.Tick("chkNewFirmware", true);
    // The cast brings both sides to the same base pointer type, so the comparison is about the
    // object itself.
    EXPECT_EQ(rig.console->Console().Selected(), static_cast<TKtQLPCommsBase*>(rig.form->Engine().PipeTransport()));
    rig.Click("btnUSBTimeout");
    ASSERT_FALSE(rig.host.messages.empty());
    EXPECT_EQ(rig.host.messages.back(), "USBTimeout can only be changed when using the old firmware");
    rig.Tick("chkNewFirmware", false);
    EXPECT_EQ(rig.console->Console().Selected(), rig.form->Engine().HidTransport());
    // Shown again: the selection follows the engine's transport and the box follows it.
    rig.console->Hide();
    rig.Tick("chkDevBoard", true);
    // Set behind the console's back while it is hidden. Showing it again is what has to bring the
    // selection and the box into line, and that may take some events, hence the bounded wait
    // below.
    rig.form->Engine().Transport = rig.form->Engine().PipeTransport();
    rig.console->Show();
    ASSERT_TRUE(uitest::PumpUntil([&] { return rig.Find<wxCheckBox>("chkNewFirmware")->GetValue(); }, qvtest::kHangMs));
}

TEST(DebugConsolePanels, TheOldBoardsTimeoutIsChangedAndItsIdentityAndSupplyLogged) {
    ConsoleRig rig(true);
    ASSERT_NE(rig.console, nullptr);
    // Proves that the rig was built with the real transport; the simulated board has no script
    // data to look at.
    auto* usb = dynamic_cast<KtQLPComms_USB*>(rig.form->Engine().HidTransport());
    ASSERT_NE(usb, nullptr);
    rig.Tick("chkNewFirmware", false);
    wxButton* timeout = rig.Find<wxButton>("btnUSBTimeout");
    EXPECT_EQ(timeout->GetLabel(), "USB timeout = " + std::to_string(usb->ScriptData().nUSBTimeout) + " ms");
    // A repeat count of 0 is not taken.
    rig.Answer({"250", "0"});
    rig.Click("btnUSBTimeout");
    EXPECT_EQ(rig.host.prompts, (std::vector<std::string>{"Enter new timeout value:", "Enter new read repeat value:"}));
    // The two answers are judged separately: 250 is stored although the 0 after it is refused, and
    // the repeat count stays at 5.
    EXPECT_EQ(timeout->GetLabel(), "timeout=250 ms;  rpt=5");
    EXPECT_EQ(usb->ScriptData().nUSBTimeout, 250);

    rig.TakeLog();
    rig.Click("btnADC");
    std::vector<std::string> log = rig.TakeLog();
    // Guards the indexing from the end below: with fewer than three lines, size() - 3 would wrap
    // around to a huge index.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "Firmware = 5; 13V is available; Board IDval = 0 (Versa programmer v2)");
    // Searching backwards from position 0 can match at the very start alone, so this tests the
    // prefix and leaves the measured value open.
    EXPECT_EQ(log[log.size() - 2].rfind("Vpp = ", 0), 0u) << log[log.size() - 2];
    EXPECT_EQ(log.back(), "");
}

TEST(DebugConsolePanels, TheDataLinesAreOneLatchWrittenToThePort) {
    ConsoleRig rig;
    ASSERT_NE(rig.console, nullptr);
    rig.Press("btnD2On");
    ASSERT_NE(rig.port, nullptr);
    rig.Press("btnD0On");
    // Each line is one bit of the latch: D2 sets 4, D0 adds 1 and the port gets 5. Switching D2
    // off leaves 1, so a change to one line must keep the others.
    EXPECT_EQ(rig.port->writes.back(), 5);
    rig.Press("btnD2Off");
    EXPECT_EQ(rig.port->writes.back(), 1);
    EXPECT_EQ(rig.console->Console().Latch(), 1);

    const size_t before = rig.port->writes.size();
    // One answer for each click. 300 is out of range and abc is no number; both give the same
    // message and write nothing, and the third click sends 7.
    rig.Answer({"300", "abc", "7"});
    rig.Click("btnSendByte");
    rig.Click("btnSendByte");
    EXPECT_EQ(rig.host.messages,
              (std::vector<std::string>{"Byte must be between 0 and 255", "Byte must be between 0 and 255"}));
    EXPECT_EQ(rig.port->writes.size(), before);
    rig.Click("btnSendByte");
    EXPECT_EQ(rig.port->writes.back(), 7);

    // The fake port answers this status whatever was last written, and the log shows the byte
    // unchanged in hex.
    rig.port->status = [](std::uint8_t) { return std::uint8_t(0x9C); };
    rig.TakeLog();
    rig.Click("btnReadByte");
    EXPECT_EQ(rig.TakeLog(), (std::vector<std::string>{"", "LPT inval = 9C"}));
    // Shown again: the latch starts from nothing.
    rig.console->Hide();
    rig.console->Show();
    ASSERT_TRUE(uitest::PumpUntil([&] { return rig.console->IsShown(); }, qvtest::kHangMs));
    EXPECT_EQ(rig.console->Console().Latch(), 0);
    EXPECT_TRUE(rig.Find<wxRadioButton>("btnD0Off")->GetValue());
}

TEST(DebugConsolePanels, ThePic18PanelReadsAndWritesTheChipOnTheEnginesTransport) {
    ConsoleRig rig;
    ASSERT_NE(rig.console, nullptr);
    rig.Tick("chkDevBoard", true);
    // The commands below are looked up in the simulated board's log, so the engine must be working
    // on that transport.
    ASSERT_EQ(rig.form->Engine().GetTransport(), rig.form->Engine().HidTransport());
    // "18F?" used several times; closing restores the engine's flag as it was before.
    const bool was18F = rig.form->Engine().Is18F;
    rig.Tick("chk18F", !was18F);
    rig.Tick("chk18F", was18F);
    rig.Tick("chk18F", true);
    // Ticking the box has to bring the chip into program mode; the reads below depend on it.
    rig.Tick("chkProgMode", true);
    ASSERT_TRUE(rig.chip->inMode);
    rig.TakeLog();

    rig.Click("btnReadID");
    std::vector<std::string> id = rig.TakeLog();
    ASSERT_EQ(id.size(), 4u);
    EXPECT_EQ(id[0], "DEVID2   = 0x" + vcl::IntToHex(rig.chip->devid2, 2));
    // DEVID1 holds two values: the upper three bits belong to the device, the lower five are the
    // revision. A byte of 0x25 would show as 0x20 and 0x05.
    EXPECT_EQ(id[1], "DEVID1   = 0x" + vcl::IntToHex(rig.chip->devid1 & 0xE0, 2));
    EXPECT_EQ(id[2], "REVISION = 0x" + vcl::IntToHex(rig.chip->devid1 & 0x1F, 2));

    rig.chip->config[3] = 0x5A;
    rig.Click("btnReadConfig");
    std::vector<std::string> config = rig.TakeLog();
    ASSERT_EQ(config.size(), 15u);
    EXPECT_EQ(config[3], "0x300003 = 0x5A");
    EXPECT_EQ(config.back(), "");

    // Two answers for each click, address and byte count. 256 bytes are the most that is accepted
    // and give 257 lines; 257 bytes give the message and no line at all.
    rig.Answer({"0x000010", "256", "0x300000", "257"});
    rig.Click("btnReadMem");
    EXPECT_EQ(rig.TakeLog().size(), 257u);
    rig.Click("btnReadMem");
    EXPECT_TRUE(rig.TakeLog().empty());
    EXPECT_NE(rig.host.messages.back().find("Byte count is too high"), std::string::npos) << rig.host.messages.back();

    // SFRs through the access bank: WREG then TABLAT out.
    rig.Choose("cbxAddress", "0x81 PORTB");
    rig.Find<wxTextCtrl>("edtData")->SetValue("0x5A");
    rig.hid->ClearLog();
    rig.Click("btnWriteSFR");
    // Three kinds of core instruction: 0x0E5A loads the literal 0x5A into WREG, 0x6E81 stores WREG
    // at 0x81, and the two zero words are no-operations.
    EXPECT_EQ(rig.hid->Sent(), (Sent{{0x1C0, 0x0E5A}, {0x1C0, 0x6E81}, {0x1C0, 0}, {0x1C0, 0}}));
    rig.hid->ClearLog();
    rig.Click("btnReadSFR");
    // The way back: 0x5081 moves the register into WREG, 0x6EF5 copies WREG to TABLAT, and the
    // command 0x182 shifts TABLAT out.
    EXPECT_EQ(rig.hid->Sent(), (Sent{{0x1C0, 0x5081}, {0x1C0, 0x6EF5}, {0x182, 0}}));
    EXPECT_TRUE(rig.Find<wxTextCtrl>("edtData")->GetValue().StartsWith("0x"));

    rig.Choose("cbxProgCmd", "0x9 Table Read post-inc");
    // Text that is no number must not disturb a read: the command goes out with data 0 and the
    // field is overwritten with the byte that was read.
    rig.Find<wxTextCtrl>("edtByte1")->SetValue("junk");
    rig.hid->ClearLog();
    rig.Click("btnProgCmd");
    EXPECT_EQ(rig.hid->Sent(), (Sent{{0x1C9, 0}}));
    EXPECT_TRUE(rig.Find<wxTextCtrl>("edtByte1")->GetValue().StartsWith("0x"));
    rig.Choose("cbxProgCmd", "0xD Table Write post-inc by 2");
    // The first field is the low byte and the second the high byte, so 0x34 and 0x12 travel as
    // 0x1234.
    rig.Find<wxTextCtrl>("edtByte1")->SetValue("0x34");
    rig.Find<wxTextCtrl>("edtByte2")->SetValue("0x12");
    rig.hid->ClearLog();
    rig.Click("btnProgCmd");
    EXPECT_EQ(rig.hid->Sent(), (Sent{{0x1CD, 0x1234}}));
    // Typed text that is not in the list: its number, 3, is read but matches no command.
    rig.Find<wxComboBox>("cbxProgCmd")->SetValue("0x3 nothing");
    rig.Click("btnProgCmd");
    EXPECT_NE(rig.host.messages.back().find("Unrecognised command"), std::string::npos) << rig.host.messages.back();

    rig.hid->ClearLog();
    rig.Click("btnLEDFlash");
    EXPECT_EQ(rig.hid->Sent().size(), 3u + 4u * 4u);

    // Closing must hide the console and not destroy it, because the pointer is used again right
    // below.
    rig.console->Close();
    EXPECT_FALSE(rig.console->IsShown());
    EXPECT_EQ(rig.form->Engine().Is18F, was18F);
}

TEST(DebugConsolePanels, TheNewFirmwarePanelTalksToTheBoardOverItsLink) {
    ConsoleRig rig;
    ASSERT_NE(rig.console, nullptr);
    rig.Click("btnCheckForDevices");
    EXPECT_EQ(rig.host.messages.back(), "A device has been found");
    rig.TakeLog();
    rig.Click("Button7");
    std::vector<std::string> opened = rig.TakeLog();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "Device has been successfully opened");

    // Picks the packets the fake board received whose first byte is the given code. They are
    // copies, so clearing the board's list later does not touch them.
    auto packets = [&](std::uint8_t code) {
        std::vector<std::vector<std::uint8_t>> found;
        for (const auto& p : rig.pipeBoard.packets)
            if (!p.empty() && p[0] == code) found.push_back(p);
        return found;
    };
    rig.pipeBoard.packets.clear();
    // The prompts take pairs until a -1: 0x0F with 9, then 0x03 with 1. These four bytes, in that
    // order, end the packet.
    rig.Answer({"0x0F", "9", "0x03", "1", "-1"});
    rig.Click("Button1");
    ASSERT_EQ(packets(0x17).size(), 1u);
    const std::vector<std::uint8_t> pins = packets(0x17)[0];
    EXPECT_EQ(std::vector<std::uint8_t>(pins.end() - 4, pins.end()), (std::vector<std::uint8_t>{0x0F, 9, 0x03, 1}));
    // A -1 at once means an empty list: the message appears and the packet count stays at 1.
    rig.Answer({"-1"});
    rig.Click("Button1");
    EXPECT_EQ(rig.host.messages.back(), "Something went wrong!");
    EXPECT_EQ(packets(0x17).size(), 1u);

    rig.pipeBoard.packets.clear();
    rig.Click("btnSetSchemes");
    EXPECT_EQ(rig.pipeBoard.schemes[4], (std::vector<std::uint8_t>{9, 6, 9, 0, 9, 3, 9, 5}));
    EXPECT_EQ(rig.pipeBoard.schemes[0].size(), 14u);

    // The twin of "Send": the item's number without offset as one target command.
    rig.pipeBoard.target = [](int type, int code, const std::uint8_t*) {
        // Eight bytes of answer, zero unless one of the two commands below is asked for. The types
        // are scheme numbers: 2 reads, 9 board commands.
        std::array<std::uint8_t, 8> a{};
        if (type == 2 && code == 0x04) a = {0x46, 0x05};
        if (type == 9 && code == 0x19) a = {1, 2, 3, 4, 5, 6, 7, 8};
        return a;
    };
    rig.pipeBoard.packets.clear();
    rig.Choose("cbxCmdKtile", "0x19 {multiread: prog4}");
    rig.TakeLog();
    rig.Click("Button6");
    ASSERT_EQ(packets(0x16).size(), 1u);
    EXPECT_EQ(packets(0x16)[0][2], 9);
    EXPECT_EQ(packets(0x16)[0][3], 0x19);
    EXPECT_EQ(rig.TakeLog(), (std::vector<std::string>{"", "01", "02", "03", "04", "05", "06", "07", "08"}));
    rig.Click("Button5");
    // The bytes 0x46, 0x05 arrive low byte first and make 0x0546.
    EXPECT_EQ(rig.host.messages.back(), "Chip ID = 0x0546");

    rig.Click("Button4");
    EXPECT_EQ(rig.host.messages.back(), "nPowerID = 1\nnVersion = 7\nnBoardId = 3");

    // The throughput test: 0x4000 bytes 32 at a time.
    rig.pipeBoard.packets.clear();
    // 0x4000 is 16384 bytes, and 16384 / 32 = 512 packets. The first answer, 5, shows in the
    // scheme's length: 14 + 2 * 5 = 24 bytes.
    rig.Answer({"5", "0x4000", "32"});
    // Queued before the click, because the question is asked while the click is still being
    // handled.
    rig.host.yesNoAnswers.push_back(false);
    rig.Click("Button10");
    EXPECT_EQ(packets(0x02).size(), 512u);
    EXPECT_EQ(rig.pipeBoard.schemes[1].size(), 14u + 2u * 5u);
    ASSERT_FALSE(rig.host.messages.empty());
    EXPECT_NE(rig.host.messages.back().find("\nError count = 0"), std::string::npos) << rig.host.messages.back();
    EXPECT_EQ(rig.host.messages.back().rfind("That took ", 0), 0u);
}
