// The programming engine against a simulated board and chip: identification, command
// primitives, erase with calibration words, sending and verifying, reading back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "EngineFixture.h"
#include "HexTestUtil.h"
#include "programmer/engine/EVantrel.h"

using namespace progtest;

namespace {

using Sent = std::vector<std::pair<int, int>>;

// Matches on the command number alone; the argument sent with it is ignored.
int Count(const Sent& sent, int command) {
    return static_cast<int>(std::count_if(sent.begin(), sent.end(), [&](auto& c) { return c.first == command; }));
}

// A HEX image loaded the way the main form loads one, for the configured chip.
std::unique_ptr<KtHexFile> LoadImage(EngineFixture& f, const std::vector<std::string>& lines) {
    // The result must outlive the engine's use of it, since HexImage holds only a raw pointer to
    // it.
    auto image = std::make_unique<KtHexFile>(f.state);
    image->ImportHEXFile(lines);
    return image;
}

}  // namespace

// Each row mounts a chip, or none, under an engine configured for a PIC16F84A, and checks what
// detection reports and which Vdd order it ends on. For the 14-bit chips the revision shows in the
// ID, as in 0x0E20 + 7 = 0x0E27, while the PIC18F452 with revision 7 reports plain 0x0420.
TEST(EngineIdentifyTest, TableOfChipsOnTheBoard) {
    struct Case {
        const char* mounted;  // nullptr: empty socket
        bool is18F;
        int revision;
        // 0 lets the simulated chip answer in either power-up order; 2 makes it answer only when
        // Vdd follows Vpp.
        int requiredVdd;
        bool identified;
        const char* message;
        int id;
        bool expect18F;
        // 1 when the first attempt got an answer, 2 when the engine had to go on to the second
        // order. The empty socket also ends on 2, because both orders were tried.
        int vddAfter;
    };
    const Case cases[] = {
        {"PIC16F84A", false, 3, 0, true, "PIC16F84A", 0x0563, false, 1},
        {"PIC16F628A", false, 0, 0, true, "PIC16F628A", 0x1060, false, 1},
        {"PIC16F877A", false, 7, 2, true, "PIC16F877A", 0x0E27, false, 2},  // answers only with Vdd after Vpp
        {"PIC16F676", false, 1, 0, true, "PIC16F676", 0x10E1, false, 1},
        {"PIC18F452", true, 7, 0, true, "PIC18F452", 0x0420, true, 1},
        {"PIC18F4550", true, 0, 2, true, "PIC18F4550", 0x1200, true, 2},
        {nullptr, false, 0, 0, false, "Could not ID the onboard chip.", 0x3FFF, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mounted ? c.mounted : "empty socket");
        // A new fixture for each row keeps a Vdd order found for one chip from helping the next.
        EngineFixture f("PIC16F84A");
        if (c.mounted) {
            if (c.is18F) {
                f.Mount18(c.mounted, c.revision).requiredVddOrder = c.requiredVdd;
            } else {
                f.Mount14(c.mounted, c.revision).requiredVddOrder = c.requiredVdd;
            }
        }
        std::string message;
        // A start value that no chip reports, so the check below proves that the call wrote the
        // ID.
        int id = -5;
        EXPECT_EQ(f.comms->AutodetectPIC(message, id), c.identified);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(f.comms->Is18F, c.expect18F);
        EXPECT_EQ(f.comms->nVddSwitching, c.vddAfter);
        // Every row has a positive ID, the empty socket's 0x3FFF included, so the flag is expected
        // to be set in all of them.
        EXPECT_EQ(f.comms->VddOrderFound, c.id > 0);
        if (f.chip) {
            // The streamed front() is evaluated only when the check fails, so it does not touch an
            // empty list.
            EXPECT_TRUE(f.chip->faults.empty()) << f.chip->faults.front();
        }
        EXPECT_TRUE(f.PriorityNormal());
    }
}

// Reading the ID loads the configuration area, steps six times from 0x2000 to 0x2006 and reads
// there. A blank answer makes the engine leave program mode and repeat the whole read with the
// other Vdd order, unless the user has fixed the order.
TEST(EngineIdentifyTest, DeviceIdReadAndVddSearch) {
    EngineFixture f("PIC16F84A");
    SimPic14& pic = f.Mount14("PIC16F84A", 2);
    pic.requiredVddOrder = 2;
    EXPECT_EQ(f.comms->GetPicID(), 0x0562);
    // Vdd before Vpp first, then leave and enter again with Vdd after Vpp.
    std::vector<int> entries;
    // An Enter event carries the Vdd order in its command field, so this list shows the order of
    // the attempts.
    for (const SimEvent& e : f.hid->log)
        if (e.kind == SimEvent::Enter) entries.push_back(e.command);
    EXPECT_EQ(entries, (std::vector<int>{1, 2}));
    Sent read = {{0x0C0, 0x3FFF}, {0x046, 0}, {0x046, 0}, {0x046, 0}, {0x046, 0}, {0x046, 0}, {0x046, 0}, {0x084, 0}};
    Sent sent = f.hid->Sent();
    // Eight commands for each attempt: the load, six steps and one read. The size must be right
    // before the log is cut in half below.
    ASSERT_EQ(sent.size(), 2 * read.size());
    EXPECT_EQ(Sent(sent.begin(), sent.begin() + 8), read);
    EXPECT_EQ(Sent(sent.begin() + 8, sent.end()), read);

    // With the order fixed by the user nothing is searched and the setting stays.
    EngineFixture g("PIC16F84A");
    g.Mount14("PIC16F84A").requiredVddOrder = 2;
    // The chip wants order 2 and the fixed setting is 0, so the read stays blank at 0x3FFF.
    // Without the override the search would have found the chip.
    g.comms->VddOverride = true;
    g.comms->nVddSwitching = 0;
    EXPECT_EQ(g.comms->GetPicID(), 0x3FFF);
    EXPECT_EQ(g.comms->nVddSwitching, 0);
}

