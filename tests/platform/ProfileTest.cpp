/*
 * Checks reading, listing and writing of profile files, both through the GetPrivateProfile and
 * WritePrivateProfile calls, which take buffers and null names, and through the string-based
 * functions beside them. Each test starts with a fresh folder that holds the same sample file.
 * Reading tests compare values, returned counts and buffer contents; writing tests compare the
 * whole file byte for byte, because text that was not edited has to survive unchanged. Several
 * tests write in steps, each building on the file the step before left, so the order of the calls
 * is part of what is checked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "common/Unprivileged.h"
#include "platform/profile/Profile.h"
#include "platform/text/Text.h"

using namespace plat;

namespace {

// Takes the bytes as they are, zeros included, so UTF-16 files compare exactly and no line end is
// converted.
std::string ReadText(const std::filesystem::path& file) {
    const auto bytes = qvtest::ReadAll(file);
    return std::string(bytes.begin(), bytes.end());
}

// Writes the mark FF FE and then each code unit low byte first: U+00E9 becomes E9 00, and U+1D11E,
// the pair D834 DD1E, becomes 34 D8 1E DD. Units are not checked, so a test can put a lone
// surrogate into a file.
std::string Utf16File(std::u16string_view text) {
    std::string out = "\xFF\xFE";
    for (char16_t u : text) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

// A chip-definition-like file in Windows-1252 with CR LF line ends.
const std::string kDevice =
    "; chip definition\r\n"
    "orphan=before any section\r\n"
    "[Device]\r\n"
    "ChipName = PIC16F84A \r\n"
    "chipname=the first key wins\r\n"
    "Pins=18\r\n"
    "Neg=-5\r\n"
    "Plus= +7\r\n"
    "Lead=12abc\r\n"
    "Word=abc\r\n"
    "Empty=\r\n"
    "Spaces =   padded value   \r\n"
    "Quoted=\"  kept blanks  \"\r\n"
    "Single='single'\r\n"
    "Mismatch=\"open'\r\n"
    "Lone=\"\r\n"
    "Pair=\"\"\r\n"
    "; Commented=1\r\n"
    "   ;Indented=2\r\n"
    "NoEquals line\r\n"
    "Long=0123456789\r\n"
    "Accent=caf\xE9 \x80\r\n"
    "[ Spaced Section ]\r\n"
    "  k  =  v\r\n"
    "[device]\r\n"
    "Pins=99\r\n"
    "Extra=only in the second [Device]\r\n"
    "[Code]\r\n"
    "int x = 5;\r\n"
    "Directives=\"#include \\n\"\r\n"
    "[Last]\r\n"
    "tail=no line end";

class ProfileTest : public ::testing::Test {
protected:
    // Runs before each test, so edits made by one test never reach another.
    void SetUp() override { qvtest::WriteAll(m_dir / "chip.qvd", kDevice); }
    std::wstring File(const char* name = "chip.qvd") const { return FromPath(m_dir / name); }
    qvtest::TempDir m_dir;
};

}  // namespace

TEST_F(ProfileTest, ReadsAsThePlatformDoes) {
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* def;
        // Buffer size in characters, terminator included; the expected text is therefore at most
        // size - 1 long.
        DWORD size;
        std::wstring expected;
    };
    // Quotes come off only as a matching pair around the whole value: Mismatch opens with one kind
    // and ends with the other, and Lone has a single quote, so both keep theirs. Blanks inside a
    // pair stay, while blanks around an unquoted value go.
    const Case cases[] = {
        {L"Device", L"ChipName", L"NF", 100, L"PIC16F84A"},
        {L"DEVICE", L"CHIPNAME", L"NF", 100, L"PIC16F84A"},  // case; the first key wins
        {L"Device", L"Pins", L"NF", 100, L"18"},             // the first section wins
        {L"device", L"Extra", L"NF", 100, L"NF"},            // a later one is not searched
        {L"Device", L"Spaces", L"NF", 100, L"padded value"},
        {L"Device", L"Quoted", L"NF", 100, L"  kept blanks  "},
        {L"Device", L"Single", L"NF", 100, L"single"},
        {L"Device", L"Mismatch", L"NF", 100, L"\"open'"},
        {L"Device", L"Lone", L"NF", 100, L"\""},
        {L"Device", L"Pair", L"NF", 100, L""},
        {L"Device", L"Empty", L"NF", 100, L""},  // there, so not the default
        {L"Device", L"Commented", L"NF", 100, L"NF"},
        {L"Device", L"; Commented", L"NF", 100, L"NF"},
        {L"Device", L"Indented", L"NF", 100, L"NF"},
        {L"Device", L"NoEquals line", L"NF", 100, L"NF"},
        {L"Device", L"orphan", L"NF", 100, L"NF"},
        {L"", L"orphan", L"NF", 100, L"NF"},
        {L"Device", L"", L"NF", 100, L"NF"},
        {L"Device", L"Missing", L"dflt   ", 100, L"dflt"},    // the default loses trailing blanks
        {L"Device", L"Missing", L"  d \t ", 100, L"  d \t"},  // only blanks, only at its end
        {L"Device", L"Missing", L"   ", 100, L" "},           // but keeps its first character
        {L"Device", L"Missing", nullptr, 100, L""},
        {L"Nowhere", L"Pins", L"NF", 100, L"NF"},
        {L"  spaced section ", L" K ", L"NF", 100, L"v"},
        {L"Device", L"Accent", L"NF", 100, L"caf\u00e9 \u20ac"},
        {L"Code", L"int x", L"NF", 100, L"5;"},  // a C line with "=" is a key, as on the platform
        {L"Code", L"Directives", L"NF", 100, L"#include \\n"},
        {L"Last", L"tail", L"NF", 100, L"no line end"},
        {L"Device", L"Long", L"NF", 5, L"0123"},  // size - 1 characters
        {L"Device", L"Long", L"NF", 11, L"0123456789"},
        {L"Device", L"Long", L"NF", 1, L""},
        {L"Device", L"Missing", L"abcdef", 4, L"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(std::wstring(c.section) + L"/" + c.key));
        // Filled with "#" so that cells the call did not write cannot pass for terminators.
        std::vector<wchar_t> buffer(c.size, L'#');
        const DWORD n = GetPrivateProfileString(c.section, c.key, c.def, buffer.data(), c.size, File().c_str());
        // The count leaves out the terminator: Long with size 5 gives "0123" and returns 4.
        EXPECT_EQ(n, c.expected.size());
        EXPECT_EQ(std::wstring(buffer.data()), c.expected);
        // The string form must agree with the buffer form, cut included. A null default is handed
        // over as an empty one, which gives the same answer.
        EXPECT_EQ(ReadProfileString(File(), c.section, c.key, c.def ? c.def : L"", c.size), c.expected);
    }
    wchar_t untouched = L'#';
    // Size 0 has no room even for a terminator, so the call returns 0 and must leave the cell
    // alone.
    EXPECT_EQ(GetPrivateProfileString(L"Device", L"Pins", L"", &untouched, 0, File().c_str()), 0u);
    EXPECT_EQ(untouched, L'#');
    EXPECT_EQ(ReadProfileString(File(), L"Device", L"ChipName"), L"PIC16F84A");  // no cut by default

    struct IntCase {
        const wchar_t* key;
        INT expected;
    };
    // The default 42 is for a key that is missing or empty. A value that starts with no number
    // gives 0 instead, and digits count up to the first other character, so "12abc" gives 12.
    const IntCase ints[] = {{L"Pins", 18},  {L"Neg", -5},     {L"Plus", 7},   {L"Lead", 12},   {L"Word", 0},
                            {L"Empty", 42}, {L"Missing", 42}, {L"Quoted", 0}, {L"ChipName", 0}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(ToUtf8(c.key));
        EXPECT_EQ(GetPrivateProfileInt(L"Device", c.key, 42, File().c_str()), c.expected);
        EXPECT_EQ(ReadProfileInt(File(), L"device", c.key, 42), c.expected);
    }

    // A missing file reads as an empty one.
    const std::wstring none = File("none.qvd");
    EXPECT_EQ(ReadProfileString(none, L"Device", L"Pins", L"NOTFOUND", 8192), L"NOTFOUND");
    EXPECT_EQ(GetPrivateProfileInt(L"Device", L"Pins", -1, none.c_str()), -1);
    EXPECT_TRUE(ReadProfileSectionNames(none).empty());
    // An empty path behaves like a missing file: the default comes back.
    EXPECT_EQ(ReadProfileString(L"", L"Device", L"Pins", L"x"), L"x");
}

TEST_F(ProfileTest, ListsSectionsAndKeysInFileOrder) {
    using Names = std::vector<std::wstring>;
    // Names come back trimmed but in their own spelling, and a repeated section is listed again,
    // although lookups stop at the first.
    EXPECT_EQ(ReadProfileSectionNames(File()), (Names{L"Device", L"Spaced Section", L"device", L"Code", L"Last"}));
    // Keys come from the first matching section alone, so Extra is absent. A repeated key is
    // listed twice; comment lines and the line without "=" are left out.
    EXPECT_EQ(ReadProfileKeyNames(File(), L"DEVICE"),
              (Names{L"ChipName", L"chipname", L"Pins", L"Neg", L"Plus", L"Lead", L"Word", L"Empty", L"Spaces",
                     L"Quoted", L"Single", L"Mismatch", L"Lone", L"Pair", L"Long", L"Accent"}));
    EXPECT_EQ(ReadProfileKeyNames(File(), L"Code"), (Names{L"int x", L"Directives"}));
    EXPECT_TRUE(ReadProfileKeyNames(File(), L"Nowhere").empty());

    // The buffer form: every name terminated, one more terminator at the end.
    std::vector<wchar_t> buffer(100, L'#');
    // The names with their terminators take 7 + 15 + 7 + 5 + 5 = 39 characters and the closing
    // terminator makes 40. The length is given because the text would otherwise end at its first
    // zero.
    const std::wstring all(L"Device\0Spaced Section\0device\0Code\0Last\0\0", 40);
    // A full list returns its length without the closing terminator: 40 - 1 = 39.
    EXPECT_EQ(GetPrivateProfileString(nullptr, L"ignored", L"x", buffer.data(), 100, File().c_str()), 39u);
    EXPECT_EQ(std::wstring(buffer.data(), 40), all);
    // Cut: the last name that fits partly is cut and doubly terminated; size - 2 comes back.
    std::vector<wchar_t> small(10, L'#');
    // Ten cells hold "Device", its terminator, one letter of the next name and two terminators: 6
    // + 1 + 1 + 2. The result is 10 - 2 = 8.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, nullptr, small.data(), 10, File().c_str()), 8u);
    EXPECT_EQ(std::wstring(small.data(), 10), std::wstring(L"Device\0S\0\0", 10));
    // A list that fills the buffer exactly counts as cut, as on the platform: all of it is
    // there, but size - 2 comes back.
    std::vector<wchar_t> exact(40, L'#');
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, nullptr, exact.data(), 40, File().c_str()), 38u);
    EXPECT_EQ(std::wstring(exact.data(), 40), all);
    // One cell more than the 40 needed is what tells a complete list from a cut one, so 39 comes
    // back again.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, nullptr, buffer.data(), 41, File().c_str()), 39u);
    std::vector<wchar_t> keys(30, L'#');
    // "int x" and "Directives" with their terminators take 6 + 11 = 17 characters; the closing one
    // makes 18.
    EXPECT_EQ(GetPrivateProfileString(L"Code", nullptr, L"x", keys.data(), 30, File().c_str()), 17u);
    EXPECT_EQ(std::wstring(keys.data(), 18), std::wstring(L"int x\0Directives\0\0", 18));
    EXPECT_EQ(GetPrivateProfileString(L"Code", nullptr, L"x", keys.data(), 19, File().c_str()), 17u);
    // Filled afresh because the earlier calls left the same list here; the "#" expected in cell 18
    // shows that the next call stays within the 18 cells it was given.
    std::fill(keys.begin(), keys.end(), L'#');
    // Exactly 18 cells counts as cut, so 18 - 2 = 16 comes back although both names are whole.
    EXPECT_EQ(GetPrivateProfileString(L"Code", nullptr, L"x", keys.data(), 18, File().c_str()), 16u);
    EXPECT_EQ(std::wstring(keys.data(), 19), std::wstring(L"int x\0Directives\0\0#", 19));
    // Nothing to list: an empty list.
    EXPECT_EQ(GetPrivateProfileString(L"Nowhere", nullptr, L"x", keys.data(), 30, File().c_str()), 0u);
    // The default "x" is not used when a list is asked for; the buffer starts with a terminator
    // instead.
    EXPECT_EQ(keys[0], L'\0');
}

TEST_F(ProfileTest, ReadsEveryEncodingAndLineEnd) {
    struct Case {
        const char* what;
        std::string bytes;
        const wchar_t* key;
        std::wstring expected;
    };
    // The same letter is spelled C3 A9 in UTF-8 and E9 in Windows-1252, so the reader has to tell
    // the encodings apart by content when there is no mark. The surrogate pair must come back as
    // the one character U+1D11E.
    const Case cases[] = {
        {"UTF-8", "[S]\nk=caf\xC3\xA9\n", L"k", L"caf\u00e9"},
        {"UTF-8 with mark", "\xEF\xBB\xBF[S]\r\nk=\xE2\x82\xAC\r\n", L"k", L"\u20ac"},
        {"Windows-1252", "[S]\r\nk=caf\xE9\x80\r\n", L"k", L"caf\u00e9\u20ac"},
        {"UTF-16LE", Utf16File(u"[S]\r\nk=\u00e9\U0001D11E\r\nj=2"), L"k", L"\u00e9\U0001D11E"},
        {"UTF-16LE last line", Utf16File(u"[S]\r\nk=\u00e9\r\nj=2"), L"j", L"2"},
        {"CR line ends", "[S]\rk=v\rj=w", L"j", L"w"},
        {"mixed line ends", "[S]\r\nk=1\nj=2\rm=3", L"m", L"3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is overwritten for each case and read at once, so an answer kept from the
        // case before would fail here.
        qvtest::WriteAll(m_dir / "enc.ini", c.bytes);
        EXPECT_EQ(ReadProfileString(File("enc.ini"), L"s", c.key, L"NF"), c.expected);
    }
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFileByteForByte) {
    // E9 before a line end is not valid UTF-8, which makes this a Windows-1252 file. The last line
    // has no line end, so adding a section must first supply one.
    const std::string original =
        "; settings\r\n"
        "[Device]\r\n"
        "Pins = 18\r\n"
        "Old=remove me\r\n"
        "Name=caf\xE9\r\n"
        "\r\n"
        "; about Other\r\n"
        "[Other]\r\n"
        "a=1\r\n"
        "[Code]\r\n"
        "x=1";
    const auto file = m_dir / "edit.ini";
    qvtest::WriteAll(file, original);
    const std::wstring f = FromPath(file);

    ASSERT_TRUE(WriteProfileString(f, L"Device", L"PINS", L"20"));            // keeps its spelling and blanks
    ASSERT_TRUE(WriteProfileString(f, L"device", L"New", L"\u00e9t\u00e9"));  // after the section's last key
    ASSERT_TRUE(WriteProfileString(f, L"Added", L"Key", L"Value"));           // a new section at the end
    // New goes right after Name, ahead of the blank line and the comment that lead to [Other]. Its
    // text is stored as E9 74 E9, in the file's encoding. The line "x=1" gains CR LF, without
    // which "[Added]" would become part of its value.
    EXPECT_EQ(ReadText(file),
              "; settings\r\n"
              "[Device]\r\n"
              "Pins = 20\r\n"
              "Old=remove me\r\n"
              "Name=caf\xE9\r\n"
              "New=\xE9t\xE9\r\n"
              "\r\n"
              "; about Other\r\n"
              "[Other]\r\n"
              "a=1\r\n"
              "[Code]\r\n"
              "x=1\r\n"
              "[Added]\r\n"
              "Key=Value\r\n");

    ASSERT_TRUE(WritePrivateProfileString(L"Device", L"old", nullptr, f.c_str()));  // null value: delete the key
    // The section goes from its header to the next header. The comment above the header belongs to
    // the part before it and stays.
    ASSERT_TRUE(WritePrivateProfileString(L"OTHER", nullptr, nullptr, f.c_str()));  // null key: the section
    ASSERT_TRUE(WritePrivateProfileString(L"Code", L"x", L"\u03a9", f.c_str()));    // no such character: "?"
    // Deleting a key or section that is not there counts as success and leaves the file as it is.
    ASSERT_TRUE(WritePrivateProfileString(L"Device", L"Missing", nullptr, f.c_str()));
    ASSERT_TRUE(WritePrivateProfileString(L"Nowhere", nullptr, nullptr, f.c_str()));
    const std::string expected =
        "; settings\r\n"
        "[Device]\r\n"
        "Pins = 20\r\n"
        "Name=caf\xE9\r\n"
        "New=\xE9t\xE9\r\n"
        "\r\n"
        "; about Other\r\n"
        "[Code]\r\n"
        "x=?\r\n"
        "[Added]\r\n"
        "Key=Value\r\n";
    EXPECT_EQ(ReadText(file), expected);

    // Texts that would not read back as written are refused and change nothing.
    EXPECT_FALSE(WriteProfileString(f, L"Device", L"Pins", L"1\r\n[Injected]"));
    // The line would be "a=b=1", which reads back as key "a", so nothing could find "a=b" again.
    EXPECT_FALSE(WriteProfileString(f, L"Device", L"a=b", L"1"));
    // A line that starts with ";" reads as a comment.
    EXPECT_FALSE(WriteProfileString(f, L"Device", L";c", L"1"));
    // Names are trimmed on reading, so a blank key would end up with no name.
    EXPECT_FALSE(WriteProfileString(f, L"Device", L" ", L"1"));
    EXPECT_FALSE(WriteProfileString(f, L"", L"k", L"1"));
    // A line end would split the header over two lines.
    EXPECT_FALSE(WriteProfileString(f, L"New\nSection", L"k", L"1"));
    // A null key or value means deletion, but a null section names nothing to work on and is
    // refused.
    EXPECT_FALSE(WritePrivateProfileString(nullptr, L"k", L"v", f.c_str()));
    EXPECT_EQ(ReadText(file), expected);
    EXPECT_EQ(ReadProfileString(f, L"Device", L"New"), L"\u00e9t\u00e9");
}

TEST_F(ProfileTest, NewFilesAndOtherEncodingsAreWrittenInTheirForm) {
    const auto fresh = m_dir / "fresh.ini";
    // With no file to take a form from, the new one is UTF-8 without a mark, with LF line ends.
    ASSERT_TRUE(WriteProfileString(FromPath(fresh), L"S", L"k", L"\u00e9"));
    ASSERT_TRUE(WriteProfileString(FromPath(fresh), L"S", L"j", L"2"));
    EXPECT_EQ(ReadText(fresh), "[S]\nk=\xC3\xA9\nj=2\n");

    const auto wide = m_dir / "wide.ini";
    qvtest::WriteAll(wide, Utf16File(u"[S]\r\nk=1\r\n"));
    // The value must go out as the pair D834 DD1E, and the new section's lines as UTF-16 with CR
    // LF like the rest.
    ASSERT_TRUE(WriteProfileString(FromPath(wide), L"S", L"k", L"\U0001D11E"));
    ASSERT_TRUE(WriteProfileString(FromPath(wide), L"T", L"n", L"x"));
    EXPECT_EQ(ReadText(wide), Utf16File(u"[S]\r\nk=\U0001D11E\r\n[T]\r\nn=x\r\n"));
    // A key that does not decode (a lone surrogate reads as U+FFFD) keeps its bytes.
    qvtest::WriteAll(wide, Utf16File(u"[S]\r\nk\xD800 = 1\r\n"));
    // The key is asked for as it reads, with U+FFFD. Only the value is replaced, so D800 stays in
    // the file; writing the decoded key back would have changed it.
    ASSERT_TRUE(WriteProfileString(FromPath(wide), L"S", L"k\uFFFD", L"2"));
    EXPECT_EQ(ReadText(wide), Utf16File(u"[S]\r\nk\xD800 = 2\r\n"));

    // A UTF-16 file with an odd byte at its end: the byte stays last, apart from every line,
    // so what is written reads back and the values there stay whole.
    const auto odd = m_dir / "odd.ini";
    // The one byte "A" is half a code unit. Text added behind it would be shifted by a byte and
    // read as other characters.
    qvtest::WriteAll(odd, Utf16File(u"[S]\r\nk=1") + "A");
    ASSERT_TRUE(WriteProfileString(FromPath(odd), L"S", L"j", L"2"));
    ASSERT_TRUE(WriteProfileString(FromPath(odd), L"S", L"k", L"3"));
    // "k=1" had no line end, so the new line supplies CR LF first, and the loose byte moves behind
    // both lines.
    EXPECT_EQ(ReadText(odd), Utf16File(u"[S]\r\nk=3\r\nj=2\r\n") + "A");
    EXPECT_EQ(ReadProfileString(FromPath(odd), L"S", L"j"), L"2");

    // A rewritten line keeps its own line end; a new one takes the file's first.
    const auto mixed = m_dir / "mixed.ini";
    qvtest::WriteAll(mixed, "[S]\nk=1\r\nj=2\rl=3");
    // The three lines end in CR LF, in CR and in nothing; each rewrite must leave its own ending
    // alone, so the last still has none.
    for (const wchar_t* key : {L"k", L"j", L"l"}) ASSERT_TRUE(WriteProfileString(FromPath(mixed), L"S", key, L"0"));
    EXPECT_EQ(ReadText(mixed), "[S]\nk=0\r\nj=0\rl=0");
    ASSERT_TRUE(WriteProfileString(FromPath(mixed), L"S", L"m", L"4"));
    // The file's first line end is the LF after "[S]". It closes "l=0" and also ends the new line.
    EXPECT_EQ(ReadText(mixed), "[S]\nk=0\r\nj=0\rl=0\nm=4\n");

    // Deleting from a missing file creates nothing; a missing folder cannot be written.
    EXPECT_TRUE(DeleteProfileKey(FromPath(m_dir / "none.ini"), L"S", L"k"));
    EXPECT_TRUE(DeleteProfileSection(FromPath(m_dir / "none.ini"), L"S"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "none.ini"));
    EXPECT_FALSE(WriteProfileString(FromPath(m_dir / "no" / "such.ini"), L"S", L"k", L"v"));
    // Nothing is left beside the files.
    int files = 0;
    // A temporary file left by a write would raise this count, as would none.ini, had a delete
    // created it.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_dir.path())) ++files;
    EXPECT_EQ(files, 5);  // chip.qvd, fresh.ini, wide.ini, odd.ini, mixed.ini
}

TEST_F(ProfileTest, AReadOnlyFileIsNotWritten) {
    // Root may write every file: as root the check runs as an unprivileged user.
    qvtest::AsUnprivileged(m_dir.path(), [&] {
        const auto file = m_dir / "chip.qvd";
        // The file alone loses its write permission and the folder is left as it was, so the
        // refusal has to come from the file's own permission.
        std::filesystem::permissions(file, std::filesystem::perms::owner_read);
        EXPECT_FALSE(WriteProfileString(File(), L"Device", L"Pins", L"20"));
        EXPECT_EQ(ReadText(file), kDevice);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    });
}
