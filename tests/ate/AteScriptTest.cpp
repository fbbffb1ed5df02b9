// Scripts run by the engine without windows: the walk and its branches and loops, values,
// folders and files, outside programs, the project commands, and bad scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ate/AteTestSupport.h"
#include "document/CBrevantoDoc.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"

using atetest::HasLine;
using atetest::Printed;
using atetest::RunScript;
using atetest::ScriptHost;

namespace {

// Puts the body inside a root element, because an XML document may have only one and most bodies
// here hold several commands side by side.
std::string Script(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<test>\n" + body + "\n</test>\n";
}

// Runs scripts inside the test process. The engine is static, while the folder and the host that
// stands in for the program are new for each test. Several runs within one test share both, so
// files, shown boxes and an open document carry over from one Run to the next.
class AteScriptTest : public ::testing::Test {
protected:
    // Wraps the body, then runs it to its end through RunScript. The argument is script text of
    // its own that runs ahead of the body.
    atetest::RunResult Run(const std::string& body, const std::wstring& argument = {}) {
        return RunScript(dir.path(), Script(body), host, argument);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    qvtest::TempDir dir;
    ScriptHost host;
};

// Branches, else and loops: each script prints what ran.
TEST_F(AteScriptTest, BranchesElseAndLoopsRunTheRightBodies) {
    const struct {
        const char* script;
        std::vector<std::wstring> printed;
    } cases[] = {
        {R"(<if cond="0"><print output="1"/></if><else><print output="2"/></else>)", {L"2"}},
        {R"(<if cond="1"><print output="1"/></if><else><print output="2"/></else>)", {L"1"}},
        {R"(<if cond="1"/><else><print output="2"/></else><print output="3"/>)", {L"3"}},
        {R"(<IF cond="1"><Print output="1"/></IF>)", {L"1"}},
        {R"(<var name="i" type="int" init="0"/><while cond="i &lt; 3"><print output="i"/><set name="i" expr="i + 1"/></while><else><print output="99"/></else>)",
         {L"0", L"1", L"2", L"99"}},
        {R"(<var name="i" type="int" init="5"/><do cond="i &lt; 3"><print output="i"/></do>)", {L"5"}},
        {R"(<var name="i" type="int" init="0"/><do cond="i &lt; 2"><set name="i" expr="i + 1"/><print output="i"/></do>)",
         {L"1", L"2"}},
        {R"(<ifdef name="nothing"><print output="1"/></ifdef><else><print output="2"/></else><var name="x" type="int"/><ifdef name="X"><print output="3"/></ifdef>)",
         {L"2", L"3"}},
        {R"(<ignore><print output="1"/></ignore><print output="2"/>)", {L"2"}},
        {R"(<if cond="1"><if cond="0"><print output="1"/></if><else><print output="2"/></else></if><else><print output="3"/></else><print output="4"/>)",
         {L"2", L"4"}},
        {R"(<print output="1"/><kill/><print output="2"/>)", {L"1"}},
    };
    for (const auto& c : cases) {
        const auto r = Run(c.script);
        // A script that never reached its end makes the other results meaningless, so this stops
        // the test.
        ASSERT_TRUE(r.ended) << c.script;
        EXPECT_FALSE(r.failed) << c.script;
        EXPECT_EQ(Printed(r), c.printed) << c.script;
    }
}

// Integers are signed 32-bit values, so 4294967295, which has all 32 bits set, prints as -1, and a
// fraction prints with six decimals. An unknown name is logged as text that could not be printed,
// and the script goes on to the next command.
TEST_F(AteScriptTest, ValuesAreLoggedAsTextAndStartAndEndAreLogged) {
    const auto r = Run(R"(
        <const name="s" type="string" init="&quot;abc&quot;"/>
        <print output="4294967295"/><print output="0.1"/><print output="s"/><print output="nosuch"/>
        <sleep delay="1500"/><simulate run="1"/>)");
    ASSERT_TRUE(r.ended);
    const std::vector<std::wstring> printed = Printed(r);
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[0], L"-1");
    EXPECT_EQ(printed[1], L"0.100000");
    EXPECT_EQ(printed[2], L"abc");
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // wording of the expression error open.
    EXPECT_EQ(printed[3].rfind(L"Could not print: nosuch: ", 0), 0u) << plat::ToUtf8(printed[3]);
    // The delay is given in milliseconds and logged in seconds: 1500 becomes 1.500.
    EXPECT_TRUE(HasLine(r, L": Sleeping for 1.500 seconds"));
    EXPECT_TRUE(HasLine(r, L": Kill ATE due to end of script"));
    EXPECT_EQ(r.lines.front().rfind(L": Started ATE: ", 0), 0u);
    EXPECT_GT(host.passes, 0);  // the sleep dispatched events
    EXPECT_EQ(host.waits, 0);
}

// The value is printed before the assignment, which shows that the constant itself was made; the
// set then ends the script with a failure.
TEST_F(AteScriptTest, AConstantCannotBeAssignedAfterwards) {
    const auto r = Run(R"(<const name="c" type="int" init="4"/><print output="c"/><set name="c" expr="5"/>)");
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(Printed(r), std::vector<std::wstring>{L"4"});
}

// The loop variable gets the bare name, without the folder. The list is sorted, since the order in
// which a file system returns names is not fixed, and the else runs after the last name.
TEST_F(AteScriptTest, CatDirVisitsFilesOrFoldersInNameOrderAndSkipsDotNames) {
    const auto folder = dir / "walk";
    std::filesystem::create_directories(folder / "sub1");
    std::filesystem::create_directories(folder / ".hidden");
    // The quote and the backslash are special inside a script string. These two names show that a
    // value set by the loop is not read as expression text on its way into the variable.
    for (const char* name : {"b.txt", "a.txt", "c.log", ".dot.txt", "q\"uote.txt", "s\\lash.txt"})
        std::ofstream(folder / name) << "x";
    // The directory is an expression, so the path is put in quotes to make it a string.
    const std::string dirText = "&quot;" + folder.string() + "&quot;";
    const auto files = Run(
        R"(<var name="f[64]" type="string"/><catdir var="f" directory=")" + dirText +
        R"(" filter="&quot;*.txt&quot;"><print output="f"/></catdir><else><print output="&quot;end&quot;"/></else>)");
    EXPECT_FALSE(files.failed) << atetest::Dump(files);
    EXPECT_EQ(Printed(files), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"q\"uote.txt", L"s\\lash.txt", L"end"}));
    const auto folders = Run(R"(<var name="f[64]" type="string"/><catdir var="f" directory=")" + dirText +
                             R"(" dirs="1"><print output="f"/></catdir>)");
    // With dirs set only folders are visited: the files are left out, and so is ".hidden" because
    // of its dot.
    EXPECT_EQ(Printed(folders), std::vector<std::wstring>{L"sub1"});
    // The condition ends the loop early; a folder with nothing accepted skips the body.
    const auto early =
        Run(R"(<var name="f[64]" type="string"/><var name="n" type="int" init="0"/><catdir var="f" directory=")" +
            dirText + R"(" cond="n &lt; 1"><set name="n" expr="n + 1"/><print output="f"/></catdir>)");
    // The body raises n to 1, so 1 < 1 is false before the second name and only the first in order
    // is printed.
    EXPECT_EQ(Printed(early), std::vector<std::wstring>{L"a.txt"});
    const auto none =
        Run(R"(<var name="f[64]" type="string"/><catdir var="f" directory=")" + dirText +
            R"(" filter="&quot;*.none&quot;"><print output="f"/></catdir><print output="&quot;after&quot;"/>)");
    // No name fits the filter, so the body is passed over and the script goes on without a
    // failure.
    EXPECT_EQ(Printed(none), std::vector<std::wstring>{L"after"});
    // The tag closes itself and so has no body, which is an error of the script, unlike a folder
    // without matches.
    const auto nobody = Run(R"(<var name="f[64]" type="string"/><catdir var="f" directory=")" + dirText + R"("/>)");
    EXPECT_TRUE(nobody.failed);
    EXPECT_TRUE(HasLine(nobody, L": Program terminated: Error in catdir: No body for this loop"));
}

