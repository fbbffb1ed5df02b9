/*
 * Checks that a ProfileSnapshot, built from a file, gives the same answers as ReadProfileString
 * and ReadProfileInt, which take the file's path on each call. Each test writes a file into a
 * temporary folder, builds the snapshot and sends the same queries down both routes, so the
 * per-call functions supply the expected result. A few fixed expectations stand beside these,
 * since two routes that share a mistake would still agree. The order matters: write the file,
 * build the snapshot, compare, and change the file only afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TestSupport.h"
#include "platform/profile/Profile.h"
#include "platform/text/Text.h"

namespace {

// A snapshot answers every question as the per-call functions do on the same file.
TEST(ProfileSnapshotTest, AnswersAsTheFunctionsDo) {
    qvtest::TempDir dir;
    const std::string text =
        "orphan=before any section\r\n"
        "; comment=not a key\r\n"
        "[Device]\r\n"
        "  ChipName = A B \r\n"
        "chipname=the first key wins\r\n"
        "Quoted=\"  kept  \"\r\n"
        "Single='x'\r\n"
        "Half=\"open\r\n"
        "Neg=-5\r\n"
        "Lead=12abc\r\n"
        "Empty=\r\n"
        "Long=0123456789\r\n"
        "NoEquals\r\n"
        "[ device ]\r\n"
        "Second=the first section wins\r\n"
        "[Code]\r\n"
        "Directives=#include <x.h>\\n%c\r\n"
        "[]\r\n"
        "Blank=1\r\n"
        "[Other]\n"
        "Key=\xE9t\xE9\n";  // Windows-1252 bytes
    const std::wstring file = plat::FromPath(dir / "chip.qvd");
    qvtest::WriteAll(dir / "chip.qvd", text);
    const plat::ProfileSnapshot snapshot(file);

    struct Query {
        const wchar_t* section;
        const wchar_t* key;
    };
    // Besides plain hits, these ask with other case and outer blanks, for a key that stands before
    // any section, for empty names, and for a comment line as if it were a key.
    const Query queries[] = {
        {L"Device", L"ChipName"}, {L"DEVICE", L" chipname "},
        {L"Device", L"Quoted"},   {L"Device", L"Single"},
        {L"Device", L"Half"},     {L"Device", L"Neg"},
        {L"Device", L"Lead"},     {L"Device", L"Empty"},
        {L"Device", L"Long"},     {L"Device", L"NoEquals"},
        {L"Device", L"Second"},   {L"Device", L"orphan"},
        {L"Device", L""},         {L"", L"Blank"},
        {L"Code", L"Directives"}, {L"Other", L"Key"},
        {L"Missing", L"Key"},     {L"Device", L"; comment"},
    };
    for (const Query& q : queries) {
        // Size counts the terminator: 5 cuts "0123456789" to "0123" and 1 leaves an empty text.
        // For 0 the test asks only that both routes agree.
        for (size_t buffer : {plat::kProfileUnlimited, size_t{8192}, size_t{5}, size_t{1}, size_t{0}}) {
            EXPECT_EQ(snapshot.ReadString(q.section, q.key, L"  default  ", buffer),
                      plat::ReadProfileString(file, q.section, q.key, L"  default  ", buffer))
                << plat::ToUtf8(q.section) << "/" << plat::ToUtf8(q.key) << " " << buffer;
        }
        EXPECT_EQ(snapshot.ReadInt(q.section, q.key, 77), plat::ReadProfileInt(file, q.section, q.key, 77))
            << plat::ToUtf8(q.section) << "/" << plat::ToUtf8(q.key);
    }
    // E9 followed by "t" is not valid UTF-8, so these bytes must read as Windows-1252.
    EXPECT_EQ(snapshot.ReadString(L"Other", L"Key"), L"\u00e9t\u00e9");

    // The snapshot keeps what it read; a missing file reads as an empty one.
    qvtest::WriteAll(dir / "chip.qvd", std::string("[Device]\r\nChipName=changed\r\n"));
    EXPECT_EQ(snapshot.ReadString(L"Device", L"ChipName"), L"A B");
    const plat::ProfileSnapshot none(plat::FromPath(dir / "none.qvd"));
    EXPECT_EQ(none.ReadString(L"Device", L"ChipName", L"NOTFOUND"), L"NOTFOUND");
    EXPECT_EQ(none.ReadInt(L"Device", L"Pins", -1), -1);
}

// Many keys and sections, with other spellings of the same names: the first of each still
// answers, as the per-call functions find it, in the file's encodings.
TEST(ProfileSnapshotTest, ManyNamesAnswerAsTheFunctionsDo) {
    qvtest::TempDir dir;
    std::string text = "[Defines]\r\n";
    for (int i = 0; i < 300; ++i) {
        // Multiples of 7 get a second line in capitals, so Define7 is followed by DEFINE7, whose
        // value must never come back.
        text += "Define" + std::to_string(i) + " = #define D" + std::to_string(i) + "\r\n";
        if (i % 7 == 0) text += "DEFINE" + std::to_string(i) + "=later spelling\r\n";
    }
    for (int s = 0; s < 40; ++s) text += "[Section" + std::to_string(s) + "]\r\nKey=" + std::to_string(s) + "\r\n";
    text += "[defines]\r\nDefine1=second section\r\nExtra=x\r\n";
    for (const bool wide : {false, true}) {
        std::string bytes = text;
        if (wide) {
            bytes = "\xFF\xFE";
            // The text is plain ASCII, so a zero byte after each character makes it UTF-16LE.
            for (const char c : text) bytes += std::string{c, '\0'};
        }
        qvtest::WriteAll(dir / "many.qvd", bytes);
        const std::wstring file = plat::FromPath(dir / "many.qvd");
        const plat::ProfileSnapshot snapshot(file);
        // The file's names end at Define299, so 300 and 301 test the default. Odd numbers ask in
        // lower case.
        for (int i = 0; i < 302; i += 1) {
            const std::wstring key = (i % 2 ? L"define" : L"Define") + std::to_wstring(i);
            EXPECT_EQ(snapshot.ReadString(L"DEFINES", key, L"NOTFOUND"),
                      plat::ReadProfileString(file, L"DEFINES", key, L"NOTFOUND"))
                << wide << " " << i;
        }
        EXPECT_EQ(snapshot.ReadString(L"Defines", L"define7"), L"#define D7");
        // Extra stands only in the second section of that name, which must not be searched.
        EXPECT_EQ(snapshot.ReadString(L"Defines", L"Extra", L"NOTFOUND"), L"NOTFOUND");
        // Section40 does not exist, so the last round expects -1 from both routes.
        for (int s = 0; s < 41; ++s) {
            const std::wstring section = L"section" + std::to_wstring(s);
            EXPECT_EQ(snapshot.ReadInt(section, L"KEY", -1), plat::ReadProfileInt(file, section, L"KEY", -1)) << s;
        }
    }
}

}  // namespace