TEST(EngineIdentifyTest, ReadFailuresAndMissingBoard) {
    EngineFixture f("PIC16F84A");
    // Detection depends on reading the ID, so a board that cannot read back is refused with an
    // exception and not with a false result.
    f.comms->bCanReadBack = false;
    std::string message;
    int id = 0;
    try {
        f.comms->AutodetectPIC(message, id);
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "{bCanReadBack == false} in AutodetectPIC()");
    }
    // No board anywhere: the user is asked and No ends the detection with the board's reason.
    EngineFixture g("PIC16F84A");
    g.hid->attached = false;
    EXPECT_FALSE(g.comms->AutodetectPIC(message, id));
    EXPECT_EQ(message, "USB cable is not connected");
    EXPECT_EQ(g.host.questions, (std::vector<std::string>{"USB cable is not connected\n\nContinue?"}));
    // Declining leaves the engine on board type 3 and the HID transport, so a later attempt starts
    // from a usable choice.
    EXPECT_EQ(g.comms->BoardType, 3);
    EXPECT_EQ(g.comms->GetTransport(), g.comms->HidTransport());
}

// The table pointer is loaded one address byte at a time, highest first: 0x300001 gives 0x0E30,
// 0x0E00 and 0x0E01, each followed by the word that stores it. The pointer is loaded once for the
// whole range, because the 0x189 read moves it on by itself.
TEST(EngineCommandTest, TablePointerAndTableReads) {
    EngineFixture f("PIC18F452");
    SimPic18& pic = f.Mount18("PIC18F452");
    pic.config[1] = 0x22;
    pic.config[2] = 0x0F;
    // No detection runs here, so the test sets the family itself.
    f.comms->Is18F = true;
    f.comms->SelectTransport(true);
    f.hid->SetProgramMode();
    // Entering program mode is logged too; clearing afterwards leaves only the commands under
    // test.
    f.hid->ClearLog();
    int values[2] = {};
    // Both ends of the range are included, so the buffer needs last - first + 1 entries, here 2.
    f.comms->ReadTableRange(0x300001, 0x300002, values);
    EXPECT_EQ(values[0], 0x22);
    EXPECT_EQ(values[1], 0x0F);
    Sent expected = {{0x1C0, 0x0E30}, {0x1C0, 0x6EF8}, {0x1C0, 0x0E00}, {0x1C0, 0x6EF7},
                     {0x1C0, 0x0E01}, {0x1C0, 0x6EF6}, {0x189, 0},      {0x189, 0}};
    EXPECT_EQ(f.hid->Sent(), expected);
    EXPECT_TRUE(pic.faults.empty());
    // Only the two families' own calls are refused.
    EXPECT_THROW(f.comms->ProgramPIC(0, false, 0), EVantrel);
    EXPECT_THROW(f.comms->ProgramData(0), EVantrel);
}

// RetryCount is the total number of tries, not the extra ones. Each try loads the word, starts
// programming, waits and reads back, and each wait is 5 ms longer than the one before: 10, 15, 20.
TEST(EngineCommandTest, ProgramPICRetriesWithGrowingDelays) {
    EngineFixture f("PIC16F84A");
    SimPic14& pic = f.Mount14("PIC16F84A");
    f.comms->SelectTransport(true);
    f.comms->Chip = &f.Configured();
    f.hid->SetProgramMode();
    // A cell stuck at 0 can never read back 0x1234, so every allowed try is used up.
    pic.stuckAddress = 0;
    pic.program[0] = 0x0000;
    f.comms->RetryCount = 3;
    EXPECT_FALSE(f.comms->ProgramPIC(0x1234, false, 0));
    EXPECT_EQ(f.runtime.delays, (std::vector<int>{10, 15, 20}));
    Sent once = {{0x0C2, 0x1234}, {0x048, 0}, {0x084, 0}};
    Sent expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(f.hid->Sent(), expected);

    // Differences only in unused bits verify; without Verify the script runs once.
    pic.stuckAddress = -1;
    pic.program[0] = 0x3FFF;
    f.runtime.delays.clear();
    f.hid->ClearLog();
    EXPECT_TRUE(f.comms->ProgramPIC(0x3234, false, 0x3000));
    f.comms->Verify = false;
    f.hid->ClearLog();
    EXPECT_TRUE(f.comms->ProgramPIC(0x0001, false, 0));
    // There is no 0x084 in the list: with Verify off nothing is read back and the first pass
    // counts as success.
    EXPECT_EQ(f.hid->Sent(), (Sent{{0x0C2, 0x0001}, {0x048, 0}}));
    // With no tries allowed the word is not sent at all, and the result is false even though
    // Verify is off.
    f.comms->RetryCount = 0;
    EXPECT_FALSE(f.comms->ProgramPIC(0x0001, false, 0));
}

