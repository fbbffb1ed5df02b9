#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/text/Text.h"
#include "support/CDualFile.h"

namespace {

std::vector<std::uint8_t> Units(std::initializer_list<char16_t> units) {
    std::vector<std::uint8_t> bytes;
    for (char16_t u : units) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

std::vector<std::wstring> ReadLines(CDualFile& file) {
    std::vector<std::wstring> lines;
    std::wstring line = L"stale";
    while (file.ReadString(line)) lines.push_back(line);
    EXPECT_EQ(line, L"");
    return lines;
}

TEST(CDualFile, Utf16WritesCodeUnitsWithoutLineEnds) {
    plat::MemFile mem;
    CDualFile file(&mem);
    file.WriteString(L"ab");
    file.WriteString(L"\r\n");
    file.WriteString(L"\u20ac\U0001F600");
    EXPECT_EQ(mem.Data(), Units({'a', 'b', 13, 10, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(file.GetLength(), 7u);
    EXPECT_EQ(file.GetPosition(), 7u);

    file.SeekToBegin();
    EXPECT_EQ(ReadLines(file), (std::vector<std::wstring>{L"ab", L"\u20ac\U0001F600"}));
}

TEST(CDualFile, Utf16LineRules) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<std::wstring> lines;
    };
    std::vector<std::uint8_t> odd = Units({'x', 10, 'y'});
    odd.push_back('z');
    const Case cases[] = {
        {"empty lines are never returned", Units({13, 10, 13, 10, 'x', 13, 10}), {L"x"}},
        {"CR or LF alone ends a line", Units({'a', 13, 'b', 10, 10, 'c'}), {L"a", L"b", L"c"}},
        {"a last line without a line end", Units({'a', 'b'}), {L"ab"}},
        {"a byte-order mark is a character", Units({0xFEFF, 'h', 'i', 13, 10}), {L"\uFEFFhi"}},
        {"a trailing odd byte ends the input", odd, {L"x", L"y"}},
        {"nothing at all", {}, {}},
    };
    for (const Case& c : cases) {
        plat::MemFile mem(c.bytes);
        CDualFile file(&mem);
        EXPECT_EQ(ReadLines(file), c.lines) << c.what;
    }
}

TEST(CDualFile, Utf16ReadStringBufferHonoursItsLimit) {
    plat::MemFile mem(Units({13, 'a', 'b', 'c', 'd', 'e', 'f', 10, 'g', 0xD83D, 0xDE00, 'h', 0xD83D, 'i'}));
    CDualFile file(&mem);
    wchar_t buffer[4] = {1, 1, 1, 1};
    EXPECT_EQ(file.ReadStringBuffer(buffer, 4), buffer);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    EXPECT_EQ(file.ReadStringBuffer(buffer, 4), buffer);
    EXPECT_EQ(std::wstring(buffer), L"def");
    // A surrogate pair is one character; an unpaired high surrogate is replaced.
    EXPECT_EQ(file.ReadStringBuffer(buffer, 4), buffer);
    EXPECT_EQ(std::wstring(buffer), L"g\U0001F600h");
    EXPECT_EQ(file.ReadStringBuffer(buffer, 4), buffer);
    EXPECT_EQ(std::wstring(buffer), L"\uFFFDi");
    EXPECT_EQ(file.ReadStringBuffer(buffer, 4), nullptr);
    EXPECT_EQ(buffer[0], 0);
    // With no room for a character nothing is read.
    file.SeekToBegin();
    EXPECT_EQ(file.ReadStringBuffer(buffer, 1), nullptr);
    EXPECT_EQ(file.GetPosition(), 0u);
}

TEST(CDualFile, Utf16PositionsCountCharactersButSeekReadAndWriteCountBytes) {
    plat::MemFile mem(std::vector<std::uint8_t>(10, 'x'));
    CDualFile file(&mem);
    EXPECT_EQ(file.GetLength(), 5u);
    EXPECT_EQ(file.Seek(4, plat::File::begin), 4u);
    EXPECT_EQ(file.GetPosition(), 2u);
    std::uint8_t bytes[3];
    EXPECT_EQ(file.Read(bytes, 3), 3u);
    EXPECT_EQ(file.GetPosition(), 3u);  // byte 7
    file.Write("ab", 2);
    EXPECT_EQ(mem.GetLength(), 10u);
    EXPECT_EQ(mem.Data()[7], 'a');
    file.Flush();
    file.Abort();
    file.Close();
}

TEST(CDualFile, EightBitBackEndIsTheTextFile) {
    qvtest::TempDir dir;
    const std::wstring path = plat::FromPath(dir / "code.c");
    {
        plat::TextFile text;
        ASSERT_TRUE(text.Open(path, plat::DiskFile::modeCreate | plat::DiskFile::modeWrite));
        CDualFile file(&text);
        file.WriteString(L"caf\u00e9 \u20ac\n\nlast");
        EXPECT_EQ(file.GetLength(), 12u);  // bytes, not characters
        file.Close();
    }
    EXPECT_EQ(qvtest::ReadAll(dir / "code.c"),
              (std::vector<unsigned char>{'c', 'a', 'f', 0xE9, ' ', 0x80, '\n', '\n', 'l', 'a', 's', 't'}));

    // Lines come back without their ends; empty lines are lines here, and the CR of a
    // Windows line end goes with it.
    qvtest::WriteAll(dir / "win.txt", std::string("one\r\n\r\ntwo\rstill two\nthree"));
    plat::TextFile text;
    ASSERT_TRUE(text.Open(plat::FromPath(dir / "win.txt"), plat::DiskFile::modeRead));
    CDualFile file(&text);
    EXPECT_EQ(ReadLines(file), (std::vector<std::wstring>{L"one", L"", L"two\rstill two", L"three"}));

    file.SeekToBegin();
    wchar_t buffer[3];
    std::vector<std::wstring> pieces;
    while (file.ReadStringBuffer(buffer, 3)) pieces.push_back(buffer);
    EXPECT_EQ(pieces, (std::vector<std::wstring>{L"on", L"e", L"", L"tw", L"o\r", L"st", L"il", L"l ", L"tw", L"o",
                                                 L"th", L"re", L"e"}));
    file.Abort();
    file.Abort();  // closing twice reports nothing
}

TEST(CDualFile, WrapperNeverTouchesTheBackEndOnceGone) {
    auto mem = std::make_unique<plat::MemFile>();
    auto file = std::make_unique<CDualFile>(mem.get());
    file->WriteString(L"x");
    mem.reset();
    file.reset();  // the sanitizer run fails if the destructor used the file
}

}  // namespace
