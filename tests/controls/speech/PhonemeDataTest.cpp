// The speech control's phoneme data on the fixture "phonemes.raw" (phonemes 5, 6, 15 and 50) and
// files made from it: the tables of a choice packed from the base address, the byte count of a
// data line, a header matched by its whole number, a block without its end line, the files that
// are missing, cut short or of 10 MB, the sizes the page reads from the headers, and the memory
// figures of a choice.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "controls/speech/PhonemeData.h"
#include "platform/text/Text.h"

namespace {

using speech::PhonemeTables;
using speech::Selection;

const std::string kD1 =
    "0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10";
const std::string kD2 = "0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18";

class PhonemeDataTest : public ::testing::Test {
protected:
    static std::string Fixture() {
        const std::vector<unsigned char> bytes =
            qvtest::ReadAll(qvtest::SourceDir() / "tests/controls/speech/phonemes.raw");
        return std::string(bytes.begin(), bytes.end());
    }
    static std::wstring FixturePath() {
        return plat::FromPath(qvtest::SourceDir() / "tests/controls/speech/phonemes.raw");
    }
    // The fixture with a piece of it replaced, as a file of the temporary folder.
    std::wstring Variant(const std::string& cut, const std::string& put = "") {
        std::string text = Fixture();
        const size_t at = text.find(cut);
        EXPECT_NE(at, std::string::npos) << cut;
        if (at != std::string::npos) text.replace(at, cut.size(), put);
        return Written(text);
    }
    std::wstring Written(const std::string& text) {
        const auto path = dir / ("variant" + std::to_string(++m_files) + ".raw");
        qvtest::WriteAll(path, text);
        return plat::FromPath(path);
    }
    static Selection Choose(std::initializer_list<int> phonemes) {
        Selection words{0, 0, 0, 0};
        for (int n : phonemes) speech::SetSelected(words, n, true);
        return words;
    }
    static std::int32_t Address(const PhonemeTables& t, int phoneme) { return t.address[size_t(phoneme - 5)]; }
    static std::wstring W(const std::string& s) { return plat::FromUtf8(s); }