// Empty lines and notes are skipped, and command letters work in either case. %delay% takes the
// last argument, 15. G 3 jumps over one 0x046 and E ends the run before the last one, so only two
// commands reach the board.
TEST(EngineCommandTest, ScriptInterpreterLines) {
    EngineFixture f("PIC16F84A");
    f.Mount14("PIC16F84A");
    f.comms->SelectTransport(true);
    f.hid->SetProgramMode();
    f.hid->ClearLog();
    f.comms->InterpretScript(
        {"", "; note", "C 0x0C0,0x3FFF", "c 0x046", "D %delay%", "G 3", "C 0x046", "L 3", "E", "C 0x046"}, 0, nullptr,
        nullptr, nullptr, 15);
    EXPECT_EQ(f.hid->Sent(), (Sent{{0x0C0, 0x3FFF}, {0x046, 0}}));
    EXPECT_EQ(f.runtime.delays, (std::vector<int>{15}));
    try {
        f.comms->InterpretScript({"X 1"}, 0, nullptr, nullptr, nullptr, 0);
        FAIL();
    } catch (const vcl::Exception& e) {
        // The message ends in a space after the line text, and the comparison is exact.
        EXPECT_STREQ(e.what(), "Unrecognised command: X 1 ");
    }
    // The second space leaves an empty text where the number should start, so the conversion
    // fails.
    EXPECT_THROW(f.comms->InterpretScript({"C  0x046"}, 0, nullptr, nullptr, nullptr, 0), vcl::EConvertError);
    try {
        // A W line takes its bytes from the image, so a script that has one cannot run without a
        // HEX file.
        f.comms->InterpretScript({"W 8"}, 0, nullptr, nullptr, nullptr, 0);
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "'W' command executed, but no hexFile");
    }
}

// A block of 64 bytes goes out as 32 words. The first 31 use 0x1CD, the last uses 0x1CF, and the
// pause follows. The W line does not load the table pointer; a script has to do that before it.
TEST(EngineCommandTest, BlankBlockOf64Bytes) {
    EngineFixture f("PIC18F452");
    f.Mount18("PIC18F452");
    f.comms->SelectTransport(true);
    f.hid->SetProgramMode();
    f.hid->ClearLog();
    KtHexFile image(f.state);
    image.SetMap18F();
    // No HEX lines were imported, so the end of the program is set by hand. The bytes themselves
    // are blank, hence the 0xFFFF words.
    image.HighestProgramIndex = 200;
    int progCount = 0, dataCount = 0;
    f.comms->InterpretScript({"W 64"}, 0, &image, &dataCount, &progCount, 0);
    Sent expected(31, {0x1CD, 0xFFFF});
    expected.push_back({0x1CF, 0xFFFF});
    expected.push_back({0x100, 100});
    EXPECT_EQ(f.hid->Sent(), expected);
    // The position moves on by bytes, not by words, so the next block would start at 64.
    EXPECT_EQ(progCount, 64);
}

// The length has to be checked before the first word goes out: 1 to 64 is accepted, while 65 and
// anything below 1 raise with the script line in the message. A block stopped halfway would leave
// the chip with words loaded but not programmed.
TEST(EngineCommandTest, BlockLengthsBeyondTheWriteBufferAreRefusedBeforeAnyWordIsSent) {
    EngineFixture f("PIC18F452");
    f.Mount18("PIC18F452");
    f.comms->SelectTransport(true);
    f.hid->SetProgramMode();
    KtHexFile image(f.state);
    image.SetMap18F();
    image.HighestProgramIndex = 200;
    // The limits are covered from both sides: 65 is one too many, 0 and -2 are too small, and the
    // largest int appears in decimal and in hex because both forms are parsed.
    for (const char* line : {"W 65", "W 2147483647", "W 0x7FFFFFFF", "W 0", "W -2", "W 1000000"}) {
        SCOPED_TRACE(line);
        f.hid->ClearLog();
        int progCount = 0, dataCount = 0;
        try {
            f.comms->InterpretScript({line}, 0, &image, &dataCount, &progCount, 0);
            // ADD_FAILURE lets the loop go on to the remaining lines, where FAIL would leave the
            // test.
            ADD_FAILURE() << "accepted";
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(), std::string("Bad block length in chip script: ") + line);
        }
        EXPECT_TRUE(f.hid->Sent().empty());
        // A refused line must not move the program position either.
        EXPECT_EQ(progCount, 0);
    }
    // The lengths the chip files use still write.
    for (const char* line : {"W 8", "W 32", "W 64", "W 1"}) {
        SCOPED_TRACE(line);
        int progCount = 0, dataCount = 0;
        EXPECT_NO_THROW(f.comms->InterpretScript({line}, 0, &image, &dataCount, &progCount, 0));
    }
}