// The bar added to each printed line makes its end visible: a carriage return left over from
// "\r\n" would stand in front of it. The last line end does not start a fifth, empty line.
TEST_F(AteScriptTest, CatFileGivesEachLineOnceAndAnEmptyFileNone) {
    // Line ends of either kind; quotes and backslashes of a line reach the variable as they are.
    std::ofstream(dir / "lines.txt", std::ios::binary) << "one\r\ntwo \"2\"\nc:\\x\\n\r\nthree\n";
    std::ofstream(dir / "empty.txt") << "";
    const auto r = Run(R"(<var name="l[64]" type="string"/><catfile var="l" filename="&quot;)" + Path("lines.txt") +
                       R"(&quot;"><print output="l + &quot;|&quot;"/></catfile><catfile var="l" filename="&quot;)" +
                       Path("empty.txt") + R"(&quot;"><print output="&quot;never&quot;"/></catfile>)");
    EXPECT_FALSE(r.failed) << atetest::Dump(r);
    EXPECT_EQ(Printed(r), (std::vector<std::wstring>{L"one|", L"two \"2\"|", L"c:\\x\\n|", L"three|"}));
    const auto missing = Run(R"(<var name="l[64]" type="string"/><catfile var="l" filename="&quot;)" +
                             Path("none.txt") + R"(&quot;"><print output="l"/></catfile>)");
    // An empty file only skips the body, but one that cannot be opened ends the script with a
    // failure.
    EXPECT_TRUE(missing.failed);
    EXPECT_TRUE(
        HasLine(missing, L": Program terminated: Error in catfile: Filename does not exist or can not be opened: " +
                             plat::FromUtf8(Path("none.txt"))));
}

