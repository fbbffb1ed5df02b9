// A control's code file: keyed sections with the private-profile rules and code blocks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/FileOpens.h"
#include "common/TestSupport.h"
#include "controls/framework/CodeFile.h"
#include "platform/com/ComError.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

// Each test writes small C code files into a temporary folder and reads them back through
// CodeFile, comparing keyed values, marked blocks and the file chosen for a target. A hook stands
// in for the message box and gathers each text in boxes, so a test can check what was reported as
// well as what was returned. The free-standing value tests need neither and use no fixture. The
// folder and boxes belong to one test's fixture object, so nothing written or shown carries over
// to the next.
class CodeFileTest : public ::testing::Test {
protected:
    // Answering IDOK from the hook lets code that shows a box carry on without a user.
    void SetUp() override {
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    // The hook holds this fixture's address, so it must be gone before the fixture is destroyed.
    void TearDown() override { SetMessageBoxHook(nullptr); }

    // The returned CodeFile is made for QV5_AVR_X whatever name the text is written under; a test
    // that passes another name relies on CodeFile finding that file by its own rules.
    CodeFile Write(const std::string& text, const std::string& name = "QV5_AVR_X.c") {
        qvtest::WriteAll(dir / name, text);
        return CodeFile(plat::FromPath(dir.path()), L"QV5_AVR_X");
    }

    qvtest::TempDir dir;
    std::vector<std::wstring> boxes;
};

TEST_F(CodeFileTest, KeyedValuesWithoutCaseWithDefaultsAndTheValueLimit) {
    const std::string long300(300, 'v');
    // The text before the first section belongs to no key, and the C statement at the end still
    // falls under [Settings].
    const CodeFile file = Write(
        "/* a C file */\r\n[MacroNames]\r\nCount = 2\r\n1=Show text|Show|void\r\n"
        "[Settings]\r\nDescription=\"LCD display\"\r\nlong=" +
        long300 + "\r\nint x = 5;\r\n");
    struct Row {
        const wchar_t *section, *key, *fallback, *expected;
    };
    // Sections and keys match in any case. A missing key (MacroNames 2) and a missing section
    // (MacroReturns) both give the fallback, and the quotes around Description are taken off.
    const Row rows[] = {
        {L"macronames", L"COUNT", L"0", L"2"},
        {L"MacroNames", L"1", L"", L"Show text|Show|void"},
        {L"MacroNames", L"2", L"", L""},
        {L"MacroReturns", L"1", L"void", L"void"},
        {L"Settings", L"Description", L"default", L"LCD display"},
        {L"Settings", L"IsAnalogue", L"0", L"0"},
        {L"Settings", L"int x", L"", L"5;"},  // any C line with "=" in a section is a key
    };
    for (const Row& r : rows) EXPECT_EQ(file.GetIniKeyValue(r.section, r.key, r.fallback), r.expected);
    // Of the 300 characters written, the first 254 come back; the rest is dropped without an
    // error.
    EXPECT_EQ(file.GetIniKeyValue(L"Settings", L"long", L""), std::wstring(254, L'v'));
    EXPECT_TRUE(boxes.empty());
}

// Numbers may have blanks around them. Flags take true and false in mixed case or a number, where
// any tested value but 0 counts as true.
TEST(CodeFileValues, NumbersAndFlags) {
    EXPECT_EQ(CodeFileNumber(L"12"), 12);
    EXPECT_EQ(CodeFileNumber(L" -3 "), -3);
    EXPECT_TRUE(CodeFileFlag(L"True"));
    EXPECT_TRUE(CodeFileFlag(L"-1"));
    EXPECT_TRUE(CodeFileFlag(L"2"));
    EXPECT_FALSE(CodeFileFlag(L"false"));
    EXPECT_FALSE(CodeFileFlag(L"0"));
    // The flag member picks the parser: true runs the text through CodeFileFlag, false through
    // CodeFileNumber.
    struct Row {
        const wchar_t* text;
        bool flag;
        HRESULT hr;
    };
    // Empty or partly numeric text is a type mismatch, not zero or its leading digits. 9999999999
    // is a well-formed number too large for 32 bits, so it gives overflow instead.
    const Row failures[] = {{L"", false, CTL_E_TYPEMISMATCH},
                            {L"12ab", false, CTL_E_TYPEMISMATCH},
                            {L"Yes", true, CTL_E_TYPEMISMATCH},
                            {L"", true, CTL_E_TYPEMISMATCH},
                            {L"9999999999", false, CTL_E_OVERFLOW}};
    for (const Row& r : failures) {
        try {
            r.flag ? (void)CodeFileFlag(r.text) : (void)CodeFileNumber(r.text);
            // Reached only when the parser raised nothing, which would otherwise let the row pass
            // unnoticed.
            ADD_FAILURE() << plat::ToUtf8(r.text);
        } catch (const plat::ComError& e) {
            EXPECT_EQ(e.Error(), r.hr) << plat::ToUtf8(r.text);
        }
    }
}

TEST_F(CodeFileTest, BlocksBetweenExactMarkerLines) {
    // Markers count only when the whole line matches, case included: the macro_print block must
    // not join the two Macro_Print blocks, and the blank after the Macro_Spaced start marker hides
    // that block.
    const CodeFile file = Write(
        "/*DefinesCode_Start*/\r\n#define A 1\r\n/*DefinesCode_End*/\r\n"
        "/*Macro_Print_Start*/\r\nvoid print()\r\n/*Macro_Print_End*/\r\n"
        "/*Macro_Print_Start*/\r\n{ }\r\n/*Macro_Print_End*/\r\n"
        "/*Macro_Spaced_Start*/ \r\nlost\r\n/*Macro_Spaced_End*/\r\n"
        "/*macro_print_Start*/\r\nother case\r\n/*macro_print_End*/\r\n"
        "/*Macro_Empty_Start*/\r\n/*Macro_Empty_End*/\r\n"
        "/*Macro_Open_Start*/\r\nno end\r\n");
    // The error text begins with //, so it reads as a C comment wherever a block's code is put.
    const std::wstring error = L"//Error Reading Code For LCD::";
    struct Row {
        const wchar_t* name;
        std::wstring expected;
    };
    // Block lines come back ending in \n although the file has \r\n, while the error text keeps
    // its own \r\n. An empty block gives an empty string, which is different from a block not
    // found.
    const Row rows[] = {
        {L"DefinesCode", L"#define A 1\n"},
        {L"Macro_Print", L"void print()\n{ }\n"},        // two blocks of one name, in file order
        {L"Macro_Spaced", error + L"Macro_Spaced\r\n"},  // a trailing blank on the marker
        {L"Macro_Empty", L""},
        {L"Macro_Open", error + L"Macro_Open\r\n"},  // no end marker: not the lines read so far
        {L"Macro_None", error + L"Macro_None\r\n"},
    };
    for (const Row& r : rows) EXPECT_EQ(file.GetCodeFromFile(r.name, L"LCD"), r.expected) << plat::ToUtf8(r.name);

    // Line ends of any kind; a closed block followed by one left open at the end of the file.
    EXPECT_EQ(ExtractCodeBlock(L"/*B_Start*/\nx\ry\n/*B_End*/", L"B", L"D"), L"x\ny\n");
    // The open second block spoils the whole result: the line "a" of the closed first block is not
    // returned either.
    EXPECT_EQ(ExtractCodeBlock(L"/*B_Start*/\na\n/*B_End*/\n/*B_Start*/\nrest of file\n", L"B", L"D"),
              L"//Error Reading Code For D::B\r\n");
    // The 8-bit text of the file: Windows-1252 unless all of it is UTF-8.
    const CodeFile ansi = Write(
        "/*B_Start*/\r\n// 25\xB0"
        "C\r\n/*B_End*/\r\n");
    // The byte 0xB0 followed by C is not valid UTF-8, so the file is read as Windows-1252, where
    // 0xB0 is the degree sign.
    EXPECT_EQ(ansi.GetCodeFromFile(L"B", L"D"), L"// 25\u00B0C\n");
    EXPECT_TRUE(boxes.empty());
}

// Read once for all its keys and blocks, whichever control asks; read again when it changes.
TEST_F(CodeFileTest, TheFileIsReadOnceAndAgainOnlyWhenItChanges) {
    const std::filesystem::path path = dir / "QV5_AVR_X.c";
    // The time stamp is set by hand so that each rewrite differs from the last in exactly the way
    // the test wants. The ASSERT inside leaves only this lambda, not the test.
    const auto write = [&](const std::string& value, long stampSeconds) {
        qvtest::WriteAll(path, "[MacroNames]\r\nCount=" + value + "\r\n/*DefinesCode_Start*/\r\n#define V " + value +
                                   "\r\n/*DefinesCode_End*/\r\n");
        const struct timespec stamp[2] = {{stampSeconds, 0}, {stampSeconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), stamp, 0), 0);
    };
    write("11", 1000000000);
    // Watching starts after the first write, so that write's own open is not counted.
    qvtest::FileOpens opens;
    ASSERT_TRUE(opens.Watch(path));
    const CodeFile first(plat::FromPath(dir.path()), L"QV5_AVR_X");
    const CodeFile second(plat::FromPath(dir.path()), L"QV5_AVR_X");
    // Twenty rounds of three look-ups make 60 reads for each CodeFile, found and missing keys
    // alike.
    const auto read = [&](const CodeFile& file, const wchar_t* value) {
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(file.GetIniKeyValue(L"MacroNames", L"Count", L"0"), value);
            EXPECT_EQ(file.GetIniKeyValue(L"MacroReturns", L"1", L"void"), L"void");
            EXPECT_EQ(file.GetCodeFromFile(L"DefinesCode", L"X"), std::wstring(L"#define V ") + value + L"\n");
        }
    };
    read(first, L"11");
    read(second, L"11");
    // One open serves both objects, so what was read is shared between them and not kept by each.
    EXPECT_EQ(opens.TakeTotal(), 1);
    struct Change {
        const char* what;
        std::string value;
        long stamp;
    };
    // The order matters, as each change is judged against the one before. "123" is one character
    // longer than "11" and stands in the file twice, so the size grows by two bytes; "456" keeps
    // that size and moves the stamp by 100 seconds.
    const Change changes[] = {
        {"longer", "123", 1000000000},     // the same time stamp, another size
        {"restamped", "456", 1000000100},  // the same size, another time stamp
    };
    for (const Change& c : changes) {
        write(c.value, c.stamp);
        // The rewrite opened the file itself; taking the count here leaves only the reads below to
        // be counted.
        opens.Take();
        const std::wstring value = plat::FromUtf8(c.value);
        read(first, value.c_str());
        read(second, value.c_str());
        EXPECT_EQ(opens.TakeTotal(), 1) << c.what;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CodeFileTest, MissingFileShowsItsPathAndGivesDefaults) {
    const CodeFile file(plat::FromPath(dir.path()), L"QV5_AVR_None");
    const std::wstring path = plat::FromPath(dir.path()) + L"/QV5_AVR_None.c";
    EXPECT_EQ(file.GetFullPath(), path);
    EXPECT_EQ(file.GetIniKeyValue(L"MacroNames", L"Count", L"0"), L"0");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Error - cannot find C code file:\r\n\r\n" + path);
    // With no file at all the block is empty; the //Error text is for a file that lacks the block.
    EXPECT_EQ(file.GetCodeFromFile(L"DefinesCode", L"X"), L"");
    ASSERT_EQ(boxes.size(), 3u);  // the same message, then the open failure's own text
    EXPECT_EQ(boxes[1], boxes[0]);
    EXPECT_EQ(boxes[2], L"No such file or directory");
}