// --- Erase ---------------------------------------------------------------------------------

TEST(EngineEraseTest, CalibrationWordsSurviveAnErase) {
    EngineFixture f("PIC16F676");
    SimPic14& pic = f.Mount14("PIC16F676", 1);
    // An erase clears the OSCCAL word and the band gap bits along with the program, so the engine
    // has to read them first and write them back afterwards.
    pic.SetOscCal(0x3480);
    pic.SetBandGap(0x2000);
    pic.program[5] = 0x0123;
    EXPECT_TRUE(f.comms->ErasePIC());
    EXPECT_EQ(pic.program.back(), 0x3480);
    // The band gap sits in the two bits of mask 0x3000. Erased bits read 1, so 0x2000 instead of
    // 0x3000 proves that they were restored.
    EXPECT_EQ(pic.ConfigWord() & 0x3000, 0x2000);
    EXPECT_EQ(pic.program[5], 0x3FFF);
    // The last word is left out because it holds the restored OSCCAL value.
    EXPECT_TRUE(std::all_of(pic.program.begin(), pic.program.end() - 1, [](int w) { return w == 0x3FFF; }));
    // The OSCCAL address is reached with the board's multi-step command: 1023 = 4 x 255 + 3.
    Sent steps;
    for (auto& c : f.hid->Sent())
        if (c.first == 0x018) steps.push_back(c);
    Sent once = {{0x018, 255}, {0x018, 255}, {0x018, 255}, {0x018, 255}, {0x018, 3}};
    Sent twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(steps, twice);  // save, then restore
    EXPECT_TRUE(pic.faults.empty());
    EXPECT_TRUE(f.PriorityNormal());

    // Without keeping them, the erase takes them too.
    EngineFixture g("PIC16F676");
    SimPic14& other = g.Mount14("PIC16F676");
    other.SetOscCal(0x3480);
    other.SetBandGap(0x2000);
    g.comms->RetainOscCal = false;
    g.comms->RetainBandGap = false;
    EXPECT_TRUE(g.comms->ErasePIC());
    EXPECT_EQ(other.program.back(), 0x3FFF);
    // Both bits are back to 1, the erased state, because nothing was saved for them.
    EXPECT_EQ(other.ConfigWord() & 0x3000, 0x3000);
}

// With UseIncXCmd off, reaching the last word at 0x3FF takes 1023 single 0x046 commands. The saved
// value must be the same as with the faster command.
TEST(EngineEraseTest, StepsOneByOneWithoutTheMultiStepCommand) {
    EngineFixture f("PIC16F676");
    SimPic14& pic = f.Mount14("PIC16F676");
    pic.SetOscCal(0x3455);
    f.comms->UseIncXCmd = false;
    // SaveOscCal is called without ErasePIC around it, so Chip and the transport have to be set
    // first.
    f.comms->Chip = &f.Configured();
    f.comms->SelectTransport(true);
    EXPECT_EQ(f.comms->SaveOscCal(), 0x3455);
    EXPECT_EQ(Count(f.hid->Sent(), 0x046), 0x3FF);
    EXPECT_EQ(Count(f.hid->Sent(), 0x018), 0);
}