// Exit code 0 runs the body and another code runs the else. A program that cannot be started also
// takes the else and does not fail the script. The parameters are split with regard to quotes, so
// sh receives "touch made.txt" as one argument after -c, and a semicolon is plain text for echo.
TEST_F(AteScriptTest, ShellRunsAProgramWithoutAShellAndBranchesOnItsExitCode) {
    const auto r = Run(R"(<shell exe="&quot;/bin/true&quot;"><print output="&quot;true ran&quot;"/></shell>
        <shell exe="&quot;/bin/false&quot;"><print output="&quot;false ran&quot;"/></shell><else><print output="&quot;false failed&quot;"/></else>
        <shell exe="&quot;/no/such/program&quot;"><print output="&quot;never&quot;"/></shell><else><print output="&quot;not started&quot;"/></else>
        <shell exe="&quot;sh&quot;" params="&quot;-c \&quot;touch made.txt\&quot;&quot;" directory="&quot;)" +
                       dir.path().string() +
                       R"(&quot;"><print output="&quot;in folder&quot;"/></shell>
        <shell exe="&quot;/bin/echo&quot;" params="&quot;a;rm -rf x&quot;"><print output="&quot;one argument&quot;"/></shell>)");
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(Printed(r),
              (std::vector<std::wstring>{L"true ran", L"false failed", L"not started", L"in folder", L"one argument"}));
    // The file name given to touch is relative, so finding it here proves that the directory
    // attribute set the folder the program ran in.
    EXPECT_TRUE(std::filesystem::exists(dir / "made.txt"));
}

// A message with neither body nor else is only shown and does not use up an answer. The one
// prepared IDNO goes to "ask", which takes its else; "again" finds no prepared answer left and
// gets a yes.
TEST_F(AteScriptTest, MessageBoxesAskWhenABodyOrElseFollows) {
    host.answers = {IDNO};
    const auto r = Run(R"(<message output="&quot;plain&quot;"/>
        <message output="&quot;ask&quot;"><print output="&quot;yes&quot;"/></message><else><print output="&quot;no&quot;"/></else>
        <message output="&quot;again&quot;"><print output="&quot;yes again&quot;"/></message>)");
    EXPECT_EQ(Printed(r), (std::vector<std::wstring>{L"no", L"yes again"}));
    // The boxes are read by index below, so there must be enough of them first.
    ASSERT_GE(host.boxes.size(), 3u);
    EXPECT_EQ(host.boxes[0], L"plain");
    EXPECT_EQ(host.boxes[1], L"ask");
}