// A control moving between variant files: a missing one is shown once, until a read finds
// the file again, and its blocks come back empty without a box of their own.
TEST_F(CodeFileTest, MissingVariantReportedOnceUntilFound) {
    qvtest::WriteAll(dir / "QV5_AVR_X_1.c", "[S]\r\nk=one\r\n");
    CodeFile file(plat::FromPath(dir.path()), L"QV5_AVR_X");
    file.ReportMissingOnce(true);
    file.SetVariant(L"_2");
    EXPECT_FALSE(file.Exists());
    // The path is taken after the variant is set, so the message names the _2 file.
    const std::wstring box = L"Error - cannot find C code file:\r\n\r\n" + file.GetFullPath();
    EXPECT_EQ(file.GetIniKeyValue(L"S", L"k", L"none"), L"none");
    EXPECT_EQ(file.GetCodeFromFile(L"DefinesCode", L"X"), L"");
    EXPECT_EQ(file.GetIniKeyValue(L"S", L"k", L"none"), L"none");
    // Three reads of the missing file, keys and a block, leave a single box.
    EXPECT_EQ(boxes, std::vector<std::wstring>{box});
    file.SetVariant(L"_1");
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(file.GetIniKeyValue(L"S", L"k", L"none"), L"one");
    file.SetVariant(L"_2");
    EXPECT_EQ(file.GetIniKeyValue(L"S", L"k", L"none"), L"none");
    // The read of _1 that succeeded in between ended the silence, so the same missing file is
    // reported a second time.
    EXPECT_EQ(boxes, (std::vector<std::wstring>{box, box}));
}

