// Network messages of the serial and CAN controls, and the host's fetch framing.
#include <gtest/gtest.h>

#include "controls/framework/VNodeMessage.h"

namespace {

TEST(VNodeMessageTest, SerialAndCanLayouts) {
    const VNodeMessage serial = VNodeMessage::MakeSerial({'H', 'i', '!'}, 115200, 8);
    // L = n + 14, p = n + 4; the rate 115200 = 0x01C200 in three bytes.
    EXPECT_EQ(serial.Bytes(), (std::vector<BYTE>{17, 0, 7, 0, 'H', 'i', '!', 6, 1, 0, 0x00, 0xC2, 0x01, 8, 0, 0, 0}));
    EXPECT_EQ(serial.GetProtocol(), kVNodeProtocolSerial);
    EXPECT_EQ(serial.GetBusRate(), 115200u);
    EXPECT_EQ(serial.Payload(), (std::vector<BYTE>{'H', 'i', '!'}));

    const VNodeMessage can = VNodeMessage::MakeCan(0x1A5, {0xDE, 0xAD}, 3);
    // L = DLC + 14, p = DLC + 7.
    EXPECT_EQ(can.Bytes(), (std::vector<BYTE>{16, 0, 9, 0, 0x01, 0xA5, 2, 0xDE, 0xAD, 2, 1, 0, 3, 0, 0, 0}));
    EXPECT_EQ(can.GetBusRate(), 3u);
    EXPECT_TRUE(can.AcceptsCan(3));
    EXPECT_FALSE(can.AcceptsCan(4));
    EXPECT_FALSE(can.AcceptsSerial(3));
}

TEST(VNodeMessageTest, AReceivingSerialControlChecksLengthTrailerProtocolAndRate) {
    const std::vector<BYTE> good = VNodeMessage::MakeSerial({'x'}, 9600, 8).Bytes();
    struct Row {
        const char* what;
        std::vector<BYTE> bytes;
        bool accepted;
    };
    std::vector<BYTE> wrongLength = good, wrongTrailer = good, wrongProtocol = good, tooShort = good;
    wrongLength[0] = 14;
    wrongTrailer[2] = 6;
    wrongProtocol[5] = 2;
    tooShort.pop_back();
    tooShort[0] = static_cast<BYTE>(tooShort.size());
    const Row rows[] = {
        {"good", good, true},
        {"length disagrees with the bytes", wrongLength, false},
        {"trailer offset disagrees with the length", wrongTrailer, false},
        {"another protocol", wrongProtocol, false},
        {"fewer than 15 bytes", tooShort, false},
        {"empty", {}, false},
        {"header only", {4, 0, 4, 0}, false},
    };
    for (const Row& r : rows) EXPECT_EQ(VNodeMessage(r.bytes).AcceptsSerial(9600), r.accepted) << r.what;
    EXPECT_FALSE(VNodeMessage(good).AcceptsSerial(19200));
}

TEST(VNodeMessageTest, FetchFraming) {
    const VNodeMessage message = VNodeMessage::MakeSerial({'a'}, 9600, 7);
    const std::vector<BYTE> wrapped = WrapFetchedMessage(message);
    EXPECT_EQ(wrapped[0], 15);
    EXPECT_EQ(wrapped[1], 0);
    ASSERT_TRUE(UnwrapFetchedMessage(wrapped));
    EXPECT_EQ(UnwrapFetchedMessage(wrapped)->Bytes(), message.Bytes());
    // No message: a length of 0 or less, or more than follows.
    for (const std::vector<BYTE>& none :
         {std::vector<BYTE>{0, 0}, std::vector<BYTE>{0xFF, 0xFF, 1}, std::vector<BYTE>{5, 0, 1}, std::vector<BYTE>{}})
        EXPECT_FALSE(UnwrapFetchedMessage(none));
}

}  // namespace
