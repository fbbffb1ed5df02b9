// Board choice, the streamed transport, questions and cancelling, and the configuration
// writers' failure texts, against the simulated board.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineFixture.h"
#include "HexTestUtil.h"
#include "programmer/engine/EVantrel.h"

using namespace progtest;

namespace {

// The engine gets the image as a raw pointer through HexImage, so the caller has to keep the
// returned owner alive until its last engine call.
std::unique_ptr<KtHexFile> Image(EngineFixture& f, const std::vector<std::string>& lines) {
    auto image = std::make_unique<KtHexFile>(f.state);
    image->ImportHEXFile(lines);
    return image;
}

// Builds records of 8 words, low byte first, each at twice its word address; count is in effect
// rounded up to a multiple of 8. Each word follows from its address, so a test can recompute it:
// with seed 5, word 99 is 99 * 131 + 5 = 12974 (0x32AE).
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

int CountKind(const SimBoard& board, SimEvent::Kind kind) {
    return static_cast<int>(
        std::count_if(board.log.begin(), board.log.end(), [&](const SimEvent& e) { return e.kind == kind; }));
}

}  // namespace

TEST(EngineBoardTest, BoardVersionsAndTransportChoice) {
    EngineFixture f("PIC16F84A");
    try {
        f.comms->SetBoardVersion(2, true);
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "Unrecognized board version");
    }
    // With the USB board unplugged the host is asked. No answer is scripted, which counts as No,
    // so the call returns false and the old BoardType of 4 survives.
    f.hid->attached = false;
    f.comms->BoardType = 4;
    EXPECT_FALSE(f.comms->SetBoardVersion(3, true));
    EXPECT_EQ(f.host.questions, (std::vector<std::string>{"USB cable is not connected\n\nContinue?"}));
    EXPECT_EQ(f.comms->BoardType, 4);

    // A board answering on the pipe transport only.
    f.pipe->attached = true;
    // With the HID board gone, true settles on the pipe board and moves BoardType to 5. false
    // gives the LPT transport even though the fixture leaves that board unattached.
    f.comms->SelectTransport(true);
    EXPECT_EQ(f.comms->BoardType, 5);
    EXPECT_EQ(f.comms->GetTransport(), f.comms->PipeTransport());
    f.comms->SelectTransport(false);
    EXPECT_EQ(f.comms->GetTransport(), f.comms->LptTransport());

    // V1 messages only for a board that cannot read.
    f.comms->ShowV1Message(1, "x");
    EXPECT_TRUE(f.host.messages.empty());
    f.comms->bCanReadBack = false;
    f.comms->ShowV1Message(1, "Now: ");
    EXPECT_EQ(f.host.messages,
              (std::vector<std::string>{"Now: Briefly press the reset switch (S2) and click OK to continue."}));
    EXPECT_THROW(f.comms->ShowV1Message(3, ""), EVantrel);
    // Parsing stops at the first character that no longer belongs to the number, so trailing words
    // are ignored, but text in front of the number raises.
    EXPECT_EQ(KtQLPComms::ParseLeadingInt("0x1F lines low"), 0x1F);
    EXPECT_EQ(KtQLPComms::ParseLeadingInt("12"), 12);
    EXPECT_THROW(KtQLPComms::ParseLeadingInt("delay 5"), vcl::EConvertError);
}

TEST(EngineBoardTest, StreamedProgramOnThePipeTransport) {
    EngineFixture f("PIC16F84A");
    f.hid->attached = false;
    f.pipe->attached = true;
    SimPic14& pic = f.Mount14("PIC16F84A");
    auto image = Image(f, Words(104, 5));
    f.comms->HexImage = image.get();
    f.comms->SendToPIC();
    EXPECT_EQ(f.host.messages.back(),
              "Program sent and verified OK\n\n104 out of 1024 program words used\n0 out of 64 data bytes used");
    EXPECT_EQ(pic.program[99], (99 * 131 + 5) & 0x3FFF);
    // 208 bytes in blocks of 32 after the program scheme in slot 1.
    EXPECT_EQ(CountKind(*f.pipe, SimEvent::PipeWrite), 7);
    auto scheme = std::find_if(f.pipe->log.begin(), f.pipe->log.end(),
                               [](const SimEvent& e) { return e.kind == SimEvent::Scheme; });
    // This has to be an ASSERT: the lines below dereference the iterator, which is not allowed at
    // the end of the log.
    ASSERT_NE(scheme, f.pipe->log.end());
    EXPECT_EQ(scheme->command, 1);
    EXPECT_EQ(scheme->data, 5);
    EXPECT_GT(CountKind(*f.pipe, SimEvent::PipeRead), 0);

    // A block that reads back wrong fails the run.
    EngineFixture g("PIC16F84A");
    g.hid->attached = false;
    g.pipe->attached = true;
    SimPic14& stuck = g.Mount14("PIC16F84A");
    // Word 40 of the image is 40 * 131 + 5 = 5245. A cell that refuses writes cannot show that
    // value, whether it holds 0 or blank 0x3FFF. The message names the word, not the 32-byte block
    // it travelled in.
    stuck.stuckAddress = 40;
    stuck.program[40] = 0;
    auto second = Image(g, Words(104, 5));
    g.comms->HexImage = second.get();
    g.comms->SendToPIC();
    EXPECT_TRUE(g.comms->Failed);
    EXPECT_EQ(g.host.messages.back(), "Programming failed: Program (40)");
}

