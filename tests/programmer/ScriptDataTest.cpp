// The board part of the script data file.
#include <gtest/gtest.h>

#include "ProgrammerFixture.h"
#include "programmer/transports/KtScriptData.h"
#include "programmer/transports/SchemeKeywords.h"

namespace {

using progtest::ProgramFolder;

// Every script and scheme section with a count, and the given extra text.
std::string CompleteSections(const std::string& scheme13V) {
    std::string text;
    for (const char* s : KtScriptData::kScriptSections) text += std::string("[") + s + "]\ncount=1\n0=0x01 Vdd on\n";
    for (const char* s : KtScriptData::kSchemeSections) {
        text += std::string("[") + s + "]\n";
        text += std::string(s) == "EnterProgramScheme13V" ? scheme13V : "count=1\n0=KtCmdEndOfScheme\n";
    }
    return text;
}

TEST(ScriptDataTest, NoFileGivesDefaultsAndTheCountMessage) {
    ProgramFolder folder;
    KtScriptData data;
    int ids[3] = {0, 0, 0};
    data.Load(folder.state, [&](int v, int p, int b) { ids[0] = v, ids[1] = p, ids[2] = b; });
    EXPECT_EQ(data.VMAX_MINI, 140);
    EXPECT_EQ(data.VMIN_MINI, 120);
    EXPECT_EQ(data.VOFF_MINI, 5);
    EXPECT_EQ(data.VMAX_VERSA, 227);
    EXPECT_EQ(data.VMIN_VERSA, 200);
    EXPECT_EQ(data.VMIN_LVP_VERSA, 100);
    EXPECT_EQ(data.VOFF_VERSA, 5);
    EXPECT_EQ(data.TOLERANCE, -1);
    EXPECT_EQ(data.COMPACT2, -1);
    EXPECT_EQ(data.BENCH3, -1);
    EXPECT_EQ(data.VERSA3, -1);
    EXPECT_EQ(data.nUSBTimeout, 1000);
    EXPECT_EQ(data.ProductID, 8);
    EXPECT_EQ(data.progPid, 0x20);
    EXPECT_EQ(data.bootPid, 0x10);
    EXPECT_EQ(data.ScriptStartIdx, 0);
    EXPECT_EQ(ids[0], kDefaultVendorID);
    EXPECT_EQ(ids[1], 0x20);
    EXPECT_EQ(ids[2], 0x10);
    EXPECT_EQ(folder.host.messages,
              (std::vector<std::string>{"Could not read script data:\n\nNo <count> for EnterProgramMode13V"}));
    for (const char* s : KtScriptData::kScriptSections) EXPECT_FALSE(data.HasScript(s));
    for (const char* s : KtScriptData::kSchemeSections) EXPECT_FALSE(data.HasScheme(s));
}

TEST(ScriptDataTest, ValuesScriptsAndSchemesAreRead) {
    ProgramFolder folder;
    folder.Write(kScriptDataFileName,
                 "[VoltageRanges]\nVMAX_MINI=150\n[BoardID]\nTOLERANCE=3\nVERSA3=0x40\n"
                 "[General]\nVendorID=0x1234\nprogPid=0x21\nScriptStartIdx=7\nnUSBTimeout=oops\n" +
                     CompleteSections("count=5\n0=KtCmd18F_Read\n1=ktcmd18f_READ\n2=0x1D\n3=300\n4=-1\n") +
                     "[LeaveProgramMode13V]\ncount=3\n0=0x04 Vpp off\n2=delay 5\n");
    KtScriptData data;
    data.Load(folder.state);
    EXPECT_TRUE(folder.host.messages.empty());
    EXPECT_EQ(data.VMAX_MINI, 150);
    EXPECT_EQ(data.TOLERANCE, 3);
    EXPECT_EQ(data.VERSA3, 0x40);
    EXPECT_EQ(data.VendorID, 0x1234);
    EXPECT_EQ(data.progPid, 0x21);
    EXPECT_EQ(data.nUSBTimeout, 1000);  // not a number: the default
    EXPECT_EQ(data.ScriptStartIdx, 7);
    EXPECT_EQ(folder.state.ScriptStartIdx, 7);
    EXPECT_EQ(data.Script("EnterProgramMode13V"), (std::vector<std::string>{"0x01 Vdd on"}));
    const KtBoardScheme& scheme = data.Scheme("EnterProgramScheme13V");
    EXPECT_EQ(scheme.count, 5);
    EXPECT_EQ(scheme.entries[0], 4);
    EXPECT_EQ(scheme.entries[1], 4);
    EXPECT_EQ(scheme.entries[2], 29);
    EXPECT_EQ(scheme.entries[3], 300 & 0xFF);
    EXPECT_EQ(scheme.entries[4], 0xFF);
    EXPECT_EQ(data.Scheme("LeaveProgramScheme13V").entries[0], 10);
}

TEST(ScriptDataTest, MissingLinesAreEmptyAndTheFirstMissingCountStopsTheReading) {
    ProgramFolder folder;
    // Only the first two script sections: the third stops the reading.
    folder.Write(kScriptDataFileName, "[EnterProgramMode13V]\ncount=3\n0=a\n2=c\n[LeaveProgramMode13V]\ncount=0\n");
    KtScriptData data;
    data.Load(folder.state);
    EXPECT_EQ(data.Script("EnterProgramMode13V"), (std::vector<std::string>{"a", "", "c"}));
    EXPECT_TRUE(data.HasScript("LeaveProgramMode13V"));
    EXPECT_FALSE(data.HasScript("EnterProgramModeLVP"));
    EXPECT_EQ(folder.host.messages,
              (std::vector<std::string>{"Could not read script data:\n\nNo <count> for EnterProgramModeLVP"}));

    ProgramFolder negative;
    std::string text = CompleteSections("count=-2\n");
    negative.Write(kScriptDataFileName, text);
    KtScriptData data2;
    data2.Load(negative.state);
    EXPECT_EQ(negative.host.messages,
              (std::vector<std::string>{"Could not read script data:\n\nNo <count> for EnterProgramScheme13V"}));
}

TEST(ScriptDataTest, LongSchemesKeepFortyEntriesAndTheirCountByte) {
    ProgramFolder folder;
    std::string scheme = "count=300\n";
    for (int i = 0; i < 45; ++i) scheme += std::to_string(i) + "=" + std::to_string(i) + "\n";
    for (int i = 45; i < 300; ++i) scheme += std::to_string(i) + "=nonsense\n";  // never read
    folder.Write(kScriptDataFileName, CompleteSections(scheme));
    KtScriptData data;
    data.Load(folder.state);
    const KtBoardScheme& s = data.Scheme("EnterProgramScheme13V");
    EXPECT_EQ(s.count, 300 & 0xFF);
    EXPECT_EQ(s.entries[39], 39);
}

TEST(ScriptDataTest, AnEntryThatIsNoNumberReachesTheCaller) {
    ProgramFolder folder;
    folder.Write(kScriptDataFileName, CompleteSections("count=1\n0=KT_CMD_DELAY_1MS\n"));
    KtScriptData data;
    // The delay keywords belong to chip schemes only.
    try {
        data.Load(folder.state);
        FAIL();
    } catch (const vcl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "'KT_CMD_DELAY_1MS' is not a valid integer value");
    }
    EXPECT_EQ(SchemeCodeFromText("kt_cmd_delay_1ms", SchemeTable::Chip), 19);
}

TEST(ScriptDataTest, ShippedFileReadsCompletely) {
    QLPState state(progtest::ShippedFolder());
    progtest::RecordingHost host;
    state.SetHost(&host);
    KtScriptData data;
    data.Load(state);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    for (const char* s : KtScriptData::kScriptSections) EXPECT_FALSE(data.Script(s).empty()) << s;
    for (const char* s : KtScriptData::kSchemeSections) {
        const KtBoardScheme& scheme = data.Scheme(s);
        EXPECT_GT(scheme.count, 0) << s;
        EXPECT_LE(scheme.count, kMaxSchemeSize) << s;
        EXPECT_EQ(scheme.entries[scheme.count - 1], 10) << s;  // closed by KtCmdEndOfScheme
    }
}

}  // namespace
