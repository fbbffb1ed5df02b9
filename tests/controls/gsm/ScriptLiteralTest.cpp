// A command script as the body of a C string literal (its text put in by the placeholder pass):
// the table of escapes, the line ends, the length bound, and every literal compiled by the
// host's gcc and by avr-gcc (read back from the chip's memory) giving the script's bytes back.
// The placeholder pass that keeps inserted scripts as they are.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/scripts/ScriptLiteral.h"
#include "controls/harness/ChipRun.h"
#include "platform/com/ComError.h"
#include "platform/text/Text.h"

namespace {

struct LiteralCase {
    std::wstring script, literal;
};

// The bytes a script stands for: its characters without line feeds, ended by one carriage
// return (a final typed one is that one).
std::string ScriptBytes(const std::wstring& script) {
    std::string bytes;
    for (wchar_t c : script)
        if (c != L'\n') bytes += static_cast<char>(c);
    if (bytes.empty() || bytes.back() != '\r') bytes += '\r';
    return bytes;
}

const std::vector<LiteralCase>& Cases() {
    static const std::vector<LiteralCase> cases{
        {L"", L"\\r"},
        {L"\n\n\n", L"\\r"},
        {L"AT\r\nATE0\r\n", L"AT\\rATE0\\r"},
        {L"AT\r\nATE0", L"AT\\rATE0\\r"},
        {L"\\n", L"\\\\n\\r"},
        {L"AT+CMGS=\"+441\"", L"AT+CMGS=\\\"+441\\\"\\r"},
        {L"w", L"w\\r"},
        {L"09 +=% ", L"09 +=% \\r"},
        {L"AT&W", L"AT&W\\r"},
        {L"ATZ\\r", L"ATZ\\\\r\\r"},
        {L"it's?", L"it\\'s\\?\\r"},
        {L"?\?=define", L"\\?\\?=define\\r"},
        {L"A\rB", L"A\\rB\\r"},
        {L"A\nB", L"AB\\r"},
        {L"\tAT\r\n\n", L"\tAT\\r"},
        {L"end\\", L"end\\\\\\r"},
        {L"\" ; int x; \"", L"\\\" ; int x; \\\"\\r"},
        {L"*/ %n %x", L"*/ %n %x\\r"},
    };
    return cases;
}

// The script's text put in by the placeholder pass where its placeholder stands in a literal.
std::wstring ScriptLiteral(const std::wstring& script) {
    const std::wstring text =
        placeholders::ReplaceOnce(L"s[] = \"%n\";", {{L"%n", scripts::ScriptLiteralText(script)}});
    return text.substr(7, text.size() - 9);
}

TEST(ScriptLiteral, EachScriptIsEscapedAndEndsInOneCarriageReturn) {
    for (const LiteralCase& k : Cases()) EXPECT_EQ(ScriptLiteral(k.script), k.literal) << plat::ToUtf8(k.script);
}

TEST(ScriptLiteral, ScriptsUpTo32766CharactersConvert) {
    EXPECT_EQ(scripts::ScriptLiteralText(std::wstring(32766, L'A')).size(), 32767u);
    for (size_t length : {32767u, 40000u}) {
        try {
            scripts::ScriptLiteralText(std::wstring(length, L'A'));
            ADD_FAILURE() << length << " converted";
        } catch (const plat::ComError& e) {
            EXPECT_EQ(e.Error(), CTL_E_OVERFLOW);
        }
    }
}

// Every literal in quotes, compiled by the host's gcc, written out and read back.
TEST(ScriptLiteral, TheHostsCompilerGivesTheScriptsBytesBack) {
    std::string source = "#include <stdio.h>\n";
    for (size_t i = 0; i < Cases().size(); ++i)
        source += "static const char s" + std::to_string(i) + "[] = \"" + plat::ToUtf8(Cases()[i].literal) + "\";\n";
    source += "int main(int argc, char** argv)\n{\n    char path[4096];\n    FILE* f;\n    (void)argc;\n";
    for (size_t i = 0; i < Cases().size(); ++i) {
        const std::string n = std::to_string(i);
        source += "    snprintf(path, sizeof path, \"%s/" + n + "\", argv[1]);\n    f = fopen(path, \"wb\");\n" +
                  "    fwrite(s" + n + ", 1, sizeof s" + n + " - 1, f);\n    fclose(f);\n";
    }
    source += "    return 0;\n}\n";
    qvtest::TempDir dir;
    qvtest::WriteAll(dir / "literals.c", source);
    std::string log;
    ASSERT_EQ(qvtest::RunCommand("gcc -std=gnu99 -Wall -Werror -o '" + (dir / "literals").string() + "' '" +
                                     (dir / "literals.c").string() + "'",
                                 &log),
              0)
        << log;
    ASSERT_EQ(qvtest::RunCommand("'" + (dir / "literals").string() + "' '" + dir.path().string() + "'", &log), 0)
        << log;
    for (size_t i = 0; i < Cases().size(); ++i) {
        const std::vector<unsigned char> got = qvtest::ReadAll(dir / std::to_string(i));
        EXPECT_EQ(std::string(got.begin(), got.end()), ScriptBytes(Cases()[i].script)) << "case " << i;
    }
}

// The same literals in the chip's memory, built by avr-gcc with the program's warnings as errors.
TEST(ScriptLiteral, AvrGccGivesTheScriptsBytesBack) {
    controlcode::ChipRun run;
    std::string keep;
    for (size_t i = 0; i < Cases().size(); ++i) {
        const std::string n = std::to_string(i);
        run.Declare("volatile const char s" + n + "[] = \"" + plat::ToUtf8(Cases()[i].literal) + "\";");
        keep += "\t(void)s" + n + "[0];\n";
    }
    run.Main(keep);
    ASSERT_TRUE(run.Run()) << run.Log();
    for (size_t i = 0; i < Cases().size(); ++i) {
        const std::vector<std::uint8_t> got = run.Bytes("s" + std::to_string(i));
        ASSERT_FALSE(got.empty()) << "case " << i;
        EXPECT_EQ(got.back(), 0) << "case " << i;
        EXPECT_EQ(std::string(got.begin(), got.end() - 1), ScriptBytes(Cases()[i].script)) << "case " << i;
    }
}

TEST(ScriptLiteral, TheOneScanPassKeepsInsertedValuesAsTheyAre) {
    const PlaceholderTable table{{L"%a", L"GSM_1"}, {L"%n", L"say %n and %x"}, {L"%x", L"dummy"}};
    EXPECT_EQ(placeholders::ReplaceOnce(L"%a:\"%n\" %x", table), L"GSM_1:\"say %n and %x\" dummy");
    EXPECT_EQ(placeholders::ReplaceOnce(L"%%a %A % %", table), L"%GSM_1 %A % %");
    EXPECT_EQ(placeholders::ReplaceOnce(L"", table), L"");
}

}  // namespace
