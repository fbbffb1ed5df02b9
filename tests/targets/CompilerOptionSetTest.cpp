// Option-set texts and ".qvs" files: escaping, the field order, refused texts, short texts,
// and files with unknown content, missing values and very long lines.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "platform/text/Text.h"
#include "targets/CompilerOptionSet.h"

namespace {

// A complete set used as the known starting state. Its texts hold a comma and percent signs so
// that escaping matters, one flag is on and the other off, and one text is empty. Tests that
// expect a refusal or a clearing start from it, because any leftover or unwanted change then
// shows.
CompilerOptionValues Sample() {
    CompilerOptionValues v;
    v.compiler = L"/usr/bin/avr-gcc";
    v.compilerSwitches = L"-a,b %x";
    v.linker = L"/usr/bin/avr-objcopy";
    v.linkerSwitches = L"-O ihex %f.elf %f.hex";
    v.programmer = L"QVD/avrdude.sh";
    v.programmerSwitches = L"-p %p, -c 100%%";
    v.configAllowed = 1;
    v.configSwitches = L"-config";
    v.configProgram = L"/opt/qlp/QLPv3";
    v.viewerAllowed = 0;
    v.viewer = L"";
    v.viewerSwitches = L"%f.c";
    return v;
}

// Escaping turns "%" into "%%" and "," into "%c", so an escaped field holds no comma and the whole
// text can be split at commas. The pair "%c" and "%%c" guards the case where a literal "%c" would
// otherwise come back as a comma.
TEST(CompilerOptionSetTest, FieldsAreEscapedAndReadBackUnchanged) {
    const struct {
        const wchar_t* text;
        const wchar_t* escaped;
    } cases[] = {
        {L"-a,b %x", L"-a%cb %%x"}, {L"%c", L"%%c"}, {L",,", L"%c%c"}, {L"100%", L"100%%"}, {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeOptionField(c.text), c.escaped);
        EXPECT_EQ(UnescapeOptionField(c.escaped), c.text);
    }
    // Reading: "%" before any other character gives that character; a lone "%" at the end goes.
    EXPECT_EQ(UnescapeOptionField(L"a%xb%"), L"axb");

    const CompilerOptionValues v = Sample();
    const std::wstring text = BuildOptionText(v);
    // With start position 0, rfind can match only at the front, so this is a prefix test.
    EXPECT_EQ(text.rfind(L"1,Compiler Options,/usr/bin/avr-gcc,-a%cb %%x,", 0), 0u) << plat::ToUtf8(text);
    EXPECT_EQ(text.find(L'\n'), std::wstring::npos);
    CompilerOptionValues back;
    ASSERT_TRUE(ApplyOptionText(text, back));
    EXPECT_EQ(back, v);
}

// A refused text must leave the target as it was, so each one gets a fresh copy of the sample. The
// name is matched with its case, and formats 2 and -1 are refused.
TEST(CompilerOptionSetTest, TextsThatAreNoOptionSetChangeNothing) {
    const CompilerOptionValues v = Sample();
    for (const wchar_t* text : {L"2,Compiler Options,a,b,c,d", L"1,compiler options,a,b,c,d", L"", L"garbage", L"1",
                                L"-1,Compiler Options"}) {
        CompilerOptionValues kept = v;
        EXPECT_FALSE(ApplyOptionText(text, kept)) << plat::ToUtf8(text);
        EXPECT_EQ(kept, v);
    }
    // Format 0 is taken as well.
    CompilerOptionValues zero = v;
    // The linker goes from the sample's value to empty: an accepted text replaces the whole set
    // and does not merge into it.
    EXPECT_TRUE(ApplyOptionText(L"0,Compiler Options,cc", zero));
    EXPECT_EQ(zero.compiler, L"cc");
    EXPECT_TRUE(zero.linker.empty());
}

TEST(CompilerOptionSetTest, EightFieldsFillSixTextsAndClearTheRest) {
    CompilerOptionValues v = Sample();
    // Format, name and six texts make the eight fields. The sample has configAllowed at 1, so the
    // 0 below proves a reset.
    ASSERT_TRUE(ApplyOptionText(L"1,Compiler Options,c,cs,l,ls,p,ps", v));
    EXPECT_EQ(v.compiler, L"c");
    EXPECT_EQ(v.programmerSwitches, L"ps");
    EXPECT_EQ(v.configAllowed, 0);
    EXPECT_EQ(v.viewerAllowed, 0);
    EXPECT_TRUE(v.configSwitches.empty());
    EXPECT_TRUE(v.configProgram.empty());
    EXPECT_TRUE(v.viewer.empty());
    EXPECT_TRUE(v.viewerSwitches.empty());
}

TEST(CompilerOptionSetTest, FilesRoundTripAndBadFilesAreHandled) {
    qvtest::TempDir dir;
    const std::wstring good = plat::FromUtf8((dir / "tools.qvs").string());
    ASSERT_TRUE(WriteOptionSetFile(good, BuildOptionText(Sample())));
    std::wstring line;
    ASSERT_TRUE(ReadOptionSetFile(good, line));
    CompilerOptionValues read;
    ASSERT_TRUE(ApplyOptionText(line, read));
    EXPECT_EQ(read, Sample());
    // No line end is written.
    const auto bytes = qvtest::ReadAll(dir / "tools.qvs");
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.back(), '\n');