// One question covers the whole series of ten retries. The erase counts include the first attempt:
// a chip that fails 3 times needs 1 + 3 = 4 erases, a No stops at 1, and a chip that never comes
// clean gets 1 + 10 = 11.
TEST(EngineEraseTest, RetriesAfterAFailedBlankCheck) {
    struct Case {
        int failures;
        bool answer;
        bool result;
        // The message appears only after the retries are used up. A No also returns false, but
        // shows nothing more.
        bool eraseFailedShown;
        int erases;
    };
    // The first erase fails and the third retry is blank; No; all ten retries fail.
    const Case cases[] = {{3, true, true, false, 4}, {1, false, false, false, 1}, {100, true, false, true, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        EngineFixture f("PIC16F84A");
        SimPic14& pic = f.Mount14("PIC16F84A");
        // Something has to be left behind by a failed erase, and it must lie in the part the blank
        // check reads; word 1 does.
        pic.program[1] = 0;
        pic.eraseFailures = c.failures;
        f.host.yesNoAnswers = {c.answer};
        EXPECT_EQ(f.comms->ErasePIC(), c.result);
        EXPECT_EQ(f.host.questions,
                  (std::vector<std::string>{"PICmicro has not been erased.\n\nRetry another 10 times?"}));
        bool shown = std::find(f.host.messages.begin(), f.host.messages.end(), "Erase failed") != f.host.messages.end();
        EXPECT_EQ(shown, c.eraseFailedShown);
        EXPECT_EQ(pic.bulkErases, c.erases);
        EXPECT_TRUE(f.PriorityNormal());
    }
}

TEST(EngineEraseTest, BlankCheckUsesBlockReads) {
    EngineFixture f("PIC16F84A");
    f.Mount14("PIC16F84A");
    f.comms->SelectTransport(true);
    EXPECT_TRUE(f.comms->IsPicErased());
    int blocks = 0;
    for (const SimEvent& e : f.hid->log) blocks += e.kind == SimEvent::Read4;
    // Each block read returns 4 words, so the four of them cover words 0 to 15. The check is a
    // sample of the start and not a pass over all 1024 words.
    EXPECT_EQ(blocks, 4);
    EXPECT_EQ(Count(f.hid->Sent(), 0x084), 0);
}

// --- Send, verify, read back ----------------------------------------------------------------

namespace {

// Fills all regions of the chip with values that are never blank: % 0x3FFF gives at most 0x3FFE
// and % 0xFF at most 0xFE. That is why a send counts all 1024 words and 64 data bytes as used. The
// generator is fixed by the standard, so a seed gives the same image everywhere.
std::vector<std::string> FullImage16F84A(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> lines;
    for (int w = 0; w < 1024; w += 8) {
        std::vector<int> bytes;
        for (int i = 0; i < 8; ++i) {
            int word = static_cast<int>(random() % 0x3FFF);
            bytes.push_back(word & 0xFF);
            bytes.push_back(word >> 8);
        }
        lines.push_back(Data(static_cast<unsigned>(2 * w), bytes));
    }
    // HEX addresses count bytes, so 0x4000 is word 0x2000, where the four ID words start, and
    // 0x400E is the configuration word at 0x2007.
    lines.push_back(Data(0x4000, {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00}));
    lines.push_back(Data(0x400E, {0xF1, 0x3F}));
    for (int e = 0; e < 64; e += 8) {
        std::vector<int> bytes;
        for (int i = 0; i < 8; ++i) {
            bytes.push_back(static_cast<int>(random() % 0xFF));
            // Each data byte takes a whole word in the HEX file, with a zero upper half.
            bytes.push_back(0);
        }
        lines.push_back(Data(static_cast<unsigned>(0x4200 + 2 * e), bytes));
    }
    lines.push_back(kEof);
    return lines;
}

}  // namespace

// Sends a full image, reads the chip into a second image and compares the two as exported HEX
// lines, so every region has to survive both directions.
TEST(EngineSendTest, HexImageProgrammedVerifiedAndReadBackIdentical) {
    EngineFixture f("PIC16F84A");
    SimPic14& pic = f.Mount14("PIC16F84A", 1);
    auto image = LoadImage(f, FullImage16F84A(7));
    f.comms->HexImage = image.get();
    f.comms->SendToPIC();
    ASSERT_FALSE(f.host.messages.empty());
    EXPECT_EQ(f.host.messages.back(),
              "Program sent and verified OK\n\n1024 out of 1024 program words used\n64 out of 64 data bytes used");
    EXPECT_FALSE(f.comms->Failed);
    // The image keeps bytes, low half first, while the chip model keeps whole words.
    EXPECT_EQ(pic.program[0], image->Program[0] + 256 * image->Program[1]);
    EXPECT_EQ(pic.ConfigWord(), 0x3FF1);
    EXPECT_TRUE(pic.faults.empty()) << pic.faults.front();
    EXPECT_TRUE(f.PriorityNormal());
    // The virtual clock moves only with the recorded delays, so the expected time can be built
    // exactly.
    EXPECT_EQ(f.state.StatusText(), "That took " + vcl::FormatFloat("0.0##", f.runtime.now / 1000.0) + " seconds");

    KtHexFile readBack(f.state);
    EXPECT_TRUE(f.comms->ReadHexFileFromPic(readBack, f.Configured(), -99, -99));
    // The chip has one configuration word; the read also takes 0x2008, which answers blank.
    EXPECT_EQ(readBack.Config[1], 0x3FFF);
    // -1 marks the word as absent. Left at 0x3FFF it would be exported as well, and the lines
    // would no longer match those of the sent image.
    readBack.Config[1] = -1;
    std::vector<std::string> sentLines, readLines;
    image->ExportHEXFile(sentLines);
    readBack.ExportHEXFile(readLines);
    // The loop below indexes both lists with one counter, so it may run only when they are equally
    // long.
    ASSERT_EQ(readLines.size(), sentLines.size());
    for (size_t i = 0; i < readLines.size(); ++i) EXPECT_EQ(readLines[i], sentLines[i]) << i;
    EXPECT_EQ(f.state.StatusText(), "Finished reading PICmicro contents");
}

// A word with only one of its bytes in the file is not written, yet the address must still step
// past it, or the words behind it would land one place too low.
TEST(EngineSendTest, WordsAreWrittenOneByOneWithAddressStepping) {
    EngineFixture f("PIC16F84A");
    SimPic14& pic = f.Mount14("PIC16F84A");
    // Word 0, then only the low byte of word 1 (skipped), then word 2.
    auto image = LoadImage(f, {Data(0, {0x34, 0x12, 0x99}), Data(4, {0x78, 0x06}), kEof});
    f.comms->HexImage = image.get();
    // With the full verify off, the final text says only that the program was sent, although each
    // word is still read back as it is written.
    f.comms->FullVerify = false;
    f.comms->UseRead48Cmds = false;
    f.comms->ErasePicFirst = false;
    f.hid->ClearLog();
    f.comms->SendToPIC();
    EXPECT_EQ(f.host.messages.back(),
              "Program sent OK\n\n2 out of 1024 program words used\n0 out of 64 data bytes used");
    EXPECT_EQ(pic.program[0], 0x1234);
    EXPECT_EQ(pic.program[1], 0x3FFF);
    EXPECT_EQ(pic.program[2], 0x0678);
    // The program phase: word, verify, step; the skipped word only steps.
    Sent sent = f.hid->Sent();
    Sent phase = {{0x0C2, 0x1234}, {0x048, 0}, {0x084, 0}, {0x046, 0}, {0x046, 0},
                  {0x0C2, 0x0678}, {0x048, 0}, {0x084, 0}, {0x046, 0}};
    // Detection and the other regions add commands before and after, so the phase is searched for
    // as one unbroken run.
    auto at = std::search(sent.begin(), sent.end(), phase.begin(), phase.end());
    EXPECT_NE(at, sent.end());
}

// Covers failures at different stages of a send: a word that does not verify, a difference found
// only by the final pass, a board that disappears, and a missing image. The first two are reported
// through the host, the last two by exceptions.
TEST(EngineSendTest, VerifyMismatchAndVanishingBoard) {
    {
        EngineFixture f("PIC16F84A");
        SimPic14& pic = f.Mount14("PIC16F84A");
        pic.stuckAddress = 3;
        pic.program[3] = 0;
        auto image = LoadImage(f, FullImage16F84A(3));
        f.comms->HexImage = image.get();
        f.comms->SendToPIC();
        EXPECT_TRUE(f.comms->Failed);
        EXPECT_EQ(f.host.messages.back(), "Programming failed: Program (3)");
        EXPECT_TRUE(f.PriorityNormal());
    }
    {
        // A full verify that finds a changed word names the region.
        EngineFixture f("PIC16F84A");
        SimPic14& pic = f.Mount14("PIC16F84A");
        auto image = LoadImage(f, {Data(0, {0x34, 0x12}), kEof});
        f.comms->HexImage = image.get();
        // This turns off the check after each word, so the stuck cell goes unnoticed until the
        // full verify reads memory again. There it still differs from 0x1234.
        f.comms->Verify = false;
        pic.stuckAddress = 0;
        f.comms->SendToPIC();
        EXPECT_EQ(
            f.host.messages.back(),
            "Programming failed:\n\nProgram memory check failed\n\n(NOTE: if the PIC is code-protected, this message "
            "will be\ndisplayed even if the program has been sent correctly)");
    }
    {
        EngineFixture f("PIC16F84A");
        f.Mount14("PIC16F84A");
        auto image = LoadImage(f, FullImage16F84A(5));
        f.comms->HexImage = image.get();
        // The 1024 words need more than 700 commands, so the board is lost in the middle of the
        // run. The exception must still drop the raised priority on its way out.
        f.hid->commandsUntilVanish = 700;
        try {
            f.comms->SendToPIC();
            FAIL();
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(), "USB device is not detected");
        }
        EXPECT_TRUE(f.PriorityNormal());
        // Cleaning up after a lost board must not raise a second error.
        EXPECT_NO_THROW(f.comms->LeaveProgramMode());
    }
    {
        EngineFixture f("PIC16F84A");
        try {
            f.comms->SendToPIC();
            FAIL();
        } catch (const EVantrel& e) {
            EXPECT_EQ(e.BareMessage(), "No valid HEX file is loaded");
            // Source names the method that raised, separately from the text shown to the user.
            EXPECT_EQ(e.Source(), "KtQLPComms::SendToPIC");
        }
    }
}