    qvtest::TempDir dir;

private:
    int m_files = 0;
};

TEST_F(PhonemeDataTest, NoPhonemeGivesEmptyTablesAndNoAddresses) {
    PhonemeTables t;
    t.pragma = L"old";
    EXPECT_TRUE(speech::BuildPhonemeTables(FixturePath(), Choose({}), 5000, t).empty());
    EXPECT_EQ(t.pragma, L"");
    EXPECT_EQ(t.psect, L"");
    for (std::int32_t a : t.address) EXPECT_EQ(a, -1);
}

TEST_F(PhonemeDataTest, OnePhonemeAtItsBaseInBothForms) {
    PhonemeTables t;
    EXPECT_TRUE(speech::BuildPhonemeTables(FixturePath(), Choose({5}), 5000, t).empty());
    EXPECT_EQ(t.pragma,
              W("\r\n// PhonemeData5[0x0018]\r\n#pragma DATA 5000," + kD1 + "\n#pragma DATA 5016," + kD2 + "\n"));
    EXPECT_EQ(t.psect, W(" PSECT OY,class=CODE,abs\nORG 5000\nlookupOY:\nDB " + kD1 + "\nDB " + kD2 + "\n\n"));
    EXPECT_EQ(Address(t, 5), 5000);
    for (int n = 6; n <= 63; ++n) EXPECT_EQ(Address(t, n), -1) << n;
}

// Phoneme 6's lines of 5, 11 and 4 characters count 1, 2 and 0 bytes; the empty line is skipped.
TEST_F(PhonemeDataTest, ChosenPhonemesLieBackToBack) {
    PhonemeTables t;
    EXPECT_TRUE(speech::BuildPhonemeTables(FixturePath(), Choose({5, 6, 15}), 5000, t).empty());
    EXPECT_EQ(Address(t, 5), 5000);
    EXPECT_EQ(Address(t, 6), 5024);
    EXPECT_EQ(Address(t, 15), 5027);
    EXPECT_NE(t.pragma.find(L"#pragma DATA 5024,0x21\n#pragma DATA 5025,0x22, 0x23\n\r\n// PhonemeData15"),
              std::wstring::npos)
        << plat::ToUtf8(t.pragma);
    EXPECT_EQ(t.pragma.find(L"0x24"), std::wstring::npos);
    EXPECT_NE(t.psect.find(L" PSECT AY,class=CODE,abs\nORG 5024\nlookupAY:\nDB 0x21\nDB 0x22, 0x23\n\n"),
              std::wstring::npos);
    EXPECT_NE(t.psect.find(L"ORG 5027\nlookupAX:\nDB 0x31\n\n"), std::wstring::npos);
}

TEST_F(PhonemeDataTest, LinesCountTheirItemsAndHeadersTheirWholeNumber) {
    const struct {
        std::string line;
        int bytes;
    } lines[] = {{"", 0},           {"0x24", 0},     {"0x21,", 1},  {"0x22, 0x23,", 2},
                 {"0x22, 0x23", 2}, {kD1 + ",", 16}, {kD2 + ",", 8}};
    for (const auto& l : lines) EXPECT_EQ(speech::ByteCount(W(l.line)), l.bytes) << l.line;
    const struct {
        std::string line;
        int number;
    } headers[] = {{"PhonemeData5[0x0018]", 5}, {"PhonemeData50[0x0002]", 50}, {"PhonemeData5", 5},
                   {"PhonemeData5 more", 5},    {"PhonemeData", -1},           {"phonemedata5", -1},
                   {"PhonemeDatax5", -1},       {" PhonemeData5", -1}};
    for (const auto& h : headers) EXPECT_EQ(speech::HeaderNumber(W(h.line)), h.number) << h.line;
}

// Phoneme 5's block missing: its search runs to the end of the file rather than taking the block
// of phoneme 50, whose header begins with the same text; a later choice then finds the file at
// its end.
TEST_F(PhonemeDataTest, AMissingBlockIsNotTakenFromALongerNumber) {
    const std::wstring path = Variant("//OY - nOIse\r\nPhonemeData5[0x0018]\r\n" + kD1 + ",\r\n" + kD2 + ",\r\n//\r\n");
    PhonemeTables t;
    EXPECT_TRUE(speech::BuildPhonemeTables(path, Choose({5, 50}), 100, t).empty());
    EXPECT_EQ(Address(t, 5), 100);
    EXPECT_EQ(Address(t, 50), -1);
    EXPECT_EQ(t.psect, L"");
    EXPECT_EQ(t.pragma, L"");
    // Chosen alone, phoneme 50 is its own block.
    EXPECT_TRUE(speech::BuildPhonemeTables(path, Choose({50}), 100, t).empty());
    EXPECT_EQ(t.psect, L" PSECT SS,class=CODE,abs\nORG 100\nlookupSS:\nDB 0x51, 0x52\n\n");
}

// Without its end line phoneme 5's data run on through phoneme 6's label and header lines to
// phoneme 6's end; phoneme 6 is then searched for after it and not found.
TEST_F(PhonemeDataTest, ABlockWithoutItsEndLineRunsIntoTheNext) {
    const std::wstring path = Variant(kD2 + ",\r\n//\r\n", kD2 + ",\r\n");
    PhonemeTables t;
    EXPECT_TRUE(speech::BuildPhonemeTables(path, Choose({5, 6, 50}), 0, t).empty());
    EXPECT_NE(t.psect.find(L"DB " + W(kD2) + L"\nDB //AY - skY\nDB PhonemeData6[0x0003]\nDB 0x21\n"),
              std::wstring::npos)
        << plat::ToUtf8(t.psect);
    // 24 bytes, then the label (2), the header (3) and phoneme 6's three bytes.
    EXPECT_EQ(Address(t, 6), 24 + 2 + 3 + 3);
    EXPECT_EQ(Address(t, 50), -1);
    EXPECT_EQ(t.psect.find(L"lookupAY"), std::wstring::npos);
}

TEST_F(PhonemeDataTest, ALabelNeedsItsBlankAtTheFifthPlace) {
    const struct {
        std::string label, shown;
    } labels[] = {{"//OY - nOIse", "OY"}, {"//KK3 - Crane", "KK3"}, {"//O - x", "Data Error"}, {"//OY", "Data Error"}};
    for (const auto& l : labels) {
        PhonemeTables t;
        EXPECT_TRUE(speech::BuildPhonemeTables(Variant("//OY - nOIse", l.label), Choose({5}), 0, t).empty());
        EXPECT_NE(t.psect.find(W(" PSECT " + l.shown + ",class=CODE,abs\n")), std::wstring::npos) << l.label;
        EXPECT_NE(t.psect.find(W("lookup" + l.shown + ":\n")), std::wstring::npos) << l.label;
    }
}

// A missing file leaves the last build; a file cut inside a block keeps what it placed and says
// so; a line of 10 MB is refused before anything changes; a running address past 32 bits ends the
// build.
TEST_F(PhonemeDataTest, BadFilesAreReportedAndKeepWhatTheyShould) {
    PhonemeTables t;
    ASSERT_TRUE(speech::BuildPhonemeTables(FixturePath(), Choose({5}), 5000, t).empty());
    const PhonemeTables built = t;

    const std::wstring missing = plat::FromPath(dir / "none" / "phonemes.raw");
    std::vector<std::wstring> messages = speech::BuildPhonemeTables(missing, Choose({6}), 0, t);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], L"Error - cannot find phoneme data file:\r\n\r\n" + missing);
    EXPECT_EQ(t.psect, built.psect);
    EXPECT_EQ(t.address, built.address);

    std::string huge(10 * 1024 * 1024, '1');
    messages =
        speech::BuildPhonemeTables(Written("//OY - nOIse\r\nPhonemeData5[0x0018]\r\n0x" + huge), Choose({5}), 0, t);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"longer than 32767"), std::wstring::npos);
    EXPECT_EQ(t.psect, built.psect);

    const std::string text = Fixture();
    const std::wstring cut = Written(text.substr(0, text.find(kD2)));
    messages = speech::BuildPhonemeTables(cut, Choose({5, 6}), 10, t);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"ends inside the data of phoneme 5"), std::wstring::npos);
    EXPECT_EQ(t.psect, L" PSECT OY,class=CODE,abs\nORG 10\nlookupOY:\nDB " + W(kD1) + L"\n");
    EXPECT_EQ(Address(t, 5), 10);

    messages = speech::BuildPhonemeTables(FixturePath(), Choose({5, 6}), 2147483640, t);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"32-bit"), std::wstring::npos);
    EXPECT_EQ(Address(t, 5), 2147483640);
}

