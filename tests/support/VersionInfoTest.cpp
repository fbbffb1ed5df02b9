// Version information read back from ELF files: a program the build made, and small ELF
// files written here around version blocks of our choosing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/ElfSections.h"
#include "support/FileVersionInfo.h"
#include "support/VersionBlock.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Sets the user's locale for one test.
class LocaleScope {
public:
    // The initialiser list runs before the body, so the old value is saved before LC_ALL is
    // overwritten.
    explicit LocaleScope(const wchar_t* locale) : m_saved(GetEnv(L"LC_ALL")) { SetEnv(L"LC_ALL", locale); }
    ~LocaleScope() {
        // A variable that did not exist before is removed again, not left behind with an empty
        // value, so later tests see the environment they would have had without this scope.
        if (m_saved)
            SetEnv(L"LC_ALL", *m_saved);
        else
            UnsetEnv(L"LC_ALL");
    }

private:
    // Empty when LC_ALL was not set at the time the scope began.
    std::optional<std::wstring> m_saved;
};

// Appends the lowest bytes of value, least significant first: Put(f, 62, 2) adds 3E 00. A count
// above 8 would shift by 64 bits or more, which is undefined for this type.
void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A minimal relocatable ELF file: the null section, one section of the given name and
// contents, and the section names.
std::vector<std::uint8_t> MakeElf(const std::string& sectionName, const std::vector<std::uint8_t>& contents,
                                  bool wide = true) {
    // The explicit length 1 matters, as a plain "\0" would convert to an empty string. The leading
    // NUL gives offset 0 the empty name, so the section's own name starts at offset 1.
    const std::string names = std::string("\0", 1) + sectionName + '\0' + ".shstrtab" + '\0';
    // Sizes of the ELF file header in the 64-bit and 32-bit layouts. The fields written below must
    // add up to exactly this, because the contents are appended straight after them.
    const std::uint64_t header = wide ? 64 : 52;
    const std::uint64_t dataAt = header;
    const std::uint64_t namesAt = dataAt + contents.size();
    // Rounds up to a multiple of 8 so the section table is aligned: an end at 93 becomes 100 after
    // the addition and 96 after the mask.
    const std::uint64_t tableAt = (namesAt + names.size() + 7) & ~std::uint64_t{7};
    const int word = wide ? 8 : 4;

    // The ELF magic, then the class (2 for 64-bit, 1 for 32-bit), little-endian data, which
    // matches the byte order of Put, and the format version.
    std::vector<std::uint8_t> f = {0x7F, 'E', 'L', 'F', static_cast<std::uint8_t>(wide ? 2 : 1), 1, 1, 0};
    // The identification part is 16 bytes long; the rest of it stays zero.
    f.resize(16, 0);
    Put(f, 1, 2);  // relocatable
    // Machine type: 62 is x86-64 and 3 is 32-bit x86, in step with the class byte above.
    Put(f, wide ? 62 : 3, 2);
    Put(f, 1, 4);
    Put(f, 0, word);  // entry
    Put(f, 0, word);  // program headers
    // File position of the section table, worked out beforehand because it is needed before the
    // table itself is written.
    Put(f, tableAt, word);
    Put(f, 0, 4);
    Put(f, header, 2);
    Put(f, 0, 2);
    Put(f, 0, 2);
    // Size of one section table entry. It has to equal what the section lambda writes: 64 bytes
    // with 8-byte words, 40 with 4-byte words.
    Put(f, wide ? 64 : 40, 2);
    Put(f, 3, 2);  // sections
    // Index of the section that holds the names, which is the third and last one written below.
    Put(f, 2, 2);  // names section
    f.insert(f.end(), contents.begin(), contents.end());
    f.insert(f.end(), names.begin(), names.end());
    // Fills the gap left by the rounding, so that the table starts at the position stored in the
    // header.
    f.resize(tableAt, 0);
    // Writes one entry in the field order of the ELF section header. Only name, type, position and
    // size differ between the sections here.
    const auto section = [&](std::uint32_t name, std::uint32_t type, std::uint64_t at, std::uint64_t size) {
        Put(f, name, 4);
        Put(f, type, 4);
        Put(f, 0, word);  // flags
        Put(f, 0, word);  // address
        Put(f, at, word);
        Put(f, size, word);
        Put(f, 0, 4);     // link
        Put(f, 0, 4);     // info
        Put(f, 1, word);  // alignment
        Put(f, 0, word);  // entry size
    };
    section(0, 0, 0, 0);
    // Name offset 1 skips the leading NUL; type 1 marks plain program data.
    section(1, 1, dataAt, contents.size());
    // The offset counts the leading NUL, the section name and its terminator: for .data it is 2 +
    // 5 = 7. Type 3 marks a string table.
    section(static_cast<std::uint32_t>(2 + sectionName.size()), 3, namesAt, names.size());
    return f;
}