// Only the first element of the argument text runs, so "dropped" is not printed. The included
// file's commands run where the ate tag stands, between "before" and "after". Its filename is a
// plain path without inner quotes, unlike the filename of load or catfile, which is an expression.
TEST_F(AteScriptTest, IncludedScriptsRunInPlaceAndTheArgumentRunsFirst) {
    std::ofstream(dir / "inner.xml") << Script(
        R"(<print output="&quot;inner 1&quot;"/><print output="&quot;inner 2&quot;"/>)");
    const auto r = Run(R"(<print output="&quot;before&quot;"/><ate filename=")" + Path("inner.xml") +
                           R"("/><print output="&quot;after&quot;"/>)",
                       L"<print output=\"&quot;arg&quot;\"/><print output=\"&quot;dropped&quot;\"/>");
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(Printed(r), (std::vector<std::wstring>{L"arg", L"before", L"inner 1", L"inner 2", L"after"}));
    const auto missing = Run(R"(<ate filename=")" + Path("nothing.xml") + R"("/>)");
    EXPECT_TRUE(missing.failed);
}

// Bad scripts end with a log line and a failure, never a hang.
TEST_F(AteScriptTest, BadScriptsEndWithALogLineAndAFailure) {
    const struct {
        std::string script;
        std::wstring line;
    } cases[] = {
        {R"(<prnt output="1"/>)", L": Program terminated: Error in prnt: Bad tag name"},
        {R"(<print/>)", L": Program terminated: Error in print: Missing argument: output"},
        {R"(<if cond="1 +"/>)", L"Condition failed: "},
        {R"(<var name="v" type="nosuchtype"/>)", L": Program terminated: Error in var: Failed to create variable 'v'"},
        {R"(<set name="undeclared" expr="1"/>)", L"Assignment failed: "},
        {R"(<load filename="5"/>)", L"Expression eror: "},
        {R"(<logfile filename=")" + Path("file.txt") + R"(/x/t.log"/>)",
         L": Program terminated: Error in logfile: Failed to create directory structure for: " +
             plat::FromUtf8(Path("file.txt")) + L"/x/t.log"},
        {R"(<save filename="&quot;/proc/self/none/x.qvf&quot;"/>)", L": Can not save with no document loaded"},
    };
    // The logfile row needs an ordinary file where a folder would have to be made. The table above
    // only built the path text, so it is enough that the file exists before the first run.
    std::ofstream(dir / "file.txt") << "x";
    for (const auto& c : cases) {
        const auto r = Run(c.script);
        ASSERT_TRUE(r.ended) << c.script;
        bool seen = false;
        for (const auto& l : r.lines) seen = seen || l.find(c.line) != std::wstring::npos;
        // The last line is added to help when a row fails; the check for an empty list is needed
        // because back() has no element to return then.
        EXPECT_TRUE(seen) << c.script << "\n" << plat::ToUtf8(r.lines.empty() ? L"" : r.lines.back());
        // A project command without a document logs its message but does not end the script, so
        // that row is not expected to fail.
        if (c.line.rfind(L": Can not", 0) != 0) {
            EXPECT_TRUE(r.failed) << c.script;
        }
    }
    // A script that is not XML, or is missing, is not loaded; the failure is shown.
    host.boxes.clear();
    std::ofstream(dir / "broken.xml") << "no element at all";
    EXPECT_FALSE(KT_ATE::Load(plat::FromUtf8(Path("broken.xml")), L""));
    EXPECT_FALSE(KT_ATE::Load(plat::FromUtf8(Path("missing.xml")), L""));
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1], L"Failed to load ATE commands:\r\n" + plat::FromUtf8(Path("missing.xml")));
    // A load that failed must leave the engine free, or the next Load would be refused.
    EXPECT_FALSE(KT_ATE::IsRunning());
}

