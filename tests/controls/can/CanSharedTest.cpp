// What the CAN controls share: entry checks, notation, the bit-timing tables, the internal
// module's figures, a frame's bits and the identifiers a filter accepts.
#include <gtest/gtest.h>

#include "controls/framework/can/CanEntry.h"
#include "controls/framework/can/CanFrame.h"
#include "controls/framework/can/CanIdentifiers.h"
#include "controls/framework/can/CanTiming.h"

namespace {

// Checks the plain functions shared by the CAN controls against worked values, with no control or
// bus involved. They cover the way from a typed entry to a number, from an identifier to its two
// registers and back, from rate and sample choices to timing bytes, from timing bytes to displayed
// figures, and from a frame to a line of bits. Most of them answer odd input with a fixed result,
// such as a refusal, zeros or a clamped value, and the tables put cases on both sides of those
// limits.
TEST(CanShared, EntriesInHexAndDecimal) {
    struct Case {
        const wchar_t* text;
        int limit;
        bool hex;
        int expected;  // -1: refused
    };
    // In hex the 0x prefix matters: 7F and FF are refused without it, 0x alone counts as 0, and
    // 127FF is read as 7FF. Decimal halves round to the even neighbour, so 12.5 gives 12 and 13.5
    // gives 14. The limit itself is accepted and the next number refused.
    const Case cases[] = {
        {L"0x", 2047, true, 0},       {L"0", 2047, true, 0},        {L"0x7ff", 2047, true, 2047},
        {L"0X7FF", 2047, true, 2047}, {L"127FF", 2047, true, 2047}, {L"7F", 2047, true, -1},
        {L"0x800", 2047, true, -1},   {L"FF", 255, true, -1},       {L"0xFF", 255, true, 255},
        {L"0x100", 255, true, -1},    {L"", 2047, true, -1},        {L"0xG1", 2047, true, -1},
        {L"2047", 2047, false, 2047}, {L"2048", 2047, false, -1},   {L"-1", 2047, false, -1},
        {L"12.5", 2047, false, 12},   {L"13.5", 2047, false, 14},   {L"", 255, false, -1},
        {L"abc", 255, false, -1},     {L"255", 255, false, 255},    {L"256", 255, false, -1},
    };
    for (const Case& k : cases) {
        const std::optional<std::int16_t> v = can::CheckValue(k.text, k.limit, k.hex);
        // Using -1 for a refusal is unambiguous here because no accepted entry is negative.
        EXPECT_EQ(v ? *v : -1, k.expected) << k.text << " hex " << k.hex;
    }
    EXPECT_EQ(can::ShowNumber(688, true), L"0x2B0");
    EXPECT_EQ(can::ShowNumber(0, true), L"0x0");
    EXPECT_EQ(can::ShowNumber(688, false), L"688");
}

TEST(CanShared, IdentifierRegistersAndAcceptedIdentifiers) {
    // The high register is 697 / 8 = 87 and the low one the remainder 1 shifted left by 5. The way
    // back joins 0x56 and 0x00 to 86 * 8 = 688.
    EXPECT_EQ(can::Sidh(697), 87);
    EXPECT_EQ(can::Sidl(697), 32);
    EXPECT_EQ(can::IdOfRegisters(0x56, 0x00), 688);
    EXPECT_EQ(can::IdOfRegisters(0xFF, 0xE0), 2047);
    // A full mask leaves one identifier, shown in hex or decimal according to the last argument.
    EXPECT_EQ(can::FilterList(0x123, 0x7FF, true, true), (std::vector<std::wstring>{L"0x123"}));
    EXPECT_EQ(can::FilterList(0x123, 0x7FF, true, false), (std::vector<std::wstring>{L"291"}));
    // The mask 0x7F0 ignores the last four bits, so the 5 in 0x125 does not count and the list
    // runs from 0x120 to 0x12F. A mask of 0 ignores all eleven bits and gives 2048 identifiers.
    const std::vector<int> sixteen = can::AcceptedIdentifiers(0x125, 0x7F0);
    ASSERT_EQ(sixteen.size(), 16u);
    EXPECT_EQ(sixteen.front(), 0x120);
    EXPECT_EQ(sixteen.back(), 0x12F);
    EXPECT_EQ(can::AcceptedIdentifiers(5, 0).size(), 2048u);
    EXPECT_EQ(can::FilterList(5, 0, false, true), (std::vector<std::wstring>{L"Filter disabled"}));
}

TEST(CanShared, BitTimingTables) {
    struct Case {
        int rate, sample, sjw, cnf1, cnf2, cnf3;
    };
    // The jump width is stored less one in the top two bits of the first byte: width 3 at rate 2
    // gives 128 + 3 = 131. The sample choice shifts time between the segments while the bit keeps
    // ten quanta: 209 and 3 stand for 1 + 2 + 3 + 4, 218 and 1 for 1 + 3 + 4 + 2. With nothing
    // chosen, -1, the bytes are 0.
    const Case cases[] = {{3, 1, 1, 7, 209, 3},
                          {2, 2, 3, 131, 210, 2},
                          {0, 0, 4, 192, 201, 4},
                          {3, 3, 1, 7, 218, 1},
                          {-1, -1, 1, 0, 0, 0}};
    for (const Case& k : cases) {
        const can::TimingBytes t = can::CalcRegisters(k.rate, k.sample, k.sjw);
        EXPECT_EQ(t.cnf1, k.cnf1);
        EXPECT_EQ(t.cnf2, k.cnf2);
        EXPECT_EQ(t.cnf3, k.cnf3);
    }
}

TEST(CanShared, TheInternalModulesFiguresAndWarnings) {
    // A quantum is 2 * 2 clock periods of 50 ns, or 200 ns. The bit has 1 + 1 + 3 + 3 = 8 quanta,
    // 1600 ns, which is 625 kbit/s. Sampling comes after 5 of the 8, and 62.5 is cut to 62%.
    const can::InternalTimings a = can::DecodeInternal(0x01, 0x90, 0x02, 20000000);
    EXPECT_EQ(a.busRate, L"625");
    EXPECT_EQ(a.samplePoint, L"62%");
    EXPECT_EQ(a.sjw, L"1");
    EXPECT_EQ(a.tq, L"TQ = 200ns");
    EXPECT_EQ(a.warnings, L"Warnings:\r\nNone");
    EXPECT_EQ(a.configBits, L"Configuration bits:\r\n\r\nSAM = 0\r\nSEG2PHTS = 1\r\nWAKFIL = 0\r\nWAKDIS = 0");
    EXPECT_EQ(a.timings, L"Segment timings:\r\n\r\nSync = 1TQ\r\nPropSeg = 1TQ\r\nPhaseSeg1 = 3TQ\r\nPhaseSeg2 = 3TQ");
    // Here the jump width is 4, PropSeg and PhaseSeg1 are 1 each and PhaseSeg2 is 3, so 3 > 2 and
    // 3 <= 4 both warn. Raising PhaseSeg2 to 8 clears the second warning but leaves the line break
    // after the first.
    EXPECT_EQ(can::DecodeInternal(0xC0, 0x80, 0x02, 20000000).warnings,
              L"Warnings:\r\nPhaseSeg2 > PropSeg + PhaseSeg1\r\nPhaseSeg2 <= SJW");
    EXPECT_EQ(can::DecodeInternal(0xC0, 0x80, 0x07, 20000000).warnings,
              L"Warnings:\r\nPhaseSeg2 > PropSeg + PhaseSeg1\r\n");
    // The quantum is 24 periods of 16 MHz, 1.5 us, and eight of them make 12 us.
    EXPECT_EQ(can::DecodeInternal(0x0B, 0x90, 0x02, 16000000).busRate, L"83.333");
    // Each warning's boundary: SJW 2, PropSeg 3, PhaseSeg1 3 and PhaseSeg2 from 2 to 7.
    for (auto [b3, warnings] : {std::pair{0x01, L"Warnings:\r\nPhaseSeg2 <= SJW"},
                                {0x02, L"Warnings:\r\nNone"},
                                {0x05, L"Warnings:\r\nNone"},
                                {0x06, L"Warnings:\r\nPhaseSeg2 > PropSeg + PhaseSeg1\r\n"}})
        EXPECT_EQ(can::DecodeInternal(0x40, 0x12, b3, 20000000).warnings, warnings) << b3;
    // No clock: nothing divided.
    const can::InternalTimings none = can::DecodeInternal(0x01, 0x90, 0x02, 0);
    EXPECT_EQ(none.busRate, L"n/a");
    EXPECT_EQ(none.tq, L"TQ = n/a");
    // The sample point is a ratio of quanta and needs no clock, so it is still shown.
    EXPECT_EQ(none.samplePoint, L"62%");
}

TEST(CanShared, AFramesBitLineUnderItsHeadings) {
    EXPECT_EQ(can::BitString(5, 4), L"0101");
    // Values that do not fit are clamped, not cut: the low eight bits of 300 would be 00101100.
    // Negative values become 0.
    EXPECT_EQ(can::BitString(300, 8), L"11111111");
    EXPECT_EQ(can::BitString(-3, 4), L"0000");
    const can::FrameLines f = can::FrameLayout(0x123, 2, {0x55, 0xAA});
    // The spaces belong to the expected text, since they place the bits under the headings; 0x123
    // appears as eleven bits and the length 2 as four.
    EXPECT_EQ(f.bits, L"0" + std::wstring(10, L' ') + L"00100100011  ZZZ" + std::wstring(7, L' ') + L"0010" +
                          std::wstring(15, L' ') + L"01010101  10101010 CCCCCCCCCCCCCCC  0X0 1111111");
    EXPECT_EQ(f.heading, L"Start bit  TX ID value  Settings  Data length Count  DB 0      DB 1     Checksum" +
                             std::wstring(7, L' ') + L"  End of frame data");
    EXPECT_EQ(f.heading.size(), f.bits.size() + 6);
    const can::FrameLines eight = can::FrameLayout(1, 8, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_NE(eight.bits.find(L"00000111 00001000 C"), std::wstring::npos);
    EXPECT_NE(eight.heading.find(L"DB 6     DB 7     Checksum"), std::wstring::npos);
    // A length above 8 is laid out as eight bytes, and data missing from the list still takes up
    // its columns.
    EXPECT_EQ(can::FrameLayout(1, 12, {}).bits.size(), eight.bits.size());
}

}  // namespace