// Builds a table for one language with code page 1200, which is 0x04B0, the upper half of the
// translations used in these tests. Text 0 is read back as CompanyName and text 11 as
// SpecialBuild; fields not set here are left out of the block.
qvversion::StringTable Table(std::uint16_t language, const char16_t* company) {
    qvversion::StringTable table{language, 1200, {}};
    table.texts[0] = company;
    table.texts[2] = u"1.2.3.4";
    table.texts[3] = u"fixture";
    table.texts[11] = u"special";
    return table;
}

// googletest creates a new fixture object for each test, so every test writes into a folder object
// of its own.
class VersionFiles : public ::testing::Test {
protected:
    std::wstring Write(const std::string& leaf, const std::vector<std::uint8_t>& bytes) {
        qvtest::WriteAll(m_dir / leaf, bytes);
        return FromPath(m_dir / leaf);
    }
    // Puts a built version block into an ELF file under the section name the reader looks for, and
    // returns the path to hand to Create.
    std::wstring WriteBlock(const std::string& leaf, const qvversion::Fields& fields, bool wide = true) {
        return Write(leaf, MakeElf(qvversion::kSectionName, qvversion::Build(fields), wide));
    }
    qvtest::TempDir m_dir;
};

// Uses a file the real build produced rather than the small files made below, so the block and the
// way it gets into a program are checked together.
TEST(VersionOfABuiltProgram, ReadBackFromTheFileOnDisk) {
    LocaleScope locale(L"en_US.UTF-8");
    const std::wstring program = ProgramFolder() + L"/../tools/qv_resgen";
    ASSERT_TRUE(fs::exists(ToPath(program)));
    CFileVersionInfo info;
    ASSERT_TRUE(info.Create(program));
    EXPECT_EQ(info.GetFixedFileInfo().dwSignature, qvversion::kFixedSignature);
    EXPECT_EQ(info.GetFixedFileInfo().dwFileType, qvversion::VFT_APP);
    EXPECT_EQ(info.GetFileVersion(3), 5);
    EXPECT_EQ(info.GetFileVersion(2), 0);
    EXPECT_EQ(info.GetText(VersionText::CompanyName), L"Vantrelco");
    EXPECT_EQ(info.GetText(VersionText::ProductName), L"QuorvaneV5");
    EXPECT_EQ(info.GetText(VersionText::InternalName), L"qv_resgen");
    EXPECT_EQ(info.GetText(VersionText::OriginalFileName), L"qv_resgen");
    EXPECT_EQ(info.GetText(VersionText::FileDescription), L"Quorvane resource generator");
    // The text is compared with the numbers of the same file. Only the first two parts are fixed
    // above, so the last two may change from build to build without breaking the test.
    const std::wstring version = Format(L"%d.%d.%d.%d", info.GetFileVersion(3), info.GetFileVersion(2),
                                        info.GetFileVersion(1), info.GetFileVersion(0));
    EXPECT_EQ(info.GetText(VersionText::FileVersion), version);
    EXPECT_EQ(info.GetText(VersionText::ProductVersion), version);
    EXPECT_EQ(info.GetText(VersionText::SpecialBuild), L"");
}

