// Programmer boards, the command word and the transport choice.
#include <gtest/gtest.h>

#include "programmer/transports/ProgrammerBoard.h"
#include "programmer/transports/TKtQLPCommsBase.h"

namespace {

// Each row splits a 9-bit word: the type sits in bits 6 to 8, the code below it. 0x046 gives 0x046
// & 0x1C0 = 0x040 and 0x046 & 0x3F = 0x06. For the two 18F types the code is cut to four bits, so
// 0x1B9, whose low six bits are 0x39, answers 0x09.
TEST(CommandWordTest, TypesAndCodes) {
    struct Case {
        int word;
        int type;
        int code;
        bool valid;
    } cases[] = {
        {0x018, KtCmdType::Board, 0x18, true},    // step the address n times
        {0x046, KtCmdType::Cmd16F, 0x06, true},   // increment address
        {0x084, KtCmdType::Read16F, 0x04, true},  // read program memory
        {0x085, KtCmdType::Read16F, 0x05, true},  // read data memory
        {0x0C0, KtCmdType::Load16F, 0x00, true},  // load configuration
        {0x0C2, KtCmdType::Load16F, 0x02, true},
        {0x100, KtCmdType::Pause, 0x00, true},
        {0x140, KtCmdType::Illegal, 0x00, false},
        {0x17F, KtCmdType::Illegal, 0x3F, false},
        {0x189, KtCmdType::Read18F, 0x09, true},  // table read, post-increment
        {0x1B9, KtCmdType::Read18F, 0x09, true},  // 18F codes keep only 4 bits
        {0x1C0, KtCmdType::Load18F, 0x00, true},  // core instruction
        {0x1CC, KtCmdType::Load18F, 0x0C, true},
        {0x1CD, KtCmdType::Load18F, 0x0D, true},
        {0x1CF, KtCmdType::Load18F, 0x0F, true},
        {0x1FF, KtCmdType::Load18F, 0x0F, true},  // the last 9-bit word
        {0x200, 0x000, 0x00, false},              // beyond 9 bits
        {-1, 0x1C0, 0x0F, false},
    };
    for (const Case& c : cases) {
        // A negative word is checked for validity alone. The type and code in the -1 row are what
        // its low nine bits would give, and they are not compared.
        if (c.word >= 0) {
            EXPECT_EQ(CommandType(c.word), c.type) << std::hex << c.word;
            EXPECT_EQ(CommandCode(c.word), c.code) << std::hex << c.word;
        }
        EXPECT_EQ(IsValidCommand(c.word), c.valid) << std::hex << c.word;
    }
    // The way back from type and code to the word: 0x0C0 with 0x02 gives 0x0C2, the same word the
    // table above takes apart.
    EXPECT_EQ(MakeCommand(KtCmdType::Load16F, 0x02), 0x0C2);
    EXPECT_EQ(MakeCommand(KtCmdType::Load18F, 0x0F), 0x1CF);
    // A pause argument of 0 still means 10 microseconds, while 100 is taken as it stands.
    EXPECT_EQ(PauseMicroseconds(0), 10);
    EXPECT_EQ(PauseMicroseconds(100), 100);
}

// The scheme numbers do not follow the order of the type bits: 1 is the load type 0x0C0 and 2 the
// read type 0x080. Number 9 yields 0x000, a real type, so an unknown number has to answer -1
// rather than 0.
TEST(CommandWordTest, SchemeKeywordNumbersNameTheTypes) {
    EXPECT_EQ(CommandTypeFromSchemeCode(0), 0x040);
    EXPECT_EQ(CommandTypeFromSchemeCode(1), 0x0C0);
    EXPECT_EQ(CommandTypeFromSchemeCode(2), 0x080);
    EXPECT_EQ(CommandTypeFromSchemeCode(3), 0x1C0);
    EXPECT_EQ(CommandTypeFromSchemeCode(4), 0x180);
    EXPECT_EQ(CommandTypeFromSchemeCode(9), 0x000);
    EXPECT_EQ(CommandTypeFromSchemeCode(5), -1);
    EXPECT_EQ(CommandTypeFromSchemeCode(10), -1);
}

TEST(ProgrammerBoardTest, ModelsAndFamilies) {
    EXPECT_EQ(BoardNameFromType(1), "Compact programmer v1");
    EXPECT_EQ(BoardNameFromType(2), "Compact programmer v2");
    EXPECT_EQ(BoardNameFromType(4), "Versa programmer v2");
    EXPECT_EQ(BoardNameFromType(5), "Versa programmer v3");
    EXPECT_EQ(BoardNameFromType(6), "Bench board v3");
    EXPECT_EQ(BoardNameFromType(3), "");
    EXPECT_EQ(BoardNameFromType(0), "");
    // The range runs one past the known models at both ends. Type 3 lies between the two families
    // and must belong to neither.
    for (int t = 0; t <= 7; ++t) {
        EXPECT_EQ(IsCompactBoard(t), t == 1 || t == 2) << t;
        EXPECT_EQ(IsVersaBoard(t), t >= 4 && t <= 6) << t;
    }
    // The flag alone is not enough: the compact board answers false even with it set, and the
    // Versa board follows it.
    EXPECT_FALSE(BoardUses13V(KtBoardCompact2, true));
    EXPECT_TRUE(BoardUses13V(KtBoardVersa3, true));
    EXPECT_FALSE(BoardUses13V(KtBoardVersa3, false));
}

// A transport that answers CheckCable as told and counts the probes.
class ProbeTransport : public TKtQLPCommsBase {
public:
    explicit ProbeTransport(bool answers) : m_answers(answers) {}
    int probes = 0;
    bool CheckCable(std::string&, bool strict) override {
        ++probes;
        // Checked inside the call, so a strict probe fails the test whichever transport receives
        // it.
        EXPECT_FALSE(strict);
        return m_answers;
    }
    bool CheckBoard(std::string&) override { return true; }
    void ClearProgramMode() override {}
    void SetProgramMode() override {}
    void SendCommand(int, std::int16_t) override {}
    int ReadCommand() override { return 0; }
    int MultiReadCommand(int[8]) override { return 0; }
    bool ReadProgMem4(int[4]) override { return true; }
    bool ReadDataMem8(int[8]) override { return true; }
    int GetFirmwareVersion() override { return 0; }
    bool USBCommsOK() override { return true; }

private:
    bool m_answers;
};

// With USB wanted, an answer from the new transport wins even if the old one answers too. If
// neither answers, the old one is still chosen, with version 3. Without USB the parallel port is
// taken and the version is the 7 passed in as the last argument.
TEST(TransportChoiceTest, BoardVersionPicksTheTransport) {
    struct Case {
        bool useUSB, oldAnswers, newAnswers;
        int version;
        int chosen;  // 0 new USB, 1 old USB, 2 parallel port
    } cases[] = {
        {true, false, false, 3, 1}, {true, true, false, 4, 1}, {true, false, true, 5, 0},
        {true, true, true, 5, 0},   {false, true, true, 7, 2},
    };
    for (const Case& c : cases) {
        ProbeTransport usbNew(c.newAnswers), usbOld(c.oldAnswers), lpt(true);
        KtTransportChoice choice = SelectTransport(c.useUSB, usbNew, usbOld, lpt, 7);
        // The order here must match the numbers in the field chosen: 0, 1 and 2 index this array.
        TKtQLPCommsBase* expected[] = {&usbNew, &usbOld, &lpt};
        EXPECT_EQ(choice.transport, expected[c.chosen]);
        EXPECT_EQ(choice.boardVersion, c.version);
        // The parallel port is chosen without being probed. The old USB transport is asked exactly
        // once when USB is wanted, even where the new one answers, and not at all otherwise.
        EXPECT_EQ(lpt.probes, 0);
        EXPECT_EQ(usbOld.probes, c.useUSB ? 1 : 0);
    }
}

}  // namespace
