/*
 * Tests a compiler build from its text helpers up to complete tool runs. The first tests feed
 * tables of input to the free functions that assemble message lines, find the icon a message
 * points at, adapt tool names and split command lines. The next group drives CompilerBuild with a
 * recorded window and a fixed host; shell scripts or a simulated process act as the tool, and
 * results are read back from the recorded lines and the error list. The last group saves and
 * generates a project, then builds it through the document's own host. Both fixtures switch KT_ATE
 * on before a build and off afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/CompilerBuild.h"
#include "app/DocumentBuildHost.h"
#include "common/TestSupport.h"
#include "document/ProjectFixture.h"
#include "model/BVCCodeCmd.h"
#include "model/BVCommand.h"
#include "model/DocFixture.h"
#include "model/FlowchartBuilder.h"
#include "platform/sys/Sys.h"
#include "platform/sys/ToolProcess.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/ProgrammerHandshake.h"
#include "support/TestLog.h"

namespace {

// Each case gives the lines already shown and the lines expected after one append. Text continues
// the last line, and a run of line-break characters counts as one break: "a\r\nb\n\nc\r" after "x"
// gives "xa", "b", "c" and an empty line, with nothing between b and c. That empty last line is
// where later text goes, as "x", "" plus "." shows.
TEST(CompilerMessagesTest, LinesAreAssembledFromPieces) {
    struct Case {
        std::vector<std::wstring> before;
        std::wstring text;
        bool breakBefore, breakAfter;
        std::vector<std::wstring> after;
    } cases[] = {
        {{}, L"abc", false, false, {L"abc"}},
        {{L"x"}, L"abc", false, false, {L"xabc"}},
        {{L"x"}, L"abc", true, false, {L"x", L"abc"}},
        {{L"x"}, L"abc", false, true, {L"xabc", L""}},
        {{L"x"}, L"a\r\nb\n\nc\r", false, false, {L"xa", L"b", L"c", L""}},
        {{}, L"\r\n", false, false, {L""}},
        {{L"x"}, L"", false, false, {L"x"}},
        {{L"x", L""}, L".", false, false, {L"x", L"."}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> lines = c.before;
        AppendMessageText(lines, c.text, c.breakBefore, c.breakAfter);
        EXPECT_EQ(lines, c.after) << plat::ToUtf8(c.text);
    }
}

// The file name matches in either case and behind a folder path. A number without an icon does not
// end the search: in "prog.c: 7: then 42 " the 7 yields nothing and the 42 after it is still
// found.
TEST(CompilerMessagesTest, IconFoundOnlyFromLineNumbersAfterTheFileName) {
    BVCommand* marker = reinterpret_cast<BVCommand*>(0x1000);
    std::vector<int> asked;
    auto at = [&](int line) -> BVCommand* {
        asked.push_back(line);
        return line == 42 ? marker : nullptr;
    };
    struct Case {
        std::wstring text;
        bool found;
    } cases[] = {
        {L"PROG.C(42): error: x\n", true},     {L"prog.c:42:7: error\n", true},
        {L"/home/u/prog.c:42: warning", true}, {L"(42): error: x\n", false},  // no file name
        {L"prog.c line42 x\n", false},                                        // a number inside a word
        {L"prog.c:PORTB42 x\n", false},        {L"prog.c:42", false},  // the number is not followed by two characters
        {L"prog.c: 7: then 42 ", true},        {L"other.c:42: error\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindCommandInText(L"prog.c", c.text, at) == marker, c.found) << plat::ToUtf8(c.text);
    }
}

// The chip decides the direction: an 18F part turns pic16 into pic18, and a 16F part turns pic18
// back into pic16 although the pattern says pic16. Every occurrence changes, letter case around
// the digits is kept, and a chip of neither family leaves the text as it is.
TEST(CompilerMessagesTest, ToolNamesFollowTheChipFamily) {
    struct Case {
        std::wstring text, chip, pattern, expected;
    } cases[] = {
        {L"C:\\T\\BOOSTC.PIC16.EXE", L"18F452", L"boostc.pic16", L"C:\\T\\BOOSTC.PIC18.EXE"},
        {L"C:\\T\\BOOSTC.PIC16.EXE", L"16F84A", L"boostc.pic16", L"C:\\T\\BOOSTC.PIC16.EXE"},
        {L"C:\\T\\boostc.pic18.exe", L"16F84A", L"boostc.pic16", L"C:\\T\\boostc.pic16.exe"},
        {L"a pic16.lib b Pic16.Lib", L"18LF4520", L"pic16.lib", L"a pic18.lib b Pic18.Lib"},
        {L"boostc.pic16", L"ATMEGA328P", L"boostc.pic16", L"boostc.pic16"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixChipFamilyName(c.text, c.chip, c.pattern), c.expected) << plat::ToUtf8(c.text);
}

// Backslashes are special just before a quote: two of them and a quote give one backslash and open
// a quoted part, while one gives a literal quote. Elsewhere, as in a\b, they stay. A doubled quote
// inside quotes is one literal quote, and an empty pair still yields an argument, unlike plain
// spaces.
TEST(CompilerMessagesTest, CommandLinesSplitByTheWindowsRules) {
    struct Case {
        std::wstring text;
        std::vector<std::wstring> args;
    } cases[] = {
        {L"a b  c", {L"a", L"b", L"c"}},
        {L"\"a b\" c", {L"a b", L"c"}},
        {L"\"%D/%f.elf\" -x", {L"%D/%f.elf", L"-x"}},
        {L"a\\\\\"b c\"", {L"a\\b c"}},
        {L"a\\\"b", {L"a\"b"}},
        {L"a\\b", {L"a\\b"}},
        {L"\"\"", {L""}},
        {L"\"a\"\"b\"", {L"a\"b"}},
        {L"  ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.args) << plat::ToUtf8(c.text);
}

// The window side of a build: the lines as the window would show them.
class RecordingView : public CompilerBuildView {
public:
    // Goes through the same AppendMessageText that the first test checks, so the recorded lines
    // follow its rules for joining and breaking text.
    void AddText(const std::wstring& text, bool before, bool after) override {
        AppendMessageText(lines, text, before, after);
    }
    void SetColumnTitle(UINT number) override { titles.push_back(number); }
    void PumpMessages() override {
        // The hook runs in the middle of a build, which lets a test look at the lines so far or
        // request an abort while the tool is still running.
        if (onPump) onPump();
    }
    bool IsShiftDown() override { return false; }
    void EnableButtons(bool ok, bool cancel) override { buttons.emplace_back(ok, cancel); }
    // Ends each line with a newline, so a search for two texts joined by "\n" also proves that
    // they stand on neighbouring lines.
    std::wstring All() const {
        std::wstring all;
        for (const auto& l : lines) all += l + L"\n";
        return all;
    }
    std::vector<std::wstring> lines;
    std::vector<UINT> titles;
    std::vector<std::pair<bool, bool>> buttons;
    std::function<void()> onPump;
};

class MarkIcon : public BVCommand {
public:
    bool IsActive(int) const override { return true; }
};

// Answers the build's questions from plain fields: a document with one macro and one icon, a
// folder set by the fixture, and a switch for whether outputs count as up to date. It also records
// the calls that a test wants to check.
class ProjectHost : public CompilerBuildHost {
public:
    ProjectHost() {
        main.AppendCommand(&icon);
        doc.Add(&main);
    }
    std::wstring GetHeaderText() override { return L"// header"; }
    std::wstring GetCFilePath() override { return folder + L"/prog.c"; }
    // Both %D and %d become the folder and %f becomes the bare name prog, so "%D/%f.hex" ends as
    // prog.hex inside the folder. Quotes are left in place for the later split into arguments.
    std::wstring ExpandToolSwitches(const std::wstring& arg, bool) override {
        std::wstring out = arg;
        for (size_t at; (at = out.find(L"%D")) != std::wstring::npos;) out.replace(at, 2, folder);
        for (size_t at; (at = out.find(L"%d")) != std::wstring::npos;) out.replace(at, 2, folder);
        for (size_t at; (at = out.find(L"%f")) != std::wstring::npos;) out.replace(at, 2, L"prog");
        return out;
    }
    std::wstring GetDocumentFolder() override { return folder; }
    // The slots are ignored: each comparison gets the same answer, 1 when upToDate is set and -1
    // otherwise. One flag therefore decides for the compile and the link step together.
    int CompareTimeStamps(int a, int b) override { return upToDate ? 1 : -1; }
    void StampTime(int slot) override { stamped.push_back(slot); }
    CommandRefList* GetErrorList() override { return &doc.lists[0]; }
    BVProject* GetProject() override { return &doc; }
    void ShowErrorList() override { ++shownErrors; }

    BVCommandRef IconRef() const { return {main.GetId(), icon.GetId()}; }

    // Created on the heap and handed to main in the constructor; this class does not delete it.
    // The members after it are destroyed in reverse order, so doc goes before the main macro whose
    // address it was given.
    MarkIcon& icon = *new MarkIcon();
    qvfix::TestMacro main{L"Main"};
    qvfix::TestDoc doc;
    std::wstring folder;
    bool upToDate = false;
    std::vector<int> stamped;
    int shownErrors = 0;
};

class CompilerBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.folder = plat::FromUtf8(dir.path().string());
        build.SetHost(&host);
        CodeSpan span;
        span.command = host.IconRef();
        span.startLine = 40;
        span.lineCount = 5;
        build.code.AddSpan(span);
        KT_ATE::SetRunning(true);  // a box is logged, never shown
    }
    // The flag is static and would otherwise stay set for the tests that run after this one.
    void TearDown() override { KT_ATE::SetRunning(false); }
    std::wstring Script(const std::string& name, const std::string& body) {
        const auto path = dir / name;
        // The stream is a temporary that closes at the end of this statement. The script is then
        // complete, and no longer open for writing, when it is made executable and run.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return plat::FromUtf8(path.string());
    }

    qvtest::TempDir dir;
    RecordingView view;
    ProjectHost host;
    // Declared last because it keeps a reference to view and a pointer to host: it is built after
    // both and destroyed before them.
    CompilerBuild build{view};
};

TEST_F(CompilerBuildTest, ToolOutputIsShownLiveAndAFailingLineMarksItsIcon) {
    const std::wstring tool =
        Script("cc.sh", "echo \"compiling $1\"\nsleep 0.3\necho \"prog.c(42): error: bad thing\"\nexit 3\n");
    std::vector<std::wstring> seenWhileRunning;
    // Copies the lines the first time the tool's opening text is visible. The script sleeps before
    // it prints the error, so output delivered only at the end would put both texts into this copy
    // and fail the check below.
    view.onPump = [&] {
        if (seenWhileRunning.empty() && view.All().find(L"compiling") != std::wstring::npos)
            seenWhileRunning = view.lines;
    };
    EXPECT_FALSE(build.RunTool(tool, {L"x y"}, host.folder, 254, 255));
    const std::wstring all = view.All();
    EXPECT_NE(all.find(L"compiling x y"), std::wstring::npos) << plat::ToUtf8(all);
    EXPECT_NE(all.find(L"bad thing"), std::wstring::npos);
    ASSERT_FALSE(seenWhileRunning.empty());
    std::wstring early;
    for (const auto& l : seenWhileRunning) early += l;
    EXPECT_EQ(early.find(L"bad thing"), std::wstring::npos);  // seen before the tool printed its error
    EXPECT_NE(all.find(L"Return code = 3"), std::wstring::npos);
    // The error must directly follow the heading, which shows that the earlier "compiling" line is
    // not taken into the failure text.
    EXPECT_NE(all.find(L"The compiler reported errors.\nprog.c(42): error: bad thing"), std::wstring::npos);
    ASSERT_EQ(host.doc.lists[0].GetCount(), 1);
    EXPECT_EQ(host.doc.lists[0].GetRef(0), host.IconRef());
}

TEST_F(CompilerBuildTest, AnErrorLineLongerThanOneReadIsCollectedWhole) {
    // 600 bytes in one line: the pipe is read 255 bytes at a time.
    std::string words;
    while (words.size() < 600) words += "reported ";
    // 67 repeats of nine characters make 603, and with the 19 before and the 4 after them the line
    // has 626 bytes. It needs at least three reads.
    const std::string line = "prog.c(42): error: " + words + "only";
    const std::wstring tool = Script("long.sh", "printf '%s\\n' '" + line + "'\necho 'second line'\nexit 1\n");
    EXPECT_FALSE(build.RunTool(tool, {}, host.folder, 254, 255));
    const std::wstring all = view.All();
    const std::wstring wide = plat::FromUtf8(line);
    EXPECT_NE(all.find(L"The compiler reported errors.\n" + wide + L"\n"), std::wstring::npos) << plat::ToUtf8(all);
    // Shown once as the tool wrote it, once in the failure text: never broken inside.
    size_t whole = 0;
    // Adds one for each recorded line that holds the entire text; a copy broken over two lines
    // would not count.
    for (const std::wstring& l : view.lines) whole += l.find(wide) != std::wstring::npos;
    EXPECT_EQ(whole, 2u) << plat::ToUtf8(all);
    // The search starts at the heading, because the second line does appear earlier in the tool's
    // own output. Only the error line may be repeated in the failure text.
    EXPECT_EQ(all.find(L"second line", all.find(L"The compiler reported errors.")), std::wstring::npos);
    ASSERT_EQ(host.doc.lists[0].GetCount(), 1);
    EXPECT_EQ(host.doc.lists[0].GetRef(0), host.IconRef());
}

// A tool that is silent for a number of reads, each 10 ms later on the build's clock, then
// writes its text and ends.
class SilentTool : public plat::ToolProcess {
public:
    SilentTool(std::uint32_t& now, int silentReads, std::string text)
        : m_now(now), m_silent(silentReads), m_text(std::move(text)) {}
    bool Start(const std::vector<std::wstring>&, const std::wstring&, std::wstring&) override { return true; }
    // Zero bytes while IsRunning is true means silence, not the end. Each silent read moves the
    // shared clock by 10, so the test needs no real waiting. The text is then handed out in pieces
    // of at most max bytes.
    size_t Read(char* buffer, size_t max) override {
        if (m_silent > 0) {
            --m_silent;
            m_now += 10;
            return 0;
        }
        const size_t n = std::min(max, m_text.size());
        std::copy_n(m_text.begin(), n, buffer);
        m_text.erase(0, n);
        return n;
    }
    // Stays true until the text has been read completely, so a reader that stops when the tool has
    // ended loses nothing.
    bool IsRunning() override { return m_silent > 0 || !m_text.empty(); }
    int GetExitCode() override { return IsRunning() ? -1 : 0; }
    void Interrupt(int) override {}

private:
    // Refers to the test's own clock variable, which must outlive the tool.
    std::uint32_t& m_now;
    int m_silent;
    std::string m_text;
};

TEST_F(CompilerBuildTest, SilenceGivesProgressDotsAndOutputAfterThemStartsTwoLinesLower) {
    std::uint32_t now = 5000;
    build.SetTickSource([&] { return now; });
    build.SetSilenceLimits(100, 50);
    build.SetProcessFactory([&] { return std::make_unique<SilentTool>(now, 45, "done\n"); });
    // Finds the last line made of dots alone and returns the number of lines when there is none.
    // Empty lines are excluded first, since they contain no other character either and would
    // match.
    auto findDots = [&] {
        size_t line = view.lines.size();
        for (size_t i = 0; i < view.lines.size(); ++i)
            if (!view.lines[i].empty() && view.lines[i].find_first_not_of(L'.') == std::wstring::npos) line = i;
        return line;
    };
    // The script is not executed, as the factory supplies the process. It exists because RunTool
    // fails on a missing file before it asks for a process, as a later test shows.
    EXPECT_TRUE(build.RunTool(Script("slow.sh", "echo done\n"), {}, host.folder, 254, 255));
    const size_t dotLine = findDots();
    ASSERT_LT(dotLine, view.lines.size()) << plat::ToUtf8(view.All());
    // 450 ms of silence: a dot after 100 ms, then one every 50 ms.
    EXPECT_EQ(view.lines[dotLine], L"........");
    ASSERT_GT(view.lines.size(), dotLine + 2);
    EXPECT_TRUE(view.lines[dotLine + 1].empty());
    EXPECT_EQ(view.lines[dotLine + 2], L"done");
    // Output resets the silence: a tool that writes at once shows no dot.
    view.lines.clear();
    // Nine silent reads are 90 ms, just under the 100 ms limit. The clock runs on from the first
    // run, so this also fails if silence were counted from there.
    build.SetProcessFactory([&] { return std::make_unique<SilentTool>(now, 9, "quick\n"); });
    EXPECT_TRUE(build.RunTool(Script("quick.sh", "echo quick\n"), {}, host.folder, 254, 255));
    EXPECT_EQ(findDots(), view.lines.size()) << plat::ToUtf8(view.All());
    EXPECT_NE(view.All().find(L"quick"), std::wstring::npos);
}

TEST_F(CompilerBuildTest, AMissingToolFailsWithoutStartingAnything) {
    int started = 0;
    // Counts requests for a process, so zero shows that the missing file was noticed before any
    // was created.
    build.SetProcessFactory([&] {
        ++started;
        return plat::CreateToolProcess();
    });
    EXPECT_FALSE(build.RunTool(host.folder + L"/none.sh", {L"prog.c"}, host.folder, 254, 255));
    EXPECT_EQ(started, 0);
    EXPECT_NE(view.All().find(L"none.sh"), std::wstring::npos);
}

TEST_F(CompilerBuildTest, CancelInterruptsTheToolAndStopsTheBuild) {
    const std::wstring tool = Script("hang.sh", "echo begin\nsleep 30\n");
    // Requests the abort on each pump once the tool has written something, so the tool is
    // certainly running when it is interrupted.
    view.onPump = [&] {
        if (view.All().find(L"begin") != std::wstring::npos) build.RequestAbort();
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(build.RunTool(tool, {}, host.folder, 254, 255));
    // The script would sleep for 30 seconds, so ending within 10 proves that it was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(view.All().find(L"Aborted."), std::wstring::npos);
}

TEST_F(CompilerBuildTest, CodeErrorsAreListedAndNoToolRuns) {
    build.code.AddError(5, L"Bad expression", L"x +");
    CodeBuffer& code = build.code;
    code.Finish();
    // The line is read back after Finish instead of being assumed. A span of one line is then put
    // exactly there, so that the error leads to the icon.
    const int line = code.GetError(0).line;
    CodeSpan span;
    span.command = host.IconRef();
    span.startLine = line;
    span.lineCount = 1;
    code.AddSpan(span);
    // All three steps are requested, so the missing compile message is due to the code error and
    // not to a step that was switched off.
    build.compileStep = build.linkStep = build.programStep = true;
    EXPECT_FALSE(build.Run());
    const std::wstring all = view.All();
    EXPECT_NE(all.find(L"prog.c : " + std::to_wstring(line) + L" : error : Bad expression: x +"), std::wstring::npos)
        << plat::ToUtf8(all);
    EXPECT_EQ(all.find(L"Compiling the C file"), std::wstring::npos);
    EXPECT_EQ(host.doc.lists[0].GetCount(), 1);
    EXPECT_EQ(view.titles.back(), 33474u);
    EXPECT_GE(host.shownErrors, 1);
}

TEST_F(CompilerBuildTest, UpToDateStepsAreSkippedAndTheProgrammerRuns) {
    host.upToDate = true;
    const std::wstring prog = Script("prog.sh", "echo programmed \"$@\"\n");
    AppProfile::WriteString(L"Compiler", L"Programmer", prog);
    // Expands and splits into two arguments, the hex file's full path and -v, which the script
    // echoes back.
    AppProfile::WriteString(L"Compiler", L"ProgSwitches", L"\"%D/%f.hex\" -v");
    EXPECT_TRUE(build.Run());
    const std::wstring all = view.All();
    EXPECT_NE(all.find(L"the compile step was skipped"), std::wstring::npos) << plat::ToUtf8(all);
    EXPECT_NE(all.find(L"the link step was skipped"), std::wstring::npos);
    EXPECT_NE(all.find(L"programmed " + host.folder + L"/prog.hex -v"), std::wstring::npos);
    EXPECT_TRUE(build.GetProgrammingResult());
    EXPECT_EQ(view.titles.back(), 33354u);
    // The profile outlives the test, so the entries are removed again. The checks above are all
    // EXPECT, which continue after a failure; an ASSERT would return before this point.
    AppProfile::DeleteEntry(L"Compiler", L"Programmer");
    AppProfile::DeleteEntry(L"Compiler", L"ProgSwitches");
}

TEST_F(CompilerBuildTest, AHangingToolIsStoppedAtItsTimeOut) {
    // Far shorter than the script's 30 seconds of sleep, so the build has to end the tool itself,
    // without a request to abort.
    build.SetToolTimeout(300);
    const std::wstring tool = Script("stuck.sh", "echo stuck\nsleep 30\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(build.RunTool(tool, {}, host.folder, 254, 255));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(view.All().find(L"did not end within"), std::wstring::npos) << plat::ToUtf8(view.All());
}

// A project document built with the model, generated, and handed to the build with the
// program folder's default tools: Debian's avr-gcc, avr-objcopy and the avrdude script.
class DocumentBuildTest : public qvdoc::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        KT_ATE::SetRunning(true);
        main = doc->GetMacro(0);
        doc->GetVarManager().AddVariable(L"count", VAR_BYTE, L"");
        // The loop body counts, writes the count to a port and waits, so the generated C uses a
        // variable, a port and a delay.
        BVLoopCmd* loop = flowtest::Add(main, flowtest::CountLoop(main, 3));
        flowtest::Add(loop->GetBody(), flowtest::Calc({L"count = count + 1"}));
        flowtest::Add(loop->GetBody(), flowtest::Output(1, L"count"));
        flowtest::Add(loop->GetBody(), flowtest::Delay(L"10", BVPICDevice::kMilliseconds));
    }
    void TearDown() override { KT_ATE::SetRunning(false); }
    // Saves the project under the name, generates it and runs the chosen steps.
    bool Build(const std::string& name, bool compile, bool link, bool program) {
        project = dir / name;
        EXPECT_TRUE(doc->OnSaveDocument(qvdoc::W(project)));
        EXPECT_TRUE(doc->GenerateCCode(false, true, &doc->GetGenerator().GetCodeBuffer()));
        DocumentBuildHost documentHost(*doc);
        CompilerBuild documentBuild(view, &documentHost);
        documentBuild.SetProgramFolder(plat::ProgramFolder() + L"/");
        documentBuild.SetDevice(doc->GetDevice());
        // The build works on its own copy of the generated code, so this must follow
        // GenerateCCode; the copy is also what leads from a compiler line to an icon.
        documentBuild.code = doc->GetGenerator().GetCodeBuffer();
        documentBuild.compileStep = compile;
        documentBuild.linkStep = link;
        documentBuild.programStep = program;
        return documentBuild.Run();
    }
    // Works on a copy, so project keeps its name: for blink.qvf, ".hex" gives blink.hex in the
    // same folder.
    std::filesystem::path Beside(const std::string& extension) const {
        return std::filesystem::path(project).replace_extension(extension);
    }

    RecordingView view;
    BVFlowline* main = nullptr;
    std::filesystem::path project;
};

TEST_F(DocumentBuildTest, TheGeneratedProgramCompilesAndLinksIntoAHexFile) {
    ASSERT_TRUE(Build("blink.qvf", true, true, false)) << plat::ToUtf8(view.All());
    EXPECT_TRUE(std::filesystem::exists(Beside(".elf")));
    std::ifstream hex(Beside(".hex"));
    std::string first;
    ASSERT_TRUE(std::getline(hex, first));
    // Records of an Intel HEX file begin with a colon, so this tells a real hex file from an empty
    // or foreign one.
    EXPECT_EQ(first.substr(0, 1), ":");
    EXPECT_TRUE(std::filesystem::exists(Beside(".lst")));
    const std::wstring all = view.All();
    EXPECT_NE(all.find(L"Compiling the C file"), std::wstring::npos);
    EXPECT_NE(all.find(L"Linking"), std::wstring::npos);
    EXPECT_EQ(doc->GetCommandRefList(0)->GetCount(), 0);
    EXPECT_GT(doc->GetGenerator().GetTimeStamp(3), 0u);
    EXPECT_GT(doc->GetGenerator().GetTimeStamp(4), 0u);
}

TEST_F(DocumentBuildTest, ABadCCodeIconFailsTheCompileAndIsMarkedFromTheCompilersOutput) {
    auto* bad = new BVCCodeCmd();
    // An undeclared name passes generation, as the text is the user's own C, and is first rejected
    // by the compiler.
    bad->SetCustomCodeText(L"this_is_not_declared = 1;");
    flowtest::Add(main, bad);
    EXPECT_FALSE(Build("bad.qvf", true, true, false));
    const std::wstring all = view.All();
    EXPECT_NE(all.find(L"bad.c:"), std::wstring::npos) << plat::ToUtf8(all);
    EXPECT_NE(all.find(L"The compiler reported errors."), std::wstring::npos);
    // Linking was requested too, so its absence shows that a failed compile ends the build.
    EXPECT_EQ(all.find(L"Linking..."), std::wstring::npos);
    CommandRefList& errors = *doc->GetCommandRefList(0);
    ASSERT_EQ(errors.GetCount(), 1) << plat::ToUtf8(all);
    EXPECT_EQ(errors.GetRef(0), CodeBuffer::MakeRef(bad));
    // The failure line quotes the compiler's output that named the icon.
    const size_t failed = all.find(L"The compiler reported errors.\n");
    ASSERT_NE(failed, std::wstring::npos);
    EXPECT_NE(all.find(L"bad.c:", failed), std::wstring::npos);
}

TEST_F(DocumentBuildTest, TheProgramStepHandsAvrdudeEachArgumentWhole) {
    // A stand-in avrdude early on the path writes the arguments it gets, one a line.
    const std::filesystem::path bin = dir / "fakebin";
    std::filesystem::create_directory(bin);
    const std::filesystem::path record = dir / "avrdude-args.txt";
    {
        // The enclosing block closes the stream before the script is made executable and run.
        std::ofstream script(bin / "avrdude");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << "'\n";
    }
    std::filesystem::permissions(bin / "avrdude", std::filesystem::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    // No hex file is needed, as the script just records its arguments. The space in the project
    // name is the point of the test.
    const bool ok = Build("my blink.qvf", false, false, true);
    // Restored before the result is asserted, so that a failure cannot leave the changed path to
    // later tests.
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(ok) << plat::ToUtf8(view.All());
    std::ifstream in(record);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    // Six lines for six arguments; a file name split at its space would give seven.
    EXPECT_EQ(args, (std::vector<std::string>{"-c", "usbasp", "-p", "atmega328p", "-U", "flash:w:my blink.hex:i"}));
    // The window shows the quotes of the command line, while the recorded argument above arrives
    // without them.
    EXPECT_NE(view.All().find(L"QVD/avrdude.sh -c usbasp -p atmega328p -U \"flash:w:my blink.hex:i\""),
              std::wstring::npos)
        << plat::ToUtf8(view.All());
}

}  // namespace