// Each table carries its own language code as its company name, so the text that comes back tells
// which translation was chosen. For de_DE with 0C07 and 0407 offered, the answer 0407 shows that
// the exact match beats the earlier entry.
TEST_F(VersionFiles, TranslationThatBestFitsTheUserLanguage) {
    const struct {
        const wchar_t* locale;
        std::vector<std::uint16_t> offered;
        const char16_t* chosen;
    } cases[] = {
        {L"en_US.UTF-8", {0x0407}, u"0407"},          // nothing fits: the first entry
        {L"en_AU.UTF-8", {0x0407, 0x0409}, u"0409"},  // same low 8 bits
        {L"de_DE.UTF-8", {0x0C07, 0x0407}, u"0407"},  // exact before low 8 bits
        {L"de_DE.UTF-8", {0x0C07, 0x0807}, u"0C07"},  // the first of the low-8-bit fits
        {L"ja_JP.UTF-8", {0x0409, 0x0000}, u"0000"},  // neutral
        {L"ja_JP.UTF-8", {0x0409, 0x0800}, u"0800"},  // low 8 bits neutral
        {L"ja_JP.UTF-8", {0x0800, 0x0000}, u"0000"},  // exact neutral first
        {L"ja_JP.UTF-8", {0x040C, 0x0009}, u"0009"},  // English
        {L"ja_JP.UTF-8", {0x040C, 0x0809}, u"0809"},  // low 8 bits English
        {L"ja_JP.UTF-8", {0x040C, 0x0407}, u"040C"},  // the first entry
        {L"C", {0x0407, 0x0809, 0x0409}, u"0409"},    // no locale counts as 0409
    };
    int n = 0;
    for (const auto& c : cases) {
        std::vector<std::uint32_t> translations;
        std::vector<std::u16string> names;
        for (std::uint16_t l : c.offered) {
            // The code page goes in the high half and the language in the low half: 0x0407 becomes
            // 0x04B00407.
            translations.push_back(0x04B00000u | l);
            names.push_back(ToUtf16(Format(L"%04X", l)));
        }
        // The names list is complete before the first c_str() is taken. Were it still growing, the
        // strings could move and the earlier pointers would dangle.
        std::vector<qvversion::StringTable> tables;
        for (size_t i = 0; i < c.offered.size(); ++i) tables.push_back(Table(c.offered[i], names[i].c_str()));
        qvversion::Fields fields;
        fields.translations = translations;
        fields.tables = tables;
        const std::wstring path = WriteBlock("t" + std::to_string(n++), fields);

        // Set before the file is read, as the locale decides the choice, and undone at the end of
        // each pass so that no row affects the next.
        LocaleScope locale(c.locale);
        CFileVersionInfo info;
        ASSERT_TRUE(info.Create(path));
        EXPECT_EQ(info.GetText(VersionText::CompanyName), FromUtf16(c.chosen)) << ToUtf8(c.locale);
        EXPECT_EQ(info.GetText(VersionText::SpecialBuild), L"special");
    }
}

TEST_F(VersionFiles, FileVersionParts) {
    qvversion::Fields fields;
    fields.fileVersion = {1, 2, 3, 4};
    fields.productVersion = {9, 8, 7, 6};
    CFileVersionInfo info;
    ASSERT_TRUE(info.Create(WriteBlock("v", fields)));
    const std::pair<int, WORD> parts[] = {{3, 1}, {2, 2}, {1, 3}, {0, 4}, {4, 0}, {-1, 0}, {100, 0}};
    for (const auto& [part, value] : parts) EXPECT_EQ(info.GetFileVersion(part), value) << part;
    // The first two parts share one 32-bit value: 9 in the upper 16 bits and 8 in the lower.
    EXPECT_EQ(info.GetFixedFileInfo().dwProductVersionMS, 0x00090008u);
    // Without translations the texts stay empty, and that is no failure.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(info.GetText(static_cast<VersionText>(i)), L"");
}

// One object first reads a good file and then a bad one. A failed Create must not only return
// false but also drop what the good file left.
TEST_F(VersionFiles, FilesWithoutAVersionBlock) {
    qvversion::Fields fields;
    fields.fileVersion = {1, 2, 3, 4};
    const std::uint32_t translation[] = {0x04B00809};
    const qvversion::StringTable table[] = {Table(0x0809, u"Vantrelco")};
    fields.translations = translation;
    fields.tables = table;
    const std::wstring good = WriteBlock("good", fields);

    std::vector<std::uint8_t> damaged = qvversion::Build(fields);
    // Spoils the start of the block itself while the ELF file around it stays intact.
    damaged[0] = 'X';
    std::vector<std::uint8_t> truncated = qvversion::Build(fields);
    truncated.resize(truncated.size() - 3);
    std::vector<std::uint8_t> oversized = qvversion::Build(fields);
    oversized[12] = 0xFF;  // the block claims more bytes than the section has

    // The first row holds a valid block in a section of another name, so the section name alone
    // makes it fail. The later rows cover files that are not ELF, an empty file and a path that
    // does not exist.
    const std::wstring files[] = {
        Write("other-section", MakeElf(".data", qvversion::Build(fields))),
        Write("bad-magic", MakeElf(qvversion::kSectionName, damaged)),
        Write("truncated", MakeElf(qvversion::kSectionName, truncated)),
        Write("oversized", MakeElf(qvversion::kSectionName, oversized)),
        Write("empty-section", MakeElf(qvversion::kSectionName, {})),
        Write("text", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}),
        Write("empty", std::vector<std::uint8_t>{}),
        FromPath(m_dir / "missing"),
        ProgramFolder() + L"/test_support",  // a program built without a block
    };
    for (const std::wstring& file : files) {
        CFileVersionInfo info;
        // Loading the good file again in every pass is what gives the checks below something to
        // find if clearing were skipped.
        ASSERT_TRUE(info.Create(good));
        EXPECT_FALSE(info.Create(file)) << ToUtf8(file);
        // What the earlier read left is gone.
        for (int part = 0; part < 4; ++part) EXPECT_EQ(info.GetFileVersion(part), 0) << ToUtf8(file);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(info.GetText(static_cast<VersionText>(i)), L"") << ToUtf8(file);
        EXPECT_EQ(info.GetFixedFileInfo().dwSignature, 0u);
    }
}