TEST_F(CodeFileTest, TargetFileChoosesTheIndustrialFileAndThePortWidth) {
    Write("[S]\r\nk=plain\r\n");
    // Only the file on disk has the _MS name; the object is still made for QV5_AVR_X, and the
    // target set below moves it to this one.
    CodeFile file = Write("[S]\r\nk=industrial\r\n", "QV5_AVR_X_MS.c");
    EXPECT_EQ(file.GetFileName(), L"QV5_AVR_X.c");  // until a target is set
    qvtest::WriteAll(dir / "ms.qvd", std::string("[Device]\r\nDORNSystem=1\r\nPortBits=32\r\n"));
    file.SetQvdFilename(plat::FromPath(dir / "ms.qvd"));
    EXPECT_TRUE(file.IsIndustrialTarget());
    EXPECT_EQ(file.GetPortBits(), 32);
    EXPECT_EQ(file.GetIniKeyValue(L"S", L"k", L""), L"industrial");
    file.SetVariant(L"_1");
    // The variant goes before the _MS ending. No such file was written, and asking for the name
    // alone shows no box.
    EXPECT_EQ(file.GetFileName(), L"QV5_AVR_X_1_MS.c");
    file.SetVariant(L"");
    EXPECT_TRUE(boxes.empty());

    // A width that is not accepted (12) and a missing width both fall back to 8, and the two
    // passes leave two boxes. DORNSystem=0 also has to bring the object back from the industrial
    // file to the plain one.
    for (const char* bits : {"PortBits=12\r\n", ""}) {
        qvtest::WriteAll(dir / "avr.qvd", std::string("[Device]\r\nDORNSystem=0\r\n") + bits);
        file.SetQvdFilename(plat::FromPath(dir / "avr.qvd"));
        EXPECT_EQ(file.GetPortBits(), 8);
        EXPECT_EQ(file.GetIniKeyValue(L"S", L"k", L""), L"plain");
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], L"Internal error: PORT_WIDTH is set wrong. Please report this problem to technical support.");
}

}  // namespace
