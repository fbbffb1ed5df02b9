// The serial console's texts: the conversions between lists and text, the queue's escapes in
// character mode, the user's answers in both modes and the hexadecimal helpers.
#include <gtest/gtest.h>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/console/ConsoleTexts.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/CaughtBoxes.h"

namespace {

const wchar_t* const kInvalidItem =
    L"Invalid input. One or more numbers are invalid. Please input single byte values 0 to 255 only.";
const wchar_t* const kOutOfRange = L"Invalid input. Please input single byte values 0 to 255 only.";

TEST(SerialConsoleTest, ListsShowAsCharactersOrAsTheyStand) {
    controltest::CaughtBoxes boxes;
    console::ConsoleTexts t;
    t.queue = L"65,66";
    EXPECT_EQ(t.ShownQueue(), L"AB");
    EXPECT_EQ(t.QueueCaption(), L"Characters in queue");
    t.charMode = false;
    EXPECT_EQ(t.ShownQueue(), L"65,66");
    EXPECT_EQ(t.QueueCaption(), L"Bytes in queue");
    EXPECT_EQ(t.SentCaption(), L"Bytes sent");
    // Control codes and 127 as "*", 255 the code page's character, 255.4 rounded.
    EXPECT_EQ(console::CodesToText(L"0,31,127,32,255,255.4"), L"*** \u00ff\u00ff");
    // A text that is no number is skipped; one out of range tells and is left out.
    EXPECT_EQ(console::CodesToText(L"abc,65,,300,-1,66"), L"AB");
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], L"Error occurred in Ascii to Char conversion. Please check text boxes for error");
    EXPECT_EQ(console::TextToCodes(L"Hi\u20ac"), L"72,105,128");
    EXPECT_EQ(console::TextToCodes(L""), L"");
}

TEST(SerialConsoleTest, PopTakesTheFirstElement) {
    std::wstring q = L"1,2,3";
    EXPECT_EQ(console::PopQueueElement(q), L"1");
    EXPECT_EQ(q, L"2,3");
    q = L"7";
    EXPECT_EQ(console::PopQueueElement(q), L"7");
    EXPECT_EQ(q, L"");
    EXPECT_EQ(console::PopQueueElement(q), L"");
    std::wstring list;
    console::AppendElement(list, L"5");
    console::AppendElement(list, L"6");
    EXPECT_EQ(list, L"5,6");
}

// Character-mode answers and the escapes they make when the program receives: \n as a line
// feed and \r as a carriage return, as the user means them in C.
TEST(SerialConsoleTest, EscapesDecodeOnlyInCharacterMode) {
    controltest::CaughtBoxes boxes;
    struct Case {
        std::wstring typed;
        std::vector<std::wstring> received;
    };
    const Case cases[] = {
        {L"\\n", {L"10"}},
        {L"\\r", {L"13"}},
        {L"\\t", {L"9"}},
        {L"\\\\", {L"92"}},
        {L"\\x41", {L"65"}},
        {L"\\x4", {L"4"}},
        {L"\\xG1", {L"0"}},
        {L"\\x", {L"0"}},
        {L"\\q", {L"92"}},
        {L"\\", {L"92"}},
        {L"a\\x41b", {L"97", L"65", L"98"}},
    };
    for (const Case& k : cases) {
        console::ConsoleTexts t;
        EXPECT_TRUE(t.AddAnswer(k.typed));
        std::vector<std::wstring> got;
        while (!t.queue.empty()) got.push_back(t.TakeQueueValue());
        EXPECT_EQ(got, k.received) << plat::ToUtf8(k.typed);
    }
    // Byte mode delivers the same queue code by code.
    console::ConsoleTexts t;
    t.AddAnswer(L"\\x41");
    t.charMode = false;
    std::vector<std::wstring> got;
    while (!t.queue.empty()) got.push_back(t.TakeQueueValue());
    EXPECT_EQ(got, (std::vector<std::wstring>{L"92", L"120", L"52", L"49"}));
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(SerialConsoleTest, AnswersAddToTheQueue) {
    controltest::CaughtBoxes boxes;
    console::ConsoleTexts t;
    t.queue = L"65";
    EXPECT_TRUE(t.AddAnswer(L"BC"));
    EXPECT_EQ(t.queue, L"65,66,67");
    EXPECT_FALSE(t.AddAnswer(L""));
    EXPECT_EQ(t.queue, L"65,66,67");
    // Byte mode: item by item, the bad ones told and skipped, the good ones as typed.
    t.charMode = false;
    t.queue.clear();
    t.AddAnswer(L"10,,20");
    EXPECT_EQ(t.queue, L"10,20");
    t.AddAnswer(L"300");
    t.AddAnswer(L"255.4,1e2,255.5,x");
    EXPECT_EQ(t.queue, L"10,20,255.4,1e2");
    EXPECT_EQ(boxes.texts, (std::vector<std::wstring>{kInvalidItem, kOutOfRange, kOutOfRange, kInvalidItem}));
    t.charMode = true;
    EXPECT_EQ(t.ShownQueue(), L"**\u00ffd");
}

TEST(SerialConsoleTest, AskingGoesThroughTheInputSink) {
    std::vector<std::wstring> asked;
    std::optional<std::wstring> answer = L"Hi";
    ControlInputSink before =
        SetControlInputSink([&](const std::wstring& prompt, const std::wstring& title, const std::wstring&) {
            asked.push_back(title + L"|" + prompt);
            return answer;
        });
    console::ConsoleTexts t;
    EXPECT_TRUE(t.AskAndAdd());
    EXPECT_EQ(t.queue, L"72,105");
    t.charMode = false;
    answer.reset();
    EXPECT_FALSE(t.AskAndAdd());
    EXPECT_EQ(t.queue, L"72,105");
    SetControlInputSink(before);
    EXPECT_EQ(asked, (std::vector<std::wstring>{
                         L"Add text to queue|Enter text to be added to the queue.",
                         L"Add byte(s) to queue|Enter comma separated byte values (0-255) to be added to the queue."}));
}

TEST(SerialConsoleTest, HexHelpers) {
    EXPECT_EQ(console::MyHex(5), L"05");
    EXPECT_EQ(console::MyHex(171), L"AB");
    EXPECT_EQ(console::MyHex(0), L"00");
    int beeps = 0;
    ControlBeepSink before = SetControlBeepSink([&] { ++beeps; });
    EXPECT_EQ(console::MyHexToInt(L"1F"), 31);
    EXPECT_EQ(console::MyHexToInt(L"ff"), 255);
    EXPECT_EQ(console::MyHexToInt(L"FFFF"), -1);
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(console::MyHexToInt(L"G"), 255);
    EXPECT_EQ(console::MyHexToInt(L""), 255);
    EXPECT_EQ(console::MyHexToInt(L"10000"), 255);
    EXPECT_EQ(beeps, 3);
    SetControlBeepSink(before);
}

}  // namespace