// The socket holds another chip than the one configured. Cancelling the dialog must leave the chip
// untouched, and accepting the onboard chip must make the rest of the send use that chip's sizes.
TEST(EngineSendTest, DifferentChipOnTheBoardIsOfferedInTheDialog) {
    EngineFixture f("PIC16F84A");
    SimPic14& pic = f.Mount14("PIC16F628A");
    auto image = LoadImage(f, {Data(0, {0x34, 0x12}), kEof});
    f.comms->HexImage = image.get();
    f.selectPic.ok = false;
    f.comms->SendToPIC();
    ASSERT_EQ(f.selectPic.shown.size(), 1u);
    EXPECT_EQ(f.selectPic.shown[0].OnboardChipName, "PIC16F628A");
    EXPECT_EQ(f.selectPic.shown[0].SelectedChipName, "PIC16F84A");
    EXPECT_EQ(pic.program[0], 0x3FFF);  // cancelled: nothing written
    f.selectPic.ok = true;
    f.comms->SendToPIC();
    EXPECT_EQ(pic.program[0], 0x1234);
    // 2048 words and 128 data bytes are the sizes of the PIC16F628A, which shows that the dialog's
    // choice replaced the configured chip.
    EXPECT_EQ(f.host.messages.back(),
              "Program sent and verified OK\n\n1 out of 2048 program words used\n0 out of 128 data bytes used");
}

