// The COFF symbol reader on files built byte by byte: both entry sizes, string-table
// names, auxiliary entries, the warnings, and truncated or lying files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CoffFixture.h"
#include "ProjectFixture.h"
#include "document/CICD.h"
#include "model/VarManager.h"

namespace qvdoc {
namespace {

class CoffReaderTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        VarManager& g = doc->GetVarManager();
        g.AddVariable(L"count", VAR_BYTE, L"");
        g.AddVariable(L"speed", VAR_INT, L"");
        g.AddVariable(L"temperature", VAR_FLOAT, L"");
        g.AddVariable(L"buf[10]", VAR_UINT16, L"");
        g.AddVariable(L"abcd", VAR_BYTE, L"");
    }
    bool Read(const CoffBuilder& coff) { return ReadBytes(coff.Build()); }
    bool ReadBytes(const std::vector<std::uint8_t>& bytes) {
        const auto path = dir.path() / "prog.cof";
        CoffBuilder::Write(path, bytes);
        messages.texts.clear();
        return icd.ReadCoffFile(W(path), doc->GetVarManager());
    }
    int Address(const wchar_t* key) { return icd.GetTargetAddress(key); }
    static CoffBuilder Program(std::uint16_t magic) {
        CoffBuilder coff;
        coff.magic = magic;
        coff.symbols = {{".file", 0, 1, 0xFFFE, 0, 103}, {"main", 0x0068, 0, 1, 0x20, 2},  {"QVV_COUNT", 0x800100},
                        {"QVV_SPEED", 0x800101},         {"QVV_TEMPERATURE", 0x800103, 0}, {"QVV_BUF", 0x800107, 1},
                        {"QVV_ABCD", 0x80011B},          {"QVV_NOSUCH", 0x800200},         {"count", 0x900000}};
        return coff;
    }

    CICD icd{nullptr};
};

TEST_F(CoffReaderTest, BothEntrySizesGiveTheFlowchartVariablesTheirAddresses) {
    for (const std::uint16_t magic : {0x1234, 0x0A12, 0x1236, 0x1240}) {
        SCOPED_TRACE(magic);
        const CoffBuilder coff = Program(magic);
        ASSERT_TRUE(Read(coff));
        EXPECT_TRUE(messages.texts.empty()) << plat::ToUtf8(messages.texts.front());
        EXPECT_EQ(icd.GetSymbolEntrySize(), magic == 0x1240 ? 20 : 18);
        EXPECT_EQ(icd.GetSymbolEntryCount(), 11u);
        EXPECT_EQ(icd.GetStringTableOffset(), icd.GetSymbolTableOffset() + 11u * coff.EntrySize());
        EXPECT_EQ(icd.GetEntriesWalked(), 11u);
        EXPECT_EQ(Address(L"COUNT"), 0x800100);
        EXPECT_EQ(Address(L"SPEED"), 0x800101);
        // A name longer than 8 characters comes from the string table.
        EXPECT_EQ(Address(L"TEMPERATURE"), 0x800103);
        EXPECT_EQ(Address(L"BUF"), 0x800107);
        // Exactly 8 characters: no terminating zero in the entry.
        EXPECT_EQ(Address(L"ABCD"), 0x80011B);
        // Symbols that are no flowchart variable, or name none, give no address.
        EXPECT_EQ(Address(L"NOSUCH"), -1);
        EXPECT_EQ(Address(L"MAIN"), -1);
    }
}

TEST_F(CoffReaderTest, LaterSymbolWinsAndUnnamedVariablesKeepTheirAddress) {
    CoffBuilder first = Program(0x1234);
    ASSERT_TRUE(Read(first));
    CoffBuilder second;
    second.symbols = {{"QVV_COUNT", 0x10}, {"QVV_COUNT", 0x20}};
    ASSERT_TRUE(Read(second));
    EXPECT_EQ(Address(L"COUNT"), 0x20);
    EXPECT_EQ(Address(L"SPEED"), 0x800101);
}

TEST_F(CoffReaderTest, AuxiliaryEntriesAreCountedWithTheirSymbol) {
    CoffBuilder coff;
    coff.symbols = {{"QVV_SPEED", 0x60, 2}, {"QVV_COUNT", 0x61, 0}};
    ASSERT_TRUE(Read(coff));
    EXPECT_EQ(icd.GetEntriesWalked(), 4u);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(Address(L"SPEED"), 0x60);
    EXPECT_EQ(Address(L"COUNT"), 0x61);

    // The header counts fewer entries than the last symbol's auxiliary entries need (short
    // names: the string table the header points at is not the real one).
    coff.symbols = {{"QVV_BUF", 0x62, 0}, {"QVV_ABCD", 0x63, 3}};
    coff.entryCount = 3;
    ASSERT_TRUE(Read(coff));
    EXPECT_EQ(icd.GetEntriesWalked(), 5u);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], L"Warning: m_iVarSymbolCount != mFileHeader.f_nsyms");
    EXPECT_EQ(Address(L"BUF"), 0x62);
    EXPECT_EQ(Address(L"ABCD"), 0x63);
}