// A line whose last character (blanks after it aside) is a backslash would join the next line to
// the comment or pragma it goes into: both readers refuse the file, naming the line, and the
// tables stay as they were. A backslash inside a line is kept.
TEST_F(PhonemeDataTest, ALineEndingInABackslashIsRefusedNamingIt) {
    PhonemeTables t;
    ASSERT_TRUE(speech::BuildPhonemeTables(FixturePath(), Choose({5}), 5000, t).empty());
    const PhonemeTables built = t;
    const struct {
        std::string cut, put;
        int line;
    } cases[] = {
        {"PhonemeData5[0x0018]", "PhonemeData5[0x0018]\\", 3},
        {"PhonemeData5[0x0018]", "PhonemeData5[0x0018]\\ \t", 3},
        {kD2 + ",", kD2 + ",\\", 5},
        {"//AY - skY", "//AY - skY\\", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.put);
        const std::wstring path = Variant(c.cut, c.put);
        std::vector<std::wstring> messages = speech::BuildPhonemeTables(path, Choose({5, 6}), 10, t);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], L"Error - phoneme data file line " + std::to_wstring(c.line) +
                                   L" ends in a backslash:\r\n\r\n" + W(c.put) + L"\r\n\r\n" + path);
        EXPECT_EQ(t.pragma, built.pragma);
        EXPECT_EQ(t.address, built.address);
        speech::PhonemeSizes sizes;
        messages = speech::ReadPhonemeSizes(path, sizes);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(L"line " + std::to_wstring(c.line) + L" ends in a backslash"), std::wstring::npos);
    }
    ASSERT_TRUE(speech::BuildPhonemeTables(Variant("//OY - nOIse", "//OY - n\\OIse"), Choose({5}), 5000, t).empty());
    EXPECT_EQ(t.pragma, built.pragma);
}