// Arguments that cannot be parsed refuse the whole load, so no script is left half loaded. An
// empty path and a second script are refused without a box, which is why one box is counted at the
// end.
TEST_F(AteScriptTest, LoadRefusesASecondScriptAnEmptyPathAndBadArguments) {
    std::ofstream(dir / "s.xml") << Script(R"(<print output="1"/>)");
    const std::wstring path = plat::FromUtf8(Path("s.xml"));
    EXPECT_FALSE(KT_ATE::Load(L"", L""));
    EXPECT_FALSE(KT_ATE::Load(path, L"<unclosed"));
    EXPECT_FALSE(KT_ATE::IsScriptLoaded());
    ASSERT_TRUE(KT_ATE::Load(path, L""));
    EXPECT_TRUE(KT_ATE::IsRunning());
    // The refusal must leave the first script in place, as the next line checks.
    EXPECT_FALSE(KT_ATE::Load(path, L""));
    EXPECT_TRUE(KT_ATE::IsScriptLoaded());
    // The loaded script is never stepped here, and the engine is static: without this it would
    // still be loaded in the next test.
    KT_ATE::Shutdown();
    EXPECT_FALSE(KT_ATE::IsRunning());
    ASSERT_EQ(host.boxes.size(), 1u);  // only the argument failure
    EXPECT_EQ(host.boxes[0], L"Failed to load ATE arguments:\r\n<unclosed");
}

// Begin and end calls are counted, and the wait lasts until the count is 0. A failure is
// remembered until then: the inner operation fails and the outer one succeeds, yet the wait
// returns false.
TEST_F(AteScriptTest, OperationsNestAndAFailedOneFailsTheWait) {
    // An end without a begin must not take the count below zero, nor mark the next wait as failed.
    KT_ATE::EndOperation(false);  // none begun: nothing changes
    EXPECT_EQ(KT_ATE::GetOperationCount(), 0u);
    EXPECT_TRUE(KT_ATE::WaitForOperations(0));
    KT_ATE::BeginOperation();
    KT_ATE::BeginOperation();
    KT_ATE::EndOperation(false);
    EXPECT_EQ(KT_ATE::GetOperationCount(), 1u);
    // The outer one ends while the wait dispatches events.
    host.onPass = [] { KT_ATE::EndOperation(true); };
    EXPECT_FALSE(KT_ATE::WaitForOperations(5000));
    EXPECT_EQ(KT_ATE::GetOperationCount(), 0u);
    // Left in place, the hook would end the operation begun below during its wait, and the timeout
    // would not be reached.
    host.onPass = {};
    // One still running when the time is up has not succeeded.
    KT_ATE::BeginOperation();
    EXPECT_FALSE(KT_ATE::WaitForOperations(30));
    KT_ATE::EndOperation(true);
    // The earlier failures do not stick: the operation ended well, so a new wait succeeds at once.
    EXPECT_TRUE(KT_ATE::WaitForOperations(30));
    const int before = host.passes;
    KT_ATE::PumpMessages(0);
    // A pump time of 0 returns without a single event pass.
    EXPECT_EQ(host.passes, before);
}

// The program steps the script from its idle handler, and a wait lets events (idle passes
// among them) run: a step asked for inside a command does not start the next command.
TEST_F(AteScriptTest, AStepDuringAWaitDoesNotRunTheNextCommand) {
    const auto made = dir / "after.txt";
    int passes = 0;
    bool ranDuringWait = false;
    // The first pass comes from the sleep: the next command must not have run by its end.
    host.onPass = [&] {
        EXPECT_TRUE(KT_ATE::Step());
        // Only the first pass is looked at. Later ones may come while the touch command itself
        // runs, when the file may rightly exist.
        if (++passes == 1) ranDuringWait = std::filesystem::exists(made);
    };
    const auto r = Run(R"(<sleep delay="50"/><shell exe="&quot;/usr/bin/touch&quot;" params="&quot;)" + made.string() +
                       R"(&quot;"/><print output="&quot;after&quot;"/>)");
    // The hook holds references to locals of this test, while the host is a member of the fixture
    // and outlives them.
    host.onPass = {};
    ASSERT_TRUE(r.ended) << atetest::Dump(r);
    EXPECT_GT(passes, 0);
    EXPECT_FALSE(ranDuringWait);
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_EQ(Printed(r), std::vector<std::wstring>{L"after"});
}