TEST_F(CoffReaderTest, HeaderWarningsLetTheReadContinue) {
    CoffBuilder unknown = Program(0x7777);
    ASSERT_TRUE(Read(unknown));
    EXPECT_TRUE(messages.Saw(33435));
    EXPECT_EQ(icd.GetSymbolEntrySize(), 18);
    EXPECT_EQ(Address(L"COUNT"), 0x800100);

    CoffBuilder noOptional = Program(0x1234);
    noOptional.optionalSize = 0;
    ASSERT_TRUE(Read(noOptional));
    EXPECT_TRUE(messages.Saw(33436));
    EXPECT_EQ(Address(L"SPEED"), 0x800101);
}

TEST_F(CoffReaderTest, FilesThatCannotBeOpenedFail) {
    messages.texts.clear();
    EXPECT_FALSE(icd.ReadCoffFile(W(dir.path() / "missing.cof"), doc->GetVarManager()));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find(L"[33432]\n"), std::wstring::npos);
    EXPECT_NE(messages.texts[0].find(L"No such file"), std::wstring::npos);

    std::filesystem::create_directory(dir.path() / "folder.cof");
    EXPECT_FALSE(icd.ReadCoffFile(W(dir.path() / "folder.cof"), doc->GetVarManager()));
    EXPECT_TRUE(messages.Saw(33432));
}

TEST_F(CoffReaderTest, TruncatedFilesFailCleanlyAndChangeNothing) {
    const auto full = Program(0x1240).Build();
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        CICD fresh(nullptr);
        const auto path = dir.path() / "cut.cof";
        CoffBuilder::Write(path, std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<long>(length)));
        messages.texts.clear();
        const bool ok = fresh.ReadCoffFile(W(path), doc->GetVarManager());
        // Only the string table's tail may be missing for a read to succeed.
        if (length < fresh.GetStringTableOffset() || length < 20) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(messages.Saw(33435));
            EXPECT_EQ(fresh.GetTargetAddress(L"COUNT"), -1);
        }
    }
}

TEST_F(CoffReaderTest, LyingCountsAndOffsetsFailCleanly) {
    struct Case {
        const char* what;
        std::function<void(CoffBuilder&)> lie;
    };
    const Case cases[] = {
        {"symbol table past the end", [](CoffBuilder& c) { c.symbolOffset = 0xFFFFFFF0u; }},
        {"entry count past the end", [](CoffBuilder& c) { c.entryCount = 0xFFFFFFFFu; }},
        {"entry count far too large", [](CoffBuilder& c) { c.entryCount = 400; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoffBuilder coff = Program(0x1234);
        c.lie(coff);
        CICD fresh(nullptr);
        const auto path = dir.path() / "lie.cof";
        CoffBuilder::Write(path, coff.Build());
        messages.texts.clear();
        EXPECT_FALSE(fresh.ReadCoffFile(W(path), doc->GetVarManager()));
        EXPECT_TRUE(messages.Saw(33435));
        EXPECT_EQ(fresh.GetTargetAddress(L"COUNT"), -1);
    }

    // A string-table offset outside the file.
    CoffBuilder coff;
    coff.symbols = {{"QVV_COUNT", 0x10}, {"QVV_TEMPERATURE", 0x11}};
    auto bytes = coff.Build();
    const size_t entry = 20 + 16 + 2 * 40 + 18;
    for (int i = 0; i < 4; ++i) bytes[entry + 4 + static_cast<size_t>(i)] = 0xFF;
    CICD fresh(nullptr);
    const auto path = dir.path() / "name.cof";
    CoffBuilder::Write(path, bytes);
    EXPECT_FALSE(fresh.ReadCoffFile(W(path), doc->GetVarManager()));
    EXPECT_EQ(fresh.GetTargetAddress(L"COUNT"), -1);
}

TEST_F(CoffReaderTest, NameRunningToTheEndOfTheFileStopsThere) {
    CoffBuilder coff;
    coff.symbols = {{"QVV_TEMPERATURE", 0x44}};
    auto bytes = coff.Build();
    bytes.pop_back();  // the name's terminating zero
    ASSERT_TRUE(ReadBytes(bytes));
    EXPECT_EQ(icd.ReadCoffName(4), L"QVV_TEMPERATURE");
    EXPECT_EQ(Address(L"TEMPERATURE"), 0x44);
    // Reads past the image give zeros.
    EXPECT_EQ(icd.CoffByte(bytes.size()), 0);
    EXPECT_EQ(icd.CoffU32(bytes.size() + 100), 0u);
}

TEST_F(CoffReaderTest, DocumentReadsTheFileBesideTheProject) {
    doc->SetPathName(W(dir.path() / "blink.qvf"));
    CoffBuilder::Write(dir.path() / "blink.cof", Program(0x1234).Build());
    ASSERT_TRUE(doc->ReadCoffSymbols());
    EXPECT_EQ(doc->GetIcd().GetTargetAddress(L"COUNT"), 0x800100);
    std::filesystem::remove(dir.path() / "blink.cof");
    EXPECT_FALSE(doc->ReadCoffSymbols());
}

}  // namespace
}  // namespace qvdoc