TEST(EngineBoardTest, QuestionsAndCancel) {
    {
        // Program memory beyond the chip: No to the first question writes nothing and asks no more.
        EngineFixture f("PIC16F84A");
        SimPic14& pic = f.Mount14("PIC16F84A");
        // Byte address 0xA00 is word 0x500, past this chip's last word 0x3FF. Byte address 0x4202
        // is word 0x2101, the second data byte.
        auto image = Image(f, {Data(0, {1, 0}), Data(0xA00, {1, 0}), Data(0x4202, {5, 0}), kEof});
        f.comms->HexImage = image.get();
        f.comms->SendToPIC();
        EXPECT_EQ(f.host.questions,
                  (std::vector<std::string>{
                      "Hex file program memory is outside selected chip's memory range.\n\nContinue?"}));
        EXPECT_EQ(pic.program[0], 0x3FFF);
        // The range question comes before the erase, so declining it leaves the old chip contents
        // in place.
        EXPECT_EQ(pic.bulkErases, 0);
        EXPECT_TRUE(f.host.messages.empty());
        // rfind with position 0 is a starts-with test. The time is reported even for a run the
        // user declined.
        EXPECT_EQ(f.state.StatusText().rfind("That took ", 0), 0u);
    }
    {
        // Cancel while the words are written.
        EngineFixture f("PIC16F84A");
        SimPic14& pic = f.Mount14("PIC16F84A");
        auto image = Image(f, Words(64, 1));
        f.comms->HexImage = image.get();
        int pumps = 0;
        // A cancel arrives while messages are pumped. The tenth pump belongs to word 9, which is
        // still finished, and word 10 stays blank. The count only works out because detection and
        // erase do not pump before the first word.
        f.runtime.onPump = [&] {
            if (++pumps == 10) f.comms->CancelRequested = true;
        };
        f.comms->SendToPIC();
        EXPECT_EQ(f.host.messages, (std::vector<std::string>{"Operation cancelled"}));
        EXPECT_EQ(pic.program[9], (9 * 131 + 1) & 0x3FFF);
        EXPECT_EQ(pic.program[10], 0x3FFF);
        EXPECT_TRUE(f.PriorityNormal());
    }
    {
        // A device ID that no definition knows and no name typed.
        EngineFixture f("PIC16F84A");
        SimPic14& pic = f.Mount14("PIC16F84A");
        // config is indexed from 0x2000, so entry 6 is the device ID word at 0x2006. The ID is
        // handed back to the caller even though identification fails.
        pic.config[6] = 0x3A41;
        std::string message;
        int id = 0;
        EXPECT_FALSE(f.comms->AutodetectPIC(message, id));
        EXPECT_EQ(message, "PICmicro identification failed");
        EXPECT_EQ(id, 0x3A41);
        ASSERT_EQ(f.host.prompts.size(), 1u);
        EXPECT_EQ(f.host.prompts[0], "PICmicro not found from ID 0x3A41\n\nPlease enter the chip name:");
    }
}