    // Unknown extra fields run into the last one; missing values read as empty or 0.
    qvtest::WriteAll(dir / "extra.qvs", std::string("1,Compiler Options,c,,l,,,,x,,,y,,v,unknown=1\r\nsecond line"));
    ASSERT_TRUE(ReadOptionSetFile(plat::FromUtf8((dir / "extra.qvs").string()), line));
    CompilerOptionValues extra = Sample();
    // Twelve fields follow the name. "x" and "y" stand where the two flags belong and, being no
    // numbers, read as 0. The twelfth takes the rest of the first line, raw comma included,
    // without the line end.
    ASSERT_TRUE(ApplyOptionText(line, extra));
    EXPECT_EQ(extra.compiler, L"c");
    EXPECT_EQ(extra.configAllowed, 0);
    EXPECT_EQ(extra.viewerAllowed, 0);
    EXPECT_EQ(extra.viewerSwitches, L"v,unknown=1");

    // A 1 MB line: as an option set it keeps its long field, as garbage it changes nothing.
    const std::string longField(1 << 20, 'a');
    qvtest::WriteAll(dir / "long.qvs", "1,Compiler Options,cc," + longField + ",ld");
    ASSERT_TRUE(ReadOptionSetFile(plat::FromUtf8((dir / "long.qvs").string()), line));
    CompilerOptionValues longSet;
    ASSERT_TRUE(ApplyOptionText(line, longSet));
    EXPECT_EQ(longSet.compilerSwitches.size(), longField.size());
    EXPECT_EQ(longSet.linker, L"ld");
    // The valid second line must not rescue the file, since reading stops at the end of the first.
    qvtest::WriteAll(dir / "junk.qvs", longField + "\n1,Compiler Options,cc");
    ASSERT_TRUE(ReadOptionSetFile(plat::FromUtf8((dir / "junk.qvs").string()), line));
    CompilerOptionValues junk = Sample();
    EXPECT_FALSE(ApplyOptionText(line, junk));
    EXPECT_EQ(junk, Sample());

    EXPECT_FALSE(ReadOptionSetFile(plat::FromUtf8((dir / "missing.qvs").string()), line));
    // The folder "no" was never created, so the file cannot be opened and the write has to report
    // failure.
    EXPECT_FALSE(WriteOptionSetFile(plat::FromUtf8((dir / "no" / "such.qvs").string()), L"x"));
}

}  // namespace