TEST_F(VersionFiles, FixedInformationOfAnotherSizeIsNotTaken) {
    qvversion::Fields fields;
    fields.fileVersion = {1, 2, 3, 4};
    fields.fixedBytes = 40;
    const std::uint32_t translation[] = {0x04B00809};
    const qvversion::StringTable table[] = {Table(0x0809, u"Vantrelco")};
    fields.translations = translation;
    fields.tables = table;
    CFileVersionInfo info;
    ASSERT_TRUE(info.Create(WriteBlock("short-fixed", fields)));
    EXPECT_EQ(info.GetFileVersion(3), 0);
    EXPECT_EQ(info.GetText(VersionText::CompanyName), L"Vantrelco");
    // Reset empties everything again.
    info.Reset();
    EXPECT_EQ(info.GetText(VersionText::CompanyName), L"");
}

// The first half reads the 32-bit layout, with its 52-byte header and 4-byte words. The second
// half damages a 64-bit file one byte at a time.
TEST_F(VersionFiles, ThirtyTwoBitFilesAndDamagedSectionTables) {
    qvversion::Fields fields;
    fields.fileVersion = {7, 1, 0, 0};
    CFileVersionInfo info;
    ASSERT_TRUE(info.Create(WriteBlock("elf32", fields, false)));
    EXPECT_EQ(info.GetFileVersion(3), 7);

    // Every damaged copy is read safely; none may claim a version it does not hold.
    const std::vector<std::uint8_t> elf = MakeElf(qvversion::kSectionName, qvversion::Build(fields));
    for (size_t at = 0; at < elf.size(); ++at) {
        std::vector<std::uint8_t> damaged = elf;
        // The mask is not zero, so the byte always changes: 0x7F becomes 0xDA. Each pass starts
        // from a fresh copy, so just one byte is wrong at a time.
        damaged[at] ^= 0xA5;
        const auto section = ReadElfSection(Write("damaged", damaged), qvversion::kSectionName);
        // Copies whose section is no longer found, or has another size, need no further check.
        if (section && section->size() == qvversion::Build(fields).size()) {
            CFileVersionInfo reread;
            if (reread.Create(FromPath(m_dir / "damaged"))) {
                // Bytes below 64 belong to the file header, so a block that is still found after
                // such damage must say 7. From 64 on, the damage may hit the stored numbers
                // themselves, and another value is accepted.
                EXPECT_TRUE(reread.GetFileVersion(3) == 7 || at >= 64) << "byte " << at;
            }
        }
    }
}

TEST(VersionBlockQueries, NamesCompareWithoutCase) {
    qvversion::Fields fields;
    const std::uint32_t translation[] = {0x04B00809};
    const qvversion::StringTable table[] = {Table(0x0809, u"Vantrelco")};
    fields.translations = translation;
    fields.tables = table;
    const std::vector<std::uint8_t> block = qvversion::Build(fields);
    VersionBlockReader reader;
    ASSERT_TRUE(reader.Parse(block));
    std::vector<std::uint8_t> value;
    // The middle part of the path is the language followed by the code page in hex, here 0809 and
    // 04B0. All three parts are spelled in a case that differs from the stored names.
    ASSERT_TRUE(reader.QueryValue(L"\\stringfileinfo\\080904b0\\COMPANYNAME", value));
    // The value includes its terminating NUL, so nine letters come back as 20 bytes of UTF-16.
    EXPECT_EQ(FromUtf16LEBytes(value.data(), value.size()), std::wstring(L"Vantrelco") + L'\0');
    EXPECT_FALSE(reader.QueryValue(L"\\StringFileInfo\\080904B1\\CompanyName", value));
    EXPECT_FALSE(reader.QueryValue(L"\\StringFileInfo\\080904B0\\Comments", value));  // empty: left out
    // The language alone does not select a table; the code page must be given as well.
    EXPECT_FALSE(reader.QueryValue(L"\\StringFileInfo\\0809\\CompanyName", value));
    ASSERT_TRUE(reader.QueryValue(L"\\VarFileInfo\\Translation", value));
    // Language first, then code page, each with its low byte first: 0x04B00809 is stored as 09 08
    // B0 04.
    EXPECT_EQ(value, (std::vector<std::uint8_t>{0x09, 0x08, 0xB0, 0x04}));
    ASSERT_TRUE(reader.QueryValue(L"\\", value));
    // A single backslash selects the fixed information, which has 52 bytes when its size is left
    // at the default.
    EXPECT_EQ(value.size(), 52u);
}

}  // namespace