// The handler is called directly, without a script. An empty variable reference has no value to
// name and is written as [null].
TEST_F(AteScriptTest, RuntimeFaultsAreWarningsThatNameTheirValue) {
    // With the log emptied first, the last line can only come from the call below.
    KT_ATE::ClearUnwrittenLog();
    KT_ATE_Exe exe;
    exe.OnRuntimeError(0x1f, 0, KTE_VarRef());
    EXPECT_EQ(atetest::LogLines(KT_ATE::GetUnwrittenLog()).back(),
              L": Warning: Runtime error 0x1f, cell source: [null]");
}

// The bad project assigns to a variable that is not declared. It is generated first, so the good
// one also shows that an error does not carry over to the next project. A failed generate with an
// else does not fail the script.
TEST_F(AteScriptTest, GenerateTakesItsElseBranchWhenTheCodeHasErrors) {
    atetest::WriteProject(dir / "good.qvf", L"ATMEGA328P");
    atetest::WriteProject(dir / "bad.qvf", L"ATMEGA328P", {L"undeclared = 1"});
    const std::string generate =
        R"(<generate><print output="&quot;generated&quot;"/></generate><else><print output="&quot;failed&quot;"/></else>)";
    const auto r = Run(R"(<load filename="&quot;)" + Path("bad.qvf") + R"(&quot;"/>)" + generate +
                       R"(<load filename="&quot;)" + Path("good.qvf") + R"(&quot;"/>)" + generate);
    EXPECT_FALSE(r.failed) << atetest::Dump(r);
    EXPECT_EQ(Printed(r), (std::vector<std::wstring>{L"failed", L"generated"}));
}

// One script goes through the life of a project. Commands given before the load, and the chip
// command after the close, find no document: they log that and let the script go on. Each refusal
// with an else takes it, so the printed words show the path taken.
TEST_F(AteScriptTest, ProjectCommandsLoadChangeTheChipSaveAndClose) {
    atetest::WriteProject(dir / "in.qvf", L"ATMEGA328P");
    // Written the Windows way; in a string of an expression the backslash is doubled.
    const std::string out = Path("out\\\\sub\\\\saved.qvf");
    const auto r = Run(R"(<logfile filename=")" + Path("logs/run.log") + R"("/>
        <save filename="&quot;x.qvf&quot;"/><else><print output="&quot;no document&quot;"/></else>
        <chip chipname="&quot;ATTINY85&quot;"/><generate/><compile/>
        <load filename="&quot;)" +
                       Path("none.qvf") + R"(&quot;"/><else><print output="&quot;not opened&quot;"/></else>
        <load filename="&quot;)" +
                       Path("in.qvf") + R"(&quot;"><print output="&quot;opened&quot;"/></load>
        <chip chipname="&quot;NOSUCHCHIP&quot;"/><else><print output="&quot;chip refused&quot;"/></else>
        <chip chipname="&quot;ATTINY85&quot;"><print output="&quot;chip set&quot;"/></chip>
        <save filename="&quot;)" +
                       out + R"(&quot;"><print output="&quot;saved&quot;"/></save>
        <document filename="&quot;)" +
                       Path("doc/out.html") +
                       R"(&quot;" style="&quot;plain&quot;"/><else><print output="&quot;no documenter&quot;"/></else>
        <close/><chip chipname="&quot;ATTINY85&quot;"/>)");
    EXPECT_FALSE(r.failed) << atetest::Dump(r);
    EXPECT_EQ(Printed(r), (std::vector<std::wstring>{L"no document", L"not opened", L"opened", L"chip refused",
                                                     L"chip set", L"saved", L"no documenter"}));
    EXPECT_TRUE(HasLine(r, L": Created log file"));
    EXPECT_TRUE(HasLine(r, L": Can not set chip with no document loaded"));
    EXPECT_TRUE(HasLine(r, L": Can not compile with no document loaded"));
    EXPECT_TRUE(HasLine(r, L": Setting chip: ATTINY85"));
    // The close command let go of the document, so the host has none left.
    EXPECT_EQ(host.doc, nullptr);
    // The saved project is the changed one.
    ASSERT_TRUE(std::filesystem::exists(dir / "out/sub/saved.qvf"));
    ASSERT_NE(host.OpenDocument(plat::FromUtf8(Path("out/sub/saved.qvf"))), nullptr);
    EXPECT_EQ(host.doc->GetDevice()->GetRequestedName(), L"ATTINY85");
}

}  // namespace