TEST_F(PhonemeDataTest, ThePageReadsTheSizesOfTheHeaders) {
    speech::PhonemeSizes sizes;
    EXPECT_TRUE(speech::ReadPhonemeSizes(FixturePath(), sizes).empty());
    for (int n = 0; n <= 64; ++n) {
        const std::int32_t expected = n == 5 ? 24 : n == 6 ? 3 : n == 15 ? 1 : n == 50 ? 2 : -1;
        EXPECT_EQ(sizes.size[size_t(n)], expected) << n;
    }
    const struct {
        std::string header;
        std::int32_t size5, size15;
    } cases[] = {
        {"PhonemeData5[0x001a]", -1, 1},     // lower-case digits
        {"PhonemeData5[0x1A]", -1, 1},       // not six characters
        {"PhonemeData5[0X001A]", -1, 1},     // upper-case X
        {"PhonemeData5 [0x001A]", 26, 1},    // the number may carry blanks
        {"PhonemeData5(0x001A)", -1, 1},     // no brackets: skipped
        {"PhonemeDataFive[0x001A]", -1, 1},  // no number: skipped
        {"PhonemeData5[0x8000]", -1, -1},    // too large: the reading ends here
        {"PhonemeData70[0x0001]", -1, -1},   // no such phoneme: the reading ends here
    };
    for (const auto& c : cases) {
        speech::PhonemeSizes s;
        speech::ReadPhonemeSizes(Variant("PhonemeData5[0x0018]", c.header), s);
        EXPECT_EQ(s.size[5], c.size5) << c.header;
        EXPECT_EQ(s.size[15], c.size15) << c.header;
    }
    speech::PhonemeSizes none;
    const std::vector<std::wstring> messages = speech::ReadPhonemeSizes(plat::FromPath(dir / "phonemes.raw"), none);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].find(L"Error - cannot find phoneme data file:\r\n\r\n"), 0u);
    for (std::int32_t s : none.size) EXPECT_EQ(s, -1);
}

// Against 8192 bytes: 6000 leave 2191 (button face), 6200 leave 1991 (yellow), 8192 leave -1 (red,
// no "Use"); a phoneme without a size leaves no suggestion and no "Use".
TEST_F(PhonemeDataTest, MemoryFiguresOfAChoice) {
    speech::PhonemeSizes sizes;
    sizes.size[5] = 4000;
    sizes.size[7] = 2000;
    sizes.size[8] = 200;
    sizes.size[9] = 1992;
    sizes.size[20] = 6000;
    const struct {
        Selection words;
        std::int32_t used;
        std::int64_t suggestion;
        bool low, negative, usable;
        int error;
    } cases[] = {
        {Choose({5, 7}), 6000, 2191, false, false, true, 0},   {Choose({20}), 6000, 2191, false, false, true, 0},
        {Choose({5, 7, 8}), 6200, 1991, true, false, true, 0}, {Choose({5, 7, 8, 9}), 8192, -1, true, true, false, 0},
        {Choose({}), 0, 8191, false, false, true, 0},          {Choose({5, 6, 7}), 0, 0, false, false, false, 6},
    };
    for (const auto& c : cases) {
        const speech::MemoryFigures m = speech::ComputeMemory(sizes, c.words, 8192);
        SCOPED_TRACE(c.used);
        EXPECT_EQ(m.used, c.used);
        EXPECT_EQ(m.sizeError, c.error);
        EXPECT_EQ(m.usable, c.usable);
        if (c.error) continue;
        EXPECT_EQ(m.suggestion, c.suggestion);
        EXPECT_EQ(m.low, c.low);
        EXPECT_EQ(m.negative, c.negative);
    }
}

TEST_F(PhonemeDataTest, SelectionBitsOfTheFourWords) {
    Selection words{0, 0, 0, 0};
    speech::SetSelected(words, 5, true);
    speech::SetSelected(words, 19, true);
    speech::SetSelected(words, 63, true);
    EXPECT_EQ(words[0], 0x0002);
    EXPECT_EQ(words[1], 0x0001);
    EXPECT_EQ(words[3], 0x4000);
    EXPECT_TRUE(speech::Selected({0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF}, 4));
    EXPECT_FALSE(speech::Selected({-1, -1, -1, -1}, 64));
    speech::SetSelected(words, 63, false);
    EXPECT_EQ(words[3], 0);
}

}  // namespace