TEST(EngineBoardTest, ConfigurationAndIdFailureTexts) {
    {
        EngineFixture f("PIC16F1827");
        SimPic14& pic = f.Mount14("PIC16F1827");
        // With the configuration locked neither word can verify, and the failure text joins both
        // names instead of stopping at the first.
        pic.configLocked = true;
        f.state.ConfigWords[0] = 0x3FD4;
        f.state.ConfigWords[1] = 0x1234;
        f.comms->RetryCount = 2;
        f.comms->ConfigurePIC();
        EXPECT_TRUE(f.comms->Failed);
        EXPECT_EQ(f.host.messages.back(), "Programming failed: <config1> & <config2>");
        EXPECT_TRUE(f.PriorityNormal());
    }
    {
        // A chip with one configuration word: only 0x2007 is written, the address still moves on.
        EngineFixture f("PIC16F84A");
        SimPic14& pic = f.Mount14("PIC16F84A");
        // The writer is called directly here, so the test itself must choose the transport, set
        // Chip and enter program mode.
        f.comms->SelectTransport(true);
        f.comms->Chip = &f.Configured();
        f.hid->SetProgramMode();
        f.hid->ClearLog();
        std::string failure;
        // 0x3FF2 must land at 0x2007, while 0x1111 must not turn up at 0x2008, which stays blank
        // although the counter ends there.
        EXPECT_TRUE(f.comms->WriteConfigWords16F(-1, failure, 0x1111, 0x3FF2));
        EXPECT_EQ(pic.ConfigWord(), 0x3FF2);
        EXPECT_EQ(pic.pc, 0x2008);
        EXPECT_EQ(pic.config[8], 0x3FFF);

        // ID words stop at the first that does not verify.
        pic.configLocked = true;
        f.comms->RetryCount = 1;
        failure.clear();
        // The -1 entry is stepped over without a write. The 0x0005 at 0x2001 is the first to fail,
        // so the counter stays there and 0x0006 and 0x0007 are not tried.
        EXPECT_FALSE(f.comms->WriteIdWords16F(failure, {-1, 0x0005, 0x0006, 0x0007}));
        EXPECT_EQ(failure, "IDloc (1)");
        EXPECT_EQ(pic.pc, 0x2001);
    }
    {
        // Restoring OSCCAL that never verifies raises.
        EngineFixture f("PIC16F676");
        SimPic14& pic = f.Mount14("PIC16F676");
        pic.SetOscCal(0x3480);
        pic.stuckAddress = 0x3FF;
        f.comms->Chip = &f.Configured();
        f.comms->SelectTransport(true);
        // Without this zero the stuck cell would still hold 0x3480 from SetOscCal and the check
        // would pass although no write took effect.
        pic.program[0x3FF] = 0;
        try {
            f.comms->RestoreOscCal(0x3480);
            FAIL();
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(), "Failed to restore OSCCAL (0x3480)");
        }
    }
}

TEST(EngineBoardTest, EraseOfAn18FAndItsBlankCheck) {
    EngineFixture f("PIC18F452");
    SimPic18& pic = f.Mount18("PIC18F452");
    pic.code[3] = 0x12;
    pic.eeprom[0] = 0x55;
    // ErasePIC needs no preparation: it picks the transport and finds the family itself, which is
    // why Is18F is set afterwards.
    EXPECT_TRUE(f.comms->ErasePIC());
    EXPECT_EQ(pic.chipErases, 1);
    EXPECT_EQ(pic.code[3], 0xFF);
    EXPECT_EQ(pic.eeprom[0], 0xFF);
    EXPECT_TRUE(f.comms->Is18F);
    EXPECT_TRUE(pic.faults.empty()) << pic.faults.front();
    // Table reads when the block reads are off.
    f.comms->UseRead48Cmds = false;
    pic.code[15] = 0x00;
    f.comms->SelectTransport(true);
    EXPECT_FALSE(f.comms->IsPicErased());
}

TEST(EngineBoardTest, PollingScriptOnAChipThatNeverAnswersEnds) {
    EngineFixture f("PIC16F84A");
    f.Mount14("PIC16F84A");
    f.comms->SelectTransport(true);
    f.hid->SetProgramMode();
    // Waits for bit 0 of the answer to clear; the chip keeps answering 0x3FFF.
    const std::vector<std::string> script = {"L 1", "C 0x084", "Z 0x01 2", "G 1", "L 2"};
    try {
        f.comms->InterpretScript(script, 0, nullptr, nullptr, nullptr, 0);
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "Chip script does not finish: G 1");
    }
    // A Z line jumps only when the masked answer is zero.
    f.hid->ClearLog();
    // No 0x046 has been sent, so the counter is still on word 0. 0x0002 & 0x01 is 0, so Z jumps to
    // L 2 and the 0x046 in between is not sent.
    static_cast<SimPic14&>(*f.chip).program[0] = 0x0002;
    f.comms->InterpretScript({"C 0x084", "Z 0x01 2", "C 0x046", "L 2"}, 0, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(f.hid->Sent(), (std::vector<std::pair<int, int>>{{0x084, 0}}));
}