// Sends all four regions of an 18F and reads them back. Program memory is written in 8-byte
// blocks, and each block loads the table pointer again.
TEST(EngineSendTest, ProgramsAndReadsBackAn18F) {
    EngineFixture f("PIC18F452");
    SimPic18& pic = f.Mount18("PIC18F452", 2);
    std::vector<std::string> lines;
    std::vector<int> program;
    for (int i = 0; i < 0x100; ++i) program.push_back((i * 37 + 11) & 0xFF);
    for (int i = 0; i < 0x100; i += 16)
        lines.push_back(
            Data(static_cast<unsigned>(i), std::vector<int>(program.begin() + i, program.begin() + i + 16)));
    // An upper-address record supplies the high 16 bits for the records after it, so Data(0) now
    // means 0x200000 for the ID bytes. Below, 0x300001 is a configuration byte and 0xF00000 the
    // first data byte.
    lines.push_back(Upper(0x20));
    lines.push_back(Data(0, {1, 2, 3, 4, 5, 6, 7, 8}));
    lines.push_back(Upper(0x30));
    lines.push_back(Data(1, {0x22}));
    lines.push_back(Data(2, {0x0E}));
    lines.push_back(Upper(0xF0));
    lines.push_back(Data(0, {0x11, 0x22, 0x33}));
    lines.push_back(kEof);
    auto image = LoadImage(f, lines);
    ASSERT_TRUE(image->Is18F());
    f.comms->HexImage = image.get();
    f.comms->SendToPIC();
    EXPECT_EQ(f.host.messages.back(),
              "Program sent and verified OK\n\n128 out of 16384 program bytes used\n3 out of 256 data bytes used");
    EXPECT_TRUE(pic.faults.empty()) << pic.faults.front();
    EXPECT_EQ(std::vector<int>(pic.code.begin(), pic.code.begin() + 0x100), program);
    // The byte after the image stays blank, so no block runs past the end.
    EXPECT_EQ(pic.code[0x100], 0xFF);
    EXPECT_EQ(pic.id, (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(pic.config[1], 0x22);
    EXPECT_EQ(pic.eeprom[2], 0x33);
    EXPECT_EQ(pic.chipErases, 1);
    // Each 8-byte block: table pointer, three post-increment writes, the programming write.
    Sent sent = f.hid->Sent();
    // This is the block at address 8. Its words are low byte first: program[8] is 0x33 and
    // program[9] is 0x58, so the first word is 0x5833.
    Sent block = {{0x1C0, 0x0E00},
                  {0x1C0, 0x6EF8},
                  {0x1C0, 0x0E00},
                  {0x1C0, 0x6EF7},
                  {0x1C0, 0x0E08},
                  {0x1C0, 0x6EF6},
                  {0x1CD, program[8] + 256 * program[9]},
                  {0x1CD, program[10] + 256 * program[11]},
                  {0x1CD, program[12] + 256 * program[13]},
                  {0x1CF, program[14] + 256 * program[15]},
                  {0x100, 0}};
    EXPECT_NE(std::search(sent.begin(), sent.end(), block.begin(), block.end()), sent.end());

    KtHexFile readBack(f.state);
    f.comms->ReadHexFileFromPic(readBack, f.Configured(), -99, -99);
    for (int i = 0; i < 0x100; ++i)
        ASSERT_EQ(readBack.Program[static_cast<size_t>(i)], program[static_cast<size_t>(i)]) << i;
    // Only the last byte that is not blank counts, so the erased memory behind the program does
    // not raise the index.
    EXPECT_EQ(readBack.HighestProgramIndex, 0xFF);
    EXPECT_EQ(readBack.Id[7], 8);
    EXPECT_EQ(readBack.Config[2], 0x0E);
    EXPECT_EQ(readBack.EEPROM[1], 0x22);
    EXPECT_EQ(readBack.HighestEEPROMIndex, 2);
    EXPECT_TRUE(f.PriorityNormal());
}

// The last two arguments limit the data bytes and the program words, in that order; -99 reads a
// region to its end. Word 5 holds the only program content, so its bytes 10 and 11 set the highest
// index to 11.
TEST(EngineReadTest, ReadBackPathsAndFailures) {
    EngineFixture f("PIC16F84A");
    SimPic14& pic = f.Mount14("PIC16F84A");
    pic.program[5] = 0x0123;
    KtHexFile image(f.state);
    f.comms->UseRead48Cmds = false;
    f.comms->ReadHexFileFromPic(image, f.Configured(), -1, -99);
    EXPECT_EQ(image.Program[10], 0x23);
    EXPECT_EQ(image.Program[11], 0x01);
    EXPECT_EQ(image.HighestProgramIndex, 11);
    EXPECT_EQ(image.HighestEEPROMIndex, -1);
    EXPECT_EQ(image.Config[0], 0x3FFF);

    // Block reads: a last word of 5 reads words 0 to 7.
    f.comms->UseRead48Cmds = true;
    f.hid->ClearLog();
    f.comms->ReadHexFileFromPic(image, f.Configured(), 7, 5);
    int blocks4 = 0, blocks8 = 0;
    for (const SimEvent& e : f.hid->log) {
        blocks4 += e.kind == SimEvent::Read4;
        blocks8 += e.kind == SimEvent::Read8;
    }
    // Limits are rounded up to whole blocks: words 0 to 5 need two reads of 4, and data bytes 0 to
    // 7 fit in one read of 8.
    EXPECT_EQ(blocks4, 2);
    EXPECT_EQ(blocks8, 1);

    // A board that stops answering mid-read.
    f.comms->UseRead48Cmds = false;
    // With block reads off each word takes commands of its own, so 20 commands run out long before
    // the 1024 words are read.
    f.hid->commandsUntilVanish = 20;
    try {
        f.comms->ReadHexFileFromPic(image, f.Configured(), -99, -99);
        FAIL();
    } catch (const EVantrel& e) {
        EXPECT_EQ(e.BareMessage(), "USB device is not detected");
    }
    EXPECT_TRUE(f.PriorityNormal());
}

// --- Configuration and ID words alone -------------------------------------------------------

TEST(EngineConfigTest, ConfigurationWordAloneKeepsTheBandGap) {
    EngineFixture f("PIC16F676");
    SimPic14& pic = f.Mount14("PIC16F676");
    pic.SetBandGap(0x2000);
    f.state.ConfigWords[0] = 0x3FD4;
    f.comms->ConfigurePIC();
    // The two band gap bits come from the chip and the rest from the screen: 0x3FD4 without 0x3000
    // is 0x0FD4, and adding 0x2000 gives 0x2FD4.
    EXPECT_EQ(pic.ConfigWord(), 0x2FD4);
    EXPECT_FALSE(f.comms->Failed);
    EXPECT_TRUE(f.host.questions.empty());  // firmware 4: no MCLR warning

    // Old firmware, a listed chip with MCLR off: Yes sets the bit.
    EngineFixture g("PIC16F628A");
    SimPic14& other = g.Mount14("PIC16F628A");
    // The warning depends on the board's firmware, so the simulated board reports an older one
    // here.
    g.hid->firmware = 3;
    g.state.ConfigWords[0] = 0x3F10;
    g.host.yesNoAnswers = {true};
    g.comms->ConfigurePIC();
    // Yes adds the bit 0x20 to the requested word, turning 0x3F10 into 0x3F30.
    EXPECT_EQ(other.ConfigWord(), 0x3F30);
    ASSERT_EQ(g.host.questions.size(), 1u);
    EXPECT_EQ(g.host.questions[0].rfind("Warning: The config word for this device ties the MCLR reset function \n", 0),
              0u);
}

TEST(EngineConfigTest, ConfigurationBytesOfAn18F) {
    EngineFixture f("PIC18F452");
    SimPic18& pic = f.Mount18("PIC18F452");
    // Everything starts as -1, meaning no value, so only the three bytes set below carry a choice.
    for (int i = 0; i < 18; ++i) f.state.ConfigWords[static_cast<size_t>(i)] = -1;
    f.state.ConfigWords[1] = 0x22;
    f.state.ConfigWords[3] = 0x0E;
    f.state.ConfigWords[13] = 0x40;
    f.comms->ConfigurePIC();
    EXPECT_FALSE(f.comms->Failed);
    EXPECT_EQ(pic.config[1], 0x22);
    EXPECT_EQ(pic.config[3], 0x0E);
    EXPECT_EQ(pic.config[13], 0x40);
    EXPECT_EQ(pic.config[0], 0x00);  // -1 is written as 0x00
    EXPECT_TRUE(pic.faults.empty()) << pic.faults.front();
    // Each byte: the programming write with the byte in both halves, the pause, the next address.
    Sent sent = f.hid->Sent();
    // The configuration bytes are written one at a time, so 0x22 goes out as 0x2222 and the
    // pointer is then moved by a single step instead of being loaded again.
    Sent byte1 = {{0x1CF, 0x2222}, {0x100, 100}, {0x1C0, 0x2AF6}};
    EXPECT_NE(std::search(sent.begin(), sent.end(), byte1.begin(), byte1.end()), sent.end());
}
