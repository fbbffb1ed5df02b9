/*
 * Runs parameter lists from a table through ParseCommandLine, each into a new QuorvaneCommands,
 * and compares the fields it fills.
 */
#include <gtest/gtest.h>

#include "app/QuorvaneCommands.h"

namespace {

struct Case {
    std::vector<std::wstring> params;
    // Repeated -atearg values are joined, so 5 and 6 give "56", but one that follows -ate and its
    // script leaves the argument empty.
    std::wstring file, script, argument;
    // Names without their prefix: ATE in capitals lands here, and its x.xml becomes the file to
    // open.
    std::vector<std::wstring> frameworkFlags;
};

TEST(CommandLineTest, ScriptFlagsAndTheFileToOpen) {
    const Case cases[] = {
        {{L"-ate", L"test.xml", L"-atearg", L"5"}, L"", L"test.xml", L"", {}},
        {{L"-atearg", L"5", L"-ate", L"test.xml"}, L"", L"test.xml", L"5", {}},
        {{L"-atearg", L"5", L"-atearg", L"6", L"-ate", L"test.xml"}, L"", L"test.xml", L"56", {}},
        {{L"-ate", L"-x"}, L"", L"", L"", {}},
        {{L"/ATE", L"x.xml"}, L"x.xml", L"", L"", {L"ATE"}},
        {{L"prog.qvf", L"-ate", L"t.xml"}, L"prog.qvf", L"t.xml", L"", {}},
        {{L"-atearg", L"-v", L"-ate", L"s.xml"}, L"", L"s.xml", L"v", {}},
        {{L"/tmp/a.qvf"}, L"/tmp/a.qvf", L"", L"", {}},
        {{L"a.qvf", L"b.qvf"}, L"a.qvf", L"", L"", {}},
        {{L"-ATE", L"y.xml"}, L"y.xml", L"", L"", {L"ATE"}},
    };
    for (const Case& c : cases) {
        QuorvaneCommands info;
        ParseCommandLine(info, c.params);
        std::wstring all;
        for (const auto& p : c.params) all += p + L" ";
        // Narrows character by character, so rows need plain ASCII to be readable in a failure.
        SCOPED_TRACE(std::string(all.begin(), all.end()));
        EXPECT_EQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_scriptName, c.script);
        EXPECT_EQ(info.m_scriptArgument, c.argument);
        EXPECT_EQ(info.m_flags, c.frameworkFlags);
        // A script alone still expects FileNew.
        EXPECT_EQ(info.m_nShellCommand, c.file.empty() ? CCommandLineInfo::FileNew : CCommandLineInfo::FileOpen);
    }
}

}  // namespace
